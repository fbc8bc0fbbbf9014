/*
 * Edits the ordered lane list inside a Style Lab state and supplies the menu, choices and labels
 * that show those lanes. An edit by id first looks the lane up, changes the caller's state in
 * place and returns false when the id is not found. A menu choice goes through one dispatcher,
 * which passes the edit's own result back to the caller. Nothing here keeps lane data between
 * calls, so the order of the list in the state is the order that moves and insertions work on.
 */
#include "ui/stylelab/StyleLabDesigner.h"

#include <algorithm>

namespace dsg
{
    namespace
    {
        constexpr int customLanePriority = 50;

        // Gives the position of the first match, or -1, so callers must test for a negative index
        // before casting it to size_t.
        int indexOfLane (const StyleLabState& state, const juce::String& laneId)
        {
            const auto& lanes = state.designerLanes;
            const auto found = std::find_if (lanes.begin(), lanes.end(), [&laneId] (const StyleLabDesignerLane& lane)
                                             { return lane.id == laneId; });
            return found == lanes.end() ? -1 : static_cast<int> (found - lanes.begin());
        }
    } // namespace

    // The pointer leads into the state's own vector. Adding, duplicating or deleting a lane can
    // invalidate it, and a move can leave it pointing at a different lane, so look the lane up
    // again after such an edit.
    StyleLabDesignerLane* findDesignerLane (StyleLabState& state, const juce::String& laneId)
    {
        const auto index = indexOfLane (state, laneId);
        return index < 0 ? nullptr : &state.designerLanes[(size_t) index];
    }

    bool renameDesignerLane (StyleLabState& state, const juce::String& laneId, const juce::String& name)
    {
        auto* lane = findDesignerLane (state, laneId);

        if (lane == nullptr)
            return false;

        const auto trimmed = name.trim();
        lane->laneName = trimmed.isEmpty() ? juce::String ("Unnamed Lane") : trimmed;
        return true;
    }

    bool moveDesignerLane (StyleLabState& state, const juce::String& laneId, int step)
    {
        const auto from = indexOfLane (state, laneId);
        const auto to = from + step;

        // The test on from is needed as well as the one on to: an unknown id gives from = -1, and
        // with step 1 that makes to = 0, which looks valid.
        if (from < 0 || to < 0 || to >= static_cast<int> (state.designerLanes.size()))
            return false;

        std::swap (state.designerLanes[(size_t) from], state.designerLanes[(size_t) to]);
        return true;
    }

    bool duplicateDesignerLane (StyleLabState& state, const juce::String& laneId)
    {
        const auto index = indexOfLane (state, laneId);

        if (index < 0)
            return false;

        // Copied by value because the insertion below may reallocate the vector. Group, priority,
        // core and enabled settings carry over from the source lane.
        auto copy = state.designerLanes[(size_t) index];
        copy.id = newStyleLabLaneId();
        copy.laneName += " Copy";
        copy.isRuntimeRegistryLane = false;
        copy.runtimeTrackType.reset();
        // With lanes A, B, C, duplicating B (index 1) inserts at position 2 and gives A, B, B
        // Copy, C.
        state.designerLanes.insert (state.designerLanes.begin() + index + 1, std::move (copy));
        return true;
    }

    bool deleteDesignerLane (StyleLabState& state, const juce::String& laneId)
    {
        auto& lanes = state.designerLanes;
        const auto before = lanes.size();
        lanes.erase (std::remove_if (lanes.begin(), lanes.end(), [&laneId] (const StyleLabDesignerLane& lane)
                                     { return lane.id == laneId; }),
                     lanes.end());
        return lanes.size() != before;
    }

    bool toggleDesignerLaneCore (StyleLabState& state, const juce::String& laneId)
    {
        auto* lane = findDesignerLane (state, laneId);

        if (lane == nullptr)
            return false;

        lane->isCore = ! lane->isCore;
        return true;
    }

    void addCustomDesignerLane (StyleLabState& state)
    {
        StyleLabDesignerLane lane;
        lane.id = newStyleLabLaneId();
        // The number comes from the current lane count, so the name can recur after deletions; the
        // id is what identifies the lane.
        lane.laneName = "Custom Lane " + juce::String (state.designerLanes.size() + 1);
        lane.groupName = "Custom";
        lane.generationPriority = customLanePriority;
        lane.isCore = false;
        lane.enabled = true;
        lane.isRuntimeRegistryLane = false;
        state.designerLanes.push_back (std::move (lane));
    }

    juce::PopupMenu buildDesignerLaneMenu (const StyleLabDesignerLane& lane)
    {
        juce::PopupMenu menu;
        menu.addItem (duplicateLaneItem, "Duplicate Lane");
        // The label names the state the click leads to, not the current one.
        menu.addItem (toggleCoreItem, lane.isCore ? "Mark Optional" : "Mark Core");
        menu.addItem (deleteLaneItem, "Delete Lane");
        menu.addSeparator();
        menu.addItem (moveUpItem, "Move Up");
        menu.addItem (moveDownItem, "Move Down");
        return menu;
    }

    bool applyDesignerLaneMenuChoice (StyleLabState& state, const juce::String& laneId, int choice)
    {
        switch (choice)
        {
            case duplicateLaneItem:
                return duplicateDesignerLane (state, laneId);
            case toggleCoreItem:
                return toggleDesignerLaneCore (state, laneId);
            case deleteLaneItem:
                return deleteDesignerLane (state, laneId);
            case moveUpItem:
                return moveDesignerLane (state, laneId, -1);
            case moveDownItem:
                return moveDesignerLane (state, laneId, 1);
            default:
                return false;
        }
    }

    std::vector<std::pair<int, juce::String>> designerDependencyChoices (const juce::StringArray& laneNames, const juce::String& ownName)
    {
        std::vector<std::pair<int, juce::String>> choices;
        int id = 2;

        for (const auto& name : laneNames)
        {
            // The lane's own name is skipped without using up an id. For Kick, an empty name,
            // Snare and Hat with Snare as own name, Kick gets 2, the empty name takes 3 and Hat
            // gets 4.
            if (name == ownName)
                continue;

            if (name.isNotEmpty())
                choices.emplace_back (id, name);

            ++id;
        }

        return choices;
    }

    juce::String designerLaneSummaryText (const StyleLabDesignerLane& lane)
    {
        // The first literal is wrapped in juce::String because two plain C strings cannot be
        // joined with +.
        return juce::String (lane.isRuntimeRegistryLane ? "Runtime-linked" : "Reference-only lane") + (lane.enabled ? " | Enabled" : " | Disabled");
    }

    juce::Colour designerLaneSummaryColour (const StyleLabDesignerLane& lane)
    {
        return juce::Colour (lane.enabled ? 0xff7ed2a6 : 0xffd69c78);
    }

    const juce::StringArray& designerLaneGroups()
    {
        // Built once on the first call, so the returned reference stays valid between calls. Menu
        // ids follow position, so inserting a group in the middle shifts the ids after it.
        static const juce::StringArray groups { "Kick", "Snare", "Hats", "Bass", "Perc", "Texture", "FX", "Support", "Custom" };
        return groups;
    }
} // namespace dsg
