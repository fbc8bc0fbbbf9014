/*
 * Builds the hi-hat lane bar by bar from three sources: hits copied from a reference, backbone
 * hits on the plan's anchor steps, and added figures that fill the rest of a per-bar target. The
 * first two are protected, so they win ties on a tick and the cap cannot remove them. Each stage
 * reads the hit list left by the one before, so copies come first, then anchors, then a dedupe
 * that fixes the budget for the figures. One random source feeds the accent tables, velocities and
 * micro-offsets, so adding, dropping or reordering a draw changes the draws after it.
 */
#include "engines/drill/DrillEngine.h"

#include "generation/SubstyleCatalogue.h"

#include <algorithm>
#include <cstdlib>

namespace dsg
{
    namespace
    {
        constexpr int ticksPerSlot = 120; // one 32nd note
        constexpr int slotsPerBar = 32;
        constexpr int lastBarTick = ticksPerBar - 1;
        // The window is inclusive on both sides: a copy exactly 120 ticks from an anchor still
        // replaces its backbone hit.
        constexpr int referenceWindowTicks = 120; // a reference copy this close stands in for a backbone hit
        // Kept below the 120 ticks of a slot so that a hit one slot from its neighbour still fits
        // after its micro-offset: shifted 16 ticks towards it, it is 104 away.
        constexpr int figureSpacingTicks = 96;
        constexpr int copySpacingTicks = 72;

        // Per-lane drives of the hat figures, 0..1.
        struct HatDrives
        {
            // These are not probabilities. The gap loop combines them with accent table values and
            // compares the result with fixed thresholds, so a small change can switch a figure on
            // or off for a whole eighth.
            float busy, triplet, burst, gap;
        };

        HatDrives laneDrives (const PatternProject& project)
        {
            const auto& catalogue = drillSubstyleCatalogue();
            // Clamping makes a stored substyle number outside the catalogue use its first or last
            // entry instead of reading out of bounds.
            const auto& definition = catalogue[(size_t) drillClampInt (project.settings.drillSubstyle, 0, (int) catalogue.size() - 1)];
            const auto substyleHatWeight = laneProfileForKind (definition, LaneType::HiHat).density;

            HatDrives d {};
            d.busy = drillClamp01 (0.28f + 0.32f * drillClamp01 (project.settings.densityAmount) + 0.2f * drillControlWeight (project, LaneType::HiHat)
                                   + 0.12f * drillClamp01 (drillHalf (drillControl (project, drillHatDensityVariationControl)))
                                   + 0.08f * drillClamp01 (0.5f * substyleHatWeight));
            // The constant keeps a small drive when the control is at zero, and the weight limits
            // it at full: triplets run from 0.1 to 0.66, bursts from 0.08 to 0.54 and gaps from
            // 0.08 to 0.6.
            d.triplet = drillClamp01 (0.1f + 0.56f * drillClamp01 (drillHalf (drillControl (project, drillHatTripletControl))));
            d.burst = drillClamp01 (0.08f + 0.46f * drillClamp01 (drillHalf (drillControl (project, drillHatBurstControl))));
            d.gap = drillClamp01 (0.08f + 0.52f * drillClamp01 (drillHalf (drillControl (project, drillGapIntentControl))));
            return d;
        }

        float hatAccentShare (const PatternProject& project)
        {
            return drillClamp01 (drillHalf (drillControl (project, drillHatAccentControl)));
        }

        bool insideBar (int tick, int barTick) noexcept
        {
            // Half-open, so a tick on the next bar line belongs to the next bar and is refused
            // here.
            return tick >= barTick && tick < barTick + ticksPerBar;
        }

        // Whether any hit (optionally only those the filter accepts) lies within `distance` ticks.
        template <typename Filter>
        bool anyHitNear (const std::vector<DrillHatHit>& hits, int tick, int distance, Filter&& filter)
        {
            for (const auto& h : hits)
                if (std::abs (h.tick - tick) <= distance && filter (h))
                    return true;

            return false;
        }

        bool anyHitNear (const std::vector<DrillHatHit>& hits, int tick, int distance)
        {
            return anyHitNear (hits, tick, distance, [] (const DrillHatHit&)
                               { return true; });
        }

        bool isRole (const DrillHatHit& hit, const char* role) { return hit.role == role; }

