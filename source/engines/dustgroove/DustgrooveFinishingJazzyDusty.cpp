/*
 * Finishes the lanes of the Jazzy and Dusty substyles in place. Each entry point packs profile,
 * seed, bar count and swing into one FinishRun and hands it to helpers that work on one lane at a
 * time. Jazzy writes hats, cymbal backbeats and quarter kicks from fixed figures, while Dusty
 * keeps most of what it finds and fills gaps, re-times and re-weights. Where a lane is capped per
 * bar, the cap ranks by velocity and so has to follow the re-weighting.
 */
#include "engines/dustgroove/DustgrooveFinishing.h"

#include "engines/dustgroove/DustgrooveCoreLanes.h"

#include <algorithm>

namespace dsg
{
    namespace
    {
        // What the steps of one Jazzy or Dusty run share.
        struct FinishRun
        {
            int substyleId;
            const DustgrooveSubstyleProfile& profile;
            std::uint32_t seed;
            int bars;
            // Worked out once per run, so every lane of the substyle swings by the same amount.
            int swingTicks;

            bool isLastBar (int b) const noexcept { return b == bars - 1; }

            // The offset the rules of `ruleLaneType` give a plain note at this step.
            int microAt (int ruleLaneType, int step, int pitch, bool ghost = false) const
            {
                // The timing rules read only the step and the ghost flag. The lane type needs a
                // computed rule for the step, since a keep rule would hand back this temporary
                // note's default offset.
                NoteEvent note;
                note.pitch = pitch;
                note.step = step;
                note.isGhost = ghost;
                return dustgrooveMicroOffset (substyleId, ruleLaneType, note, swingTicks, seed);
            }

            // Times an existing note by the rules of a lane type that may differ from the lane it
            // sits in. The ghost flag has to be final before the call, as some rules skip ghosts.
            int microOf (int ruleLaneType, const NoteEvent& note) const
            {
                return dustgrooveMicroOffset (substyleId, ruleLaneType, note, swingTicks, seed);
            }

            float hash (int b, int position, std::uint32_t salt) const { return unitHash (seed, b, position, salt); }

            int rowIndex (int b, std::uint32_t salt, int rowCount) const
            {
                // A hash of 0.5 with five rows gives 2.5 and so row 2. The remainder keeps the
                // index valid should the product round up to rowCount, which must not be zero.
                return (int) (hash (b, 0, salt) * (float) rowCount) % rowCount;
            }
        };

        //==============================================================================
        // Jazzy: the ride figure moves onto the hi-hat, cymbals mark the backbeats, soft quarter kicks
        // with one or two syncopations, backbeats with ghost figures.

        void jazzyHats (LaneTrack& lane, const FinishRun& run)
        {
            const auto& range = run.profile.hatVelocity;
            const auto pitch = dustgrooveLaneNote (LaneType::HiHat, 42);
            // Accents may pass the profile's maximum by 8, but not 108. A range of 60 to 80 gives
            // a ceiling of 88, so the adds of 22, 28 and 15 yield 82, 88 and 75.
            const auto hi = std::min (range.max + 8, 108);
            lane.notes.clear();

            for (int b = 0; b < run.bars; ++b)
            {
                for (const auto f : { 0, 4, 6, 8, 12, 14 })
                {
                    auto add = 22; // on 0 and 8

                    if (f == 4 || f == 12)
                        add = 28;
                    else if (f == 6 || f == 14)
                        add = 15;

                    const auto step = b * stepsPerBar + f;
                    // The hat plays the ride figure, so it takes the ride's timing.
                    setNoteAtStep (lane, pitch, step, finishClamp (range.min + add, range.min, hi), run.microAt (LaneType::Ride, step, pitch), false);
                }
            }

            keepStrongestPerBar (lane, run.bars, 6, 6, run.substyleId);
        }

