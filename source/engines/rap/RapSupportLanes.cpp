/*
 * Fills the supporting lanes from lanes that are already written: clap layers follow the snare,
 * ghost kicks and the 808 follow the kick, open hats follow the hi-hat, and percussion uses fixed
 * steps. generateSupportLanes clamps the density and bar count, bundles them with the profiles in
 * a SupportContext and calls one writer per writable lane. Each writer clears its lane, then tests
 * candidate notes against a chance with draws from the shared generator. Because the writers use
 * that one generator in a fixed order, adding, dropping or moving a draw changes the lanes written
 * after it.
 */
#include "engines/rap/RapEngine.h"

#include <algorithm>
#include <cmath>

namespace dsg
{
    namespace
    {
        constexpr int clapNote = 39;
        constexpr int ghostKickNote = 35;
        constexpr int openHatNote = 46;
        constexpr int percNote = 50;

        // Style multiplier positions: lane density at 2t, lane accent at 2t + 1.
        constexpr size_t openHatDensityControl = 2;
        constexpr size_t clapGhostAccentControl = 7;
        constexpr size_t percDensityControl = 16;
        constexpr size_t supportAccentControl = 22;
        constexpr size_t lowEndCouplingControl = 23;

        constexpr int percSteps[] { 5, 9, 13 };

        // The first track of the type when the pass may rewrite it: touched, enabled and unlocked.
        LaneTrack* writableLane (PatternProject& project, int laneType, const RapLaneTypes& touched)
        {
            if (touched.count (laneType) == 0)
                return nullptr;

            auto* track = project.firstTrackOfType (laneType);
            return track != nullptr && track->enabled && ! track->locked ? track : nullptr;
        }

        // Returns a copy and does not look at enabled or locked, so a disabled or locked source
        // lane still drives its support lanes.
        std::vector<NoteEvent> notesOfFirst (const PatternProject& project, int laneType)
        {
            const auto* track = project.firstTrackOfType (laneType);
            return track != nullptr ? track->notes : std::vector<NoteEvent> {};
        }

        // A step past the end counts for the last bar: with 4 bars, step 70 is bar 4 by division
        // and becomes 3. bars must be at least 1.
        int barOf (int step, int bars) noexcept { return rapClampInt (step / stepsPerBar, 0, bars - 1); }

        int clampVelocity (int velocity) noexcept { return rapClampInt (velocity, 1, 127); }

        float multiplier (const PatternProject& project, size_t index) { return project.styleControls.styleMultipliers[index]; }

        // A shape range read at the density, scaled by a style control and kept inside the range.
        float scaledLevel (float low, float high, float density, float control)
        {
            // The control moves the level only within low..high: with a range of 0.1..0.3, a
            // reading of 0.25 times 1.5 is 0.375 and comes back as 0.3.
            return rapClamp (rapRangeAt (low, high, density) * control, low, high);
        }

        // Shared by the lane writers for one pass. It is passed as const, yet rng is a reference,
        // so draws still advance the caller's generator. generateSupportLanes fills it by
        // position, so the field order matters.
        struct SupportContext
        {
            PatternProject& project;
            const RapSubstyleProfile& record;
            const RapLaneShapeProfile& shape;
            const BarRolePlan& plan;
            RandomSource& rng;
            float density;
            int bars;
        };

