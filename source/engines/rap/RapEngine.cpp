/*
 * Drives the Rap engine's operations: a whole pattern, a single lane, a lane variation and a small
 * random mutation. A run from scratch resolves the style, seeds one generator, draws the bar plan
 * and takes both through the base, support, humanise and finalise passes, ending with the capture
 * of the written lanes. Since the passes share that one generator, adding, dropping or moving a
 * draw changes what follows it. Mutation instead edits existing notes in place and falls back on
 * the full pipeline only for an empty lane.
 */
#include "engines/rap/RapEngine.h"

#include <algorithm>
#include <cmath>

namespace dsg
{
    namespace
    {
        // Negative values wrap, so -1 becomes 4294967295 and the seed sums below never run into
        // signed overflow.
        std::uint32_t u32 (int value) noexcept { return static_cast<std::uint32_t> (value); }

        const RapSubstyleProfile& recordOf (const PatternProject& project)
        {
            return rapSubstyleProfile (project.settings.rapSubstyle);
        }

        // Draws from the operation's own generator, so it must run once and before the lane
        // passes, or their notes change. A bar count of zero or less is planned as one bar.
        BarRolePlan planFor (const PatternProject& project, const RapSubstyleProfile& record, RandomSource& rng)
        {
            return buildRapBarRolePlan (std::max (1, project.settings.bars), project.settings.densityAmount, rng, record);
        }

        // The 808 lane keeps its edit list in step with the notes the passes wrote, so the piano roll and
        // the baseline start from this line and not from the one before it.
        void writeSub808EditLists (PatternProject& project, const RapLaneTypes& touched)
        {
            if (touched.count (LaneType::Sub808) == 0)
                return;

            for (auto& track : project.tracks)
                if (track.type == LaneType::Sub808 && ! track.locked)
                    track.sub808Notes = toSub808Notes (track.notes);
        }

        void captureTouchedLanes (PatternProject& project, const RapLaneTypes& touched)
        {
            writeSub808EditLists (project, touched);
            project.capturePerformanceBase (touched);
        }
    } // namespace

    //==============================================================================
    std::uint32_t rapGenerateSeed (const PatternProject& project) noexcept
    {
        // Seed 5 with generation counter 2 gives 5 + 38 + 101 = 144; the same seed and counter
        // restart the same random stream.
        return u32 (project.settings.seed) + u32 (project.generationCounter) * 19u + 101u;
    }

    std::uint32_t rapGenerateLaneSeed (const PatternProject& project, int laneType) noexcept
    {
        return u32 (laneType) * 17u + u32 (project.generationCounter) * 31u + u32 (project.settings.seed) + 77u;
    }

    std::uint32_t rapMutateSeed (const PatternProject& project) noexcept
    {
        return u32 (project.settings.seed) + u32 (project.mutationCounter) * 211u + 13u;
    }

    std::uint32_t rapMutateLaneSeed (const PatternProject& project, int laneType) noexcept
    {
        // The lane type enters the sum, so lanes edited in one mutation, which share seed and
        // counter, still get different seeds: with seed 5 and counter 1, type 3 gives 149 + 5 +
        // 177 = 331 and type 4 gives 390.
        return u32 (project.mutationCounter) * 149u + u32 (project.settings.seed) + u32 (laneType) * 59u;
    }

    //==============================================================================
    void RapEngine::resolveStyleParams (PatternProject& project)
    {
        project.applyStyleProfile (genreRap, nullptr);
    }

    void RapEngine::generate (PatternProject& project)
    {
        resolveStyleParams (project);

        const auto& record = recordOf (project);
        RandomSource rng (rapGenerateSeed (project));
        const auto plan = planFor (project, record, rng);
        RapLaneTypes touched;

        for (auto& track : project.tracks)
        {
            if (! track.enabled || track.locked)
                continue;

            generateBaseLane (project, track, record, plan, rng);
            ++track.templateId;
            track.variationId = 0;
            track.mutationDepth = 0.0f;
            touched.insert (track.type);
        }

        // The support pass reads the main lanes, so it needs all of them written first, and the
        // capture comes last because it must see the finished notes.
        generateSupportLanes (project, record, plan, rng, touched);
        humaniseLanes (project, record, rng, touched);
        finaliseLanes (project, record, touched);
        captureTouchedLanes (project, touched);
    }

