#include "io/MidiFileImport.h"

#include "model/LaneTypes.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace dsg
{
    namespace
    {
        constexpr int midiChannels = 16;
        constexpr int midiNotes = 128;
        constexpr int fallbackDefaultNote = 36;
        constexpr int minSub808Note = 24;
        constexpr int maxSub808Note = 84;
        constexpr int unmatchedLengthTicks = ticksPerStep;
        constexpr int halfStepTicks = ticksPerStep / 2;
        constexpr int longestPatternBars = 16;
        constexpr int longestPatternSteps = longestPatternBars * stepsPerBar;

        // Times past this are never rounded: far beyond any pattern, and lround stays in range.
        constexpr double importHorizonTicks = 1024.0 * ticksPerBar;

        // A file may hold any byte where the note number belongs; one above 127 makes no note.
        bool isValidNoteNumber (const juce::MidiMessage& message) noexcept
        {
            return message.getNoteNumber() < midiNotes;
        }

        MidiImportResult failure (const char* sentence)
        {
            MidiImportResult result;
            result.error = sentence;
            return result;
        }

        int defaultNoteOf (int laneType) noexcept
        {
            if (const auto* row = getLaneTypeInfo (laneType))
                return row->defaultMidiNote;

            return fallbackDefaultNote;
        }

        // Ticks of the 960 grid, rounded half away from zero; times past the horizon stop there.
        int toGridTicks (double fileTicks, double scale) noexcept
        {
            return (int) std::lround (std::min (fileTicks * scale, importHorizonTicks));
        }

        NoteEvent makeNote (int on, int off, int pitch, int velocity)
        {
            NoteEvent note;
            note.pitch = pitch;
            note.velocity = velocity;
            note.length = std::max (1, (int) std::lround ((double) std::max (off - on, 1) / ticksPerStep));

            // Past half a step the note belongs to the next step and arrives early.
            const auto start = std::max (on, 0);
            note.step = start / ticksPerStep;
            note.microOffset = start - note.step * ticksPerStep;

            if (note.microOffset > halfStepTicks)
            {
                ++note.step;
                note.microOffset -= ticksPerStep;
            }

            return note;
        }

        // Sorted by start, louder first at one start; of notes equal in start, pitch and length only
        // the loudest stays, wherever the sort put the others.
        void sortAndRemoveDuplicates (std::vector<NoteEvent>& notes)
        {
            const auto sameStart = [] (const NoteEvent& a, const NoteEvent& b)
            { return a.step == b.step && a.microOffset == b.microOffset; };

            const auto byStartThen = [] (const NoteEvent& a, const NoteEvent& b)
            {
                if (a.step != b.step)
                    return a.step < b.step;
                return a.microOffset < b.microOffset;
            };

            std::stable_sort (notes.begin(), notes.end(), [&] (const NoteEvent& a, const NoteEvent& b)
                              {
                                  if (! sameStart (a, b))
                                      return byStartThen (a, b);
                                  if (a.pitch != b.pitch)
                                      return a.pitch < b.pitch;
                                  if (a.length != b.length)
                                      return a.length < b.length;
                                  return a.velocity > b.velocity; });

            notes.erase (std::unique (notes.begin(), notes.end(), [&] (const NoteEvent& kept, const NoteEvent& n)
                                      { return sameStart (kept, n) && kept.pitch == n.pitch && kept.length == n.length; }),
                         notes.end());

            std::stable_sort (notes.begin(), notes.end(), [&] (const NoteEvent& a, const NoteEvent& b)
                              {
                                  if (! sameStart (a, b))
                                      return byStartThen (a, b);
                                  return a.velocity > b.velocity; });
        }
    } // namespace

    std::vector<std::optional<double>> matchNoteOffTimes (const juce::MidiMessageSequence& track)
    {
        const auto count = track.getNumEvents();
        std::vector<std::optional<double>> offTimes ((size_t) std::max (count, 0));

        // The note-on of each channel and note that is still waiting for its end.
        std::array<int, midiChannels * midiNotes> waiting;
        waiting.fill (-1);

        for (int i = 0; i < count; ++i)
        {
            const auto& message = track.getEventPointer (i)->message;
            const auto isOn = message.isNoteOn();

            if ((! isOn && ! message.isNoteOff()) || ! isValidNoteNumber (message))
                continue;

            auto& slot = waiting[(size_t) ((message.getChannel() - 1) * midiNotes + message.getNoteNumber())];

            if (slot >= 0)
                offTimes[(size_t) slot] = message.getTimeStamp();

            slot = isOn ? i : -1;
        }

        return offTimes;
    }

    MidiImportResult importMidiFile (const juce::File& file, int laneType, int requestedBars)
    {
        try
        {
            if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
                return failure ("MIDI file does not exist.");

            const auto extension = file.getFileExtension().toLowerCase();
            if (extension != ".mid" && extension != ".midi")
                return failure ("Select a .mid or .midi file.");

            juce::FileInputStream in (file);
            if (! in.openedOk())
                return failure ("Failed to open MIDI file.");

            if (in.getTotalLength() > maxMidiImportFileBytes)
                return failure ("Failed to read MIDI data.");

            juce::MemoryBlock data;
            in.readIntoMemoryBlock (data, (size_t) maxMidiImportFileBytes + 1);

            return importMidiData (data.getData(), data.getSize(), laneType, requestedBars, file.getFileName());
        }
        catch (...)
        {
            return failure ("Failed to read MIDI data.");
        }
    }

    MidiImportResult importMidiData (const void* data, size_t numBytes, int laneType, int requestedBars, const juce::String& fileName)
    {
        try
        {
            if (data == nullptr || numBytes > (size_t) maxMidiImportFileBytes)
                return failure ("Failed to read MIDI data.");

            juce::MemoryInputStream stream (data, numBytes, false);
            juce::MidiFile midi;

            // The framework's own pairing is quadratic on long runs of unmatched notes; ours is not.
            if (! midi.readFrom (stream, false))
                return failure ("Failed to read MIDI data.");

            const auto ppq = (int) midi.getTimeFormat();
            if (ppq <= 0)
                return failure ("Only PPQ-based MIDI files are supported.");

            const auto scale = (double) ticksPerQuarterNote / ppq;
            const auto laneNote = defaultNoteOf (laneType);

            std::vector<NoteEvent> notes;
            notes.reserve (128);
            auto maxOff = 0;

            for (int t = 0; t < midi.getNumTracks() && (int) notes.size() < maxImportedMidiNotes; ++t)
            {
                const auto& track = *midi.getTrack (t);
                const auto offTimes = matchNoteOffTimes (track);

                for (int i = 0; i < track.getNumEvents() && (int) notes.size() < maxImportedMidiNotes; ++i)
                {
                    const auto& message = track.getEventPointer (i)->message;

                    if (! message.isNoteOn() || ! isValidNoteNumber (message) || ! (message.getTimeStamp() * scale < importHorizonTicks))
                        continue;

                    const auto on = toGridTicks (message.getTimeStamp(), scale);
                    const auto& offTime = offTimes[(size_t) i];
                    const auto off = offTime.has_value() ? toGridTicks (*offTime, scale) : on + unmatchedLengthTicks;

                    const auto pitch = laneType == LaneType::Sub808 ? juce::jlimit (minSub808Note, maxSub808Note, message.getNoteNumber()) : laneNote;
                    const auto note = makeNote (on, off, pitch, juce::jlimit (1, 127, (int) message.getVelocity()));

                    if (note.step >= longestPatternSteps)
                        continue;

                    notes.push_back (note);
                    maxOff = std::max (maxOff, off);
                }
            }

            if (notes.empty())
                return failure ("No note-on events were found in the MIDI file.");

            sortAndRemoveDuplicates (notes);

            MidiImportResult result;
            result.ok = true;
            result.noteCount = (int) notes.size();
            result.notes = std::move (notes);

            const auto neededBars = std::max (1, (int) std::ceil ((double) std::max (maxOff, 1) / ticksPerBar));
            result.bars = std::max (requestedBars, std::min (neededBars, longestPatternBars));
            result.message = "Imported " + juce::String (result.noteCount) + " MIDI notes from " + fileName;
            return result;
        }
        catch (...)
        {
            return failure ("Failed to read MIDI data.");
        }
    }
} // namespace dsg
