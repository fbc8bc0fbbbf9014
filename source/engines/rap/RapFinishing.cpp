/*
 * Gives written lanes their feel and then brings them back within limits. Humanising sets a new
 * timing offset on each touched note, re-rolls some velocities from the substyle tables and hands
 * the result to the sample evidence step, which scales velocities, may thin bright lanes and calls
 * the shared guidance pass. Finalising has to come after that: it clamps steps, removes
 * duplicates, caps the note count, clears kicks that meet a backbeat and ends with the substyle
 * shaper.
 */
#include "engines/rap/RapEngine.h"
#include "generation/NotePruning.h"
#include "generation/SampleGuidancePass.h"

#include <algorithm>
#include <cmath>

namespace dsg
{
    namespace
    {
        constexpr int microLimit = 120;

        // The largest swing push the divisor allows: the single-precision number three steps above
        // the one nearest to 0.1.
        constexpr float swingPushDivisor = 0.10000002384185791015625f;

        bool isSwungLane (int laneType) noexcept
        {
            return laneType == LaneType::HiHat || laneType == LaneType::OpenHat || laneType == LaneType::Perc;
        }

        bool isMetalLane (int laneType) noexcept
        {
            return isSwungLane (laneType) || laneType == LaneType::Ride || laneType == LaneType::Cymbal;
        }

        bool isLowLane (int laneType) noexcept
        {
            return laneType == LaneType::Kick || laneType == LaneType::GhostKick || laneType == LaneType::Sub808;
        }

        // The most notes a touched lane keeps after the final pass.
        int laneCap (int laneType, int bars) noexcept
        {
            // Limits grow with the bar count: over 2 bars a hi-hat keeps at most 32 notes, an open
            // hat 8, a ghost kick 10 and a kick or snare 20.
            switch (laneType)
            {
                case LaneType::HiHat:
                    return bars * 16;
                case LaneType::OpenHat:
                case LaneType::Ride:
                case LaneType::Cymbal:
                    return bars * 4;
                case LaneType::ClapGhost:
                case LaneType::GhostKick:
                    return bars * 5;
                default:
                    return bars * 10;
            }
        }

        float laneEvidence (int laneType, const StepEvidenceCell& cell) noexcept
        {
            // The weights of each group add up to 1, so cell values within 0..1 give an evidence
            // within 0..1, and 0.5 is the neutral point applySampleEvidence measures from.
            if (isLowLane (laneType))
                return cell.lowBand * 0.42f + cell.onset * 0.33f + cell.flux * 0.25f;

            if (isMetalLane (laneType))
                return cell.highBand * 0.44f + cell.energy * 0.34f + cell.flux * 0.22f;

            return cell.flux * 0.35f + cell.onset * 0.45f + cell.energy * 0.2f;
        }
    } // namespace

    //==============================================================================
    RapTickWindow rapHumaniseWindow (int laneType, int id, bool isGhost) noexcept
    {
        // isGhost counts only in the default branch; the named lanes use one window for ghost and
        // full notes. A window wholly above zero, such as 4 to 14 for a snare of id 5, places
        // every hit late.
        switch (laneType)
        {
            case LaneType::HiHat:
                if (id == 1 || id == 5)
                    return { -6, 8 };
                if (id == 2 || id == 7)
                    return { -3, 5 };
                if (id == 3)
                    return { -2, 4 };
                return { -4, 6 };

            case LaneType::OpenHat:
                return id == 7 ? RapTickWindow { -3, 5 } : RapTickWindow { -4, 10 };

            case LaneType::Snare:
            case LaneType::ClapGhost:
                switch (id)
                {
                    case 1:
                        return { 2, 10 };
                    case 2:
                        return { 0, 6 };
                    case 3:
                        return { -1, 5 };
                    case 4:
                        return { 0, 10 };
                    case 5:
                        return { 4, 14 };
                    case 7:
                        return { -2, 6 };
                    default:
                        return { 0, 8 };
                }

            case LaneType::Kick:
                if (id == 1 || id == 5)
                    return { -8, 10 };
                if (id == 2)
                    return { -4, 8 };
                if (id == 3 || id == 7)
                    return { -4, 5 };
                return { -6, 8 };

            case LaneType::GhostKick:
                return id == 7 ? RapTickWindow { -6, 8 } : RapTickWindow { -10, 14 };

            case LaneType::Perc:
                return id == 7 ? RapTickWindow { -6, 8 } : RapTickWindow { -6, 10 };

            case LaneType::Sub808:
                return { -4, 8 };

            default:
                return isGhost ? RapTickWindow { -8, 10 } : RapTickWindow { -4, 6 };
        }
    }

