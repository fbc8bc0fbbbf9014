/*
 * Places short figures of fast hits by walking a time-ordered list of candidate slots, each of
 * which must pass a gate, a score, a chance draw and a crowding check. Neighbouring lanes set the
 * score and the heaviest tier allowed; a kind is then drawn, and a figure of that kind. Counters
 * per bar and bar pair, plus the last placed event, carry limits from slot to slot, so slots must
 * be handled in order. Heavy figures erase hi-hats as they are written, so later slots see a
 * thinner hi-hat lane. The engine method at the end picks the lanes and density and starts the
 * walk.
 */
#include "engines/trap/TrapHatFx.h"

#include "generation/LaneQueries.h"

#include <algorithm>
#include <cmath>

namespace dsg
{
    namespace
    {
        constexpr int hatFxFallbackNote = 44;
        // Kind draws per slot. A draw refused by a limit uses up a try, so a slot can stay empty
        // even though some kind would have fitted.
        constexpr int maxTries = 4;
        // Applied to the lane's total and not to single bars: 4 bars allow 288 hits, however they
        // are spread.
        constexpr int hitsPerBarCap = 72;
        constexpr float pi = 3.14159265358979f;

        // Absolute position including micro-timing, so distances are measured between the moments
        // notes sound. A note on step 14 with an offset of -5 lies at 14 x 240 - 5 = 3355.
        int tickOf (const NoteEvent& note) noexcept { return note.step * ticksPerStep + note.microOffset; }

        const std::vector<NoteEvent>& notesOf (const LaneTrack* track)
        {
            // A lasting empty list lets a missing lane be returned by reference, and the loops
            // over it simply do nothing.
            static const std::vector<NoteEvent> none;
            return track != nullptr ? track->notes : none;
        }

        template <typename Predicate>
        int countNear (const LaneTrack* track, int tick, int reach, Predicate&& predicate)
        {
            // Counts both edges of the reach and looks through the whole lane, so it does not
            // depend on the notes being sorted.
            const auto& notes = notesOf (track);
            return (int) std::count_if (notes.begin(), notes.end(), [&] (const NoteEvent& n)
                                        { return std::abs (tickOf (n) - tick) <= reach && predicate (n); });
        }

        bool loudNonGhost (const NoteEvent& n, int floor) noexcept { return ! n.isGhost && n.velocity >= floor; }

        // Per-substyle constants of the pass, by id 0..5 (any other id takes the last entry).
        struct PassConstants
        {
            float density;
            // More hi-hats than this within a step of the slot lower its score and restrict it to
            // light figures.
            int crowdingLimit;
            // Random shift in ticks added to each hit before it is pulled toward the grid.
            int jitterLow, jitterHigh;
            // The most ticks a hit may be pulled back, so some of the jitter can survive.
            int pullTolerance;
        };

        PassConstants constantsOf (int id) noexcept
        {
            constexpr PassConstants table[] { { 1.0f, 8, -4, 5, 3 }, { 0.66f, 6, -2, 8, 4 }, { 0.8f, 7, -5, 6, 4 }, { 1.46f, 10, -3, 4, 2 }, { 1.14f, 8, -3, 4, 2 }, { 0.72f, 6, -2, 3, 2 }, { 1.0f, 8, -4, 5, 4 } };
            return table[id >= 0 && id <= 5 ? id : 6];
        }

        float levelFactor (int hatFxLevel) noexcept
        {
            // Level 2 is the neutral one, and values outside 0..3 share its factor of 1.
            switch (hatFxLevel)
            {
                case 0:
                    return 0.58f;
                case 1:
                    return 0.78f;
                case 3:
                    return 1.24f;
                default:
                    return 1.0f;
            }
        }

        // The same draw for kinds and figures: the first entry at which u x sum, less the running
        // weights, drops to 0; the first entry when none does.
        size_t drawWeighted (const std::vector<float>& weights, RandomSource& rng)
        {
            // Needs at least one weight, since the returned index is used directly; both callers
            // leave early on an empty list. With weights 2, 1, 1 and a draw of 0.6, x starts at
            // 2.4, falls to 0.4 and then to -0.6, so index 1 is chosen.
            auto sum = 0.0f;

            for (auto w : weights)
                sum += w;

            auto x = rng.nextFloat() * std::max (sum, 0.01f);

            for (size_t i = 0; i < weights.size(); ++i)
            {
                x -= weights[i];

                if (x <= 0.0f)
                    return i;
            }

            // Rounding in the running subtraction can leave a tiny positive rest after the last
            // weight, so a valid index is still needed here.
            return 0;
        }

