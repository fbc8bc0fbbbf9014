#pragma once

// The one entry both the MIDI import fuzzer and the corpus replay in the tests run each input through.

#include "io/midi/MidiFileImport.h"
#include "model/LaneTypes.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <tuple>

namespace dsg::fuzz
{
    // Inputs up to this size are also paired by the framework (quadratic on long runs) to compare.
    inline constexpr size_t maxComparedMidiBytes = 16384;

    // What any import result must look like: a failure carries a sentence and nothing else; a success
    // carries sorted, distinct notes that a project of at most 16 bars can hold.
    inline bool isSoundImportResult (const MidiImportResult& result, int laneType, int requestedBars)
    {
        if (! result.ok)
            return result.error.isNotEmpty() && result.notes.empty() && result.noteCount == 0 && result.bars == 1;

        if (result.error.isNotEmpty() || result.message.isEmpty() || result.noteCount != (int) result.notes.size()
            || result.notes.empty() || result.noteCount > maxLaneNotes || result.bars < requestedBars || result.bars > 16
            || result.bars != offeredBarCountAtLeast (result.bars))
            return false;

        const NoteEvent* previous = nullptr;
        std::set<std::tuple<int, int, int, int>> seen;

        for (const auto& note : result.notes)
        {
            if (! seen.insert ({ note.step, note.microOffset, note.pitch, note.length }).second)
                return false; // a duplicate survived

            const auto pitchOk = laneType == LaneType::Sub808 ? (note.pitch >= 24 && note.pitch <= 84)
                                                              : note.pitch == getLaneTypeInfo (laneType)->defaultMidiNote;

            if (! pitchOk || note.step < 0 || note.step >= 256 || note.microOffset < -119 || note.microOffset > 120
                || note.length < 1 || note.velocity < 1 || note.velocity > 127 || note.isGhost || note.semanticRole.isNotEmpty())
                return false;

            if (previous != nullptr)
            {
                const auto sameStart = previous->step == note.step && previous->microOffset == note.microOffset;
                const auto ordered = previous->step < note.step || (previous->step == note.step && previous->microOffset < note.microOffset)
                                     || (sameStart && previous->velocity >= note.velocity);

                if (! ordered)
                    return false;
            }

            previous = &note;
        }

        return true;
    }

    // A note message whose note byte is above 127: the framework's pairing mixes such a note up with
    // the note 128 below it, so files holding one are not compared.
    inline bool hasMalformedNote (const juce::MidiFile& midi)
    {
        for (int t = 0; t < midi.getNumTracks(); ++t)
            for (const auto* event : *midi.getTrack (t))
                if (event->message.isNoteOnOrOff() && event->message.getNoteNumber() > 127)
                    return true;

        return false;
    }

    // Our note pairing must end every note where the framework's pairing ends it.
    inline bool pairsLikeTheFramework (const std::uint8_t* data, size_t size)
    {
        juce::MidiFile ours, theirs;
        juce::MemoryInputStream oursIn (data, size, false), theirsIn (data, size, false);

        if (! ours.readFrom (oursIn, false) || hasMalformedNote (ours) || ! theirs.readFrom (theirsIn, true))
            return true;

        for (int t = 0; t < ours.getNumTracks(); ++t)
        {
            const auto& plain = *ours.getTrack (t);
            const auto& paired = *theirs.getTrack (t);
            const auto offTimes = matchNoteOffTimes (plain);

            int j = 0;
            for (int i = 0; i < plain.getNumEvents(); ++i)
            {
                if (! plain.getEventPointer (i)->message.isNoteOn())
                    continue;

                while (j < paired.getNumEvents() && ! paired.getEventPointer (j)->message.isNoteOn())
                    ++j;

                if (j == paired.getNumEvents())
                    return false;

                const auto* off = paired.getEventPointer (j++)->noteOffObject;
                const auto& mine = offTimes[(size_t) i];

                if (mine.has_value() != (off != nullptr) || (off != nullptr && *mine != off->message.getTimeStamp()))
                    return false;
            }
        }

        return true;
    }

    // Imports one input for a drum lane and for the Sub808 lane. False when a result breaks the rules.
    inline bool runMidiImportInput (const std::uint8_t* data, size_t size)
    {
        constexpr int requestedBars = 2;

        for (const auto laneType : { (int) LaneType::Snare, (int) LaneType::Sub808 })
            if (! isSoundImportResult (importMidiData (data, size, laneType, requestedBars, "fuzz.mid"), laneType, requestedBars))
                return false;

        return size > maxComparedMidiBytes || pairsLikeTheFramework (data, size);
    }
} // namespace dsg::fuzz
