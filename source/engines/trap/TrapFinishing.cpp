/*
 * Fills the secondary Trap lanes from the main ones, loosens timing and velocity, bends both
 * toward the evidence of an analysed sample, and at the end forces notes into range and settles
 * clashes between lanes. The passes hand results on through the notes stored in the project's
 * tracks. Hi-hat, snare and kick must be filled before the support lanes are built, and finalising
 * belongs last because it compares lanes with each other. Lanes that writableTrapLane does not
 * grant are left alone here but still read as context. Random draws follow a fixed order, so
 * moving a block changes the result for a given seed.
 */
#include "engines/trap/TrapEngine.h"

#include "generation/LaneQueries.h"
#include "generation/SampleGuidancePass.h"

#include <algorithm>
#include <cmath>

namespace dsg
{
    namespace
    {
        constexpr int openHatNote = 46;
        constexpr int clapNote = 39;
        constexpr int ghostKickNote = 35;
        constexpr int cymbalNote = 49;
        constexpr int percNote = 50;
        // Largest micro-timing shift in either direction. Each later pass that alters an offset
        // clamps to it again, so shifts from several passes cannot add up beyond it.
        constexpr int microLimit = 120;

        // The clamp comes after the draw because callers lower the profile's minimum, by as much
        // as 22 for ghost kicks, which can take the range below 1.
        int drawVelocity (RandomSource& rng, int lo, int hi) { return std::clamp (rng.nextInt (lo, hi), 1, 127); }

        // The lanes a pass after the main lanes may write, in lane order: the first lane of each
        // built-in type in the set, when enabled and unlocked.
        std::vector<LaneTrack*> writableLanesInOrder (PatternProject& project, const TrapLaneTypes& lanes)
        {
            // The result points into project.tracks, so tracks must not be added or removed while
            // a caller walks it.
            std::vector<LaneTrack*> result;

            for (auto& track : project.tracks)
                if (isBuiltInLaneType (track.type) && writableTrapLane (project, track.type, lanes) == &track)
                    result.push_back (&track);

            return result;
        }

        // The micro-timing jitter range of a hi-hat (odd positions) or hat-effects note, by substyle id.
        std::pair<int, int> hatJitter (int laneType, int id) noexcept
        {
            constexpr std::pair<int, int> hats[] { { -3, 4 }, { -2, 4 }, { -4, 5 }, { -2, 3 }, { -4, 6 }, { -2, 3 } };
            constexpr std::pair<int, int> effects[] { { -2, 3 }, { -1, 5 }, { -3, 4 }, { -2, 2 }, { -1, 2 }, { -1, 2 } };
            // An id below 0 uses the first pair and one above 5 the last, so an unknown substyle
            // still gets a range.
            const auto index = (size_t) std::clamp (id, 0, 5);
            return laneType == LaneType::HiHat ? hats[index] : effects[index];
        }

        // Blends the cell's readings into one figure for the lane. The weights of each branch add
        // up to 1, so readings within 0..1 give a result within 0..1, and applySampleEvidence can
        // treat 0.5 as neutral.
        float evidenceOf (int laneType, const StepEvidenceCell& cell) noexcept
        {
            if (laneType == LaneType::Kick || laneType == LaneType::GhostKick || laneType == LaneType::Sub808)
                return 0.46f * cell.lowBand + 0.3f * cell.onset + 0.24f * cell.flux;

            const auto group = laneGroupOf (laneType);

            if (group == 0 || group == 3)
                return 0.48f * cell.highBand + 0.32f * cell.energy + 0.2f * cell.flux;

            return 0.42f * cell.onset + 0.3f * cell.flux + 0.28f * cell.energy;
        }

        bool hasNonGhostNoteAtStep (const LaneTrack* track, int step)
        {
            // A missing lane counts as having no hits, which lets callers pass the result of a
            // track lookup straight in.
            if (track == nullptr)
                return false;

            return std::any_of (track->notes.begin(), track->notes.end(), [step] (const NoteEvent& note)
                                { return ! note.isGhost && note.step == step; });
        }

