/*
 * Replays stored MIDI files through the import fuzzer's entry function, so the corpus is checked
 * as an ordinary test. When an environment variable asks for it, the test first rebuilds the
 * corpus folder: exports from a fresh processor, files from the MIDI test helpers and hand-spliced
 * bytes are saved under fixed names. The rebuild runs before the replay, so a rewriting run also
 * replays what it has just written.
 */
#include "../../../fuzz/MidiImportFuzzEntry.h"
#include "CorpusReplay.h"
#include "MidiTestFiles.h"

#include "io/midi/MidiFileExport.h"
#include "processor/DustgrooveGeneratorAudioProcessor.h"

#include <gtest/gtest.h>

namespace dsg
{
    namespace
    {
        juce::File fixtures()
        {
            return juce::File (VORK_TEST_FIXTURES_DIR);
        }

        juce::File corpusFolder()
        {
            return fixtures().getChildFile ("midi-corpus");
        }

        // Rewrites the seed corpus of the MIDI import fuzzer: exported patterns and lanes, the
        // two-track fixture, overlaps, other time bases and containers, and broken files. Run with
        // VORK_REWRITE_MIDI_CORPUS=1 on purpose only.
        void rewriteCorpus()
        {
            // Inputs the fuzzer found ("found-*") stay; everything else is written again.
            const auto folder = corpusFolder();
            folder.createDirectory();
            for (const auto& file : folder.findChildFiles (juce::File::findFiles, false))
                if (! file.getFileName().startsWith ("found-"))
                    file.deleteFile();

            const auto save = [&folder] (const juce::String& name, const juce::MemoryBlock& block)
            { folder.getChildFile (name + ".mid").replaceWithData (block.getData(), block.getSize()); };

            DustgrooveGeneratorAudioProcessor processor;
            const auto project = processor.getProjectSnapshot();
            const auto scratch = juce::File::createTempFile (".mid");
            // The export runs while the argument is evaluated, so the shared scratch file already
            // holds the new bytes on entry. Without the check on written, a failed export could
            // save the previous export under the wrong name.
            const auto saveExport = [&] (const juce::String& name, bool written)
            {
                juce::MemoryBlock block;
                if (written && scratch.loadFileAsData (block))
                    save (name, block);
            };

            saveExport ("full-pattern", exportPatternMidi (project, scratch));
            saveExport ("lane-hihat", exportSequenceMidi (project, scratch, { LaneType::HiHat, true }));
            saveExport ("lane-sub808", exportSequenceMidi (project, scratch, { LaneType::Sub808, true }));
            saveExport ("merged", exportSequenceMidi (project, scratch, {}));
            scratch.deleteFile();

            juce::MemoryBlock fixture;
            fixtures().getChildFile ("midi").getChildFile ("two-tracks-mixed-channels.mid").loadFileAsData (fixture);
            save ("two-tracks-mixed-channels", fixture);

            using test::noteOff, test::noteOn;

            // Note 40 starts again at tick 120 while still sounding. Tick 480 has a note-off and a
            // note-on of velocity 0, which MIDI reads as a release. Note 41 on channel 10 is never
            // ended.
            save ("overlaps-480ppq", test::midiFileBytes (480, { { { 0, noteOn (40, 90) }, { 120, noteOn (40, 100) }, { 480, noteOff (40) }, { 480, noteOn (40, 0) }, { 960, noteOn (41, 80, 10) } } }));
            // A time format of -1 selects the SMPTE base: 25 frames of 40 subframes make 1000
            // ticks per second, so this note lasts 80 ms.
            save ("smpte", test::midiFileBytes (-1, { { { 0, noteOn (40, 90) }, { 80, noteOff (40) } } }));
            // The second note starts at tick 7,680,000. Its delta from tick 240 is 7,679,760,
            // above the 2,097,151 that three variable-length bytes can hold, so it takes four.
            save ("long-gap", test::midiFileBytes (960, { { { 0, noteOn (40, 90) }, { 240, noteOff (40) }, { 3840.0 * 2000, noteOn (41, 90) }, { 3840.0 * 2001, noteOff (41) } } }));

            auto truncated = test::midiFileBytes (960, { { { 0, noteOn (40, 90) }, { 240, noteOff (40) } } });
            // Five bytes take away the four-byte end-of-track event and the last byte of the
            // note-off before it, while the track header still declares the full length.
            truncated.setSize (truncated.getSize() - 5);
            save ("truncated", truncated);

            // A note byte above 127, as a file may hold where the note number belongs.
            save ("note-byte-above-127", test::rawMidiFileBytes ({ 0x00, 0x90, 0xd6, 0x40, 0x00, 0x91, 0x24, 0x50, 0x81, 0x70, 0x80, 0xd6, 0x00 }));

            // The same small file inside a RIFF container.
            const auto plain = test::midiFileBytes (96, { { { 0, noteOn (36, 100) }, { 24, noteOff (36) } } });
            juce::MemoryOutputStream riff;
            riff.write ("RIFF", 4);
            // The RIFF size counts what follows it: 4 bytes of form type, 4 of chunk name, 4 of
            // chunk length, then the payload. RIFF lengths are little-endian, hence writeInt
            // rather than the BigEndian calls used for MIDI chunks.
            riff.writeInt ((int) plain.getSize() + 12);
            riff.write ("RMIDdata", 8);
            riff.writeInt ((int) plain.getSize());
            riff << plain;
            save ("riff", riff.getMemoryBlock());

            // Files as sequencers read them: a trailing byte, an unknown chunk, fewer tracks declared
            // than present, and a second track starting in the running status of the first.
            const auto twoTracks = test::midiFileBytes (96, { { { 0, noteOn (36, 100) }, { 24, noteOff (36) } }, { { 48, noteOn (38, 90) }, { 72, noteOff (38) } } });
            // The offset must not exceed the file size, or the unsigned subtraction for the tail
            // wraps. An offset equal to the size appends, with an empty tail.
            const auto spliced = [&] (size_t at, const juce::MemoryBlock& inserted)
            {
                juce::MemoryOutputStream out;
                out.write (twoTracks.getData(), at);
                out << inserted;
                out.write (static_cast<const char*> (twoTracks.getData()) + at, twoTracks.getSize() - at);
                return out.getMemoryBlock();
            };

            constexpr size_t headerBytes = 14;
            save ("trailing-zero", spliced (twoTracks.getSize(), juce::MemoryBlock (1, true)));

            juce::MemoryOutputStream unknown;
            unknown.write ("XFIH", 4);
            unknown.writeIntBigEndian (4);
            unknown.writeIntBigEndian (0);
            save ("unknown-chunk", spliced (headerBytes, unknown.getMemoryBlock()));

            auto fewer = twoTracks;
            // Bytes 10 and 11 hold the big-endian track count, so this low byte turns 2 into 1
            // while both MTrk chunks stay. Only the copy changes.
            static_cast<char*> (fewer.getData())[11] = 1;
            save ("fewer-tracks-declared", fewer);

            juce::MemoryOutputStream carried;
            carried.write ("MThd", 4);
            carried.writeIntBigEndian (6);
            carried.writeShortBigEndian (1);
            carried.writeShortBigEndian (2);
            carried.writeShortBigEndian (96);
            const juce::uint8 first[] = { 0x00, 0x99, 36, 100, 24, 36, 0, 0x00, 0xff, 0x2f, 0x00 };
            const juce::uint8 second[] = { 0x30, 38, 90, 24, 38, 0, 0x00, 0xff, 0x2f, 0x00 };
            for (const auto& track : { juce::MemoryBlock (first, sizeof (first)), juce::MemoryBlock (second, sizeof (second)) })
            {
                carried.write ("MTrk", 4);
                // Each length comes from its own block, so the chunk sizes stay right and the case
                // turns on the running status alone.
                carried.writeIntBigEndian ((int) track.getSize());
                carried << track;
            }
            save ("running-status-carried", carried.getMemoryBlock());
        }
    } // namespace

    TEST (MidiImportCorpus, SeedInputsReplayThroughTheFuzzEntry)
    {
        if (juce::SystemStats::getEnvironmentVariable ("VORK_REWRITE_MIDI_CORPUS", {}) == "1")
            rewriteCorpus();

        test::replayCorpus (corpusFolder(), fuzz::runMidiImportInput);
    }
} // namespace dsg
