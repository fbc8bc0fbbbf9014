/*
 * Fills a lane with hi-hat notes bar by bar, testing each grid step against a chance built from
 * density, groove, bar role and optional reference material. Reference bars are first averaged by
 * trapHatReferenceBar, barFactors turns the averages into multipliers, and trapHatHitBudget limits
 * how many notes a bar may collect. The groove curves are drawn once before the first bar and
 * shared by all bars, which read them at shifted positions. All choices use one random source in a
 * fixed order, so adding, removing or moving a draw changes every note after it for the same seed.
 */
#include "engines/trap/TrapEngine.h"

#include "generation/LaneQueries.h"
#include "generation/ReferenceBars.h"

#include <algorithm>
#include <cmath>

namespace dsg
{
    namespace
    {
        constexpr int hatFallbackNote = 42;
        constexpr int eighths = 8;
        // Three 160-tick triplets fill one eighth, so an eighth is 480 ticks, a step 240 and a
        // thirty-second 120.
        constexpr int eighthTicks = 2 * ticksPerStep;
        constexpr int thirtySecondTicks = ticksPerStep / 2;
        constexpr int tripletTicks = 160; // a 16th-note triplet

        // Substyle factors of the triplet pickups (e) and of the hit chance (f), by id 0..5.
        constexpr float tripletFactor[] { 1.0f, 0.72f, 1.08f, 1.06f, 1.14f, 0.86f };
        constexpr float chanceFactor[] { 1.0f, 0.84f, 0.9f, 1.14f, 0.94f, 0.88f };

        // Micro-timing range of a main hit, by id 0..5.
        constexpr int microLow[] { -3, -2, -4, -2, -4, -2 };
        constexpr int microHigh[] { 4, 4, 5, 3, 6, 2 };

        // Keeps table lookups inside their six entries, so an id of 9 reads the last one. Code
        // that compares the raw id, such as smoothingRange, treats that same 9 as an ordinary
        // substyle.
        int idIndex (int id) noexcept { return std::clamp (id, 0, 5); }

        // Velocity smoothing: how far a hit may stray from the bar's previous main hit.
        std::pair<int, int> smoothingRange (int id) noexcept
        {
            if (id == 5)
                return { 12, 10 };

            if (id == 4)
                return { 22, 20 };

            return { 18, 16 };
        }

        // Factors of one bar from the reference summary; neutral without one.
        struct HatBarFactors
        {
            float E = 1.0f; // off-sixteenth lift
            float D = 1.0f; // burst and triplet lift
            float H = 1.0f; // empty-eighth damping
            float G = 1.0f; // bar balance
        };

        HatBarFactors barFactors (const TrapHatReferenceBar& R, int bar, int role)
        {
            HatBarFactors f;

            if (! R.hasReference)
            {
                f.G = role == endingBar ? 1.04f : 1.0f;
                return f;
            }

            const auto even = bar % 2 == 0;
            // Only hits beyond eight per bar add to the lift. With 12 hits and an off-sixteenth
            // share of 0.3 the sum is 0.9 + 0.165 + 0.1 = 1.165, inside the clamp.
            f.E = std::clamp (0.9f + 0.55f * R.offSixteenthShare + 0.025f * std::max (R.hitsPerBar - 8.0f, 0.0f), 0.82f, 1.35f);
            f.D = std::clamp (0.9f + 0.2f * R.burstWeight + 0.16f * R.tripletWeight + 0.14f * R.offSixteenthShare, 0.82f, 1.34f);
            f.H = std::clamp (0.86f + 0.36f * R.emptyEighthShare - 0.02f * std::max (R.hitsPerBar - 10.0f, 0.0f), 0.74f, 1.18f);

            // The balance starts at 1, leans by even or odd bar, then shifts by role. An even
            // variation bar with burst weight 0.3 and few empty eighths gets 1.05 + 0.06 = 1.11.
            auto G = 1.0f;

            if (R.burstWeight > 0.22f || R.offSixteenthShare > 0.42f)
                G = even ? 1.05f : 0.98f;

            if (R.emptyEighthShare > 0.48f)
                G += even ? 0.02f : -0.05f;

            if (role == variationBar)
                G += R.burstWeight > 0.14f ? 0.06f : 0.02f;
            else if (role == endingBar)
                G += R.tripletWeight > 0.18f ? 0.07f : 0.03f;
            else if (role == baseBar && R.emptyEighthShare > 0.5f)
                G -= 0.05f;

            f.G = std::clamp (G, 0.84f, 1.18f);
            return f;
        }

