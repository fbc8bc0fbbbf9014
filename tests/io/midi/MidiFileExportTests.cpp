/*
 * Checks what the MIDI export makes of a drum pattern: which notes sound, at which ticks, and what
 * ends up on disk. A test builds a small project or lane with note() and emptyProject(), turns it
 * into a sequence in memory or a file that is read back, and compares what playedNotes() extracts
 * with a table of expected ticks. playedNotes() also checks the pairing of note-ons and note-offs
 * on the way, so it needs a sequence whose pairs are already matched. The file tests work below
 * the temp directory and delete their files at the end.
 */
#include "TrackLookup.h"
#include "io/midi/MidiFileExport.h"
#include "platform/FileWriteFaults.h"

#include <gtest/gtest.h>

#include <set>

namespace dsg
{
    namespace
    {
        // The defaults give a plain one-step note, 240 ticks long unless something cuts it.
        // microOffset is in ticks and shifts the onset away from the step: step 0 with offset 60
        // starts at tick 60. Values are not clamped here, so a test can pass ones that are out of
        // range.
        NoteEvent note (int step, int pitch, int length = 1, int velocity = 100, int microOffset = 0)
        {
            NoteEvent n;
            n.step = step;
            n.pitch = pitch;
            n.length = length;
            n.velocity = velocity;
            n.microOffset = microOffset;
            return n;
        }

        // A default project with no notes, every lane enabled.
        PatternProject emptyProject (int bars = 1)
        {
            auto project = makeDefaultPatternProject();
            project.settings.bars = bars;
            for (auto& track : project.tracks)
            {
                track.notes.clear();
                // The merged sequence leaves disabled lanes out, so a lane left off here would
                // drop the notes a test gives it.
                track.enabled = true;
            }
            return project;
        }

        struct PlayedNote
        {
            int note;
            // On and off are absolute ticks at 960 per quarter note, 240 per step: a two-step note
            // on step 3 runs from 720 to 1200.
            int on;
            int off;
            int velocity;

            bool operator== (const PlayedNote& o) const { return note == o.note && on == o.on && off == o.off && velocity == o.velocity; }
        };

        // GoogleTest finds this through the namespace of PlayedNote and uses it to print readable
        // notes when a comparison fails.
        std::ostream& operator<< (std::ostream& os, const PlayedNote& n)
        {
            return os << "{" << n.note << " " << n.on << ".." << n.off << " v" << n.velocity << "}";
        }

        // The notes of a sequence in event order; every note-on must have a note-off at least one tick
        // later and every note-off must belong to a note-on.
        std::vector<PlayedNote> playedNotes (const juce::MidiMessageSequence& sequence)
        {
            std::vector<PlayedNote> notes;
            // Event indices, not ticks, because several note-offs can share one tick.
            std::set<int> pairedOffs;
            for (int i = 0; i < sequence.getNumEvents(); ++i)
            {
                const auto& m = sequence.getEventPointer (i)->message;
                // JUCE does not count a note-on of velocity 0 here; isNoteOff() in the second loop
                // does, so such an event has to be the end of some note.
                if (! m.isNoteOn())
                    continue;

                const auto off = sequence.getIndexOfMatchingKeyUp (i);
                EXPECT_GE (off, 0) << "unpaired note-on at " << m.getTimeStamp();
                // EXPECT_GE records the failure but lets the function run on, so the note is
                // skipped rather than listed with an end it does not have.
                if (off < 0)
                {
                    continue;
                }

                pairedOffs.insert (off);
                const auto offTick = (int) sequence.getEventTime (off);
                EXPECT_GE (offTick, (int) m.getTimeStamp() + 1);
                EXPECT_EQ (m.getChannel(), 1);
                notes.push_back ({ m.getNoteNumber(), (int) m.getTimeStamp(), offTick, m.getVelocity() });
            }

            // Needs the complete set of paired note-offs, hence a second pass after the first has
            // seen every note-on.
            for (int i = 0; i < sequence.getNumEvents(); ++i)
            {
                if (sequence.getEventPointer (i)->message.isNoteOff())
                {
                    EXPECT_TRUE (pairedOffs.count (i) > 0) << "stray note-off at " << sequence.getEventTime (i);
                }
            }

            return notes;
        }