        void jazzyCymbals (LaneTrack& lane, const FinishRun& run)
        {
            constexpr int backbeatOne = 34, backbeatTwo = 38, offBeat = 25; // fixed, whatever the profile
            const auto pitch = dustgrooveLaneNote (LaneType::Cymbal, 49);
            std::vector<NoteEvent> kept;

            for (auto note : lane.notes)
            {
                const auto p = positionInBar (note.step);
                // The draw depends on bar and position, not on the note, so repeating the finish
                // with the same seed keeps the same off-beats.
                const auto onOffBeat = (p == 6 || p == 14) && run.hash (finishBar (note.step), p, 211) < 0.18f;

                if (p != 4 && p != 12 && ! onOffBeat)
                    continue;

                note.pitch = pitch;
                const auto velocity = p == 4 ? backbeatOne : offBeat;
                note.velocity = finishClamp (p == 12 ? backbeatTwo : velocity, 20, 44);
                note.isGhost = false;
                // Cymbals follow the hi-hat timing.
                note.microOffset = run.microOf (LaneType::HiHat, note);
                kept.push_back (note);
            }

            lane.notes = std::move (kept);

            // Runs even when no cymbal was kept, so both backbeats are written in every bar. One
            // that survived above is updated on its step, not doubled.
            for (int b = 0; b < run.bars; ++b)
            {
                const auto first = b * stepsPerBar + 4, second = b * stepsPerBar + 12;
                setNoteAtStep (lane, pitch, first, backbeatOne, run.microAt (LaneType::HiHat, first, pitch), false);
                setNoteAtStep (lane, pitch, second, backbeatTwo, run.microAt (LaneType::HiHat, second, pitch), false);
            }

            keepStrongestPerBar (lane, run.bars, 3, 4, run.substyleId);
        }

        void jazzyKicks (LaneTrack& lane, const FinishRun& run)
        {
            const auto& range = run.profile.kickVelocity;
            const auto pitch = dustgrooveLaneNote (LaneType::Kick, 36);

            // The old syncopations, re-weighted; the best one per bar survives (two in the last).
            std::vector<NoteEvent> syncopations;

            for (auto note : lane.notes)
            {
                const auto p = positionInBar (note.step);

                // Quarter positions are dropped because the bar loop below writes all four anew.
                if (p % 4 == 0)
                    continue;

                const auto bonus = (p == 7 || p == 10 || p == 11 || p == 14) ? 90 : 0;
                note.pitch = pitch;
                // The old velocity only picks one of eight levels, min + 20 to min + 27. A kick of
                // 75 on position 10 gives (75 + 90) % 8 = 5, so min + 25 before the clamp.
                note.velocity = finishClamp (range.min + 20 + ((note.velocity + bonus) % 8), range.min + 8, std::min (range.max, 86));
                note.microOffset = run.microOf (LaneType::Kick, note);
                syncopations.push_back (note);
            }

            lane.notes = std::move (syncopations);
            // Capped before the quarters are written, so the old syncopations compete only with
            // each other.
            keepStrongestPerBar (lane, run.bars, 1, 2, run.substyleId);

            static const std::vector<std::vector<int>> kickRows { { 10 }, { 14 }, { 7 }, { 10, 14 }, { 15 } };

            for (int b = 0; b < run.bars; ++b)
            {
                for (const auto f : { 0, 4, 8, 12 })
                {
                    const auto step = b * stepsPerBar + f;
                    const auto add = (f == 0 || f == 8) ? 12 : 8;
                    // The clamp tests its upper limit first, so the ceiling wins over a higher
                    // minimum: with a minimum of 60, the sums 72 and 68 both become 66.
                    setNoteAtStep (lane, pitch, step, finishClamp (range.min + add, range.min, std::min (range.max, 66)), run.microAt (LaneType::Kick, step, pitch), false);
                }

                if (! (run.hash (b, 0, 421) < 0.72f || run.isLastBar (b)))
                    continue;

                const auto& row = kickRows[(size_t) run.rowIndex (b, 423, (int) kickRows.size())];
                // Outside the last bar only the first entry of a row is used, so the row 10, 14
                // then gives just 10.
                const auto count = std::min (row.size(), (size_t) (run.isLastBar (b) ? 2 : 1));

                for (size_t i = 0; i < count; ++i)
                {
                    const auto g = row[i];
                    const auto step = b * stepsPerBar + g;
                    const auto jitter = (int) (run.hash (b, g, 427) * 9.0f);
                    // The jitter runs from 0 to 8, giving min + 17 to min + 25 before the clamp.
                    // An old syncopation on the same step is overwritten.
                    setNoteAtStep (lane, pitch, step, finishClamp (range.min + 17 + jitter, range.min + 10, std::min (range.max, 76)), run.microAt (LaneType::Kick, step, pitch), false);
                }
            }

            // Four quarters, one old and one new syncopation make six notes, so a normal bar can
            // lose its lowest scored one here. The last bar can reach eight and keeps six.
            keepStrongestPerBar (lane, run.bars, 5, 6, run.substyleId);
        }

