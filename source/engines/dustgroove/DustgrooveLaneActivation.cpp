/*
 * Decides for each bar which secondary lanes may sound, and removes notes from lanes that are
 * switched off there. The plan holds one record per bar context, in order, so a bar number serves
 * as its index. Flags come from chances weighted by profile and context, and most substyles then
 * filter them in a second pass. Filtering takes a lane, the plan and a predicate that reads one
 * flag.
 */
#include "engines/dustgroove/DustgrooveEngine.h"

#include <algorithm>

namespace dsg
{
    // Makes one draw per call. The clamp leaves about a 2 percent chance of either outcome, so a
    // weight of 0 does not fully switch a lane off; only a failed condition or an explicit false
    // does that.
    bool activationChance (float p, RandomSource& rng)
    {
        return rng.nextFloat() < clampf (p, 0.02f, 0.98f);
    }

    DustgrooveLaneActivation buildDustgrooveBarActivation (const PatternProject& project,
                                                           const DustgrooveSubstyleProfile& profile,
                                                           const DustgrooveBarContext& ctx,
                                                           RandomSource& rng)
    {
        DustgrooveLaneActivation a;

        // Leaves before the first draw, so a sparse bar does not advance the random source.
        if (ctx.sparse)
            return a;

        const auto id = profile.id;
        const auto d = clampf (project.settings.densityAmount, 0.0f, 1.0f);
        const auto weightScale = id == dustgrooveRussianUndergroundId ? 0.56f : id == dustgrooveLofiRapId ? 0.52f
                                                                                                          : 1.0f;
        const auto wClap = profile.clapGhostActivation * weightScale;
        const auto wGk = profile.ghostKickActivation * weightScale;
        const auto wOh = profile.openHatActivation * weightScale;
        const auto wPerc = profile.percActivation * weightScale;
        const auto wRide = profile.rideActivation * weightScale;
        const auto wCym = profile.cymbalActivation * weightScale;

        const auto ending = ctx.phraseRole == phraseEnding;
        // Covers endings and variations, the bars in which several lanes are given more room.
        const auto vend = ending || ctx.phraseRole == phraseVariation;
        const auto lift = ctx.openHatLift * 0.24f;

        // With density 0.5 and no snarePush this is 0.825 of the weight.
        const auto pClap = (d * 0.25f + 0.7f + ctx.snarePush * 0.15f) * wClap;
        const auto pGk = ((ctx.energy * 0.45f + 0.55f) * 0.45f + 0.6f) * wGk;
        const auto pOh = (ctx.hatDensity * 0.55f + 0.48f + lift) * wOh;
        const auto pPerc = (ctx.percDensity * 0.72f + 0.44f + lift * 0.4f) * wPerc;
        const auto pRide = (ctx.hatDensity * 0.78f + 0.32f + lift) * wRide;
        const auto pCym = wCym * (ending ? 0.96f : 0.06f);

        // Every flag below draws only when the conditions before its chance hold (left to right).
        auto chance = [&rng] (float p)
        { return activationChance (p, rng); };

        // Classic makes a single pass with lowered chances and returns, so the two-pass rules
        // below do not apply to it. The ride is off without a draw.
        if (id == dustgrooveClassicId)
        {
            a.clapGhost = ctx.clapGhostAllowed && vend && chance (pClap * (ending ? 0.42f : 0.24f));
            a.ghostKick = ctx.ghostKickAllowed && chance (pGk * (ending ? 0.52f : 0.36f));
            a.openHat = ctx.openHatAllowed && (ending || ctx.openHatLift > 0.66f) && chance (pOh * 0.42f);
            a.perc = ctx.percAllowed && vend && chance (pPerc * 0.36f);
            a.ride = false;
            a.cymbal = ending && chance (pCym * 0.4f);
            return a;
        }

        // First pass, in a fixed order of lanes. Its draws are spent even where the switch below
        // overwrites the result.
        a.clapGhost = ctx.clapGhostAllowed && chance (pClap);
        a.ghostKick = ctx.ghostKickAllowed && chance (pGk);
        a.openHat = ctx.openHatAllowed && chance (pOh);
        a.perc = ctx.percAllowed && chance (pPerc);
        a.ride = ctx.rideAllowed && chance (pRide);
        a.cymbal = ending && chance (pCym);

        // Second pass. Where a flag is combined with its old value it can only be switched off,
        // and the chances multiply: a DustyId ending with pOh at 0.6 opens the hat at 0.6 * 0.46 =
        // 0.276.
        switch (id)
        {
            case dustgrooveDustyId:
                a.clapGhost = a.clapGhost && chance (vend ? 0.52f : 0.3f);
                a.ghostKick = a.ghostKick && chance (ctx.energy * 0.18f + 0.42f);
                a.openHat = a.openHat && chance (ending ? 0.46f : 0.28f);
                a.perc = a.perc && chance (vend ? 0.58f : 0.42f);
                a.ride = a.ride && chance ((ctx.hatDensity > 0.58f || vend) ? 0.62f : 0.42f);
                a.cymbal = false;
                break;

            case dustgrooveJazzyId:
                // Drawn afresh without looking at the first result, so the ride can come back on
                // here. The cymbal of this substyle is redrawn in the same way.
                a.ride = ctx.rideAllowed && chance (vend ? 0.98f : 0.9f);
                a.clapGhost = a.clapGhost && chance (vend ? 0.72f : 0.52f);
                a.ghostKick = a.ghostKick && chance (ctx.energy * 0.2f + 0.32f);
                a.openHat = a.openHat && chance (ending ? 0.42f : 0.18f);
                a.perc = a.perc && chance (vend ? 0.74f : 0.58f);
                a.cymbal = ending && chance (pCym * 0.48f);
                break;

            case dustgrooveRussianUndergroundId:
                a.cymbal = false;
                // The energy test stands before the draw, so a quiet bar drops the ghost kick
                // without using one.
                a.ghostKick = a.ghostKick && ctx.energy > 0.55f && chance (0.22f);
                a.perc = a.perc && (ending || ctx.percDensity > 0.55f) && chance (0.28f);
                break;

            case dustgrooveLofiRapId:
                a.cymbal = false;
                // Outside endings the open hat is always off for this substyle.
                a.openHat = a.openHat && ending && chance (0.16f);
                a.perc = a.perc && (ending || ctx.percDensity > 0.62f) && chance (0.22f);
                break;

            default:
                break; // DustgrooveGold keeps the first pass
        }

        return a;
    }

