/*
 * Reworks lanes that already hold notes: one pass thins the hats and derives the ride from those
 * that remain, the other adds single notes near the end of a phrase. Both leave locked lanes alone
 * and write only to lanes in the touched set. They take their chances from the caller's random
 * source, so adding, removing or reordering a draw changes the notes that follow for the same
 * seed. The ride must be built after the hat thinning, since it copies the steps and offsets of
 * the surviving hats.
 */
#include "engines/dustgroove/DustgrooveArithmetic.h"
#include "engines/dustgroove/DustgrooveCoreLanes.h"
#include "generation/SubstyleCatalogue.h"

#include <algorithm>
#include <array>

namespace dsg
{
    namespace
    {
        // The ride and the ending figures use these fixed pitches and do not ask
        // dustgrooveLaneNote, as the companion generators do.
        constexpr int ridePitch = 51;
        constexpr int openHatPitch = 46;
        constexpr int kickPitch = 36;
        constexpr int hatPitch = 42;
        constexpr int clapPitch = 39;
        constexpr int percPitch = 50;
        constexpr int snarePitch = 38;

        // The lane of the type when it exists, is touched and unlocked (and, when asked, enabled).
        LaneTrack* figureLane (PatternProject& project, int laneType, const DustgrooveLaneTypes& touched, bool needsEnabled)
        {
            auto* lane = findLaneTrack (project, laneType);

            if (lane == nullptr || touched.count (laneType) == 0 || lane->locked || (needsEnabled && ! lane->enabled))
                return nullptr;

            return lane;
        }

        NoteEvent figureNote (int pitch, int step, int length, int velocity, int microOffset, bool isGhost)
        {
            auto note = makeLaneNote (pitch, step, velocity, microOffset, isGhost);
            note.length = length;
            return note;
        }

        // Appends the note when its step is free in the lane and one draw u < chance passes; a taken
        // step ends the figure before its draw.
        void addFigure (LaneTrack& lane, const NoteEvent& note, float chance, RandomSource& rng)
        {
            if (laneHasStep (lane.notes, note.step))
                return;

            if (rng.nextFloat() < chance)
                lane.notes.push_back (note);
        }
    } // namespace

