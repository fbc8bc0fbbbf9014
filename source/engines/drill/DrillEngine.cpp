/*
 * Writes the drum and bass lanes of a pattern in one fixed pass: settle the style, plan the
 * phrase, run the lane generators, then post-process the result. Full generation and single-lane
 * regeneration share that pass and differ only in lane set and salt. The bar plan is the common
 * input of the generators, and the hi-hat and kick lanes also feed the lanes derived from them, so
 * sources run before their followers. The small helpers at the end build, thin out and index
 * material for the other passes.
 */
#include "engines/drill/DrillEngine.h"

#include "generation/LaneQueries.h"
#include "generation/SubstyleCatalogue.h"

#include <algorithm>

namespace dsg
{
    namespace
    {
        // A track may be rewritten when it exists, its type is in the set, it is enabled and not locked.
        LaneTrack* writable (LaneTrack* track, const DrillLaneSet& laneSet)
        {
            if (track == nullptr || laneSet.count (track->type) == 0 || ! track->enabled || track->locked)
                return nullptr;

            return track;
        }

        int laneSalt (int salt, int laneIndex) noexcept
        {
            // For the kick lane of a full generation this gives 9297 + 273 * 4 = 10389.
            return (int) ((std::uint32_t) salt + (std::uint32_t) (drillLaneSeedStride * laneIndex));
        }
    } // namespace

    //==============================================================================
    std::uint32_t drillLaneSeed (const PatternProject& project, int saltPlusLane) noexcept
    {
        // Settings 0 and 1 therefore give the same notes. A kick salt of 10389 with seed 1 becomes
        // 10390.
        return (std::uint32_t) saltPlusLane + (std::uint32_t) std::max (1, project.settings.seed);
    }

    void seedDrillLaneRng (RandomSource& rng, const PatternProject& project, int saltPlusLane)
    {
        rng.reseed (drillLaneSeed (project, saltPlusLane));
    }

    //==============================================================================
    void DrillEngine::generate (PatternProject& project)
    {
        generateLanes (project, { LaneType::HiHat, LaneType::HatFX, LaneType::Snare, LaneType::ClapGhost, LaneType::Kick, LaneType::Sub808 }, drillGenerateSalt);
    }

    void DrillEngine::regenerateLane (PatternProject& project, int laneType)
    {
        generateLanes (project, drillLaneGroup (laneType), drillRegenerateLaneSalt);
    }

    void DrillEngine::generateLanes (PatternProject& project, const DrillLaneSet& laneSet, int salt)
    {
        // Leaving before the style step matters, because that step alone could already change the
        // project.
        if (laneSet.empty())
            return;

        // The style step may rebuild the tracks, so they are looked up only after it.
        project.applyStyleProfile (genreDrill, nullptr);

        const auto plan = buildDrillPhrasePlan (project);
        project.phraseLengthBars = std::max (1, plan.bars);
        project.phraseRoleSummary = plan.summary;

        // Looked up whatever the lane set holds, since the hi-hat and kick are read as sources
        // even when they are not to be rewritten.
        auto* hiHat = project.firstTrackOfType (LaneType::HiHat);
        auto* hatFx = project.firstTrackOfType (LaneType::HatFX);
        auto* snare = project.firstTrackOfType (LaneType::Snare);
        auto* clap = project.firstTrackOfType (LaneType::ClapGhost);
        auto* kick = project.firstTrackOfType (LaneType::Kick);
        auto* sub808 = project.firstTrackOfType (LaneType::Sub808);

        // One generator, re-seeded right before each lane generator so that no lane's draws move another's.
        RandomSource rng (0);

        if (auto* track = writable (hiHat, laneSet))
        {
            seedDrillLaneRng (rng, project, laneSalt (salt, drillHatLaneIndex));
            generateDrillHatLane (*track, project, plan, rng);
        }

        // The hi-hat only has to exist here: a locked, disabled or unselected one is still echoed
        // with the notes it holds. If it was rewritten above, the new notes are used.
        if (auto* track = writable (hatFx, laneSet); track != nullptr && hiHat != nullptr)
        {
            seedDrillLaneRng (rng, project, laneSalt (salt, drillHatFxLaneIndex));
            generateDrillHatFxLane (*track, *hiHat, plan, rng);
        }

        // The clap has no seed of its own. It is written during the snare's draws, and a null
        // partner leaves the snare to be generated alone.
        auto* clapPartner = writable (clap, laneSet);

        if (auto* track = writable (snare, laneSet))
        {
            seedDrillLaneRng (rng, project, laneSalt (salt, drillSnareLaneIndex));
            generateDrillSnareLane (*track, clapPartner, plan, rng);
        }
        else if (clapPartner != nullptr)
        {
            // Without a snare to layer on, the clap lane is emptied and labelled.
            clapPartner->notes.clear();
            clapPartner->laneRole = "drill_clap_ghost";
            clapPartner->subProfile = "Main";
        }

        if (auto* track = writable (kick, laneSet))
        {
            seedDrillLaneRng (rng, project, laneSalt (salt, drillKickLaneIndex));
            generateDrillKickLane (*track, project, plan, rng);
        }

        // Follows the kick block so that the bass is built on the kick's new notes; a kick that
        // was not writable serves with its present ones.
        if (auto* track = writable (sub808, laneSet); track != nullptr && kick != nullptr)
        {
            seedDrillLaneRng (rng, project, laneSalt (salt, drillSub808LaneIndex));
            generateDrillSub808Lane (*track, *kick, project, plan, rng);
        }

        // The order counts: the repair works on the notes as the guidance leaves them, and the
        // capture comes last so that it meets the repaired lanes.
        project.applySampleGuidance (laneSet);
        repairDrillBackbones (project, plan, laneSet);
        project.capturePerformanceBase (laneSet);
    }

    //==============================================================================
    NoteEvent drillNote (int pitch, int step, int velocity, int microOffset, const juce::String& role)
    {
        auto note = makeNote (pitch, step, 1, velocity, microOffset, false);
        note.semanticRole = role;
        return note;
    }

    void dedupeDrillNotesByTickAndPitch (std::vector<NoteEvent>& notes)
    {
        // Only neighbours are compared, so the notes must already be sorted. The first of an equal
        // run survives, which lets the sort order decide the winner; equal notes at steps 4, 4, 8,
        // 4 would leave 4, 8, 4.
        notes.erase (std::unique (notes.begin(), notes.end(), [] (const NoteEvent& a, const NoteEvent& b)
                                  { return a.step == b.step && a.microOffset == b.microOffset && a.pitch == b.pitch; }),
                     notes.end());
    }

    int drillReferenceStart (int barIndex, int seed, int n) noexcept
    {
        // Also keeps the remainder below from dividing by zero.
        if (n <= 0)
            return 0;

        // The 64-bit product cannot overflow for a large bar index. The remainder takes the sign
        // of the dividend, so a negative seed needs the shift: bar 0, seed -3 and n 5 give -3,
        // then 2.
        const auto r = ((std::int64_t) barIndex * 7 + seed) % n;
        return (int) (r < 0 ? r + n : r);
    }
} // namespace dsg
