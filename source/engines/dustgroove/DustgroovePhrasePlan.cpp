/*
 * Decides the musical plan of a pattern before notes are shaped: groove mode, a role for each bar,
 * and per-bar levels and permissions. The references and the profile set the energy and the groove
 * weights; energy and density then drive the chances in the phrase plan, and each role shifts the
 * levels of its bar context. The random source is passed along by reference and the number of
 * draws can depend on earlier outcomes, so reordering calls or draws changes the result for a
 * given seed. A separate hash of seed and bar adds jitter without using up draws.
 */
#include "engines/dustgroove/DustgrooveEngine.h"

#include <algorithm>
#include <array>

namespace dsg
{
    namespace
    {
        // Phrase-plan constants A..F of a substyle id.
        struct PhraseConstants
        {
            // In buildDustgroovePhrasePlan, a is the base chance of a variation in the second bar,
            // b and d those of support and variation in later bars, c that of an ending on a
            // fourth bar, while e and f are blended into the first support chance.
            float a, b, c, d, e, f;
        };

        PhraseConstants phraseConstantsOf (int profileId) noexcept
        {
            // Ids without a row of their own share the default row, so an unknown id still yields
            // a usable plan.
            switch (profileId)
            {
                case 1:
                    return { 0.48f, 0.22f, 0.28f, 0.20f, 0.30f, 0.34f };
                case 2:
                    return { 0.78f, 0.42f, 0.44f, 0.56f, 0.10f, 0.16f };
                case 5:
                    return { 0.74f, 0.34f, 0.58f, 0.34f, 0.08f, 0.16f };
                case 6:
                    return { 0.44f, 0.16f, 0.30f, 0.14f, 0.34f, 0.30f };
                case 7:
                    return { 0.36f, 0.12f, 0.24f, 0.12f, 0.44f, 0.40f };
                default:
                    return { 0.70f, 0.30f, 0.36f, 0.30f, 0.08f, 0.18f };
            }
        }

        // Bar-context constants P0..P7 of a substyle id.
        std::array<float, 8> barConstantsOf (int profileId) noexcept
        {
            // The positions are read by index in buildDustgrooveBarContexts: energy, hat density,
            // percussion density, swing, snare push, hat drive, hat accent and sparseness, in that
            // order. Swapping two values compiles but moves them to another level.
            switch (profileId)
            {
                case 1:
                    return { 0.36f, 0.58f, 0.46f, 0.60f, 0.66f, 0.38f, 0.50f, 0.16f };
                case 2:
                    return { 0.34f, 0.76f, 0.72f, 0.70f, 0.58f, 0.34f, 0.34f, 0.06f };
                case 5:
                    return { 0.58f, 0.66f, 0.50f, 0.59f, 0.58f, 0.26f, 0.18f, 0.08f };
                case 6:
                    return { 0.48f, 0.46f, 0.28f, 0.55f, 0.72f, 0.34f, 0.82f, 0.22f };
                case 7:
                    return { 0.32f, 0.42f, 0.22f, 0.56f, 0.70f, 0.58f, 0.46f, 0.34f };
                default:
                    return { 0.48f, 0.66f, 0.34f, 0.57f, 0.48f, 0.22f, 0.18f, 0.08f };
            }
        }

        // Stateless per-bar jitter in -0.09..0.09, keyed by the project seed, a salt and the bar.
        float barHashJitter (int seed, int salt, int bar) noexcept
        {
            constexpr std::uint32_t multiplier = 1103515245u;
            constexpr std::uint32_t increment = 12345u;
            // Unsigned arithmetic makes overflow wrap, where signed overflow would be undefined; a
            // negative seed converts cleanly too. Seed, salt and bar all zero give 12345,
            // remainder 345, and so a jitter of about -0.028.
            const auto x = ((std::uint32_t) seed + (std::uint32_t) salt + 31u * (std::uint32_t) bar) * multiplier + increment;
            return ((float) (x % 1000u) / 999.0f - 0.5f) * 0.18f;
        }

