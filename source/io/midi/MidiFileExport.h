#pragma once

#include "model/PatternProject.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>
#include <vector>

namespace dsg
{
    // Which lanes a single sequence takes: every lane, or only lanes of `trackType`.
    struct MidiExportOptions
    {
        int trackType = 0; // a lane type 0..10; read only when singleTrack is set
        bool singleTrack = false;
    };

    // One lane as note-on/note-off pairs at 960 ticks per quarter note, with the note numbers of the
    // one-lane-per-track file (60 for drum lanes, the note's own pitch for Sub808). A note ends one
    // tick before the next onset of `sharedOnsets` (or of the lane's own onsets when absent) and lasts
    // at least one tick; hat notes last at most half a step.
    juce::MidiMessageSequence buildLaneMidiSequence (const LaneTrack& track, int bars, const std::optional<std::vector<int>>& sharedOnsets);

    // Ascending distinct start ticks of all enabled hat lanes (HiHat, HatFX).
    std::vector<int> collectHatOnsetTicks (const PatternProject& project, int bars);

    // The same over the hat lanes that buildMergedMidiSequence selects with these arguments.
    std::vector<int> collectSelectedHatOnsetTicks (const PatternProject& project, MidiExportOptions options, int bars, bool skipMuted, bool soloOnly);

    // The selected lanes in one sequence on channel 1. When the selection spans lanes, each note keeps
    // its own pitch (0 takes the lane's default note), so lanes stay apart; a single lane type uses the
    // note numbers of the one-lane-per-track file. A note of one pitch ends where the next note of that
    // pitch starts, so every note-on is paired with a note-off at least one tick later.
    juce::MidiMessageSequence buildMergedMidiSequence (const PatternProject& project, MidiExportOptions options, bool skipMuted, bool soloOnly);

    // The whole pattern as a format-1 file with one named track per lane type. False when the file
    // cannot be written; an existing file is replaced only by a complete new one.
    bool exportPatternMidi (const PatternProject& project, const juce::File& file);

    // The merged sequence of the options (muted and solo flags ignored) as a one-track format-1 file.
    bool exportSequenceMidi (const PatternProject& project, const juce::File& file, MidiExportOptions options);
} // namespace dsg
