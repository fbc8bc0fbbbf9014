/*
 * Builds the kick lane of a drill pattern from a finished phrase plan, bar by bar. For each bar it
 * settles how many kicks fit, then reads the kick references twice, once as a deduplicated hit
 * list and once as per-step statistics. Reference kicks and plan kicks meet in one candidate list
 * that holds a step once. That list is ranked and cut to the bar's count before the notes are
 * written at absolute steps. Velocities and scores draw from the caller's random source, so the
 * order of the draws is part of the result.
 */
#include "engines/drill/DrillEngine.h"

#include <algorithm>

namespace dsg
{
    namespace
    {
        int clampStep (int step) noexcept { return drillClampInt (step, 0, stepsPerBar - 1); }
    } // namespace

    // The count is a ceiling: generateDrillKickLane stops writing once it is reached. Response
    // takes the default of 2. Three kicks need Push density, and in a Lift bar the 808 has to be
    // on Move as well. A Sparse Statement is the one case with a single kick.
    int drillKickCountForBar (const DrillBarPlan& bar) noexcept
    {
        switch (bar.phraseRole)
        {
            case drillStatement:
                return bar.kickDensity == drillKickSparse ? 1 : 2;
            case drillLift:
                return bar.kickDensity == drillKickPush && bar.sub808Move == drillSubMove ? 3 : 2;
            case drillRelease:
                return bar.kickDensity == drillKickPush ? 3 : 2;
            default:
                return 2;
        }
    }

    // The role follows from the bar step alone: 0 is the anchor, 12 to 15 are pickups and the
    // rest, such as 7, are support. It later selects the velocity range of a plan kick.
    juce::String drillKickRoleForStep (int step)
    {
        if (step == 0)
            return drillRole::kickAnchor;

        return step >= 12 && step <= 15 ? drillRole::kickPickup : drillRole::kickSupport;
    }

    DrillKickReferenceHits collectDrillKickReferenceBarHits (const StyleControls& controls, int barIndex, int seed)
    {
        DrillKickReferenceHits result;

        visitDrillReferenceInputs (controls.kickReferenceSet, barIndex, seed, [&] (const KickReferenceInput& input, int position)
                                   {
                                       auto pairs = input.bars[(size_t) position].hits;
                                       // The louder of two hits on one step sorts first and unique
                                       // keeps the first of a run, so (4, 90), (0, 100), (4, 110)
                                       // become (0, 100), (4, 110). The sort has to come first
                                       // because unique compares neighbours.
                                       std::stable_sort (pairs.begin(), pairs.end(), [] (const KickStepHit& a, const KickStepHit& b)
                                                         { return a.step != b.step ? a.step < b.step : a.velocity > b.velocity; });
                                       pairs.erase (std::unique (pairs.begin(), pairs.end(), [] (const KickStepHit& a, const KickStepHit& b)
                                                                 { return a.step == b.step; }),
                                                    pairs.end());

                                       if (pairs.empty())
                                           return false;

                                       result.valid = true;
                                       result.hits = std::move (pairs);
                                       return true; });

        return result;
    }

    // Velocities are summed beside the hit counts, so sum / weight is the mean velocity of a step;
    // a reader has to test the weight before dividing. Duplicates count here, unlike in the
    // collected hit list: 90 and 110 on step 4 give weight 2 and sum 200.
    DrillKickBarProfile buildDrillKickBarProfile (const StyleControls& controls, int barIndex, int seed)
    {
        DrillKickBarProfile profile;

        visitDrillReferenceInputs (controls.kickReferenceSet, barIndex, seed, [&] (const KickReferenceInput& input, int position)
                                   {
                                       // Set before the hits are read, so a visited bar without
                                       // hits is present but adds no weight.
                                       profile.present = true;

                                       for (const auto& hit : input.bars[(size_t) position].hits)
                                       {
                                           const auto s = (size_t) clampStep (hit.step);
                                           profile.stepWeights[s] += 1.0f;
                                           profile.stepVelocitySums[s] += (float) hit.velocity;
                                       }

                                       return true; });

        return profile;
    }

