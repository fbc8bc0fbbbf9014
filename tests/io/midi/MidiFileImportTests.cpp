#include <gtest/gtest.h>

#include "../../processor/ProcessorTestSupport.h"
#include "MidiTestFiles.h"
#include "TrackLookup.h"

#include "io/midi/MidiFileExport.h"
#include "io/midi/MidiFileImport.h"
#include "platform/AppFolder.h"

namespace dsg
{
    namespace
    {
        using test::noteOff, test::noteOn, test::TimedMidi;

        juce::File testFolder()
        {
            auto folder = platform::getAppFolder().getChildFile ("midi-import");
            folder.createDirectory();
            return folder;
        }

        // Writes a format-1 file with the tracks given (an SMPTE time base for 0 or less ticks per quarter note).
        juce::File writeMidi (const juce::String& name, int ticksPerQuarterNote, const std::vector<std::vector<TimedMidi>>& tracks)
        {
            const auto file = testFolder().getChildFile (name);
            const auto bytes = test::midiFileBytes (ticksPerQuarterNote, tracks);
            file.replaceWithData (bytes.getData(), bytes.getSize());
            return file;
        }

        juce::File oneNoteFile (int ppq, double onTick, double offTick, int note = 40, int velocity = 100)
        {
            return writeMidi ("one.mid", ppq, { { { onTick, noteOn (note, velocity) }, { offTick, noteOff (note) } } });
        }

        struct GridNote
        {
            int step, microOffset, length, velocity, pitch;

            bool operator== (const GridNote& o) const
            {
                return step == o.step && microOffset == o.microOffset && length == o.length && velocity == o.velocity && pitch == o.pitch;
            }
        };

        std::ostream& operator<< (std::ostream& os, const GridNote& n)
        {
            return os << "{step " << n.step << " off " << n.microOffset << " len " << n.length << " v" << n.velocity << " p" << n.pitch << "}";
        }

        std::vector<GridNote> gridNotes (const std::vector<NoteEvent>& notes)
        {
            std::vector<GridNote> out;
            for (const auto& n : notes)
                out.push_back ({ n.step, n.microOffset, n.length, n.velocity, n.pitch });
            return out;
        }

        // Writes imported notes into the snare lane as the editor does: its notes and base notes.
        void writeSnareNotes (DustgrooveGeneratorAudioProcessor& processor, const std::vector<NoteEvent>& notes)
        {
            auto project = processor.getProjectSnapshot();
            auto& snare = test::requireTrack (project, LaneType::Snare);
            snare.notes = notes;
            snare.baseNotes = notes;
            processor.setProject (project);
        }
    } // namespace

    TEST (MidiImport, EveryFailureGivesItsSentenceAndNothingElse)
    {
        const auto folder = testFolder();
        const auto valid = oneNoteFile (960, 0, 240);

        const auto textFile = folder.getChildFile ("notes.txt");
        valid.copyFileTo (textFile);
        const auto garbage = folder.getChildFile ("garbage.midi");
        garbage.replaceWithText ("MThd but not really a MIDI file");
        const auto truncated = folder.getChildFile ("truncated.mid");
        juce::MemoryBlock validBytes;
        valid.loadFileAsData (validBytes);
        truncated.replaceWithData (validBytes.getData(), validBytes.getSize() - 3);

        const auto huge = folder.getChildFile ("huge.mid");
        {
            juce::FileOutputStream out (huge);
            out.write (validBytes.getData(), validBytes.getSize());
            juce::HeapBlock<char> zeros ((size_t) maxMidiImportFileBytes, true);
            out.write (zeros.get(), (size_t) maxMidiImportFileBytes); // valid header, over 16 MiB in all
        }

        const auto smpte = writeMidi ("smpte.mid", -1, { { { 0, noteOn (40) }, { 40, noteOff (40) } } });
        const auto noNoteOn = writeMidi ("silent.mid", 960, { { { 0, noteOn (40, 0) }, { 10, juce::MidiMessage::controllerEvent (1, 7, 100) }, { 20, noteOff (40) } } });

        const struct
        {
            juce::File file;
            const char* error;
        } rows[] = {
            { juce::File(), "MIDI file does not exist." },
            { folder.getChildFile ("missing.mid"), "MIDI file does not exist." },
            { folder, "MIDI file does not exist." },
            { textFile, "Select a .mid or .midi file." },
            { garbage, "Failed to read MIDI data." },
            { truncated, "Failed to read MIDI data." },
            { huge, "Failed to read MIDI data." },
            { smpte, "Only PPQ-based MIDI files are supported." },
            { noNoteOn, "No note-on events were found in the MIDI file." },
        };

        for (const auto& row : rows)
        {
            const auto result = importMidiFile (row.file, LaneType::Snare, 4);
            EXPECT_FALSE (result.ok) << row.file.getFileName();
            EXPECT_EQ (result.error, row.error) << row.file.getFileName();
            EXPECT_TRUE (result.notes.empty() && result.noteCount == 0 && result.bars == 1 && result.message.isEmpty());
        }

        // Letter case of the extension does not matter.
        const auto capitals = folder.getChildFile ("LOUD.MID");
        valid.copyFileTo (capitals);
        const auto result = importMidiFile (capitals, LaneType::Snare, 1);
        EXPECT_TRUE (result.ok);
        EXPECT_EQ (result.message, "Imported 1 MIDI notes from LOUD.MID");
    }

