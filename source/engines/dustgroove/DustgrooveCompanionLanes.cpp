/*
 * Writes the lanes that accompany the main drums: claps behind the snare, ghost kicks before the
 * kick, open hats on hat steps, free percussion and crashes. The snare, kick and hat lanes must
 * hold their notes first, because the generators walk them and roll a chance for each note. A lane
 * is generated, filtered by the activation plan and, except for ghost kicks, then thinned.
 * Reference inputs do not supply notes; their per-bar shares only scale the chances. The ride is
 * just emptied here, and LofiRap gets one more thinning at the end.
 */
#include "engines/dustgroove/DustgrooveCompanionLanes.h"
#include "engines/dustgroove/DustgrooveArithmetic.h"
#include "engines/dustgroove/DustgrooveCoreLanes.h"
#include "engines/dustgroove/DustgrooveTemplates.h"

#include <algorithm>
#include <array>

namespace dsg
{
    namespace
    {
        // A slot spans two steps, so a slot index is the step divided by 2.
        constexpr int eighthSlots = 8;
        constexpr int cymbalPitch = 49;

        // Style multipliers the companions read.
        constexpr size_t openHatMultiplier = 2;
        constexpr size_t clapMultiplier = 7;
        constexpr size_t ghostKickMultiplier = 8;
        constexpr size_t percMultiplier = 16;
        constexpr size_t layerMultiplier = 22;

        // The bar of a reference input that serves pattern bar `bar` (inputs loop over their bar count),
        // or -1 when the input has no such bar.
        template <typename Input>
        int referenceBarIndex (const Input& input, int bar)
        {
            const auto count = (int) input.bars.size();
            // The loop length is the declared bar count, or the stored bars when none is declared.
            // With 4 declared and 2 stored, pattern bar 5 maps to index 1, while bar 6 maps to 2
            // and gives -1. The double modulo also brings a negative bar into range.
            const auto m = std::max (1, input.barCount > 0 ? input.barCount : count);
            const auto index = ((bar % m) + m) % m;
            return index < count ? index : -1;
        }

        // Hat counts of one pattern bar over the usable hat reference inputs.
        struct HatBarCounts
        {
            // Counts only inputs that have the requested bar, so 0 means there is no hat reference
            // for it.
            int inputs = 0;
            int hats = 0;
            int odd = 0; // on an odd 16th position
            int offBeat = 0; // off the quarter positions
            int emptySlots = 0; // eighth slots without a hat, summed over the inputs
        };

        HatBarCounts countHatReferenceBar (const StyleControls& controls, int bar)
        {
            HatBarCounts counts;
            const auto& set = controls.hatReferenceSet;

            if (! set.valid)
                return counts;

            for (const auto& input : set.inputs)
            {
                if (! input.valid || input.bars.empty())
                    continue;

                const auto index = referenceBarIndex (input, bar);

                if (index < 0)
                    continue;

                // An input whose bar holds no notes still counts and adds eight empty slots, so
                // silence in a reference has an effect.
                ++counts.inputs;
                std::array<bool, eighthSlots> marked {};

                for (const auto& note : input.bars[(size_t) index].notes)
                {
                    // A note past the end of the bar is counted on the last step. Step 5 is both
                    // odd and off-beat, step 6 is off-beat only and step 4 is neither.
                    const auto s = clampi (note.tick / ticksPerStep, 0, stepsPerBar - 1);
                    marked[(size_t) (s / 2)] = true;
                    ++counts.hats;
                    counts.odd += s % 2 == 1 ? 1 : 0;
                    counts.offBeat += s % 4 != 0 ? 1 : 0;
                }

                // The marks are fresh for each input, and two hats in one slot fill it once.
                counts.emptySlots += (int) std::count (marked.begin(), marked.end(), false);
            }

            return counts;
        }

        // An empty whole gives 0, so bars without hits need no test at the callers.
        float share (int part, int whole) noexcept { return whole > 0 ? (float) part / (float) whole : 0.0f; }

        LaneTrack* qualifyingLane (PatternProject& project, int laneType, const DustgrooveLaneTypes& touched)
        {
            auto* lane = findLaneTrack (project, laneType);
            const auto qualifies = lane != nullptr && touched.count (laneType) != 0 && ! lane->locked && lane->enabled;
            return qualifies ? lane : nullptr;
        }