        // Values of the project's tempoInterpretation setting. Any other value takes the automatic
        // branch in halfTimeLevel and in the swing bias of the bar contexts.
        constexpr int tempoOriginal = 1;
        constexpr int tempoHalfTimeAware = 2;
    } // namespace

    float phraseRoleWeight (int phraseRole) noexcept
    {
        switch (phraseRole)
        {
            case phraseVariation:
                return 0.35f;
            case phraseSupport:
                return 0.6f;
            case phraseEnding:
                return 0.75f;
            default:
                return 0.0f;
        }
    }

    // Returns 0, 1 or 2. At 130 BPM the original interpretation gives 0, the half-time-aware one 2
    // and the automatic one 1; the half-time-aware one never gives 0.
    int halfTimeLevel (const PatternProject& project) noexcept
    {
        const auto interpretation = project.settings.tempoInterpretation;

        if (interpretation == tempoOriginal)
            return 0;

        const auto bpm = clampf (project.settings.bpm, 40.0f, 240.0f);

        if (interpretation == tempoHalfTimeAware)
            return bpm >= 126.0f ? 2 : 1;

        return bpm >= 140.0f ? 2 : (bpm >= 120.0f ? 1 : 0);
    }

    float grooveModeHatFactor (int grooveMode) noexcept
    {
        // Mode 0 and any unlisted mode return the neutral factor 1.
        switch (grooveMode)
        {
            case 1:
                return 0.72f;
            case 2:
                return 0.86f;
            default:
                return 1.0f;
        }
    }

    // Reads only the first bar of each valid reference input and pools the counts over all inputs,
    // so an input with many hits weighs more in the hit shares than one with few.
    DustgrooveReferenceSummary summarizeDustgrooveReferences (const PatternProject& project)
    {
        const auto& controls = project.styleControls;
        int hatInputs = 0, kickInputs = 0;
        int total = 0, onGrid = 0, offGrid = 0, empty = 0;
        int kickHits = 0, lateKicks = 0;

        if (controls.hatReferenceSet.valid)
        {
            for (const auto& input : controls.hatReferenceSet.inputs)
            {
                if (! input.valid || input.bars.empty())
                    continue;

                ++hatInputs;
                // Eight slots of two steps each. Hits on steps 0, 1 and 4 mark slots 0 and 2 and
                // leave six empty; they also count as two on the grid and one off it.
                std::array<bool, 8> marked {};

                for (const auto& hit : input.bars.front().notes)
                {
                    // The clamp folds ticks before or beyond the bar onto step 0 or 15, which
                    // keeps the slot index below within 0 to 7.
                    const auto position = std::clamp (hit.tick / ticksPerStep, 0, 15);
                    marked[(size_t) (position / 2)] = true;
                    ++total;

                    if (position % 4 == 0)
                        ++onGrid;
                    else
                        ++offGrid;
                }

                // A valid input whose first bar has no notes adds all eight slots here.
                empty += (int) std::count (marked.begin(), marked.end(), false);
            }
        }

        if (controls.kickReferenceSet.valid)
        {
            for (const auto& input : controls.kickReferenceSet.inputs)
            {
                if (! input.valid || input.bars.empty())
                    continue;

                ++kickInputs;
                const auto& hits = input.bars.front().hits;
                kickHits += (int) hits.size();
                lateKicks += (int) std::count_if (hits.begin(), hits.end(), [] (const KickStepHit& h)
                                                  { return h.step >= 11; });
            }
        }

        DustgrooveReferenceSummary summary;

        // With no usable input the summary goes back without valid being set, and chooseGrooveMode
        // then leaves its energy and weights unbiased.
        if (hatInputs == 0 && kickInputs == 0)
            return summary;

        summary.valid = true;

        // Each share is computed only when its divisor is above zero. A summary from kick
        // references alone is still valid, with the hat shares left at their defaults.
        if (total > 0)
        {
            summary.onGridShare = (float) onGrid / (float) total;
            summary.offGridShare = (float) offGrid / (float) total;
        }

        if (hatInputs > 0)
            summary.emptySlotShare = (float) empty / (float) (8 * hatInputs);

        if (kickHits > 0)
            summary.lateKickShare = (float) lateKicks / (float) kickHits;

        return summary;
    }