        // Re-weights the backbeats that exist but creates none; only ghosts are added. No ghost
        // row contains position 4 or 12, so a backbeat is not overwritten by them.
        void jazzySnares (LaneTrack& lane, const FinishRun& run)
        {
            const auto& snare = run.profile.snareVelocity;
            const auto& ghost = run.profile.ghostVelocity;
            const auto pitch = dustgrooveLaneNote (LaneType::Snare, 38);

            for (auto& note : lane.notes)
            {
                const auto p = positionInBar (note.step);
                note.pitch = pitch;

                if (note.isGhost || (p != 4 && p != 12))
                {
                    note.isGhost = true;
                    note.velocity = finishClamp (note.velocity - 10, ghost.min, ghost.max);
                }
                else
                {
                    note.velocity = finishClamp (snare.min + 18 + (p == 12 ? 6 : 0), snare.min, std::min (snare.max, 100));
                }

                // Has to follow the flag change above, because a plain note and a ghost on a
                // backbeat match different timing rules.
                note.microOffset = run.microOf (LaneType::Snare, note);
            }

            static const std::vector<std::vector<int>> ghostRows { { 6 }, { 10, 14 }, { 3, 10 }, { 7, 11 }, { 2, 6, 14 }, { 15 } };

            for (int b = 0; b < run.bars; ++b)
            {
                for (const auto g : ghostRows[(size_t) run.rowIndex (b, 307, (int) ghostRows.size())])
                {
                    // Position 2 needs a draw of its own; when that is above 0.42 it is skipped,
                    // while 6 and 14 of the same row still sound.
                    if (g == 2 && run.hash (b, 2, 311) > 0.42f)
                        continue;

                    const auto step = b * stepsPerBar + g;
                    const auto jitter = (int) (run.hash (b, g, 313) * 16.0f);
                    setNoteAtStep (lane, pitch, step, finishClamp (ghost.min + 12 + jitter, ghost.min, ghost.max), run.microAt (LaneType::Snare, step, pitch, true), true);
                }
            }

            keepStrongestPerBar (lane, run.bars, 5, 6, run.substyleId);
        }

        std::vector<FinishCompanionFilter> jazzyCompanionFilters (const DustgrooveSubstyleProfile& p)
        {
            // Claps may sink to the ghost minimum and are held to 78 or the profile's clap
            // maximum, whichever is lower.
            auto claps = finishCompanionFilter (LaneType::ClapGhost, everyPosition, 16, p.ghostVelocity.min, std::min (p.clapVelocity.max, 78), 2, 3);
            claps.ghost = FinishCompanionFilter::Ghost::always;

            // The numbers after the positions are the velocity drop, the velocity range and the
            // two caps. An open hat of 70 on position 10 becomes 60, range permitting, and
            // competes for one place per bar, two in the last.
            return {
                finishCompanionFilter (LaneType::OpenHat, positionSet ({ 6, 10, 14, 15 }), 10, p.openHatVelocity.min, p.openHatVelocity.max, 1, 2),
                claps,
                finishCompanionFilter (LaneType::GhostKick, everyPosition, 10, p.ghostVelocity.min, p.ghostVelocity.max, 1, 2),
                finishCompanionFilter (LaneType::Perc, everyPosition, 8, p.percVelocity.min, p.percVelocity.max, 2, 3),
            };
        }

        //==============================================================================
        // Dusty: nothing is rebuilt; gaps in the hat eighths are filled, every note re-timed and
        // re-weighted, kicks leave the backbeats for the downbeats, companions are capped.