        // Moves 808 notes off snare and clap hits and thins the line to three notes a bar, three pitch
        // changes per two bars and a note near the loop end.
        void finaliseSub808Lane (LaneTrack& sub, const LaneTrack* snare, const LaneTrack* clap, int bars)
        {
            auto& notes = sub.notes;
            const auto lastStep = bars * stepsPerBar - 1;
            TrapEngine::sortAndDedupeNotes (notes);

            auto backbeatAt = [&] (int step)
            { return hasNonGhostNoteAtStep (snare, step) || hasNonGhostNoteAtStep (clap, step); };

            for (auto& note : notes)
            {
                if (! backbeatAt (note.step))
                    continue;

                // With a snare on step 4, an 808 note there goes to step 3, or to step 5 if 3 is
                // also taken; with both taken it stays and loses 12 velocity. On step 0 the
                // earlier candidate is step 0 itself, which is occupied, so the note tries step 1.
                const auto earlier = std::max (note.step - 1, 0);
                const auto later = std::min (note.step + 1, lastStep);

                if (! backbeatAt (earlier))
                    note.step = earlier;
                else if (! backbeatAt (later))
                    note.step = later;
                else
                    note.velocity = std::max (note.velocity - 12, 1);
            }

            // At most three notes a bar: the loudest, late notes weighing a little more.
            std::vector<bool> keep (notes.size(), true);

            // Notes are ranked through their indices and only marked here. Erasing at once would
            // shift the positions that the keep flags refer to.
            for (int b = 0; b < bars; ++b)
            {
                std::vector<size_t> bar;

                for (size_t i = 0; i < notes.size(); ++i)
                    if (notes[i].step / stepsPerBar == b)
                        bar.push_back (i);

                // The bonus of 6 favours the last quarter of the bar: velocity 100 at position 12
                // scores 106 and outranks velocity 104 at position 4.
                auto score = [&] (size_t i)
                { return notes[i].velocity + (positionInBar (notes[i].step) >= 12 ? 6 : 0); };

                std::stable_sort (bar.begin(), bar.end(), [&] (size_t p, size_t q)
                                  {
                                      // Equal scores go to the earlier step, so the choice does
                                      // not depend on the order in which notes were stored.
                                      if (score (p) != score (q))
                                          return score (p) > score (q);

                                      return notes[p].step < notes[q].step; });

                for (size_t rank = 3; rank < bar.size(); ++rank)
                    keep[bar[rank]] = false;
            }

            std::vector<NoteEvent> kept;

            for (size_t i = 0; i < notes.size(); ++i)
                if (keep[i])
                    kept.push_back (notes[i]);

            notes = std::move (kept);

            // At most three pitch changes per two-bar window; later changes hold the pitch before them.
            const auto windows = std::max (1, (bars + 1) / 2);

            for (int w = 0; w < windows; ++w)
            {
                const auto first = 2 * stepsPerBar * w;
                const auto end = std::min (first + 2 * stepsPerBar, bars * stepsPerBar);
                // Starts afresh in each window, so a pitch change across the window edge is not
                // counted.
                const NoteEvent* before = nullptr;
                int changes = 0;

                for (auto& note : notes)
                {
                    if (note.step < first || note.step >= end)
                        continue;

                    if (before != nullptr && note.pitch != before->pitch)
                    {
                        // The comparison uses the pitch already held, not the one first written.
                        // Pitches 36, 38, 40, 41, 43 use up three changes at 41, so 43 becomes 41,
                        // and a following 41 is no change at all.
                        if (changes >= 3)
                            note.pitch = before->pitch;
                        else
                            ++changes;
                    }

                    before = &note;
                }
            }

            // A line that stops early gets a note into the loop point.
            const auto reachesEnd = std::any_of (notes.begin(), notes.end(), [&] (const NoteEvent& note)
                                                 { return note.step >= bars * stepsPerBar - 4; });

            // An empty lane stays empty, which also keeps the calls to back() below valid.
            if (! notes.empty() && ! reachesEnd)
            {
                // Repeats the last note's pitch, held within 24..60, two steps before the end with
                // a length of two steps. In a 2-bar pattern it starts on step 30 and lasts up to
                // the loop point.
                auto ending = makeNote (std::clamp (notes.back().pitch, 24, 60), bars * stepsPerBar - 2, 2, std::clamp (notes.back().velocity, 84, 120), 0, false);
                notes.push_back (ending);
            }

            // Moved notes may have landed on a neighbour's step and the ending was appended, so
            // order and uniqueness have to be restored.
            TrapEngine::sortAndDedupeNotes (notes);
        }
    } // namespace