        std::vector<PlayedNote> merged (const PatternProject& project, bool skipMuted = true, bool soloOnly = true)
        {
            return playedNotes (buildMergedMidiSequence (project, {}, skipMuted, soloOnly));
        }
    } // namespace

    TEST (MidiMerged, EachDrumNoteKeepsItsOwnPitch)
    {
        auto project = emptyProject();
        test::requireTrack (project, LaneType::Kick).notes = { note (0, 36) };
        test::requireTrack (project, LaneType::Snare).notes = { note (0, 38, 2) };
        test::requireTrack (project, LaneType::HiHat).notes = { note (0, 0) };
        test::requireTrack (project, LaneType::Sub808).notes = { note (0, 0, 4) };

        // All four notes start at tick 0, so their order is left open: the equal size and the
        // search for each entry together prove that exactly these notes are there. The HiHat gets
        // 120 ticks for its one step, where the other lanes get 240 per step.
        const std::vector<PlayedNote> expected {
            { 42, 0, 120, 100 }, // pitch 0 takes the lane's default note
            { 38, 0, 480, 100 },
            { 36, 0, 240, 100 },
            { 34, 0, 960, 100 },
        };

        auto notes = merged (project);
        EXPECT_EQ (notes.size(), expected.size());
        for (const auto& e : expected)
            EXPECT_NE (std::find (notes.begin(), notes.end(), e), notes.end()) << e;
    }

    TEST (MidiMerged, NotesEndBeforeTheNextOnsetOfTheirLane)
    {
        auto project = emptyProject();
        // The first hat asks for 960 ticks, is limited to 120 as a hat, and then ends at 59, one
        // tick before the HatFX onset at 60.
        test::requireTrack (project, LaneType::HiHat).notes = { note (0, 42, 4), note (1, 42) };
        test::requireTrack (project, LaneType::HatFX).notes = { note (0, 44, 1, 100, 60) };
        // The second kick starts at tick 1, so ending the first one a tick earlier would leave it
        // no length at all; it keeps the minimum of one tick, 0 to 1.
        test::requireTrack (project, LaneType::Kick).notes = { note (0, 36, 2), note (0, 36, 1, 90, 1), note (3, 36, 4) };

        const std::vector<PlayedNote> expected {
            { 42, 0, 59, 100 }, // cut by the HatFX onset
            { 36, 0, 1, 100 }, // the next kick starts one tick later
            { 36, 1, 241, 90 },
            { 44, 60, 180, 100 }, // hats last half a step at most
            { 42, 240, 360, 100 },
            { 36, 720, 1680, 100 },
        };

        EXPECT_EQ (merged (project), expected);
    }

    TEST (MidiMerged, NotesOfOnePitchNeverCollide)
    {
        auto project = emptyProject();
        test::requireTrack (project, LaneType::Kick).notes = { note (0, 36, 4), note (8, 36) };
        // The push may move the tracks in memory, so references from requireTrack do not outlive
        // it; the Perc lane below is looked up afresh.
        project.tracks.push_back (test::requireTrack (project, LaneType::Kick)); // a second Kick track, same notes
        test::requireTrack (project, LaneType::Perc).notes = { note (2, 36, 1, 70) }; // same pitch, other lane

        // The doubled kicks collapse into one each. The first would last until 960 but ends at
        // 480, exactly on the Perc onset and not a tick before it, as it would within one lane.
        const std::vector<PlayedNote> expected {
            { 36, 0, 480, 100 },
            { 36, 480, 720, 70 },
            { 36, 1920, 2160, 100 },
        };

        EXPECT_EQ (merged (project), expected);
    }