        // The groove curve index of eighth m: variation and ending bars shift the curves, odd base bars
        // turn them back by one.
        int curveIndex (int m, int role, int bar) noexcept
        {
            if (role == variationBar)
                return (m + 1) % eighths;

            if (role == endingBar)
                return (m + 2) % eighths;

            // Adding 7 before the modulo steps back by one without going negative: eighth 0 reads
            // entry 7. A plain m - 1 would index before the array.
            return bar % 2 == 1 ? (m + 7) % eighths : m;
        }

        // Adds the weights of one stored reference bar to the summary: the burst and triplet windows of
        // that bar and its empty eighth slots.
        struct HatReferenceSums
        {
            float hits = 0.0f;
            float offSixteenth = 0.0f;
            float burst = 0.0f;
            float triplet = 0.0f;
            int empty = 0;
            int used = 0;
        };

        // Call this exactly once per reference bar, after slotHit is filled, because it also
        // advances the count that all averages are divided by. Position is the bar within the
        // reference, not the project bar. Short rolls count 0.6 instead of 1.
        void addWindows (HatReferenceSums& sums, const HatReferenceInput& input, int position, const std::array<bool, eighths>& slotHit)
        {
            for (const auto& roll : input.rolls)
                if (roll.bar == position)
                    sums.burst += roll.noteCount < 4 ? 0.6f : 1.0f;

            for (const auto& roll : input.tripletRolls)
                if (roll.bar == position)
                    sums.triplet += roll.noteCount < 3 ? 0.6f : 1.0f;

            sums.empty += (int) std::count (slotHit.begin(), slotHit.end(), false);
            ++sums.used;
        }
    } // namespace

    //==============================================================================
    int trapHatHitBudget (int hatGridMode, float size, float E, float D) noexcept
    {
        const auto baseHits = hatGridMode == 0 ? 14 : (hatGridMode == 1 ? 22 : 32);
        return std::max (6, (int) std::lround ((float) baseHits * std::clamp (size * std::clamp (0.94f + 0.5f * (E - 1.0f) + 0.4f * (D - 1.0f), 0.86f, 1.18f), 0.42f, 1.45f)));
    }

    // Draws three numbers for each of the eight eighths, 24 in all, whatever the substyle. Even
    // eighths get 0.08 more hit weight, and the substyle adjustments come before the clamps so
    // that they cannot push a value out of range.
    TrapHatGrooveCurves trapHatGrooveCurves (int substyleId, RandomSource& rng)
    {
        TrapHatGrooveCurves curves;

        for (int b = 0; b < eighths; ++b)
        {
            const auto u1 = rng.nextFloat();
            const auto u2 = rng.nextFloat();
            const auto u3 = rng.nextFloat();
            auto h = 0.88f + 0.32f * u1 + (b % 2 == 0 ? 0.08f : 0.0f);
            auto r = 0.88f + 0.26f * u2;
            auto t = 0.84f + 0.32f * u3;

            if (substyleId == 1 || substyleId == 5)
            {
                if (b % 4 == 1)
                    h *= 0.86f;

                t *= 0.88f;
            }
            else if (substyleId == 3)
            {
                if (b % 4 == 3)
                    h *= 1.1f;

                r *= 1.08f;
                t *= 1.1f;
            }

            curves.hitCurve[(size_t) b] = std::clamp (h, 0.72f, 1.34f);
            curves.ratchetCurve[(size_t) b] = std::clamp (r, 0.74f, 1.3f);
            curves.tripletCurve[(size_t) b] = std::clamp (t, 0.72f, 1.34f);
        }

        return curves;
    }