    // Both lanes must exist even if just one of them is touched. When only the ride is touched,
    // the hats stay as they are and still serve as its source.
    void DustgrooveEngine::balanceHatAndRide (PatternProject& project,
                                              const DustgrooveSubstyleProfile& profile,
                                              const DustgroovePhrasePlan& phrasePlan,
                                              const DustgrooveActivationPlan& activation,
                                              const DustgrooveGrooveDecision& groove,
                                              RandomSource& rng,
                                              const DustgrooveLaneTypes& touched) const
    {
        auto* hat = findLaneTrack (project, LaneType::HiHat);
        auto* ride = findLaneTrack (project, LaneType::Ride);
        const auto hatTouched = touched.count (LaneType::HiHat) != 0;
        const auto rideTouched = touched.count (LaneType::Ride) != 0;

        if (hat == nullptr || ride == nullptr || ! (hatTouched || rideTouched))
            return;

        const auto t = grooveModeHatFactor (groove.grooveMode);
        const auto ref = summarizeDustgrooveReferences (project);

        // Off-beat hats give way by the groove mode. A locked hat (only possible when a later HiHat track
        // is unlocked) is left alone: thinned on every Generate it would wear away.
        if (hatTouched && ! hat->locked)
        {
            // Density sets the keep rate before the mode factor: 0.5 gives 0.175 + 0.55 = 0.725,
            // which is then multiplied by t. The clamp comes first, so t can take the result below
            // 0.35.
            const auto offBeatKeep = clampf (project.settings.densityAmount * 0.35f + 0.55f, 0.35f, 0.92f) * t;
            std::vector<NoteEvent> kept;
            kept.reserve (hat->notes.size());

            for (const auto& note : hat->notes)
            {
                const auto onQuarter = note.step % 4 == 0;
                auto k = onQuarter ? 1.0f : offBeatKeep;

                // References can cost quarter hats too: an on-grid share of 0.25 gives 0.94, while
                // 0.625 or more gives at least 1. For the other hats, empty slots count only above
                // one half: an off-grid share of 0.5 with 0.75 empty gives 0.06 + 0.9 - 0.04 =
                // 0.92.
                if (ref.valid)
                {
                    if (onQuarter)
                        k = k * clampf (ref.onGridShare * 0.16f + 0.9f, 0.86f, 1.1f);
                    else
                        k = k * clampf (ref.offGridShare * 0.12f + 0.9f - std::max (ref.emptySlotShare - 0.5f, 0.0f) * 0.16f, 0.78f, 1.08f);
                }

                // Each hat takes one draw, quarter hats included, so the number of draws depends
                // on the note count and not on the positions.
                if (rng.nextFloat() <= k)
                    kept.push_back (note);
            }

            // If every hat was dropped, the lane keeps its old notes, so thinning cannot silence
            // it.
            if (! kept.empty())
                hat->notes = std::move (kept);
        }

        if (! rideTouched || ride->locked || ! ride->enabled)
            return;

        // Cleared before the mode test, so a groove mode other than 1 or 2 leaves an empty ride
        // and not the one from an earlier run.
        ride->notes.clear();

        const auto mode = groove.grooveMode;

        if (mode != 1 && mode != 2)
            return;

        // The ride follows the surviving hats.
        constexpr int rideVelocityFloor = 72;
        constexpr int rideVelocityCeiling = 112;
        const auto lo = profile.hatVelocity.min + 4;
        const auto hi = std::min (profile.hatVelocity.max + 6, 110);
        const auto push = groove.busy ? 2 : 0;

        for (const auto& note : hat->notes)
        {
            const auto bar = barOfStep (note.step);
            const auto position = barPosition (note.step);
            const auto* record = activationForBar (activation, bar);

            // A bar without an activation record still gets its ride; only a record that switches
            // the ride off blocks it.
            if (record != nullptr && ! record->ride)
                continue;

            auto c = mode == 1 ? 0.72f : 0.34f;

            if (position % 4 == 0)
                c = c + 0.18f;

            if (phraseRoleAt (phrasePlan, bar) == phraseEnding && position >= 12)
                c = c + 0.18f;

            // On a quarter in the last four steps of an ending bar, mode 1 reaches 0.72 + 0.18 +
            // 0.18 = 1.08 and is held at 0.95, while mode 2 reaches 0.70.
            if (rng.nextFloat() <= clampf (c, 0.08f, 0.95f))
            {
                const auto velocity = clampi (rng.nextInt (lo, hi), rideVelocityFloor, rideVelocityCeiling);
                ride->notes.push_back (makeLaneNote (ridePitch, note.step, velocity, clampi (note.microOffset + push, -80, 90), false));
            }
        }

        // Groove mode 2 keeps the ride mostly on the eighths.
        if (mode == 2)
        {
            std::vector<NoteEvent> kept;

            // Even steps pass without a draw. An odd step has to win twice in this mode, so a
            // plain one ends up near 0.34 * 0.22, about 0.07.
            for (const auto& note : ride->notes)
                if (note.step % 2 == 0 || rng.nextFloat() < 0.22f)
                    kept.push_back (note);

            ride->notes = std::move (kept);
        }
    }