    TEST (MidiImport, NotesLandOnTheStepGridWithTheLanesPitch)
    {
        const struct
        {
            int ppq;
            double onTick, offTick;
            int laneType, fileNote;
            GridNote expected;
        } rows[] = {
            { 480, 480, 720, LaneType::Snare, 40, { 4, 0, 2, 100, 38 } }, // 960 ticks on the 960 grid
            { 960, 121, 361, LaneType::Snare, 40, { 1, -119, 1, 100, 38 } }, // past half a step: next step, early
            { 960, 120, 360, LaneType::Kick, 40, { 0, 120, 1, 100, 36 } }, // exactly half a step stays
            { 960, 0, 10, LaneType::HiHat, 40, { 0, 0, 1, 100, 42 } }, // 10 ticks: one step
            { 960, 0, 600, LaneType::Snare, 40, { 0, 0, 3, 100, 38 } }, // 2.5 steps round away from zero
            { 96, 12, 36, LaneType::Snare, 40, { 0, 120, 1, 100, 38 } },
            { 960, 0, 240, LaneType::Sub808, 12, { 0, 0, 1, 100, 24 } },
            { 960, 0, 240, LaneType::Sub808, 100, { 0, 0, 1, 100, 84 } },
            { 960, 0, 240, LaneType::Sub808, 41, { 0, 0, 1, 100, 41 } },
        };

        for (const auto& row : rows)
        {
            const auto result = importMidiFile (oneNoteFile (row.ppq, row.onTick, row.offTick, row.fileNote), row.laneType, 1);
            ASSERT_TRUE (result.ok) << result.error;
            EXPECT_EQ (gridNotes (result.notes), std::vector<GridNote> { row.expected }) << row.ppq << " ppq, tick " << row.onTick;
        }

        // A note-on without any end lasts one step.
        const auto unmatched = importMidiFile (writeMidi ("open.mid", 960, { { { 480, noteOn (40) } } }), LaneType::Snare, 1);
        EXPECT_EQ (gridNotes (unmatched.notes), (std::vector<GridNote> { { 2, 0, 1, 100, 38 } }));
    }

    TEST (MidiImport, DuplicatesKeepTheLoudestAndBarsFollowTheMaterial)
    {
        // Three notes at one tick, two of them equal but for the velocity and apart in the file.
        const auto file = writeMidi ("dupes.mid", 960, { { { 0, noteOn (40, 50) }, { 0, noteOn (45, 90, 2) }, { 240, noteOff (40) }, { 240, noteOff (45, 2) } }, { { 0, noteOn (40, 110, 3) }, { 240, noteOff (40, 3) }, { 3600, noteOn (40, 70) }, { 3841, noteOff (40) } } });

        const auto sub = importMidiFile (file, LaneType::Sub808, 1);
        ASSERT_TRUE (sub.ok);
        EXPECT_EQ (gridNotes (sub.notes), (std::vector<GridNote> { { 0, 0, 1, 110, 40 }, { 0, 0, 1, 90, 45 }, { 15, 0, 1, 70, 40 } }));
        EXPECT_EQ (sub.noteCount, 3);
        EXPECT_EQ (sub.bars, 2); // the last note ends at tick 3841
        EXPECT_EQ (sub.message, "Imported 3 MIDI notes from dupes.mid");

        EXPECT_EQ (importMidiFile (file, LaneType::Sub808, 4).bars, 4);

        // Into a drum lane all three share the lane's note: the loudest of them stays.
        const auto drum = importMidiFile (file, LaneType::Snare, 1);
        EXPECT_EQ (gridNotes (drum.notes), (std::vector<GridNote> { { 0, 0, 1, 110, 38 }, { 15, 0, 1, 70, 38 } }));
    }

