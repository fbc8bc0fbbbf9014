/*
 * Pins the pass that bends generated lanes towards the evidence of an analysed sample. The
 * guidance is stored in the project, and applySampleGuidance then drops unsupported notes, scales
 * velocities, tightens timing, adds missing strong hits and finally leaves each lane sorted
 * without doubles. Evidence comes in two forms, a strength curve per lane and a list of single
 * hits, and the copy biases change how both are used. Locked, disabled or unnamed lanes and
 * unusable guidance must leave the notes untouched.
 */
#include "generation/SampleGuidancePass.h"

#include "PassTestHelpers.h"

#include <gtest/gtest.h>

using namespace dsg;
using namespace dsg::testing;

namespace
{
    // Four bars of sixteen steps.
    constexpr int curveLength = 64;

    // Valid guidance with six all-zero curves of four bars.
    SampleGuidance quietEvidence()
    {
        SampleGuidance g;
        g.valid = true;

        // The curves must be filled even though they are zero: a valid guidance without kick,
        // snare, hat and 808 curves is treated as unusable, and the pass would do nothing.
        for (auto* curve : { &g.laneEvidence.kick, &g.laneEvidence.snare, &g.laneEvidence.hats, &g.laneEvidence.openHat, &g.laneEvidence.perc, &g.laneEvidence.sub808 })
            curve->assign (curveLength, 0.0f);

        return g;
    }

    // Sets the value of a step on every curve; a lane reads only its own.
    void setCurveValue (SampleGuidance& g, int step, float value)
    {
        for (auto* curve : { &g.laneEvidence.kick, &g.laneEvidence.snare, &g.laneEvidence.hats, &g.laneEvidence.openHat, &g.laneEvidence.perc, &g.laneEvidence.sub808 })
            (*curve)[(size_t) step] = value;
    }

    SampleEvidenceCell cell (int laneType, int step, float strength, int pitch = 36, int velocity = 100, int length = 1, bool ghost = false)
    {
        SampleEvidenceCell c;
        c.laneType = laneType;
        c.step = step;
        c.strength = strength;
        c.pitch = pitch;
        c.velocity = velocity;
        c.lengthSteps = length;
        c.isGhost = ghost;
        return c;
    }

    // The project gets its own copy of the guidance, so a test has to finish its curves and hits
    // before calling this.
    PatternProject guided (std::vector<LaneTrack> lanes, const SampleGuidance& guidance)
    {
        PatternProject project;
        project.tracks = std::move (lanes);
        project.sampleGuidance = guidance;
        return project;
    }

    // The tests mark the original note with pitch 60. Cells default to pitch 36, so a note added
    // by the pass is not mistaken for a kept one.
    bool hasPitch (const LaneTrack& track, int pitch)
    {
        return std::any_of (track.notes.begin(), track.notes.end(), [&] (const NoteEvent& n)
                            { return n.pitch == pitch; });
    }
} // namespace

