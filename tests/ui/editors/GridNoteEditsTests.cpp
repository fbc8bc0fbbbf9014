/*
 * Exercises the gridedit functions directly on an in-memory PatternProject, with no editor
 * component involved. The edits change the project in place, so tests put notes on a lane's track
 * through requireTrack, call an edit and read the same track back. Notes are addressed by NoteRef,
 * a lane id plus an index into that lane's notes, and several tests check that refs handed back
 * still name the right note after indices shift. Move, resize, velocity and offset edits also take
 * a snapshot of the notes, made before the edit. The expected numbers follow from 240 ticks to a
 * step and 16 steps, or 3840 ticks, to a bar.
 */
#include <gtest/gtest.h>

#include "TrackLookup.h"
#include "processor/ProcessorTestSupport.h"
#include "ui/editors/GridNoteEdits.h"

using namespace dsg;
using dsg::test::requireTrack;

namespace
{
    // The bar count decides where the pattern ends, and the clamping cases depend on it: one bar
    // ends at tick 3840, so 3839 is the last tick a note can start on.
    PatternProject projectWithBars (int bars)
    {
        auto project = test::emptyProject();
        project.settings.bars = bars;
        return project;
    }

    const juce::String hats = registryLaneId (LaneType::HiHat);
    const juce::String snares = registryLaneId (LaneType::Snare);
    const juce::String kicks = registryLaneId (LaneType::Kick);

    // The offset is in ticks and shifts the start away from the step, so step 4 with offset -30
    // starts at tick 930. With the defaults, two calls for the same step give identical notes,
    // which the tests about telling equal notes apart rely on.
    NoteEvent noteAt (int step, int length = 1, int microOffset = 0, int velocity = 100)
    {
        NoteEvent note;
        note.step = step;
        note.length = length;
        note.microOffset = microOffset;
        note.velocity = velocity;
        return note;
    }

    // Entries keep the order of the refs and copy the note values, so later edits to the project
    // do not alter them. Each ref must name an existing track and note, because neither the lookup
    // nor the index is checked here.
    std::vector<GestureNoteSnapshot> snapshotOf (const PatternProject& project, const std::vector<NoteRef>& refs)
    {
        std::vector<GestureNoteSnapshot> snapshot;
        for (const auto& ref : refs)
        {
            const auto& note = project.findTrackForLane (ref.laneId)->notes[static_cast<size_t> (ref.noteIndex)];
            GestureNoteSnapshot entry;
            entry.ref = ref;
            entry.note = note;
            entry.startTick = note.step * ticksPerStep + note.microOffset;
            // A length below 1 counts as one step, and the end tick is built from this value
            // instead of note.length. A note at step 4 with length 2 and no offset runs from tick
            // 960 to 1440.
            entry.lengthSteps = std::max (1, note.length);
            entry.endTick = (note.step + entry.lengthSteps) * ticksPerStep + note.microOffset;
            entry.originalVelocity = note.velocity;
            entry.originalMicroOffset = note.microOffset;
            snapshot.push_back (entry);
        }
        return snapshot;
    }
} // namespace

TEST (GridNoteEdits, TickPlacementSplitsIntoNearestStepAndOffset)
{
    struct Case
    {
        int bars, tick, step, microOffset;
    };

    const Case cases[] = {
        { 1, 0, 0, 0 },
        { 1, 120, 0, 120 }, // half a step stays on its step
        { 1, 121, 1, -119 }, // past the middle goes to the next step
        { 1, 3839, 15, -1 }, // the last tick: the next step would be outside, so it stays early
        { 1, 3840, 15, -1 }, // clamped to the last tick first
        { 1, -50, 0, 0 },
        { 2, 3839, 16, -1 },
        { 0, 500, 2, 20 }, // bars below 1 count as 1
    };

    for (const auto& c : cases)
    {
        NoteEvent note;
        // Step times 240 plus the offset must give back the clamped tick. Tick 121 is nearer to
        // step 1 than to step 0, hence step 1 with -119. Tick 3839 becomes step 16 with -1 when
        // there are two bars, but in a single bar step 16 does not exist, so it is held as step 15
        // with an offset of -1 expected by the table.
        gridedit::setNoteTick (note, c.tick, c.bars);
        EXPECT_EQ (note.step, c.step) << "tick " << c.tick << " in " << c.bars << " bars";
        EXPECT_EQ (note.microOffset, c.microOffset) << "tick " << c.tick << " in " << c.bars << " bars";
    }
}

