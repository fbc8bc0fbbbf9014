#include <gtest/gtest.h>

#include "io/analysis/LaneEvidence.h"
#include "model/LaneTypes.h"

using namespace dsg;

namespace
{
    DetectedHitList stepsOfBars (int bars)
    {
        DetectedHitList list;
        list.bars = bars;
        list.steps.resize ((size_t) bars * 16);
        return list;
    }

    TranscribedHit hitOn (int lane, int step, float strength)
    {
        TranscribedHit hit;
        hit.laneType = lane;
        hit.step = step;
        hit.strength = strength;
        return hit;
    }
} // namespace

TEST (AnalysisLaneEvidence, ASingleStepIsItsOwnNeighbour)
{
    DetectedHitList one;
    one.steps.resize (1);
    one.steps[0].kickScore = 0.5f;
    one.steps[0].hatScore = 0.25f;

    const auto curves = buildLaneEvidence (one, {}, {});
    EXPECT_EQ (curves.kick, std::vector<float> { 1.0f });
    EXPECT_EQ (curves.hats, std::vector<float> { 1.0f });
    EXPECT_EQ (curves.sub808, std::vector<float> { 0.0f }); // the position-0 bonus alone is no evidence
}

TEST (AnalysisLaneEvidence, HitsAndPositionBonusesShapeTheCurves)
{
    // A kick hit of strength 1 on steps 3 and 8 whose scores are 0: 0.08 off the strong positions,
    // 0.16 on them, so step 3 ends at half of step 8.
    TranscribedHits hits;
    hits.drumHits = { hitOn (LaneType::Kick, 3, 1.0f), hitOn (LaneType::GhostKick, 8, 1.0f) };
    hits.hasDrumHits = true;

    const auto kick = kickEvidenceCurve (stepsOfBars (1), hits);
    ASSERT_EQ (kick.size(), 16u);
    EXPECT_FLOAT_EQ (kick[8], 1.0f);
    EXPECT_FLOAT_EQ (kick[3], 0.5f);
    EXPECT_FLOAT_EQ (kick[0], 0.5f); // the bonus on position 0, scaled like the rest
    EXPECT_FLOAT_EQ (kick[4], 0.0f);

    // The snare bonus lands on the backbeats, not on position 10.
    auto list = stepsOfBars (1);
    list.steps[10].snareScore = 1.0f;
    list.steps[12].snareScore = 1.0f;
    const auto snare = snareEvidenceCurve (list, {});
    EXPECT_GT (snare[12], snare[10]);

    // Open hats and percussion get their bonus near a section boundary.
    list.steps[5].nearBoundary = true;
    list.steps[5].openHatScore = list.steps[6].openHatScore = 0.5f;
    const auto open = openHatEvidenceCurve (list, {});
    EXPECT_GT (open[5], open[6]);
}

TEST (AnalysisLaneEvidence, AnchorsFallOnStrongPositionsOfEachBar)
{
    auto list = stepsOfBars (2);
    list.steps[0].kickScore = list.steps[16].kickScore = 1.0f; // one kick a bar on position 0
    list.steps[20].kickScore = 1.0f; // position 4 is never an anchor
    list.steps[12].snareScore = list.steps[28].snareScore = 1.0f;

    const auto curves = buildLaneEvidence (list, {}, { 1 });
    EXPECT_EQ (curves.kickAnchors, (std::vector<int> { 0, 16 }));
    EXPECT_EQ (curves.snareAnchors, (std::vector<int> { 12, 28 }));
    EXPECT_EQ (curves.boundaries, std::vector<int> { 1 });
    EXPECT_TRUE (curves.drumsPresent);
    EXPECT_FALSE (curves.bassPresent);
}

TEST (AnalysisLaneEvidence, SilenceGivesNoCurvesAnchorsOrPresence)
{
    const auto curves = buildLaneEvidence (stepsOfBars (2), {}, {});

    for (const auto* curve : { &curves.kick, &curves.snare, &curves.hats, &curves.openHat, &curves.perc, &curves.sub808 })
    {
        ASSERT_EQ (curve->size(), 32u);
        for (const auto v : *curve)
            EXPECT_EQ (v, 0.0f);
    }

    EXPECT_TRUE (curves.kickAnchors.empty());
    EXPECT_TRUE (curves.snareAnchors.empty());
    EXPECT_FALSE (curves.drumsPresent);
    EXPECT_FALSE (curves.bassPresent);
}

TEST (AnalysisLaneEvidence, PresenceComesFromHitsOrFromStrongCurveValuesWithoutTheirBonus)
{
    // Transcribed hits count whatever the curves say.
    TranscribedHits hits;
    hits.drumHits = { hitOn (LaneType::Perc, 5, 0.1f) };
    hits.bassHits = { hitOn (LaneType::Sub808, 5, 0.1f) };
    hits.hasDrumHits = hits.hasBassHits = true;
    const auto fromHits = buildLaneEvidence (stepsOfBars (1), hits, {});
    EXPECT_TRUE (fromHits.drumsPresent);
    EXPECT_TRUE (fromHits.bassPresent);

    // An even bass score: its peaks come from the bonus on positions 0 and 8, but without the
    // bonus every step still stands above 0.62 of the peak.
    auto even = stepsOfBars (1);
    for (auto& step : even.steps)
        step.bassScore = 1.0f;
    EXPECT_TRUE (buildLaneEvidence (even, {}, {}).bassPresent);

    // A faint snare on the backbeat: the bonus carries it to 1, its own evidence stays below 0.62.
    auto faint = stepsOfBars (1);
    faint.steps[4].snareScore = 0.05f;
    const auto curves = buildLaneEvidence (faint, {}, {});
    EXPECT_FLOAT_EQ (curves.snare[4], 1.0f);
    EXPECT_FALSE (curves.drumsPresent);
}