        void writeClapGhostLane (const SupportContext& c, LaneTrack& lane, const std::vector<NoteEvent>& snare)
        {
            lane.notes.clear();
            const auto& s = c.shape;
            const auto t = rapClamp (rapRangeAt (s.snareGhostDensityMin, s.snareGhostDensityMax, c.density) * rapClamp (multiplier (c.project, clapGhostAccentControl), 0.55f, 1.5f),
                                     s.snareGhostDensityMin,
                                     s.snareGhostDensityMax);
            const auto probability = rapCatalogueLaneProfile (c.project, LaneType::ClapGhost).noteProbability;

            for (const auto& note : snare)
            {
                const auto r = rapReferenceBarProfile (c.project, barOf (note.step, c.bars));
                auto layer = rapClamp (t * probability, 0.01f, 0.58f);

                // The reference bar scales the chance after the clamp, so the layer chance can
                // pass 0.58 and reach about 0.58 * 1.22 = 0.71.
                if (r.valid)
                    layer *= rapClamp (r.middleShare * 0.22f + 0.88f + r.downbeatShare * 0.1f, 0.76f, 1.22f);

                // A ghost snare makes no layer draw.
                if (! note.isGhost && c.rng.chance (layer))
                {
                    const auto velocity = clampVelocity (c.rng.nextInt (c.record.snareVelocityMin - 6, c.record.snareVelocityMax - 2));
                    lane.notes.push_back (makeNote (clapNote, note.step, 1, velocity, 3, false));
                    continue;
                }

                // Reached by ghost snares and by full snares that missed their layer. The
                // reference factor covers only the parenthesis, so without a valid bar g is t *
                // 0.62.
                const auto g = (r.valid ? rapClamp (r.middleShare * 0.18f + 0.9f, 0.8f, 1.18f) : 1.0f) * t * 0.62f;

                if (c.rng.chance (rapClamp (g, 0.01f, 0.3f)))
                {
                    const auto velocity = clampVelocity (c.rng.nextInt (c.record.ghostVelocityMin, c.record.ghostVelocityMax));
                    // The ghost lands one step ahead of the snare, so step 4 gives 3; a snare on
                    // step 0 keeps 0 instead of going negative.
                    lane.notes.push_back (makeNote (clapNote, std::max (note.step - 1, 0), 1, velocity, 2, true));
                }
            }
        }

        void writeGhostKickLane (const SupportContext& c, LaneTrack& lane, const std::vector<NoteEvent>& kick)
        {
            lane.notes.clear();
            const auto& s = c.shape;
            const auto k = rapRangeAt (s.kickGhostChanceMin, s.kickGhostChanceMax, c.density) * rapClamp (multiplier (c.project, supportAccentControl), 0.65f, 1.5f)
                           * rapCatalogueLaneProfile (c.project, LaneType::GhostKick).noteProbability;
            const auto m = rapClamp (k, 0.01f, 0.28f);

            for (const auto& note : kick)
            {
                const auto position = note.step % stepsPerBar;

                // Kicks on steps 0 and 8 of the bar get no ghost and use no draw, so they leave
                // the generator's sequence untouched.
                if (position == 0 || position == 8)
                    continue;

                const auto r = rapReferenceBarProfile (c.project, barOf (note.step, c.bars));
                auto chance = m;

                if (r.valid)
                    chance = m * rapClamp (r.middleShare * 0.3f + 0.86f + r.stepRate[(size_t) rapClampInt (position, 0, stepsPerBar - 1)] * 0.16f, 0.74f, 1.26f);

                if (c.rng.chance (chance))
                {
                    const auto velocity = c.rng.nextInt (c.record.ghostVelocityMin, c.record.ghostVelocityMax);
                    lane.notes.push_back (makeNote (ghostKickNote, std::max (note.step - 1, 0), 1, velocity, 2, true));
                }
            }
        }

        void writeOpenHatLane (const SupportContext& c, LaneTrack& lane, const std::vector<NoteEvent>& hats)
        {
            lane.notes.clear();
            const auto& s = c.shape;

            if (! s.openHatFromHats)
                return;

            const auto v = scaledLevel (s.openHatDensityMin, s.openHatDensityMax, c.density, rapClamp (multiplier (c.project, openHatDensityControl), 0.55f, 1.5f));
            const auto& profile = rapCatalogueLaneProfile (c.project, LaneType::OpenHat);

            for (const auto& note : hats)
            {
                const auto bar = note.step / stepsPerBar;
                const auto role = barRoleAt (c.plan, bar);
                const auto h = rapHatReferenceSummary (c.project, bar);
                const auto position = note.step % stepsPerBar;

                // The additions below come before the reference factor, so it scales them too.
                // With v 0.2 and a note probability of 0.5, step 15 gives 0.1 + 0.06 = 0.16, and
                // an ending bar with a phrase-ending probability of 0.5 adds 0.04 for 0.2.
                auto f = v * profile.noteProbability;

                if (position == 7 || position == 15)
                    f += 0.06f;

                if (role == endingBar && position > 11)
                    f += profile.phraseEndingProbability * 0.08f;

                if (h.valid)
                    f *= rapClamp (h.offbeatShare * 0.28f + 0.86f + (h.emptyEighthShare > 0.45f ? 0.08f : 0.0f), 0.74f, 1.22f);

                if (c.rng.chance (rapClamp (f, 0.0f, 0.52f)))
                {
                    const auto velocity = clampVelocity (c.rng.nextInt (c.record.hatVelocityMin + 6, c.record.hatVelocityMax + 2));
                    // The open hat copies the hat's step and micro-offset so that both fall
                    // together, and it lasts two steps in an ending bar.
                    lane.notes.push_back (makeNote (openHatNote, note.step, role == endingBar ? 2 : 1, velocity, note.microOffset, false));
                }
            }
        }