    TEST (MidiImport, MaterialBeyondTheLongestPatternIsLeftOutAndNothingPilesUp)
    {
        // One note in each of 20 bars, a note on the last tick of bar 16, one far past 1024 bars, and
        // a note of bar 15 ringing on to bar 30.
        std::vector<TimedMidi> events;
        for (int bar = 0; bar < 20; ++bar)
        {
            events.push_back ({ bar * 3840.0 + 960, noteOn (40) });
            events.push_back ({ bar * 3840.0 + 1200, noteOff (40) });
        }

        events.push_back ({ 16 * 3840.0 - 1, noteOn (41) });
        events.push_back ({ 16 * 3840.0 + 100, noteOff (41) });
        events.push_back ({ 15 * 3840.0, noteOn (42) });
        events.push_back ({ 30 * 3840.0, noteOff (42) });
        events.push_back ({ 2000.0 * 3840.0, noteOn (43) });
        events.push_back ({ 2000.0 * 3840.0 + 240, noteOff (43) });

        const auto result = importMidiFile (writeMidi ("long.mid", 960, { events }), LaneType::Snare, 2);
        ASSERT_TRUE (result.ok);
        EXPECT_EQ (result.noteCount, 18); // bars 0..15, the long note and the last tick of bar 16
        EXPECT_EQ (result.notesPastLongestPattern, 5); // bars 16..19 and the far one
        EXPECT_EQ (result.message, "Imported 18 MIDI notes from long.mid; 5 notes starting after bar 16 were left out.");
        EXPECT_EQ (result.bars, 16);
        EXPECT_EQ (gridNotes ({ result.notes.back() }), (std::vector<GridNote> { { 255, 120, 1, 100, 38 } }));

        // The editor writes the notes into a 2-bar project: those past bar 2 stay where they are, out of
        // view, and nothing piles up on the last step.
        DustgrooveGeneratorAudioProcessor processor;
        writeSnareNotes (processor, result.notes);

        const auto live = test::requireTrack (processor.getProjectSnapshot(), LaneType::Snare);
        ASSERT_EQ (live.notes.size(), 18u);
        for (int bar = 0; bar < 16; ++bar)
            EXPECT_EQ (std::count_if (live.notes.begin(), live.notes.end(), [bar] (const NoteEvent& n)
                                      { return n.step == bar * 16 + 4; }),
                       1)
                << bar;
        EXPECT_EQ (std::count_if (live.notes.begin(), live.notes.end(), [] (const NoteEvent& n)
                                  { return n.step == 255; }),
                   1);
        EXPECT_EQ (live.notes.back().microOffset, 120);
    }

    TEST (MidiImport, ANoteStartingInTheLastStepOfSixteenBarsIsKeptOnItsLatestOffset)
    {
        // Past half a step a note moves to the next step, but after the last step of bar 16 none
        // follows: the note stays on step 255, at the latest offset a note carries, so that the
        // project's own clamps leave it where it is.
        const struct
        {
            int ppq;
            double onTick;
            int microOffset; // on step 255; -1 for a note left out
        } rows[] = {
            { 960, 16 * 3840 - 100, 120 }, // 100 ticks before the end of bar 16
            { 960, 16 * 3840 - 120, 120 },
            { 960, 16 * 3840 - 121, 119 },
            { 960, 16 * 3840 - 119, 120 },
            { 960, 16 * 3840 - 1, 120 },
            { 480, 16 * 1920 - 1, 120 }, // tick 61438 of the 960 grid
            { 960, 16 * 3840, -1 },
            { 480, 16 * 1920, -1 },
        };

        for (const auto& row : rows)
        {
            SCOPED_TRACE (row.onTick);
            const auto result = importMidiFile (oneNoteFile (row.ppq, row.onTick, row.onTick + 10), LaneType::Snare, 16);

            if (row.microOffset < 0)
            {
                EXPECT_FALSE (result.ok);
                EXPECT_EQ (result.error, "No note-on events were found in the MIDI file within 16 bars: 1 note starting after bar 16 was left out.");
                continue;
            }

            ASSERT_TRUE (result.ok) << result.error;
            EXPECT_EQ (gridNotes (result.notes), (std::vector<GridNote> { { 255, row.microOffset, 1, 100, 38 } }));
            EXPECT_EQ (result.notesPastLongestPattern, 0);
            EXPECT_EQ (result.message, "Imported 1 MIDI notes from one.mid");
            EXPECT_EQ (result.bars, 16);

            // A 16-bar project's clamps keep the note where the import put it.
            auto note = result.notes.front();
            sanitiseNote (note, 16);
            EXPECT_EQ (gridNotes ({ note }), gridNotes (result.notes));
        }

        // Two equal notes late in that step become one note there, as equal notes do anywhere.
        std::vector<TimedMidi> late { { 16 * 3840 - 100.0, noteOn (40, 70) }, { 16 * 3840 - 20.0, noteOn (40, 110) } };
        const auto merged = importMidiFile (writeMidi ("late.mid", 960, { late }), LaneType::Snare, 16);
        ASSERT_TRUE (merged.ok);
        EXPECT_EQ (gridNotes (merged.notes), (std::vector<GridNote> { { 255, 120, 1, 110, 38 } }));
    }