        // Orders roles for the final note sort. Copies and backbone rank highest, and a
        // subdivision or an unlisted role falls through to 1.
        int hatRoleRank (const juce::String& role)
        {
            if (role == drillRole::hatReferenceCopy)
                return 6;

            if (role == drillRole::hatBackbone)
                return 5;

            if (role == drillRole::hatTransition)
                return 4;

            if (role == drillRole::hatTriplet)
                return 3;

            return role == drillRole::hatBurst ? 2 : 1;
        }

        // The first reference bar with hits: the set from the bar's start input on, else the single input.
        DrillReferenceBarHits referenceHitsOfBar (const StyleControls& controls, int barIndex, int seed)
        {
            DrillReferenceBarHits hits;
            // The collector clears its output on entry and returns true only when it found hits,
            // so an input that fails leaves nothing behind for the next attempt.
            const auto found = visitDrillReferenceInputs (controls.hatReferenceSet, barIndex, seed, [&] (const HatReferenceInput& input, int)
                                                          { return collectDrillReferenceBarHits (input, barIndex, hits); });

            if (! found)
                collectDrillReferenceBarHits (controls.hatReference, barIndex, hits);

            return hits;
        }

        // Adds a weighted hit at a slot; every hit marks its eighth as used.
        void addSlotHit (DrillHatBarProfile& p, std::array<bool, 8>& used, int slot, float weight, float velocityWeight)
        {
            // A note near the bar end can round up to slot 32: tick 3800 / 120 is 31.67. The clamp
            // puts it in slot 31 instead of past the array.
            const auto s = (size_t) drillClampInt (slot, 0, slotsPerBar - 1);
            const auto eighth = s / 4;
            p.eighthWeights[eighth] += weight;
            used[eighth] = true;
            p.slotWeights[s] += weight;
            // The velocity arrives already multiplied by its weight, so dividing this sum by the
            // slot count gives a weighted mean. Two notes of weight 1 at 80 and 100 give 180 / 2 =
            // 90.
            p.slotVelocitySums[s] += velocityWeight;
            p.slotCounts[s] += weight;
            p.hitWeight += weight;
        }

        // Adds the windows of the stored bar over their slots.
        void addWindows (const std::vector<HatRoll>& windows, int bar, int fullCount, float full, float partial, std::array<float, 32>& coverage, float& total)
        {
            for (const auto& w : windows)
            {
                if (w.bar != bar)
                    continue;

                const auto first = drillClampInt (w.startSlot, 0, slotsPerBar - 1);
                // The lower bound is the clamped start, so the loop below covers at least one
                // slot. A window from 30 to 35 covers slots 30 and 31.
                const auto last = drillClampInt (w.endSlot, first, slotsPerBar - 1);

                if (w.endSlot < w.startSlot)
                    continue; // a window ending before it starts adds nothing

                // A window with enough notes counts in full and a thinner one counts less. The
                // caller sets the threshold: 4 notes for a burst, 3 for a triplet.
                const auto weight = w.noteCount >= fullCount ? full : partial;

                for (int slot = first; slot <= last; ++slot)
                    coverage[(size_t) slot] += weight;

                // The total grows once per window, not once per slot, so a long roll weighs as
                // much here as a short one.
                total += weight;
            }
        }
    } // namespace

    //==============================================================================
    DrillHatAccentTables buildDrillHatAccentTables (RandomSource& rng)
    {
        DrillHatAccentTables t;

        for (int i = 0; i < 8; ++i)
        {
            // One draw per table for each eighth makes 32 draws in a fixed order. They come before
            // the draws of the bars, so an extra draw here would change the whole lane.
            const auto u1 = rng.nextFloat();
            const auto u2 = rng.nextFloat();
            const auto u3 = rng.nextFloat();
            const auto u4 = rng.nextFloat();
            const auto index = (size_t) i;
            // Each table favours different eighths: the backbone 0 and 4, busy the odd ones,
            // triplets 5 to 7, gaps 1 and 4. The clamps bound how far one accent can push a
            // threshold test.
            t.backbone[index] = drillClamp (0.82f + 0.3f * u1 + (i == 0 || i == 4 ? 0.16f : 0.0f), 0.72f, 1.34f);
            t.busy[index] = drillClamp (0.68f + 0.36f * u2 + (i % 2 == 1 ? 0.1f : 0.0f), 0.62f, 1.36f);
            t.triplet[index] = drillClamp (0.64f + 0.4f * u3 + (i >= 5 ? 0.14f : 0.0f), 0.58f, 1.38f);
            t.gap[index] = drillClamp (0.58f + 0.38f * u4 + (i == 1 || i == 4 ? 0.12f : 0.0f), 0.52f, 1.42f);
        }

        return t;
    }

