/*
 * Replays saved host states through the round trip that the state fuzzer also runs, so that its
 * seeds and its past findings are checked on every ordinary test run. The seed folder can first be
 * rebuilt from projects made in code, from the XML state fixtures and from hand-written envelopes;
 * the findings folder is only read here. One round-trip object serves all inputs of both folders,
 * and the text it returns becomes the message of a failing input.
 */
#include "../../fuzz/StateFuzzEntry.h"
#include "CorpusReplay.h"

#include "model/StateTestProjects.h"
#include "processor/DustgrooveGeneratorAudioProcessor.h"
#include "processor/StateTestEnvelopes.h"

#include <gtest/gtest.h>

namespace dsg
{
    namespace
    {
        juce::File corpusFolder()
        {
            return teststate::fixtureFile ("state-corpus");
        }

        // Inputs the fuzzer found failing, kept as they were found once mended.
        juce::File findingsFolder()
        {
            return teststate::fixtureFile ("state-findings");
        }

        // A saved state of the project; without playWithHost, in the form from before that setting
        // was stored.
        juce::MemoryBlock stateBlob (const PatternProject& project, std::optional<bool> playWithHost = std::nullopt)
        {
            // The parameters come from a newly built processor, so blobs made here differ by
            // project and play-with-host setting, not by parameter values.
            DustgrooveGeneratorAudioProcessor processor;
            auto state = HostState::makeStateTree (processor.parameters.copyState());

            // An absent value must write nothing at all: storing false would give a state that has
            // the setting, which is a different case for the reader.
            if (playWithHost.has_value())
                HostState::writePlayWithHost (state, *playWithHost);

            HostState::writeProjectIntoStateTree (state, project);
            juce::MemoryBlock block;
            HostState::writeEnvelope (state, block);
            return block;
        }

        PatternProject makeShortPattern()
        {
            auto project = makeDefaultPatternProject();
            project.settings.bars = 1;

            // The lane type's table entry is dereferenced unchecked, so each track of the default
            // project needs a type that the table knows.
            for (auto& track : project.tracks)
                track.notes = { testprojects::makeNote (getLaneTypeInfo (track.type)->defaultMidiNote, track.type, 90, -12, "r") };

            project.authoring.phraseBlocks = { { 0, 1920, "a" } };
            project.authoring.noteMetadata["registry:Kick"] = { {} };
            project.previewLoop = PreviewLoopRange { 0, 960 };
            // Runs after all edits by hand, so that the blob holds the project in the form the
            // normaliser leaves.
            normalisePatternProject (project);
            return project;
        }

        // Rewrites the seed corpus of the state fuzzer: saved states, the state fixtures and a few
        // blobs the reader refuses. Run with VORK_REWRITE_STATE_CORPUS=1 on purpose only.
        void rewriteCorpus()
        {
            // The folder is emptied first so that seeds no longer written below do not linger; a
            // file put there by hand is lost as well.
            const auto folder = corpusFolder();
            folder.deleteRecursively();
            folder.createDirectory();

            const auto save = [&folder] (const juce::String& name, const juce::MemoryBlock& block)
            { folder.getChildFile (name + ".state").replaceWithData (block.getData(), block.getSize()); };

            save ("default", stateBlob (testprojects::makeRepairedDefaultProject()));
            save ("custom-lanes", stateBlob (testprojects::makeCustomLaneProject()));
            save ("sound-stages", stateBlob (testprojects::makeSoundStageProject()));
            save ("short-pattern", stateBlob (makeShortPattern()));
            save ("play-with-host", stateBlob (testprojects::makeRepairedDefaultProject(), true));

            // The prefix keeps a fixture from overwriting a seed made in code: default.xml becomes
            // fixture-default.state beside default.state.
            for (const auto& fixture : teststate::fixtureFile ("state").findChildFiles (juce::File::findFiles, false, "*.xml"))
                save ("fixture-" + fixture.getFileNameWithoutExtension(), teststate::fixtureEnvelope (fixture.getFileName()));

            save ("unknown-children", teststate::envelope ("<DustgrooveState><a><b><c/></b></a></DustgrooveState>"));
            save ("refused-doctype", teststate::envelope ("<!DOCTYPE d><DustgrooveState/>"));
        }
    } // namespace

    TEST (StateCorpus, SeedsAndFindingsReplayThroughTheFuzzEntry)
    {
        // Comes before the replay, so a rewritten corpus is checked in the same run.
        if (juce::SystemStats::getEnvironmentVariable ("VORK_REWRITE_STATE_CORPUS", {}) == "1")
            rewriteCorpus();

        fuzz::StateRoundTrip roundTrip;
        const auto roundTripHolds = [&roundTrip] (const std::uint8_t* data, size_t size)
        {
            const auto failure = roundTrip.run (data, size);
            return failure.isEmpty() ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << failure;
        };

        test::replayCorpus (corpusFolder(), roundTripHolds);
        test::replayCorpus (findingsFolder(), roundTripHolds);
    }
} // namespace dsg