    TEST (MidiImport, TheLaneLimitKeepsTheEarliestNotesWhicheverTrackHoldsThem)
    {
        // The first track fills the lane with 4,100 notes, one per tick from tick 100; the second holds
        // five earlier notes, a louder copy of tick 100 and a second copy of tick 4199. The lane keeps
        // the five and ticks 100..4190, tick 100 at its loudest; the rest (ticks 4191..4199, the last
        // one twice) is counted.
        std::vector<TimedMidi> first, second;
        for (int tick = 100; tick < 4200; ++tick)
            first.push_back ({ (double) tick, noteOn (40) });
        for (int tick = 0; tick < 5; ++tick)
            second.push_back ({ (double) tick, noteOn (40, 90) });
        second.push_back ({ 100.0, noteOn (40, 120) });
        second.push_back ({ 101.0, noteOff (40) });
        second.push_back ({ 4199.0, noteOn (40) });

        const auto result = importMidiFile (writeMidi ("tracks.mid", 960, { first, second }), LaneType::Snare, 1);
        ASSERT_TRUE (result.ok);
        ASSERT_EQ (result.noteCount, maxLaneNotes);
        EXPECT_EQ (result.notesOverLaneLimit, 10);
        EXPECT_EQ (result.message, "Imported 4096 MIDI notes from tracks.mid; 10 notes over the lane's limit of 4096 notes were left out.");
        EXPECT_EQ (gridNotes ({ result.notes[0], result.notes[4], result.notes[5] }), (std::vector<GridNote> { { 0, 0, 1, 90, 38 }, { 0, 4, 1, 90, 38 }, { 0, 100, 1, 120, 38 } }));
        EXPECT_EQ (result.notes.back().step * ticksPerStep + result.notes.back().microOffset, 4190);
        EXPECT_EQ (result.bars, 2); // the last note kept ends at tick 4430

        // At the limit, of the notes sharing the last start kept, the loudest stays; the material they
        // span counts for the bars, the notes after them do not.
        std::vector<TimedMidi> bass;
        for (int tick = 0; tick < maxLaneNotes - 1; ++tick)
            bass.push_back ({ (double) tick, noteOn (40) });
        bass.push_back ({ 5000.0, noteOn (41, 50) });
        bass.push_back ({ 9000.0, noteOff (41) });
        bass.push_back ({ 5000.0, noteOn (42, 110) });
        bass.push_back ({ 5000.0, noteOn (43, 80) });
        bass.push_back ({ 6000.0, noteOn (44) });
        bass.push_back ({ 60000.0, noteOff (44) });

        const auto sub = importMidiFile (writeMidi ("bass.mid", 960, { bass }), LaneType::Sub808, 1);
        ASSERT_TRUE (sub.ok);
        ASSERT_EQ (sub.noteCount, maxLaneNotes);
        EXPECT_EQ (sub.notes.back().pitch, 42);
        EXPECT_EQ (sub.notesOverLaneLimit, 3);
        EXPECT_EQ (sub.bars, 4); // note 41 ends at tick 9000, in bar 3
    }

