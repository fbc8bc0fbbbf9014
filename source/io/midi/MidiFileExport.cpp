/*
 * Turns the lanes of a pattern into MIDI note events and writes them as a Standard MIDI File,
 * either one track per lane type or the selected lanes merged into one sequence. Both routes first
 * reduce each lane to spans with a start tick, an off tick, a note number and a velocity, and only
 * then create messages. The onset ticks of the hat lanes are gathered beforehand, because a hit on
 * one hat lane also shortens notes on the other. The merged route further separates notes of equal
 * pitch before it orders the messages. Both exporters finish in the same write step and report any
 * exception as false.
 */
#include "io/midi/MidiFileExport.h"

#include "platform/AtomicFileWrite.h"

#include <algorithm>
#include <map>

namespace dsg
{
    namespace
    {
        constexpr int midiChannel = 1;
        constexpr int oneLanePerTrackDrumNote = 60;
        constexpr int sub808FallbackNote = 34;
        // Caps a hat at half a step whatever length the note stores.
        constexpr int hatNoteMaxTicks = ticksPerStep / 2;
        constexpr size_t writeBufferBytes = 32768; // the file is built in memory first
        constexpr int trackNameMetaType = 3;

        // Chosen by the caller of laneNoteSpans, since the right number depends on whether the
        // lane will have a track to itself.
        enum class NoteNumbers
        {
            oneLanePerTrack, // 60 for drum lanes: the track tells the lanes apart
            ownPitch // every lane keeps its notes' pitches: lanes share one track
        };

        // The off tick is where the note-off goes, so the note sounds from start up to but not
        // including off. Spans from laneNoteSpans have off at least one tick after start, and
        // separateNotesOfOnePitch keeps that true.
        struct NoteSpan
        {
            int start = 0;
            int off = 0;
            int note = 0;
            int velocity = 1;
        };

        // The two lane types that cut each other's notes and share the length cap.
        bool isHatLane (int type) noexcept { return type == LaneType::HiHat || type == LaneType::HatFX; }

        // A bar count of zero or less is treated as one bar, so the tick range in startTick never
        // becomes empty.
        int patternBars (int bars) noexcept { return juce::jmax (bars, 1); }

        // Tests the step alone; a micro offset that pushes the note over an edge is handled by the
        // clamp in startTick.
        bool isInsidePattern (const NoteEvent& note, int bars) noexcept
        {
            return note.step >= 0 && note.step < patternBars (bars) * stepsPerBar;
        }

        // Clamps to the pattern after adding the micro offset: step 0 with offset -20 starts at
        // tick 0, and a late note on the last step stays before the closing bar line. The sum is
        // formed in 64 bits so that large values are clamped rather than overflowing.
        int startTick (const NoteEvent& note, int bars) noexcept
        {
            const auto lastTick = patternBars (bars) * ticksPerBar - 1;
            const auto tick = (juce::int64) note.step * ticksPerStep + note.microOffset;
            return (int) juce::jlimit<juce::int64> (0, lastTick, tick);
        }

        // A lane type without a table row still gets a note: 34 for Sub808, otherwise the default
        // held by an empty LaneTypeInfo.
        int defaultNoteOf (int laneType) noexcept
        {
            if (const auto* row = getLaneTypeInfo (laneType))
                return row->defaultMidiNote;

            return laneType == LaneType::Sub808 ? sub808FallbackNote : LaneTypeInfo {}.defaultMidiNote;
        }

        int noteNumberOf (const NoteEvent& note, int laneType, NoteNumbers numbers) noexcept
        {
            if (numbers == NoteNumbers::oneLanePerTrack && laneType != LaneType::Sub808)
                return oneLanePerTrackDrumNote;

            // Pitch 0 or below means no pitch of its own and takes the lane's default; a pitch
            // above 127 becomes 127.
            return juce::jlimit (0, 127, note.pitch >= 1 ? note.pitch : defaultNoteOf (laneType));
        }

