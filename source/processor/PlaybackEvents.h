#pragma once

#include "model/PatternProject.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <vector>

namespace dsg
{
    // One audible note of the project as the drum voices play it. Positions count samples from the loop
    // start; the tick positions they came from are kept so that a tempo or sample-rate change can move
    // the events in place without rebuilding (and without allocating).
    struct PlaybackEvent
    {
        std::int64_t startSample = 0;
        std::int64_t endSample = 0; // Sub808 notes only; 0 on every other lane
        int laneKind = LaneType::Kick;
        float gain = 0.0f; // 0..1
        int note = 36; // 0..127
        bool legato = false;
        bool glide = false;
        bool mono = true;
        bool cutItself = true;
        int glideSamples = 0;
        int glideTimeMs = 0; // the lane's glide time, which glideSamples follows at each rate
        int startTick = 0;
        int endTick = 0; // Sub808 notes only
    };

    // The one conversion from pattern ticks (960 per quarter note) to samples, rounded toward zero.
    std::int64_t ticksToSamples (double ticks, double bpm, double sampleRate) noexcept;

    // The same time in samples with its fraction.
    double ticksToSampleTime (double ticks, double bpm, double sampleRate) noexcept;

    // Enabled, not muted, and either no track of the project is soloed or this one is.
    bool isLaneAudible (const LaneTrack& track, const PatternProject& project) noexcept;

    // Playback gain 0..1 of a note on a lane of the given type and volume.
    float playbackGainFor (const NoteEvent& note, int laneType, float laneVolume) noexcept;

    // The events of every audible lane, sorted by start tick and so by start sample. `events` is
    // cleared and refilled.
    void buildPlaybackEvents (const PatternProject& project, double sampleRate, std::vector<PlaybackEvent>& events);

    // Moves every event to the sample positions of its ticks at the given tempo and rate. The order
    // stays sorted because the conversion never decreases. Allocates nothing.
    void retimePlaybackEvents (std::vector<PlaybackEvent>& events, double bpm, double sampleRate) noexcept;

    // The MIDI that goes to the host: a sequence with time stamps in ticks converted to samples.
    // `eventTicks` receives the whole tick of each event of the result, in the result's order.
    void buildMidiOutSequence (const juce::MidiMessageSequence& tickSequence,
                               double bpm,
                               double sampleRate,
                               juce::MidiMessageSequence& result,
                               std::vector<int>& eventTicks);

    // As retimePlaybackEvents, for the MIDI sequence and its ticks.
    void retimeMidiOutSequence (juce::MidiMessageSequence& sequence, const std::vector<int>& eventTicks, double bpm, double sampleRate) noexcept;
} // namespace dsg
