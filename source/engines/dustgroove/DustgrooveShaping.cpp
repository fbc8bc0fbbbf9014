/*
 * Turns the raw notes of the touched, unlocked lanes into a played feel. Timing and velocity are
 * shaped in passes over the project: swing and velocity targets, then humanizing, then either a
 * lofi redraw or bar accents, random thinning, caps and restored beats, and last the response to
 * the sample analysis. Each pass builds on the offsets and velocities left by the one before, and
 * one random source serves them all, so the order of passes, lanes and notes decides the result.
 * Bar contexts supply the levels for accents, caps and restored beats.
 */
#include "engines/dustgroove/DustgrooveShaping.h"
#include "engines/dustgroove/DustgrooveArithmetic.h"
#include "engines/dustgroove/DustgrooveCoreLanes.h"
#include "generation/SubstyleCatalogue.h"

#include <algorithm>

namespace dsg
{
    namespace
    {
        // Limit in either direction for snare and clap-ghost offsets after a push from the bar
        // accent or the audio layer. The swing step uses its own, narrower windows.
        constexpr int maxMicroOffset = 120;

        // Positions are steps within a bar of sixteen: 4 and 12 are beats two and four, 0 and 8
        // beats one and three.
        bool onBackbeat (int position) noexcept { return position == 4 || position == 12; }
        bool onDownbeat (int position) noexcept { return position == 0 || position == 8; }

        // The lanes the shaping steps work on: every lane of a touched type, except locked ones. A locked
        // lane of a touched type exists only beside an unlocked lane of the same type; re-shaped on every
        // Generate its timing would drift and its notes wear away.
        template <typename Visit>
        void forShapedLanes (PatternProject& project, const DustgrooveLaneTypes& touched, Visit visit)
        {
            // Lanes are visited in track order, which is therefore also the order in which passes
            // with random draws consume the source. The visitor may replace a lane's notes but
            // must not add or remove tracks, since that would invalidate this loop.
            for (auto& lane : project.tracks)
                if (touched.count (lane.type) != 0 && ! lane.locked)
                    visit (lane);
        }

        float laneSwingWeight (int laneType) noexcept
        {
            // Multiplies the swing ticks of odd steps. With 40 ticks a hi-hat moves by 15 and a
            // ride by 50, before the lane windows in applySwingAndTiming limit them.
            switch (laneType)
            {
                case LaneType::HiHat:
                    return 0.38f;
                case LaneType::OpenHat:
                case LaneType::Kick:
                    return 0.55f;
                case LaneType::Snare:
                    return 0.45f;
                case LaneType::ClapGhost:
                    return 0.35f;
                case LaneType::GhostKick:
                case LaneType::Perc:
                    return 1.1f;
                case LaneType::Ride:
                    return 1.25f;
                default:
                    return 1.0f;
            }
        }

        // Adds to the offset the note already carries, then forces it into the window of its lane.
        // Lanes without a case keep the plain sum unless the note is a ghost.
        void applySwingAndTiming (NoteEvent& note, int laneType, int swingTicks)
        {
            const auto position = barPosition (note.step);
            const auto odd = isOddStep (note.step);
            auto& micro = note.microOffset;

            if (odd)
                micro += (int) ((float) swingTicks * laneSwingWeight (laneType));

            switch (laneType)
            {
                case LaneType::Snare:
                    // The two backbeats are kept late, by at least 4 ticks on beat two and at
                    // least 1 on beat four; other snares may be late but not early.
                    micro = position == 4 ? std::max (micro + 2, 4) : position == 12 ? std::max (micro - 1, 1)
                                                                                     : std::max (micro, 0);
                    break;
                case LaneType::ClapGhost:
                    micro = std::max (micro, 8);
                    break;
                case LaneType::Kick:
                    // Downbeat kicks stay within a few ticks of the grid. The last step of the
                    // bar, leading into the next one, is moved 4 later and may lag up to 18.
                    micro = onDownbeat (position) ? clampi (micro, -2, 3) : position == 15 ? clampi (micro + 4, -6, 18)
                                                                                           : clampi (micro, -6, 12);
                    break;
                case LaneType::HiHat:
                    // A second helping of swing for hats that are already late. Starting from 0
                    // with 40 swing ticks, an odd step gets 15 and then 7, and the clamp brings 22
                    // down to 14.
                    if (odd && micro > 4)
                        micro += (int) ((float) swingTicks * 0.18f);

                    if (position >= 14)
                        micro += 2;

                    micro = clampi (micro, -10, 14);
                    break;
                case LaneType::Ride:
                    micro = clampi (micro, -8, 16);
                    break;
                default:
                    break;
            }

            // Runs after the lane windows, so for ghosts in lanes without a window this is the
            // only bound.
            if (note.isGhost)
                micro = clampi (micro, -16, 20);
        }

