/*
 * Generates and mutates Trap patterns lane by lane in a PatternProject, holding no state between
 * calls. An operation resolves the style first, since that step may rebuild the tracks, then seeds
 * one random generator, draws a bar plan from it and runs the lane passes in a fixed order. Every
 * pass goes through the set of lane types and the writable-lane check, so locked and disabled
 * lanes stay untouched. Regenerating mixes part of the old notes back into fresh ones, while
 * mutating edits the notes in place. Changed lanes are sorted, deduplicated and captured again as
 * the performance base.
 */
#include "engines/trap/TrapEngine.h"

#include "engines/trap/TrapSub808.h"

#include "generation/LaneQueries.h"

#include <algorithm>
#include <cmath>

namespace dsg
{
    namespace
    {
        // A negative value wraps modulo 2^32, so -1 becomes 4294967295 and the seed sums stay well
        // defined.
        std::uint32_t u32 (int value) noexcept { return static_cast<std::uint32_t> (value); }

        const TrapSubstyleProfile& profileOf (const PatternProject& project)
        {
            return trapSubstyleProfile (project.settings.trapSubstyle);
        }

        // Building the plan draws from the same generator as the lane passes, so it has to come
        // before them: moving it would change every later draw. A bar count of zero or less is
        // planned as one bar.
        BarRolePlan planFor (const PatternProject& project, RandomSource& rng)
        {
            return buildTrapBarRolePlan (std::max (1, project.settings.bars), project.settings.densityAmount, rng);
        }

        // The 808 lane keeps its edit list in step with the notes the passes wrote, so the piano roll and
        // the baseline start from this line and not from the one before it.
        void captureLanes (PatternProject& project, const TrapLaneTypes& lanes)
        {
            // The lookup gives null when the 808 is not in the set, so capturing a snare edit, for
            // example, leaves the 808 edit list alone.
            if (auto* sub = writableTrapLane (project, LaneType::Sub808, lanes))
                sub->sub808Notes = toSub808Notes (sub->notes);

            project.capturePerformanceBase (lanes);
        }

        // The lane passes of a generation, in their draw order, for the lanes of the set.
        void runLanePasses (const TrapEngine& engine,
                            PatternProject& project,
                            const TrapSubstyleProfile& profile,
                            const BarRolePlan& plan,
                            RandomSource& rng,
                            const TrapLaneTypes& lanes)
        {
            // All passes share one generator, and each works on what earlier ones wrote. An added
            // or removed draw in one pass therefore changes the lanes after it, even where their
            // own code is the same.
            const auto shape = trapLaneShapeProfile (profile.id);

            if (auto* snare = writableTrapLane (project, LaneType::Snare, lanes))
                generateTrapSnareLane (*snare, project, profile, plan, rng);

            if (auto* kick = writableTrapLane (project, LaneType::Kick, lanes))
                generateTrapKickLane (*kick, project, profile, project.styleControls, plan, rng);

            // Runs after snare and kick because the 808 line is derived from the kick and the
            // lanes around it.
            engine.generateSub808FromKick (project, profile, shape, plan, rng, lanes);

            if (auto* sub = writableTrapLane (project, LaneType::Sub808, lanes))
            {
                // The notes arrive all on one pitch, so pitches are assigned first and the slides
                // are added to a line that already has its final notes.
                assignTrapSub808Pitches (*sub, project, profile, plan, rng);
                addTrapSub808Slides (*sub, profile, shape, plan, rng);
            }

            if (auto* hat = writableTrapLane (project, LaneType::HiHat, lanes))
                generateTrapHiHatLane (*hat, project, profile, project.styleControls, plan, rng);

            engine.generateHatFxLane (project, profile, plan, rng, lanes);

            // Support lanes read the finished main lanes. Humanising follows so that it covers
            // them too, and the final pass comes after it to bring shifted notes and velocities
            // back within the limits. Capturing is last, so the base holds the finished result.
            engine.generateSupportLanes (project, profile, shape, plan, rng, lanes);
            engine.humaniseLanes (project, profile, rng, lanes);
            engine.finaliseLanes (project, lanes);
            captureLanes (project, lanes);
        }
    } // namespace

