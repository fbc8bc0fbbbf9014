/*
 * Sends awkward lane and sample names, an older fixture and unreadable blobs through real
 * processors. The main test runs a table of names: each case puts one WAV file into the kick
 * folder, renames two lanes, saves, restores into a second processor and compares the projects
 * note by note. The drag log is a file that outlives a processor, so the tests that read it delete
 * it before each case; what they find then belongs to that case.
 */
#include <gtest/gtest.h>

#include "SampleTestFiles.h"
#include "TestText.h"
#include "TrackLookup.h"
#include "io/DragLog.h"
#include "model/LaneTypes.h"
#include "model/RuntimeLaneLayout.h"
#include "processor/HostState.h"
#include "processor/ProcessorTestSupport.h"
#include "processor/StateTestEnvelopes.h"
#include "ui/full/EditorCommandController.h"

#include <cstdio>
#include <string>

// Names that hold characters the state's XML cannot carry as they are (lone UTF-16 surrogates, values
// beyond Unicode and stray bytes from file names that are not UTF-8) go through a save and a new instance's restore
// with every note; states that older versions wrote with such characters restore too; and a state
// that cannot be read at all is named in the log.
namespace dsg
{
    namespace
    {
        using test::getState;
        using test::setState;
        using test::units;
        using test::utf8;

        // A WAV file whose name is these bytes, which need not be UTF-8.
        void writeWavNamedByBytes (const juce::File& folder, const std::string& name)
        {
            // The file is written under a plain name and then renamed through the C library, which
            // hands the name's bytes to the file system unchanged. The rename also removes
            // plain.wav, so the folder ends up with one sample and not two.
            const auto plain = folder.getChildFile ("plain.wav");
            test::writeWav (plain, 441);
            const auto target = folder.getFullPathName().toStdString() + "/" + name;
            ASSERT_EQ (std::rename (plain.getFullPathName().toRawUTF8(), target.c_str()), 0) << name;
        }

        // Reads the saved blob itself, without a restore, so a test can see what was stored. If no
        // track matches, juce returns an invalid tree whose properties read as empty, and the
        // caller's comparison fails without a crash.
        juce::ValueTree savedTrack (const juce::MemoryBlock& block, int laneType)
        {
            const auto state = HostState::readEnvelope (block.getData(), static_cast<int> (block.getSize()));
            return state.getChildWithName ("PATTERN_PROJECT").getChildWithProperty ("type", laneType);
        }

        NoteEvent kickNote (int step, int velocity)
        {
            NoteEvent note;
            note.pitch = 36;
            note.step = step;
            note.velocity = velocity;
            return note;
        }

        // A total over all tracks: it does not tell which track a note is in, so the main test
        // also compares track by track.
        size_t noteCount (const PatternProject& project)
        {
            size_t count = 0;

            for (const auto& track : project.tracks)
                count += track.notes.size();

            return count;
        }
    } // namespace