        //==============================================================================
        void applyVelocityTarget (NoteEvent& note, int laneType, const DustgrooveSubstyleProfile& profile, float amount)
        {
            // Pulls the velocity towards a target that starts in the middle of the lane's range
            // and is nudged by position. The nudges are bounded by lo or hi, so the target stays
            // inside the range.
            const auto range = dustgrooveVelocityRange (profile, laneType, note.isGhost);
            const auto lo = range.min, hi = range.max;
            const auto position = barPosition (note.step);
            const auto id = profile.id;
            auto target = (lo + hi) / 2;

            if (position >= 12 && ! note.isGhost)
                target = std::min (target + 4, hi);

            switch (laneType)
            {
                case LaneType::Kick:
                    if (onDownbeat (position))
                        target = std::min (target + 8, hi);
                    else if (position == 15)
                        target = std::max (target - 6, lo);
                    break;
                case LaneType::Snare:
                    if (onBackbeat (position))
                        target = std::min (target + 6, hi);
                    break;
                case LaneType::HiHat:
                    if (position % 4 == 0)
                        target = std::min (target + 7, hi);
                    else if (isOddStep (note.step))
                        target = std::max (target - 4, lo);

                    if (position >= 14)
                        target = std::min (target + 4, hi);
                    break;
                case LaneType::Ride:
                    if (position % 4 == 2)
                        target = std::min (target + 6, hi);

                    if (position >= 12)
                        target = std::min (target + 3, hi);
                    break;
                default:
                    break;
            }

            if (id == dustgrooveRussianUndergroundId)
            {
                // Holds the target away from both ends of the range, which takes a range at least
                // 6 wide for the two bounds to be in order.
                if (laneType == LaneType::Snare || laneType == LaneType::Kick)
                    target = clampi (target, lo + 4, hi - 2);
                else if (laneType == LaneType::HiHat || laneType == LaneType::Ride || laneType == LaneType::Perc)
                    target = clampi (target - 3, lo, hi);
            }
            else if ((id == dustgrooveGoldId || id == dustgrooveJazzyId) && ! note.isGhost
                     && (laneType == LaneType::HiHat || laneType == LaneType::Ride))
            {
                target = std::min (target + (position >= 12 ? 5 : 2), hi);
            }

            // An amount of 0 keeps the old velocity and 1 takes the target, with the range applied
            // either way. In a range of 80 to 110 a kick on step 0 has target 103; from velocity
            // 90 and amount 0.5 it becomes 96.
            note.velocity = clampi ((int) ((float) note.velocity * (1.0f - amount) + (float) target * amount), lo, hi);

            // Several lanes use one range for ghosts and full hits, so this separate ceiling keeps
            // ghosts soft. It comes after the clamp and may therefore go below lo.
            if (note.isGhost)
                note.velocity = std::min (note.velocity, profile.ghostVelocity.max - 2);
        }

        //==============================================================================
        struct HumanizeRanges
        {
            // Velocity jitter is symmetric around zero. The time bounds are separate because notes
            // may drift further late than early.
            int velocityJitter = 0;
            int timeLo = 0;
            int timeHi = 0;
        };