        void writePercLane (const SupportContext& c, LaneTrack& lane)
        {
            lane.notes.clear();
            const auto& s = c.shape;

            // There are two ways to choose percussion: here the level comes from the shape range
            // and the bar's hat reference, and the result is capped; below, a single chance from
            // the catalogue and the record holds for all bars, without a cap.
            if (s.percFromReference)
            {
                const auto p = scaledLevel (s.percDensityMin, s.percDensityMax, c.density, rapClamp (multiplier (c.project, percDensityControl), 0.55f, 1.5f));

                for (int b = 0; b < c.bars; ++b)
                {
                    const auto h = rapHatReferenceSummary (c.project, b);

                    for (const auto step : percSteps)
                    {
                        auto a = rapClamp (p * 0.7f, 0.02f, 0.24f);

                        if (h.valid)
                            a *= rapClamp (h.offbeatShare * 0.24f + 0.88f + (step == 13 ? 0.04f : 0.0f), 0.76f, 1.2f);

                        if (c.rng.chance (a))
                        {
                            const auto velocity = clampVelocity (c.rng.nextInt (c.record.percVelocityMin, c.record.percVelocityMax));
                            lane.notes.push_back (makeNote (percNote, b * stepsPerBar + step, 1, velocity, 0, false));
                        }
                    }
                }

                // Sorting first makes the cut below keep the earliest notes; with 4 bars, up to 12
                // candidates shrink to 8.
                RapEngine::sortAndDedupeNotes (lane.notes);
                const auto cap = rapPercCap (c.bars);

                if ((int) lane.notes.size() > cap)
                    lane.notes.resize ((size_t) cap);

                return;
            }

            const auto chance = rapClamp (rapCatalogueLaneProfile (c.project, LaneType::Perc).noteProbability * c.record.percAmount, 0.01f, 0.45f);

            for (int b = 0; b < c.bars; ++b)
            {
                for (const auto step : percSteps)
                {
                    if (c.rng.chance (chance))
                    {
                        const auto velocity = c.rng.nextInt (c.record.percVelocityMin, c.record.percVelocityMax);
                        lane.notes.push_back (makeNote (percNote, b * stepsPerBar + step, 1, velocity, 0, false));
                    }
                }
            }
        }

        void writeSub808Lane (const SupportContext& c, LaneTrack& lane, const std::vector<NoteEvent>& kick)
        {
            lane.notes.clear();
            const auto& s = c.shape;
            const auto p = scaledLevel (s.sub808DensityMin, s.sub808DensityMax, c.density, rapClamp (multiplier (c.project, lowEndCouplingControl), 0.65f, 1.6f));

            // Below a level of 0.06 the lane stays empty and makes no draw, unless the shape asks
            // for an 808 regardless of level.
            if (! s.sub808Always && p < 0.06f)
                return;

            const auto root = rapClampInt (c.project.settings.keyRoot + 36, 24, 84);
            const auto id = c.record.id;

            for (const auto& note : kick)
            {
                const auto position = rapClampInt (note.step % stepsPerBar, 0, stepsPerBar - 1);
                const auto backbone = position == 0 || position == 8;
                // Kicks on steps 0 and 8 start from the higher chance. At p = 0.5 a busy shape
                // gives them 0.23 + 0.62 = 0.85, while any other kick in a calmer shape gets 0.23
                // + 0.2 = 0.43.
                const auto base = s.sub808Busy ? (backbone ? 0.62f : 0.36f) : (backbone ? 0.42f : 0.2f);
                const auto r = rapReferenceBarProfile (c.project, barOf (note.step, c.bars));
                auto chance = rapClamp (p * 0.46f + base, 0.02f, 0.88f);

                if (r.valid)
                {
                    chance *= rapClamp (r.stepRate[(size_t) position] * (backbone ? 0.42f : 0.34f) + 0.86f + r.downbeatShare * (backbone ? 0.18f : 0.04f), 0.72f, 1.28f);

                    if (! backbone && r.density < 0.28f)
                        chance *= 0.82f;
                }

                if (c.rng.nextFloat() > chance)
                    continue;

                auto pitch = root;

                // The order of the tests matters: the 0.08 draw happens only for a leaping shape
                // with id 5, and the choice between a fifth (7) and an octave (12) draws again
                // only after it succeeds.
                if (s.sub808Leaps && id == 5 && c.rng.chance (0.08f))
                    pitch = rapClampInt (pitch + (c.rng.chance (0.5f) ? 7 : 12), 24, 96);

                // A backbone step can gain one below, giving at most 3 for id 5. Steps 14 and 15
                // are only raised to 2, so an id 5 note there is unchanged.
                auto length = id == 5 ? 2 : 1;

                if (r.valid)
                {
                    if (backbone && r.downbeatShare > 0.32f)
                        ++length;

                    if (position >= 14 && r.endShare > 0.14f)
                        length = std::max (length, 2);
                }

                // The 808 sits under the kick: a kick range of 90..120 draws from 70..112.
                const auto velocity = clampVelocity (c.rng.nextInt (c.record.kickVelocityMin - 20, c.record.kickVelocityMax - 8));
                lane.notes.push_back (makeNote (pitch, note.step, length, velocity, 0, false));
            }

            RapEngine::sortAndDedupeNotes (lane.notes);
            const auto cap = rapSub808Cap (c.bars, id);

            if ((int) lane.notes.size() > cap)
                lane.notes.resize ((size_t) cap);
        }
    } // namespace