    //==============================================================================
    std::uint32_t trapGenerateSeed (const PatternProject& project) noexcept
    {
        // With seed 1 and generation counter 2 this gives 1 + 82 + 601 = 684. A new pattern from
        // the same settings needs the caller to change the counter.
        return u32 (project.settings.seed) + u32 (project.generationCounter) * 41u + 601u;
    }

    std::uint32_t trapGenerateLaneSeed (const PatternProject& project, int laneType) noexcept
    {
        // The lane type is part of the sum, so two lanes regenerated at the same counter get
        // different sequences. Type 3, counter 2 and seed 1 give 111 + 38 + 1 + 509 = 659.
        return u32 (laneType) * 37u + u32 (project.generationCounter) * 19u + u32 (project.settings.seed) + 509u;
    }

    std::uint32_t trapMutateSeed (const PatternProject& project) noexcept
    {
        return u32 (project.settings.seed) + u32 (project.mutationCounter) * 401u + 3u;
    }

    std::uint32_t trapMutateLaneSeed (const PatternProject& project, int laneType) noexcept
    {
        // Uses the mutation counter and not the generation counter. Counter 2, seed 1 and type 3
        // give 626 + 1 + 213 = 840.
        return u32 (project.mutationCounter) * 313u + u32 (project.settings.seed) + u32 (laneType) * 71u;
    }

    //==============================================================================
    void TrapEngine::resolveStyleParams (PatternProject& project)
    {
        // Operations that hold a track pointer must take it after this call, or look it up again.
        project.applyStyleProfile (genreTrap, nullptr);
    }

    void TrapEngine::generate (PatternProject& project)
    {
        resolveStyleParams (project);

        const auto& profile = profileOf (project);
        RandomSource rng (trapGenerateSeed (project));
        const auto plan = planFor (project, rng);
        TrapLaneTypes lanes;

        for (auto& track : project.tracks)
        {
            if (! track.enabled || track.locked)
                continue;

            // A full generation counts as a new template, so the variation number and mutation
            // depth left from the previous pattern start again at zero.
            ++track.templateId;
            track.variationId = 0;
            track.mutationDepth = 0.0f;
            track.subProfile = profile.name;
            track.laneRole = trapLaneRoleTag (track.type);
            // Being in the set is not yet permission to write. If the first track of a type is
            // locked and a second one is open, the type is added here, but the writable-lane
            // lookup still checks the first track and returns null.
            lanes.insert (track.type);
        }

        runLanePasses (*this, project, profile, plan, rng, lanes);
    }

    void TrapEngine::regenerateLane (PatternProject& project, int laneType)
    {
        resolveStyleParams (project);
        regenerateLaneVariation (project, laneType);
    }

    void TrapEngine::generateLane (PatternProject& project, int laneType)
    {
        resolveStyleParams (project);

        const auto* track = project.firstTrackOfType (laneType);

        // Lanes of other types than the built-in ones are never written here.
        if (track == nullptr || track->locked || ! isBuiltInLaneType (laneType))
            return;

        const auto& profile = profileOf (project);
        RandomSource rng (trapGenerateLaneSeed (project, laneType));
        const auto plan = planFor (project, rng);
        // The partner lane is rewritten as well: asking for the 808 also replaces the kick it is
        // built on, unless that lane is locked or disabled.
        TrapLaneTypes lanes { laneType };

        // Hats are made with their effects, the kick with its 808 line.
        if (laneType == LaneType::HiHat || laneType == LaneType::HatFX)
            lanes.insert ({ LaneType::HiHat, LaneType::HatFX });

        if (laneType == LaneType::Kick || laneType == LaneType::Sub808)
            lanes.insert ({ LaneType::Kick, LaneType::Sub808 });

        runLanePasses (*this, project, profile, plan, rng, lanes);
    }