TEST (GenerationSampleGuidance, DropsUnsupportedNotesButNeverBackbones)
{
    struct Case
    {
        const char* what;
        int laneType, step;
        // A type of -1 means that no hit is added. Rows that stop early also take kept = false, so
        // they expect the note to be dropped.
        int cellType = -1;
        float cellStrength = 0.0f, curve = 0.0f;
        bool drums = false, bass = false, kept = false;
    };

    // Positions repeat every 16 steps: step 44 is position 12 of its bar and stays without
    // evidence, while 45 is position 13 and needs support. A hit supports a note from 0.35 and a
    // curve from 0.08. The drum bias lifts the curve limit to 0.1, so 0.08 no longer suffices, and
    // the bass bias does the like for the 808, where 0.09 passes only without it.
    const Case cases[] = {
        { "open hat without evidence", LaneType::OpenHat, 0 },
        { "hat on an even sixteenth", LaneType::HiHat, 2, -1, 0, 0, false, false, true },
        { "hat on an odd sixteenth", LaneType::HiHat, 3 },
        { "snare on bar 3 position 12", LaneType::Snare, 44, -1, 0, 0, false, false, true },
        { "snare on position 13", LaneType::Snare, 45 },
        { "hit of 0.35 keeps it", LaneType::Snare, 45, LaneType::Snare, 0.35f, 0, false, false, true },
        { "hit of 0.34 does not", LaneType::Snare, 45, LaneType::Snare, 0.34f },
        { "curve of 0.08 keeps it", LaneType::Snare, 45, -1, 0, 0.08f, false, false, true },
        { "copy bias raises the bar to 0.1", LaneType::Snare, 45, -1, 0, 0.08f, true },
        { "copy bias, curve 0.1", LaneType::Snare, 45, -1, 0, 0.1f, true, false, true },
        { "ghost-kick hit supports a kick", LaneType::Kick, 3, LaneType::GhostKick, 0.5f, 0, false, false, true },
        { "snare hit supports a clap", LaneType::ClapGhost, 3, LaneType::Snare, 0.5f, 0, false, false, true },
        { "hat hit does not support a ride", LaneType::Ride, 3, LaneType::HiHat, 0.5f },
        { "bass bias raises the 808 bar", LaneType::Sub808, 3, -1, 0, 0.09f, false, true },
        { "808 without bass bias", LaneType::Sub808, 3, -1, 0, 0.09f, false, false, true },
    };

    for (const auto& c : cases)
    {
        auto g = quietEvidence();
        g.copyBiasDrums = c.drums;
        g.copyBiasBass = c.bass;
        // The value goes on all the curves because the lane type varies from case to case and each
        // lane reads its own.
        setCurveValue (g, c.step % curveLength, c.curve);

        if (c.cellType >= 0)
            g.copyEvidence.drumHits.push_back (cell (c.cellType, c.step, c.cellStrength));

        auto project = guided ({ lane (c.laneType, { note (c.step, 60) }) }, g);
        project.applySampleGuidance ({ c.laneType });
        EXPECT_EQ (hasPitch (project.tracks[0], 60), c.kept) << c.what;
    }
}

TEST (GenerationSampleGuidance, ScalesVelocityAndTightensTiming)
{
    struct Case
    {
        int laneType;
        float evidence;
        bool drums, bass;
        int velocity, microOffset, expectedVelocity, expectedOffset;
    };

    // The velocities fit a factor of 0.82 + 0.44 * evidence: 0.8 gives 1.172, so 100 becomes 117,
    // and 0.74 gives 115. At full evidence 127 would become 160 and is held at 127. Timing moves
    // towards the grid only with a bias and enough evidence: 0.8 is enough, 0.74 is not.
    const Case cases[] = {
        { LaneType::HiHat, 1.0f, false, false, 100, 20, 126, 20 },
        { LaneType::HiHat, 0.0f, false, false, 100, 20, 82, 20 },
        { LaneType::HiHat, 1.0f, false, false, 127, 0, 127, 0 },
        { LaneType::HiHat, 0.8f, true, false, 100, -30, 117, -11 },
        { LaneType::HiHat, 0.74f, true, false, 100, -30, 115, -30 },
        { LaneType::Sub808, 0.8f, false, true, 100, -30, 117, -8 },
        { LaneType::Sub808, 0.8f, true, true, 100, -30, 117, -3 }, // both reductions: -11, then -3
    };

    for (const auto& c : cases)
    {
        auto g = quietEvidence();
        g.copyBiasDrums = c.drums;
        g.copyBiasBass = c.bass;
        setCurveValue (g, 0, c.evidence);

        // Step 0 keeps a hat alive even with zero evidence, so that row measures the scaling and
        // not the dropping.
        auto project = guided ({ lane (c.laneType, { note (0, 60, c.velocity, "", c.microOffset) }) }, g);
        project.applySampleGuidance ({ c.laneType });
        ASSERT_EQ (project.tracks[0].notes.size(), 1u);
        EXPECT_EQ (project.tracks[0].notes[0].velocity, c.expectedVelocity) << c.laneType << "/" << c.evidence;
        EXPECT_EQ (project.tracks[0].notes[0].microOffset, c.expectedOffset) << c.laneType << "/" << c.evidence;
    }
}