    TEST (MidiImport, AnImportOverTheLaneLimitKeepsTheFirstNotesAndSaysHowManyItLeftOut)
    {
        // 5,000 snare notes, one per tick, and three past bar 16: the lane keeps the first 4,096.
        std::vector<TimedMidi> events;
        for (int i = 0; i < 5000; ++i)
            events.push_back ({ (double) i, noteOn (40) });
        for (int i = 0; i < 3; ++i)
            events.push_back ({ 20 * 3840.0 + i, noteOn (40) });

        const auto result = importMidiFile (writeMidi ("dense.mid", 960, { events }), LaneType::Snare, 2);
        ASSERT_TRUE (result.ok);
        ASSERT_EQ (result.noteCount, maxLaneNotes);
        EXPECT_EQ (result.notesOverLaneLimit, 5000 - maxLaneNotes);
        EXPECT_EQ (result.notesPastLongestPattern, 3);
        EXPECT_EQ (result.message, "Imported 4096 MIDI notes from dense.mid; 904 notes over the lane's limit of 4096 notes and 3 notes starting after bar 16 were left out.");
        EXPECT_EQ (result.notes.back().step * ticksPerStep + result.notes.back().microOffset, maxLaneNotes - 1);
        EXPECT_EQ (result.bars, 2); // the bars of the notes kept

        // Written into the lane as the editor does, the notes survive a save and a reload whole.
        DustgrooveGeneratorAudioProcessor processor;
        writeSnareNotes (processor, result.notes);
        const auto held = test::requireTrack (processor.getProjectSnapshot(), LaneType::Snare).notes;
        ASSERT_EQ (held.size(), (size_t) maxLaneNotes);

        juce::MemoryBlock state;
        processor.getStateInformation (state);
        DustgrooveGeneratorAudioProcessor restored;
        restored.setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (test::requireTrack (restored.getProjectSnapshot(), LaneType::Snare).notes, held);

        // One limit wherever the notes come from: a longer list handed to the project keeps the first.
        auto tooMany = held;
        tooMany.push_back (held.back());
        tooMany.back().step += 1;
        auto edited = processor.getProjectSnapshot();
        test::requireTrack (edited, LaneType::Snare).notes = tooMany;
        processor.setProject (edited);
        EXPECT_EQ (test::requireTrack (processor.getProjectSnapshot(), LaneType::Snare).notes, held);
    }

    TEST (MidiImport, NotesOnlyPastTheLongestPatternSayWhyNothingWasImported)
    {
        // The only note lies at the last tick a file can hold.
        const auto result = importMidiFile (oneNoteFile (960, (double) ((1 << 28) - 1), (double) ((1 << 28) - 1) + 10), LaneType::Kick, 2);
        EXPECT_FALSE (result.ok);
        EXPECT_EQ (result.error, "No note-on events were found in the MIDI file within 16 bars: 1 note starting after bar 16 was left out.");
    }

    TEST (MidiImport, TheBarsAskedForAreAValueTheBarsControlOffers)
    {
        // Material ending in bar n asks for the smallest of 1, 2, 4, 8 and 16 that holds it; a note
        // ending exactly on a bar line needs no further bar.
        const struct
        {
            double endTick;
            int requested, bars;
        } rows[] = {
            { 3840, 1, 1 },
            { 3841, 1, 2 },
            { 7680, 2, 2 },
            { 2 * 3840 + 1, 2, 4 },
            { 4 * 3840 + 1, 1, 8 },
            { 8 * 3840 + 1, 8, 16 },
            { 3 * 3840, 4, 4 },
            { 12 * 3840, 1, 16 },
        };

        for (const auto& row : rows)
        {
            const auto result = importMidiFile (oneNoteFile (960, row.endTick - 240, row.endTick), LaneType::Snare, row.requested);
            ASSERT_TRUE (result.ok);
            EXPECT_EQ (result.bars, row.bars) << row.endTick;
        }
    }

