/*
 * Covers the note helpers that other model code builds on: converting between drum notes and 808
 * notes, bringing a note into the pattern, and ordering notes. A step is 240 ticks and a bar 16
 * steps, so a bar has 3840 ticks. Conversion neither clamps nor sorts; callers that need valid,
 * ordered lists have to sanitise and sort themselves.
 */
#include "model/NoteEvent.h"

#include <gtest/gtest.h>

namespace dsg
{
    namespace
    {
        // Sets the start and pitch and leaves the other fields at their defaults.
        NoteEvent makeNote (int step, int microOffset, int pitch = 36)
        {
            NoteEvent note;
            note.step = step;
            note.microOffset = microOffset;
            note.pitch = pitch;
            return note;
        }
    } // namespace

    TEST (ModelNotes, ConversionsDropOnlyTheGhostFlag)
    {
        NoteEvent note;
        note.pitch = 30;
        note.step = 7;
        note.length = 3;
        note.velocity = 0; // out of range values convert unchanged
        note.microOffset = -40;
        note.isGhost = true;
        note.semanticRole = " backbone ";
        note.isSlide = true;
        note.glideToNext = true;

        const auto sub = toSub808Notes ({ note });
        ASSERT_EQ (sub.size(), 1u);
        EXPECT_EQ (sub[0].semanticRole, " backbone ");
        EXPECT_EQ (sub[0].velocity, 0);

        const auto back = toNoteEvents (sub);
        ASSERT_EQ (back.size(), 1u);
        // The expected note is the source with just the ghost flag cleared, so comparing whole
        // notes also catches other fields that get lost on the way.
        auto expected = note;
        expected.isGhost = false;
        EXPECT_EQ (back[0], expected);
        EXPECT_EQ (toNoteEvent (sub[0]), expected);

        EXPECT_TRUE (toSub808Notes ({}).empty());
        EXPECT_TRUE (toNoteEvents ({}).empty());
    }

    TEST (ModelNotes, ConversionsKeepOrder)
    {
        const auto converted = toNoteEvents (toSub808Notes ({ makeNote (5, 0), makeNote (1, 0), makeNote (3, 0) }));
        ASSERT_EQ (converted.size(), 3u);
        EXPECT_EQ (converted[0].step, 5);
        EXPECT_EQ (converted[1].step, 1);
        EXPECT_EQ (converted[2].step, 3);
    }

    TEST (ModelNotes, SanitiseResplitsTheStartTickIntoThePattern)
    {
        struct Case
        {
            int bars, step, offset;
            int expectedStep, expectedOffset;
        };

        // The start tick is step * 240 + offset, held between 0 and the last tick of the pattern,
        // then split around the nearest step. Step 0 with offset 121 is nearer to step 1 at tick
        // 240, giving step 1 and -119. For 2000000000 steps the product is far beyond a 32-bit
        // int, so it cannot be formed in one.
        const Case cases[] {
            { 1, 15, 239, 15, -1 }, // the last tick rounds to step 16, which is clamped; the offset stays
            { 1, 0, 120, 0, 120 }, // half a step stays on its step
            { 1, 0, 121, 1, -119 }, // past half a step belongs to the next step
            { 1, 0, -50, 0, 0 }, // before the pattern start
            { 1, 3, -360, 1, 120 }, // tick 360
            { 2, 40, 0, 31, -1 }, // beyond the end: the last tick of two bars
            { 1, 2000000000, 2000000000, 15, -1 }, // huge values cannot overflow
            { 1, -2000000000, -2000000000, 0, 0 },
            { 0, 5, 0, 0, 0 }, // a pattern of no bars keeps the note at tick 0
        };

        for (const auto& c : cases)
        {
            auto note = makeNote (c.step, c.offset);
            sanitiseNote (note, c.bars);
            EXPECT_EQ (note.step, c.expectedStep) << "step " << c.step << " offset " << c.offset;
            EXPECT_EQ (note.microOffset, c.expectedOffset) << "step " << c.step << " offset " << c.offset;
        }
    }

    TEST (ModelNotes, SanitiseClampsPitchVelocityAndLength)
    {
        struct Case
        {
            int pitch, velocity, length;
            int expectedPitch, expectedVelocity, expectedLength;
        };

        // Pitch is held to 0..127, velocity to 1..127 and length to 1..64. The length limit does
        // not depend on the pattern: two bars have 32 steps, yet 100 becomes 64.
        const Case cases[] {
            { 200, 0, 0, 127, 1, 1 },
            { -5, 300, 100, 0, 127, 64 },
            { 60, 64, 8, 60, 64, 8 },
        };

        for (const auto& c : cases)
        {
            NoteEvent note;
            note.pitch = c.pitch;
            note.velocity = c.velocity;
            note.length = c.length;
            sanitiseNote (note, 2);
            EXPECT_EQ (note.pitch, c.expectedPitch);
            EXPECT_EQ (note.velocity, c.expectedVelocity);
            EXPECT_EQ (note.length, c.expectedLength);
        }
    }

    TEST (ModelNotes, Sub808SanitiseAlsoTrimsTheRole)
    {
        Sub808NoteEvent note;
        note.step = 0;
        note.microOffset = 121;
        note.velocity = 0;
        note.semanticRole = "  slide target \t";

        sanitiseSub808Note (note, 1);
        EXPECT_EQ (note.step, 1);
        EXPECT_EQ (note.microOffset, -119);
        EXPECT_EQ (note.velocity, 1);
        EXPECT_EQ (note.semanticRole, "slide target");

        // A drum note's role passes through untouched; trimming belongs to the 808 version alone.
        NoteEvent drum;
        drum.semanticRole = " kept ";
        sanitiseNote (drum, 1);
        EXPECT_EQ (drum.semanticRole, " kept ");
    }

    TEST (ModelNotes, OrderIsByStepThenPitchOnly)
    {
        EXPECT_TRUE (noteOrderLess (makeNote (1, 100, 90), makeNote (2, -100, 10)));
        // The first note starts 200 ticks later but has the lower pitch, so it comes first: the
        // offset plays no part.
        EXPECT_TRUE (noteOrderLess (makeNote (2, 100, 10), makeNote (2, -100, 11)));
        // Notes with equal step and pitch are less in neither direction, so a sort must be stable
        // to keep their order.
        EXPECT_FALSE (noteOrderLess (makeNote (2, -100, 10), makeNote (2, 100, 10)));
        EXPECT_FALSE (noteOrderLess (makeNote (2, 100, 10), makeNote (2, -100, 10)));
    }
} // namespace dsg
