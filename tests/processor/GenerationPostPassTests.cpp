/*
 * Checks the step that closes a sample apply, finishSampleApply, directly on hand-built projects
 * and without a processor. The call edits the project in place, adds pruned lanes to the result's
 * set of changed lanes and returns the report text. The tests then compare the remaining note
 * counts with the number of pruned notes in that text. For changed lanes the performance baseline
 * has to match the notes after pruning.
 */
#include <gtest/gtest.h>

#include "processor/PostGenerationPass.h"
#include "processor/ProcessorTestSupport.h"

using namespace dsg;

namespace
{
    // A Classic project with 20 hi-hats and 3 open hats in its first bar, and a clap on the snare.
    PatternProject busyFirstBar (int genre, int substyle)
    {
        auto project = test::emptyProject();
        project.settings.genre = genre;
        project.settings.dustgrooveSubstyle = substyle;
        // The substyle goes into both fields, so one value in a test table works for genre 0 and
        // for genre 2, whichever field that genre reads.
        project.settings.trapSubstyle = substyle;
        project.settings.bars = 1;

        // Steps wrap after 16, so steps 0 to 3 carry two hats each. Velocities rise from 40 to 59,
        // which gives the notes different strengths.
        for (int i = 0; i < 20; ++i)
            test::addNote (project, LaneType::HiHat, i % 16, 1, 40 + i);

        for (const auto step : { 2, 6, 14 })
            test::addNote (project, LaneType::OpenHat, step);

        test::addNote (project, LaneType::Snare, 4);
        test::addNote (project, LaneType::ClapGhost, 4);
        return project;
    }

    int notesOf (const PatternProject& project, int laneType)
    {
        for (const auto& track : project.tracks)
            if (track.type == laneType)
                return (int) track.notes.size();

        // A missing lane returns -1, so it cannot be mistaken for a lane that was pruned to 0
        // notes.
        return -1;
    }
} // namespace

TEST (GenerationPostPass, AChangingApplyRunsTheClassicRulesAndRetakesTheChangedBaselines)
{
    auto project = busyFirstBar (0, 0); // Classic
    project.findTrackForType (LaneType::Snare)->notes.clear(); // only the hats count here
    project.findTrackForType (LaneType::ClapGhost)->notes.clear();

    SampleApplyResult result;
    result.copied = 2;
    result.blended = 1;
    // Kick stands for a lane the apply itself changed. It holds no notes, but must still get a
    // baseline and stay in the set.
    result.changedLaneTypes = { LaneType::Kick };

    // The total of 10 is 8 hi-hats, from 20 down to 12, plus 2 open hats, from 3 down to 1.
    EXPECT_EQ (finishSampleApply (project, false, result), "Sample apply result: copied 2 | blended 1 | cleared 0\nClassic rules: pruned 10 decorative notes");
    EXPECT_EQ (notesOf (project, LaneType::HiHat), 12);
    EXPECT_EQ (notesOf (project, LaneType::OpenHat), 1);
    EXPECT_EQ (result.changedLaneTypes, (std::set<int> { LaneType::HiHat, LaneType::OpenHat, LaneType::Kick }));

    for (const auto& track : project.tracks)
    {
        const auto changed = result.changedLaneTypes.count (track.type) != 0;
        // Untouched lanes must not gain a baseline, so the flag is checked in both directions.
        EXPECT_EQ (track.hasPerformanceBase, changed) << track.type;

        if (changed)
        {
            EXPECT_EQ (track.baseNotes, track.notes) << track.type;
        }
    }
}

TEST (GenerationPostPass, TheClassicLineDependsOnSubstyleLocksAndExactCopies)
{
    struct Case
    {
        const char* name;
        int genre, substyle;
        bool exactWeights, exactResult, lockHats;
        const char* text;
        int hats, openHats, claps;
    };

    // The first case loses 2 open hats and the clap, 3 in all, while its hats stay at 20. With
    // both hat lanes locked just the clap goes, so the count is 1. A substyle outside the rules
    // gets no Classic line at all, instead of one that says 0.
    for (const auto& c : { Case { "ATLClassic keeps its hats", 2, 0, false, false, false, "Sample apply result: copied 0 | blended 0 | cleared 0\nClassic rules: pruned 3 decorative notes", 20, 1, 0 },
                           Case { "locked lanes are neither pruned nor counted", 0, 0, false, false, true, "Sample apply result: copied 0 | blended 0 | cleared 0\nClassic rules: pruned 1 decorative notes", 20, 3, 0 },
                           Case { "Dusty is no Classic substyle", 0, 1, false, false, false, "Sample apply result: copied 0 | blended 0 | cleared 0", 20, 3, 1 },
                           Case { "exact copies skip the rules", 0, 0, true, true, false, "Sample apply result: copied 0 | blended 0 | cleared 0 | exact copy", 20, 3, 1 } })
    {
        SCOPED_TRACE (c.name);
        auto project = busyFirstBar (c.genre, c.substyle);
        project.findTrackForType (LaneType::HiHat)->locked = c.lockHats;
        project.findTrackForType (LaneType::OpenHat)->locked = c.lockHats;

        SampleApplyResult result;
        result.exactCopy = c.exactResult;
        result.changedLaneTypes = { LaneType::Kick };

        // The second argument comes from the weights, while result.exactCopy adds the "exact copy"
        // suffix. The exact case sets both.
        EXPECT_EQ (finishSampleApply (project, c.exactWeights, result), c.text);
        EXPECT_EQ (notesOf (project, LaneType::HiHat), c.hats);
        EXPECT_EQ (notesOf (project, LaneType::OpenHat), c.openHats);
        EXPECT_EQ (notesOf (project, LaneType::ClapGhost), c.claps);
    }
}