    TEST (MidiImport, FilesAsSequencersLeaveThemImportWhole)
    {
        const auto chunk = [] (const char* type, const juce::MemoryBlock& body)
        {
            juce::MemoryOutputStream out;
            out.write (type, 4);
            out.writeIntBigEndian ((int) body.getSize());
            out << body;
            return out.getMemoryBlock();
        };

        // A format-1 header at 960 ticks per quarter note, with `extraBytes` more than its six.
        const auto header = [&] (int declaredTracks, int extraBytes = 0)
        {
            juce::MemoryOutputStream body;
            body.writeShortBigEndian (1);
            body.writeShortBigEndian ((short) declaredTracks);
            body.writeShortBigEndian (960);
            body.writeRepeatedByte (0, (size_t) extraBytes);
            return chunk ("MThd", body.getMemoryBlock());
        };

        // Four kicks on channel 10 a quarter note apart from `firstTick`, each ended by a note-on of
        // velocity 0; all but the first message in running status, the first too when `carried`.
        const auto track = [&] (int firstTick, bool carried)
        {
            juce::MemoryOutputStream body;

            for (int i = 0; i < 4; ++i)
            {
                // Two-byte deltas: firstTick, then the 720 ticks from one kick's end to the next kick.
                const auto delta = i == 0 ? firstTick : 720;
                body.writeByte ((char) (delta / 128 | 0x80));
                body.writeByte ((char) (delta % 128));

                if (i == 0 && ! carried)
                    body.writeByte ((char) 0x99);

                const juce::uint8 on[] = { 36, 100, 0x81, 0x70, 36, 0 }; // note-on, delta 240, its end
                body.write (on, sizeof (on));
            }

            const juce::uint8 endOfTrack[] = { 0x00, 0xff, 0x2f, 0x00 };
            body.write (endOfTrack, sizeof (endOfTrack));
            return chunk ("MTrk", body.getMemoryBlock());
        };

        const auto join = [] (std::initializer_list<juce::MemoryBlock> parts)
        {
            juce::MemoryOutputStream out;
            for (const auto& part : parts)
                out << part;
            return out.getMemoryBlock();
        };

        // The track with an event of data bytes alone before it, as if it continued a status that
        // nothing set.
        const auto opensInRunningStatus = [&] (const juce::MemoryBlock& whole)
        {
            juce::MemoryOutputStream body;
            const juce::uint8 orphan[] = { 0x00, 0x2a, 0x64 };
            body.write (orphan, sizeof (orphan));
            body.write (static_cast<const char*> (whole.getData()) + 8, whole.getSize() - 8);
            return chunk ("MTrk", body.getMemoryBlock());
        };

        const auto first = track (0, false), second = track (480, false);
        const juce::MemoryBlock trailingZero ("\0", 1), junk ("junk\x01\x02\x03\x04\x05", 9);
        juce::MemoryBlock unknownChunkBody (10, true);

        const auto import = [] (const juce::MemoryBlock& bytes)
        { return importMidiData (bytes.getData(), bytes.getSize(), LaneType::Snare, 4, "file.mid"); };

        const auto oneTrack = import (join ({ header (1), first }));
        const auto twoTracks = import (join ({ header (2), first, second }));
        ASSERT_EQ (oneTrack.noteCount, 4);
        ASSERT_EQ (twoTracks.noteCount, 8);

        const struct
        {
            const char* name;
            juce::MemoryBlock bytes;
            const MidiImportResult& expected;
        } rows[] = {
            { "a trailing zero byte", join ({ header (1), first, trailingZero }), oneTrack },
            { "trailing bytes that are no chunk", join ({ header (1), first, junk }), oneTrack },
            { "an unknown chunk between the tracks", join ({ header (2), first, chunk ("XFIH", unknownChunkBody), second }), twoTracks },
            { "fewer tracks declared than present", join ({ header (1), first, second }), twoTracks },
            { "more tracks declared than present", join ({ header (3), first, second }), twoTracks },
            { "a header longer than six bytes", join ({ header (2, 4), first, second }), twoTracks },
            { "running status carried into the next track", join ({ header (2), first, track (480, true) }), twoTracks },
            { "a first track opening in running status", join ({ header (1), opensInRunningStatus (first) }), oneTrack },
        };

        for (const auto& row : rows)
        {
            SCOPED_TRACE (row.name);
            const auto result = import (row.bytes);
            ASSERT_TRUE (result.ok) << result.error;
            EXPECT_EQ (gridNotes (result.notes), gridNotes (row.expected.notes));
            EXPECT_EQ (result.bars, row.expected.bars);
        }

        // A track cut short is a damaged file, as before.
        const auto cut = join ({ header (2), first, second });
        const auto damaged = importMidiData (cut.getData(), cut.getSize() - 3, LaneType::Snare, 4, "file.mid");
        EXPECT_FALSE (damaged.ok);
        EXPECT_EQ (damaged.error, "Failed to read MIDI data.");
    }