    int rapHumaniseVelocity (int laneType, int id, bool isGhost, RandomSource& rng)
    {
        // isGhost lowers the range for hats, snares, claps and kicks only; the 808 and the
        // remaining types ignore it. A GhostKick note without the flag draws from the full kick
        // ranges.
        switch (laneType)
        {
            case LaneType::HiHat:
                if (isGhost)
                    return rng.nextInt (30, 54);
                if (id == 7)
                    return rng.nextInt (54, 84);
                if (id == 2)
                    return rng.nextInt (58, 92);
                if (id == 3)
                    return rng.nextInt (56, 86);
                return rng.nextInt (58, 86);

            case LaneType::Snare:
            case LaneType::ClapGhost:
                if (isGhost)
                    return rng.nextInt (32, 58);
                if (id == 7)
                    return rng.nextInt (96, 122);
                if (id == 5)
                    return rng.nextInt (74, 102);
                if (id == 3)
                    return rng.nextInt (88, 114);
                return rng.nextInt (78, 108);

            case LaneType::Kick:
            case LaneType::GhostKick:
            {
                // A ghost returns before the float is drawn, so it takes one draw where a full
                // kick takes two. Changing that would shift the later draws of the run.
                if (isGhost)
                    return rng.nextInt (30, 64);

                // The range is chosen by a float drawn before the integer.
                const auto u = rng.nextFloat();

                if (id == 7)
                    return u < 0.62f ? rng.nextInt (88, 116) : rng.nextInt (74, 98);

                return u < 0.55f ? rng.nextInt (78, 98) : rng.nextInt (66, 90);
            }

            case LaneType::Sub808:
                if (id == 2)
                    return rng.nextInt (70, 104);
                if (id == 5)
                    return rng.nextInt (62, 90);
                return rng.nextInt (58, 88);

            default:
                return rng.nextInt (48, 88);
        }
    }

    float rapSwingPush (float swingPercent, const RapLaneShapeProfile& shape) noexcept
    {
        // 50% swing or less gives 0, 62.5% gives 0.5, and 75% or more gives 1.
        const auto share = rapClamp ((swingPercent - 50.0f) / 25.0f, 0.0f, 1.0f);
        const auto ratio = rapRangeAt (shape.swingRatioMin, shape.swingRatioMax, share) - 0.5f;
        // Cutting to a whole number before the scaling makes the push move in steps of 0.4. With a
        // ratio range of 0.5 to 0.62 and a share of 0.5, ratio is 0.06, the quotient 9.6 is cut to
        // 9, and the result is 3.6, which humaniseLanes rounds to 4 ticks.
        return (float) std::trunc (ratio * 16.0f / swingPushDivisor) * 0.4f;
    }

    //==============================================================================
    void RapEngine::sortAndDedupeNotes (std::vector<NoteEvent>& notes)
    {
        keepLoudestNotePerStep (notes);
    }

    void RapEngine::humaniseLanes (PatternProject& project, const RapSubstyleProfile& record, RandomSource& rng, const RapLaneTypes& touched) const
    {
        const auto shape = rapLaneShapeProfile (record.id);
        const auto push = (int) std::lround (rapSwingPush (project.settings.swingPercent, shape));
        // Even a velocityAmount of 0 leaves each note at least a 0.2 chance of a new velocity, and
        // an amount of 1 gives at most 0.72.
        const auto reroll = rapClamp (rapRangeAt (shape.velocityJitterMin, shape.velocityJitterMax, rapClamp (project.settings.velocityAmount, 0.0f, 1.0f)), 0.2f, 0.72f);

        for (auto& track : project.tracks)
        {
            if (touched.count (track.type) == 0 || track.locked)
                continue;

            for (auto& note : track.notes)
            {
                const auto window = rapHumaniseWindow (track.type, record.id, note.isGhost);
                auto micro = rng.nextInt (window.lo, window.hi);

                if (note.step % 2 == 1 && isSwungLane (track.type))
                    micro += push;

                // Overwrites any offset from the lane generators. A hi-hat of id 1 draws from -6
                // to 8; with a push of 4 its odd steps land from -2 to 12.
                note.microOffset = rapClampInt (micro, -microLimit, microLimit);

                if (rng.chance (reroll))
                    note.velocity = rapClampInt (rapHumaniseVelocity (track.type, record.id, note.isGhost, rng), 1, 127);
            }
        }

        // Runs after the re-roll, which would otherwise replace the velocities scaled here.
        applySampleEvidence (project, touched);
    }