    // Keeps one entry per step, so a kick wanted by both a reference and the plan uses one place
    // of the bar's count. Score and velocity take the higher value, and anchoring sticks once set.
    // A reference kick on step 10 with velocity 110 and score 144, met by a plan kick with 90 and
    // 115, stays at 110 and 144.
    void mergeDrillKickHit (std::vector<DrillKickHit>& hits, int step, int velocity, const juce::String& role, int score, bool anchored)
    {
        for (auto& hit : hits)
        {
            if (hit.step != step)
                continue;

            hit.isAnchored = hit.isAnchored || anchored;
            hit.score = std::max (hit.score, score);
            hit.velocity = std::max (hit.velocity, velocity);

            // A role moves upward only, from support to pickup to anchor, so it does not matter
            // which source added the step first.
            const auto upgradeToAnchor = hit.role != drillRole::kickAnchor && role == drillRole::kickAnchor;
            const auto upgradeToPickup = hit.role == drillRole::kickSupport && role == drillRole::kickPickup;

            if (upgradeToAnchor || upgradeToPickup)
                hit.role = role;

            return;
        }

        hits.push_back ({ step, velocity, role, score, anchored });
    }

    void addDrillKickReferenceCandidates (std::vector<DrillKickHit>& hits,
                                          const DrillKickReferenceHits& reference,
                                          const DrillBarPlan& bar,
                                          int kickCount,
                                          int keyStep)
    {
        struct Candidate
        {
            int step;
            int velocity;
            float score;
        };

        std::vector<Candidate> candidates;
        auto keyStepFound = false;

        for (const auto& pair : reference.hits)
        {
            const auto s = clampStep (pair.step);
            // Noted before the snare test: if the snare sits on the key step, the plan's kick
            // there is dropped as well and needs no free place.
            keyStepFound = keyStepFound || s == keyStep;

            if (drillStepListHas (bar.snareSteps, s))
                continue;

            // In a Statement bar with plan kicks on 0 and 10, a hit on 10 with velocity 100 scores
            // 68 + 22 + 12 + 8 = 110, while one on 14 gets 76 + 22 + 8 = 106.
            auto score = s == 0 ? 90.0f : (s >= 12 ? 76.0f : 68.0f);
            score = score + 0.22f * (float) drillClampInt (pair.velocity, 1, 127);
            score = score + (drillStepListHas (bar.kickSteps, s) ? 12.0f : 0.0f);
            score = score + (drillStepListHas (bar.sub808Steps, s) ? 8.0f : 0.0f);
            score = score + (bar.sub808Move == drillSubMove && s < 12 ? 6.0f : 0.0f);
            score = score + (bar.phraseRole == drillRelease && s >= 12 ? 10.0f : 0.0f);
            candidates.push_back ({ s, pair.velocity, score });
        }

        std::stable_sort (candidates.begin(), candidates.end(), [] (const Candidate& a, const Candidate& b)
                          {
                              if (a.score != b.score)
                                  return a.score > b.score;

                              if (a.velocity != b.velocity)
                                  return a.velocity > b.velocity;

                              return a.step < b.step; });

        // Without a reference kick on the key step one kick of the count stays free for the plan's.
        const auto k = kickCount - (keyStepFound ? 0 : 1);

        // With a count of 1 and no reference on the key step, the bar is left to the plan's own
        // kick. Past this point k is at least 1, so the cast to size_t below cannot wrap.
        if (k < 1)
            return;

        // About three quarters of the free places go to references: k = 3 gives 2.25, rounded to
        // 2, and k = 1 still gives 1.
        const auto n = std::min ((size_t) std::min (std::max (1, drillRound (0.75f * (float) k)), k), candidates.size());

        for (size_t l = 0; l < n; ++l)
        {
            const auto& c = candidates[l];
            mergeDrillKickHit (hits, c.step, drillClampInt (c.velocity, 72, 122), drillKickRoleForStep (c.step), 144 - (int) l, true);
        }
    }

