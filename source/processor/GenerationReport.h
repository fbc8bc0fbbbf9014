#pragma once

#include "model/PatternProject.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace dsg
{
    // The "Last action" text of a generation: action, style, tempo and seed, phrase plan, the style
    // weights the engine decided with, the pocket of the main lanes, the audio-reactive layer, the
    // Style Lab reference influence and, lane by lane, what changed between `previous` (the project
    // before the engine ran) and `project`. `laneType` is given only for a lane regeneration.
    juce::String buildLastActionReport (const juce::String& actionName,
                                        const PatternProject& previous,
                                        const PatternProject& project,
                                        std::optional<int> laneType,
                                        bool sampleAware,
                                        bool analysisReady);

    // "Sample apply: <mode name> | <weights text>".
    juce::String describeSampleApply (const SampleGuidance& guidance);

    // "Off", "Analyze Only", "Generate From Sample" or "Extract / Copy".
    juce::String analysisModeName (int mode);

    // "Genre First", "Blend", "Sample First" or "Exact Copy"; any unknown mode is Blend.
    juce::String sampleApplyModeName (int mode);
} // namespace dsg
