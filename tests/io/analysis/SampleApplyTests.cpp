#include <gtest/gtest.h>

#include "io/analysis/SampleApply.h"

#include "../../processor/ProcessorTestSupport.h"

using namespace dsg;

namespace
{
    NoteEvent note (int step, int velocity = 100, juce::String role = {}, int length = 1, int pitch = 36)
    {
        NoteEvent n;
        n.step = step;
        n.velocity = velocity;
        n.semanticRole = role;
        n.length = length;
        n.pitch = pitch;
        return n;
    }

    NoteEvent copied (int step, int velocity = 100, int length = 1, int pitch = 36)
    {
        return note (step, velocity, "sample_copy", length, pitch);
    }

    std::vector<int> stepsOf (const std::vector<NoteEvent>& notes)
    {
        std::vector<int> steps;
        for (const auto& n : notes)
            steps.push_back (n.step);
        return steps;
    }

    TranscribedHit hit (int lane, int step, int velocity = 90, int length = 1, int pitch = 36)
    {
        TranscribedHit h;
        h.laneType = lane;
        h.step = step;
        h.velocity = velocity;
        h.lengthSteps = length;
        h.pitch = pitch;
        return h;
    }

    const std::vector<NoteEvent>& notesOf (const PatternProject& project, int laneType)
    {
        return project.firstTrackOfType (laneType)->notes;
    }
} // namespace

TEST (SampleApplyWeights, ModesAndTheExtractShift)
{
    EXPECT_EQ (describeApplyWeights (sampleApplyWeights (SampleApplyMode::GenreFirst, 2)), "drums sample 0.32 / genre 0.88 | bass sample 0.40 / genre 0.82 | fill 0.42");
    EXPECT_EQ (describeApplyWeights (sampleApplyWeights (SampleApplyMode::Blend, 2)), "drums sample 0.58 / genre 0.62 | bass sample 0.66 / genre 0.56 | fill 0.30");
    EXPECT_EQ (describeApplyWeights (sampleApplyWeights (7, 0)), "drums sample 0.58 / genre 0.62 | bass sample 0.66 / genre 0.56 | fill 0.30");
    EXPECT_EQ (describeApplyWeights (sampleApplyWeights (SampleApplyMode::SampleFirst, 1)), "drums sample 0.84 / genre 0.28 | bass sample 0.90 / genre 0.22 | fill 0.18");
    EXPECT_EQ (describeApplyWeights (sampleApplyWeights (SampleApplyMode::ExactCopy, 2)), "drums sample 1.00 / genre 0.00 | bass sample 1.00 / genre 0.00 | fill 0.00 | exact");

    // "Extract / Copy" leans toward the sample, except for the exact copy.
    EXPECT_EQ (describeApplyWeights (sampleApplyWeights (SampleApplyMode::Blend, 3)), "drums sample 0.66 / genre 0.54 | bass sample 0.74 / genre 0.48 | fill 0.24");
    EXPECT_EQ (describeApplyWeights (sampleApplyWeights (SampleApplyMode::SampleFirst, 3)), "drums sample 0.92 / genre 0.20 | bass sample 0.98 / genre 0.14 | fill 0.12");
    EXPECT_EQ (describeApplyWeights (sampleApplyWeights (SampleApplyMode::ExactCopy, 3)), describeApplyWeights (sampleApplyWeights (SampleApplyMode::ExactCopy, 2)));
}

TEST (SampleApplyCopyLanes, HitsBecomeDeduplicatedSampleCopyNotesPerLane)
{
    SampleAnalysisResult analysis;
    analysis.stepAnalysis.bars = 0;
    analysis.stepAnalysis.boundaries = { 3, 1, 3 };
    analysis.drumHits = { hit (LaneType::Kick, 4, 80), hit (LaneType::Kick, 4, 120), hit (LaneType::ClapGhost, 6, 300), hit (12, 1), hit (-1, 2) };
    analysis.drumHits[2].isGhost = true;
    analysis.bassHits = { hit (LaneType::Kick, 30, 100, 8, 33) }; // a bass hit goes to the Sub808 lane whatever its lane

    const auto copy = buildSampleCopyLanes (analysis);
    EXPECT_EQ (copy.boundaries, (std::vector<int> { 1, 3 }));
    EXPECT_EQ (copy.bars, 3); // the last note ends on step 37

    ASSERT_EQ (copy.lanes[LaneType::Kick].size(), 1u);
    EXPECT_EQ (copy.lanes[LaneType::Kick][0].velocity, 120); // the loudest of a step and pitch

    const auto& clap = copy.lanes[LaneType::ClapGhost];
    ASSERT_EQ (clap.size(), 1u);
    EXPECT_EQ (clap[0].velocity, 127);
    EXPECT_TRUE (clap[0].isGhost);
    EXPECT_EQ (clap[0].semanticRole, "sample_copy");
    EXPECT_EQ (clap[0].microOffset, 0);

    ASSERT_EQ (copy.lanes[LaneType::Sub808].size(), 1u);
    EXPECT_EQ (copy.lanes[LaneType::Sub808][0].length, 8);
    EXPECT_EQ (copy.lanes[LaneType::Sub808][0].pitch, 33);

    analysis.bassHits = { hit (LaneType::Sub808, 300) };
    EXPECT_EQ (buildSampleCopyLanes (analysis).bars, 16);

    analysis.stepAnalysis.bars = 2;
    EXPECT_EQ (buildSampleCopyLanes (analysis).bars, 2);
    EXPECT_TRUE (buildSampleCopyLanes (SampleAnalysisResult {}).empty());
}

