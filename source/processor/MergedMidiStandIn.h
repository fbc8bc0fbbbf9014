#pragma once

#include "model/PatternProject.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

namespace dsg::standin
{
    // Stand-in for the merged MIDI sequence of the file exchange, which the playback needs before it
    // exists: note-on and note-off pairs on channel 1, time stamps in ticks from the pattern start.
    // Delete this file once the file exchange offers it.
    juce::MidiMessageSequence buildMergedMidiSequence (const PatternProject& project,
                                                       std::optional<int> laneType,
                                                       bool skipMuted,
                                                       bool soloOnly);
} // namespace dsg::standin