        HumanizeRanges humanizeRangesOf (const PatternProject& project, const DustgrooveSubstyleProfile& profile)
        {
            // With amount 0 all ranges collapse to zero, so notes receive no random movement,
            // though the lane rules in applyHumanize still act.
            const auto h = clampf (project.settings.humanizeAmount, 0.0f, 1.0f);
            auto a = 1.0f, b = 1.0f, c = 1.0f;

            if (profile.id == dustgrooveRussianUndergroundId)
            {
                a = 0.7f;
                b = 0.7f;
                c = 0.74f;
            }
            else if (profile.id == dustgrooveGoldId || profile.id == dustgrooveJazzyId)
            {
                a = 1.08f;
                b = 1.12f;
                c = 1.16f;
            }

            HumanizeRanges ranges;
            // For a profile without special factors, amount 0.5 and baseEnergy 0.5 give a jitter
            // of 5 and a time range of -3 to 8. The casts truncate, so small amounts can round
            // down to no movement.
            ranges.velocityJitter = (int) (h * 10.0f * b);
            ranges.timeLo = -(int) (h * 7.0f * a);
            ranges.timeHi = (int) ((profile.baseEnergy * 8.0f + 12.0f) * h * c);
            return ranges;
        }

        // Two draws per note, timing first, also when a range is a single value.
        void applyHumanize (NoteEvent& note, int laneType, int profileId, const HumanizeRanges& ranges, RandomSource& rng)
        {
            const auto position = barPosition (note.step);
            auto u = rng.nextInt (ranges.timeLo, ranges.timeHi);

            // Backbeat snares move by a third of the draw and never earlier. A draw of 6 becomes
            // 2, which beat two keeps and beat four lowers to 1; a draw of -6 becomes 0, which
            // beat two raises to 1.
            if (laneType == LaneType::Snare && onBackbeat (position))
                u = std::max (u / 3, 0);

            switch (laneType)
            {
                case LaneType::HiHat:
                    u = u / 2;
                    break;
                case LaneType::Ride:
                    u = (int) ((float) u * 0.75f);
                    break;
                case LaneType::Kick:
                    // These windows bound only the random shift, not the sum with the swing
                    // offset, so the final offset of a kick can exceed the window used for swing.
                    u = onDownbeat (position) ? clampi (u, -2, 3) : position == 15 ? clampi (u, -6, 14)
                                                                                   : clampi (u, -5, 9);
                    break;
                case LaneType::Snare:
                    if (position == 4)
                        u = std::max (u, 1);
                    else if (position == 12)
                        u = std::max (u - 1, 0);
                    break;
                case LaneType::ClapGhost:
                    // Shifts clap ghosts late by at least 2 ticks, whatever was drawn.
                    u = clampi (u + 4, 2, 18);
                    break;
                default:
                    break;
            }

            if (note.isGhost)
                u = clampi (u, -12, 18);

            // Applied last, so this profile's tighter window also overrides the lane and ghost
            // windows above.
            if (profileId == dustgrooveRussianUndergroundId)
                u = clampi (u, -6, 9);

            note.microOffset += u;

            // Bounded by 1 to 127 and not by the lane's range, so jitter may carry a velocity
            // slightly past the limits set by applyVelocityTarget.
            const auto w = rng.nextInt (-ranges.velocityJitter, ranges.velocityJitter);
            note.velocity = clampi (note.velocity + w, 1, 127);
        }

        //==============================================================================
        // LofiRap: timing and velocity drawn afresh from fixed windows; lanes without a window keep theirs.
        void redrawLofiNote (NoteEvent& note, int laneType, RandomSource& rng)
        {
            struct Windows
            {
                int microLo, microHi, velocityLo, velocityHi;
            };

            // Ghosts get lower velocity windows in the hat, snare, clap-ghost and kick lanes; the
            // other listed lanes use one window for both.
            const auto ghost = note.isGhost;
            Windows w {};

            switch (laneType)
            {
                case LaneType::HiHat:
                    w = ghost ? Windows { -12, 14, 28, 52 } : Windows { -6, 8, 58, 82 };
                    break;
                case LaneType::OpenHat:
                    w = { -4, 10, 62, 88 };
                    break;
                case LaneType::Snare:
                case LaneType::ClapGhost:
                    w = ghost ? Windows { 0, 10, 28, 52 } : Windows { 6, 18, 76, 108 };
                    break;
                case LaneType::Kick:
                    // The zero velocities are placeholders, filled by the next two lines, because
                    // kick timing depends on the position and kick velocity on the ghost flag.
                    w = onDownbeat (barPosition (note.step)) ? Windows { -10, 12, 0, 0 } : Windows { -16, 18, 0, 0 };
                    w.velocityLo = ghost ? 26 : 70;
                    w.velocityHi = ghost ? 52 : 105;
                    break;
                case LaneType::GhostKick:
                    w = { -16, 18, 26, 52 };
                    break;
                case LaneType::Perc:
                    w = { -8, 12, 44, 76 };
                    break;
                default:
                    // Leaves before the draws, so a note in such a lane keeps its swung and
                    // humanized values and does not advance the random source.
                    return;
            }

            // Assigns instead of adding, so the offsets from swing and humanizing are dropped for
            // these lanes. Timing is drawn before velocity.
            note.microOffset = rng.nextInt (w.microLo, w.microHi);
            note.velocity = rng.nextInt (w.velocityLo, w.velocityHi);
        }