        void fillDustyHats (LaneTrack& lane, const FinishRun& run)
        {
            const auto& range = run.profile.hatVelocity;
            const auto pitch = dustgrooveLaneNote (LaneType::HiHat, 42);

            // Counts notes, not steps, so two hats on one step count twice. The lane is held by
            // reference, so a later call sees the notes filled in before it.
            auto countInBar = [&lane] (int b, PositionSet positions)
            {
                return (int) std::count_if (lane.notes.begin(), lane.notes.end(), [b, positions] (const NoteEvent& n)
                                            { return n.step / stepsPerBar == b && inPositionSet (positions, positionInBar (n.step)); });
            };

            // Tries the positions in order and stops at the target. The incoming count already
            // includes existing notes, so occupied steps are skipped without raising it.
            auto fill = [&] (int b, const std::initializer_list<int>& positions, int target, int count)
            {
                for (const auto f : positions)
                {
                    if (count >= target)
                        break;

                    const auto step = b * stepsPerBar + f;

                    if (laneHasStep (lane.notes, step))
                        continue;

                    const auto velocity = finishClamp (range.min + (f % 4 == 0 ? 24 : 16), range.min, range.max);
                    lane.notes.push_back (makeLaneNote (pitch, step, velocity, run.microAt (LaneType::HiHat, step, pitch), false));
                    ++count;
                }
            };

            constexpr int offEighthTarget = 3, eighthTarget = 6;

            for (int b = 0; b < run.bars; ++b)
            {
                // With a single hat on 2, this call adds 6 and 10 to reach three. The next one
                // counts those three and adds 0, 4 and 8 to reach six.
                fill (b, { 2, 6, 10, 14 }, offEighthTarget, countInBar (b, offEighthPositions));
                fill (b, { 0, 2, 4, 6, 8, 10, 12, 14 }, eighthTarget, countInBar (b, eighthPositions));
            }

            sortAndDedupeLaneNotes (lane.notes);
        }

        // Derives the new velocity from the old one, the lane type and the position. Listed types
        // are clamped to limits taken from the profile; other types keep their velocity.
        int dustyVelocity (int laneType, const NoteEvent& note, const DustgrooveSubstyleProfile& profile)
        {
            const auto v = note.velocity;
            const auto p = positionInBar (note.step);
            const auto backbeat = p == 4 || p == 12;

            switch (laneType)
            {
                case LaneType::HiHat:
                {
                    // Quarters up, off-beat eighths a little down, sixteenths well down.
                    const auto change = p % 4 == 0 ? 4 : (p % 2 == 0 ? -2 : -8);
                    // A hat of 70 becomes 74 on position 4, 68 on 6 and 62 on 7, unless the range
                    // stops it.
                    return finishClamp (v + change, profile.hatVelocity.min, profile.hatVelocity.max);
                }
                case LaneType::OpenHat:
                    return finishClamp (v - 4, profile.openHatVelocity.min, profile.openHatVelocity.max);
                case LaneType::Snare:
                    if (note.isGhost)
                        return finishClamp (v, profile.ghostVelocity.min, profile.ghostVelocity.max);

                    return finishClamp (backbeat ? v + 3 : v, profile.snareVelocity.min, profile.snareVelocity.max);
                case LaneType::ClapGhost:
                    return finishClamp (note.isGhost ? v - 4 : v - 8, profile.ghostVelocity.min, profile.clapVelocity.max);
                case LaneType::Kick:
                    // Lifting 0 and 8 while lowering the rest also helps those two in the later
                    // kick cap, which ranks by velocity.
                    return finishClamp (p == 0 || p == 8 ? v + 5 : v - 4, profile.kickVelocity.min, profile.kickVelocity.max);
                case LaneType::GhostKick:
                    return finishClamp (v - 6, profile.ghostVelocity.min, profile.ghostVelocity.max);
                case LaneType::Ride:
                    // The ride's limits derive from the hat range: hats of 60 to 90 give 48 to 84,
                    // so a ride of 80 becomes 68.
                    return finishClamp (v - 12, std::max (profile.hatVelocity.min - 12, 38), std::min (profile.hatVelocity.max - 6, 88));
                case LaneType::Perc:
                    return finishClamp (v - 5, profile.percVelocity.min, profile.percVelocity.max);
                default:
                    return v;
            }
        }

        // Offsets come out the same if this runs twice, but the velocity changes are relative and
        // would add up, so a lane should pass through once per finish.
        void retimeAndReweighDusty (LaneTrack& lane, const FinishRun& run)
        {
            for (auto& note : lane.notes)
                note.microOffset = run.microOf (lane.type, note);

            for (auto& note : lane.notes)
                note.velocity = dustyVelocity (lane.type, note, run.profile);

            sortAndDedupeLaneNotes (lane.notes);
        }