    TEST (StateUnicodeNames, LaneAndSampleNamesComeBackWithEveryNote)
    {
        const test::TemporarySampleRoot samples;
        const auto kickFolder = samples.root.getChildFile ("Kick");

        struct Case
        {
            const char* name;
            juce::String typedLaneName; // through the rename dialog's path, and straight into the project
            juce::String restoredLaneName;
            // A std::string and not a juce::String, since the bytes need not form valid text.
            std::string sampleFileName; // bytes
            juce::String savedSampleName;
        };

        // The replacement character is EF BF BD in UTF-8. Each lone surrogate becomes one: DD41
        // D83E x gives two of them and the x, while the same units in the right order join into
        // one emoji. In a file name a lead byte takes its continuation bytes with it, so FF BF BF
        // BF gives one replacement, and FF BF before ".wav" also gives one and leaves the
        // extension whole. Literals such as "\xa4" "ck" are split because c is a hex digit and
        // would otherwise be read as part of the escape.
        const Case cases[] = {
            { "lone surrogate in a lane name", units ({ 'K', 0xd800 }), utf8 ("K\xef\xbf\xbd"), "kick.wav", "kick" },
            { "emoji as two units", units ({ 0xd83e, 0xdd41 }), utf8 ("\xf0\x9f\xa5\x81"), "kick.wav", "kick" },
            { "pair in the wrong order", units ({ 0xdd41, 0xd83e, 'x' }), utf8 ("\xef\xbf\xbd\xef\xbf\xbdx"), "kick.wav", "kick" },
            { "beyond Unicode in a lane name", units ({ 'K', 0x110000 }), utf8 ("K\xef\xbf\xbd"), "kick.wav", "kick" },
            { "lone surrogate in a file name", "Big Kick", "Big Kick", "k\xed\xa0\x80.wav", utf8 ("k\xef\xbf\xbd") },
            { "beyond Unicode in a file name", "Big Kick", "Big Kick", "k\xf7\xbf\xbf\xbf.wav", utf8 ("k\xef\xbf\xbd") },
            { "a Windows-1252 file name", "Big Kick", "Big Kick", "k\x80x.wav", utf8 ("k\xef\xbf\xbdx") },
            { "a lead byte no UTF-8 has in a file name", "Big Kick", "Big Kick", "k\xff\xbf\xbf\xbf.wav", utf8 ("k\xef\xbf\xbd") },
            { "a sequence cut short by the extension", "Big Kick", "Big Kick", "k\x80x \xff\xbf.wav", utf8 ("k\xef\xbf\xbdx \xef\xbf\xbd") },
            { "plain", "Big Kick", "Big Kick", "Kick 02.wav", "Kick 02" },
            { "emoji", utf8 ("\xf0\x9f\xa5\x81 Kick"), utf8 ("\xf0\x9f\xa5\x81 Kick"), "k\xf0\x9f\xa5\x81.wav", utf8 ("k\xf0\x9f\xa5\x81") },
            { "latin-1", utf8 ("K\xc3\xa4" "ck"), utf8 ("K\xc3\xa4" "ck"), "k\xc3\xa9" "ck.wav", utf8 ("k\xc3\xa9" "ck") },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            // Emptied for each case so that its file is the only kick sample, which the check for
            // index 0 further down relies on. The file is in place before the source processor is
            // built, as the test itself never asks for a rescan.
            kickFolder.deleteRecursively();
            ASSERT_TRUE (kickFolder.createDirectory());
            writeWavNamedByBytes (kickFolder, c.sampleFileName);
            dragLogPath().deleteFile();

            DustgrooveGeneratorAudioProcessor source;
            auto project = source.getProjectSnapshot();
            // The kick lane gets the cleaned name and the snare lane the raw one. Both must come
            // back as the same restored name, so neither path may depend on the other having
            // replaced the characters.
            const auto cleaned = EditorCommandController::cleanLaneName (c.typedLaneName);
            ASSERT_TRUE (project.renameLane (registryLaneId (LaneType::Kick), cleaned));
            ASSERT_TRUE (project.renameLane (registryLaneId (LaneType::Snare), c.typedLaneName));

            // The user's own kick line, which a new instance does not generate.
            auto& kick = test::requireTrack (project, LaneType::Kick);
            // Steps and velocities all differ, so a note that is lost, swapped or altered shows in
            // the comparison.
            kick.notes = { kickNote (0, 101), kickNote (3, 77), kickNote (11, 120), kickNote (14, 64) };
            kick.baseNotes = kick.notes;
            source.setProject (project);
            EXPECT_EQ (cleaned, c.restoredLaneName) << "cleaned on the way into the project";

            const auto before = source.getProjectSnapshot();
            // Without notes the comparisons after the restore would hold for two empty projects as
            // well.
            ASSERT_GT (noteCount (before), 0u);
            ASSERT_EQ (test::requireTrack (before, LaneType::Kick).selectedSampleIndex, 0);
            const auto saved = getState (source);
            // Checked in the blob, before any restore: the replacement must already have happened
            // when the name was written.
            EXPECT_EQ (savedTrack (saved, LaneType::Kick)["selected_sample_name"].toString(), c.savedSampleName);

            DustgrooveGeneratorAudioProcessor target;
            // The new instance must start with a different kick line; otherwise the equality after
            // the restore would prove nothing.
            ASSERT_NE (target.getProjectSnapshot().firstTrackOfType (LaneType::Kick)->notes, before.firstTrackOfType (LaneType::Kick)->notes);
            setState (target, saved);
            const auto after = target.getProjectSnapshot();

            EXPECT_EQ (after.runtimeLaneProfile.findLane (registryLaneId (LaneType::Kick))->laneName, c.restoredLaneName);
            EXPECT_EQ (after.runtimeLaneProfile.findLane (registryLaneId (LaneType::Snare))->laneName, c.restoredLaneName);
            // Stops the test on a mismatch, because the loop below uses one index for both track
            // lists.
            ASSERT_EQ (after.tracks.size(), before.tracks.size());
            EXPECT_EQ (noteCount (after), noteCount (before));

            for (size_t t = 0; t < before.tracks.size(); ++t)
            {
                EXPECT_EQ (after.tracks[t].notes, before.tracks[t].notes) << before.tracks[t].laneId;
                EXPECT_EQ (after.tracks[t].selectedSampleIndex, before.tracks[t].selectedSampleIndex) << before.tracks[t].laneId;
                EXPECT_EQ (after.tracks[t].selectedSampleName, before.tracks[t].selectedSampleName) << before.tracks[t].laneId;
            }

            EXPECT_FALSE (dragLogPath().loadFileAsString().contains ("host state not restored"));
        }
    }