        // Keeps each note with one draw, u <= keep; notes the predicate spares stay without a draw.
        template <typename Spared>
        void thinLane (LaneTrack& lane, float keep, RandomSource& rng, Spared spared)
        {
            auto& notes = lane.notes;
            std::vector<NoteEvent> kept;
            kept.reserve (notes.size());

            for (const auto& note : notes)
                if (spared (note) || rng.nextFloat() <= keep)
                    kept.push_back (note);

            notes = std::move (kept);
        }

        bool sparesNone (const NoteEvent&) noexcept { return false; }

        // Returns the raw control value; the callers clamp it to their own range before using it.
        float multiplier (const StyleControls& controls, size_t index) noexcept { return controls.styleMultipliers[index]; }

        // LofiRap's closing thinning: each note stays when u >= the lane's rate.
        void thinLofiCompanions (PatternProject& project, RandomSource& rng)
        {
            struct Rate
            {
                int laneType;
                float dropBelow;
            };

            // The rates are shares to drop, not to keep: 0.65 leaves about 35 of 100 clap notes.
            // This comes on top of the thinning each lane has already had.
            constexpr std::array<Rate, 4> rates { { { LaneType::ClapGhost, 0.65f }, { LaneType::GhostKick, 0.55f }, { LaneType::OpenHat, 0.62f }, { LaneType::Perc, 0.6f } } };

            for (const auto& rate : rates)
            {
                auto* lane = findLaneTrack (project, rate.laneType);

                // A locked lane is skipped: thinned on every Generate it would wear away to nothing.
                if (lane == nullptr || lane->locked)
                    continue;

                auto& notes = lane->notes;
                std::vector<NoteEvent> kept;
                kept.reserve (notes.size());

                for (const auto& note : notes)
                    if (rng.nextFloat() >= rate.dropBelow)
                        kept.push_back (note);

                notes = std::move (kept);
            }
        }
    } // namespace

    //==============================================================================
    BarGrooveReferenceSummary summarizeBarGrooveReferences (const StyleControls& controls, int bar)
    {
        // The summary is valid as soon as either hats or kicks have a reference for the bar. The
        // kind that is absent then contributes shares of 0.
        const auto hats = countHatReferenceBar (controls, bar);
        int kickInputs = 0, kicks = 0, offBeatKicks = 0;
        const auto& kickSet = controls.kickReferenceSet;

        if (kickSet.valid)
        {
            for (const auto& input : kickSet.inputs)
            {
                if (! input.valid || input.bars.empty())
                    continue;

                const auto index = referenceBarIndex (input, bar);

                if (index < 0)
                    continue;

                ++kickInputs;
                const auto& hits = input.bars[(size_t) index].hits;
                kicks += (int) hits.size();
                // A kick is off-beat here on any step except 0 and 8, so one on step 4 counts,
                // unlike a hat on that step.
                offBeatKicks += (int) std::count_if (hits.begin(), hits.end(), [] (const KickStepHit& h)
                                                     { return h.step != 0 && h.step != 8; });
            }
        }

        BarGrooveReferenceSummary summary;

        if (hats.inputs == 0 && kickInputs == 0)
            return summary;

        summary.valid = true;
        summary.hatOddShare = share (hats.odd, hats.hats);
        summary.kickOffbeatShare = share (offBeatKicks, kicks);
        // Empty slots are summed over the inputs, so the divisor grows with them: 6 empty slots
        // over two inputs give 6 / 16 = 0.375.
        summary.hatEmptySlotShare = share (hats.emptySlots, hats.inputs * eighthSlots);
        return summary;
    }

    // Looks at hats alone, so a kick reference does not make it valid. Its off-beat share measures
    // steps off the quarters: hats on all eight eighths give 4 / 8 = 0.5, although their odd share
    // is 0.
    HatReferenceBarSummary summarizeHatReferenceBar (const StyleControls& controls, int bar)
    {
        const auto hats = countHatReferenceBar (controls, bar);
        HatReferenceBarSummary summary;

        if (hats.inputs == 0)
            return summary;

        summary.valid = true;
        summary.offBeatShare = share (hats.offBeat, hats.hats);
        summary.emptyEighthShare = share (hats.emptySlots, hats.inputs * eighthSlots);
        return summary;
    }

