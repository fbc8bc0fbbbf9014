/*
 * Fills a hat, snare or kick lane with the generator for its type, then repairs the result bar by
 * bar from the bar contexts: missing kick downbeats and snare backbeats are added, and odd-step
 * hats are removed from sparse bars. Added notes go to the end of the list, so callers can't rely
 * on step order afterwards. A disabled lane is emptied and gets no tags, while an enabled lane of
 * another type keeps its notes and only gets its tags.
 */
#include "engines/dustgroove/DustgrooveCoreLanes.h"

#include "generation/LaneQueries.h"

#include <algorithm>

namespace dsg
{
    namespace
    {
        constexpr int repairKickPitch = 36;
        constexpr int repairSnarePitch = 38;
        constexpr float kickRepairEnergy = 0.42f; // bars at least this energetic keep their downbeat
        constexpr float hatOddStepDensity = 0.42f; // sparser bars lose their odd-step hats
    } // namespace

    NoteEvent makeLaneNote (int pitch, int step, int velocity, int microOffset, bool isGhost)
    {
        return makeNote (pitch, step, 1, velocity, microOffset, isGhost);
    }

    void DustgrooveEngine::generateCoreLane (const PatternProject& project,
                                             LaneTrack& lane,
                                             const DustgrooveSubstyleProfile& profile,
                                             const DustgroovePhrasePlan& phrasePlan,
                                             const std::vector<DustgrooveBarContext>& barContexts,
                                             RandomSource& rng) const
    {
        if (! lane.enabled)
        {
            // Leaving here takes no random draws, so switching a lane off can change the values
            // that later lanes get from the shared source.
            lane.notes.clear();
            return;
        }

        const auto& styleControls = project.styleControls;

        switch (lane.type)
        {
            case LaneType::HiHat:
                generateDustgrooveHatLane (lane, project, profile, styleControls, phrasePlan, barContexts, rng);
                break;
            case LaneType::Snare:
                generateDustgrooveSnareLane (lane, project, profile, phrasePlan, rng);
                break;
            case LaneType::Kick:
                generateDustgrooveKickLane (lane, project, profile, styleControls, phrasePlan, rng);
                break;
            default:
                break;
        }

        // Per-bar repairs; they draw nothing.
        auto& notes = lane.notes;

        if (lane.type == LaneType::Kick)
        {
            for (const auto& context : barContexts)
            {
                const auto downbeat = stepsPerBar * context.bar;

                // The negated comparison lets a bar at exactly 0.42 keep its downbeat. An existing
                // hit on the step, however soft, blocks the repair.
                if (! (context.energy < kickRepairEnergy) && ! laneHasStep (notes, downbeat))
                    notes.push_back (makeLaneNote (repairKickPitch, downbeat, profile.kickVelocity.min + 6, 0, false));
            }
        }
        else if (lane.type == LaneType::Snare)
        {
            for (const auto& context : barContexts)
            {
                if (! context.backbeat)
                    continue;

                // With 16 steps per bar, bar 1 gives steps 20 and 28. Each is checked separately,
                // so a bar with one backbeat gains just the other.
                const auto two = stepsPerBar * context.bar + 4;
                const auto four = stepsPerBar * context.bar + 12;

                if (! laneHasStep (notes, two))
                    notes.push_back (makeLaneNote (repairSnarePitch, two, profile.snareVelocity.min + 4, 0, false));

                if (! laneHasStep (notes, four))
                    notes.push_back (makeLaneNote (repairSnarePitch, four, profile.snareVelocity.min + 8, 0, false));
            }
        }
        else if (lane.type == LaneType::HiHat)
        {
            notes.erase (std::remove_if (notes.begin(), notes.end(), [&barContexts] (const NoteEvent& note)
                                         {
                                             // Even steps leave before the context lookup, so
                                             // quarter and eighth positions survive at any
                                             // density.
                                             if (note.step % 2 != 1)
                                                 return false;

                                             // An odd step in a bar without a context is kept.
                                             // With 16 steps per bar, step 21 belongs to bar 1 and
                                             // goes when that bar's density is below 0.42.
                                             const auto* context = barContextAt (barContexts, note.step / stepsPerBar);
                                             return context != nullptr && context->hatDensity < hatOddStepDensity; }),
                         notes.end());
        }

        lane.subProfile = profile.name;
        lane.laneRole = dustgrooveLaneRoleTag (lane.type);
    }
} // namespace dsg