    float drillAccentAt (const DrillAccentTable& table, int eighth, int barIndex, int phraseRole) noexcept
    {
        auto index = drillClampInt (eighth, 0, 7);

        // The same tables serve the whole lane, so they are rotated to keep bars from sounding
        // alike. Roles from Response to Release shift the index by their own value. Otherwise odd
        // bars shift it by 7, which is one back modulo 8: eighth 3 reads entry 2 and eighth 0
        // reads entry 7.
        if (phraseRole >= drillResponse && phraseRole <= drillRelease)
            index += phraseRole;
        else if (barIndex % 2 != 0)
            index += 7;

        return table[(size_t) (index % 8)];
    }

    bool isDrillHatTransitionStep (const DrillBarPlan& bar, int step) noexcept
    {
        const auto snare = bar.snareSteps[0];
        // The snare test has no upper end: with the snare on step 8, steps 5 to 15 all count as
        // transition. A negative snare step means there is none, and then only the other tests
        // apply.
        return bar.isLastBar || bar.phraseRole == drillLift || step >= 12 || (snare >= 0 && step >= snare - 3);
    }

    int drillHatVelocity (const PatternProject& project, bool accented, RandomSource& rng)
    {
        const auto r = drillRound (4.0f * hatAccentShare (project));
        // Either branch makes one draw, so the accent flag changes the velocity without shifting
        // later draws. The accent share adds at most 4.
        const auto v = accented ? rng.nextInt (70, 90) : rng.nextInt (58, 78);
        return drillClampInt (v + r, 44, 96);
    }

    int drillHatMicroOffset (const PatternProject& project, bool transition, RandomSource& rng)
    {
        // The two weights sum to 0.8, so the range r below runs from 4 with both inputs at zero to
        // 12 with both at full.
        const auto m = drillClamp01 (0.34f * drillClamp01 (project.settings.timingAmount) + 0.46f * drillClamp01 (drillHalf (drillControl (project, drillHatMotionControl))));
        const auto r = drillRound (10.0f * m + 4.0f);
        // Transition hits lean late and others spread more evenly. With r = 4 the bounds are -2
        // and 8 against -2 and 4; with r = 12 they are -2 and 16 against -6 and 12.
        return transition ? rng.nextInt (-2, r + 4) : rng.nextInt (-(r / 2), r);
    }

    // No spacing or bar test happens here, so callers check the tick first. The protected flag
    // decides both who wins a shared tick and who survives the cap.
    void appendDrillHatHit (std::vector<DrillHatHit>& hits, int tick, int velocity, const juce::String& role, int priority, bool isProtected)
    {
        hits.push_back ({ tick, velocity, role, priority, isProtected });
    }

    bool collectDrillReferenceBarHits (const HatReferenceInput& input, int barIndex, DrillReferenceBarHits& out)
    {
        // Clearing first means a false return leaves the output empty and invalid, even if the
        // caller passed in an earlier result.
        out = {};

        if (! input.valid || input.bars.empty())
            return false;

        const auto* found = referenceBarFor (input.bars, input.barCount, barIndex);

        if (found == nullptr)
            return false;

        const auto& bar = *found;
        std::vector<ReferenceNote> hits;

        for (const auto& note : bar.notes)
            hits.push_back ({ drillClampInt (note.tick, 0, lastBarTick), note.velocity });

        // The exact notes are preferred. Only when the bar has none is it rebuilt from its grid,
        // with fixed velocities that set on-grid steps above off-grid slots.
        if (hits.empty())
        {
            for (auto step : bar.gridSteps)
                hits.push_back ({ drillClampInt (ticksPerStep * step, 0, lastBarTick), 96 });

            for (auto slot : bar.offGridSlots)
                hits.push_back ({ drillClampInt (ticksPerSlot * slot, 0, lastBarTick), 84 });
        }

        // The louder of two hits on a tick sorts first because the erase below keeps the first.
        // Grid step 2 and off-grid slot 4 both land on tick 480, and the 96 of the step wins over
        // 84.
        std::stable_sort (hits.begin(), hits.end(), [] (const ReferenceNote& a, const ReferenceNote& b)
                          { return a.tick != b.tick ? a.tick < b.tick : a.velocity > b.velocity; });
        hits.erase (std::unique (hits.begin(), hits.end(), [] (const ReferenceNote& a, const ReferenceNote& b)
                                 { return a.tick == b.tick; }),
                    hits.end());

        out.hits = std::move (hits);
        out.valid = ! out.hits.empty();
        return out.valid;
    }