    // Reads both the reference set and the single reference; when both are present, their bars are
    // averaged together with equal divisor weight. If neither supplies a bar, the result comes
    // back untouched and barFactors uses its neutral branch.
    TrapHatReferenceBar trapHatReferenceBar (const StyleControls& controls, int barIndex)
    {
        TrapHatReferenceBar bar;
        HatReferenceSums sums;

        if (controls.hatReferenceSet.valid)
        {
            visitReferenceInputBars (controls.hatReferenceSet.inputs, barIndex, [&] (const HatReferenceInput& input, const HatReferenceBar& reference, int position)
                                     {
                                         std::array<bool, eighths> slotHit {};

                                         for (const auto& hit : reference.notes)
                                         {
                                             // Snaps to the nearest of 32 positions, four per
                                             // eighth. Tick 350 divided by 120 rounds to 3, which
                                             // is eighth 0 and odd, so it also counts as off the
                                             // sixteenth grid. The clamp keeps a hit that rounds
                                             // up to 32 in the last eighth.
                                             const auto p = std::clamp ((int) std::lround ((double) hit.tick / thirtySecondTicks), 0, 31);
                                             bar.eighthWeight[(size_t) (p / 4)] += 1.0f;
                                             slotHit[(size_t) (p / 4)] = true;
                                             sums.hits += 1.0f;

                                             if (p % 2 == 1)
                                                 sums.offSixteenth += 1.0f;
                                         }

                                         addWindows (sums, input, position, slotHit); });
        }

        const auto& single = controls.hatReference;
        int position = 0;

        if (single.valid && ! single.bars.empty())
        {
            if (const auto* reference = referenceBarFor (single.bars, single.barCount, barIndex, &position))
            {
                std::array<bool, eighths> slotHit {};

                for (const auto s : reference->gridSteps)
                {
                    // Grid steps are sixteenths, two per eighth, whereas the off-grid slots below
                    // are thirty-seconds and divide by 4. Off-grid hits also weigh less, 0.55
                    // against 0.8 in the eighth and 0.7 against 1 in the hit count.
                    const auto slot = (size_t) std::clamp (s / 2, 0, eighths - 1);
                    bar.eighthWeight[slot] += 0.8f;
                    slotHit[slot] = true;
                    sums.hits += 1.0f;
                }

                for (const auto s : reference->offGridSlots)
                {
                    const auto slot = (size_t) std::clamp (s / 4, 0, eighths - 1);
                    bar.eighthWeight[slot] += 0.55f;
                    slotHit[slot] = true;
                    sums.hits += 0.7f;

                    if (s % 2 != 0)
                        sums.offSixteenth += 0.7f;
                }

                addWindows (sums, single, position, slotHit);
            }
        }

        // Leaving here also protects the divisions below, which all use the number of bars read.
        if (sums.used == 0)
            return bar;

        const auto u = (float) sums.used;
        bar.hasReference = true;

        for (auto& weight : bar.eighthWeight)
            weight /= u;

        bar.hitsPerBar = sums.hits / u;
        // A reference bar without hits still counts as used, so the hit sum can be zero and needs
        // its own guard.
        bar.offSixteenthShare = sums.hits > 0.0f ? sums.offSixteenth / sums.hits : 0.0f;
        bar.tripletWeight = sums.triplet / u;
        bar.burstWeight = sums.burst / u;
        bar.emptyEighthShare = (float) sums.empty / (8.0f * u);
        return bar;
    }

