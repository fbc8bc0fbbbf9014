#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace dsg
{
    // What the host's play head reported for the last block.
    struct HostPositionSnapshot
    {
        bool hasBpm = false;
        double bpm = 120.0;
        bool hasPpqPosition = false;
        double ppqPosition = 0.0; // quarter notes
        bool isPlaying = false;
        int timeSigNumerator = 4;
        int timeSigDenominator = 4;

        // The host's own count of samples; exact where hosts round the quarter notes.
        bool hasTimeInSamples = false;
        std::int64_t timeInSamples = 0;

        // The host plays a loop range and goes back from its end to its start.
        bool isLooping = false;
        double loopStartPpq = 0.0; // quarter notes
        double loopEndPpq = 0.0;
    };

    // The defaults above, overwritten by whatever the play head reports; no play head or no position
    // gives the defaults.
    HostPositionSnapshot readHostPosition (juce::AudioPlayHead* playHead);

    // Where the current block stands; handed to the channel strips and the glitch stage.
    struct BlockTransportInfo
    {
        double bpm = 120.0;
        std::int64_t samplePosition = 0;
        double ppqPosition = 0.0;
    };
} // namespace dsg