        // Removes the hi-hat nearest to the tick when it lies within 60 ticks (the first on equal distances).
        void removeNearestNote (std::vector<NoteEvent>& notes, int tick)
        {
            auto nearest = notes.end();
            // Starting one above the reach lets the strict comparison do both jobs: 60 ticks still
            // qualifies, and a later note at the same distance does not displace the first.
            auto best = 61;

            for (auto it = notes.begin(); it != notes.end(); ++it)
            {
                const auto distance = std::abs (tickOf (*it) - tick);

                if (distance < best)
                {
                    best = distance;
                    nearest = it;
                }
            }

            if (nearest != notes.end())
                notes.erase (nearest);
        }
    } // namespace

    //==============================================================================
    std::vector<TrapHatFxSlot> buildTrapHatFxSlots (const LaneTrack* kick, const LaneTrack* snare, const BarRolePlan& plan, int barCount, bool followKick)
    {
        std::vector<TrapHatFxSlot> slots;

        for (int i = 0; i < barCount; ++i)
        {
            const auto barTick = i * ticksPerBar;
            slots.push_back ({ barTick + 14 * ticksPerStep, i, trapSlotBarEnd, 0.9f });
            slots.push_back ({ barTick + 7 * ticksPerStep, i, trapSlotMidBar, 0.65f });

            const auto role = barRoleAt (plan, i);

            // A variation bar gets two slots on the same tick, the general bar end with 0.9 and
            // this one with 0.74. Their types differ, so both survive the filter below and are
            // tried separately.
            if (role == endingBar)
                slots.push_back ({ barTick + 15 * ticksPerStep, i, trapSlotEndingBarLastStep, 1.0f });
            else if (role == variationBar)
                slots.push_back ({ barTick + 14 * ticksPerStep, i, trapSlotVariationBarEnd, 0.74f });
        }

        // Keeps late ticks in the last bar. In a one-bar pattern a kick on step 15 delayed by 120
        // gives a slot at 3600 + 120 + 120 = 3840, which would otherwise count as bar 1.
        auto barOf = [barCount] (int tick)
        { return std::min (tick / ticksPerBar, barCount - 1); };

        for (const auto& note : notesOf (snare))
        {
            if (note.isGhost)
                continue;

            // The bar comes from the shifted tick: a snare on the first step of bar 1 gives a slot
            // at tick 3600, which counts toward the limits of bar 0. A snare at the very start is
            // held at tick 0.
            const auto tick = std::max (0, tickOf (note) - ticksPerStep);
            slots.push_back ({ tick, barOf (tick), trapSlotBeforeSnare, 0.88f });
        }

        if (followKick)
        {
            for (const auto& note : notesOf (kick))
            {
                const auto pos = positionInBar (note.step);

                // Kicks at the start and middle of the bar get no answering slot.
                if (pos == 0 || pos == 8)
                    continue;

                const auto tick = std::max (0, tickOf (note) + ticksPerStep / 2);
                slots.push_back ({ tick, barOf (tick), trapSlotAfterKick, 0.76f });
            }
        }

        // Order matters twice: the filter below compares neighbours only, and the generator judges
        // recent events by walking forward in time.
        std::stable_sort (slots.begin(), slots.end(), [] (const TrapHatFxSlot& a, const TrapHatFxSlot& b)
                          { return a.tick != b.tick ? a.tick < b.tick : a.weight > b.weight; });

        std::vector<TrapHatFxSlot> kept;

        for (const auto& slot : slots)
        {
            // Two snare hits 30 ticks apart would otherwise offer nearly the same slot twice and
            // double its chance.
            if (! kept.empty() && kept.back().bar == slot.bar && kept.back().type == slot.type && slot.tick - kept.back().tick < 60)
                continue;

            kept.push_back (slot);
        }

        return kept;
    }

