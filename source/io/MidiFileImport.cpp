/*
 * Turns the note-ons of a MIDI file into notes of one lane and works out how many bars they need.
 * importMidiFile checks the path, the extension and the size, then hands the bytes to
 * importMidiData, which can also be called on its own. There each track's note-ons are paired with
 * their ends by matchNoteOffTimes, rescaled to the grid and snapped to steps; the notes of all
 * tracks are then sorted, freed of duplicates and cut to the lane's limit, in that order. Both
 * entry points turn exceptions into a failed result with a sentence to show.
 */
#include "io/MidiFileImport.h"

#include "model/LaneTypes.h"
#include "platform/RegularFile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace dsg
{
    namespace
    {
        constexpr int midiChannels = 16;
        constexpr int midiNotes = 128;
        constexpr int fallbackDefaultNote = 36;
        constexpr int minSub808Note = 24;
        constexpr int maxSub808Note = 84;
        // A note-on whose end is missing counts as one step long.
        constexpr int unmatchedLengthTicks = ticksPerStep;
        constexpr int halfStepTicks = ticksPerStep / 2;
        constexpr int longestPatternBars = 16;
        constexpr int longestPatternSteps = longestPatternBars * stepsPerBar;

        // Times past this are never rounded: far beyond any pattern, and lround stays in range.
        constexpr double importHorizonTicks = 1024.0 * ticksPerBar;

        // A file may hold any byte where the note number belongs; one above 127 makes no note.
        bool isValidNoteNumber (const juce::MidiMessage& message) noexcept
        {
            // The table in matchNoteOffTimes relies on this check: note 200 on channel 16 would
            // give slot 15 * 128 + 200 = 2120, past its 2048 entries.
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

        // Splits a start into the nearest step and a signed offset. A start at 2.75 steps gives
        // step 3 with an offset of minus a quarter step; one at exactly 2.5 stays on step 2, half
        // a step late. The length is rounded to whole steps, at least 1: a span of 1.5 steps gives
        // 2, one of 0.3 gives 1, and so does an end at or before the start.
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

        juce::String countOfNotes (int count)
        {
            return juce::String (count) + (count == 1 ? " note" : " notes");
        }

        // What an import left out and why, as one clause.
        juce::String leftOutClause (int overLaneLimit, int pastLongestPattern)
        {
            juce::StringArray parts;

            if (overLaneLimit > 0)
                parts.add (countOfNotes (overLaneLimit) + " over the lane's limit of " + juce::String (maxLaneNotes) + " notes");

            if (pastLongestPattern > 0)
                parts.add (countOfNotes (pastLongestPattern) + " starting after bar " + juce::String (longestPatternBars));

            // The verb follows the sum of both counts. Callers pass at least one count above 0,
            // since the clause would otherwise have no subject.
            return parts.joinIntoString (" and ") + (overLaneLimit + pastLongestPattern == 1 ? " was left out" : " were left out");
        }

        // Joins again what makeNote split, giving the start in grid ticks.
        int startTickOf (const NoteEvent& note) noexcept
        {
            return note.step * ticksPerStep + note.microOffset;
        }

        // Sorted by start, louder first at one start; of notes equal in start, pitch and length only
        // the loudest stays, wherever the sort put the others.
        void sortAndRemoveDuplicates (std::vector<NoteEvent>& notes)
        {
            const auto sameStart = [] (const NoteEvent& a, const NoteEvent& b)
            { return a.step == b.step && a.microOffset == b.microOffset; };

            // Comparing steps first is the same as comparing ticks, because makeNote keeps each
            // offset within half a step and gives every tick just one pair of step and offset.
            const auto byStartThen = [] (const NoteEvent& a, const NoteEvent& b)
            {
                if (a.step != b.step)
                    return a.step < b.step;
                return a.microOffset < b.microOffset;
            };

            // std::unique compares neighbours only and keeps the first of a run, so this order
            // must bring equal start, pitch and length together with the loudest in front. Sorting
            // by velocity alone would not do: pitches 40, 41, 40 at velocities 100, 95, 90 would
            // leave the two notes of pitch 40 apart, and both would stay.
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

            // Puts the louder notes first at each start, which decides who stays when the lane
            // limit cuts the end of the list. Being stable, it leaves equally loud notes in order
            // of pitch, then length.
            std::stable_sort (notes.begin(), notes.end(), [&] (const NoteEvent& a, const NoteEvent& b)
                              {
                                  if (! sameStart (a, b))
                                      return byStartThen (a, b);
                                  return a.velocity > b.velocity; });
        }
    } // namespace

    // Gives one entry per event of the track, filled only for note-ons that found an end. A
    // note-on of the same channel and note also ends the one before it: with ons at 0 and 100 and
    // offs at 150 and 200, the first note ends at 100, the second at 150, and the last off finds
    // nothing waiting. A note-on of velocity 0 counts as a note-off, as the framework's defaults
    // have it. One pass suffices, however many notes stay unmatched.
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

            juce::MemoryBlock data;

            // A file over the size limit gets the same sentence as one that does not parse; the
            // other failures are reported as a file that would not open.
            switch (platform::readRegularFile (file, maxMidiImportFileBytes, data))
            {
                case platform::RegularFileStatus::ok:
                    return importMidiData (data.getData(), data.getSize(), laneType, requestedBars, file.getFileName());
                case platform::RegularFileStatus::tooLarge:
                    return failure ("Failed to read MIDI data.");
                case platform::RegularFileStatus::missing:
                case platform::RegularFileStatus::notRegular:
                case platform::RegularFileStatus::unreadable:
                    break;
            }

            return failure ("Failed to open MIDI file.");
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

            // The stream reads the caller's memory without copying it, so the data must stay alive
            // until the parse is done.
            juce::MemoryInputStream stream (data, numBytes, false);
            juce::MidiFile midi;

            // The framework's own pairing is quadratic on long runs of unmatched notes; ours is not.
            if (! midi.readFrom (stream, false))
                return failure ("Failed to read MIDI data.");

            // The framework reports SMPTE time formats as negative numbers. Refusing zero as well
            // keeps the division below defined.
            const auto ppq = (int) midi.getTimeFormat();
            if (ppq <= 0)
                return failure ("Only PPQ-based MIDI files are supported.");

            // On the 960 grid, a file of 480 ticks per quarter note gets a scale of 2, so its tick
            // 120 lands on 240.
            const auto scale = (double) ticksPerQuarterNote / ppq;
            const auto laneNote = defaultNoteOf (laneType);

            // Every note of the first 16 bars is collected (the file's size bounds how many), so that
            // the lane keeps the earliest ones and the count of those left out is exact.
            std::vector<NoteEvent> notes;
            // Kept beside the notes because a NoteEvent holds its length only in rounded steps,
            // too coarse to tell whether the material crosses a bar line.
            std::vector<std::pair<int, int>> startsAndEnds; // grid ticks of each note-on and its note-off
            notes.reserve (128);
            auto pastLongestPattern = 0;

            for (int t = 0; t < midi.getNumTracks(); ++t)
            {
                const auto& track = *midi.getTrack (t);
                const auto offTimes = matchNoteOffTimes (track);

                for (int i = 0; i < track.getNumEvents(); ++i)
                {
                    const auto& message = track.getEventPointer (i)->message;

                    if (! message.isNoteOn() || ! isValidNoteNumber (message))
                        continue;

                    if (! (message.getTimeStamp() * scale < importHorizonTicks))
                    {
                        ++pastLongestPattern;
                        continue;
                    }

                    const auto on = toGridTicks (message.getTimeStamp(), scale);
                    const auto& offTime = offTimes[(size_t) i];
                    const auto off = offTime.has_value() ? toGridTicks (*offTime, scale) : on + unmatchedLengthTicks;

                    // Sub808 keeps the file's melody within 24..84, so 20 becomes 24 and 90
                    // becomes 84. Other lanes put every note on their default pitch; a chord of
                    // equal lengths thus collapses into duplicates, of which the loudest survives.
                    const auto pitch = laneType == LaneType::Sub808 ? juce::jlimit (minSub808Note, maxSub808Note, message.getNoteNumber()) : laneNote;
                    auto note = makeNote (on, off, pitch, juce::jlimit (1, 127, (int) message.getVelocity()));

                    // Tested after snapping, so a note in the last half step of bar 16 that rounds
                    // up to the following step is left out too.
                    if (note.step >= longestPatternSteps)
                    {
                        ++pastLongestPattern;
                        continue;
                    }

                    startsAndEnds.emplace_back (startTickOf (note), off);
                    notes.push_back (std::move (note));
                }
            }

            if (notes.empty())
            {
                // When the file has notes, but only later ones, the sentence is replaced by one
                // that says how many were passed over.
                MidiImportResult result = failure ("No note-on events were found in the MIDI file.");

                if (pastLongestPattern > 0)
                    result.error = "No note-on events were found in the MIDI file within " + juce::String (longestPatternBars)
                                   + " bars: " + leftOutClause (0, pastLongestPattern) + ".";

                return result;
            }

            // Must come before the limit is applied, so that duplicates neither take places in the
            // lane nor count as left out. The count of notes past the longest pattern, by
            // contrast, is of raw note-ons.
            sortAndRemoveDuplicates (notes);

            MidiImportResult result;
            result.ok = true;
            result.notesOverLaneLimit = keepWithinLaneNoteLimit (notes);
            result.notesPastLongestPattern = pastLongestPattern;
            result.noteCount = (int) notes.size();

            // The material ends with the last note-off of the notes kept (those starting no later than
            // the last one the lane holds); one ending exactly at a bar line needs no further bar.
            const auto lastKeptStart = result.notesOverLaneLimit > 0 ? startTickOf (notes.back()) : std::numeric_limits<int>::max();
            // When the limit cut notes, the last start kept is taken from notes.back(), which
            // holds only because the list is sorted by start. Otherwise the bound is the largest
            // int and every recorded end counts.
            auto maxOff = 0;

            for (const auto& [start, off] : startsAndEnds)
                if (start <= lastKeptStart)
                    maxOff = std::max (maxOff, off);

            // An end exactly one bar in needs 1 bar, one tick later 2. Long tails can ask for more
            // than 16 bars, hence the cap before an offered bar count is looked up. The result
            // never goes below requestedBars, so an import can lengthen the pattern but not
            // shorten it.
            const auto neededBars = std::max (1, (int) std::ceil ((double) std::max (maxOff, 1) / ticksPerBar));
            result.bars = std::max (requestedBars, offeredBarCountAtLeast (std::min (neededBars, longestPatternBars)));
            result.notes = std::move (notes);
            result.message = "Imported " + juce::String (result.noteCount) + " MIDI notes from " + fileName;

            if (result.notesOverLaneLimit > 0 || result.notesPastLongestPattern > 0)
                result.message << "; " << leftOutClause (result.notesOverLaneLimit, result.notesPastLongestPattern) << ".";

            return result;
        }
        catch (...)
        {
            return failure ("Failed to read MIDI data.");
        }
    }
} // namespace dsg
