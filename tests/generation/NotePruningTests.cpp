/*
 * Exercises pruneNotesPerBar, which keeps the most important notes of each bar up to a cap and
 * returns how many it cut. The cases settle what importance means, how near ties are broken, and
 * which removals stay out of the count.
 */
#include "generation/NotePruning.h"

#include <gtest/gtest.h>

using namespace dsg;

namespace
{
    // Velocity comes before pitch here, the reverse of the shared helper in PassTestHelpers.h.
    NoteEvent note (int step, int velocity, int pitch = 46, juce::String role = {}, bool ghost = false)
    {
        NoteEvent n;
        n.step = step;
        n.velocity = velocity;
        n.pitch = pitch;
        n.semanticRole = std::move (role);
        n.isGhost = ghost;
        return n;
    }

    LaneTrack lane (int type, std::vector<NoteEvent> notes)
    {
        LaneTrack t;
        t.type = type;
        t.notes = std::move (notes);
        return t;
    }

    std::vector<int> steps (const LaneTrack& t)
    {
        std::vector<int> s;

        for (const auto& n : t.notes)
            s.push_back (n.step);

        return s;
    }
} // namespace

TEST (GenerationPruning, OneNotePerBarKeepsTheMostImportant)
{
    struct Case
    {
        const char* what;
        std::vector<NoteEvent> notes;
        int survivor;
    };

    // Velocity counts as a share of 127, so the late bonus must lie between 10 / 127 = 0.079,
    // which it beats, and 27 / 127 = 0.213, which it does not. Steps count from 0, so the 13th
    // sixteenth is step 12.
    const Case cases[] = {
        { "louder wins", { note (2, 90), note (6, 110) }, 6 },
        { "anchor role beats velocity", { note (2, 120, 46, "hat_anchor"), note (6, 127) }, 2 },
        { "sample copy beats velocity", { note (2, 30, 46, "sample_copy"), note (6, 127) }, 2 },
        { "late position beats a small velocity lead", { note (3, 110), note (13, 100) }, 13 },
        { "late position loses to a large velocity lead", { note (3, 127), note (13, 100) }, 3 },
        { "the late positions start at the 13th sixteenth", { note (3, 110), note (12, 100) }, 12 },
        { "the 12th sixteenth is not late", { note (3, 110), note (11, 100) }, 3 },
    };

    for (const auto& c : cases)
    {
        auto t = lane (LaneType::OpenHat, c.notes);
        EXPECT_EQ (pruneNotesPerBar (t, 1, 1), 1) << c.what;
        EXPECT_EQ (steps (t), std::vector<int> { c.survivor }) << c.what;
    }
}

TEST (GenerationPruning, NearEqualImportancesTieToTheEarlierStepThenLowerPitch)
{
    // A ghost of velocity 50 (50/127 + 0.15) and a plain note of velocity 69 differ by under 0.001.
    auto ghostLater = lane (LaneType::ClapGhost, { note (7, 69), note (5, 50, 39, {}, true) });
    pruneNotesPerBar (ghostLater, 1, 1);
    EXPECT_EQ (steps (ghostLater), std::vector<int> { 5 });

    auto samePlace = lane (LaneType::Perc, { note (4, 100, 52), note (4, 100, 50) });
    pruneNotesPerBar (samePlace, 1, 1);
    ASSERT_EQ (samePlace.notes.size(), 1u);
    EXPECT_EQ (samePlace.notes[0].pitch, 50);
}

TEST (GenerationPruning, NotesOutsideTheBarsAndDuplicatesGoUncounted)
{
    // The two notes on step 0 merge into the louder one, and steps 32 and 40 lie past the two
    // bars. All three removals happen, yet the result is 0 because no bar exceeded its cap.
    auto t = lane (LaneType::HiHat, { note (0, 80), note (0, 100), note (20, 90), note (32, 90), note (40, 90) });
    EXPECT_EQ (pruneNotesPerBar (t, 2, 12), 0);
    EXPECT_EQ (steps (t), (std::vector<int> { 0, 20 }));
    EXPECT_EQ (t.notes[0].velocity, 100);
}

TEST (GenerationPruning, CapCountsOnlyNotesCutInsideTheBars)
{
    std::vector<NoteEvent> notes;

    for (int step = 0; step < 32; ++step)
        notes.push_back (note (step, 60 + step));

    auto t = lane (LaneType::HiHat, notes);
    EXPECT_EQ (pruneNotesPerBar (t, 2, 12), 8);
    ASSERT_EQ (t.notes.size(), 24u);
    EXPECT_EQ (t.notes.front().step, 4);  // the quietest four of bar 0 go
    EXPECT_EQ (t.notes[12].step, 20);     // and of bar 1
}