    // Sets busy, bar energy and groove mode. Energy and the busy weighting use the busy state
    // taken from the profile; the random change further down alters only the returned flag.
    DustgrooveGrooveDecision DustgrooveEngine::chooseGrooveMode (const PatternProject& project,
                                                                 const DustgrooveSubstyleProfile& profile,
                                                                 RandomSource& rng) const
    {
        constexpr int busyTempoReference = 150;

        DustgrooveGrooveDecision decision;
        decision.busy = profile.tempoReference >= busyTempoReference;
        const auto busyAtStart = decision.busy;
        const auto s = summarizeDustgrooveReferences (project);

        // A busy profile with busyEnergy 0.5 and baseEnergy 0.5, density 0.5 and no references
        // gives 0.08 + 0.5 = 0.58. References can move this by at most 0.08 either way.
        decision.barEnergy = clampf ((busyAtStart ? profile.busyEnergy * 0.16f : 0.0f) + profile.baseEnergy
                                         + (project.settings.densityAmount - 0.5f) * 0.1f
                                         + (s.valid ? (s.offGridShare - s.onGridShare) * 0.08f : 0.0f),
                                     0.15f,
                                     0.75f);

        std::array<float, 3> w {};

        // The floor keeps each mode selectable even when its profile weight is zero, and keeps the
        // total passed to the weighted choice positive.
        for (size_t i = 0; i < w.size(); ++i)
            w[i] = std::max (profile.grooveModeWeights[i], 0.01f);

        if (busyAtStart)
        {
            w[0] *= 0.92f;
            w[1] *= 1.28f;
            w[2] *= 1.14f;
        }

        if (s.valid)
        {
            // The more hits lie on the grid, the likelier mode 0: a share of 0.5 multiplies its
            // weight by 1.09, and a share of 1 would give 1.30 but is held at 1.28.
            w[0] *= clampf (s.onGridShare * 0.42f + 0.88f, 0.78f, 1.28f);
            w[1] *= clampf (s.emptySlotShare * 0.36f + 0.92f, 0.78f, 1.24f);
            w[2] *= clampf (s.offGridShare * 0.28f + 0.9f, 0.78f, 1.22f);

            // The draw happens only when all three conditions hold, so the weighted choice below
            // sees a different random state in that case.
            if (s.emptySlotShare > 0.5f && s.onGridShare < 0.3f && ! decision.busy)
                decision.busy = rng.nextFloat() < 0.42f;
        }

        decision.grooveMode = rng.weightedChoice ({ (double) w[0], (double) w[1], (double) w[2] });
        return decision;
    }