    bool trapHatFxSlotOpen (const TrapHatFxProfile& fxProfile, int substyleId, int slotType, RandomSource& rng)
    {
        // The range test must come first, since the type is used as an array index.
        if (slotType < 0 || slotType >= trapSlotTypeCount || ! fxProfile.slotEnabled[(size_t) slotType])
            return false;

        auto chance = 1.0f;

        if (substyleId == 1 && slotType == trapSlotBeforeSnare)
            chance = 0.42f;
        else if (substyleId == 2 && slotType == trapSlotBeforeSnare)
            chance = 0.2f;
        else if (substyleId == 4 && slotType == trapSlotMidBar)
            chance = 0.48f;
        else if (substyleId == 4 && slotType == trapSlotBeforeSnare)
            chance = 0.22f;
        else if (substyleId == 5 && slotType == trapSlotMidBar)
            chance = 0.28f;
        else if (substyleId == 5 && slotType == trapSlotVariationBarEnd)
            chance = 0.18f;

        // A slot with full chance is let through without drawing. Adding a draw here would shift
        // the random sequence for everything that follows.
        return chance >= 1.0f || rng.nextFloat() < chance;
    }

    // Starts from the slot's weight, adds a bonus for the bar's role and subtracts for busy
    // neighbours. A bar-end slot in the ending bar starts at 0.9 + 0.22 = 1.12, and one loud kick
    // nearby brings it to 0.9. The result can go negative; the caller drops anything under 0.24.
    float scoreTrapHatFxSlot (const TrapHatFxSlot& slot, int substyleId, int barRole, const LaneTrack* hiHat, const LaneTrack* openHat, const LaneTrack* kick, const LaneTrack* sub808)
    {
        constexpr int reach = ticksPerStep;
        auto score = slot.weight + (barRole == endingBar ? 0.22f : (barRole == variationBar ? 0.12f : 0.0f));

        // A crowded hi-hat costs a flat amount once, whereas the lanes below cost per hit, so two
        // loud open hats take off 0.52.
        if (countNear (hiHat, slot.tick, reach, [] (const NoteEvent&)
                       { return true; })
            > constantsOf (substyleId).crowdingLimit)
            score -= 0.42f;

        score -= 0.26f * (float) countNear (openHat, slot.tick, reach, [] (const NoteEvent& n)
                                            { return loudNonGhost (n, 70); });
        score -= 0.22f * (float) countNear (kick, slot.tick, reach, [] (const NoteEvent& n)
                                            { return loudNonGhost (n, 96); });
        score -= 0.16f * (float) countNear (sub808, slot.tick, reach, [] (const NoteEvent& n)
                                            { return loudNonGhost (n, 96); });

        if (substyleId == 3)
            score += 0.1f;
        else if (substyleId == 1 && slot.type == trapSlotEndingBarLastStep)
            score += 0.12f;

        return score;
    }

    float trapHatFxBarCurve (int bar, int barCount, int barRole, int substyleId) noexcept
    {
        // Runs from 0 in the first bar to 1 in the last. The divisor of at least 1 keeps a one-bar
        // pattern at 0.
        const auto t = (float) bar / (float) std::max (barCount - 1, 1);
        // The sine lifts the middle of the pattern and the later term the last third. In 4 bars
        // the first plain bar gets 0.82 and the last about 0.94, or 1.12 as the ending bar.
        auto curve = 0.82f + 0.24f * std::sin (pi * t);

        if (t >= 0.66f)
            curve += (t - 0.66f) * 0.36f;

        curve += barRole == variationBar ? 0.12f : (barRole == endingBar ? 0.18f : 0.0f);

        if (substyleId == 1 || substyleId == 5)
            curve *= 0.92f;
        else if (substyleId == 3)
            curve *= 1.08f;

        return std::clamp (curve, 0.62f, 1.32f);
    }

    std::optional<int> chooseTrapHatFxKind (int substyleId, int slotType, int tierLimit, const TrapHatFxContext& context, const TrapHatFxProfile& fxProfile, RandomSource& rng)
    {
        const auto accent = context.openHatAccent || context.kickAccent || context.sub808Accent;
        std::vector<int> kinds;
        std::vector<float> weights;

        for (int kind = 0; kind < trapFxKindCount; ++kind)
        {
            const auto tier = trapHatFxKindTier (kind);
            const auto base = fxProfile.kindWeights[(size_t) kind];

            // Tier, slot and substyle exclude a kind outright, while the context below only makes
            // it less likely.
            if (tier > tierLimit || ! trapHatFxSlotAllows (slotType, kind, substyleId) || base <= 0)
                continue;

            auto w = (float) base;

            if (context.hatCount > 8 && tier != 0)
                w *= 0.55f;

            // The reductions multiply: a heavy kind of weight 10 near an accent falls to 3.2, and
            // to 0.32 if a heavy event also came just before, except for substyle 3.
            if (accent && tier == 2)
                w *= 0.32f;

            if (context.recentTier2 && tier == 2)
                w *= substyleId == 3 ? 0.56f : 0.1f;

            // These closing figures gain most in the ending bar, where a role weight of 1
            // multiplies them by 1.35.
            if (slotType == trapSlotEndingBarLastStep && (kind == trapFxSpeedUp || kind == trapFxFade || kind == trapFxEndingFill))
                w *= context.barRoleWeight * 0.35f + 1.0f;

            if (w > 0.01f)
            {
                // Both lists must grow together, because the index drawn from the weights selects
                // the kind.
                kinds.push_back (kind);
                weights.push_back (w);
            }
        }

        if (kinds.empty())
            return std::nullopt;

        return kinds[drawWeighted (weights, rng)];
    }