TEST (GenerationSampleGuidance, AddsStrongHitsTheLaneLacks)
{
    struct Case
    {
        const char* what;
        float strength, curve;
        bool drums, existing;
        const char* addedRole; // nullptr: nothing added
    };

    // Without copy mode, a hit needs high strength of its own, as 0.76 has, or a loud step, as
    // with 0.84 on the curve. Copy mode accepts the medium hit of 0.7, but not where the lane
    // already has that step and pitch. The role records which of the two rules added the note.
    const Case cases[] = {
        { "medium hit on a medium step", 0.7f, 0.5f, false, false, nullptr },
        { "copy mode takes it", 0.7f, 0.5f, true, false, "sample_copy" },
        { "copy mode, already played", 0.7f, 0.5f, true, true, nullptr },
        { "strong hit", 0.76f, 0.0f, false, false, "sample_hint" },
        { "weak hit on a loud step", 0.2f, 0.84f, false, false, "sample_hint" },
    };

    for (const auto& c : cases)
    {
        auto g = quietEvidence();
        g.copyBiasDrums = c.drums;
        setCurveValue (g, 5, c.curve);
        g.copyEvidence.drumHits.push_back (cell (LaneType::Snare, 5, c.strength, 40));

        // The clap on step 4 is a backbone and survives the zero curve, so each case starts from
        // one note that stays. The hit is of type Snare, which also shows that a clap lane accepts
        // snare hits.
        auto snare = lane (LaneType::ClapGhost, { note (4, 39) });

        if (c.existing)
            snare.notes.push_back (note (5, 40, 90, "kept"));

        auto project = guided ({ snare }, g);
        project.applySampleGuidance ({ LaneType::ClapGhost });
        const auto& notes = project.tracks[0].notes;

        // An added note and one already there both give two notes, and both at once must still not
        // give three.
        ASSERT_EQ (notes.size(), c.addedRole != nullptr || c.existing ? 2u : 1u) << c.what;

        if (c.addedRole != nullptr)
        {
            // The added note is on step 5, so sorting puts it behind the clap on step 4.
            EXPECT_EQ (notes[1].semanticRole, juce::String (c.addedRole)) << c.what;
        }
    }

    // Field clamps of added notes; bass hits reach only the Sub808 lane, in copy mode with the bass bias.
    auto g = quietEvidence();
    g.copyBiasBass = true;
    // The first hit has velocity 0 and length 0, which are both raised to 1. The second has
    // velocity 180, which is lowered to 127, while its length of 2 is in range and stays.
    g.copyEvidence.drumHits = { cell (LaneType::Kick, 3, 0.9f, 36, 0, 0, true), cell (LaneType::Kick, 7, 0.9f, 37, 180, 2) };
    g.copyEvidence.bassHits = { cell (LaneType::Sub808, 5, 0.5f, 34, 90, 3) };

    auto project = guided ({ lane (LaneType::Kick), lane (LaneType::Sub808) }, g);
    // The drum bias is off, so the kicks enter by their strength of 0.9. The bass hit has only 0.5
    // and enters through copy mode, as its role shows.
    project.applySampleGuidance ({ LaneType::Kick, LaneType::Sub808 });

    const auto& kicks = project.tracks[0].notes;
    ASSERT_EQ (kicks.size(), 2u);
    EXPECT_EQ (kicks[0].length, 1);
    EXPECT_EQ (kicks[0].velocity, 1);
    EXPECT_TRUE (kicks[0].isGhost);
    EXPECT_EQ (kicks[0].microOffset, 0);
    EXPECT_EQ (kicks[1].velocity, 127);
    EXPECT_EQ (kicks[1].length, 2);

    const auto& bass = project.tracks[1].notes;
    ASSERT_EQ (bass.size(), 1u);
    EXPECT_EQ (bass[0].semanticRole, juce::String ("sample_copy"));
    EXPECT_EQ (bass[0].length, 3);
}

