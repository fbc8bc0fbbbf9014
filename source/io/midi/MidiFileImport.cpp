#include "io/midi/MidiFileImport.h"

#include "model/LaneTypes.h"
#include "platform/RegularFile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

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
        constexpr int longestPatternTicks = longestPatternBars * ticksPerBar;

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

        int lengthInSteps (int on, int off) noexcept
        {
            return std::max (1, (int) std::lround ((double) std::max (off - on, 1) / ticksPerStep));
        }

        // The latest start a note can keep: half a step after the last step of the longest pattern.
        // Later starts in that step have no next step to move to, so they are kept here, on the
        // latest offset a note may carry.
        constexpr int latestStartTick = (longestPatternSteps - 1) * ticksPerStep + halfStepTicks;

        // Past half a step a note belongs to the next step and arrives early.
        void placeOnGrid (NoteEvent& note, int startTick) noexcept
        {
            note.step = startTick / ticksPerStep;
            note.microOffset = startTick - note.step * ticksPerStep;

            if (note.microOffset > halfStepTicks)
            {
                ++note.step;
                note.microOffset -= ticksPerStep;
            }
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

            return parts.joinIntoString (" and ") + (overLaneLimit + pastLongestPattern == 1 ? " was left out" : " were left out");
        }

        // The notes a lane takes from a file: the first maxLaneNotes distinct notes (by start tick,
        // pitch and length) in order of their start, each the loudest of its note-ons. A note-on that
        // starts after every note the lane could still keep is only counted, so an import costs what
        // the lane keeps, not what the file holds.
        class LaneNoteCollector
        {
        public:
            void add (int startTick, int pitch, int length, int velocity, int endTick)
            {
                if ((int) kept.size() >= maxLaneNotes && startTick > latestStart())
                {
                    ++overLaneLimit;
                    return;
                }

                const auto [entry, isNew] = kept.try_emplace ({ startTick, pitch, length }, Merged { velocity, endTick, 1 });

                if (! isNew)
                {
                    auto& merged = entry->second;
                    merged.velocity = std::max (merged.velocity, velocity);
                    merged.endTick = std::max (merged.endTick, endTick);
                    ++merged.noteOns;
                    return;
                }

                ++distinctAtStart[startTick];

                // Once the notes of earlier starts fill the lane, those of the latest start are left out.
                const auto latest = std::prev (distinctAtStart.end());

                if ((int) kept.size() - latest->second >= maxLaneNotes)
                {
                    for (auto i = kept.lower_bound ({ latest->first, std::numeric_limits<int>::min(), std::numeric_limits<int>::min() }); i != kept.end(); i = kept.erase (i))
                        overLaneLimit += i->second.noteOns;

                    distinctAtStart.erase (latest);
                }
            }

            bool isEmpty() const noexcept { return kept.empty(); }

            // Sorted by start, louder first at one start, and no more than the lane holds. Fills in
            // the count of the note-ons left out for the limit and the last note-off of the notes
            // kept (with those starting together with the last one kept).
            std::vector<NoteEvent> takeNotes (int& notesOverLaneLimit, int& lastEndTick)
            {
                std::vector<std::pair<const Key*, const Merged*>> order;
                order.reserve (kept.size());

                for (const auto& [key, merged] : kept)
                    order.emplace_back (&key, &merged);

                // Of one start the louder first; equal ones stay by pitch, then length.
                std::stable_sort (order.begin(), order.end(), [] (const auto& a, const auto& b)
                                  {
                                      if (a.first->startTick != b.first->startTick)
                                          return a.first->startTick < b.first->startTick;
                                      return a.second->velocity > b.second->velocity; });

                const auto keptCount = std::min (order.size(), (size_t) maxLaneNotes);
                const auto lastKeptStart = keptCount > 0 ? order[keptCount - 1].first->startTick : 0;

                notesOverLaneLimit = overLaneLimit;
                lastEndTick = 0;

                for (size_t i = keptCount; i < order.size(); ++i)
                    notesOverLaneLimit += order[i].second->noteOns;

                for (const auto& [key, merged] : order)
                    if (key->startTick <= lastKeptStart)
                        lastEndTick = std::max (lastEndTick, merged->endTick);

                std::vector<NoteEvent> notes (keptCount);

                for (size_t i = 0; i < keptCount; ++i)
                {
                    auto& note = notes[i];
                    placeOnGrid (note, order[i].first->startTick);
                    note.pitch = order[i].first->pitch;
                    note.length = order[i].first->length;
                    note.velocity = order[i].second->velocity;
                }

                return notes;
            }

        private:
            struct Key
            {
                int startTick, pitch, length;

                bool operator< (const Key& other) const noexcept
                {
                    return std::tie (startTick, pitch, length) < std::tie (other.startTick, other.pitch, other.length);
                }
            };

            struct Merged
            {
                int velocity, endTick, noteOns;
            };

            int latestStart() const noexcept { return distinctAtStart.empty() ? -1 : distinctAtStart.rbegin()->first; }

            std::map<Key, Merged> kept;
            std::map<int, int> distinctAtStart; // how many distinct notes of `kept` start at each tick
            int overLaneLimit = 0; // note-ons left out so far
        };

        // The tracks of a Standard MIDI File and its time division.
        struct MidiTracks
        {
            int timeFormat = 0;
            std::vector<juce::MidiMessageSequence> tracks;
        };

        juce::uint32 bigEndian32 (const juce::uint8* bytes) noexcept { return juce::ByteOrder::bigEndianInt (bytes); }

        // Data bytes a channel message of this status carries.
        int dataBytesOf (juce::uint8 status) noexcept
        {
            const auto kind = status & 0xf0;
            return kind == 0xc0 || kind == 0xd0 ? 1 : 2;
        }

        // Bytes from `data` (data bytes of an event without a status) to the next event that opens
        // with a status byte: the first data bytes after which a delta time is followed by a channel
        // message with all its data bytes, a system exclusive or a meta event. All of `size` when none
        // is found.
        int bytesToNextEvent (const juce::uint8* data, int size) noexcept
        {
            for (int skip = 1; skip < size && data[skip - 1] < 0x80; ++skip)
            {
                auto at = skip;

                while (at < size && data[at] >= 0x80 && at - skip < 3)
                    ++at; // the delta time's leading bytes

                if (at + 1 >= size || data[at] >= 0x80)
                    continue;

                const auto status = data[at + 1];

                if (status == 0xf0 || status == 0xf7 || status == 0xff)
                    return skip;

                if (status < 0x80 || status >= 0xf0 || at + 1 + dataBytesOf (status) >= size)
                    continue;

                auto whole = true;

                for (int d = 1; d <= dataBytesOf (status); ++d)
                    whole = whole && data[at + 1 + d] < 0x80;

                if (whole)
                    return skip;
            }

            return size;
        }

        // One track's events, read as the framework's file reader reads them (with the status byte a
        // running status continues from `runningStatus`, which is left at the track's last), then
        // sorted by time with a note-off before a note-on at the same time, as that reader does.
        juce::MidiMessageSequence readTrackEvents (const juce::uint8* data, int size, juce::uint8& runningStatus)
        {
            std::vector<juce::MidiMessage> events;
            double time = 0.0;

            while (size > 0)
            {
                const auto delay = juce::MidiMessage::readVariableLengthValue (data, size);

                if (! delay.isValid())
                    break;

                data += delay.bytesUsed;
                size -= delay.bytesUsed;
                time += delay.value;

                if (size <= 0)
                    break;

                // Data bytes with no status to continue (a track that opens in running status after a
                // track that set none) are one event of unknown kind: it is passed over to the next
                // event that starts with a status byte, and the track goes on from there.
                if (*data < 0x80 && runningStatus < 0x80)
                {
                    const auto skipped = bytesToNextEvent (data, size);
                    data += skipped;
                    size -= skipped;
                    continue;
                }

                auto used = 0;
                juce::MidiMessage message (data, size, used, runningStatus, time);

                if (used <= 0)
                    break;

                data += used;
                size -= used;

                if (const auto status = *message.getRawData(); (status & 0xf0) != 0xf0)
                    runningStatus = status;

                events.push_back (std::move (message));
            }

            std::stable_sort (events.begin(), events.end(), [] (const juce::MidiMessage& a, const juce::MidiMessage& b)
                              {
                                  if (a.getTimeStamp() < b.getTimeStamp())
                                      return true;
                                  if (b.getTimeStamp() < a.getTimeStamp())
                                      return false;
                                  return a.isNoteOff() && b.isNoteOn(); });

            juce::MidiMessageSequence track;

            for (auto& event : events)
                track.addEvent (std::move (event));

            return track;
        }

        // Reads the header and every track chunk the way sequencers do: all track chunks present count,
        // whatever number the header declares; chunks of other types are passed over, and so are bytes
        // after the last whole chunk. A track that starts in running status continues the status the
        // track before it ended in, as the writers of such files meant. Nothing when the data holds no
        // header or a track is cut short.
        std::optional<MidiTracks> readMidiTracks (const juce::uint8* data, size_t size)
        {
            constexpr size_t chunkHeaderBytes = 8, headerFieldBytes = 6;
            constexpr size_t riffWords = 8; // words after "RIFF" searched for the header, as the framework does
            size_t at = 0;

            if (size >= 4 && std::memcmp (data, "RIFF", 4) == 0)
            {
                for (size_t word = 1; word <= riffWords && (word + 1) * 4 <= size; ++word)
                {
                    if (std::memcmp (data + word * 4, "MThd", 4) == 0)
                    {
                        at = word * 4;
                        break;
                    }
                }
            }

            if (size - at < chunkHeaderBytes + headerFieldBytes || std::memcmp (data + at, "MThd", 4) != 0)
                return std::nullopt;

            const auto headerBytes = bigEndian32 (data + at + 4);

            if (headerBytes < headerFieldBytes || headerBytes > size - at - chunkHeaderBytes)
                return std::nullopt;

            MidiTracks contents;
            contents.timeFormat = (short) juce::ByteOrder::bigEndianShort (data + at + chunkHeaderBytes + 4);
            at += chunkHeaderBytes + headerBytes;
            juce::uint8 runningStatus = 0;

            while (size - at >= chunkHeaderBytes)
            {
                const auto* chunk = data + at;
                const auto declared = (size_t) bigEndian32 (chunk + 4);
                const auto available = size - at - chunkHeaderBytes;
                const auto isTrack = std::memcmp (chunk, "MTrk", 4) == 0;

                // A track cut short is a damaged file; anything else that runs past the end is not a
                // chunk at all, only bytes after the last one.
                if (declared > available)
                {
                    if (isTrack)
                        return std::nullopt;

                    break;
                }

                if (isTrack)
                    contents.tracks.push_back (readTrackEvents (chunk + chunkHeaderBytes, (int) declared, runningStatus));

                at += chunkHeaderBytes + declared;
            }

            return contents;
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

            juce::MemoryBlock data;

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

            // Read without the framework's note pairing, which is quadratic on long runs of unmatched
            // notes; ours is not.
            const auto midi = readMidiTracks (static_cast<const juce::uint8*> (data), numBytes);

            if (! midi.has_value())
                return failure ("Failed to read MIDI data.");

            const auto ppq = midi->timeFormat;
            if (ppq <= 0)
                return failure ("Only PPQ-based MIDI files are supported.");

            const auto scale = (double) ticksPerQuarterNote / ppq;
            const auto laneNote = defaultNoteOf (laneType);

            LaneNoteCollector collector;
            auto pastLongestPattern = 0;

            for (const auto& track : midi->tracks)
            {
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
                    const auto start = std::max (on, 0);

                    // A note that starts inside the longest pattern plays, however its start is rounded.
                    if (start >= longestPatternTicks)
                    {
                        ++pastLongestPattern;
                        continue;
                    }

                    const auto& offTime = offTimes[(size_t) i];
                    const auto off = offTime.has_value() ? toGridTicks (*offTime, scale) : on + unmatchedLengthTicks;
                    const auto pitch = laneType == LaneType::Sub808 ? juce::jlimit (minSub808Note, maxSub808Note, message.getNoteNumber()) : laneNote;

                    collector.add (std::min (start, latestStartTick), pitch, lengthInSteps (on, off), juce::jlimit (1, 127, (int) message.getVelocity()), off);
                }
            }

            if (collector.isEmpty())
            {
                MidiImportResult result = failure ("No note-on events were found in the MIDI file.");

                if (pastLongestPattern > 0)
                    result.error = "No note-on events were found in the MIDI file within " + juce::String (longestPatternBars)
                                   + " bars: " + leftOutClause (0, pastLongestPattern) + ".";

                return result;
            }

            MidiImportResult result;
            result.ok = true;
            result.notesPastLongestPattern = pastLongestPattern;

            // The material ends with the last note-off of the notes kept; one ending exactly at a bar
            // line needs no further bar.
            auto maxOff = 0;
            auto notes = collector.takeNotes (result.notesOverLaneLimit, maxOff);
            result.noteCount = (int) notes.size();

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