    void TrapEngine::regenerateLaneVariation (PatternProject& project, int laneType)
    {
        const auto* before = project.firstTrackOfType (laneType);

        if (before == nullptr || before->locked || ! before->enabled || ! isBuiltInLaneType (laneType))
            return;

        // A full copy, because generating replaces the notes and may invalidate the track pointer.
        const auto oldNotes = before->notes;
        generateLane (project, laneType);

        // The style step may have rebuilt the tracks: look the lane up again.
        auto* track = project.firstTrackOfType (laneType);

        if (track == nullptr)
            return;

        // With this clamp the kept share is 12 to 27 percent of the old count for hat effects and
        // 19.2 to 43.2 percent for the lanes handled in the last branch.
        const auto keep = std::clamp (trapCatalogueLaneProfile (project, laneType).variationKeep, 0.6f, 1.35f);
        const auto oldCount = (int) oldNotes.size();
        auto& notes = track->notes;

        // Only notes exactly on an eighth count as pulse, micro-offset included: a note 5 ticks
        // late is not carried over. The old pulse is added to the new hats, and duplicates go in
        // the sort below.
        if (laneType == LaneType::HiHat)
        {
            // The old eighth-note pulse stays under the new hats.
            for (const auto& note : oldNotes)
                if ((note.step * ticksPerStep + note.microOffset) % (2 * ticksPerStep) == 0)
                    notes.push_back (note);
        }
        else if (laneType == LaneType::HatFX)
        {
            // Old figures are added without replacing new ones. With 42 old notes and a keep
            // factor of 1, 8.4 is cut to 8 notes from the front of the list.
            const auto k = std::min (oldCount, (int) std::trunc ((float) oldCount * 0.2f * keep));
            notes.insert (notes.end(), oldNotes.begin(), oldNotes.begin() + k);
        }
        else
        {
            // Here old notes overwrite new ones, so the lane does not grow, and the limit by the
            // new size keeps the copy inside the vector. Ten old notes at factor 1 give 3, but
            // only 2 if the new lane has two notes.
            const auto k = std::min ((int) notes.size(), (int) std::trunc ((float) oldCount * 0.32f * keep));
            std::copy (oldNotes.begin(), oldNotes.begin() + k, notes.begin());
        }

        sortAndDedupeNotes (notes);
        ++track->variationId;
        track->mutationDepth = std::clamp (track->mutationDepth + 0.08f, 0.0f, 1.0f);
        // The passes captured the lane before the old notes were mixed in, so it is captured once
        // more.
        captureLanes (project, { laneType });
    }

    void TrapEngine::mutate (PatternProject& project)
    {
        resolveStyleParams (project);

        std::vector<int> types;

        for (const auto& track : project.tracks)
            if (track.enabled && ! track.locked)
                types.push_back (track.type);

        // At least one lane is mutated below, so an empty list has to leave here or the first
        // index would be out of range.
        if (types.empty())
            return;

        RandomSource rng (trapMutateSeed (project));
        rng.shuffle (types);

        // Integer division: 7 open lanes give 2 mutations, and 1 to 5 give a single one.
        const auto count = std::max (1, (int) types.size() / 3);

        for (int i = 0; i < count; ++i)
            mutateLane (project, types[(size_t) i]);

        // Often the kick and its 808 line move together as well.
        const auto u = rng.nextFloat();
        // Looked up after the loop, because each lane mutation resolves the style again and could
        // leave earlier pointers stale.
        const auto* kick = project.firstTrackOfType (LaneType::Kick);
        const auto* sub = project.firstTrackOfType (LaneType::Sub808);

        if (u < 0.68f && kick != nullptr && sub != nullptr && kick->enabled && ! kick->locked && sub->enabled && ! sub->locked)
        {
            mutateLane (project, LaneType::Kick);
            mutateLane (project, LaneType::Sub808);
        }
    }