    //==============================================================================
    int trapLaneNoteCap (int laneType, int bars) noexcept
    {
        // Caps grow with the pattern: 2 bars allow 112 hi-hats, 176 hat effects, 8 open hats and
        // 20 notes in other lanes.
        switch (laneType)
        {
            case LaneType::HiHat:
                return 56 * bars;
            case LaneType::HatFX:
                return 88 * bars;
            case LaneType::OpenHat:
                return 4 * bars;
            default:
                return 10 * bars;
        }
    }

    // Rebuilds each lane from empty, so running it again replaces notes instead of stacking them.
    // A lane that follows another one is rebuilt only when its source exists; without the source
    // it keeps the notes it had.
    void TrapEngine::generateSupportLanes (PatternProject& project,
                                           const TrapSubstyleProfile& profile,
                                           const TrapLaneShapeProfile& shape,
                                           const BarRolePlan&,
                                           RandomSource& rng,
                                           const TrapLaneTypes& lanes) const
    {
        const auto bars = std::max (1, project.settings.bars);
        const auto* hat = project.firstTrackOfType (LaneType::HiHat);
        const auto* snare = project.firstTrackOfType (LaneType::Snare);
        const auto* kick = project.firstTrackOfType (LaneType::Kick);

        auto factor = [&] (int laneType)
        { return trapCatalogueLaneProfile (project, laneType).noteProbability; };

        auto* open = writableTrapLane (project, LaneType::OpenHat, lanes);

        if (open != nullptr && hat != nullptr)
        {
            open->notes.clear();
            const auto k = shape.openHatBoost ? 1.28f : 0.7f;
            // The product of style, substyle and user control is capped at 0.6 before the position
            // bonus, so the bonus still counts for dense settings.
            const auto base = std::clamp (k * factor (LaneType::OpenHat) * profile.openHatChance * trapStyleControl (project.styleControls, trapOpenHatDensityControl, 0.55f, 1.6f), 0.01f, 0.6f);

            for (const auto& note : hat->notes)
            {
                const auto position = positionInBar (note.step);
                // Positions 7 and 15, just before the middle and the end of the bar, are favoured:
                // a base of 0.6 becomes 0.74 there.
                const auto chance = std::clamp (base + (position == 7 || position == 15 ? 0.14f : 0.0f), 0.01f, 0.9f);

                if (chance > rng.nextFloat())
                    open->notes.push_back (makeNote (openHatNote, note.step, 1, drawVelocity (rng, profile.hatVelocity.min + 4, profile.hatVelocity.max), 0, false));
            }
        }

        auto* clap = writableTrapLane (project, LaneType::ClapGhost, lanes);

        if (clap != nullptr && snare != nullptr)
        {
            clap->notes.clear();
            // The limits keep some variety at the extremes: a zero layer chance still doubles some
            // snares, and a very high one still leaves some bare.
            const auto chance = std::clamp (factor (LaneType::ClapGhost) * profile.clapLayerChance, 0.1f, 0.95f);

            for (const auto& note : snare->notes)
            {
                if (chance > rng.nextFloat())
                {
                    clap->notes.push_back (makeNote (clapNote, note.step, 1, drawVelocity (rng, profile.snareVelocity.min - 8, profile.snareVelocity.max - 2), 2, false));
                }
            }
        }

        auto* ghost = writableTrapLane (project, LaneType::GhostKick, lanes);

        if (ghost != nullptr && kick != nullptr)
        {
            ghost->notes.clear();
            const auto g = std::clamp ((shape.ghostKickDensityLow + shape.ghostKickDensityHigh) * 0.5f, 0.01f, 0.3f);
            // An average shape density of 0.08 is neutral; 0.16 doubles the chance. The cap of
            // 0.22 keeps ghosts sparse whatever the factors multiply to.
            const auto chance = std::clamp (factor (LaneType::GhostKick) * profile.ghostKickChance * g / 0.08f, 0.01f, 0.22f);

            for (const auto& note : kick->notes)
            {
                const auto position = positionInBar (note.step);

                // Kicks at the start and middle of the bar get no ghost leading into them.
                if (position == 0 || position == 8)
                    continue;

                if (chance > rng.nextFloat())
                {
                    // Sits one step ahead of its kick and draws from 22 to 8 below the kick's
                    // minimum velocity. The ghost flag makes hasNonGhostNoteAtStep pass over such
                    // notes.
                    ghost->notes.push_back (makeNote (ghostKickNote, std::max (note.step - 1, 0), 1, drawVelocity (rng, profile.kickVelocity.min - 22, profile.kickVelocity.min - 8), 0, true));
                }
            }
        }

        // Nothing is written to the ride lane in this pass; old notes are only cleared out.
        if (auto* ride = writableTrapLane (project, LaneType::Ride, lanes))
            ride->notes.clear();

        if (auto* cymbal = writableTrapLane (project, LaneType::Cymbal, lanes))
        {
            cymbal->notes.clear();
            const auto c = shape.cymbalBoost ? 1.2f : 0.42f;
            // With a phrase-ending probability of 0.5 the chance is 0.192 when the shape boosts
            // cymbals and about 0.067 when it does not.
            const auto chance = std::clamp (trapCatalogueLaneProfile (project, LaneType::Cymbal).phraseEndingProbability * 0.32f * c, 0.02f, 0.78f);

            // One draw decides for the whole pattern, so there is at most one cymbal, on the very
            // last step.
            if (chance > rng.nextFloat())
            {
                cymbal->notes.push_back (makeNote (cymbalNote, std::max (bars * stepsPerBar - 1, 0), 2, drawVelocity (rng, profile.snareVelocity.min, profile.snareVelocity.max), 0, false));
            }
        }

        if (auto* perc = writableTrapLane (project, LaneType::Perc, lanes))
        {
            perc->notes.clear();
            const auto chance = std::clamp (factor (LaneType::Perc) * profile.percChance, 0.01f, 0.44f);

            // Each bar offers two fixed places with a draw of their own, so 4 bars hold at most 8
            // notes.
            for (int b = 0; b < bars; ++b)
                for (int s : { 5, 13 })
                    if (chance > rng.nextFloat())
                        perc->notes.push_back (makeNote (percNote, b * stepsPerBar + s, 1, drawVelocity (rng, profile.hatVelocity.min, profile.hatVelocity.max), 0, false));
        }
    }

