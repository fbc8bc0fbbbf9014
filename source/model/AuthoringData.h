#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

namespace dsg
{
    // Authored metadata of one note, matched to a lane note by step, offset, pitch, length and ghost flag.
    struct NoteAuthoring
    {
        int step = 0;
        int microOffset = 0;
        int pitch = 36;
        int length = 1;
        bool isGhost = false;
        bool anchorLocked = false;
        int importanceWeight = 50; // 0..100
    };

    // Authored generation preferences of one lane.
    struct TrackPreference
    {
        float preferredDensity = 0.5f;
        float anchorPreserveRatio = 1.0f;
        float allowedSilence = 0.25f;
        float humanizeAmount = 0.0f;
        float repetitionTolerance = 0.5f;
        float fillAggressiveness = 0.5f;
    };

    // An authored phrase region in ticks from the pattern start.
    struct PhraseBlock
    {
        int startTick = 0;
        int endTick = 0;
        juce::String role;
    };

    // Authored lane data, keyed by lane id.
    struct AuthoringData
    {
        std::map<juce::String, std::vector<NoteAuthoring>> noteMetadata;
        std::map<juce::String, TrackPreference> trackPreferences;
        std::vector<PhraseBlock> phraseBlocks;
    };
} // namespace dsg
