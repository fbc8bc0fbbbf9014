/*
 * Puts something other than a regular file at each path where a MIDI import, a loop analysis, a
 * lane sample bank and a scan of references look, and checks that every one of them refuses it. A
 * table holds one row per kind of path with the messages expected for it. Each row gets a fresh
 * temporary folder, the paths are made first, and then the readers run under one shared clock, so
 * that waiting fails the row as much as a wrong message does.
 */
#include <gtest/gtest.h>

#include "../processor/SampleTestFiles.h"
#include "io/midi/MidiFileImport.h"
#include "io/analysis/AudioAnalysis.h"
#include "library/ReferenceMetadataReader.h"
#include "processor/LaneSampleBank.h"

#include <chrono>
#include <sys/stat.h>
#include <unistd.h>

// Every reader of a user file meets paths that are not regular files: a FIFO (which would hold a
// plain open until a writer comes), a link to a device that never ends, a folder, a link to itself.
namespace dsg
{
    namespace
    {
        enum class Special
        {
            fifo,
            deviceLink,
            folder,
            selfLink
        };

        // Returns false if the path could not be made, so the caller can stop before it tests a
        // reader on nothing. The parent folder comes first because mkfifo and symlink do not
        // create missing folders, and the sample and the metadata lie several levels down.
        bool makeSpecial (const juce::File& file, Special kind)
        {
            file.getParentDirectory().createDirectory();
            const auto* path = file.getFullPathName().toRawUTF8();

            switch (kind)
            {
                case Special::fifo:
                    return ::mkfifo (path, 0644) == 0;
                case Special::deviceLink:
                    return juce::File ("/dev/zero").createSymbolicLink (file, true);
                case Special::folder:
                    return file.createDirectory().wasOk();
                case Special::selfLink:
                    // The target is the link's own path. The system refuses to resolve such a
                    // loop, so a check for existence answers no although the link is there.
                    return ::symlink (path, path) == 0;
            }

            return false;
        }
    } // namespace

    TEST (UserFiles, WhatIsNotARegularFileIsRefusedAtEveryReaderWithItsMessageAtOnce)
    {
        // A FIFO and a device link count as existing and fail on opening, while a folder and a
        // looping link are reported as missing.
        const struct
        {
            Special kind;
            const char* name;
            const char* midiError;
            const char* analysisError;
            const char* scanWarning; // empty: the scan does not count it as a reference
        } rows[] = {
            { Special::fifo, "fifo", "Failed to open MIDI file.", "Unsupported audio file format.", "metadata.json is not a regular file." },
            { Special::deviceLink, "device link", "Failed to open MIDI file.", "Unsupported audio file format.", "metadata.json is not a regular file." },
            { Special::folder, "folder", "MIDI file does not exist.", "Audio file does not exist.", "" },
            { Special::selfLink, "link to itself", "MIDI file does not exist.", "Audio file does not exist.", "" },
        };

        for (const auto& row : rows)
        {
            SCOPED_TRACE (row.name);
            test::TempFolder temp;
            const auto& folder = temp.folder;
            const auto midi = folder.getChildFile ("in.mid");
            const auto loop = folder.getChildFile ("loop.wav");
            const auto sample = folder.getChildFile ("Kick/kick.wav");
            const auto metadata = folder.getChildFile ("library/Rap/EastCoast/20240101_000000_2bars_90-90bpm/metadata.json");

            for (const auto& file : { midi, loop, sample, metadata })
                ASSERT_TRUE (makeSpecial (file, row.kind)) << file.getFullPathName();

            // Started after the paths are made, so that only the readers are timed.
            const auto started = std::chrono::steady_clock::now();

            const auto imported = importMidiFile (midi, LaneType::Snare, 2);
            EXPECT_FALSE (imported.ok);
            EXPECT_EQ (imported.error, row.midiError);

            juce::String analysisError;
            EXPECT_FALSE (readAndAnalyseAudioFile (loop, {}, 120.0, &analysisError).stepAnalysis.valid);
            EXPECT_EQ (analysisError, row.analysisError);

            LaneSampleBank bank;
            SampleBufferRef buffer;
            EXPECT_FALSE (bank.loadSampleFile (sample, buffer));
            EXPECT_EQ (buffer, nullptr);

            // The lane still reads the folder: whatever it lists has no audio.
            LaneSampleLibrary library;
            library.explicitRoot = folder;
            library.rescan();
            bank.load (library);
            // An empty list passes too: the rule is that no listed entry carries audio.
            for (const auto& listed : bank.getSlot (LaneType::Kick).buffers)
                EXPECT_EQ (listed, nullptr);

            const auto scan = scanStyleLabReferences (folder.getChildFile ("library"));
            EXPECT_TRUE (scan.records.empty());

            // A warning is prefixed with the name of the folder that holds the metadata, and it
            // must be the only one.
            if (juce::String (row.scanWarning).isEmpty())
                EXPECT_TRUE (scan.warnings.isEmpty());
            else
                EXPECT_EQ (scan.warnings, juce::StringArray (juce::String ("20240101_000000_2bars_90-90bpm: ") + row.scanWarning));

            juce::String text, error;
            EXPECT_FALSE (readMetadataFileText (metadata, text, error));
            EXPECT_TRUE (text.isEmpty());

            EXPECT_LT (std::chrono::steady_clock::now() - started, std::chrono::seconds (1));
        }
    }
} // namespace dsg