    //==============================================================================
    void TrapEngine::humaniseLanes (PatternProject& project, const TrapSubstyleProfile& profile, RandomSource& rng, const TrapLaneTypes& lanes) const
    {
        // Each percent of swing above 50 delays by 1.5 ticks, cut toward zero: 58 gives 12 and 53
        // gives 4. Values under 50 pull notes earlier.
        const auto push = (int) std::trunc ((project.settings.swingPercent - 50.0f) * 12.0f * 0.125f);

        for (auto* track : writableLanesInOrder (project, lanes))
        {
            const auto type = track->type;
            const auto& L = trapCatalogueLaneProfile (project, type);
            // Snare, kick and 808 stay on the straight grid, so the swung lanes move against a
            // fixed pulse.
            const auto swung = type != LaneType::Snare && type != LaneType::Kick && type != LaneType::Sub808;
            const auto spread = (int) std::trunc (6.0f * L.humanize);

            for (auto& note : track->notes)
            {
                const auto position = positionInBar (note.step);
                auto micro = note.microOffset;

                if (note.step % 2 != 0 && swung)
                    micro += push;

                // Hi-hats on even positions get no jitter, which keeps their main pulse steady,
                // while hat effects are jittered on every position. This branch catches both lanes
                // whole, so the backbone test below does not apply to them.
                if (type == LaneType::HiHat || type == LaneType::HatFX)
                {
                    if (type == LaneType::HatFX || position % 2 == 1)
                    {
                        const auto [lo, hi] = hatJitter (type, profile.id);
                        micro += rng.nextInt (lo, hi);
                    }
                }
                else if (! isTrapBackboneStep (type, note.step))
                {
                    // The range leans late and never closes: a spread of 0 still draws from -1 to
                    // 2, and a spread of 3 from -3 to 4.
                    micro += rng.nextInt (-std::max (1, spread), std::max (2, 1 + spread));
                }

                // The timing factor scales the sum of old offset, swing and jitter, so 0 puts the
                // note exactly on its step. The old offset is included, so a second run would
                // shift notes further.
                note.microOffset = std::clamp ((int) std::trunc ((float) micro * L.timing), -microLimit, microLimit);

                // Roughly one note in eight keeps its velocity, and the second draw is made only
                // when the first succeeds.
                if (rng.nextFloat() < 0.88f)
                    note.velocity = std::clamp (note.velocity + rng.nextInt (-6, 6), 1, 127);
            }
        }

        // Comes after the loop because it scales the velocities and shifts the offsets that
        // humanising has just set.
        applySampleEvidence (project, lanes);
    }