    void RapEngine::regenerateLane (PatternProject& project, int laneType)
    {
        resolveStyleParams (project);
        regenerateLaneVariation (project, laneType);
    }

    void RapEngine::generateLane (PatternProject& project, int laneType)
    {
        resolveStyleParams (project);

        auto* track = project.firstTrackOfType (laneType);

        if (track == nullptr || track->locked)
            return;

        const auto& record = recordOf (project);
        RandomSource rng (rapGenerateLaneSeed (project, laneType));
        const auto plan = planFor (project, record, rng);
        // With one type in the set the later passes rewrite this lane alone; the other lanes serve
        // as input.
        const RapLaneTypes touched { laneType };

        generateBaseLane (project, *track, record, plan, rng);
        generateSupportLanes (project, record, plan, rng, touched);
        humaniseLanes (project, record, rng, touched);
        finaliseLanes (project, record, touched);
        captureTouchedLanes (project, touched);
    }

    void RapEngine::regenerateLaneVariation (PatternProject& project, int laneType)
    {
        const auto* before = project.firstTrackOfType (laneType);

        if (before == nullptr || before->locked || ! before->enabled)
            return;

        // A real copy, because generateLane overwrites the lane and may leave the before pointer
        // stale.
        const auto oldNotes = before->notes;
        generateLane (project, laneType);

        // The style step may have rebuilt the tracks: look the lane up again.
        auto* track = project.firstTrackOfType (laneType);

        if (track == nullptr)
            return;

        const auto keepFactor = rapClamp (rapCatalogueLaneProfile (project, laneType).variationKeep, 0.5f, 1.35f);
        auto& notes = track->notes;

        if (! oldNotes.empty() && ! notes.empty())
        {
            // n exceeds neither list, so the copy stays inside both. With 10 old notes, 8 new ones
            // and a factor of 1, the first 3 old notes replace the first 3 new ones and 5 new ones
            // remain.
            const auto n = rapVariationKeepCount ((int) oldNotes.size(), (int) notes.size(), keepFactor);
            std::copy (oldNotes.begin(), oldNotes.begin() + n, notes.begin());
        }

        // A restored note may share its step with a remaining new one; the louder of the two
        // stays, so the lane can end up shorter.
        sortAndDedupeNotes (notes);
        ++track->variationId;
        track->mutationDepth = rapClamp (track->mutationDepth + 0.08f, 0.0f, 1.0f);
        // generateLane captured the lane before the old notes came back, so the capture is
        // repeated.
        captureTouchedLanes (project, { laneType });
    }

    int rapVariationKeepCount (int oldCount, int newCount, float keepFactor) noexcept
    {
        // Rounding down means very short lanes restore nothing: 2 old notes at the top factor 1.35
        // give 0.945, hence 0, while 3 give 1.4175, hence 1.
        const auto keep = (int) std::floor ((float) oldCount * 0.35f * keepFactor);
        return std::max (0, std::min (newCount, keep));
    }

    void RapEngine::mutate (PatternProject& project)
    {
        resolveStyleParams (project);

        std::vector<int> types;

        for (const auto& track : project.tracks)
            if (track.enabled && ! track.locked)
                types.push_back (track.type);

        if (types.empty())
            return;

        RandomSource rng (rapMutateSeed (project));
        rng.shuffle (types);

        const auto n = (int) types.size();
        const auto count = std::min (std::max (1, n / 3), n);

        for (int i = 0; i < count; ++i)
            mutateLane (project, types[(size_t) i]);

        // Advanced after the loop, so the shuffle and the lane edits of this run use the same
        // counter and the next run gets new seeds. The early return above leaves it alone.
        ++project.mutationCounter;
    }