        //==============================================================================
        void applyBarAccent (NoteEvent& note, int laneType, const DustgrooveBarContext& ctx, const DustgrooveSubstyleProfile& profile)
        {
            const auto position = barPosition (note.step);

            if (laneType == LaneType::Snare && ! note.isGhost && onBackbeat (position))
            {
                // A push of 0.5 adds 3 ticks, since 3.5 is truncated.
                note.microOffset = clampi (note.microOffset + (int) (ctx.snarePush * 7.0f), -maxMicroOffset, maxMicroOffset);
            }
            else if (laneType == LaneType::HiHat)
            {
                const auto& range = profile.hatVelocity;
                // Denser and more accented bars play their hats louder. Density 0.5 and accent
                // 0.18 give about 0.96, so velocity 90 becomes 86.
                const auto f = clampf (ctx.hatDensity * 0.34f + 0.78f + ctx.hatAccent * 0.08f, 0.6f, 1.24f);
                note.velocity = clampi ((int) ((float) note.velocity * f), range.min, range.max);

                // In sparse bars the odd hats drop further behind the even ones, but not below the
                // range.
                if (ctx.sparse && isOddStep (note.step))
                    note.velocity = std::max (note.velocity - 10, range.min);
            }
            else if (laneType == LaneType::Kick && ! note.isGhost && position != 0 && ctx.energy < 0.34f)
            {
                // Softens kicks in low-energy bars, while the first step of the bar keeps its
                // weight.
                note.velocity = std::max (note.velocity - 12, profile.kickVelocity.min);
            }
        }

        // One draw per note (anchors too); kept notes take the catalogue lane's timing and humanize
        // scales. A lane that would lose every note keeps them all, unscaled.
        void applyLaneProbability (LaneTrack& lane, const SubstyleLaneProfile& laneProfile, RandomSource& rng)
        {
            // Density 0.5 and probability 0.9 give 0.775 * 0.9, so about 70 percent of the notes
            // stay. The floor leaves each note a chance of at least 0.18.
            const auto keepChance = clampf ((laneProfile.density * 0.45f + 0.55f) * laneProfile.noteProbability, 0.18f, 1.0f);
            // Humanize 0.75 is neutral; lower values soften the lane slightly and higher ones lift
            // it.
            const auto velocityScale = laneProfile.humanize * 0.08f + 0.94f;
            std::vector<NoteEvent> kept;
            kept.reserve (lane.notes.size());

            for (const auto& note : lane.notes)
            {
                // The draw is made either way, so whether a step is an anchor does not shift the
                // random numbers of the notes after it.
                const auto keep = isDustgrooveAnchorStep (lane.type, barPosition (note.step)) ? 1.0f : keepChance;

                if (rng.nextFloat() > keep)
                    continue;

                auto scaled = note;
                scaled.microOffset = (int) ((float) scaled.microOffset * laneProfile.timing);
                scaled.velocity = clampi ((int) ((float) scaled.velocity * velocityScale), 1, 127);
                kept.push_back (std::move (scaled));
            }

            if (! kept.empty())
                lane.notes = std::move (kept);
        }

        bool isCappedCompanion (int laneType) noexcept
        {
            // Matches the lane types that have a case in laneBarCap. A type added only here would
            // get that function's default of stepsPerBar; kick and snare stay uncapped so that
            // thinning does not take structural hits.
            switch (laneType)
            {
                case LaneType::HiHat:
                case LaneType::OpenHat:
                case LaneType::ClapGhost:
                case LaneType::GhostKick:
                case LaneType::Ride:
                case LaneType::Cymbal:
                case LaneType::Perc:
                    return true;
                default:
                    return false;
            }
        }