    TEST (StateUnicodeNames, AStateWrittenWithSurrogateReferencesRestoresItsNotes)
    {
        // Written by an older version: a lane name and a sample name held a lone surrogate, another
        // sample name a value beyond Unicode.
        DustgrooveGeneratorAudioProcessor processor;
        // The blob is built from the fixture's text, so the numeric references reach the reader
        // just as they stand in the file.
        setState (processor, teststate::fixtureEnvelope ("surrogate-names.xml"));
        const auto project = processor.getProjectSnapshot();

        EXPECT_EQ (project.runtimeLaneProfile.findLane (registryLaneId (LaneType::Kick))->laneName, utf8 ("K\xef\xbf\xbd"));
        EXPECT_EQ (project.runtimeLaneProfile.findLane (registryLaneId (LaneType::Snare))->laneName, utf8 ("S\xef\xbf\xbd\xef\xbf\xbd"));

        const auto& kick = test::requireTrack (project, LaneType::Kick);
        ASSERT_EQ (kick.notes.size(), 3u);
        EXPECT_EQ (kick.notes[1].step, 6);
        EXPECT_EQ (kick.notes[2].velocity, 99);
        EXPECT_TRUE (kick.locked);
        EXPECT_EQ (test::requireTrack (project, LaneType::Snare).notes.size(), 2u);
        // Three kick notes and two snare notes make up the whole: no other track holds any.
        EXPECT_EQ (noteCount (project), 5u);

        // Saved again, the state holds the replacement character and restores to itself.
        const auto saved = getState (processor);
        // Leaves out the 8 header bytes and the closing zero, 9 in all. 55296 is D800 in hex, the
        // first of the surrogates, so its decimal reference must be gone from the new text.
        EXPECT_FALSE (juce::String (static_cast<const char*> (saved.getData()) + 8, saved.getSize() - 9).contains ("&#55296;"));
        DustgrooveGeneratorAudioProcessor again;
        setState (again, saved);
        // Compares whole blobs, header included. A second save that matches to the byte shows that
        // nothing was left to replace.
        EXPECT_EQ (getState (again), saved);
    }

    TEST (StateUnicodeNames, AStateThatCannotBeReadIsNamedInTheLogWithItsReason)
    {
        DustgrooveGeneratorAudioProcessor processor;

        struct Case
        {
            juce::MemoryBlock data;
            const char* reason;
        };

        juce::MemoryBlock wrongMagic = teststate::envelope ("<DustgrooveState/>");
        // The magic number is written with its lowest byte first, so byte 0 was 56 in hex, a V.
        // The length and the text stay right, which leaves the magic as the only reason to refuse.
        static_cast<char*> (wrongMagic.getData())[0] = 'X';

        // The expected reasons are matched word for word, so a new wording in the reader needs the
        // same change here. The first entry has a wrong magic number too, yet the expected reason
        // is its size: the size has to be checked first.
        const Case cases[] = {
            { juce::MemoryBlock ("12345678", 8), "the data is too short (8 bytes)." },
            { wrongMagic, "the data does not start with the state envelope's magic number." },
            { teststate::envelopeWithLength ("<DustgrooveState/>", -3), "the envelope gives a text length of -3." },
            { teststate::envelope ("<DustgrooveState a=\"\xff\"/>"), "the text is not valid UTF-8." },
            { teststate::envelope ("<DustgrooveState><a></DustgrooveState>"), "the text is not plain well-formed XML nested at most 64 levels deep." },
            { teststate::envelope ("<PARAMS/>"), "its root element is <PARAMS>, not <DustgrooveState>." },
        };

        for (const auto& c : cases)
        {
            // The same processor takes all cases, so without this the log could still hold the
            // reason of an earlier one.
            dragLogPath().deleteFile();
            setState (processor, c.data);
            const auto log = dragLogPath().loadFileAsString();
            EXPECT_TRUE (log.contains (juce::String (processorLogTag) + "host state not restored: " + c.reason)) << c.reason << "\n" << log;
        }
    }
} // namespace dsg