    const TrapHatFxPattern* chooseTrapHatFxPattern (int kind, int substyleId, int slotType, RandomSource& rng)
    {
        // The pointers refer to the shared figure table and not to copies, so the one returned
        // stays valid after this function ends.
        std::vector<const TrapHatFxPattern*> fitting;
        std::vector<float> weights;

        for (const auto& pattern : trapHatFxPatterns())
        {
            if (pattern.kind != kind || std::find (pattern.allowedSlots.begin(), pattern.allowedSlots.end(), slotType) == pattern.allowedSlots.end())
                continue;

            const auto w = trapHatFxPatternPreference (substyleId, pattern.id);

            // A preference of 0.01 or less rules a figure out even when no other one fits.
            if (w > 0.01f)
            {
                fitting.push_back (&pattern);
                weights.push_back (w);
            }
        }

        if (fitting.empty())
            return nullptr;

        return fitting[drawWeighted (weights, rng)];
    }

    //==============================================================================
    void generateTrapHatFxLane (LaneTrack& hatFx,
                                LaneTrack& hiHat,
                                bool hiHatWritable,
                                const LaneTrack* kick,
                                const LaneTrack* snare,
                                const LaneTrack* openHat,
                                const LaneTrack* sub808,
                                const TrapSubstyleProfile& profile,
                                float density,
                                const BarRolePlan& plan,
                                RandomSource& rng)
    {
        // Old hits go first, so the lane is emptied even if no slot succeeds.
        hatFx.notes.clear();

        const auto id = profile.id;
        const auto pitch = laneDefaultNote (hatFx.type, hatFxFallbackNote);
        const auto shape = trapLaneShapeProfile (id);
        const auto fxProfile = trapHatFxProfile (id);
        const auto constants = constantsOf (id);

        auto barCount = std::max (1, (int) plan.size());

        // Hi-hats may run past the plan: with a 2-bar plan and a last hi-hat on step 50 the count
        // becomes 4. Reading only the last note relies on the hi-hat lane being sorted.
        if (! hiHat.notes.empty())
            barCount = std::max (barCount, hiHat.notes.back().step / stepsPerBar + 1);

        // The shape's limits have the last word, so no mix of controls can leave its density
        // range.
        const auto d = std::clamp (density * profile.hatFxDensity * constants.density * levelFactor (shape.hatFxLevel), shape.hatFxDensityMin, shape.hatFxDensityMax);
        const auto slots = buildTrapHatFxSlots (kick, snare, plan, barCount, shape.hatFxFollowsKick);

        std::vector<int> tier0Count ((size_t) barCount, 0), tier1Count ((size_t) barCount, 0), tier2Count ((size_t) barCount, 0);
        // Rounded up so that an odd last bar has an entry: 3 bars need 2, and bar 2 uses index 1.
        std::vector<int> tier2PairCount ((size_t) (barCount + 1) / 2, 0);
        int lastTick = 0, lastTier = 0;
        bool anyPlaced = false;

        for (const auto& slot : slots)
        {
            const auto bar = slot.bar;

            // The counters are indexed by bar, so a slot outside the pattern must not get further.
            if (bar < 0 || bar >= barCount)
                continue;

            const auto role = barRoleAt (plan, bar);

            if (! trapHatFxSlotOpen (fxProfile, id, slot.type, rng))
                continue;

            const auto score = scoreTrapHatFxSlot (slot, id, role, &hiHat, openHat, kick, sub808);

            if (score < 0.24f)
                continue;

            TrapHatFxContext context;
            context.hatCount = countNear (&hiHat, slot.tick, ticksPerStep, [] (const NoteEvent&)
                                          { return true; });
            context.openHatAccent = countNear (openHat, slot.tick, ticksPerStep, [] (const NoteEvent& n)
                                               { return loudNonGhost (n, 70); })
                                    > 0;
            context.kickAccent = countNear (kick, slot.tick, ticksPerStep, [] (const NoteEvent& n)
                                            { return loudNonGhost (n, 96); })
                                 > 0;
            context.sub808Accent = countNear (sub808, slot.tick, ticksPerStep, [] (const NoteEvent& n)
                                              { return loudNonGhost (n, 96); })
                                   > 0;
            // Looks at the latest placed event only, measured from slot to slot and not from its
            // last hit. The flag for a first event keeps the starting values from being taken for
            // one.
            context.recentTier2 = anyPlaced && lastTier == 2 && std::abs (slot.tick - lastTick) < 480;
            context.barRoleWeight = role == endingBar ? 1.0f : (role == variationBar ? 0.5f : 0.2f);

            // Counts lanes with an accent, not notes: three loud kicks still count as one. The
            // random skip below is drawn only when this is above zero.
            const auto accents = (context.openHatAccent ? 1 : 0) + (context.kickAccent ? 1 : 0) + (context.sub808Accent ? 1 : 0);

            // Heavy low-end or open-hat hits nearby often keep the slot clear.
            if (accents > 0 && rng.nextFloat() < 0.35f)
                continue;

            // With score 1.12, density 0.5 and curve 1.12 the product is about 0.63; the ending
            // bar raises it to 0.71, and a shape without full chance lowers that to 0.61.
            auto p = score * d * trapHatFxBarCurve (bar, barCount, role, id) + (role == endingBar ? 0.08f : 0.0f);

            if (! shape.hatFxFullChance)
                p *= 0.86f;

            // The limits leave every slot that gets this far a small chance, and even the best one
            // can fail.
            if (rng.nextFloat() > std::clamp (p, 0.02f, 0.94f))
                continue;

            // The heaviest tier the slot can take.
            const auto roomy = context.hatCount <= constants.crowdingLimit;
            // Crowding or two accents allow only light figures, one accent allows middle ones, and
            // heavy ones need a clear slot.
            auto R = roomy ? 2 : 0;

            if (accents >= 2)
                R = 0;
            else if (accents == 1)
                R = roomy ? 1 : 0;

            // Two neighbouring bars share one heavy allowance: bars 2 and 3 both use entry 1.
            // Substyle 3 is exempt from the recent-event rule here and is tested again after the
            // kind is drawn.
            if (R == 2 && ((context.recentTier2 && id != 3) || tier2PairCount[(size_t) (bar / 2)] >= fxProfile.maxTier2PerBarPair))
                R = 1;

            const TrapHatFxPattern* pattern = nullptr;

            for (int attempt = 0; attempt < maxTries && pattern == nullptr; ++attempt)
            {
                const auto kind = chooseTrapHatFxKind (id, slot.type, R, context, fxProfile, rng);

                // Another try would meet the same limits and the same empty choice, so the slot is
                // given up.
                if (! kind.has_value())
                    break;

                const auto tier = trapHatFxKindTier (*kind);

                // No lighter tier is left to fall back to, so the limit stays and the next try may
                // still draw a heavier kind if that is allowed.
                if (tier == 0 && tier0Count[(size_t) bar] >= fxProfile.maxTier0PerBar)
                    continue;

                if (tier == 1 && tier1Count[(size_t) bar] >= fxProfile.maxTier1PerBar)
                {
                    // Lowering the limit keeps later tries from drawing this tier again, so they
                    // are spent on lighter kinds.
                    R = 0;
                    continue;
                }

                if (tier == 2 && tier2Count[(size_t) bar] >= fxProfile.maxTier2PerBar)
                {
                    R = 1;
                    continue;
                }

                // Only substyle 3 can arrive here with a recent heavy event, since the limit was
                // already lowered for the others. It may follow up in about three of ten cases.
                if (tier == 2 && context.recentTier2 && ! (id == 3 && rng.nextFloat() < 0.3f))
                {
                    R = 1;
                    continue;
                }

                pattern = chooseTrapHatFxPattern (*kind, id, slot.type, rng);
            }

            if (pattern == nullptr)
                continue;

            const auto tier = pattern->tier;

            // A figure that would land on a thick hi-hat passage is left out.
            auto crowd = 0;

            // Uses the planned positions before jitter, and a hi-hat close to several hits is
            // counted for each of them.
            for (const auto& hit : pattern->hits)
                crowd += countNear (&hiHat, slot.tick + hit.offsetTicks, 60, [] (const NoteEvent&)
                                    { return true; });

            // A figure of 4 hits is dropped from a count of 13 on. The test comes before any
            // hi-hat is removed or any counter raised, so a dropped figure leaves no trace.
            if (crowd > 3 * (int) pattern->hits.size())
                continue;

            // Triplet figures align to 160 ticks, two thirds of a step; the others use 60, a
            // quarter of a step.
            const auto grid = pattern->kind == trapFxTripletRoll || pattern->kind == trapFxTripletAccent ? 160 : 60;
            // Before a snare and at the pattern's close the pull is at most 2 ticks, even for
            // substyles that otherwise allow 4.
            const auto tolerance = slot.type == trapSlotBeforeSnare || slot.type == trapSlotEndingBarLastStep ? std::min (constants.pullTolerance, 2) : constants.pullTolerance;

            for (const auto& hit : pattern->hits)
            {
                auto tick = slot.tick + hit.offsetTicks + rng.nextInt (constants.jitterLow, constants.jitterHigh);

                // Pull the hit back toward its grid, a few ticks at most.
                const auto q = (int) std::lround ((double) tick / grid) * grid - tick;
                // With grid 60 and a tolerance of 3, tick 3366 moves to 3363, while 3362 lands
                // exactly on 3360.
                tick += std::clamp (q, -tolerance, tolerance);

                // Searches around the final, jittered tick and takes at most one hi-hat per hit,
                // so the replacement matches what will sound.
                if ((hit.replacesHat || tier == 2) && hiHatWritable)
                    removeNearestNote (hiHat.notes, tick);

                // The hi-hat range overrides the figure's own level: with a minimum of 60, a hit
                // written as 40 plays at 60.
                const auto velocity = std::clamp (std::clamp (hit.velocity, profile.hatVelocity.min, profile.hatVelocity.max), 1, 127);
                addNoteAtTick (hatFx.notes, pitch, tick, velocity, velocity <= 56, barCount, 1);
            }

            // Counted only once the figure is written, so refused slots do not use up the bar's
            // allowance.
            if (tier == 0)
                ++tier0Count[(size_t) bar];
            else if (tier == 1)
                ++tier1Count[(size_t) bar];
            else
            {
                ++tier2Count[(size_t) bar];
                ++tier2PairCount[(size_t) (bar / 2)];
            }

            lastTick = slot.tick;
            lastTier = tier;
            anyPlaced = true;
        }

        // Figures from nearby slots can overlap, and jitter can reorder hits, so the lane is not
        // in order before this.
        TrapEngine::sortAndDedupeNotes (hatFx.notes);

        // A hi-hat lane that may not be written must not even be reordered.
        if (hiHatWritable)
            TrapEngine::sortAndDedupeNotes (hiHat.notes);

        const auto cap = (size_t) (barCount * hitsPerBarCap);

        if (hatFx.notes.size() > cap)
            hatFx.notes.resize (cap);
    }
} // namespace dsg