    TEST (MidiMerged, SelectionFollowsEnabledMutedAndSolo)
    {
        struct Case
        {
            const char* what;
            int changedLane;
            bool enabled, muted, solo;
            bool skipMuted, soloOnly;
            // In event order, so the snare on tick 0 comes before the kick on tick 240.
            std::vector<int> pitches;
        };

        // The project has a kick on step 1 and a snare on step 0; one lane's flags change per case.
        const std::vector<Case> cases {
            { "all", LaneType::Kick, true, false, false, true, true, { 38, 36 } },
            { "disabled", LaneType::Kick, false, false, false, true, true, { 38 } },
            { "muted", LaneType::Kick, true, true, false, true, true, { 38 } },
            { "muted kept", LaneType::Kick, true, true, false, false, true, { 38, 36 } },
            { "solo", LaneType::Kick, true, false, true, true, true, { 36 } },
            { "solo ignored", LaneType::Kick, true, false, true, true, false, { 38, 36 } },
            { "disabled solo", LaneType::Ride, false, false, true, true, true, {} },
        };

        for (const auto& c : cases)
        {
            auto project = emptyProject();
            test::requireTrack (project, LaneType::Kick).notes = { note (1, 36) };
            test::requireTrack (project, LaneType::Snare).notes = { note (0, 38) };
            // The Ride case shows that a solo counts even on a disabled lane: it silences the kick
            // and the snare, while the Ride itself stays out.
            auto& changed = test::requireTrack (project, c.changedLane);
            changed.enabled = c.enabled;
            changed.muted = c.muted;
            changed.solo = c.solo;

            std::vector<int> pitches;
            for (const auto& n : merged (project, c.skipMuted, c.soloOnly))
                pitches.push_back (n.note);
            EXPECT_EQ (pitches, c.pitches) << c.what;
        }
    }

    TEST (MidiLane, OneLanePerTrackKeepsItsNoteNumbersAndClampsIntoThePattern)
    {
        LaneTrack snare;
        snare.type = LaneType::Snare;
        // One bar holds steps 0 to 15, so the notes on steps -1 and 16 are dropped. The other two
        // are pulled into range: tick -200 becomes 0 and velocity 0 becomes 1, while tick 3600 +
        // 500 = 4100 becomes 3839, the last of the bar, and velocity 300 becomes 127.
        snare.notes = { note (-1, 38), note (0, 38, 1, 0, -200), note (15, 38, 1, 300, 500), note (16, 38) };

        const std::vector<PlayedNote> snareExpected {
            { 60, 0, 240, 1 },
            { 60, 3839, 4079, 127 }, // a note-off may lie past the pattern
        };
        EXPECT_EQ (playedNotes (buildLaneMidiSequence (snare, 0, std::nullopt)), snareExpected) << "bars 0 is one bar";

        LaneTrack sub;
        sub.type = LaneType::Sub808;
        // Unlike the snare, whose pitch 38 comes out as 60, this lane keeps its own pitches: 0
        // takes the default 34 and 200 is limited to 127.
        sub.notes = { note (0, 0), note (4, 200) };
        const std::vector<PlayedNote> subExpected { { 34, 0, 240, 100 }, { 127, 960, 1200, 100 } };
        EXPECT_EQ (playedNotes (buildLaneMidiSequence (sub, 1, std::nullopt)), subExpected);
    }

    TEST (MidiFiles, PatternFileHasElevenNamedTracksAndIsReplacedWhole)
    {
        auto project = emptyProject();
        test::requireTrack (project, LaneType::HiHat).notes = { note (0, 42, 4), note (2, 42) };
        test::requireTrack (project, LaneType::HatFX).notes = { note (0, 44, 1, 100, 60) };
        test::requireTrack (project, LaneType::Kick).notes = { note (0, 36) };

        // createTempFile only picks an unused name, so the folder has to be created before
        // anything can be written into it.
        const auto folder = juce::File::createTempFile ("vork-midi");
        folder.createDirectory();
        const auto file = folder.getChildFile ("Vork_Full.mid");
        ASSERT_TRUE (exportPatternMidi (project, file));
        const auto size = file.getSize();
        ASSERT_TRUE (exportPatternMidi (project, file));
        EXPECT_EQ (file.getSize(), size) << "a second export replaces the file";

        juce::MidiFile midi;
        juce::FileInputStream in (file);
        ASSERT_TRUE (midi.readFrom (in));
        EXPECT_EQ (midi.getTimeFormat(), 960);
        ASSERT_EQ (midi.getNumTracks(), 11);

        // Track order is the order of the lane type table, which is why the HiHat is read from
        // track 0 and the Kick from track 5 below.
        for (int t = 0; t < 11; ++t)
        {
            const auto& first = midi.getTrack (t)->getEventPointer (0)->message;
            EXPECT_TRUE (first.isTrackNameEvent());
            EXPECT_EQ (first.getTextFromTextMetaEvent(), laneTypeTable()[(size_t) t].displayName);
        }

        const std::vector<PlayedNote> hats { { 60, 0, 59, 100 }, { 60, 480, 600, 100 } };
        EXPECT_EQ (playedNotes (*midi.getTrack (0)), hats) << "the HiHat is cut by the HatFX onset";
        EXPECT_EQ (playedNotes (*midi.getTrack (5)), (std::vector<PlayedNote> { { 60, 0, 240, 100 } }));

        // A missing parent folder makes the export fail; it is not created on the way.
        EXPECT_FALSE (exportPatternMidi (project, folder.getChildFile ("missing/Vork_Full.mid")));
        EXPECT_FALSE (folder.getChildFile ("missing").exists());
        folder.deleteRecursively();
    }