    TEST (MidiImportPairing, SameNoteOverlapsEndWhereTheFrameworksPairingEndsThem)
    {
        juce::MidiMessageSequence track;
        const TimedMidi events[] = {
            { 0, noteOn (60) },
            { 50, noteOn (60, 90, 2) },
            { 100, noteOn (60) }, // a second note-on ends the first one here
            { 250, noteOn (60, 0, 2) }, // velocity 0 ends the channel 2 note
            { 300, noteOff (60) },
            { 400, noteOff (60) }, // nothing left to end
            { 500, noteOn (61) }, // never ended
            { 600, noteOn (60) },
            { 600, noteOn (60) }, // the same tick twice: the first lasts no time
            { 700, noteOff (60) },
        };

        for (const auto& [tick, message] : events)
            track.addEvent (message, tick);

        const auto ours = matchNoteOffTimes (track);
        std::vector<std::optional<double>> oursOfNoteOns;
        for (int i = 0; i < track.getNumEvents(); ++i)
            if (track.getEventPointer (i)->message.isNoteOn())
                oursOfNoteOns.push_back (ours[(size_t) i]);

        auto framework = track;
        framework.updateMatchedPairs();
        std::vector<std::optional<double>> theirs;
        for (int i = 0; i < framework.getNumEvents(); ++i)
            if (const auto* e = framework.getEventPointer (i); e->message.isNoteOn())
                theirs.push_back (e->noteOffObject != nullptr ? std::optional<double> (e->noteOffObject->message.getTimeStamp()) : std::nullopt);

        const std::vector<std::optional<double>> expected { 100.0, 250.0, 300.0, std::nullopt, 600.0, 700.0 };
        EXPECT_EQ (oursOfNoteOns, expected);
        EXPECT_EQ (theirs, expected);

        // Imported: an overlapped note ends where the next one starts, and a note that lasts no time
        // still lasts one step.
        const auto result = importMidiFile (writeMidi ("overlap.mid", 960, { { { 0, noteOn (40) }, { 240, noteOn (40) }, { 960, noteOff (40) }, { 1920, noteOn (40) }, { 1920, noteOn (40, 120) }, { 2400, noteOff (40) } } }), LaneType::Sub808, 1);
        EXPECT_EQ (gridNotes (result.notes), (std::vector<GridNote> { { 0, 0, 1, 100, 40 }, { 1, 0, 3, 100, 40 }, { 8, 0, 2, 120, 40 }, { 8, 0, 1, 100, 40 } }));
    }

    TEST (MidiImportPairing, ANoteByteAbove127NeitherStartsNorEndsANote)
    {
        // Note "214" on, note 36 on, "214" off: only note 36 is a note, and "214" does not end it.
        const auto bytes = test::rawMidiFileBytes ({ 0x00, 0x90, 0xd6, 0x40, 0x00, 0x90, 0x24, 0x50, 0x81, 0x70, 0x80, 0xd6, 0x00, 0x83, 0x60, 0x80, 0x24, 0x00 });
        const auto sub = importMidiData (bytes.getData(), bytes.getSize(), LaneType::Sub808, 1, "odd.mid");
        ASSERT_TRUE (sub.ok);
        EXPECT_EQ (gridNotes (sub.notes), (std::vector<GridNote> { { 0, 0, 3, 80, 36 } }));

        const auto alone = test::rawMidiFileBytes ({ 0x00, 0x90, 0xd6, 0x40 });
        EXPECT_EQ (importMidiData (alone.getData(), alone.getSize(), LaneType::Sub808, 1, "odd.mid").error, "No note-on events were found in the MIDI file.");
    }

    TEST (MidiImportFixture, TwoTracksWithMixedChannelsMergeIntoOneLane)
    {
        // 96 ppq; running status, a note-on of velocity 0 as note-off, a controller, sysex and a tempo event.
        const auto file = juce::File (VORK_TEST_FIXTURES_DIR).getChildFile ("midi").getChildFile ("two-tracks-mixed-channels.mid");

        const auto snare = importMidiFile (file, LaneType::Snare, 1);
        ASSERT_TRUE (snare.ok) << snare.error;
        EXPECT_EQ (gridNotes (snare.notes), (std::vector<GridNote> { { 0, 0, 1, 100, 38 }, { 0, 120, 1, 80, 38 }, { 1, -110, 1, 32, 38 }, { 2, 0, 2, 127, 38 }, { 8, 0, 1, 1, 38 } }));
        EXPECT_EQ (snare.bars, 1);
        EXPECT_EQ (snare.message, "Imported 5 MIDI notes from two-tracks-mixed-channels.mid");

        const auto sub = importMidiFile (file, LaneType::Sub808, 1);
        std::vector<int> pitches;
        for (const auto& n : sub.notes)
            pitches.push_back (n.pitch);
        EXPECT_EQ (pitches, (std::vector<int> { 42, 36, 48, 38, 49 }));
    }