        // Has to follow the random thinning, or beats restored here could be lost again. The new
        // notes come after swing, humanizing and accents, so those steps do not touch them.
        void addMissingBeats (const std::vector<DustgrooveBarContext>& barContexts, const DustgrooveSubstyleProfile& profile, PatternProject& project)
        {
            constexpr int snarePitch = 38;
            constexpr int kickPitch = 36;
            constexpr float downbeatEnergy = 0.42f;

            // A project without a snare lane is skipped; no lane is created for the missing beats.
            if (auto* snare = findLaneTrack (project, LaneType::Snare))
            {
                for (const auto& ctx : barContexts)
                {
                    if (! ctx.backbeat)
                        continue;

                    // With 16 steps per bar, bar 2 checks steps 36 and 44.
                    const auto two = stepsPerBar * ctx.bar + 4;
                    const auto four = stepsPerBar * ctx.bar + 12;

                    if (! laneHasStep (snare->notes, two))
                        snare->notes.push_back (makeLaneNote (snarePitch, two, profile.snareVelocity.min + 4, 0, false));

                    if (! laneHasStep (snare->notes, four))
                        snare->notes.push_back (makeLaneNote (snarePitch, four, profile.snareVelocity.min + 8, 0, false));
                }

                // New notes were appended at the end, so the lane has to be brought back into step
                // order.
                sortAndDedupeLaneNotes (snare->notes);
            }

            if (auto* kick = findLaneTrack (project, LaneType::Kick))
            {
                for (const auto& ctx : barContexts)
                {
                    const auto one = stepsPerBar * ctx.bar;

                    // Unlike the snare, the kick is restored by energy: bars at 0.42 or below may
                    // start without one.
                    if (ctx.energy > downbeatEnergy && ! laneHasStep (kick->notes, one))
                        kick->notes.push_back (makeLaneNote (kickPitch, one, profile.kickVelocity.min + 6, 0, false));
                }

                sortAndDedupeLaneNotes (kick->notes);
            }
        }

        //==============================================================================
        float cellEvidence (int laneType, const StepEvidenceCell& cell) noexcept
        {
            // The cell's fields in analysis order: energy, onset, flux (mid level), low band, body,
            // high band, then the quarter flag (hats protected) and the boundary flag (snares pushed).
            if (laneType == LaneType::Kick || laneType == LaneType::GhostKick)
                return cell.lowBand * 0.42f + cell.onset * 0.33f + cell.flux * 0.25f;

            // In each of the three mixes the weights add up to 1, so fields within 0 to 1 give
            // evidence within 0 to 1, centred on the 0.5 that the audio layer treats as neutral.
            if (isDustgrooveMetalLane (laneType))
                return cell.highBand * 0.46f + cell.energy * 0.34f + cell.flux * 0.2f;

            return cell.flux * 0.3f + cell.onset * 0.45f + cell.energy * 0.25f;
        }
    } // namespace

    VelocityRange dustgrooveVelocityRange (const DustgrooveSubstyleProfile& profile, int laneType, bool isGhost)
    {
        // The ghost flag matters only in the default branch; the listed lanes return the same
        // range for ghosts and full hits.
        switch (laneType)
        {
            case LaneType::Kick:
                return profile.kickVelocity;
            case LaneType::HiHat:
                return profile.hatVelocity;
            case LaneType::ClapGhost:
                return profile.clapVelocity;
            case LaneType::OpenHat:
                return profile.openHatVelocity;
            case LaneType::Perc:
                return profile.percVelocity;
            case LaneType::Ride:
                // The ride sits a little below the hats: a hat range of 60 to 100 becomes 52 to
                // 96.
                return { std::max (profile.hatVelocity.min - 8, 40), std::min (profile.hatVelocity.max - 4, 120) };
            default:
                return isGhost ? profile.ghostVelocity : profile.snareVelocity;
        }
    }