    // Returns one role per bar, at least one. The first bar remains a statement and, in longer
    // plans, the last is an ending; neither uses a draw.
    DustgroovePhrasePlan buildDustgroovePhrasePlan (int bars, float energy, int profileId, float density, RandomSource& rng)
    {
        const auto n = std::max (1, bars);
        DustgroovePhrasePlan plan ((size_t) n, phraseStatement);

        if (n == 1)
            return plan;

        const auto e = clampf (energy, 0.0f, 1.0f);
        const auto d = clampf (density, 0.0f, 1.0f);
        const auto k = phraseConstantsOf (profileId);

        // With the default row and energy and density both 0.5, the chances are 0.81 for pVar1,
        // 0.4 for pSup, 0.48 for pEnd, 0.4 for pVarM and 0.16 for pSupM.
        const auto pVar1 = k.a + 0.22f * e - (d < 0.4f ? 0.08f : 0.0f);
        const auto pSup = k.b + 0.2f * e + (d > 0.65f ? 0.08f : 0.0f);
        const auto pEnd = k.c + 0.24f * e;
        const auto pVarM = k.d + 0.2f * e;
        const auto pSupM = ((d > 0.68f ? 0.12f : 0.0f) + k.f) * 0.8f + ((d < 0.45f ? 0.1f : -0.04f) + k.e) * 0.4f;

        // Each rule either assigns a role or, when its chance test fails, falls through to the next.
        for (int i = 0; i < n; ++i)
        {
            auto& role = plan[(size_t) i];

            if (i == 0)
                continue;

            // Tested before the random rules, so a two-bar plan ends on its second bar instead of
            // trying it as a variation.
            if (i == n - 1)
            {
                role = phraseEnding;
                continue;
            }

            // When this fails, bar 1 meets no other rule and stays a statement.
            if (i == 1 && rng.nextFloat() < clampf (pVar1, 0.02f, 0.96f))
            {
                role = phraseVariation;
                continue;
            }

            if ((i + 1) % 4 == 0 && rng.nextFloat() < clampf (pEnd, 0.04f, 0.95f))
            {
                role = phraseEnding;
                continue;
            }

            // Each test draws a new number, so later chances apply only to what is left. With
            // 0.16, 0.4 and 0.4 the bar is support about 36 percent of the time, variation 34 and
            // statement 30.
            if (i >= 2)
            {
                if (rng.nextFloat() < clampf (pSupM, 0.03f, 0.86f))
                    role = phraseSupport;
                else if (rng.nextFloat() < clampf (pVarM, 0.04f, 0.92f))
                    role = phraseVariation;
                else if (rng.nextFloat() < clampf (pSup, 0.03f, 0.9f))
                    role = phraseSupport;
            }
        }

        return plan;
    }