    void generateDrillKickLane (LaneTrack& track, const PatternProject& project, const DrillPhrasePlan& plan, RandomSource& rng)
    {
        track.notes.clear();
        track.subProfile = "Main";
        track.laneRole = "drill_kick";

        const auto pitch = laneDefaultNote (LaneType::Kick, 36);
        const auto& controls = project.styleControls;
        const auto seed = project.settings.seed;
        std::vector<DrillKickHit> hits;
        hits.reserve (6);

        for (const auto& bar : plan.barPlans)
        {
            const auto stepBase = stepsPerBar * bar.barIndex;
            const auto kickCount = drillKickCountForBar (bar);
            const auto reference = collectDrillKickReferenceBarHits (controls, bar.barIndex, seed);
            const auto profile = buildDrillKickBarProfile (controls, bar.barIndex, seed);

            hits.clear();

            if (reference.valid && ! reference.hits.empty() && kickCount > 0)
                addDrillKickReferenceCandidates (hits, reference, bar, kickCount, std::max (0, bar.kickSteps[0]));

            for (int i = 0; i < 4; ++i)
            {
                const auto s = bar.kickSteps[(size_t) i];

                // An empty or snare-bound slot is skipped before any draw, so the number of draws
                // depends on the plan's usable slots.
                if (s < 0 || drillStepListHas (bar.snareSteps, s))
                    continue;

                const auto role = drillKickRoleForStep (s);
                auto velocity = role == drillRole::kickAnchor ? rng.nextInt (100, 118) : (role == drillRole::kickPickup ? rng.nextInt (82, 108) : rng.nextInt (76, 104));
                // Slot 0 starts at 140, the later ones at 112, 106 and 100. One reference hit on
                // the step adds 14, so slot 1 would then start from 126.
                auto score = i == 0 ? 140 : 118 - 6 * i;
                const auto weight = profile.stepWeights[(size_t) clampStep (s)];

                if (profile.present && weight > 0.0f)
                    score += drillRound (14.0f * weight);

                score += rng.nextInt (0, 7);

                const auto count = profile.stepWeights[(size_t) std::min (s, 15)];

                // Moves the drawn velocity halfway to the step's mean reference velocity: a draw
                // of 100 and a mean of 120 give 110.
                if (profile.present && count > 0.0f)
                    velocity = drillClampInt (drillRound (((float) velocity + profile.stepVelocitySums[(size_t) std::min (s, 15)] / count) * 0.5f), 72, 122);

                mergeDrillKickHit (hits, s, velocity, role, score, i == 0);
            }

            // Anchored hits lead whatever their score. In a Release bar with Push density,
            // reference hits of velocity 100 on 0, 6 and 14 bring in 0 and 14 as anchored; the
            // plan's 11 and 15 then compete for the third place.
            std::stable_sort (hits.begin(), hits.end(), [] (const DrillKickHit& a, const DrillKickHit& b)
                              {
                                  if (a.isAnchored != b.isAnchored)
                                      return a.isAnchored;

                                  if (a.score != b.score)
                                      return a.score > b.score;

                                  if (a.velocity != b.velocity)
                                      return a.velocity > b.velocity;

                                  return a.step < b.step; });

            std::vector<int> written;

            for (const auto& hit : hits)
            {
                if ((int) written.size() >= kickCount)
                    break;

                // A step outside the bar would land in another bar once stepBase is added, so it
                // is passed over without using up the count.
                if (hit.step < 0 || hit.step >= stepsPerBar || std::find (written.begin(), written.end(), hit.step) != written.end())
                    continue;

                written.push_back (hit.step);
                track.notes.push_back (drillNote (pitch, stepBase + hit.step, hit.velocity, 0, hit.role));
            }
        }

        // The bars were written in rank order, so the lane is put into step order here. On a
        // shared step the louder note survives.
        std::stable_sort (track.notes.begin(), track.notes.end(), [] (const NoteEvent& a, const NoteEvent& b)
                          { return a.step != b.step ? a.step < b.step : a.velocity > b.velocity; });
        track.notes.erase (std::unique (track.notes.begin(), track.notes.end(), [] (const NoteEvent& a, const NoteEvent& b)
                                        { return a.step == b.step; }),
                           track.notes.end());
    }
} // namespace dsg
