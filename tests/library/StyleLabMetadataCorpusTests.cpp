/*
 * Replays a folder of stored JSON inputs through the entry function of the reference metadata
 * fuzzer, so that an ordinary test run covers the fuzzer's starting inputs. On request it first
 * writes the folder anew: two inputs come from the real writer, fed with small pattern projects,
 * and the rest are hand-made texts and bytes. Rewriting and replaying share the folder, so a
 * rewrite changes what later runs read.
 */
#include "../../fuzz/ReferenceMetadataFuzzEntry.h"
#include "CorpusReplay.h"
#include "library/StyleLabTestSupport.h"

#include "library/ReferenceMetadataWriter.h"
#include "model/CustomLanes.h"

namespace dsg
{
    namespace
    {
        juce::File corpusFolder()
        {
            return juce::File (VORK_TEST_FIXTURES_DIR).getChildFile ("stylelab-corpus");
        }

        // The seed corpus of the metadata fuzzer: files the Style Lab writes, and the shapes its reader
        // must refuse or convert. VORK_REWRITE_STYLELAB_CORPUS=1 writes them again.
        void rewriteCorpus()
        {
            const auto folder = corpusFolder();
            // An existing folder is left as it is; a failure to create it shows in the assertions
            // of the writes below.
            folder.createDirectory();

            // Writes UTF-8 without a byte-order mark and with plain line feeds, so the bytes do
            // not depend on the platform. A failed assertion leaves only the lambda, and the later
            // writes still run.
            const auto save = [&folder] (const char* name, const juce::String& text)
            { ASSERT_TRUE (folder.getChildFile (juce::String (name) + ".json").replaceWithText (text, false, false, "\n")); };

            auto project = stylelabtest::projectWithGroove (1);
            // A custom lane has no track behind it, which gives the file an unbacked entry beside
            // the backed ones.
            ASSERT_TRUE (project.addLane (makeCustomLaneEntry (project, "Shaker")));
            project.firstTrackOfType (LaneType::Sub808)->notes = { stylelabtest::note (0, 100, -10, "root") };
            save ("saved", writeReferenceMetadataText (project, initStyleLabState (project, "Dust Groove", "Classic", 1, 90), nullptr));

            auto drill = stylelabtest::projectWithGroove (2);
            auto& hats = drill.firstTrackOfType (LaneType::HiHat)->notes;
            for (int i = 0; i < 6; ++i)
                hats.push_back (stylelabtest::note (20 + i, 60 + 10 * (i % 2), 40));
            // With its track under another id, the Ride lane finds no track and is written as
            // unbacked although its type is known.
            drill.findTrackByLaneId (registryLaneId (LaneType::Ride))->laneId = "elsewhere";
            save ("drill", writeReferenceMetadataText (drill, initStyleLabState (drill, "Drill", "Main", 2, 140), nullptr));

            save ("null", "null");
            save ("empty", "");
            save ("array-root", "[{\"genre\": \"Rap\"}]");
            // One level more than the 64 that the reader accepts, in otherwise balanced JSON.
            save ("deep", juce::String::repeatedString ("[", 65) + juce::String::repeatedString ("]", 65));
            save ("no-order", "{\"laneLayout\": []}");
            save ("runtime-layout-string", "{\"runtimeLaneOrder\": [], \"laneLayout\": [], \"runtimeLaneLayout\": \"x\"}");
            // The order names the lane twice but the layout holds it once, which the reader
            // refuses.
            save ("missing-lane", "{\"runtimeLaneOrder\": [\"a\", \"a\"], \"laneLayout\": [{\"laneId\": \"a\"}]}");
            // Numbers too large for an int, infinite ones, numeric text with a tail, and indices
            // out of range. A step of 2147483647 would overflow an int when multiplied into ticks.
            save ("numbers", "{\"bars\": 123456789012345678901234567890, \"tempoMin\": -1e999, \"tempoMax\": \"77x\", \"referencePriority\": 1e5,"
                             " \"runtimeLaneOrder\": [], \"laneLayout\": [{\"laneId\": \"k\", \"bindingKind\": \"backed\", \"trackType\": \"Kick\","
                             " \"laneParams\": {\"laneVolume\": 1e300, \"selectedSampleIndex\": -99999999999, \"sound\": {\"pan\": \"nan\","
                             " \"eq\": {\"selectedBand\": 99, \"bands\": [{\"shape\": 9, \"freqHz\": -5}]}}}}],"
                             " \"referenceProject\": {\"tracks\": [{\"trackType\": \"HiHat\", \"laneParams\": {\"notes\": ["
                             "{\"step\": 2147483647, \"microOffsetTicks\": 2147483647}, {\"startTick\": -5, \"velocity\": 1e30}]}}]}}");
            // Ends in a minus, after more than the 4 KB that AddressSanitizer fills when it allocates, so
            // that a parser reading past the end meets what the memory held before.
            save ("trailing-minus", "{\"mood\": \"" + juce::String::repeatedString ("x", 5000) + "\", \"bars\": -");
            // The doubled backslash puts the escape's six characters in the file, not a zero byte.
            // Order and layout carry the same id and must still match after conversion.
            save ("nul-escape", "{\"mood\": \"a\\u0000b\", \"tags\": [\"\\u0000\"], \"runtimeLaneOrder\": [\"k\\u0000\"], \"laneLayout\": [{\"laneId\": \"k\\u0000\"}]}");

            // UTF-16 with a byte-order mark, as PowerShell writes: an emoji as a surrogate pair, and a lone surrogate.
            juce::MemoryOutputStream utf16;
            // writeShort stores the low byte first, so 0xfeff becomes FF FE, the mark of
            // little-endian UTF-16.
            utf16.writeShort ((short) 0xfeff);
            for (auto unit = juce::String ("{\"mood\": \"" + juce::String (juce::CharPointer_UTF8 ("\xf0\x9f\xa5\x81")) + "\", \"runtimeLaneOrder\": [], \"laneLayout\": [{\"laneId\": \"k\"}]}").toUTF16().getAddress(); *unit != 0; ++unit)
                utf16.writeShort ((short) *unit);
            utf16.writeShort ((short) 0xd83e);
            ASSERT_TRUE (folder.getChildFile ("utf16-le.json").replaceWithData (utf16.getData(), utf16.getDataSize()));

            // UTF-8 with bytes of another encoding (Windows-1252 "café", a character cut short), and a file
            // that holds its byte-order mark alone.
            const auto saveBytes = [&folder] (const char* name, const std::string& bytes)
            { ASSERT_TRUE (folder.getChildFile (juce::String (name) + ".json").replaceWithData (bytes.data(), bytes.size())); };

            saveBytes ("stray-bytes", "{\"mood\": \"caf\xe9 \xf0\x9f\xa5\", \"runtimeLaneOrder\": [\"k\xff\"], \"laneLayout\": [{\"laneId\": \"k\xff\"}]}");
            // With the mark removed no text is left, so this takes the path of an empty file.
            saveBytes ("byte-order-mark-only", "\xef\xbb\xbf");

            save ("wrong-kinds", "{\"genre\": [1], \"tags\": \"a, b,,c\", \"bars\": \"4\", \"runtimeLaneOrder\": [1, null, \"x\"],"
                                 " \"laneLayout\": [5, {\"laneId\": 1}, {\"laneId\": \"x\", \"bindingKind\": \"unbacked\", \"trackType\": \"Snare\"}],"
                                 " \"designerLaneLayout\": {}, \"referenceProject\": []}");
        }
    } // namespace

    TEST (StyleLabMetadataCorpus, SeedInputsReplayThroughTheFuzzEntry)
    {
        // Rewriting comes first so that the replay reads the new files. A failed assertion in the
        // helper returns from the helper alone, and the replay still runs.
        if (juce::SystemStats::getEnvironmentVariable ("VORK_REWRITE_STYLELAB_CORPUS", {}) == "1")
            rewriteCorpus();

        test::replayCorpus (corpusFolder(), fuzz::runReferenceMetadataInput);
    }
} // namespace dsg
