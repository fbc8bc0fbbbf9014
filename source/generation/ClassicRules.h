#pragma once

#include "model/PatternProject.h"

#include <set>

namespace dsg
{
    // What the "Classic rules" pass did to a project.
    struct ClassicRulesResult
    {
        bool active = false; // the project's substyle is a Classic one and the pass ran
        int prunedCount = 0; // notes removed by the per-bar caps and the snare-double removal
        std::set<int> changedLaneTypes; // lane types whose note list differs afterwards
    };

    // For substyles whose name contains "Classic": removes clap/ghost-snare notes that double the snare,
    // keeps at most one note per bar on the decorative lanes and at most twelve hi-hat notes per bar
    // (not in Trap). Locked lanes are left alone.
    ClassicRulesResult applyClassicRules (PatternProject& project);

    // "Classic rules: pruned <n> decorative notes", or "Classic rules: inactive".
    juce::String describeClassicRules (const ClassicRulesResult& result);
} // namespace dsg