    void TrapEngine::mutateLane (PatternProject& project, int laneType)
    {
        resolveStyleParams (project);

        auto* track = project.firstTrackOfType (laneType);

        if (track == nullptr || track->locked || ! track->enabled || ! isBuiltInLaneType (laneType))
            return;

        // Generating also rewrites the partner lane, so mutating an empty kick can replace the 808
        // line too.
        if (track->notes.empty())
        {
            generateLane (project, laneType);
            return;
        }

        RandomSource rng (trapMutateLaneSeed (project, laneType));
        // Scales every chance below. The 0.24 drop chance, for example, ranges from 0.12 to 0.336.
        const auto v = std::clamp (trapCatalogueLaneProfile (project, laneType).mutationScale, 0.5f, 1.4f);
        const auto bars = std::max (1, project.settings.bars);
        auto& notes = track->notes;

        if (laneType == LaneType::HiHat || laneType == LaneType::HatFX)
        {
            // Hats are collected in a new list because notes are dropped and moved while the old
            // list is being read.
            std::vector<NoteEvent> rebuilt;

            for (const auto& note : notes)
            {
                auto tick = note.step * ticksPerStep + note.microOffset;

                // Hi-hats on the eighth-note pulse are neither dropped nor moved.
                if (laneType == LaneType::HatFX || tick % (2 * ticksPerStep) != 0)
                {
                    if (v * 0.24f > rng.nextFloat())
                        continue;

                    if (v * 0.56f > rng.nextFloat())
                    {
                        constexpr int shifts[] { -60, 60, -120, 120 };
                        // The top two bits of a 32-bit draw give an index from 0 to 3, one for
                        // each shift.
                        tick += shifts[rng.next() >> 30];
                    }
                }

                const auto u = rng.nextFloat();
                // Moves the velocity by up to 9 either way: 100 with a draw of 0.25 gives 95.5,
                // rounded to 96. The limit to 1..127 is applied when the note is added.
                const auto velocity = (int) std::lround ((float) note.velocity + (u - 0.5f) * 18.0f);
                addNoteAtTick (rebuilt, note.pitch, tick, velocity, note.isGhost, bars, note.length);
            }

            // A ghosted 32nd figure into the loop point.
            if (v * 0.52f > rng.nextFloat())
            {
                constexpr int figureNote = 44;

                for (int i = 0; i < 4; ++i)
                    addNoteAtTick (rebuilt, figureNote, bars * ticksPerBar - 2 * ticksPerStep + 60 * i, 84 + 8 * i, true, bars, 1);
            }

            notes = std::move (rebuilt);
            sortAndDedupeNotes (notes);
            ++track->variationId;
            track->mutationDepth = std::clamp (track->mutationDepth + 0.14f, 0.0f, 1.0f);
            captureLanes (project, { laneType });
            return;
        }

        if (v * 0.52f > rng.nextFloat())
        {
            // Collects indices first so that the draw is made only among notes that may go. Lane
            // types without backbone steps can lose any note, even their last one, which is why
            // the later edits check for an empty lane.
            std::vector<size_t> droppable;

            for (size_t i = 0; i < notes.size(); ++i)
                if (! isTrapBackboneStep (laneType, notes[i].step))
                    droppable.push_back (i);

            if (! droppable.empty())
                notes.erase (notes.begin() + (std::ptrdiff_t) droppable[(size_t) rng.nextIndex ((int) droppable.size())]);
        }

        if (! notes.empty() && v * 0.66f > rng.nextFloat())
        {
            auto& note = notes[(size_t) rng.nextIndex ((int) notes.size())];

            // The pick is made among all notes, so hitting a backbone note uses up the chance
            // without moving anything.
            if (! isTrapBackboneStep (laneType, note.step))
                note.step = std::clamp (note.step + rng.nextInt (-1, 1), 0, bars * stepsPerBar - 1);
        }

        if (! notes.empty() && v * 0.72f > rng.nextFloat())
        {
            // Backbone notes are included here, since only their position is protected.
            auto& note = notes[(size_t) rng.nextIndex ((int) notes.size())];
            note.velocity = std::clamp (note.velocity + rng.nextInt (-10, 10), 1, 127);
        }

        // A moved note can land on another of the same pitch and offset; the louder one is kept.
        sortAndDedupeNotes (notes);
        ++track->variationId;
        track->mutationDepth = std::clamp (track->mutationDepth + 0.12f, 0.0f, 1.0f);
        captureLanes (project, { laneType });
    }