        void moveDustyKicksToDownbeats (LaneTrack& lane, const FinishRun& run)
        {
            constexpr int dustyKickPitch = 36;
            const auto& range = run.profile.kickVelocity;
            auto& notes = lane.notes;
            notes.erase (std::remove_if (notes.begin(), notes.end(), [] (const NoteEvent& n)
                                         { return positionInBar (n.step) == 4 || positionInBar (n.step) == 12; }),
                         notes.end());

            for (int b = 0; b < run.bars; ++b)
            {
                const auto step = b * stepsPerBar;

                // Only position 0 is filled when empty; position 8 is not. A kick already there
                // keeps its re-weighted velocity.
                if (laneHasStep (notes, step))
                    continue;

                const auto velocity = finishClamp (range.min + 10, range.min, range.max);
                notes.push_back (makeLaneNote (dustyKickPitch, step, velocity, run.microAt (LaneType::Kick, step, dustyKickPitch), false));
            }

            sortAndDedupeLaneNotes (notes);
            keepStrongestPerBar (lane, run.bars, 4, 5, run.substyleId);
        }
    } // namespace

    void shapeJazzyLanes (PatternProject& project, const DustgrooveSubstyleProfile& profile, const DustgrooveLaneTypes& touched)
    {
        const FinishRun run { dustgrooveJazzyId, profile, (std::uint32_t) project.settings.seed, std::max (1, project.settings.bars), jazzySwingTicks (project, profile) };

        // The hats take over the ride's figure, so a selected ride lane is emptied. Each main lane
        // is tested on its own, so one can stay as it was while others change.
        if (auto* ride = finishMainLane (project, LaneType::Ride, touched))
            ride->notes.clear();

        if (auto* hats = finishMainLane (project, LaneType::HiHat, touched))
            jazzyHats (*hats, run);

        if (auto* cymbals = finishMainLane (project, LaneType::Cymbal, touched))
            jazzyCymbals (*cymbals, run);

        if (auto* kicks = finishMainLane (project, LaneType::Kick, touched))
            jazzyKicks (*kicks, run);

        if (auto* snares = finishMainLane (project, LaneType::Snare, touched))
            jazzySnares (*snares, run);

        filterFinishCompanions (project, jazzyCompanionFilters (profile), run.substyleId, run.swingTicks, touched);
    }

    void shapeDustyLanes (PatternProject& project, const DustgrooveSubstyleProfile& profile, const DustgrooveLaneTypes& touched)
    {
        const FinishRun run { dustgrooveDustyId, profile, (std::uint32_t) project.settings.seed, std::max (1, project.settings.bars), finishSwingTicks (project, profile) };

        // Filling comes first so that new hats are re-weighted with the old ones: a filled quarter
        // hat at min + 24 leaves the loop below at min + 28, range permitting.
        if (auto* hats = finishMainLane (project, LaneType::HiHat, touched))
            fillDustyHats (*hats, run);

        for (auto& lane : project.tracks)
            if (! lane.locked && touched.count (lane.type) != 0)
                retimeAndReweighDusty (lane, run);

        // The clean-up may have dropped hats that shared a step and pitch: fill again where the targets
        // are no longer met.
        if (auto* hats = finishMainLane (project, LaneType::HiHat, touched))
            fillDustyHats (*hats, run);

        // Runs after the re-weighting, so a downbeat inserted here stays at min + 10 and is not
        // lifted by another 5.
        if (auto* kicks = finishUnlockedLane (project, LaneType::Kick, touched))
            moveDustyKicksToDownbeats (*kicks, run);

        struct Cap
        {
            int laneType, perBar, lastBar;
        };

        // Values are lane type, cap per bar and cap in the last bar. Only the first track of each
        // type is capped, although the loop above re-weights all of them.
        for (const auto& cap : { Cap { LaneType::GhostKick, 1, 2 }, Cap { LaneType::ClapGhost, 2, 2 }, Cap { LaneType::OpenHat, 1, 2 }, Cap { LaneType::Perc, 1, 2 }, Cap { LaneType::Ride, 6, 7 } })
            if (auto* lane = finishUnlockedLane (project, cap.laneType, touched))
                keepStrongestPerBar (*lane, run.bars, cap.perBar, cap.lastBar, run.substyleId);
    }
} // namespace dsg