TEST (GridNoteEdits, SplitOnlyMoreThanOneStepInsideBothEnds)
{
    struct Case
    {
        int length, tick;
        bool splits;
        // Compared only when the split is expected to happen; refused cases leave these at zero.
        int firstLength, secondStep, secondOffset, secondLength;
    };

    // A cut must lie more than 240 ticks from both ends. Length 4 ends at 960, so a cut at 600
    // leaves 600 ticks, rounded up to 3 steps, and 360 ticks, rounded up to 2, starting at step 2
    // plus 120. A note of length 2 can never be split, since even its middle is only 240 ticks
    // from each end.
    const Case cases[] = {
        { 4, 600, true, 3, 2, 120, 2 },
        { 3, 241, true, 2, 1, 1, 2 },
        { 3, 479, true, 2, 2, -1, 2 }, // both halves round up, so they overlap
        { 3, 240, false, 0, 0, 0, 0 },
        { 3, 480, false, 0, 0, 0, 0 },
        { 2, 240, false, 0, 0, 0, 0 },
        { 2, 300, false, 0, 0, 0, 0 },
    };

    for (const auto& c : cases)
    {
        auto project = projectWithBars (1);
        requireTrack (project, LaneType::HiHat).notes = { noteAt (0, c.length) };

        const auto split = gridedit::splitNoteAtTick (project, hats, 0, c.tick);
        const auto& notes = requireTrack (project, LaneType::HiHat).notes;
        SCOPED_TRACE ("length " + juce::String (c.length) + " at " + juce::String (c.tick));
        ASSERT_EQ (split, c.splits);

        if (! c.splits)
        {
            EXPECT_EQ (notes.size(), 1u);
            continue;
        }

        // The shortened original stays at index 0 and the new second part follows it.
        ASSERT_EQ (notes.size(), 2u);
        EXPECT_EQ (notes[0].length, c.firstLength);
        EXPECT_EQ (notes[1].step, c.secondStep);
        EXPECT_EQ (notes[1].microOffset, c.secondOffset);
        EXPECT_EQ (notes[1].length, c.secondLength);
    }
}

TEST (GridNoteEdits, DivideNeedsLengthsDivisibleByTheCount)
{
    struct Case
    {
        int length, n;
        std::vector<int> steps; // of the parts; empty when refused
    };

    const Case cases[] = {
        { 4, 3, {} },
        { 4, 2, { 5, 7 } },
        { 4, 4, { 5, 6, 7, 8 } },
        { 1, 2, {} },
        { 4, 1, {} },
    };

    for (const auto& c : cases)
    {
        auto project = projectWithBars (1);
        requireTrack (project, LaneType::HiHat).notes = { noteAt (5, c.length, 30) };

        std::vector<NoteRef> parts;
        gridedit::LaneSet changed;
        // A refusal has to show in three places: the result is false, the lane still holds its one
        // note and no parts are returned. Length 4 by 3 leaves a remainder, length 1 by 2 would
        // give less than a step, and a count of 1 divides nothing.
        const auto divided = gridedit::divideNotes (project, { { hats, 0 } }, c.n, &parts, &changed);
        const auto& notes = requireTrack (project, LaneType::HiHat).notes;

        SCOPED_TRACE ("length " + juce::String (c.length) + " by " + juce::String (c.n));
        EXPECT_EQ (divided, ! c.steps.empty());
        // The lane never becomes empty: a refused case has no expected steps but keeps its
        // original note, hence the minimum of 1.
        ASSERT_EQ (notes.size(), std::max<size_t> (1, c.steps.size()));

        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            EXPECT_EQ (notes[i].step, c.steps[i]);
            // Every part inherits the offset of the divided note, so the parts stay exactly one
            // part length apart.
            EXPECT_EQ (notes[i].microOffset, 30);
            EXPECT_EQ (notes[i].length, c.length / c.n);
        }

        EXPECT_EQ (parts.size(), c.steps.size());
    }
}