    // Converts swing percentages to ticks, where 50 percent means no shift and 75 would be the
    // full 120 ticks. The final percentage is held within 54 to 67, so the result lies between 19
    // and 81.
    int dustgrooveSwingTicks (const PatternProject& project, const DustgrooveSubstyleProfile& profile)
    {
        float lo = 56.0f, hi = 58.0f;

        switch (profile.id)
        {
            case dustgrooveDustyId:
            case dustgrooveGoldId:
                lo = 57.0f;
                hi = 60.0f;
                break;
            case dustgrooveJazzyId:
                lo = 60.0f;
                hi = 64.0f;
                break;
            case dustgrooveRussianUndergroundId:
            case dustgrooveLofiRapId:
                lo = 54.0f;
                hi = 58.0f;
                break;
            default:
                break;
        }

        // Profile and project blend almost evenly, each first forced near the profile's window.
        // For the jazzy id, a profile swing of 62 and a project swing of 50 give 62 * 0.48 + 59 *
        // 0.52 = 60.44, which ends as 50 ticks.
        auto x = clampf (profile.swingPercent, lo, hi) * 0.48f + clampf (project.settings.swingPercent, lo - 1.0f, hi + 1.5f) * 0.52f;

        // Fast references swing a little harder. 0.79999995f is the float just below 0.8.
        constexpr int fastTempoReference = 150;

        // A reference of 150 adds 0.6 percent and one of 160 about 0.73.
        if (profile.tempoReference >= fastTempoReference)
            x += ((float) profile.tempoReference * 0.5f - 75.0f) * 0.79999995f / 30.0f + 0.6f;

        constexpr float maxSwingTicks = 120.0f;
        return (int) (clampf ((clampf (x, 54.0f, 67.0f) - 50.0f) / 25.0f, 0.0f, 1.0f) * maxSwingTicks);
    }

    // Each pass finishes all lanes before the next begins, so adding a draw to one pass shifts the
    // random numbers of all later ones.
    void DustgrooveEngine::shapeLanes (PatternProject& project,
                                       const DustgrooveSubstyleProfile& profile,
                                       const std::vector<DustgrooveBarContext>& barContexts,
                                       const DustgrooveActivationPlan&,
                                       RandomSource& rng,
                                       const DustgrooveLaneTypes& touched) const
    {
        const auto swingTicks = dustgrooveSwingTicks (project, profile);
        const auto velocityAmount = clampf (project.settings.velocityAmount, 0.0f, 1.0f);

        forShapedLanes (project, touched, [&] (LaneTrack& lane)
                        {
                            for (auto& note : lane.notes)
                            {
                                applySwingAndTiming (note, lane.type, swingTicks);
                                applyVelocityTarget (note, lane.type, profile, velocityAmount);
                            } });

        // Computed once, since the ranges depend on the project and profile but not on a lane or
        // note.
        const auto ranges = humanizeRangesOf (project, profile);

        forShapedLanes (project, touched, [&] (LaneTrack& lane)
                        {
                            for (auto& note : lane.notes)
                                applyHumanize (note, lane.type, profile.id, ranges, rng); });

        // This profile leaves early: its notes get no bar accents, thinning, caps or restored
        // beats, so the redraw changes feel but not the number of notes.
        if (profile.id == dustgrooveLofiRapId)
        {
            forShapedLanes (project, touched, [&] (LaneTrack& lane)
                            {
                                for (auto& note : lane.notes)
                                    redrawLofiNote (note, lane.type, rng); });

            applyAudioReactiveLayer (project, touched);
            return;
        }

        // Notes beyond the last context are passed over and keep their humanized values.
        forShapedLanes (project, touched, [&] (LaneTrack& lane)
                        {
                            for (auto& note : lane.notes)
                                if (const auto* ctx = barContextAt (barContexts, barOfStep (note.step)))
                                    applyBarAccent (note, lane.type, *ctx, profile); });

        constexpr int lastDustgrooveSubstyle = 5;
        // The clamp makes an out-of-range setting select the first or last entry instead of
        // reaching the catalogue as a bad index.
        const auto& entry = getSubstyle (genreDustgroove, clampi (project.settings.dustgrooveSubstyle, 0, lastDustgrooveSubstyle));
        const auto density = project.settings.densityAmount;

        // Thinning goes first, so the cap counts only the survivors. The other order would cap a
        // bar and then let chance reduce it further.
        forShapedLanes (project, touched, [&] (LaneTrack& lane)
                        {
                            applyLaneProbability (lane, laneProfileForKind (entry, lane.type), rng);

                            if (isCappedCompanion (lane.type))
                                capLaneNotesPerBar (lane, barContexts, profile.id, density); });

        addMissingBeats (barContexts, profile, project);
        applyAudioReactiveLayer (project, touched);
    }