    DrillHatBarProfile buildDrillHatBarProfile (const StyleControls& controls, int barIndex, int seed)
    {
        // The profile starts with its present flag unset and comes back that way when there is no
        // reference, which makes the generator use neutral factors and skip the profile figures.
        DrillHatBarProfile p;
        std::array<bool, 8> used {};

        // Unlike the hit collector, this accepts an input even when its bar holds no notes, so a
        // silent reference bar still gives a profile with an empty share of 1.
        const auto fromSet = visitDrillReferenceInputs (controls.hatReferenceSet, barIndex, seed, [&] (const HatReferenceInput& input, int position)
                                                        {
                                                            for (const auto& note : input.bars[(size_t) position].notes)
                                                            {
                                                                const auto slot = drillRound ((float) note.tick / (float) ticksPerSlot);
                                                                addSlotHit (p, used, slot, 1.0f, (float) note.velocity);
                                                            }

                                                            addWindows (input.rolls, position, 4, 1.0f, 0.6f, p.burstCoverage, p.burstWeight);
                                                            addWindows (input.tripletRolls, position, 3, 1.0f, 0.6f, p.tripletCoverage, p.tripletWeight);
                                                            return true; });

        if (! fromSet)
        {
            const auto& single = controls.hatReference;
            int position = 0;
            const auto* found = single.valid ? referenceBarFor (single.bars, single.barCount, barIndex, &position) : nullptr;

            if (found == nullptr)
                return p;

            const auto& bar = *found;

            // The single input works from grid data, not exact notes, so its hits and windows
            // weigh less than those of the set. A grid step is two slots wide, which is why step 5
            // goes to slot 10.
            for (auto step : bar.gridSteps)
                addSlotHit (p, used, 2 * step, 0.9f, 0.9f * 96.0f);

            for (auto slot : bar.offGridSlots)
                addSlotHit (p, used, slot, 0.72f, 0.72f * 84.0f);

            addWindows (single.rolls, position, 4, 0.9f, 0.55f, p.burstCoverage, p.burstWeight);
            addWindows (single.tripletRolls, position, 3, 0.9f, 0.55f, p.tripletCoverage, p.tripletWeight);
        }

        p.present = true;
        // An eighth counts as used after one hit. A bar with hits in only two eighths has a share
        // of 6 / 8 = 0.75, which later makes gaps more likely.
        p.emptyEighthShare = (float) std::count (used.begin(), used.end(), false) / 8.0f;
        return p;
    }