    // Bars are handled in order with one shared source, so a change to one context can alter the
    // flags of later bars.
    DustgrooveActivationPlan buildDustgrooveLaneActivation (const PatternProject& project,
                                                            const DustgrooveSubstyleProfile& profile,
                                                            const std::vector<DustgrooveBarContext>& barContexts,
                                                            RandomSource& rng)
    {
        DustgrooveActivationPlan plan;
        plan.reserve (barContexts.size());

        for (const auto& context : barContexts)
            plan.push_back (buildDustgrooveBarActivation (project, profile, context, rng));

        return plan;
    }

    // Returns nullptr for a bar outside the plan. The pointer leads into the plan itself and holds
    // only while the plan is alive and not resized.
    const DustgrooveLaneActivation* activationForBar (const DustgrooveActivationPlan& activation, int bar)
    {
        if (bar < 0 || bar >= (int) activation.size())
            return nullptr;

        return &activation[(size_t) bar];
    }

    // Notes in bars without a record are kept, as is the whole lane when no predicate is given.
    // The order of the remaining notes is preserved.
    void filterLaneByActivation (LaneTrack& lane, const DustgrooveActivationPlan& activation, DustgrooveLanePredicate predicate)
    {
        if (predicate == nullptr)
            return;

        auto& notes = lane.notes;
        notes.erase (std::remove_if (notes.begin(), notes.end(), [&] (const NoteEvent& note)
                                     {
                                         // Integer division finds the bar: with 16 steps per bar,
                                         // step 35 belongs to bar 2.
                                         const auto* record = activationForBar (activation, note.step / stepsPerBar);
                                         return record != nullptr && ! predicate (*record); }),
                     notes.end());
    }

    // Each of these reads one flag, in the form the filter expects as its predicate. A new flag
    // needs a function of its own to take part.
    bool activatesOpenHat (const DustgrooveLaneActivation& a) noexcept { return a.openHat; }
    bool activatesRide (const DustgrooveLaneActivation& a) noexcept { return a.ride; }
    bool activatesPerc (const DustgrooveLaneActivation& a) noexcept { return a.perc; }
    bool activatesGhostKick (const DustgrooveLaneActivation& a) noexcept { return a.ghostKick; }
    bool activatesClapGhost (const DustgrooveLaneActivation& a) noexcept { return a.clapGhost; }
    bool activatesCymbal (const DustgrooveLaneActivation& a) noexcept { return a.cymbal; }
} // namespace dsg
