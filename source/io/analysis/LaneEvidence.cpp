/*
 * Blends each step's score with its neighbours' scores and matching hits, adds a fixed bonus at
 * favoured steps and scales the result by its peak. A table of rules supplies the score, lanes and
 * bonus, so a single routine, makeLaneCurve, serves all six lanes. The single-curve functions
 * return just the bonus-included values, while buildLaneEvidence also uses the bonus-free ones to
 * judge presence. It reads anchors and presence from the local curves before moving them into the
 * result.
 */
#include "io/analysis/LaneEvidence.h"

#include "io/analysis/AnalysisCurves.h"
#include "model/LaneTypes.h"

namespace dsg
{
    namespace
    {
        // Compared with the scaled curve, bonus included, so these are shares of the lane's own
        // peak rather than absolute levels.
        constexpr float kickAnchorLevel = 0.68f, snareAnchorLevel = 0.64f;
        // Compared with the bonus-free values, which are also shares of the peak with bonus.
        constexpr float presenceLevel = 0.62f;

        // What a curve rewards besides its score: strong bar positions or the steps near a section start.
        enum class Bonus
        {
            none,
            kickPositions, // 0.08 at bar positions 0 and 8
            backbeats, // 0.1 at positions 4 and 12
            nearBoundary // 0.08 near a section boundary
        };

        // The score is a pointer to member, so a rule picks which field of a step to read without
        // a branch per lane.
        struct CurveRule
        {
            float StepHitEvidence::*score;
            std::vector<int> hitLanes;
            Bonus bonus;
        };

        // Ghost kicks support the kick curve, as clap ghosts do the snare curve below.
        const CurveRule kickRule { &StepHitEvidence::kickScore, { LaneType::Kick, LaneType::GhostKick }, Bonus::kickPositions };
        const CurveRule snareRule { &StepHitEvidence::snareScore, { LaneType::Snare, LaneType::ClapGhost }, Bonus::backbeats };
        const CurveRule hatRule { &StepHitEvidence::hatScore, { LaneType::HiHat }, Bonus::none };
        const CurveRule openHatRule { &StepHitEvidence::openHatScore, { LaneType::OpenHat }, Bonus::nearBoundary };
        const CurveRule percRule { &StepHitEvidence::percScore, { LaneType::Perc }, Bonus::nearBoundary };
        const CurveRule sub808Rule { &StepHitEvidence::bassScore, { LaneType::Sub808 }, Bonus::kickPositions };

        // `p` is a position within the bar counted in steps; nearBoundary ignores it and reads the
        // step's own flag.
        float bonusAt (Bonus bonus, int p, const StepHitEvidence& step) noexcept
        {
            switch (bonus)
            {
                case Bonus::kickPositions:
                    return p == 0 || p == 8 ? 0.08f : 0.0f;
                case Bonus::backbeats:
                    return p == 4 || p == 12 ? 0.1f : 0.0f;
                case Bonus::nearBoundary:
                    return step.nearBoundary ? 0.08f : 0.0f;
                case Bonus::none:
                    break;
            }

            return 0.0f;
        }

        // A lane curve with, scaled alike, its values without the position bonus. A curve whose
        // bonus-free values are all silent stays 0: a bonus alone is no evidence of a lane.
        struct LaneCurve
        {
            std::vector<float> values;
            // Never above `values` at the same step, since a bonus is never negative and both
            // share one divisor.
            std::vector<float> withoutBonus;

            // Strictly above, and false for an empty curve. With a bonus-free 0.1 on every step, a
            // kick bonus lifts the peak to 0.18, so these values scale to about 0.56 and stay
            // under the presence level.
            bool anyAbove (float level) const
            {
                return std::any_of (withoutBonus.begin(), withoutBonus.end(), [level] (float v)
                                    { return v > level; });
            }
        };

