#pragma once

#include "model/LaneTrack.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>
#include <vector>

namespace dsg
{
    // What a MIDI file import gives the caller, who writes the notes into the lane.
    struct MidiImportResult
    {
        bool ok = false; // the file was read and held at least one note-on
        juce::String error; // the failure sentence when ok is false
        juce::String message; // "Imported <n> MIDI notes from <file name>" when ok is true, and what was left out
        std::vector<NoteEvent> notes; // on the 16th-step grid, sorted, without duplicates, at most maxLaneNotes
        int noteCount = 0;
        int bars = 1; // the requested bars, or the next bar count offered (1, 2, 4, 8, 16) that holds the material
        int notesPastLongestPattern = 0; // note-ons starting after bar 16, left out
        int notesOverLaneLimit = 0; // note-ons after the first maxLaneNotes distinct notes, left out
    };

    // The file holding no more than this is read; a bigger one is refused as unreadable.
    inline constexpr juce::int64 maxMidiImportFileBytes = 16 * 1024 * 1024;

    // Reads a Standard MIDI File (PPQ time base) and turns every note-on of every track and channel
    // (but malformed ones with a note byte above 127) into a note of a lane of that type: drum lanes
    // take the lane's own note, the Sub808 lane the file's note clamped to 24..84. Notes that start
    // beyond the pattern are kept (the caller tells the user to raise the bar count); notes starting
    // after the longest pattern (16 bars) are left out, as no project can hold them, and so are the
    // notes after the first maxLaneNotes; the message says how many. A note starting in the second
    // half of the last step of 16 bars stays on that step, at its latest offset (+120 ticks). The file
    // is read as sequencers read it: every track chunk counts whatever the header declares, other
    // chunks and trailing bytes are passed over, and a track starting in running status continues the
    // status of the track before (with no status before it, its first data bytes are passed over to
    // its next event with a status byte). Only a regular file is read. Never throws; a failure leaves
    // ok false with its sentence in error.
    MidiImportResult importMidiFile (const juce::File& file, int laneType, int requestedBars);

    // The same on the bytes of a file already in memory (everything after the file checks).
    MidiImportResult importMidiData (const void* data, size_t numBytes, int laneType, int requestedBars, const juce::String& fileName);

    // For each event of a time-sorted track: for a note-on (velocity above 0), the time of the event
    // that ends it, as the framework's note pairing has it: the next note-off of the same note and
    // channel, or the next note-on of that note, which ends it first; nothing when none follows.
    // Nothing for every other event, and for a malformed note message whose note byte is above 127,
    // which neither starts nor ends a note. Linear in the number of events.
    std::vector<std::optional<double>> matchNoteOffTimes (const juce::MidiMessageSequence& track);
} // namespace dsg