    // Acts only when the plan covers the pattern and its last bar is an ending; otherwise the
    // snare pickups are left out too. Each qualifying lane picks a position first and then lets
    // addFigure decide, so a figure that is refused has still used up its position draw.
    void DustgrooveEngine::addPhraseEndingFigures (PatternProject& project,
                                                   const DustgrooveSubstyleProfile& profile,
                                                   RandomSource& rng,
                                                   const DustgroovePhrasePlan& phrasePlan,
                                                   const DustgrooveLaneTypes& touched) const
    {
        const auto bars = std::max (1, project.settings.bars);

        if (bars == 1 || (int) phrasePlan.size() < bars || phrasePlan[(size_t) (bars - 1)] != phraseEnding)
            return;

        constexpr int lastDustgrooveSubstyle = 5;
        // The clamp keeps an out-of-range substyle setting within the catalogue entries 0 to 5.
        const auto& entry = getSubstyle (genreDustgroove, clampi (project.settings.dustgrooveSubstyle, 0, lastDustgrooveSubstyle));
        const auto f = [&entry] (int laneType)
        { return laneProfileForKind (entry, laneType).phraseEndingProbability; };
        const auto lastBar = stepsPerBar * (bars - 1);
        const auto classic = profile.id == dustgrooveClassicId;

        if (auto* lane = figureLane (project, LaneType::OpenHat, touched, true))
        {
            constexpr std::array<int, 3> positions { 14, 15, 13 };
            // The draw includes both ends, so k indexes all three positions. The third choice,
            // position 13, is also the one pulled 6 early.
            const auto k = rng.nextInt (0, 2);
            const auto note = figureNote (openHatPitch, lastBar + positions[(size_t) k], 2, profile.openHatVelocity.max - 4, k == 2 ? -6 : 0, false);
            addFigure (*lane, note, clampf (profile.openHatAccentScale * 0.95f * f (LaneType::OpenHat), 0.1f, 0.95f), rng);
        }

        if (auto* lane = figureLane (project, LaneType::Kick, touched, true))
        {
            constexpr std::array<int, 3> positions { 15, 14, 11 };
            const auto k = rng.nextInt (0, 2);
            // The kick on position 11 is delayed by 8, and the two later positions are pulled 4
            // early.
            const auto note = figureNote (kickPitch, lastBar + positions[(size_t) k], 1, profile.kickVelocity.min + 10, k == 2 ? 8 : -4, false);
            addFigure (*lane, note, clampf (f (LaneType::Kick) * 0.56f, 0.1f, 0.95f), rng);
        }

        if (auto* lane = figureLane (project, LaneType::HiHat, touched, true))
        {
            const auto position = rng.nextFloat() < 0.5f ? 14 : 15;
            const auto note = figureNote (hatPitch, lastBar + position, 1, profile.hatVelocity.max - 2, 2, false);
            addFigure (*lane, note, clampf (f (LaneType::HiHat) * 0.62f, 0.1f, 0.95f), rng);
        }

        if (auto* lane = figureLane (project, LaneType::ClapGhost, touched, true))
        {
            const auto note = figureNote (clapPitch, lastBar + 11, 1, profile.ghostVelocity.max - 3, 10, true);
            // The classic substyle cuts the chance to about a third: a lane probability of 0.5
            // gives 0.175 elsewhere and about 0.06 here.
            addFigure (*lane, note, clampf (f (LaneType::ClapGhost) * 0.35f * (classic ? 0.34f : 1.0f), 0.02f, 0.9f), rng);
        }

        if (auto* lane = figureLane (project, LaneType::Perc, touched, true))
        {
            const auto position = rng.nextFloat() < 0.5f ? 13 : 12;
            const auto note = figureNote (percPitch, lastBar + position, 1, profile.percVelocity.min + 5, 0, false);
            addFigure (*lane, note, clampf (f (LaneType::Perc) * 0.35f, 0.08f, 0.9f), rng);
        }

        // Snare pickups in the second and fourth bars; a disabled snare lane gets them too.
        constexpr int minBarsForSnarePickups = 4;
        // These are absolute steps: with 16 steps a bar, 27 is position 11 of bar two and 63 the
        // last step of bar four. In a longer pattern they stay there and do not move to the final
        // bar.
        constexpr int secondBarPickup = 27;
        constexpr int fourthBarPickup = 63;

        if (bars < minBarsForSnarePickups)
            return;

        if (auto* lane = figureLane (project, LaneType::Snare, touched, false))
        {
            const auto velocity = classic ? profile.ghostVelocity.max : profile.snareVelocity.min + 6;
            const auto h = classic ? 0.26f : 1.0f;
            const auto p = f (LaneType::Snare);
            // Each pickup has its own draw, so one, both or neither can appear. With p at 0.5 the
            // first has a chance of 0.21, which the classic factor lowers to about 0.055; classic
            // pickups are also marked as ghosts.
            addFigure (*lane, figureNote (snarePitch, secondBarPickup, 1, velocity, 8, classic), clampf (p * 0.42f * h, 0.02f, 0.95f), rng);
            addFigure (*lane, figureNote (snarePitch, fourthBarPickup, 1, velocity, -6, classic), clampf (p * 0.48f * h, 0.02f, 0.95f), rng);
        }
    }
} // namespace dsg