    // Builds one context per entry of the phrase plan, while barCount comes from the project
    // settings. Each bar takes exactly two draws, first the shared jitter and then the sparse
    // threshold.
    DustgrooveBarContexts buildDustgrooveBarContexts (const PatternProject& project,
                                                      const DustgrooveSubstyleProfile& profile,
                                                      const DustgroovePhrasePlan& phrasePlan,
                                                      bool busy,
                                                      RandomSource& rng)
    {
        constexpr int energySalt = 51, liftSalt = 85, driveSalt = 119, accentSalt = 187;

        DustgrooveBarContexts result;
        result.barCount = std::max (1, project.settings.bars);
        result.busy = busy;
        result.contexts.reserve (phrasePlan.size());

        const auto p = barConstantsOf (profile.id);
        const auto id = profile.id;
        const auto seed = project.settings.seed;
        const auto d = clampf (project.settings.densityAmount, 0.0f, 1.0f);
        const auto dens = (d - 0.5f) * 0.22f;
        const auto dens2 = dens * 1.2f;

        const auto interpretation = project.settings.tempoInterpretation;
        const auto t = interpretation == tempoHalfTimeAware ? 0.14f
                       : interpretation == tempoOriginal    ? -0.04f
                                                            : (busy ? 0.08f : 0.0f);

        const auto isRussian = id == dustgrooveRussianUndergroundId;
        const auto isLofi = id == dustgrooveLofiRapId;

        for (size_t index = 0; index < phrasePlan.size(); ++index)
        {
            const auto i = (int) index;
            const auto r = phrasePlan[index];
            // Role bias that each level scales for itself: endings push up, support bars pull
            // down.
            const auto g = r == phraseVariation ? 0.08f : r == phraseSupport ? -0.1f
                                                      : r == phraseEnding    ? 0.16f
                                                                             : 0.0f;
            const auto ending = r == phraseEnding;

            DustgrooveBarContext c;
            c.bar = i;
            c.phraseRole = r;

            // One jitter value, within about 0.15 either way, feeds energy, hat density,
            // percussion and snare push, so these rise and fall together in a bar.
            const auto j = rng.nextFloat() * 0.12f - 0.06f + barHashJitter (seed, energySalt, i);
            // For an ending in the default row with density 0.5 and no jitter: 0.128 + 0.48 =
            // 0.608.
            c.energy = clampf (g * 0.8f + p[0] + dens + j * 0.5f, 0.08f, 0.96f);
            c.hatDensity = clampf (g * 0.55f + p[1] + dens2 + j * 0.7f, 0.05f, 0.98f);
            c.percDensity = clampf (g * 0.5f + p[2] + j * 0.8f, 0.04f, 0.95f);
            c.swingFeel = clampf (p[3] * 0.2f + clampf (profile.swingPercent / 100.0f, 0.44f, 0.72f) + t + profile.swingFeelOffset + g * 0.35f, 0.35f, 0.86f);
            c.snarePush = clampf (g * 0.4f + p[4] + t * 0.45f + j * 0.3f, 0.08f, 0.95f);
            // The jitter shrinks to about 0.02 here, so lift stays near 0.78 in endings and near
            // 0.28 elsewhere, clear of the thresholds that test it.
            c.openHatLift = clampf ((ending ? 0.78f : 0.28f) + barHashJitter (seed, liftSalt, i) * 0.22f, 0.0f, 1.0f);
            c.hatDrive = clampf (g * 0.24f + p[5] + t * 0.25f + barHashJitter (seed, driveSalt, i), 0.05f, 0.96f);
            c.hatAccent = clampf (g * 0.18f + p[6] + barHashJitter (seed, accentSalt, i), 0.0f, 1.0f);

            // In the default row, a support bar at index 2 of eight with density 0.4 reaches 0.2 +
            // 0.08 + 0.12 + 0.08 = 0.48. The threshold below lies between 0.39 and 0.51, so that
            // bar turns sparse when the draw is below 0.75.
            const auto a = (r == phraseSupport ? 0.2f : 0.0f) + p[7] + (ending ? -0.08f : 0.0f) + (d < 0.45f ? 0.12f : -0.04f)
                           + (result.barCount >= 8 && i % 4 == 2 ? 0.08f : 0.0f);
            c.sparse = clampf (a, 0.0f, 0.9f) > clampf (rng.nextFloat() * 0.12f - 0.06f + 0.45f, 0.1f, 0.8f);
            // Set for sparse bars as well, so addMissingBeats can still restore their snares.
            c.backbeat = c.snarePush > 0.34f;

            // Sparse bars skip this block and leave the permissions at their defaults.
            if (! c.sparse)
            {
                const auto rideThreshold = id == dustgrooveDustyId ? 0.42f : id == dustgrooveJazzyId ? 0.34f
                                                                                                     : 0.62f;
                c.rideAllowed = profile.grooveModeWeights[1] > 0.08f && (ending || c.hatDensity > rideThreshold) && ! isRussian && ! isLofi;
                c.openHatAllowed = (ending || c.openHatLift > 0.52f || c.hatDensity > 0.66f) && ! isRussian;
                c.percAllowed = (r != phraseSupport || d > 0.58f) && c.percDensity > 0.2f;
                c.ghostKickAllowed = c.energy > 0.4f && ! isLofi;
                c.clapGhostAllowed = ! isRussian && ! isLofi && (c.backbeat || ending);
            }

            result.contexts.push_back (c);
        }

        // An empty plan would divide by zero, so the mean then keeps its default.
        if (! result.contexts.empty())
        {
            float sum = 0.0f;

            for (const auto& c : result.contexts)
                sum += c.hatDensity;

            result.meanHatDensity = sum / (float) result.contexts.size();
        }

        return result;
    }

    // The pointer refers into the caller's vector and stays valid only while that vector is
    // neither destroyed nor reallocated. Callers test for null to recognise a step outside the
    // planned bars.
    const DustgrooveBarContext* barContextAt (const std::vector<DustgrooveBarContext>& barContexts, int bar)
    {
        if (bar < 0 || bar >= (int) barContexts.size())
            return nullptr;

        return &barContexts[(size_t) bar];
    }
} // namespace dsg