    // Turns the strongest reference slots into at most two hits and takes each from the caller's
    // budget. The hits already in the list must include the bar's copies and backbone, since
    // spacing is measured against them. It makes no random draws, so using or skipping it does not
    // itself move the random sequence.
    void insertDrillHatFigures (std::vector<DrillHatHit>& hits,
                                int& budget,
                                const DrillHatBarProfile& profile,
                                const DrillBarPlan& bar,
                                int barTick,
                                const PatternProject& project)
    {
        if (! profile.present || budget <= 0)
            return;

        struct Slot
        {
            int slot;
            float score;
        };

        std::vector<Slot> slots;

        for (int i = 0; i < slotsPerBar; ++i)
        {
            bool anchor = false;

            // Anchor slots are left out because the backbone or a copy already covers them.
            // Negative entries are empty places in the anchor list.
            for (auto s : bar.hatAnchorSteps)
                anchor = anchor || (s >= 0 && i == 2 * s);

            if (anchor)
                continue;

            const auto index = (size_t) i;
            // A note from the reference set passes the limit below on its own with 1 + 0.12 =
            // 1.12. A slot with only one full triplet window has 0.34 and needs help from its
            // eighth: two notes there add 0.24 and give 0.58.
            const auto score = 0.34f * profile.tripletCoverage[index] + profile.slotWeights[index] + 0.28f * profile.burstCoverage[index]
                               + 0.12f * profile.eighthWeights[(size_t) drillClampInt (i / 4, 0, 7)];

            if (score >= 0.54f)
                slots.push_back ({ i, score });
        }

        // Strongest first, since only one or two will be placed; equal scores go to the earlier
        // slot, which keeps the choice repeatable.
        std::stable_sort (slots.begin(), slots.end(), [] (const Slot& a, const Slot& b)
                          { return a.score != b.score ? a.score > b.score : a.slot < b.slot; });

        const auto rich = profile.hitWeight >= 9.0f;
        const auto most = std::min (rich ? 2 : 1, budget);
        int placed = 0;

        for (const auto& candidate : slots)
        {
            if (budget <= 0 || placed >= most)
                break;

            const auto i = candidate.slot;
            const auto index = (size_t) i;
            const auto tick = barTick + ticksPerSlot * i;

            // A blocked slot costs neither budget nor a place, so the next best slot gets its
            // chance.
            if (! insideBar (tick, barTick) || anyHitNear (hits, tick, figureSpacingTicks))
                continue;

            const auto triplet = profile.tripletCoverage[index];
            const auto burst = profile.burstCoverage[index];
            const char* role = drillRole::hatSubdivision;
            int priority = 56;

            // The triplet must be strictly stronger, so equal coverage of 0.6 each becomes a
            // burst. Without coverage above 0.15 in either, the place in the phrase picks between
            // a transition and a plain subdivision, with slot 24 starting the last quarter of the
            // bar.
            if (triplet > burst && triplet > 0.15f)
            {
                role = drillRole::hatTriplet;
                priority = 70;
            }
            else if (burst > 0.15f)
            {
                role = drillRole::hatBurst;
                priority = 66;
            }
            else if (bar.isLastBar || bar.phraseRole == drillLift || bar.phraseRole == drillRelease || i >= 24)
            {
                role = drillRole::hatTransition;
                priority = 62;
            }

            const auto eighthWeight = profile.eighthWeights[(size_t) drillClampInt (i / 4, 0, 7)];
            auto velocity = drillClampInt (60 + drillRound (12.0f * hatAccentShare (project)) + drillRound (4.0f * eighthWeight), 44, 98);

            // The computed velocity is averaged with the mean the reference played in this slot.
            // With accent share 0.5 and eighth weight 2 it is 60 + 6 + 8 = 74, and a slot mean of
            // 100 lifts it to 87. Slots chosen by coverage alone have no count, and the test
            // avoids a division by zero.
            if (profile.slotCounts[index] > 0.0f)
                velocity = drillClampInt (drillRound (((float) velocity + profile.slotVelocitySums[index] / profile.slotCounts[index]) * 0.5f), 42, 108);

            appendDrillHatHit (hits, tick, velocity, role, priority, false);
            --budget;
            ++placed;
        }
    }

    // Keeps one hit per tick. The sort places the winner first among equals and the erase keeps
    // that first one, so the comparison order is the rule: a protected hit beats an open one of
    // any priority, then priority decides, then velocity.
    void sortAndDedupeDrillHatHits (std::vector<DrillHatHit>& hits)
    {
        std::stable_sort (hits.begin(), hits.end(), [] (const DrillHatHit& a, const DrillHatHit& b)
                          {
                              if (a.tick != b.tick)
                                  return a.tick < b.tick;

                              if (a.isProtected != b.isProtected)
                                  return a.isProtected;

                              if (a.priority != b.priority)
                                  return a.priority > b.priority;

                              return a.velocity > b.velocity; });

        hits.erase (std::unique (hits.begin(), hits.end(), [] (const DrillHatHit& a, const DrillHatHit& b)
                                 { return a.tick == b.tick; }),
                    hits.end());
    }

    // Drops only unprotected hits, weakest first, so the result can stay above the target when the
    // protected ones alone exceed it. With a target of 11, 9 protected and 4 open hits, the best 2
    // open ones stay.
    void capDrillHatHits (std::vector<DrillHatHit>& hits, int target)
    {
        if ((int) hits.size() <= target)
            return;

        std::vector<DrillHatHit> kept, open;

        for (auto& h : hits)
            (h.isProtected ? kept : open).push_back (std::move (h));

        std::stable_sort (open.begin(), open.end(), [] (const DrillHatHit& a, const DrillHatHit& b)
                          {
                              if (a.priority != b.priority)
                                  return a.priority > b.priority;

                              if (a.velocity != b.velocity)
                                  return a.velocity > b.velocity;

                              return a.tick < b.tick; });

        // The floor at 0 matters because the difference becomes unsigned: 12 protected hits
        // against a target of 11 would otherwise turn -1 into a huge room.
        const auto room = (size_t) std::max (0, target - (int) kept.size());
        kept.insert (kept.end(), open.begin(), open.begin() + (std::ptrdiff_t) std::min (room, open.size()));

        // The open hits were appended in priority order, so time order has to be restored before
        // the list goes back.
        std::stable_sort (kept.begin(), kept.end(), [] (const DrillHatHit& a, const DrillHatHit& b)
                          {
                              if (a.tick != b.tick)
                                  return a.tick < b.tick;

                              if (a.isProtected != b.isProtected)
                                  return a.isProtected;

                              return a.priority > b.priority; });

        hits = std::move (kept);
    }