TEST (SampleApplyImportance, RanksByWeightThenStepThenPitch)
{
    // 100/127 + 2.2 on the downbeat; 1.7 for a backbone role; 0.9 + 1.2 for a copied note; ghosts -0.2.
    EXPECT_NEAR (sampleNoteImportance (LaneType::Kick, note (0), false), 100.0f / 127.0f + 2.2f, 1.0e-5f);
    EXPECT_NEAR (sampleNoteImportance (LaneType::Kick, note (3, 127, "kick_backbone_anchor"), false), 1.0f + 1.7f, 1.0e-5f);
    EXPECT_NEAR (sampleNoteImportance (LaneType::HiHat, copied (3, 127), true), 1.0f + 0.9f + 1.2f, 1.0e-5f);
    EXPECT_NEAR (sampleNoteImportance (LaneType::Perc, note (13, 127), false), 1.25f, 1.0e-5f); // a late secondary note

    auto ghost = note (2, 127);
    ghost.isGhost = true;
    EXPECT_NEAR (sampleNoteImportance (LaneType::Snare, ghost, false), 0.8f, 1.0e-5f);

    // Equal importances (to a thousandth) go by step, then pitch, whatever the input order.
    const auto sorted = sortNotesByImportance ({ note (7, 50), note (3, 50, {}, 1, 40), note (3, 50, {}, 1, 38), note (8, 10) }, LaneType::HiHat, false);
    EXPECT_EQ (stepsOf (sorted), (std::vector<int> { 8, 3, 3, 7 }));
    EXPECT_EQ (sorted[1].pitch, 38);
}

TEST (SampleApplyMerge, ModesDecideWhichNotesWinALane)
{
    const auto genreFirst = sampleApplyWeights (SampleApplyMode::GenreFirst, 2);
    const auto sampleFirst = sampleApplyWeights (SampleApplyMode::SampleFirst, 2);
    const auto blend = sampleApplyWeights (SampleApplyMode::Blend, 2);

    // Genre First on a backbone lane: the copied kick wins its step and a weak one joins.
    const auto kick = mergeLaneNotes ({ note (0, 60), note (8, 60) }, { copied (0, 110), copied (3, 40) }, LaneType::Kick, genreFirst);
    EXPECT_EQ (stepsOf (kick), (std::vector<int> { 0, 3, 8 }));
    EXPECT_EQ (kick[0].semanticRole, "sample_copy");

    // Genre First on a hat lane: copied notes need an importance of 1.8; one without the copy role fails.
    const auto hats = mergeLaneNotes ({ note (0) }, { copied (3, 1), note (5, 100) }, LaneType::HiHat, genreFirst);
    EXPECT_EQ (stepsOf (hats), (std::vector<int> { 0, 3 }));

    // Sample First: the copy with round(10 * 0.09) = 1 genre note let in.
    std::vector<NoteEvent> tenGenre;
    for (int s = 1; s < 11; ++s)
        tenGenre.push_back (note (s));
    EXPECT_EQ (mergeLaneNotes (tenGenre, { copied (0) }, LaneType::Snare, sampleFirst).size(), 2u);
    EXPECT_EQ (mergeLaneNotes (tenGenre, { copied (0) }, LaneType::Snare, sampleApplyWeights (SampleApplyMode::SampleFirst, 3)).size(), 2u);

    // Blend on a secondary lane keeps at most max(|copied|, half of all) notes, the most important ones.
    const auto perc = mergeLaneNotes ({ note (1, 10), note (2, 10) }, { copied (5), copied (6), copied (7), copied (9) }, LaneType::Perc, blend);
    EXPECT_EQ (stepsOf (perc), (std::vector<int> { 5, 6, 7, 9 }));

    // Either side empty: the other side when its weight is above 0.
    EXPECT_EQ (stepsOf (mergeLaneNotes ({ note (1) }, {}, LaneType::Kick, blend)), std::vector<int> { 1 });
    EXPECT_EQ (stepsOf (mergeLaneNotes ({}, { copied (2) }, LaneType::Kick, blend)), std::vector<int> { 2 });

    // Exact copy: the copied notes unchanged.
    EXPECT_EQ (stepsOf (mergeLaneNotes ({ note (1) }, { copied (2), copied (2) }, LaneType::Kick, sampleApplyWeights (SampleApplyMode::ExactCopy, 2))), (std::vector<int> { 2, 2 }));
}