    //==============================================================================
    void DustgrooveEngine::generateCompanionLanes (PatternProject& project,
                                                   const DustgrooveSubstyleProfile& profile,
                                                   const DustgroovePhrasePlan& phrasePlan,
                                                   const DustgrooveActivationPlan& activation,
                                                   RandomSource& rng,
                                                   const DustgrooveLaneTypes& touched) const
    {
        const auto& controls = project.styleControls;

        if (auto* clap = qualifyingLane (project, LaneType::ClapGhost, touched))
        {
            // The generator clears the lane itself, so without a snare lane the old claps stay in
            // place.
            if (const auto* snare = findLaneTrack (project, LaneType::Snare))
            {
                generateDustgrooveClapGhostLane (*clap, *snare, profile, controls, phrasePlan, rng);
                filterLaneByActivation (*clap, activation, activatesClapGhost);
                // Both multipliers at 1 give a keep rate of 0.78, and high settings stop at 1.
                // Ghosts are spared, so this thins the layered claps and leaves the few ghost
                // claps of the classic substyle alone.
                const auto keep = clampf (clampf (multiplier (controls, layerMultiplier), 0.65f, 1.5f) * clampf (multiplier (controls, clapMultiplier), 0.5f, 1.6f) * 0.78f, 0.2f, 1.0f);
                thinLane (*clap, keep, rng, [] (const NoteEvent& n)
                          { return n.isGhost; });
            }
        }

        if (auto* ghostKick = qualifyingLane (project, LaneType::GhostKick, touched))
        {
            if (const auto* kick = findLaneTrack (project, LaneType::Kick))
            {
                // The multiplier acts on the chance inside the generator, which is why this lane
                // has no thinning step afterwards.
                const auto amount = clampf (multiplier (controls, ghostKickMultiplier), 0.5f, 1.6f) * project.settings.densityAmount;
                generateDustgrooveGhostKickLane (*ghostKick, *kick, profile, controls, amount, phrasePlan, rng);
                filterLaneByActivation (*ghostKick, activation, activatesGhostKick);
            }
        }

        if (auto* openHat = qualifyingLane (project, LaneType::OpenHat, touched))
        {
            if (const auto* hat = findLaneTrack (project, LaneType::HiHat))
            {
                generateDustgrooveOpenHatLane (*openHat, *hat, project, profile, controls, phrasePlan, rng);
                filterLaneByActivation (*openHat, activation, activatesOpenHat);
                // Thinning can only remove notes, so a multiplier of 1 or more changes nothing,
                // while 0.6 keeps about six open hats in ten.
                thinLane (*openHat, clampf (clampf (multiplier (controls, openHatMultiplier), 0.5f, 1.6f), 0.2f, 1.0f), rng, sparesNone);
            }
        }

        if (auto* perc = qualifyingLane (project, LaneType::Perc, touched))
        {
            generateDustgroovePercLane (*perc, project, profile, controls, phrasePlan, rng);
            filterLaneByActivation (*perc, activation, activatesPerc);
            thinLane (*perc, clampf (clampf (multiplier (controls, percMultiplier), 0.5f, 1.6f), 0.18f, 1.0f), rng, sparesNone);
        }

        // The ride is written by the hat and ride balance.
        if (auto* ride = findLaneTrack (project, LaneType::Ride); ride != nullptr && touched.count (LaneType::Ride) != 0 && ! ride->locked)
            ride->notes.clear();

        if (auto* cymbal = findLaneTrack (project, LaneType::Cymbal); cymbal != nullptr && touched.count (LaneType::Cymbal) != 0 && ! cymbal->locked)
        {
            // Clearing comes before the enabled test, so a disabled lane loses its old crashes and
            // gets no new ones.
            cymbal->notes.clear();

            if (cymbal->enabled)
            {
                constexpr int crashLength = 2;
                constexpr int crashVelocityLift = 6;
                constexpr int crashVelocityCeiling = 120;
                const auto velocity = std::min (profile.openHatVelocity.max + crashVelocityLift, crashVelocityCeiling);

                for (int bar = 0; bar < std::max (1, project.settings.bars); ++bar)
                {
                    const auto* record = activationForBar (activation, bar);

                    // A crash needs an explicit record, whereas the ride in the balance pass also
                    // plays in bars without one.
                    if (record != nullptr && record->cymbal)
                    {
                        // The crash sits on the last step of the bar and lasts two steps, so it
                        // rings over the bar line into the next bar.
                        auto crash = makeLaneNote (cymbalPitch, stepsPerBar * bar + stepsPerBar - 1, velocity, 0, false);
                        crash.length = crashLength;
                        cymbal->notes.push_back (crash);
                    }
                }
            }
        }

        // Runs last because it thins the notes that the steps above have just written.
        if (profile.id == dustgrooveLofiRapId)
            thinLofiCompanions (project, rng);
    }

