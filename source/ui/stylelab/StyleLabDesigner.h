#pragma once

#include "library/StyleLabState.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>
#include <vector>

// The lane layout designer's edits, as operations on a Style Lab state. Each names a lane by its id
// and returns whether it changed the state; an id that no lane has changes nothing.
namespace dsg
{
    // The first designer lane with the id, or null.
    StyleLabDesignerLane* findDesignerLane (StyleLabState& state, const juce::String& laneId);

    // The name, trimmed; "Unnamed Lane" when nothing is left.
    bool renameDesignerLane (StyleLabState& state, const juce::String& laneId, const juce::String& name);

    // Swaps the lane with its neighbour step places away; nothing when that would leave the list.
    bool moveDesignerLane (StyleLabState& state, const juce::String& laneId, int step);

    // Inserts "<name> Copy" right after the lane: a new id, reference-only, no lane type.
    bool duplicateDesignerLane (StyleLabState& state, const juce::String& laneId);

    // Removes every lane with the id.
    bool deleteDesignerLane (StyleLabState& state, const juce::String& laneId);

    bool toggleDesignerLaneCore (StyleLabState& state, const juce::String& laneId);

    // Appends "Custom Lane <n + 1>" (n lanes before): a reference-only optional lane of group "Custom".
    void addCustomDesignerLane (StyleLabState& state);

    // The menu of a lane's "..." button, and what its items do.
    enum DesignerLaneMenuItem
    {
        duplicateLaneItem = 1,
        toggleCoreItem = 2,
        deleteLaneItem = 3,
        moveUpItem = 4,
        moveDownItem = 5
    };

    juce::PopupMenu buildDesignerLaneMenu (const StyleLabDesignerLane& lane);

    // Runs a menu choice on the lane; a dismissed menu (0) changes nothing.
    bool applyDesignerLaneMenuChoice (StyleLabState& state, const juce::String& laneId, int choice);

    // The dependency choices of a lane after "None" (id 1): every lane name other than its own, in
    // lane order, with ids from 2; an empty name is left out but uses up its id.
    std::vector<std::pair<int, juce::String>> designerDependencyChoices (const juce::StringArray& laneNames, const juce::String& ownName);

    // The row's summary: "Runtime-linked" or "Reference-only lane", then " | Enabled" or " | Disabled".
    juce::String designerLaneSummaryText (const StyleLabDesignerLane& lane);
    juce::Colour designerLaneSummaryColour (const StyleLabDesignerLane& lane);

    // The groups a designer lane can belong to, in menu order (ids from 1).
    const juce::StringArray& designerLaneGroups();
} // namespace dsg