    // Scales velocities by the evidence at each step, pushes snares near boundaries and drops some
    // metal hits. It uses no random numbers, so equal input and guidance give equal results.
    void DustgrooveEngine::applyAudioReactiveLayer (PatternProject& project, const DustgrooveLaneTypes& touched) const
    {
        const auto& guidance = project.sampleGuidance;
        const auto& grid = guidance.stepEvidence;

        // Besides skipping invalid guidance, this keeps the cell count above zero for the modulo
        // in cellOf. The final applySampleGuidance call is skipped as well.
        if (! guidance.valid || grid.cells.empty())
            return;

        // Contrast s decides the direction and reactivity r the strength. Low contrast favours
        // lift and makes well-supported steps louder; high contrast favours damp and makes them
        // softer. With r at 0 velocities stay as they are.
        const auto s = clampf (guidance.supportContrast, 0.0f, 1.0f);
        const auto r = clampf (guidance.reactivity, 0.0f, 1.0f);
        const auto thin = (1.0f - s) * r;
        const auto push = s * 3.0f * r + 2.0f;
        const auto lift = r * 0.22f * (1.0f - s);
        const auto damp = r * 0.16f * s;
        const auto cellCount = (int) grid.cells.size();
        // Steps past the end of the grid wrap to its start, so a short analysis repeats over a
        // longer pattern; negative steps use the first cell. The explicit return type avoids
        // copying a cell per note.
        const auto cellOf = [&grid, cellCount] (int step) -> const StepEvidenceCell&
        { return grid.cells[(size_t) (std::max (step, 0) % cellCount)]; };

        forShapedLanes (project, touched, [&] (LaneTrack& lane)
                        {
                            if (grid.stepsPerBar <= 0)
                                return;

                            const auto pushesSnare = (lane.type == LaneType::Snare || lane.type == LaneType::ClapGhost) && s > 0.15f;

                            for (auto& note : lane.notes)
                            {
                                const auto& cell = cellOf (note.step);
                                const auto e = cellEvidence (lane.type, cell);
                                // With r at 1 and evidence at 1, s at 0 gives a factor of 1.11 and
                                // s at 1 gives 0.92.
                                const auto factor = clampf (1.0f + (e - 0.5f) * lift + (0.5f - e) * damp, 0.72f, 1.38f);
                                note.velocity = clampi ((int) ((float) note.velocity * factor), 1, 127);

                                // Between 2 and 5 ticks after truncation: s at 0.5 with r at 1
                                // gives 3.5 and so moves the note by 3.
                                if (pushesSnare && cell.nearBoundary)
                                    note.microOffset = clampi (note.microOffset + (int) push, -maxMicroOffset, maxMicroOffset);
                            }

                            // Bright, thin steps lose some metal hits, about one in seven.
                            constexpr float thinThreshold = 0.45f;

                            if (! isDustgrooveMetalLane (lane.type) || ! (thin > thinThreshold))
                                return;

                            auto& notes = lane.notes;
                            // The modulo picks hits from their own values instead of a draw, and
                            // it sees the velocity already rescaled in the loop above, so a change
                            // to that factor also changes which hits go. Quarter cells are exempt.
                            notes.erase (std::remove_if (notes.begin(), notes.end(), [&] (const NoteEvent& note)
                                                         {
                                                             const auto& cell = cellOf (note.step);
                                                             return cell.highBand > 0.82f && cell.flux < 0.3f && ! cell.onQuarter
                                                                    && (lane.type + note.velocity + note.step) % 7 == 0;
                                                         }),
                                         notes.end()); });

        // Runs once after all lanes are edited, even when the grid has no steps per bar and the
        // loop above changed nothing.
        project.applySampleGuidance (touched);
    }
} // namespace dsg