        void addOnsetsOf (const LaneTrack& track, int bars, std::vector<int>& onsets)
        {
            for (const auto& note : track.notes)
                if (isInsidePattern (note, bars))
                    onsets.push_back (startTick (note, bars));
        }

        // Leaves the ticks ascending and distinct, which the binary search in laneNoteSpans relies
        // on.
        void sortUnique (std::vector<int>& onsets)
        {
            std::sort (onsets.begin(), onsets.end());
            onsets.erase (std::unique (onsets.begin(), onsets.end()), onsets.end());
        }

        // Yields one span per note inside the pattern, in the order the lane stores them. Shared
        // onsets must already be sorted; they replace the lane's own onsets rather than adding to
        // them.
        std::vector<NoteSpan> laneNoteSpans (const LaneTrack& track, int bars, const std::optional<std::vector<int>>& sharedOnsets, NoteNumbers numbers)
        {
            std::vector<int> ownOnsets;
            ownOnsets.reserve (track.notes.size());
            addOnsetsOf (track, bars, ownOnsets);
            sortUnique (ownOnsets);

            const auto& onsets = sharedOnsets.has_value() ? *sharedOnsets : ownOnsets;
            std::vector<NoteSpan> spans;
            spans.reserve (track.notes.size());

            for (const auto& note : track.notes)
            {
                if (! isInsidePattern (note, bars))
                    continue;

                const auto start = startTick (note, bars);
                // A stored length below one step counts as one step.
                auto length = juce::jmax (note.length, 1) * ticksPerStep;
                if (isHatLane (track.type))
                    length = juce::jmin (length, hatNoteMaxTicks);

                auto end = start + length;
                // Looks for an onset strictly later than this start, so notes struck together do
                // not cut each other. A note starting at 480 that would run past an onset at 720
                // ends at 719.
                const auto next = std::upper_bound (onsets.begin(), onsets.end(), start);
                if (next != onsets.end())
                    end = juce::jmin (end, *next - 1);

                // When the next onset is only one tick away, the cut would give a length of zero,
                // so the off tick is raised to start + 1. Velocity is kept at 1 or more because a
                // note-on with velocity 0 means note-off in MIDI.
                spans.push_back ({ start, juce::jmax (start + 1, end), noteNumberOf (note, track.type, numbers), juce::jlimit (1, 127, note.velocity) });
            }

            return spans;
        }

        void appendSpans (juce::MidiMessageSequence& sequence, const std::vector<NoteSpan>& spans)
        {
            for (const auto& span : spans)
            {
                sequence.addEvent (juce::MidiMessage::noteOn (midiChannel, span.note, (juce::uint8) span.velocity), span.start);
                sequence.addEvent (juce::MidiMessage::noteOff (midiChannel, span.note, (juce::uint8) 0), span.off);
            }
        }

        // Notes of one pitch never overlap in a merged sequence: a second onset at the same tick is
        // dropped (the first added wins), a later onset ends the sounding note at its own tick.
        void separateNotesOfOnePitch (std::vector<NoteSpan>& spans)
        {
            // Sorts indices instead of the spans, so the survivors can be returned in their
            // original order.
            std::vector<size_t> order (spans.size());
            for (size_t i = 0; i < order.size(); ++i)
                order[i] = i;

            const auto byPitchThenStart = [&spans] (size_t a, size_t b)
            {
                if (spans[a].note != spans[b].note)
                    return spans[a].note < spans[b].note;
                return spans[a].start < spans[b].start;
            };
            // Stability makes the first added note come first among equal pitch and start, which
            // decides the one that is kept.
            std::stable_sort (order.begin(), order.end(), byPitchThenStart);

            std::vector<bool> dropped (spans.size(), false);
            // Comparing neighbours is enough, as each earlier note of the pitch has already been
            // cut to end by the next start. With notes at 0, 0 and 240, each 480 long, the second
            // is dropped and the first then ends at 240.
            for (size_t k = 1; k < order.size(); ++k)
            {
                auto& previous = spans[order[k - 1]];
                const auto& current = spans[order[k]];
                if (previous.note != current.note)
                    continue;

                if (current.start == previous.start)
                {
                    dropped[order[k]] = true;
                    order[k] = order[k - 1]; // the kept note stays the one to compare with
                }
                else if (current.start < previous.off)
                {
                    previous.off = current.start;
                }
            }

            std::vector<NoteSpan> kept;
            kept.reserve (spans.size());
            for (size_t i = 0; i < spans.size(); ++i)
                if (! dropped[i])
                    kept.push_back (spans[i]);

            spans = std::move (kept);
        }

