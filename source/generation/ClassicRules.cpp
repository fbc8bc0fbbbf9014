/*
 * Thins the lanes of a Classic substyle in a single pass. The snare steps are collected first;
 * then the unlocked lanes that hold notes go one by one through a rule picked by lane type, which
 * calls the shared per-bar pruning and, for clap and ghost snare, first removes notes on snare
 * steps. The returned result gathers the number of cut notes and the changed lane types, and a
 * separate function turns it into a line of text.
 */
#include "generation/ClassicRules.h"

#include "generation/NotePruning.h"
#include "generation/SubstyleCatalogue.h"

#include <algorithm>

namespace dsg
{
    namespace
    {
        constexpr int hiHatNotesPerBar = 12;
        constexpr int decorativeNotesPerBar = 1;

        std::set<int> snareStepsOf (const PatternProject& project)
        {
            std::set<int> steps;

            for (const auto& track : project.tracks)
            {
                if (track.type == LaneType::Snare)
                {
                    for (const auto& note : track.notes)
                        steps.insert (note.step);

                    // Just the first Snare track supplies steps; without one the set stays empty
                    // and no clap note counts as a double.
                    break;
                }
            }

            return steps;
        }

        int removeSnareDoubles (LaneTrack& lane, const std::set<int>& snareSteps)
        {
            auto& notes = lane.notes;
            const auto before = notes.size();
            notes.erase (std::remove_if (notes.begin(), notes.end(), [&] (const NoteEvent& n)
                                         { return snareSteps.count (n.step) != 0; }),
                         notes.end());
            return static_cast<int> (before - notes.size());
        }
    } // namespace

    ClassicRulesResult applyClassicRules (PatternProject& project)
    {
        ClassicRulesResult result;
        const auto& settings = project.settings;
        const auto& entry = getSubstyle (settings.genre, settings.activeSubstyleIndex());

        if (! entry.name.contains ("Classic"))
            return result;

        result.active = true;
        // Zero and negative bar counts become 1, because pruning over no bars would rebuild a lane
        // as empty.
        const auto bars = settings.bars < 2 ? 1 : settings.bars;
        const auto snareSteps = snareStepsOf (project);

        for (auto& lane : project.tracks)
        {
            if (lane.locked || lane.notes.empty())
                continue;

            const auto before = lane.notes;

            switch (lane.type)
            {
                case LaneType::HiHat:
                    if (settings.genre != genreTrap)
                        result.prunedCount += pruneNotesPerBar (lane, bars, hiHatNotesPerBar);
                    break;

                case LaneType::ClapGhost:
                    // Doubles go before the cap, so that the one place per bar is not spent on a
                    // note that sits on the snare.
                    result.prunedCount += removeSnareDoubles (lane, snareSteps);
                    result.prunedCount += pruneNotesPerBar (lane, bars, decorativeNotesPerBar);
                    break;

                case LaneType::OpenHat:
                case LaneType::GhostKick:
                case LaneType::Ride:
                case LaneType::Cymbal:
                case LaneType::Perc:
                case LaneType::HatFX:
                    result.prunedCount += pruneNotesPerBar (lane, bars, decorativeNotesPerBar);
                    break;

                default:
                    break;
            }

            // The contents are compared because pruning can also reorder, deduplicate or drop
            // notes past the last bar without adding to the count.
            if (lane.notes != before)
                result.changedLaneTypes.insert (lane.type);
        }

        return result;
    }

    juce::String describeClassicRules (const ClassicRulesResult& result)
    {
        if (! result.active)
            return "Classic rules: inactive";

        return "Classic rules: pruned " + juce::String (result.prunedCount) + " decorative notes";
    }
} // namespace dsg