TEST (SampleApplyMerge, Sub808NotesConflictWhenTheirSpansOverlap)
{
    // A copied note on step 2 lasting 4 steps takes the place of the genre note on step 4.
    const auto bass = mergeLaneNotes ({ note (4, 60), note (12, 60) }, { copied (2, 100, 4) }, LaneType::Sub808, sampleApplyWeights (SampleApplyMode::GenreFirst, 2));
    EXPECT_EQ (stepsOf (bass), (std::vector<int> { 2, 12 }));

    // On a drum lane the same notes do not collide.
    const auto drums = mergeLaneNotes ({ note (4, 60) }, { copied (2, 100, 4) }, LaneType::Snare, sampleApplyWeights (SampleApplyMode::GenreFirst, 2));
    EXPECT_EQ (stepsOf (drums), (std::vector<int> { 2, 4 }));
}

TEST (SampleApplyProject, AppliesLaneByLaneAndCountsWhatChanged)
{
    auto project = test::emptyProject();
    project.setBars (4);
    test::addNote (project, LaneType::Snare, 4);
    test::addNote (project, LaneType::Perc, 6);
    project.firstTrackOfType (LaneType::OpenHat)->enabled = false;
    project.firstTrackOfType (LaneType::Ride)->locked = true;

    SampleCopyLanes copy;
    copy.lanes[LaneType::Kick] = { copied (0), copied (70) }; // step 70 lies beyond the 4 bars
    copy.lanes[LaneType::Snare] = { copied (12) };
    copy.lanes[LaneType::OpenHat] = { copied (2) };
    copy.lanes[LaneType::Ride] = { copied (0) };
    copy.lanes[LaneType::Sub808] = { copied (0, 100, 4, 33) };

    const auto result = applySampleResult (project, copy, sampleApplyWeights (SampleApplyMode::Blend, 2));
    EXPECT_EQ (describeSampleApplyResult (result), "Sample apply result: copied 3 | blended 1 | cleared 0");
    EXPECT_EQ (result.changedLaneTypes, (std::set<int> { LaneType::Kick, LaneType::Snare, LaneType::OpenHat, LaneType::Sub808 }));

    EXPECT_EQ (stepsOf (notesOf (project, LaneType::Kick)), std::vector<int> { 0 }); // nothing piled on the last step
    EXPECT_EQ (stepsOf (notesOf (project, LaneType::Snare)), (std::vector<int> { 4, 12 }));
    EXPECT_TRUE (project.firstTrackOfType (LaneType::OpenHat)->enabled); // a disabled lane that takes notes is enabled
    EXPECT_TRUE (notesOf (project, LaneType::Ride).empty()); // locked lanes are never touched
    EXPECT_EQ (stepsOf (notesOf (project, LaneType::Perc)), std::vector<int> { 6 });
    ASSERT_EQ (project.firstTrackOfType (LaneType::Sub808)->sub808Notes.size(), 1u);
    EXPECT_EQ (project.firstTrackOfType (LaneType::Sub808)->sub808Notes[0].pitch, 33);

    // The same apply again finds every lane as it left it.
    EXPECT_TRUE (applySampleResult (project, copy, sampleApplyWeights (SampleApplyMode::Blend, 2)).changedLaneTypes.empty());
}

TEST (SampleApplyProject, AnExactCopyReplacesClearsAndThenLeavesAlone)
{
    auto project = test::emptyProject();
    test::addNote (project, LaneType::Kick, 2);
    test::addNote (project, LaneType::HiHat, 1);
    project.firstTrackOfType (LaneType::HiHat)->baseNotes = notesOf (project, LaneType::HiHat);

    SampleCopyLanes copy;
    copy.lanes[LaneType::Kick] = { copied (0), copied (8) };
    const auto exact = sampleApplyWeights (SampleApplyMode::ExactCopy, 3);

    const auto first = applySampleResult (project, copy, exact);
    EXPECT_EQ (describeSampleApplyResult (first), "Sample apply result: copied 1 | blended 0 | cleared 1 | exact copy");
    EXPECT_EQ (stepsOf (notesOf (project, LaneType::Kick)), (std::vector<int> { 0, 8 }));
    EXPECT_TRUE (notesOf (project, LaneType::HiHat).empty());
    EXPECT_TRUE (project.firstTrackOfType (LaneType::HiHat)->baseNotes.empty());

    const auto again = applySampleResult (project, copy, exact);
    EXPECT_TRUE (again.changedLaneTypes.empty());
    EXPECT_EQ (describeSampleApplyResult (again), "Sample apply result: copied 0 | blended 0 | cleared 0 | exact copy");
}