        // Disabled lanes are never taken. Asking for solo only has no effect while no track is
        // soloed, so the selection does not turn out empty just for lack of a solo.
        bool isSelected (const LaneTrack& track, const MidiExportOptions& options, bool skipMuted, bool soloOnly, bool anySolo) noexcept
        {
            return (! options.singleTrack || track.type == options.trackType)
                   && track.enabled
                   && (! skipMuted || ! track.muted)
                   && (! soloOnly || ! anySolo || track.solo);
        }

        // Needs the whole project, so callers work it out once and pass it to isSelected for each
        // track.
        bool anyTrackSoloed (const PatternProject& project) noexcept
        {
            return std::any_of (project.tracks.begin(), project.tracks.end(), [] (const LaneTrack& t)
                                { return t.solo; });
        }

        // Writes a sibling temporary file and moves it over the target once it is complete, so a failed
        // write never destroys the file being replaced nor leaves a partial one. No folder is created.
        bool writeMidiFile (const juce::File& file, const std::vector<juce::MidiMessageSequence>& tracks)
        {
            // Refuses an empty path or a missing parent folder before building anything.
            if (file.getFullPathName().isEmpty() || ! file.getParentDirectory().isDirectory())
                return false;

            juce::MidiFile midi;
            midi.setTicksPerQuarterNote (ticksPerQuarterNote);
            for (const auto& track : tracks)
                midi.addTrack (track);

            juce::MemoryOutputStream out (writeBufferBytes);

            // The 1 selects format 1, used even when there is a single track. Nothing touches the
            // target until the complete bytes are in memory.
            if (! midi.writeTo (out, 1))
                return false;

            return platform::replaceFileWithData (file, out.getData(), out.getDataSize());
        }
    } // namespace

    juce::MidiMessageSequence buildLaneMidiSequence (const LaneTrack& track, int bars, const std::optional<std::vector<int>>& sharedOnsets)
    {
        juce::MidiMessageSequence sequence;
        appendSpans (sequence, laneNoteSpans (track, bars, sharedOnsets, NoteNumbers::oneLanePerTrack));
        // Pairing searches forward from each note-on for its note-off, so the events must be in
        // time order first.
        sequence.sort();
        sequence.updateMatchedPairs();
        return sequence;
    }

    // Mute and solo play no part here, so a muted hat lane still cuts the other one.
    std::vector<int> collectHatOnsetTicks (const PatternProject& project, int bars)
    {
        std::vector<int> onsets;
        for (const auto& track : project.tracks)
            if (isHatLane (track.type) && track.enabled)
                addOnsetsOf (track, bars, onsets);

        sortUnique (onsets);
        return onsets;
    }

    std::vector<int> collectSelectedHatOnsetTicks (const PatternProject& project, MidiExportOptions options, int bars, bool skipMuted, bool soloOnly)
    {
        const auto anySolo = anyTrackSoloed (project);
        std::vector<int> onsets;
        for (const auto& track : project.tracks)
            if (isHatLane (track.type) && isSelected (track, options, skipMuted, soloOnly, anySolo))
                addOnsetsOf (track, bars, onsets);

        sortUnique (onsets);
        return onsets;
    }