        LaneCurve makeLaneCurve (const DetectedHitList& steps, const TranscribedHits& hits, const CurveRule& rule)
        {
            const auto count = (int) steps.steps.size();
            LaneCurve curve;
            curve.values.assign ((size_t) count, 0.0f);
            curve.withoutBonus.assign ((size_t) count, 0.0f);

            // The strongest hit of the rule's lanes on each step.
            std::vector<float> hitAt ((size_t) count, 0.0f);

            // Both lists are searched, so the lane alone decides whether a hit counts. Hits
            // outside the loop are skipped, and several on one step give their maximum, not their
            // sum.
            for (const auto* list : { &hits.drumHits, &hits.bassHits })
                for (const auto& hit : *list)
                    if (hit.step >= 0 && hit.step < count && std::find (rule.hitLanes.begin(), rule.hitLanes.end(), hit.laneType) != rule.hitLanes.end())
                        hitAt[(size_t) hit.step] = std::max (hitAt[(size_t) hit.step], hit.strength);

            const auto score = [&] (int i)
            { return steps.steps[(size_t) i].*(rule.score); };

            for (int i = 0; i < count; ++i)
            {
                // Without a bar length the step index itself is the position, which also avoids a
                // modulo by zero; the bonus positions then occur once in the whole loop.
                const auto p = steps.stepsPerBar < 1 ? i : i % steps.stepsPerBar;
                // The weights add up to 1. A score of 0.5 with neighbours 0.1 and 0.2 and a hit of
                // 0.9 gives 0.3 + 0.016 + 0.032 + 0.072 = 0.42; a kick bonus makes it 0.5. At
                // either end the step's own score fills the missing neighbour's share.
                const auto base = score (i) * 0.6f + analysis::neighbourOrSelf (i, -1, count, score) * 0.16f
                                  + analysis::neighbourOrSelf (i, 1, count, score) * 0.16f + hitAt[(size_t) i] * 0.08f;
                curve.withoutBonus[(size_t) i] = analysis::clamp01 (base);
                curve.values[(size_t) i] = analysis::clamp01 (base + bonusAt (rule.bonus, p, steps.steps[(size_t) i]));
            }

            // Tested before the bonus can count; it also catches an empty loop, whose peak is 0.
            if (analysis::peakOf (curve.withoutBonus) < analysis::silenceFloor)
            {
                std::fill (curve.values.begin(), curve.values.end(), 0.0f);
                return curve;
            }

            // At least the silence floor here, because `values` is nowhere below the bonus-free
            // curve, so the division is by a nonzero peak. Using this peak for both keeps them
            // comparable: 0.5 and 0.42 become 1 and 0.84.
            const auto peak = analysis::peakOf (curve.values);
            analysis::scaleCurve (curve.values, peak, true);
            analysis::scaleCurve (curve.withoutBonus, peak, true);
            return curve;
        }
    } // namespace

    std::vector<float> kickEvidenceCurve (const DetectedHitList& steps, const TranscribedHits& hits) { return makeLaneCurve (steps, hits, kickRule).values; }
    std::vector<float> snareEvidenceCurve (const DetectedHitList& steps, const TranscribedHits& hits) { return makeLaneCurve (steps, hits, snareRule).values; }
    std::vector<float> hatEvidenceCurve (const DetectedHitList& steps, const TranscribedHits& hits) { return makeLaneCurve (steps, hits, hatRule).values; }
    std::vector<float> openHatEvidenceCurve (const DetectedHitList& steps, const TranscribedHits& hits) { return makeLaneCurve (steps, hits, openHatRule).values; }
    std::vector<float> percEvidenceCurve (const DetectedHitList& steps, const TranscribedHits& hits) { return makeLaneCurve (steps, hits, percRule).values; }
    std::vector<float> sub808EvidenceCurve (const DetectedHitList& steps, const TranscribedHits& hits) { return makeLaneCurve (steps, hits, sub808Rule).values; }

    LaneEvidenceCurves buildLaneEvidence (const DetectedHitList& steps, const TranscribedHits& hits, const std::vector<int>& boundaries)
    {
        LaneEvidenceCurves evidence;
        clearLaneEvidenceCurves (evidence);

        auto kick = makeLaneCurve (steps, hits, kickRule);
        auto snare = makeLaneCurve (steps, hits, snareRule);
        auto hats = makeLaneCurve (steps, hits, hatRule);
        auto sub808 = makeLaneCurve (steps, hits, sub808Rule);

        // All curves have one value per step, so the kick's size bounds the snare too, and anchors
        // come out in ascending order.
        for (size_t i = 0; i < kick.values.size(); ++i)
        {
            const auto p = steps.stepsPerBar < 1 ? (int) i : (int) i % steps.stepsPerBar;

            if ((p == 0 || p == 8) && kick.values[i] > kickAnchorLevel)
                evidence.kickAnchors.push_back ((int) i);

            if ((p == 4 || p == 12) && snare.values[i] > snareAnchorLevel)
                evidence.snareAnchors.push_back ((int) i);
        }

        evidence.boundaries = boundaries;
        // A transcribed hit flag is enough by itself; otherwise a lane must clear the level
        // without help from its bonus.
        evidence.drumsPresent = hits.hasDrumHits || kick.anyAbove (presenceLevel) || snare.anyAbove (presenceLevel) || hats.anyAbove (presenceLevel);
        evidence.bassPresent = hits.hasBassHits || sub808.anyAbove (presenceLevel);

        // The moves empty the local curves, so they have to follow the anchor and presence tests.
        evidence.kick = std::move (kick.values);
        evidence.snare = std::move (snare.values);
        evidence.hats = std::move (hats.values);
        evidence.openHat = makeLaneCurve (steps, hits, openHatRule).values;
        evidence.perc = makeLaneCurve (steps, hits, percRule).values;
        evidence.sub808 = std::move (sub808.values);
        return evidence;
    }
} // namespace dsg
