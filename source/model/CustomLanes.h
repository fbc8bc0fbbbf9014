#pragma once

#include "model/PatternProject.h"

#include <optional>

namespace dsg
{
    // Naming rules of lanes added to a project. Names are unique ignoring case, ids exactly.

    // "custom:" + the lower-cased name with every run of other characters than letters and digits turned
    // into one "-", without leading or trailing "-" ("custom:lane" when nothing is left).
    juce::String slugifyLaneName (const juce::String& name);

    // The trimmed name (or "Custom Lane"), with " 2", " 3", ... appended while a layout lane has it.
    juce::String makeUniqueCustomLaneName (const PatternProject& project, const juce::String& name);

    // The candidate (or "custom:lane"), with "-2", "-3", ... appended while a layout lane has it as its id.
    juce::String makeCustomLaneId (const PatternProject& project, const juce::String& candidateId);

    // The layout entry for a new custom lane named `name`, not yet added to the project.
    RuntimeLaneLayoutEntry makeCustomLaneEntry (const PatternProject& project, const juce::String& name);

    // A copy of the built-in registry entry of that lane type; empty outside 0..10.
    std::optional<RuntimeLaneLayoutEntry> findRegistryLane (int laneType);
} // namespace dsg