    //==============================================================================
    void generateDustgrooveClapGhostLane (LaneTrack& clapLane,
                                          const LaneTrack& snareLane,
                                          const DustgrooveSubstyleProfile& profile,
                                          const StyleControls& styleControls,
                                          const DustgroovePhrasePlan& phrasePlan,
                                          RandomSource& rng)
    {
        constexpr int clapFallbackNote = 39;
        constexpr float feelEnergy = 0.5f;

        auto& notes = clapLane.notes;
        notes.clear();

        const auto pitch = dustgrooveLaneNote (LaneType::ClapGhost, clapFallbackNote);
        const auto& velocity = profile.clapVelocity;
        const auto c = profile.clapMicroMax;
        // The two bounds keep the range in order and above zero: a profile value of 10 gives 5 to
        // 10, and 0 gives 2 to 4.
        const auto m1 = std::max (2, c / 2);
        const auto m2 = std::max (4, c);
        const auto id = profile.id;
        const auto& feel = chooseDustgrooveFeelTemplate (id, feelEnergy, rng);

        if (id != dustgrooveClassicId)
        {
            // A clap layered on every snare hit, a few ticks behind it.
            for (const auto& snare : snareLane.notes)
            {
                const auto bar = barOfStep (snare.step);
                const auto r = summarizeBarGrooveReferences (styleControls, bar);
                const auto w = phraseRoleWeight (phraseRoleAt (phrasePlan, bar));
                auto f = clampf (feel.clapLayerWeight * profile.clapLayerScale + w * 0.12f, 0.25f, 1.0f);

                // With a base chance of 0.66, RussianUnderground drops to 0.52 and does not go
                // below 0.45 here, while LofiRap is cut to 0.58.
                if (id == dustgrooveRussianUndergroundId)
                    f = std::max (f - 0.14f, 0.45f);
                else if (id == dustgrooveLofiRapId)
                    f = std::min (f, 0.58f);

                // Both shares at 0.5 give 0.1 + 0.88 + 0.07 = 1.05. The factor comes after the
                // substyle limits, so a strong reference can lift LofiRap above 0.58.
                if (r.valid)
                    f = f * clampf (r.kickOffbeatShare * 0.2f + 0.88f + r.hatOddShare * 0.14f, 0.78f, 1.18f);

                if (rng.nextFloat() <= f)
                {
                    const auto v = rng.nextInt (velocity.min, velocity.max);
                    // The snare's own offset is added, so the clap stays behind a snare that is
                    // itself early or late.
                    const auto micro = rng.nextInt (m1, m2) + snare.microOffset;
                    notes.push_back (makeLaneNote (pitch, snare.step, v, micro, false));
                }
            }

            return;
        }

        // Classic: a few ghost claps, one per four bars at most.
        auto count = std::max (1, (int) phrasePlan.size());

        // Snares can lie beyond the plan, so the bar count is widened to cover them: one in bar
        // index 4 makes it at least 5.
        for (const auto& snare : snareLane.notes)
            count = std::max (count, barOfStep (snare.step) + 1);

        // Rounds up, so 4 bars allow one ghost clap and 5 allow two. The loop goes in pattern
        // order, which lets an early bar use up the allowance before a later ending.
        const auto limit = std::max (1, (count + 3) / 4);
        int placed = 0;

        for (int bar = 0; bar < count && placed < limit; ++bar)
        {
            const auto r = summarizeBarGrooveReferences (styleControls, bar);
            const auto role = phraseRoleAt (phrasePlan, bar);
            const auto ending = role == phraseEnding;
            auto chance = ending ? 0.26f : role == phraseVariation ? 0.1f
                                       : role == phraseSupport     ? 0.08f
                                                                   : 0.035f;

            // Only 40 percent of the reference factor takes effect: 0.74 becomes 0.296 + 0.6 =
            // 0.896.
            if (r.valid)
                chance = chance * (clampf (r.hatOddShare * 0.18f + 0.74f + r.kickOffbeatShare * 0.12f, 0.7f, 1.1f) * 0.4f + 0.6f);

            if (! (rng.nextFloat() <= chance))
                continue;

            const auto u2 = rng.nextFloat();
            // Position 11 is the likelier place in both cases; the alternative is the last step in
            // an ending and position 3 elsewhere.
            const auto position = ending ? (u2 < 0.65f ? 11 : 15) : (u2 < 0.58f ? 11 : 3);
            const auto step = stepsPerBar * bar + position;
            const auto onSnareHit = std::any_of (snareLane.notes.begin(), snareLane.notes.end(), [step] (const NoteEvent& n)
                                                 { return ! n.isGhost && n.step == step; });

            // Only a full snare hit blocks the step; a ghost snare may share it. A blocked bar
            // gets no second position and does not use up the limit.
            if (onSnareHit)
                continue;

            const auto v = rng.nextInt (profile.ghostVelocity.min, profile.ghostVelocity.max);
            // Half the layered delay, but not less than 4: a range of 5 to 10 halves to 2 to 5 and
            // ends as 4 or 5.
            const auto micro = std::max (4, rng.nextInt (m1, m2) / 2);
            notes.push_back (makeLaneNote (pitch, step, v, micro, true));
            ++placed;
        }
    }