    bool noteEventOrderLess (const NoteEvent& a, const NoteEvent& b)
    {
        return drillNoteOrderLess (a, b, hatRoleRank);
    }

    // Splits an absolute tick into a step and a signed offset from it. The hat and hat FX lanes
    // share this, so both store timing the same way.
    NoteEvent drillHitToNote (int tick, int velocity, const juce::String& role, int pitch, int bars)
    {
        const auto barCount = std::max (1, bars);
        const auto t = drillClampInt (tick, 0, barCount * ticksPerBar - 1);
        auto step = t / ticksPerStep;
        auto rest = t - ticksPerStep * step;

        // Past half a step the note moves to the next step with a negative offset. Tick 1000 is
        // step 4 plus 40, while tick 1120 is 160 past step 4 and becomes step 5 minus 80. A rest
        // of exactly 120 stays where it is.
        if (rest > 120)
        {
            rest -= ticksPerStep;
            ++step;
        }

        step = drillClampInt (step, 0, barCount * stepsPerBar - 1);
        return drillNote (pitch, step, drillClampInt (velocity, 1, 127), drillClampInt (rest, -120, 120), role);
    }

    //==============================================================================
    void generateDrillHatLane (LaneTrack& track, const PatternProject& project, const DrillPhrasePlan& plan, RandomSource& rng)
    {
        track.notes.clear();
        track.subProfile = "Main";
        track.laneRole = "drill_hat";

        const auto pitch = laneDefaultNote (LaneType::HiHat, 42);
        // Built once for the lane, before any bar, so all bars share the tables and differ only by
        // the rotation in the accent lookup.
        const auto tables = buildDrillHatAccentTables (rng);
        const auto drives = laneDrives (project);
        const auto accentShare = hatAccentShare (project);
        const auto& controls = project.styleControls;
        const auto seed = project.settings.seed;

        std::vector<DrillHatHit> hits;
        hits.reserve (32);

        for (const auto& bar : plan.barPlans)
        {
            const auto barIndex = bar.barIndex;
            const auto role = bar.phraseRole;
            const auto barTick = barIndex * ticksPerBar;
            const auto accent = [&] (const DrillAccentTable& table, int eighth)
            { return drillAccentAt (table, eighth, barIndex, role); };

            // The list holds one bar only, so the spacing tests below do not see hits of the bar
            // before.
            hits.clear();

            const auto reference = referenceHitsOfBar (controls, barIndex, seed);
            const auto profile = buildDrillHatBarProfile (controls, barIndex, seed);

            // The factor is 0 up to a hit weight of 4 and 1 from 12 on; a weight of 8 gives 0.5.
            // Without a profile, the factors leave the project drives as they are.
            const auto densityFactor = profile.present ? drillClamp01 ((profile.hitWeight - 4.0f) * 0.125f) : 0.0f;
            const auto tripletFactor = profile.present ? drillClamp01 (profile.tripletWeight) : 0.0f;
            const auto burstFactor = profile.present ? drillClamp01 (profile.burstWeight) : 0.0f;
            const auto emptyFactor = profile.present ? drillClamp01 (profile.emptyEighthShare * 1.1f) : 0.0f;
            const auto rich = profile.present && profile.hitWeight >= 9.0f;

            auto target = bar.hatDensity == drillHatSparse ? 8 : (bar.hatDensity == drillHatDense ? 14 : 11);
            // A rich reference adds one hit, but not above the 14 of a dense bar.
            target = std::min (target + (rich ? 1 : 0), 14);

            // Copies are protected, so the target rises to hold them all: 20 reference hits make
            // it 20 even in a sparse bar.
            if (reference.valid)
                target = std::max (target, (int) reference.hits.size());

            // With enough copied material the reference carries the bar. The profile figures are
            // then skipped and the gap loop may add one hit at most.
            const auto copyMode = reference.valid && ! reference.hits.empty() && (reference.hits.size() >= 6 || profile.hitWeight >= 7.5f);

            const auto busy = drillClamp01 (drives.busy + 0.12f * densityFactor);
            const auto tripletDrive = drillClamp01 (drives.triplet + 0.24f * tripletFactor);
            const auto burstDrive = drillClamp01 (drives.burst + 0.2f * burstFactor);
            // A full reference bar lowers the gap drive to 0.82 of itself and an empty one raises
            // it. With a share of 0.75 the sum is about 1.25 and is held at 1.18.
            const auto g = profile.present ? drillClamp (0.82f + 0.52f * emptyFactor, 0.78f, 1.18f) : 1.0f;
            const auto gap = drillClamp01 (drives.gap * g);

            // Reference copies draw nothing.
            if (reference.valid)
            {
                for (const auto& hit : reference.hits)
                {
                    const auto tick = drillClampInt (hit.tick, 0, lastBarTick);
                    auto onAnchor = false;

                    for (auto s : bar.hatAnchorSteps)
                        onAnchor = onAnchor || (s >= 0 && tick == ticksPerStep * s);

                    appendDrillHatHit (hits, barTick + tick, drillClampInt (hit.velocity, 42, 118), drillRole::hatReferenceCopy, onAnchor ? 132 : 126, true);
                }
            }

            for (auto s : bar.hatAnchorSteps)
            {
                if (s < 0)
                    continue;

                const auto position = barTick + ticksPerStep * s;

                // A copy close to the anchor takes its place, so the reference timing is not
                // doubled by a grid hit. For the anchor at tick 960, a copy at 1050 is enough. No
                // velocity is drawn for a skipped anchor.
                if (anyHitNear (hits, position, referenceWindowTicks, [] (const DrillHatHit& h)
                                { return isRole (h, drillRole::hatReferenceCopy); }))
                    continue;

                // With accent share 0.5 and a table value of 1.1 this is 6 + 76 + 1.8 = 83.8. On
                // step 4 the quarter bonus makes it 89.8, so 90 before the random part and the
                // clamp.
                auto v = 12.0f * accentShare + 76.0f + 6.0f * (accent (tables.backbone, s / 2) - 0.8f);
                v = v + (s % 4 == 0 ? 6.0f : 0.0f) + (role == drillLift || role == drillRelease ? 2.0f : 0.0f);
                const auto velocity = drillClampInt (drillRound (v) + rng.nextInt (0, 5), 72, 108);
                appendDrillHatHit (hits, position, velocity, drillRole::hatBackbone, 100, true);
            }

            // Must run before the budget is taken, so that hits sharing a tick count once.
            sortAndDedupeDrillHatHits (hits);

            auto budget = std::max (0, target - (int) hits.size());
            // The budget counts the notes still allowed in the bar, while the limit counts what
            // the gap loop may add. Only copy mode makes the limit the tighter one.
            auto limit = target;
            auto runGapLoop = true;

            if (! copyMode)
                insertDrillHatFigures (hits, budget, profile, bar, barTick, project);
            else
            {
                // A copied bar gets an extra hit only where the phrase turns; elsewhere it keeps
                // its copies and backbone as they are.
                runGapLoop = role == drillLift || role == drillRelease || bar.isLastBar;
                limit = 1;
            }

            const auto spacing = copyMode ? copySpacingTicks : figureSpacingTicks;
            int added = 0;

            // Appends a gap-loop hit at the candidate tick: the micro-offset is drawn before the tests,
            // the velocity only for a hit that goes in.
            const auto tryAppend = [&] (int candidate, bool transition, bool accented, int distance, const char* hitRole, int priority, int velocityShift)
            {
                // The tests use the shifted tick, as the offset can push a hit over the bar line
                // or too near another. A refused hit has still used one draw, but no budget.
                const auto tick = candidate + drillHatMicroOffset (project, transition, rng);

                if (! insideBar (tick, barTick) || anyHitNear (hits, tick, distance))
                    return false;

                appendDrillHatHit (hits, tick, drillHatVelocity (project, accented, rng) + velocityShift, hitRole, priority, false);
                --budget;
                return true;
            };

            for (auto s : bar.hatAnchorSteps)
            {
                if (! runGapLoop || budget <= 0 || added >= limit)
                    break;

                if (s < 0)
                    continue;

                const auto position = barTick + ticksPerStep * s;
                const auto e = drillClampInt (s / 2, 0, 7);
                const auto transition = isDrillHatTransitionStep (bar, s);

                // Even in a bar that qualifies, copy mode adds only at transition steps.
                if (copyMode && ! transition)
                    continue;

                // An anchor that already has a figure close by gets no second one. Backbone hits
                // and copies do not count here, as nearly every anchor has one of them.
                if (anyHitNear (hits, position, referenceWindowTicks, [] (const DrillHatHit& h)
                                { return ! isRole (h, drillRole::hatBackbone) && ! isRole (h, drillRole::hatReferenceCopy); }))
                    continue;

                // Leaves an odd eighth undecorated when the gap pressure is high. A gap of 0.5
                // gives 0.8425, so a table value of 1 skips the anchor and 0.9 does not.
                // Transition steps are exempt, so fills still reach the snare and the bar end.
                if ((gap * 0.65f * 0.9f + 0.55f) * accent (tables.gap, e) > 0.84f && ! transition && e % 2 == 1)
                    continue;

                auto subdivided = false;

                // Transition steps have the lower bar: a busy drive of 0.6 with a table value of
                // 0.9 gives 0.54, which passes there but not elsewhere.
                if (busy * accent (tables.busy, e) > (transition ? 0.48f : 0.62f))
                {
                    // Even eighths get their extra hit after the anchor and odd ones before it:
                    // step 0 proposes tick 120 and step 2 proposes 360.
                    auto candidate = e % 2 == 0 ? position + ticksPerSlot : position - ticksPerSlot;

                    if (! insideBar (candidate, barTick))
                        candidate = position + ticksPerSlot;

                    subdivided = tryAppend (candidate, transition, transition, spacing, transition ? drillRole::hatTransition : drillRole::hatSubdivision, transition ? 72 : 52, 0);

                    if (subdivided)
                        ++added;
                }

                // The figures below come in pairs, so a normal bar needs room for two. Copy mode
                // places a single hit and needs room for one.
                const auto goOn = copyMode ? (budget > 0 && added < limit) : budget > 1;

                if (! goOn)
                    continue;

                auto tripleted = false;

                if (transition && ! subdivided && accent (tables.triplet, e) * tripletDrive * 1.08f > 0.58f)
                {
                    // 160 ticks is a third of an eighth. Early anchors are followed by both
                    // remaining thirds. From step 12 on the pair surrounds the anchor, which keeps
                    // it inside the bar: step 15 at 3600 reaches 3760, while 3920 would be past
                    // the end.
                    const std::array<int, 2> ticks = s < 12 ? std::array<int, 2> { position + 160, position + 320 } : std::array<int, 2> { position - 160, position + 160 };

                    // Both places must be free before either is tried, so a blocked pair makes no
                    // draw. Each is tested again after its own micro-offset.
                    if (! anyHitNear (hits, ticks[0], spacing) && ! anyHitNear (hits, ticks[1], spacing))
                    {
                        for (auto candidate : ticks)
                        {
                            if (budget <= 0 || added >= limit)
                                break;

                            if (tryAppend (candidate, true, true, spacing, drillRole::hatTriplet, 68, 0))
                            {
                                ++added;
                                tripleted = true;

                                if (copyMode)
                                    break;
                            }
                        }
                    }
                }

                if (! copyMode && budget > 1 && bar.hatDensity == drillHatDense && transition && ! subdivided && ! tripleted
                    && accent (tables.busy, e) * 0.92f * burstDrive > 0.64f)
                {
                    const std::array<int, 2> ticks { position + 60, position + 180 };

                    if (! anyHitNear (hits, ticks[0], figureSpacingTicks) && ! anyHitNear (hits, ticks[1], figureSpacingTicks))
                    {
                        for (auto candidate : ticks)
                        {
                            if (budget <= 0)
                                break;

                            tryAppend (candidate, true, true, figureSpacingTicks, drillRole::hatBurst, 64, -4); // bursts do not count as added
                        }
                    }
                }
            }

            // The gap loop appends in anchor order, and an odd eighth can add a hit earlier than
            // its anchor, so the list is put back in time order.
            sortAndDedupeDrillHatHits (hits);
            capDrillHatHits (hits, target);

            for (const auto& hit : hits)
                track.notes.push_back (drillHitToNote (hit.tick, hit.velocity, hit.role, pitch, plan.bars));
        }

        // Notes from two bars can meet on one step, because a hit in the last half step of a bar
        // may be stored on step 0 of the next with a negative offset. The lane is therefore
        // ordered and deduped as a whole, not only per bar.
        std::stable_sort (track.notes.begin(), track.notes.end(), noteEventOrderLess);
        dedupeDrillNotesByTickAndPitch (track.notes);
    }
} // namespace dsg