    //==============================================================================
    void TrapEngine::sortAndDedupeNotes (std::vector<NoteEvent>& notes)
    {
        // Duplicates must become neighbours for the erase below, so the three fields it compares
        // are sorted first. Velocity runs downwards, so of two equal notes at 90 and 110 the one
        // at 110 stays.
        std::stable_sort (notes.begin(), notes.end(), [] (const NoteEvent& a, const NoteEvent& b)
                          {
                              if (a.step != b.step)
                                  return a.step < b.step;

                              if (a.microOffset != b.microOffset)
                                  return a.microOffset < b.microOffset;

                              if (a.pitch != b.pitch)
                                  return a.pitch < b.pitch;

                              return a.velocity > b.velocity; });

        notes.erase (std::unique (notes.begin(), notes.end(), [] (const NoteEvent& a, const NoteEvent& b)
                                  { return a.step == b.step && a.microOffset == b.microOffset && a.pitch == b.pitch; }),
                     notes.end());
    }

    //==============================================================================
    int trapHalfTimeLevel (const PatternProject& project) noexcept
    {
        return halfTimeLevel (project.settings, { 132.0f, 145.0f, 120.0f });
    }

    const SubstyleLaneProfile& trapCatalogueLaneProfile (const PatternProject& project, int laneType)
    {
        return laneProfileForKind (getSubstyle (genreTrap, project.settings.trapSubstyle), laneType);
    }

    bool isTrapBackboneStep (int laneType, int step) noexcept
    {
        // The step is reduced to its place in the bar, so the rule holds in every bar: at 16 steps
        // a bar, step 20 is position 4 and protected for a snare.
        const auto position = positionInBar (step);

        switch (laneType)
        {
            case LaneType::Kick:
            case LaneType::Sub808:
                return position == 0 || position == 8;
            case LaneType::Snare:
            case LaneType::ClapGhost:
                return position == 4 || position == 12;
            default:
                return false;
        }
    }

    LaneTrack* writableTrapLane (PatternProject& project, int laneType, const TrapLaneTypes& lanes)
    {
        // Null tells the caller to skip its pass, which also skips the draws that pass would have
        // made.
        if (lanes.count (laneType) == 0)
            return nullptr;

        auto* track = project.firstTrackOfType (laneType);
        return track != nullptr && track->enabled && ! track->locked ? track : nullptr;
    }

    void addNoteAtTick (std::vector<NoteEvent>& notes, int pitch, int tick, int velocity, bool isGhost, int bars, int length)
    {
        const auto n = std::max (bars, 1);
        const auto clamped = std::clamp (tick, 0, n * ticksPerBar - 1);
        auto step = clamped / ticksPerStep;
        auto remainder = clamped % ticksPerStep;

        // Rounds to the nearer step. At 240 ticks a step, tick 500 is step 2 with offset 20, while
        // tick 700 leaves 220 and becomes step 3 with offset -20. Exactly half a step stays with
        // the earlier step.
        if (remainder > ticksPerStep / 2)
        {
            remainder -= ticksPerStep;
            ++step;
        }

        NoteEvent note;
        note.pitch = pitch;
        // Rounding up within the last step gives an index one past the pattern, so the step is
        // limited again.
        note.step = std::clamp (step, 0, n * stepsPerBar - 1);
        note.length = std::max (length, 1);
        note.velocity = std::clamp (velocity, 1, 127);
        note.microOffset = std::clamp (remainder, -120, 120);
        note.isGhost = isGhost;
        notes.push_back (note);
    }
} // namespace dsg