    TEST (MidiFiles, SequenceFileIsOneUnnamedTrack)
    {
        auto project = emptyProject();
        test::requireTrack (project, LaneType::Kick).notes = { note (0, 36) };
        test::requireTrack (project, LaneType::Snare).notes = { note (0, 38) };
        test::requireTrack (project, LaneType::Kick).muted = true; // the file ignores mute and solo

        const auto file = juce::File::createTempFile (".mid");
        ASSERT_TRUE (exportSequenceMidi (project, file, { LaneType::Kick, true }));

        juce::MidiFile midi;
        juce::FileInputStream in (file);
        ASSERT_TRUE (midi.readFrom (in));
        ASSERT_EQ (midi.getNumTracks(), 1);
        EXPECT_FALSE (midi.getTrack (0)->getEventPointer (0)->message.isTrackNameEvent());
        // One lane type: the note numbers of the one-lane-per-track file (60 for a drum lane).
        EXPECT_EQ (playedNotes (*midi.getTrack (0)), (std::vector<PlayedNote> { { 60, 0, 240, 100 } }));

        // A lane without notes still exports successfully, as one track with no notes, and
        // replaces the kick written before.
        ASSERT_TRUE (exportSequenceMidi (project, file, { LaneType::Ride, true }));
        juce::FileInputStream emptyIn (file);
        juce::MidiFile empty;
        ASSERT_TRUE (empty.readFrom (emptyIn));
        ASSERT_EQ (empty.getNumTracks(), 1);
        EXPECT_TRUE (playedNotes (*empty.getTrack (0)).empty());
        file.deleteFile();
    }

    TEST (MidiFiles, AFullDiskKeepsThePreviousFileAndLeavesNoPartOfTheNewOne)
    {
        auto project = emptyProject (4);
        // One hat per step over four bars makes the file larger than the biggest room tried below.
        for (int step = 0; step < 64; ++step)
            test::requireTrack (project, LaneType::HiHat).notes.push_back (note (step, 42));

        const auto folder = juce::File::createTempFile ("vork-midi");
        folder.createDirectory();
        const auto file = folder.getChildFile ("Vork_Full.mid");
        ASSERT_TRUE (file.replaceWithText ("previous export"));

        for (const juce::int64 room : { 0, 100, 400 })
        {
            // Lives for one pass of the loop, so it covers both exports and is gone before the
            // final ones.
            const test::DiskWithRoomFor disk (room);
            EXPECT_FALSE (exportPatternMidi (project, file)) << room;
            EXPECT_FALSE (exportSequenceMidi (project, file, {})) << room;
            EXPECT_EQ (file.loadFileAsString(), "previous export") << room;
            // The old file must be the only one in the folder, so a leftover temporary file fails
            // here too.
            EXPECT_EQ (test::filesBelow (folder), juce::StringArray ("Vork_Full.mid")) << room;
        }

        // With room again the same exports succeed, and their size above 400 bytes proves that
        // even the largest limit stopped them midway.
        EXPECT_TRUE (exportSequenceMidi (project, file, {}));
        EXPECT_GT (file.getSize(), 400) << "the cases above cut the file short";
        EXPECT_TRUE (exportPatternMidi (project, file));
        EXPECT_GT (file.getSize(), 400);
        folder.deleteRecursively();
    }
} // namespace dsg
