/*
 * Writes the snare lane and, if the caller passes one, the clap lane from the phrase plan. Each
 * bar gets a ghost mode from its micro feel; the mode decides whether claps double the bar's
 * snares, one quiet ghost note sits beside the first snare, or the snares stand alone. Both kinds
 * of extra note go to the clap lane. Notes are collected bar by bar and sorted by step at the end.
 */
#include "engines/drill/DrillEngine.h"

#include <algorithm>
#include <cstdlib>

namespace dsg
{
    // Indexes 0 and 1 of a draw are returned as modes unchanged, so the ghost constants have to
    // fit those numbers; index 2 is mapped by hand because it means Push or Drag depending on the
    // feel. Each weight list adds up to 100: a Lift with Push feel puts 58 on the push ghost. A
    // None feel returns without a draw.
    int drillSnareGhostMode (const DrillBarPlan& bar, RandomSource& rng)
    {
        switch (bar.microFeel)
        {
            case drillFeelNone:
                return drillGhostNothing;
            case drillFeelPush:
            {
                const auto index = rng.weightedChoice (bar.phraseRole == drillLift ? std::vector<double> { 14, 28, 58 } : std::vector<double> { 18, 34, 48 });
                return index == 2 ? drillGhostPush : index;
            }
            case drillFeelDrag:
            {
                const auto index = rng.weightedChoice (bar.phraseRole == drillRelease ? std::vector<double> { 12, 24, 64 } : std::vector<double> { 18, 30, 52 });
                return index == 2 ? drillGhostDrag : index;
            }
            default: // Light
                return rng.weightedChoice ({ 72, 28 });
        }
    }

    // Push keeps steps before the snare, Drag those after it, and other modes both sides, all
    // within two steps. For a snare on 8 with ghost steps 6, 7, 9 and 10, Push returns 7, 6 and
    // Drag returns 9, 10. The list can be empty, so a caller has to check before taking the front.
    std::vector<int> drillSnareGhostPositions (const DrillBarPlan& bar, int ghostMode, int snareStep)
    {
        std::vector<int> steps;

        for (auto b : bar.snareGhostSteps)
        {
            const auto distance = std::abs (b - snareStep);

            if (b < 0 || b == snareStep || distance > 2)
                continue;

            if ((ghostMode == drillGhostPush && b >= snareStep) || (ghostMode == drillGhostDrag && b <= snareStep))
                continue;

            steps.push_back (b);
        }

        // Nearest first; a push ghost prefers the later of two equally near steps, every other mode the earlier.
        std::stable_sort (steps.begin(), steps.end(), [ghostMode, snareStep] (int a, int b)
                          {
                              const auto da = std::abs (a - snareStep);
                              const auto db = std::abs (b - snareStep);

                              if (da != db)
                                  return da < db;

                              return ghostMode == drillGhostPush ? a > b : a < b; });

        steps.erase (std::unique (steps.begin(), steps.end()), steps.end());
        return steps;
    }

    void generateDrillSnareLane (LaneTrack& snareTrack, LaneTrack* clapTrack, const DrillPhrasePlan& plan, RandomSource& rng)
    {
        const auto snarePitch = laneDefaultNote (LaneType::Snare, 38);
        const auto clapPitch = laneDefaultNote (LaneType::ClapGhost, 39);

        snareTrack.notes.clear();
        snareTrack.subProfile = "Main";
        snareTrack.laneRole = "drill_snare";

        if (clapTrack != nullptr)
        {
            clapTrack->notes.clear();
            clapTrack->subProfile = "Main";
            clapTrack->laneRole = "drill_clap_ghost";
        }

        for (const auto& bar : plan.barPlans)
        {
            const auto stepBase = bar.barIndex * stepsPerBar;

            // Drawn with or without a clap lane, so the snare's draws do not depend on it.
            const auto mode = drillSnareGhostMode (bar, rng);

            for (auto s : bar.snareSteps)
            {
                if (s == -1)
                    continue;

                snareTrack.notes.push_back (drillNote (snarePitch, stepBase + s, 98 + rng.nextInt (0, 20), 0, drillRole::snareBackbone));

                if (clapTrack != nullptr && mode == drillGhostClapLayer)
                {
                    // Velocity and offset are drawn in separate statements because C++ leaves the
                    // evaluation order of call arguments open; inside the call the two could trade
                    // draws.
                    const auto velocity = 68 + rng.nextInt (0, 22);
                    const auto offset = 6 + rng.nextInt (0, 8);
                    clapTrack->notes.push_back (drillNote (clapPitch, stepBase + s, velocity, offset, drillRole::clapLayer));
                }
            }

            // The ghost belongs to the first snare step. In a Release bar with snares on 8 and 12,
            // the one on 12 gets none.
            const auto first = bar.snareSteps[0];

            if (clapTrack == nullptr || first == -1 || (mode != drillGhostPush && mode != drillGhostDrag))
                continue;

            const auto positions = drillSnareGhostPositions (bar, mode, first);

            if (positions.empty())
                continue;

            const auto velocity = 42 + rng.nextInt (0, 28);
            // Push ghosts get a negative offset between -14 and -4, Drag ghosts a positive one
            // between 8 and 20.
            const auto offset = mode == drillGhostPush ? -14 + rng.nextInt (0, 10) : 8 + rng.nextInt (0, 12);
            auto ghost = drillNote (clapPitch, stepBase + positions.front(), velocity, offset, drillRole::snareGhost);
            ghost.isGhost = true;
            clapTrack->notes.push_back (ghost);
        }

        std::stable_sort (snareTrack.notes.begin(), snareTrack.notes.end(), [] (const NoteEvent& a, const NoteEvent& b)
                          { return a.step < b.step; });

        if (clapTrack != nullptr)
        {
            // drillClapNoteOrder: step ascending, the louder first at one step.
            std::stable_sort (clapTrack->notes.begin(), clapTrack->notes.end(), [] (const NoteEvent& a, const NoteEvent& b)
                              { return a.step != b.step ? a.step < b.step : a.velocity > b.velocity; });
        }
    }
} // namespace dsg