TEST (GridNoteEdits, DividingSeveralNotesOfOneLaneSelectsEveryPart)
{
    auto project = projectWithBars (1);
    requireTrack (project, LaneType::HiHat).notes = { noteAt (0, 4), noteAt (8, 4) };

    std::vector<NoteRef> parts;
    // Two notes of length 4 become parts at steps 0, 2, 8 and 10, at indices 0 to 3. The list of
    // changed lanes is optional and may be null.
    ASSERT_TRUE (gridedit::divideNotes (project, { { hats, 0 }, { hats, 1 } }, 2, &parts, nullptr));

    // The parts of the later note moved up when the earlier note was divided; each ref still
    // names a distinct part.
    std::set<int> steps;
    // Collecting the steps in a set exposes stale indices: if two refs named the same note, fewer
    // than four steps would remain.
    for (const auto& ref : parts)
        steps.insert (requireTrack (project, LaneType::HiHat).notes[static_cast<size_t> (ref.noteIndex)].step);

    EXPECT_EQ (steps, (std::set<int> { 0, 2, 8, 10 }));
}

TEST (GridNoteEdits, EraseRemovesEachReferencedNoteOnce)
{
    auto project = projectWithBars (1);
    requireTrack (project, LaneType::HiHat).notes = { noteAt (0), noteAt (1), noteAt (2) };

    gridedit::LaneSet changed;
    // Only index 1 is usable here; the others are a repeat, an index past the end, a negative
    // index and an unknown lane. The repeat matters most: once index 1 is erased, the note from
    // step 2 slides into that place and would be lost if the ref were applied again.
    EXPECT_TRUE (gridedit::eraseSelectedNotes (project, { { hats, 1 }, { hats, 1 }, { hats, 7 }, { hats, -1 }, { "nowhere", 0 } }, &changed));

    const auto& notes = requireTrack (project, LaneType::HiHat).notes;
    ASSERT_EQ (notes.size(), 2u);
    EXPECT_EQ (notes[0].step, 0);
    EXPECT_EQ (notes[1].step, 2);
    EXPECT_EQ (changed, (gridedit::LaneSet { hats }));

    // Two notes are left, so index 5 matches nothing and the call reports that nothing was erased.
    EXPECT_FALSE (gridedit::eraseSelectedNotes (project, { { hats, 5 } }, nullptr));
}

TEST (GridNoteEdits, MoveKeepsSelectedNotesWhenNothingOrEverythingMoves)
{
    auto project = projectWithBars (1);
    requireTrack (project, LaneType::HiHat).notes = { noteAt (0), noteAt (4) };
    requireTrack (project, LaneType::Snare).notes = { noteAt (4) };

    // The order is that of the displayed rows from top to bottom, and a row delta counts positions
    // in this list, so +1 from the hats leads to the snares.
    const std::vector<juce::String> rows { hats, snares, kicks };
    const std::vector<NoteRef> selection { { hats, 1 } };
    const auto snapshot = snapshotOf (project, selection);

    EXPECT_FALSE (gridedit::moveSelectedNotes (project, selection, snapshot, rows, 0, 0, 0, nullptr, nullptr));

    // A move that the clamps cancel changes nothing either: the note is already in the top row.
    EXPECT_FALSE (gridedit::moveSelectedNotes (project, selection, snapshot, rows, 0, -1, 0, nullptr, nullptr));

    std::vector<NoteRef> moved;
    gridedit::LaneSet changed;
    // The snapshot from the start is still valid, because both refused moves left the project as
    // it was.
    ASSERT_TRUE (gridedit::moveSelectedNotes (project, selection, snapshot, rows, 0, 1, 0, &moved, &changed));

    EXPECT_EQ (requireTrack (project, LaneType::HiHat).notes.size(), 1u);
    ASSERT_EQ (requireTrack (project, LaneType::Snare).notes.size(), 2u);
    EXPECT_EQ (changed, (gridedit::LaneSet { hats, snares }));

    // The moved note is the selection, not the identical note that was already in the lane.
    ASSERT_EQ (moved.size(), 1u);
    EXPECT_EQ (moved[0].laneId, snares);
    // Both snare notes start at step 4, and the arriving one is placed behind the one already
    // there. Searching for the moved note by value alone could return index 0.
    EXPECT_EQ (moved[0].noteIndex, 1);
}