    void TrapEngine::applySampleEvidence (PatternProject& project, const TrapLaneTypes& lanes) const
    {
        const auto& guidance = project.sampleGuidance;
        const auto& grid = guidance.stepEvidence;

        // Without usable evidence the whole step ends here, including the project's own guidance
        // call at the bottom.
        if (! guidance.valid || grid.cells.empty())
            return;

        const auto d = std::clamp (guidance.supportContrast, 0.0f, 1.0f);
        const auto f = std::clamp (guidance.reactivity, 0.0f, 1.0f);

        for (auto* track : writableLanesInOrder (project, lanes))
        {
            const auto type = track->type;
            auto& notes = track->notes;

            if (grid.stepsPerBar > 0)
            {
                for (auto& note : notes)
                {
                    const auto& cell = evidenceCellAt (grid, note.step);
                    const auto e = evidenceOf (type, cell);
                    // Contrast decides the direction. With full reactivity and evidence 1, a
                    // contrast of 0 gives 1.13 and follows the sample, while a contrast of 1 gives
                    // 0.91 and makes room for it. Zero reactivity leaves the factor at 1.
                    const auto factor = std::clamp (1.0f + (e - 0.5f) * 0.26f * f * (1.0f - d) + (0.5f - e) * 0.18f * f * d, 0.66f, 1.45f);
                    note.velocity = std::clamp ((int) std::trunc ((float) note.velocity * factor), 1, 127);

                    // Low notes land a touch early where the sample changes.
                    if ((type == LaneType::Kick || type == LaneType::Sub808) && cell.nearBoundary && d > 0.12f)
                        note.microOffset = std::clamp (note.microOffset + (int) std::trunc (-2.0f - 3.0f * d * f), -microLimit, microLimit);
                }
            }

            // Contrast thins bright metal over a steady wash in the sample.
            const auto group = laneGroupOf (type);

            // The gate opens when contrast is low and reactivity high: contrast 0.2 with
            // reactivity 0.6 gives 0.48 and passes, while contrast 0.5 needs a reactivity above
            // 0.84.
            if ((group == 0 || group == 3) && (1.0f - d) * f > 0.42f)
            {
                notes.erase (std::remove_if (notes.begin(), notes.end(), [&] (const NoteEvent& note)
                                             {
                                                 // The remainder test picks about one in nine of the
                                                 // matching notes without a random draw, so equal
                                                 // input gives equal cuts. It reads the velocity
                                                 // already scaled above.
                                                 const auto& cell = evidenceCellAt (grid, note.step);
                                                 return cell.highBand > 0.84f && cell.flux < 0.26f && ! cell.onQuarter
                                                        && (type + note.velocity + note.step) % 9 == 0; }),
                             notes.end());
            }
        }

        project.applySampleGuidance (lanes);
    }