namespace dsg
{
    void TrapEngine::generateHatFxLane (PatternProject& project, const TrapSubstyleProfile& profile, const BarRolePlan& plan, RandomSource& rng, const TrapLaneTypes& lanes) const
    {
        auto* hat = project.firstTrackOfType (LaneType::HiHat);
        auto* fx = writableTrapLane (project, LaneType::HatFX, lanes);

        // Without both lanes nothing is changed, and old hat effects stay. A hi-hat lane that is
        // locked still serves as context.
        if (hat == nullptr || fx == nullptr)
            return;

        const auto& controls = project.styleControls;
        const auto density = trapCatalogueLaneProfile (project, LaneType::HatFX).hatFxIntensity * trapStyleControl (controls, trapHatFxDensityControl, 0.55f, 1.6f)
                             * trapStyleControl (controls, trapBounceControl, 0.65f, 1.5f);

        // Heavy figures take the hi-hats under them, unless the hi-hat lane is not this operation's to write.
        const auto hatWritable = writableTrapLane (project, LaneType::HiHat, lanes) == hat;

        // These lanes are read as they stand, so they must be filled beforehand for slots and
        // accents to follow them.
        generateTrapHatFxLane (*fx,
                               *hat,
                               hatWritable,
                               project.firstTrackOfType (LaneType::Kick),
                               project.firstTrackOfType (LaneType::Snare),
                               project.firstTrackOfType (LaneType::OpenHat),
                               project.firstTrackOfType (LaneType::Sub808),
                               profile,
                               density,
                               plan,
                               rng);
    }
} // namespace dsg