TEST (GridNoteEdits, MoveLeavesNotesOfHiddenLanesAndTracklessRowsAlone)
{
    auto project = projectWithBars (1);
    requireTrack (project, LaneType::HiHat).notes = { noteAt (0) };
    requireTrack (project, LaneType::Ride).notes = { noteAt (2) };

    // The ride lane is not displayed; the row below the hats is a custom lane without a track.
    const std::vector<juce::String> rows { hats, "custom:shaker" };
    const std::vector<NoteRef> selection { { hats, 0 }, { registryLaneId (LaneType::Ride), 0 } };
    const auto snapshot = snapshotOf (project, selection);

    // The target row has no track to receive the note, so it must come back to its own lane
    // instead of vanishing. The call still returns true with the last argument set.
    ASSERT_TRUE (gridedit::moveSelectedNotes (project, { selection[0] }, { snapshot[0] }, rows, 0, 1, 0, nullptr, nullptr, true));
    ASSERT_EQ (requireTrack (project, LaneType::HiHat).notes.size(), 1u); // stayed in its own lane

    // The snapshot is taken anew, so it matches the project after the first move. Only the hat
    // note advances, from step 0 to 1; the ride note is selected too, but its lane is not among
    // the rows, so it keeps step 2.
    ASSERT_TRUE (gridedit::moveSelectedNotes (project, selection, snapshotOf (project, selection), rows, 1, 0, 0, nullptr, nullptr));
    EXPECT_EQ (requireTrack (project, LaneType::HiHat).notes[0].step, 1);
    ASSERT_EQ (requireTrack (project, LaneType::Ride).notes.size(), 1u);
    EXPECT_EQ (requireTrack (project, LaneType::Ride).notes[0].step, 2);
}

TEST (GridNoteEdits, ClipboardNotesPastThePatternEndAreDropped)
{
    auto project = projectWithBars (1);
    std::vector<ClipboardNote> clipboard;
    // The third value is the distance in ticks from the paste position and the fourth the distance
    // in rows. Pasting at 3360 therefore aims at 3360, 3600 and 3840.
    for (const auto offset : { 0, 240, 480 })
        clipboard.push_back ({ hats, noteAt (0), offset, 0 });

    std::vector<NoteRef> inserted;
    gridedit::LaneSet changed;
    ASSERT_TRUE (gridedit::insertClipboardNotes (project, clipboard, 3360, { hats }, std::nullopt, &inserted, &changed));

    const auto& notes = requireTrack (project, LaneType::HiHat).notes;
    ASSERT_EQ (notes.size(), 2u); // 3360 and 3600 fit; 3840 lies past the end
    EXPECT_EQ (notes[0].step, 14);
    EXPECT_EQ (notes[1].step, 15);
    EXPECT_EQ (inserted.size(), 2u);

    // Here even the note with offset 0 starts at the pattern's end, so nothing is inserted and the
    // result is false.
    EXPECT_FALSE (gridedit::insertClipboardNotes (project, clipboard, 3840, { hats }, std::nullopt, nullptr, nullptr));
}