TEST (GenerationSampleGuidance, OrdersNotesAndKeepsTheLoudestOfAPlace)
{
    // All the steps are even, so no hat is dropped for lack of evidence. The two notes on step 2
    // differ in pitch and both stay, 42 before 44. The two on step 8 share step and pitch, so only
    // the one that started at 110 is left.
    auto project = guided ({ lane (LaneType::HiHat, { note (8, 42, 90, "soft"), note (2, 44), note (8, 42, 110, "loud"), note (2, 42) }) }, quietEvidence());
    project.applySampleGuidance ({ LaneType::HiHat });

    const auto& notes = project.tracks[0].notes;
    ASSERT_EQ (notes.size(), 3u);
    EXPECT_EQ (notes[0].pitch, 42);
    EXPECT_EQ (notes[1].pitch, 44);
    EXPECT_EQ (notes[2].semanticRole, juce::String ("loud"));
}

TEST (GenerationSampleGuidance, LeavesLanesAndProjectsAloneWhenItShould)
{
    // Steps 3 and 5 have no evidence, so an open hat there would be dropped if the pass touched
    // its lane. Unchanged notes therefore prove that the lane was skipped.
    const auto notes = std::vector<NoteEvent> { note (3, 46), note (5, 46) };
    auto locked = lane (LaneType::OpenHat, notes);
    locked.locked = true;
    auto disabled = lane (LaneType::Perc, notes);
    disabled.enabled = false;

    // The three lanes cover one reason each: locked, disabled, and missing from the list of types.
    auto project = guided ({ locked, disabled, lane (LaneType::Ride, notes) }, quietEvidence());
    project.applySampleGuidance ({ LaneType::OpenHat, LaneType::Perc });

    for (const auto& track : project.tracks)
        EXPECT_EQ (track.notes, notes) << track.type;

    // No usable analysis: invalid, or only open-hat and perc evidence.
    SampleGuidance invalid = quietEvidence();
    invalid.valid = false;
    SampleGuidance minorCurves;
    minorCurves.valid = true;
    minorCurves.laneEvidence.openHat = { 1.0f };
    minorCurves.laneEvidence.perc = { 1.0f };

    // The curves in the second guidance hold full evidence, yet without one of the main curves the
    // pass does not start.
    for (const auto& g : { invalid, minorCurves })
    {
        auto untouched = guided ({ lane (LaneType::OpenHat, notes) }, g);
        untouched.applySampleGuidance ({ LaneType::OpenHat });
        EXPECT_EQ (untouched.tracks[0].notes, notes);
    }
}

TEST (GenerationSampleGuidance, LaneTypeHelpers)
{
    // One group for each built-in type, 0 to 10. The table may be indexed only after the type is
    // known to be built in, since the loop also runs below and above that range.
    const std::vector<int> groups { 0, 0, 1, 1, 2, 2, 3, 3, 0, 0, 4 };

    for (int type = -2; type < 14; ++type)
    {
        // Types outside the range are folded into the single value 11 and share group 5.
        EXPECT_EQ (normaliseLaneType (type), isBuiltInLaneType (type) ? type : 11);
        EXPECT_EQ (laneGroupOf (type), isBuiltInLaneType (type) ? groups[(size_t) type] : 5);
    }

    SampleGuidance g;
    g.laneEvidence.hats = { 0.1f, 0.2f, 0.3f };
    // A step below zero reads the first value, while a step past the end wraps: 4 in a curve of
    // three values reads index 1, which is 0.2. Ride has no curve of its own and reads the hats.
    EXPECT_FLOAT_EQ (laneStepCurveValue (g, LaneType::Ride, -5), 0.1f);
    EXPECT_FLOAT_EQ (laneStepCurveValue (g, LaneType::HiHat, 4), 0.2f);
    // An empty curve and a type without a curve both give 0, so callers need no check of their
    // own.
    EXPECT_EQ (laneStepCurveValue (g, LaneType::Kick, 1), 0.0f);
    EXPECT_EQ (laneStepCurveValue (g, 12, 1), 0.0f);
}