    // Gives each kick one chance of a ghost just before it, with a limit per bar.
    void generateDustgrooveGhostKickLane (LaneTrack& ghostKickLane,
                                          const LaneTrack& kickLane,
                                          const DustgrooveSubstyleProfile& profile,
                                          const StyleControls& styleControls,
                                          float amount,
                                          const DustgroovePhrasePlan& phrasePlan,
                                          RandomSource& rng)
    {
        constexpr int ghostKickFallbackNote = 35;
        constexpr int latePickupPosition = 14;

        auto& notes = ghostKickLane.notes;
        notes.clear();

        const auto pitch = dustgrooveLaneNote (LaneType::GhostKick, ghostKickFallbackNote);
        const auto id = profile.id;
        const auto& ghostTemplate = chooseDustgrooveGhostKickTemplate (id, rng);
        const auto& velocity = profile.ghostVelocity;
        const auto spread = profile.accentMicroSpread;
        const auto classic = id == dustgrooveClassicId;

        // One counter for each planned bar. Kicks outside the plan have no counter, so the limit
        // does not apply to them.
        std::vector<int> placed ((size_t) std::max (1, (int) phrasePlan.size()), 0);
        const auto limit = classic ? 1 : ghostTemplate.maxPerBar;

        for (const auto& kick : kickLane.notes)
        {
            const auto bar = barOfStep (kick.step);
            const auto ending = phraseRoleAt (phrasePlan, bar) == phraseEnding;
            const auto w = phraseRoleWeight (phraseRoleAt (phrasePlan, bar));
            const auto counted = bar >= 0 && bar < (int) placed.size();

            // A full bar skips the kick without a draw.
            if (counted && placed[(size_t) bar] >= limit)
                continue;

            const auto r = summarizeBarGrooveReferences (styleControls, bar);
            // With a bias of 0.2, a template chance of 0.1, a scaled amount of 0.75 and a role
            // weight of 0.5, this is 0.2 * 1.0 * 1.2 = 0.24. The added 0.25 keeps some ghosts at
            // zero density.
            auto c = clampf ((profile.ghostKickBias * 0.5f + ghostTemplate.chance) * (amount * profile.ghostKickDensity + 0.25f) * (w * 0.4f + 1.0f), 0.02f, 0.6f);

            if (id == dustgrooveRussianUndergroundId)
                c = c * 0.72f;
            else if (id == dustgrooveGoldId && ending)
                c = clampf (c + 0.1f, 0.02f, 0.7f);

            if (r.valid)
                c = c * clampf (r.kickOffbeatShare * 0.28f + 0.86f + r.hatEmptySlotShare * 0.12f, 0.74f, 1.22f);

            // Applied after the reference factor, so references cannot push the classic chance
            // above 0.18 in an ending or 0.1 elsewhere.
            if (classic)
                c = std::min (c, ending ? 0.18f : 0.1f);

            if (! (rng.nextFloat() <= c))
                continue;

            // A kick on step 16 puts its ghost on step 15, in the bar before, yet the count goes
            // to the kick's own bar. A kick on step 0 shares its step with the ghost.
            auto step = std::max (0, kick.step - 1);

            // The extra draw happens only for templates with a late pickup; half of those ghosts
            // then move to position 14 of the kick's bar.
            if (ghostTemplate.latePickup && rng.nextFloat() < 0.5f)
                step = stepsPerBar * bar + latePickupPosition;

            const auto v = rng.nextInt (velocity.min, velocity.max);
            const auto micro = rng.nextInt (1, spread);
            notes.push_back (makeLaneNote (pitch, step, v, micro, true));

            if (counted)
                ++placed[(size_t) bar];
        }
    }