TEST (GridNoteEdits, ClipboardFollowsTheTargetRowOrTheNotesOwnLane)
{
    auto project = projectWithBars (1);
    const std::vector<ClipboardNote> clipboard { { hats, noteAt (0), 0, 0 }, { snares, noteAt (0), 240, 1 } };
    const std::vector<juce::String> rows { hats, snares, kicks };

    std::vector<NoteRef> inserted;
    // With a target row the row distances count from it, whatever lanes the notes came from: the
    // hat note lands on the snares and the snare note on the kicks. The latter starts at 960 + 240
    // = 1200, which is step 5.
    ASSERT_TRUE (gridedit::insertClipboardNotes (project, clipboard, 960, rows, snares, &inserted, nullptr));
    EXPECT_EQ (requireTrack (project, LaneType::Snare).notes.size(), 1u);
    EXPECT_EQ (requireTrack (project, LaneType::Kick).notes.size(), 1u);
    EXPECT_EQ (requireTrack (project, LaneType::Kick).notes[0].step, 5);

    // From the last row the second note points below the rows and is left out.
    ASSERT_TRUE (gridedit::insertClipboardNotes (project, clipboard, 0, rows, kicks, &inserted, nullptr));
    // The previous paste left two refs in this vector, so a count of 1 also shows that each call
    // replaces its content.
    EXPECT_EQ (inserted.size(), 1u);

    // Without a target each note goes back to its own lane.
    ASSERT_TRUE (gridedit::insertClipboardNotes (project, clipboard, 1920, rows, std::nullopt, &inserted, nullptr));
    // The project carries over between the three pastes: the hats get their first note here, while
    // the snares already hold one from the first paste.
    EXPECT_EQ (requireTrack (project, LaneType::HiHat).notes.size(), 1u);
    EXPECT_EQ (requireTrack (project, LaneType::Snare).notes.size(), 2u);
}

TEST (GridNoteEdits, InsertedRefsStayTrueWhenALaterNoteLandsBeforeThem)
{
    auto project = projectWithBars (1);
    // The later note comes first in the clipboard. Inserting the one for tick 0 then pushes it
    // from index 0 to 1, and its ref has to follow. The velocities 90 and 80 serve to tell the two
    // notes apart.
    const std::vector<ClipboardNote> clipboard { { hats, noteAt (0, 1, 0, 90), 960, 0 }, { hats, noteAt (0, 1, 0, 80), 0, 0 } };

    std::vector<NoteRef> inserted;
    ASSERT_TRUE (gridedit::insertClipboardNotes (project, clipboard, 0, { hats }, std::nullopt, &inserted, nullptr));
    ASSERT_EQ (inserted.size(), 2u);

    const auto& notes = requireTrack (project, LaneType::HiHat).notes;
    // The refs keep the clipboard's order, not the order of the notes in the lane.
    EXPECT_EQ (notes[static_cast<size_t> (inserted[0].noteIndex)].velocity, 90);
    EXPECT_EQ (notes[static_cast<size_t> (inserted[1].noteIndex)].velocity, 80);
}

TEST (GridNoteEdits, ResizeFromEitherEndKeepsAtLeastOneStep)
{
    struct Case
    {
        bool fromStart;
        int delta;
        int step, microOffset, length;
    };

    // The note: step 4, length 2 (ticks 960..1440) in a 1-bar pattern.
    const Case cases[] = {
        { false, 480, 4, 0, 4 },
        { false, 100, 4, 0, 3 }, // rounded up to whole steps
        { false, -960, 4, 0, 1 },
        { false, 10000, 4, 0, 12 }, // up to the pattern's end
        { true, -240, 3, 0, 3 },
        { true, 100, 4, 100, 2 }, // the start moves inside its step
        { true, 10000, 5, 0, 1 },
        { true, -10000, 0, 0, 6 },
    };

    for (const auto& c : cases)
    {
        // Each case starts from a fresh note, so a clamped result does not feed into the next
        // delta.
        auto project = projectWithBars (1);
        requireTrack (project, LaneType::HiHat).notes = { noteAt (4, 2) };
        const auto snapshot = snapshotOf (project, { { hats, 0 } });

        // Moving the end by 100 gives 960 to 1540, and 580 ticks round up to 3 steps. Moving the
        // start by 100 gives 1060 to 1440, and 380 ticks round up to 2. A start pushed too far
        // stops one step before the end, at 1200.
        EXPECT_TRUE (gridedit::resizeNotes (project, snapshot, c.delta, c.fromStart));
        const auto& note = requireTrack (project, LaneType::HiHat).notes[0];
        EXPECT_EQ (note.step, c.step) << c.fromStart << " " << c.delta;
        EXPECT_EQ (note.microOffset, c.microOffset) << c.fromStart << " " << c.delta;
        EXPECT_EQ (note.length, c.length) << c.fromStart << " " << c.delta;
    }
}

