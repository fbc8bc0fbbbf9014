#pragma once

#include "io/midi/MidiFileExport.h"

#include <cstdint>

// Temporary MIDI files for drag-and-drop: new, uniquely named files in the application folder's
// "TempMidi". They are never deleted by Vork.
namespace dsg
{
    inline constexpr const char* tempTrackPrefix = "DustgrooveTrack";
    inline constexpr const char* tempPatternPrefix = "DustgroovePattern";

    // Creates and returns a new empty file "<prefix>_<ms>_<n>.mid", n being a counter shared by the
    // whole process and starting at 0. The name is taken in one step of the file system, so that two
    // callers (or two hosts) never get one file; a name that is held takes "_2", "_3", ... before the
    // extension. Creates "TempMidi" when missing. An empty File when nothing could be created (no
    // application folder, no permission). [any thread]
    juce::File createTempFile (const juce::String& prefix);

    // Writes the project into a new temporary file (the whole pattern, or with singleTrack one lane)
    // and logs each step. The file on success; an empty File otherwise. [message thread]
    juce::File exportTemp (const PatternProject& project, MidiExportOptions options, const juce::String& prefix);

    juce::File exportTempTrackMidi (const PatternProject& project, int laneType);
    juce::File exportTempPatternMidi (const PatternProject& project);

    // What the log reports as "exists": a non-empty path naming a file, not a folder.
    bool isExistingFile (const juce::File& file);

    // Sets the next value of the temporary-file counter, for tests.
    void setTempFileCounterForTesting (std::uint32_t next);
} // namespace dsg