    //==============================================================================
    void TrapEngine::finaliseLanes (PatternProject& project, const TrapLaneTypes& lanes) const
    {
        // At least one bar keeps lastStep from going negative, as std::clamp needs a lower bound
        // no greater than the upper one.
        const auto bars = std::max (1, project.settings.bars);
        const auto lastStep = bars * stepsPerBar - 1;

        for (auto* track : writableLanesInOrder (project, lanes))
        {
            auto& notes = track->notes;

            // Steps are brought into the pattern first, so no two notes of a pitch end on one step.
            for (auto& note : notes)
                note.step = std::clamp (note.step, 0, lastStep);

            sortAndDedupeNotes (notes);

            for (auto& note : notes)
            {
                note.length = std::max (note.length, 1);
                note.velocity = std::clamp (note.velocity, 1, 127);
                note.microOffset = std::clamp (note.microOffset, -microLimit, microLimit);
            }

            const auto cap = trapLaneNoteCap (track->type, bars);

            // Cutting the tail relies on the sort above: the notes at the end of the order are
            // dropped and the start of the pattern stays whole.
            if ((int) notes.size() > cap)
                notes.resize ((size_t) cap);
        }

        const auto* snare = project.firstTrackOfType (LaneType::Snare);
        const auto* clap = project.firstTrackOfType (LaneType::ClapGhost);

        // The kick gives way to the backbeat. This runs before the hat-effects check below, which
        // must see only the kicks that remain.
        if (auto* kick = writableTrapLane (project, LaneType::Kick, lanes))
        {
            auto& notes = kick->notes;
            notes.erase (std::remove_if (notes.begin(), notes.end(), [&] (const NoteEvent& note)
                                         { return hasNonGhostHitAtStep (snare, clap, note); }),
                         notes.end());
        }

        // The 808 line reads snare and clap steps that the loop above has already brought into
        // range where those lanes are writable.
        if (auto* sub = writableTrapLane (project, LaneType::Sub808, lanes))
            finaliseSub808Lane (*sub, snare, clap, bars);

        if (auto* effects = writableTrapLane (project, LaneType::HatFX, lanes))
        {
            const auto* kick = project.firstTrackOfType (LaneType::Kick);
            const auto* sub = project.firstTrackOfType (LaneType::Sub808);

            // A hat effect is dropped only where kick and 808 both sound, so with either lane
            // missing there is nothing to test.
            if (kick != nullptr && sub != nullptr)
            {
                auto& notes = effects->notes;
                notes.erase (std::remove_if (notes.begin(), notes.end(), [&] (const NoteEvent& note)
                                             {
                                                 // All conditions must hold: at position 8 with kick
                                                 // and 808 present, a hit of velocity 90 goes, while
                                                 // one of velocity 85 stays.
                                                 const auto position = positionInBar (note.step);
                                                 const auto heavySlot = position == 0 || position == 8 || position == 10 || position == 14 || position == 15;
                                                 return heavySlot && note.velocity > 85 && hasNonGhostNoteAtStep (kick, note.step) && hasNonGhostNoteAtStep (sub, note.step); }),
                             notes.end());
            }

            sortAndDedupeNotes (effects->notes);
        }
    }
} // namespace dsg
