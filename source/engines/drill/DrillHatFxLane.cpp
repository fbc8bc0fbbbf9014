/*
 * Derives a sparse accent lane from the notes of a finished hi-hat lane, so that lane has to be
 * generated first. In each bar of the plan, qualifying hats propose an accent one 32nd away, the
 * last bar or a Lift bar proposes one more at the phrase edge, and the earliest few become notes.
 * The random source is drawn only for proposals that pass the tests, so a changed filter also
 * shifts the velocities drawn after it.
 */
#include "engines/drill/DrillEngine.h"

#include <algorithm>
#include <cstdlib>

namespace dsg
{
    namespace
    {
        constexpr int thirtySecondTicks = 120; // an accent sits one 32nd before or after its hat
        constexpr int phraseEdgeTick = 3480; // step 14 + 120 ticks: the end of a Lift or last bar
    } // namespace

    int drillHatFxCountForBar (const DrillBarPlan& bar) noexcept
    {
        // The result runs from 1 to 3: a dense Release bar gets 2 + 1 = 3, a sparse bar in another
        // role gets 1.
        return (bar.hatDensity == drillHatDense ? 2 : 1) + (bar.phraseRole == drillRelease ? 1 : 0);
    }

    void generateDrillHatFxLane (LaneTrack& hatFxTrack, const LaneTrack& hiHatTrack, const DrillPhrasePlan& plan, RandomSource& rng)
    {
        hatFxTrack.notes.clear();
        hatFxTrack.subProfile = "Main";
        hatFxTrack.laneRole = "drill_hat_fx";

        const auto pitch = laneDefaultNote (LaneType::HatFX, 44);
        std::vector<DrillHatHit> hits;
        hits.reserve (8);

        for (const auto& bar : plan.barPlans)
        {
            const auto barTick = ticksPerBar * bar.barIndex;
            const auto barStep = stepsPerBar * bar.barIndex;
            const auto snare = bar.snareSteps[0];
            const auto inBar = [barTick] (int tick)
            { return tick >= barTick && tick < barTick + ticksPerBar; };

            hits.clear();

            for (const auto& note : hiHatTrack.notes)
            {
                if (note.step / stepsPerBar != bar.barIndex)
                    continue;

                const auto d = note.step - barStep;

                // With the snare on step 8, backbone hits pass on steps 7 to 9 and 12 to 15; hats
                // of other roles pass anywhere.
                if (note.semanticRole == drillRole::hatBackbone && ! (d >= 12 || (snare >= 0 && std::abs (d - snare) <= 1) || bar.isLastBar))
                    continue;

                const auto t = ticksPerStep * note.step + note.microOffset;
                // Accents lead into the snare and trail after it. With the snare on step 8, a hat
                // at tick 1440 proposes 1320 and one at 2400 proposes 2520.
                auto candidate = (d < snare || snare < 0) ? t - thirtySecondTicks : t + thirtySecondTicks;

                // A note can belong to this bar by step yet sound before it: step 16 with offset
                // -40 is tick 3800, so its lead falls in bar 0 and the accent moves to 3920.
                if (! inBar (candidate))
                    candidate = t + thirtySecondTicks;

                if (! inBar (candidate))
                    continue;

                const auto velocity = 58 + rng.nextInt (0, 30);
                const auto* role = d <= 11 ? drillRole::hatFxTransition : drillRole::hatFxEdge;
                appendDrillHatHit (hits, candidate, velocity, role, note.semanticRole == drillRole::hatTriplet ? 85 : 72, false);
            }

            if (bar.isLastBar || bar.phraseRole == drillLift)
                appendDrillHatHit (hits, barTick + phraseEdgeTick, 58 + rng.nextInt (0, 30), drillRole::hatFxPhraseEdge, 96, false);

            // No accent is protected, so this orders by tick, priority and velocity.
            sortAndDedupeDrillHatHits (hits);

            // The earliest accents stay, whatever their priority.
            const auto count = (size_t) drillHatFxCountForBar (bar);

            if (hits.size() > count)
                hits.resize (count);

            for (const auto& hit : hits)
                hatFxTrack.notes.push_back (drillHitToNote (hit.tick, hit.velocity, hit.role, pitch, plan.bars));
        }

        std::stable_sort (hatFxTrack.notes.begin(), hatFxTrack.notes.end(), [] (const NoteEvent& a, const NoteEvent& b)
                          {
                              if (a.step != b.step)
                                  return a.step < b.step;

                              if (a.microOffset != b.microOffset)
                                  return a.microOffset < b.microOffset;

                              return a.velocity > b.velocity; });
    }
} // namespace dsg