TEST (GridNoteEdits, VelocityAndOffsetEditsWorkFromTheSnapshotAndClamp)
{
    auto project = projectWithBars (1);
    // The values are chosen so that each edit drives the first note into its limit while the
    // second stays within range.
    requireTrack (project, LaneType::HiHat).notes = { noteAt (0, 1, 100, 120), noteAt (2, 1, -50, 10) };
    const auto snapshot = snapshotOf (project, { { hats, 0 }, { hats, 1 } });

    gridedit::VelocitySums sums;
    EXPECT_TRUE (gridedit::setVelocitiesFromSnapshot (project, snapshot, 20, &sums));
    EXPECT_EQ (requireTrack (project, LaneType::HiHat).notes[0].velocity, 127);
    EXPECT_EQ (requireTrack (project, LaneType::HiHat).notes[1].velocity, 30);
    // The new sum counts the clamped velocities, 127 + 30, and the snapshot sum the original ones,
    // 120 + 10.
    EXPECT_EQ (sums.newSum, 157);
    EXPECT_EQ (sums.snapshotSum, 130);
    EXPECT_EQ (sums.count, 2);

    // Deltas apply to the snapshot values, so going back restores them.
    EXPECT_TRUE (gridedit::setVelocitiesFromSnapshot (project, snapshot, 0));
    EXPECT_EQ (requireTrack (project, LaneType::HiHat).notes[0].velocity, 120);
    // The result tells whether a note changed, so applying the same delta again returns false.
    EXPECT_FALSE (gridedit::setVelocitiesFromSnapshot (project, snapshot, 0));

    // Offsets stop at half a step: 100 + 50 is cut to 120, while -50 + 50 gives 0.
    EXPECT_TRUE (gridedit::setMicroOffsetsFromSnapshot (project, snapshot, 50));
    EXPECT_EQ (requireTrack (project, LaneType::HiHat).notes[0].microOffset, 120);
    EXPECT_EQ (requireTrack (project, LaneType::HiHat).notes[1].microOffset, 0);
}

TEST (GridNoteEdits, NotesAreFoundAgainByValue)
{
    auto project = projectWithBars (1);
    requireTrack (project, LaneType::HiHat).notes = { noteAt (0), noteAt (2), noteAt (2), noteAt (4) };

    // The values keep the order of the refs, so the results below can be matched to them by
    // position.
    const auto values = gridedit::captureNoteValues (project, { { hats, 2 }, { hats, 1 }, { hats, 3 }, { hats, 9 } });
    ASSERT_EQ (values.size(), 3u); // the ref outside the lane has no value

    // Two notes go in front: the refs follow their notes; identical notes are given out once each.
    auto& notes = requireTrack (project, LaneType::HiHat).notes;
    notes.insert (notes.begin(), { noteAt (0, 1, -10), noteAt (0, 1, -20) });

    const auto refs = gridedit::findNotesByValue (project, values);
    ASSERT_EQ (refs.size(), 3u);
    // The two notes at step 2 now sit at indices 3 and 4. They cannot be told apart, so the first
    // value takes 3 although its note was originally the later one.
    EXPECT_EQ (refs[0].noteIndex, 3);
    EXPECT_EQ (refs[1].noteIndex, 4);
    EXPECT_EQ (refs[2].noteIndex, 5);

    // This removes the note at step 4. Its value finds no match and is left out, so the result can
    // be shorter than the list of values.
    notes.erase (notes.begin() + 5);
    EXPECT_EQ (gridedit::findNotesByValue (project, values).size(), 2u);
}