    void RapEngine::mutateLane (PatternProject& project, int laneType)
    {
        resolveStyleParams (project);

        auto* track = project.firstTrackOfType (laneType);

        if (track == nullptr || track->locked || ! track->enabled)
            return;

        if (track->notes.empty())
        {
            generateLane (project, laneType);
            return;
        }

        RandomSource rng (rapMutateLaneSeed (project, laneType));
        // At the limits 0.55 and 1.4 the chance of a drop runs from 0.275 to 0.7, of a shift from
        // 0.341 to 0.868 and of a velocity change from 0.374 to 0.952.
        const auto intensity = rapClamp (rapCatalogueLaneProfile (project, laneType).mutationScale, 0.55f, 1.4f);
        auto& notes = track->notes;

        // Each chance draws its float whether or not the lane then has anything to change.
        if (rng.chance (intensity * 0.5f))
        {
            std::vector<size_t> droppable;

            // Indices are collected first so that the draw falls on removable notes only. Lanes
            // other than kick and snare have no backbone and can lose their last note, hence the
            // empty tests below.
            for (size_t i = 0; i < notes.size(); ++i)
                if (! isRapBackboneNote (laneType, notes[i].step))
                    droppable.push_back (i);

            if (! droppable.empty())
                notes.erase (notes.begin() + (std::ptrdiff_t) droppable[(size_t) rng.nextIndex ((int) droppable.size())]);
        }

        if (rng.chance (intensity * 0.62f) && ! notes.empty())
        {
            auto& note = notes[(size_t) rng.nextIndex ((int) notes.size())];

            // A backbone note picked here stays put and no shift is drawn. The clamp holds a note
            // on the first or last step inside the pattern.
            if (! isRapBackboneNote (laneType, note.step))
                note.step = rapClampInt (note.step + rng.nextInt (-1, 1), 0, std::max (0, project.settings.bars * stepsPerBar - 1));
        }

        if (rng.chance (intensity * 0.68f) && ! notes.empty())
        {
            auto& note = notes[(size_t) rng.nextIndex ((int) notes.size())];
            note.velocity = rapClampInt (note.velocity + rng.nextInt (-8, 8), 1, 127);
        }

        // A shifted note may land on an occupied step, as a kick moved from 7 to 8 does when 8
        // already has one; the louder survives.
        sortAndDedupeNotes (notes);
        track->mutationDepth = rapClamp (track->mutationDepth + 0.12f, 0.0f, 1.0f);
        ++track->variationId;
        captureTouchedLanes (project, { laneType });
    }

    //==============================================================================
    void RapEngine::generateBaseLane (PatternProject& project,
                                      LaneTrack& track,
                                      const RapSubstyleProfile& record,
                                      const BarRolePlan& plan,
                                      RandomSource& rng) const
    {
        if (! track.enabled)
        {
            track.notes.clear();
            return;
        }

        switch (track.type)
        {
            case LaneType::HiHat:
                generateRapHiHatLane (track, project, record, project.styleControls, plan, rng);
                break;
            case LaneType::Snare:
                generateRapSnareLane (track, project, record, plan, rng);
                break;
            case LaneType::Kick:
                generateRapKickLane (track, project, record, project.styleControls, plan, rng);
                break;
            case LaneType::OpenHat:
            case LaneType::ClapGhost:
            case LaneType::GhostKick:
            case LaneType::Ride:
            case LaneType::Cymbal:
            case LaneType::Perc:
                track.notes.clear(); // the support pass writes these
                break;
            default:
                break; // HatFX, Sub808 and custom types keep their notes here
        }

        track.subProfile = record.name;

        if (track.laneRole.isEmpty())
            track.laneRole = rapLaneRoleName (track.type);
    }

    //==============================================================================
    int rapHalfTimeLevel (const PatternProject& project) noexcept
    {
        return halfTimeLevel (project.settings, { 128.0f, 140.0f, 120.0f });
    }

    const SubstyleLaneProfile& rapCatalogueLaneProfile (const PatternProject& project, int laneType)
    {
        const auto& catalogue = rapSubstyleCatalogue();
        // An out-of-range substyle falls to the nearest entry. The catalogue must hold at least
        // one, since size 0 would make the upper limit -1.
        const auto index = rapClampInt (project.settings.rapSubstyle, 0, (int) catalogue.size() - 1);
        return laneProfileForKind (catalogue[(size_t) index], laneType);
    }

    bool isRapBackboneNote (int laneType, int step) noexcept
    {
        const auto position = step % stepsPerBar;

        if (laneType == LaneType::Kick)
            return position == 0 || position == 8;

        if (laneType == LaneType::Snare)
            return position == 4 || position == 12;

        return false;
    }
} // namespace dsg