    // Decides for each hat whether an open hat joins it on the same step, with the same micro
    // offset, so the two stay aligned.
    void generateDustgrooveOpenHatLane (LaneTrack& openHatLane,
                                        const LaneTrack& hatLane,
                                        const PatternProject& project,
                                        const DustgrooveSubstyleProfile& profile,
                                        const StyleControls& styleControls,
                                        const DustgroovePhrasePlan& phrasePlan,
                                        RandomSource& rng)
    {
        constexpr int openHatFallbackNote = 46;
        constexpr int endingLength = 2;

        auto& notes = openHatLane.notes;
        notes.clear();

        const auto pitch = dustgrooveLaneNote (LaneType::OpenHat, openHatFallbackNote);
        const auto id = profile.id;
        const auto& accent = chooseDustgrooveAccentTemplate (id, rng);
        // Maps density to 0.25..1, so a product of 0.6 gives 0.7 and zero density still leaves a
        // quarter of the chance.
        const auto a = clampf (project.settings.densityAmount * profile.openHatDensity, 0.0f, 1.0f) * 0.75f + 0.25f;

        for (const auto& hat : hatLane.notes)
        {
            const auto bar = barOfStep (hat.step);
            const auto ending = phraseRoleAt (phrasePlan, bar) == phraseEnding;
            const auto r = summarizeHatReferenceBar (styleControls, bar);
            // True on positions 7 and 15, so it marks the end of each half bar and not just of the
            // bar.
            const auto barEnd = hat.step % 8 == 7;

            auto q = accent.chance * profile.openHatAccentScale * a;

            // A chance of 0.21 rises to about 0.30 here, and in an ending bar to about 0.38. The
            // lift after the kick cannot join it, since that one needs a step on remainder 1 of 4.
            if (accent.liftBarEnd && barEnd)
                q = q * 1.45f;

            if (accent.afterKick && hat.step % 4 == 1)
                q = q * 1.35f;

            if (ending)
                q = q * (id == dustgrooveGoldId ? 1.42f : 1.25f);

            if (id == dustgrooveRussianUndergroundId)
                q = q * 0.78f;

            if (r.valid)
                q = q * clampf (r.offBeatShare * 0.24f + 0.88f + r.emptyEighthShare * 0.12f, 0.76f, 1.2f);

            auto cap = 0.75f;

            // Classic opens hats mainly at the half-bar ends. On steps after a quarter, 0.72
            // roughly cancels the earlier lift of 1.35, as their product is 0.97.
            if (id == dustgrooveClassicId)
            {
                q = q * (barEnd ? (ending ? 0.62f : 0.38f) : 0.18f);

                if (hat.step % 4 == 1)
                    q = q * 0.72f;

                cap = 0.32f;
            }

            // The floor of 0.01 leaves each hat a small chance whatever the factors say. Velocity
            // is drawn only for hats that pass.
            if (rng.nextFloat() <= clampf (q, 0.01f, cap))
            {
                auto note = makeLaneNote (pitch, hat.step, rng.nextInt (profile.openHatVelocity.min, profile.openHatVelocity.max), hat.microOffset, false);
                note.length = ending ? endingLength : 1;
                notes.push_back (note);
            }
        }
    }