    int rapPercCap (int bars) noexcept
    {
        // Each pair of bars allows four notes and an odd last bar adds only one: 4 bars allow 8, 3
        // bars allow 5 and 1 bar allows 1. The minimum of 1 covers a bar count of 0.
        return std::max (1, 4 * (bars / 2) + bars % 2);
    }

    int rapSub808Cap (int bars, int id) noexcept
    {
        // Four bars allow 12 notes for id 2, 4 for id 7 and 8 for the rest. The per-bar figures
        // are whole numbers, so ceil changes nothing until one becomes fractional.
        const auto perBar = id == 2 ? 3.0f : (id == 7 ? 1.0f : 2.0f);
        return std::max (1, (int) std::ceil ((float) bars * perBar));
    }

    void RapEngine::generateSupportLanes (PatternProject& project,
                                          const RapSubstyleProfile& record,
                                          const BarRolePlan& plan,
                                          RandomSource& rng,
                                          const RapLaneTypes& touched) const
    {
        const auto shape = rapLaneShapeProfile (record.id);
        const SupportContext c { project, record, shape, plan, rng, rapClamp (project.settings.densityAmount, 0.0f, 1.0f), std::max (1, project.settings.bars) };

        // Without a snare track the clap lane is left as it is, not cleared. The ghost kick and
        // open hat below follow the same rule for their sources.
        if (project.firstTrackOfType (LaneType::Snare) != nullptr)
            if (auto* lane = writableLane (project, LaneType::ClapGhost, touched))
                writeClapGhostLane (c, *lane, notesOfFirst (project, LaneType::Snare));

        if (project.firstTrackOfType (LaneType::Kick) != nullptr)
            if (auto* lane = writableLane (project, LaneType::GhostKick, touched))
                writeGhostKickLane (c, *lane, notesOfFirst (project, LaneType::Kick));

        if (project.firstTrackOfType (LaneType::HiHat) != nullptr)
            if (auto* lane = writableLane (project, LaneType::OpenHat, touched))
                writeOpenHatLane (c, *lane, notesOfFirst (project, LaneType::HiHat));

        // No substyle lets the ride or the cymbal play (every shape row switches them off).
        for (const auto type : { LaneType::Ride, LaneType::Cymbal })
            if (auto* lane = writableLane (project, type, touched))
                lane->notes.clear();

        if (auto* lane = writableLane (project, LaneType::Perc, touched))
            writePercLane (c, *lane);

        // Unlike the lanes that follow a source above, the 808 is not guarded by one: with no kick
        // track it gets an empty list, so its old notes are cleared and none are written.
        if (auto* lane = writableLane (project, LaneType::Sub808, touched))
            writeSub808Lane (c, *lane, notesOfFirst (project, LaneType::Kick));
    }
} // namespace dsg