    //==============================================================================
    void generateTrapHiHatLane (LaneTrack& lane,
                                const PatternProject& project,
                                const TrapSubstyleProfile& profile,
                                const StyleControls& controls,
                                const BarRolePlan& plan,
                                RandomSource& rng)
    {
        lane.notes.clear();

        const auto pitch = laneDefaultNote (lane.type, hatFallbackNote);
        const auto n = std::max (1, project.settings.bars);
        const auto shape = trapLaneShapeProfile (profile.id);
        const auto id = profile.id;
        const auto level = trapHalfTimeLevel (project);
        const auto halfTimeFactor = level == 0 ? 1.0f : (level == 1 ? 0.82f : 0.68f);
        const auto& velocityRange = profile.hatVelocity;

        const auto s = trapStyleControl (controls, trapHiHatDensityControl, 0.55f, 1.55f);
        // Style control, substyle, project amount and half-time factor multiply freely, and the
        // shape's limits apply last. Everything derived from d below therefore stays within what
        // the shape permits.
        const auto d = std::clamp (s * profile.hatDensity * project.settings.densityAmount * halfTimeFactor, shape.hatDensityMin, shape.hatDensityMax);
        const auto e = tripletFactor[idIndex (id)];
        const auto f = chanceFactor[idIndex (id)];
        const auto a = trapStyleControl (controls, trapBounceControl, 0.65f, 1.5f);
        const auto curves = trapHatGrooveCurves (id, rng);

        // Sixteenths or eighths by the grid mode and the density; a lane density control well below
        // neutral thins to eighths, well above it fills to sixteenths. Half-time reads take eighths,
        // except RageTrap.
        int grid;

        // The three decisions run in rising priority. With s at 1.2 and mode 1 the second picks
        // sixteenths, but a half-time level then returns the grid to eighths unless the id is 3.
        // Mode 0 is not lifted by a high s.
        if (shape.hatGridMode == 0)
            grid = d > 0.56f ? ticksPerStep : eighthTicks;
        else if (shape.hatGridMode == 1)
            grid = d > 0.66f ? ticksPerStep : eighthTicks;
        else
            grid = ticksPerStep;

        if (s <= 0.85f)
            grid = eighthTicks;
        else if (s >= 1.18f && shape.hatGridMode != 0)
            grid = ticksPerStep;

        if (level != 0 && id != 3)
            grid = eighthTicks;

        const auto k = (0.9f + 0.1f * a) * f;
        const auto onEighthBase = 0.8f + 0.3f * d;
        const auto offEighthBase = 0.62f + 0.3f * d;
        // With d at 0.6 and a at 1 this is 0.05 + 0.06 = 0.11, or 0.15 in grid mode 2, before the
        // per-step factors.
        const auto ratchetBase = (0.86f + 0.14f * a) * (0.05f + 0.1f * d) + (shape.hatGridMode == 2 ? 0.04f : 0.0f);
        const auto size = 0.55f + 0.55f * d + 0.25f * (a - 1.0f);
        const auto [below, above] = smoothingRange (id);

        // Ratchets and pickups are soft ghost hits.
        auto ghostVelocity = [&]
        { return std::min ({ velocityRange.max, 72, std::max (28, rng.nextInt (35, 55)) }); };

        for (int h = 0; h < n; ++h)
        {
            const auto r = barRoleAt (plan, h);
            const auto R = trapHatReferenceBar (controls, h);
            const auto [E, D, H, G] = barFactors (R, h, r);
            const auto F = r == variationBar ? 0.42f : (r == endingBar ? 0.58f : 0.0f);
            const auto tripletBase = (0.03f + 0.07f * d) * e + (r == variationBar ? 0.05f : 0.0f);
            const auto budget = trapHatHitBudget (shape.hatGridMode, size, E, D);
            const auto barTick = h * ticksPerBar;
            const auto countBefore = lane.notes.size();
            int previous = -1; // velocity of the bar's previous main hit

            auto written = [&]
            { return (int) (lane.notes.size() - countBefore); };

            // The budget is tested before each step, and notes are placed from the front, so a
            // used-up budget leaves the end of the bar empty. One step can add a main hit, a
            // ratchet and a pickup, which may carry the count slightly past the limit.
            for (int K = 0; K < ticksPerBar && written() < budget; K += grid)
            {
                const auto m = std::clamp (K / eighthTicks, 0, eighths - 1);
                const auto onEighth = K % eighthTicks == 0;
                const auto sixteenth = K / ticksPerStep;
                const auto index = (size_t) curveIndex (m, r, h);
                // An eighth the reference never plays is damped to 0.84, one with weight 1 is
                // lifted to 1.12, and from 1.5 upward the lift stays at 1.26.
                const auto ref = R.hasReference ? std::clamp (0.84f + 0.28f * R.eighthWeight[(size_t) m], 0.76f, 1.26f) : 1.0f;

                auto c = onEighth ? onEighthBase : offEighthBase;

                if (r == variationBar)
                    c = (c + 0.06f) * k;
                else if (r == endingBar)
                    c = (c + (sixteenth >= 12 ? 0.08f * F : 0.0f)) * k;
                else
                    c = c * k;

                c *= curves.hitCurve[index] * ref * G;

                if (! onEighth)
                {
                    // With neutral lifts the second factor is 0.9, so off-eighth steps are thinned
                    // slightly even without a reference. D at 1.2 turns that into 1.05.
                    c *= std::clamp (E, 0.86f, 1.28f) * std::clamp (0.9f + 0.75f * (D - 1.0f), 0.82f, 1.22f);

                    if (R.hasReference && R.emptyEighthShare > 0.42f && R.eighthWeight[(size_t) m] < 0.22f)
                        c *= std::clamp (0.86f * H, 0.68f, 1.0f);

                    if (rng.nextFloat() < 0.07f)
                        c *= 0.4f;
                }

                // The clamp keeps some life in the pattern: a heavily damped step retains a chance
                // of 0.2 and a strong one can still rest. A rest skips the ratchet and pickup too,
                // and leaves the previous velocity unchanged.
                if (rng.nextFloat() > std::clamp (c, 0.2f, 0.99f))
                    continue;

                // Drawn for on-eighth steps as well, although the branch below replaces the value
                // there; dropping that draw would shift the random sequence.
                auto velocity = rng.nextInt (58, 84);

                if (onEighth)
                    velocity = rng.nextInt (85, 96);
                else
                    velocity -= 4;

                // The first main hit of a bar has nothing to follow, so it is free. Later eighths
                // may fall at most 2 below the previous hit, which keeps the pulse on top of the
                // steps between.
                if (previous >= 0)
                {
                    velocity = std::clamp (velocity, previous - below, previous + above);

                    if (onEighth)
                        velocity = std::max (velocity, previous - 2);
                }

                // The substyle range comes after the smoothing and so has the last word. The
                // stored value is the final one, so the next hit is compared with what was really
                // written.
                velocity = std::clamp (velocity, velocityRange.min, velocityRange.max);
                previous = velocity;

                auto lo = microLow[idIndex (id)];
                auto hi = microHigh[idIndex (id)];

                if (onEighth)
                {
                    lo = std::max (lo, -2);
                    hi = std::min (hi, 2);
                }

                // This comes after the eighth limits, so an ending bar can lean one tick later
                // even on an eighth. Id 4 starts at -4 to 6, becomes -2 to 2 on an eighth, then -2
                // to 3 here.
                if (r == endingBar)
                {
                    lo = std::max (lo, -2);
                    hi = std::min (hi + 1, 5);
                }

                addNoteAtTick (lane.notes, pitch, barTick + K + rng.nextInt (lo, hi), velocity, false, n, 1);

                // A 32nd ratchet behind the hit.
                auto ratchet = ratchetBase * curves.ratchetCurve[index] * std::clamp (0.35f * (D - 1.0f) + 0.9f * E, 0.7f, 1.32f);

                if (R.hasReference && R.emptyEighthShare > 0.5f && R.eighthWeight[(size_t) m] < 0.24f)
                    ratchet *= 0.74f;

                if (std::clamp (ratchet, 0.01f, 0.26f) > rng.nextFloat())
                    addNoteAtTick (lane.notes, pitch, barTick + K + thirtySecondTicks, ghostVelocity(), true, n, 1);

                // A pickup on the triplet grid.
                auto pickup = tripletBase * curves.tripletCurve[index] * std::clamp (0.88f + 0.26f * R.tripletWeight + 0.55f * (G - 1.0f), 0.72f, 1.34f);

                if (R.hasReference && R.emptyEighthShare > 0.54f && R.tripletWeight < 0.12f)
                    pickup *= 0.7f;

                if (std::clamp (pickup, 0.0f, 0.24f) > rng.nextFloat())
                {
                    // Moves one triplet on and rounds to the triplet grid counted from the bar
                    // start: step 0 gives slot 1 at tick 160, and step 480 gives slot 4 at 640.
                    // Halves round up, so step 240 goes to slot 3.
                    const auto tripletSlot = (int) std::lround ((double) (K + tripletTicks) / tripletTicks);
                    addNoteAtTick (lane.notes, pitch, barTick + tripletTicks * tripletSlot, ghostVelocity(), true, n, 1);
                }
            }

            // An eighth grid ends at sixteenth 14, so this gives an ending bar a strong hit on its
            // last sixteenth as a lead into the next bar. It has to fit the budget and gets no
            // timing offset.
            if (r == endingBar && written() < budget)
                addNoteAtTick (lane.notes, pitch, barTick + 15 * ticksPerStep, std::clamp (rng.nextInt (85, 96), velocityRange.min, velocityRange.max), false, n, 1);
        }
    }
} // namespace dsg