    // Follows no other lane: it walks a fixed grid of positions in each bar of the pattern, so its
    // bar count comes from the settings and not from the plan.
    void generateDustgroovePercLane (LaneTrack& percLane,
                                     const PatternProject& project,
                                     const DustgrooveSubstyleProfile& profile,
                                     const StyleControls& styleControls,
                                     const DustgroovePhrasePlan& phrasePlan,
                                     RandomSource& rng)
    {
        constexpr int percFallbackNote = 50;

        auto& notes = percLane.notes;
        notes.clear();

        const auto pitch = dustgrooveLaneNote (LaneType::Perc, percFallbackNote);
        const auto id = profile.id;
        const auto classic = id == dustgrooveClassicId;
        const auto& percTemplate = chooseDustgroovePercTemplate (id, rng);
        const auto& velocity = profile.percVelocity;
        const auto e = profile.accentMicroSpread;
        const auto bars = std::max (1, project.settings.bars);
        const auto d = clampf (project.settings.densityAmount * profile.percussionDensity, 0.0f, 1.0f);
        const auto limit = classic ? 1 : percTemplate.maxPerBar;

        for (int bar = 0; bar < bars; ++bar)
        {
            const auto role = phraseRoleAt (phrasePlan, bar);
            const auto ending = role == phraseEnding;
            const auto r = summarizeHatReferenceBar (styleControls, bar);
            int placed = 0;

            // Positions are tried from left to right until the limit is reached, so early ones
            // have the better chance of being used.
            for (int j = 0; j < stepsPerBar; ++j)
            {
                // With 16 steps the usual candidates are 2, 5, 6, 10, 13 and 14, and an ending
                // adds 12 and 15. Classic has a limit of one, so its position 14 is tried only
                // when 10 has failed.
                const auto candidate = classic ? (j == 10 || (ending && j == 14))
                                               : (j % 4 == 2 || j % 8 == 5 || (ending && j >= 12));

                if (! candidate || placed >= limit)
                    continue;

                auto q = percTemplate.chance * profile.percAccentScale * (d * 0.85f + 0.15f);

                if (percTemplate.lastBarBoost && bar == bars - 1)
                    q = q * 1.5f;

                if (role == phraseSupport)
                    q = q * 1.15f;
                else if (ending && id == dustgrooveGoldId)
                    q = q * 1.2f;

                if (id == dustgrooveRussianUndergroundId)
                    q = q * 0.7f;

                // An off-beat share of 0.5 with half the eighths empty gives 0.11 + 0.88 + 0.05 =
                // 1.04. Without a hat reference the chance stays as it is.
                if (r.valid)
                    q = q * clampf (r.offBeatShare * 0.22f + 0.88f + r.emptyEighthShare * 0.1f, 0.76f, 1.18f);

                auto cap = 0.65f;

                if (classic)
                {
                    // Position 14 occurs only in endings for classic, so its total factor is 0.36
                    // * 1.25 = 0.45, against 0.36 for position 10 there and 0.18 in other bars.
                    q = q * (ending ? 0.36f : 0.18f);

                    if (j == 14)
                        q = q * 1.25f;

                    cap = 0.26f;
                }

                if (rng.nextFloat() <= clampf (q, 0.01f, cap))
                {
                    const auto v = rng.nextInt (velocity.min, velocity.max);
                    // The range leans late: a spread of 8 gives offsets from -4 to 8.
                    const auto micro = rng.nextInt (-(e / 2), e);
                    notes.push_back (makeLaneNote (pitch, stepsPerBar * bar + j, v, micro, false));
                    ++placed;
                }
            }
        }
    }
} // namespace dsg