    void RapEngine::applySampleEvidence (PatternProject& project, const RapLaneTypes& touched) const
    {
        const auto& guidance = project.sampleGuidance;
        const auto& grid = guidance.stepEvidence;

        if (! guidance.valid || grid.cells.empty())
            return;

        const auto d = rapClamp (guidance.reactivity, 0.0f, 1.0f);
        const auto f = rapClamp (guidance.supportContrast, 0.0f, 1.0f);
        // supportContrast works as a balance: at 0 only lift acts and strong evidence makes a note
        // louder, at 1 only support acts and strong evidence makes it softer. A reactivity of 0
        // zeroes all three values.
        const auto contrast = (1.0f - f) * d;
        const auto support = d * 0.14f * f;
        const auto lift = d * 0.24f * (1.0f - f);

        for (auto& track : project.tracks)
        {
            if (touched.count (track.type) == 0 || track.locked)
                continue;

            if (grid.stepsPerBar > 0)
            {
                for (auto& note : track.notes)
                {
                    const auto evidence = laneEvidence (track.type, evidenceCellAt (grid, note.step));
                    // With reactivity 1 and evidence 0.9, a supportContrast of 0 gives 0.4 * 0.24
                    // + 1 = 1.096 and turns velocity 100 into 109, the fraction being cut off; a
                    // supportContrast of 1 gives 0.944 and 94. Evidence within 0..1 keeps the
                    // factor between 0.88 and 1.12, inside the clamp.
                    const auto factor = rapClamp ((evidence - 0.5f) * lift + 1.0f + (0.5f - evidence) * support, 0.7f, 1.4f);
                    note.velocity = rapClampInt ((int) ((float) note.velocity * factor), 1, 127);
                }
            }

            // Contrast thins metal hits that the sample holds as a steady bright wash.
            if (isMetalLane (track.type) && contrast > 0.4f)
            {
                const auto type = track.type;
                auto& notes = track.notes;
                // The remainder test thins by arithmetic instead of a random draw, so equal input
                // loses the same hits. It reads the velocity as scaled above: with a type value of
                // 4, step 6 and velocity 70 sum to 80 and the hit goes, while velocity 71 stays.
                // Hits on quarter cells are spared.
                notes.erase (std::remove_if (notes.begin(), notes.end(), [&] (const NoteEvent& note)
                                             {
                                                 const auto& cell = evidenceCellAt (grid, note.step);
                                                 return cell.highBand > 0.8f && cell.flux < 0.28f && ! cell.onQuarter
                                                        && (note.step + note.velocity + type) % 8 == 0; }),
                             notes.end());
            }
        }

        project.applySampleGuidance (touched);
    }

    void RapEngine::finaliseLanes (PatternProject& project, const RapSubstyleProfile& record, const RapLaneTypes& touched) const
    {
        const auto bars = std::max (1, project.settings.bars);
        const auto lastStep = bars * stepsPerBar - 1;

        for (auto& track : project.tracks)
        {
            if (touched.count (track.type) == 0 || track.locked)
                continue;

            auto& notes = track.notes;

            // Steps are brought into the pattern before the de-duplication, so a note clamped onto the
            // last step cannot end up beside another note of that step.
            for (auto& note : notes)
                note.step = rapClampInt (note.step, 0, lastStep);

            sortAndDedupeNotes (notes);

            for (auto& note : notes)
            {
                note.length = std::max (note.length, 1);
                note.velocity = rapClampInt (note.velocity, 1, 127);
                note.microOffset = rapClampInt (note.microOffset, -microLimit, microLimit);
            }

            const auto cap = laneCap (track.type, bars);

            // The notes are in step order by now, so the cut takes the last ones in the pattern
            // and not the quietest.
            if ((int) notes.size() > cap)
                notes.resize ((size_t) cap);
        }

        if (touched.count (LaneType::Kick) != 0)
        {
            // Done after the loop, once the steps of touched snare and clap lanes are clamped and
            // thinned, because the test compares against them. Those two lanes are only read, so a
            // locked one counts as well.
            if (auto* kick = project.firstTrackOfType (LaneType::Kick); kick != nullptr && ! kick->locked)
            {
                const auto* snare = project.firstTrackOfType (LaneType::Snare);
                const auto* clap = project.firstTrackOfType (LaneType::ClapGhost);
                auto& notes = kick->notes;
                notes.erase (std::remove_if (notes.begin(), notes.end(), [&] (const NoteEvent& note)
                                             { return hasNonGhostHitAtStep (snare, clap, note); }),
                             notes.end());
            }
        }

        // The shapers run last, and nothing in this method sorts, clamps or caps after them, so a
        // shaper has to leave its lanes in order and within limits itself. An id above 3, such as
        // 5 or 7, gets no shaper.
        switch (record.id)
        {
            case 0:
                shapeEastCoast (project, record, touched);
                break;
            case 1:
                shapeWestCoast (project, record, touched);
                break;
            case 2:
                shapeDirtySouthClassic (project, record, touched);
                break;
            case 3:
                shapeGermanStreetRap (project, record, touched);
                break;
            default:
                break;
        }
    }
} // namespace dsg