    TEST (MidiRoundTrip, EachLaneComesBackWithItsStepsOffsetsAndVelocities)
    {
        const int steps[] = { 0, 3, 7, 12, 18, 25, 31 };
        const int offsets[] = { 0, 37, -119, 120, -60, 5, 0 };
        const int velocities[] = { 127, 1, 64, 100, 90, 33, 80 };
        const int pitches[] = { 24, 30, 36, 41, 48, 60, 84 };

        for (int laneType = 0; laneType < laneTypeCount; ++laneType)
        {
            auto project = test::emptyProject();
            for (size_t i = 0; i < std::size (steps); ++i)
                test::addNote (project, laneType, steps[i], 1, velocities[i], pitches[i], offsets[i]);

            const auto file = testFolder().getChildFile ("lane" + juce::String (laneType) + ".mid");
            ASSERT_TRUE (exportSequenceMidi (project, file, { laneType, true }));

            const auto result = importMidiFile (file, laneType, 2);
            ASSERT_TRUE (result.ok) << laneType;
            ASSERT_EQ (result.notes.size(), std::size (steps)) << laneType;

            for (size_t i = 0; i < std::size (steps); ++i)
            {
                const auto& n = result.notes[i];
                EXPECT_EQ (n.step, steps[i]) << laneType << " note " << i;
                EXPECT_EQ (n.microOffset, offsets[i]) << laneType << " note " << i;
                EXPECT_EQ (n.velocity, velocities[i]) << laneType << " note " << i;
                EXPECT_EQ (n.pitch, laneType == LaneType::Sub808 ? pitches[i] : getLaneTypeInfo (laneType)->defaultMidiNote);
            }

            EXPECT_EQ (result.bars, 2);
        }
    }

    TEST (MidiRoundTrip, ALaneExportReadBackAsksForNoMoreBarsThanItsPattern)
    {
        // Each lane's last note ends exactly at the pattern's end.
        for (const auto bars : { 1, 2, 4, 8, 16 })
        {
            for (int laneType = 0; laneType < laneTypeCount; ++laneType)
            {
                auto project = test::emptyProject();
                project.setBars (bars);
                test::addNote (project, laneType, 0, 2, 100, 36);
                test::addNote (project, laneType, bars * stepsPerBar - 1, 1, 100, 36);

                const auto file = testFolder().getChildFile ("end" + juce::String (laneType) + ".mid");
                ASSERT_TRUE (exportSequenceMidi (project, file, { laneType, true }));

                const auto result = importMidiFile (file, laneType, bars);
                ASSERT_TRUE (result.ok) << laneType;
                EXPECT_EQ (result.bars, bars) << "lane " << laneType << " of " << bars << " bars";
            }
        }
    }

    TEST (MidiRoundTrip, ASub808ImportFillsThe808ListsAndTheLanesNotes)
    {
        const auto file = writeMidi ("bass.mid", 480, { { { 0, noteOn (36, 110) }, { 480, noteOff (36) }, { 960, noteOn (43, 90) }, { 1200, noteOff (43) } } });
        const auto result = importMidiFile (file, LaneType::Sub808, 2);
        ASSERT_TRUE (result.ok);

        DustgrooveGeneratorAudioProcessor processor;
        ProcessorTestAccess::setProject (processor, test::emptyProject());
        processor.setLaneNotes (registryLaneId (LaneType::Sub808), result.notes);

        const auto live = test::requireTrack (processor.getProjectSnapshot(), LaneType::Sub808);
        ASSERT_EQ (live.sub808Notes.size(), 2u);
        EXPECT_EQ (live.sub808Notes[0].pitch, 36);
        EXPECT_EQ (live.sub808Notes[1].pitch, 43);
        EXPECT_EQ (live.sub808Notes[1].step, 8);
        EXPECT_EQ (live.sub808Notes[0].length, 4);
        EXPECT_EQ (live.notes, toNoteEvents (live.sub808Notes));
        EXPECT_EQ (live.sub808BaseNotes, live.sub808Notes);
        EXPECT_EQ (live.baseNotes, live.notes);
    }
} // namespace dsg