    juce::MidiMessageSequence buildMergedMidiSequence (const PatternProject& project, MidiExportOptions options, bool skipMuted, bool soloOnly)
    {
        const auto bars = project.settings.bars;
        // Uses the same selection as the loop below, so a hat lane left out of the sequence cannot
        // shorten notes that are in it.
        const std::optional<std::vector<int>> hatOnsets = collectSelectedHatOnsetTicks (project, options, bars, skipMuted, soloOnly);
        const auto anySolo = anyTrackSoloed (project);

        // Lanes that share the sequence keep their notes' own pitches so they stay apart; a sequence of
        // one lane type uses the note numbers of the one-lane-per-track file.
        const auto numbers = options.singleTrack ? NoteNumbers::oneLanePerTrack : NoteNumbers::ownPitch;

        std::vector<NoteSpan> spans;
        for (const auto& track : project.tracks)
        {
            if (! isSelected (track, options, skipMuted, soloOnly, anySolo))
                continue;

            const auto lane = laneNoteSpans (track, bars, isHatLane (track.type) ? hatOnsets : std::nullopt, numbers);
            spans.insert (spans.end(), lane.begin(), lane.end());
        }

        // Must run before the messages are built, because it drops spans and moves off ticks. For
        // a single drum lane, where all notes are 60, hits on the same tick collapse into one.
        separateNotesOfOnePitch (spans);

        // At one tick, note-offs go before note-ons, so a note that ends where the next note of its
        // pitch starts is paired with its own note-off.
        struct TimedMessage
        {
            int tick;
            bool isOn;
            juce::MidiMessage message;
        };

        std::vector<TimedMessage> messages;
        messages.reserve (spans.size() * 2);
        for (const auto& span : spans)
        {
            messages.push_back ({ span.start, true, juce::MidiMessage::noteOn (midiChannel, span.note, (juce::uint8) span.velocity) });
            messages.push_back ({ span.off, false, juce::MidiMessage::noteOff (midiChannel, span.note, (juce::uint8) 0) });
        }

        const auto offsFirstAtOneTick = [] (const TimedMessage& a, const TimedMessage& b)
        {
            if (a.tick != b.tick)
                return a.tick < b.tick;
            return ! a.isOn && b.isOn;
        };
        // With an off and an on both at 240, the off comes first. Adding events in this order
        // keeps it, since addEvent places an event after those already at its time.
        std::stable_sort (messages.begin(), messages.end(), offsFirstAtOneTick);

        juce::MidiMessageSequence sequence;
        for (const auto& m : messages)
            sequence.addEvent (m.message, m.tick);

        sequence.updateMatchedPairs();
        return sequence;
    }

    bool exportPatternMidi (const PatternProject& project, const juce::File& file)
    {
        try
        {
            const auto bars = project.settings.bars;
            const std::optional<std::vector<int>> hatOnsets = collectHatOnsetTicks (project, bars);

            std::vector<juce::MidiMessageSequence> tracks;
            // The table fixes the number and order of tracks; a lane type the project lacks still
            // gets a track holding only its name.
            for (const auto& row : laneTypeTable())
            {
                juce::MidiMessageSequence sequence;
                sequence.addEvent (juce::MidiMessage::textMetaEvent (trackNameMetaType, row.displayName), 0.0);

                if (const auto* track = project.firstTrackOfType (row.type))
                    sequence.addSequence (buildLaneMidiSequence (*track, bars, isHatLane (row.type) ? hatOnsets : std::nullopt), 0.0);

                sequence.sort();
                // Events copied by addSequence lose their note-off links, so they are paired again
                // here.
                sequence.updateMatchedPairs();
                tracks.push_back (std::move (sequence));
            }

            return writeMidiFile (file, tracks);
        }
        catch (...)
        {
            return false;
        }
    }

    bool exportSequenceMidi (const PatternProject& project, const juce::File& file, MidiExportOptions options)
    {
        try
        {
            // The two false arguments keep muted lanes in and disregard solo; disabled lanes still
            // stay out.
            return writeMidiFile (file, { buildMergedMidiSequence (project, options, false, false) });
        }
        catch (...)
        {
            return false;
        }
    }
} // namespace dsg
