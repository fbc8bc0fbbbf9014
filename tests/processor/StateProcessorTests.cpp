/*
 * Saves and restores the processor's state and checks what arrives: a full transfer between two
 * instances, blobs that must change nothing, randomly damaged text, and a fixture from before some
 * settings existed. The tests go through getState and setState and mostly look at the result from
 * two sides, the raw parameters and the project snapshot, because a restore has to bring both into
 * line. Whole states are compared as the XML text behind the envelope's header, and a mismatch is
 * cut down to a short excerpt.
 */
#include <gtest/gtest.h>

#include "model/ProjectTree.h"
#include "model/StateTestProjects.h"
#include "processor/HostState.h"
#include "processor/ParameterIds.h"
#include "processor/ParameterLayout.h"
#include "processor/ProcessorTestSupport.h"
#include "processor/StateTestEnvelopes.h"

#include <algorithm>
#include <random>

namespace dsg
{
    namespace
    {
        using test::getState;
        using test::setState;

        // Skips the eight header bytes, four of magic number and four of text length, and reads up
        // to the terminating zero. The block must therefore hold a header and a zero-terminated
        // text.
        juce::String xmlOf (const juce::MemoryBlock& block)
        {
            return juce::String (juce::CharPointer_UTF8 (static_cast<const char*> (block.getData()) + 8));
        }

        // Empty when the texts are equal; otherwise both texts around their first difference.
        std::string firstDifference (const juce::String& first, const juce::String& second)
        {
            constexpr size_t context = 80;
            const auto a = first.toStdString();
            const auto b = second.toStdString();

            if (a == b)
                return {};

            // The search ends at the shorter length, so it never reads past the second text. When
            // one text is the start of the other, the position is the shorter length: "abc"
            // against "abcd" gives 3.
            const auto at = static_cast<size_t> (std::mismatch (a.begin(), a.begin() + static_cast<std::ptrdiff_t> (std::min (a.size(), b.size())), b.begin()).first - a.begin());
            // The test before the subtraction keeps the unsigned value from wrapping near the
            // start. A difference at 200 shows bytes 120 to 279 of both texts, one at 50 shows
            // bytes 0 to 159. The start never exceeds the shorter length, so substr accepts it for
            // both.
            const auto from = at > context ? at - context : 0;
            return a.substr (from, 2 * context) + "\n  vs\n" + b.substr (from, 2 * context);
        }

        float rawParameter (const DustgrooveGeneratorAudioProcessor& processor, const char* id)
        {
            return readRawParameter (processor.parameters, id, -1.0f);
        }
    } // namespace

    TEST (StateProcessor, TwoInstancesExchangeIdenticalState)
    {
        DustgrooveGeneratorAudioProcessor source;
        source.setParameterValue (ParamIDs::bars, 4.0f); // sixteen bars
        source.setParameterValue (ParamIDs::bpm, 123.0f);
        source.setParameterValue (ParamIDs::swingPercent, 64.0f);
        source.setParameterValue (ParamIDs::genre, 2.0f);
        source.setParameterValue (ParamIDs::trapSubstyle, 3.0f);
        source.setParameterValue (ParamIDs::seed, 4711.0f);
        // Not a parameter but a loose property of the state tree, to see that such properties
        // travel too.
        source.parameters.state.setProperty ("ui.leftPanelWidth", 321, nullptr);
        ProcessorTestAccess::setProject (source, testprojects::makeDenseProject());
        source.rescanLaneSamples(); // every lane names the sample it really has, as in a running instance
        const auto saved = getState (source);

        DustgrooveGeneratorAudioProcessor target;
        setState (target, saved);
        const auto resaved = getState (target);
        EXPECT_EQ (firstDifference (xmlOf (resaved), xmlOf (saved)), std::string());

        // Equal texts alone would also pass if both saves dropped the same thing, so the values
        // themselves are checked from here on. The width was set as a number and is compared as
        // text, the form an XML attribute has.
        const auto state = juce::ValueTree::fromXml (xmlOf (resaved));
        EXPECT_EQ (state["ui.leftPanelWidth"].toString(), "321");
        EXPECT_EQ (state.getChild (state.getNumChildren() - 1).getType().toString(), "PATTERN_PROJECT");
        // The lookup by name finds the first such child. That it is also the last one shows that
        // the tree holds a single project.
        EXPECT_EQ (state.getChildWithName ("PATTERN_PROJECT"), state.getChild (state.getNumChildren() - 1));

        // The restored project carries the restored parameters as its settings.
        const auto project = target.getProjectSnapshot();
        EXPECT_EQ (project.settings.bpm, 123.0f);
        // The bars parameter holds a choice, 4, while the settings hold the resulting count, 16;
        // the genre is the same number in both.
        EXPECT_EQ (project.settings.bars, 16);
        EXPECT_EQ (project.settings.genre, 2);
        EXPECT_EQ (project.settings.seed, 4711);
        EXPECT_EQ (project.previewLoop->startTick, 9 * ticksPerBar);
        EXPECT_EQ (project.tracks[0].notes, source.getProjectSnapshot().tracks[0].notes);
    }

    TEST (StateProcessor, UnusableDataLeavesTheInstanceUntouched)
    {
        DustgrooveGeneratorAudioProcessor processor;
        processor.setParameterValue (ParamIDs::bpm, 111.0f);
        const auto before = getState (processor);
        const std::string xml = xmlOf (before).toStdString();

        // Each entry is unusable in its own way: no data, a header without text, a negative
        // length, text cut short under a matching length, a foreign root element, a doctype, and
        // XML without a header. The foreign root carries a bpm of 70, so a reader that took it
        // would show up against the 111 set above.
        const juce::MemoryBlock cases[] {
            juce::MemoryBlock(),
            juce::MemoryBlock (before.getData(), 8),
            teststate::envelopeWithLength (xml, -1),
            teststate::envelope (xml.substr (0, xml.size() - 20)),
            teststate::envelope ("<PARAMS><PARAM id=\"bpm\" value=\"70\"/></PARAMS>"),
            teststate::envelope ("<!DOCTYPE x><DustgrooveState/>"),
            juce::MemoryBlock (xml.data(), xml.size()),
        };

        // All blobs go to the same instance with one comparison at the end, so a change made by
        // any of them is caught unless a later one undoes it.
        for (const auto& data : cases)
            setState (processor, data);

        // Called directly because the case is a null pointer with a size that claims data, which a
        // memory block cannot express.
        processor.setStateInformation (nullptr, 100);
        EXPECT_EQ (firstDifference (xmlOf (getState (processor)), xmlOf (before)), std::string());
        EXPECT_EQ (rawParameter (processor, ParamIDs::bpm), 111.0f);
    }

    TEST (StateProcessor, CorruptStatesAlwaysLeaveARepairedProject)
    {
        DustgrooveGeneratorAudioProcessor processor;
        const auto good = getState (processor);
        // The fixed seed makes a failing round repeat on the next run.
        std::mt19937 random (7u);

        for (int i = 0; i < 150; ++i)
        {
            // Each round damages a new copy of the good state, so damage does not pile up in the
            // data. The processor is kept, so a refused state leaves it with the project of the
            // round before.
            auto block = good;
            auto* bytes = static_cast<unsigned char*> (block.getData());

            // Overwrites up to four bytes, fewer when two hit the same place. Positions start at 8
            // because a broken header would get the state refused before its text is looked at.
            // The 19 characters are digits, number signs and XML marks, so some rounds yield
            // changed numbers in readable XML and others broken markup.
            for (int f = 0; f < 4; ++f)
                bytes[8 + random() % (block.getSize() - 8)] = static_cast<unsigned char> ("0123456789-.e\" <>/x"[random() % 19]);

            setState (processor, block);
            const auto project = processor.getProjectSnapshot();
            // Holds whether the state was taken or refused: one order entry for each lane of the
            // profile, and a selection below the number of tracks.
            ASSERT_EQ (project.runtimeLaneOrder.size(), project.runtimeLaneProfile.lanes.size());
            ASSERT_LT (project.selectedTrackIndex, static_cast<int> (project.tracks.size()));
        }
    }

    TEST (StateProcessor, StartPlayWithDawIsRestoredAndOffInAStateFromBefore)
    {
        DustgrooveGeneratorAudioProcessor source;
        source.setPlayWithHost (true);

        DustgrooveGeneratorAudioProcessor target;
        setState (target, getState (source));
        EXPECT_TRUE (target.isPlayWithHost());

        // A state stored before the setting was: off, also in an instance that had it on.
        setState (target, teststate::fixtureEnvelope ("track-state.xml"));
        EXPECT_FALSE (target.isPlayWithHost());

        // The opposite of the first step: the target is on and the stored value is off. It shows
        // that a stored false is really applied, and the target has to be switched on first
        // because the fixture has just left it off.
        target.setPlayWithHost (true);
        source.setPlayWithHost (false);
        setState (target, getState (source));
        EXPECT_FALSE (target.isPlayWithHost());
    }

    TEST (StateProcessor, OlderTrackStateRestoresParametersAndLaneFlags)
    {
        DustgrooveGeneratorAudioProcessor processor;
        setState (processor, teststate::fixtureEnvelope ("track-state.xml"));

        EXPECT_EQ (rawParameter (processor, ParamIDs::genre), 2.0f);
        EXPECT_EQ (rawParameter (processor, ParamIDs::trapSubstyle), 3.0f);
        EXPECT_EQ (rawParameter (processor, ParamIDs::swingPercent), 61.5f);

        const auto project = processor.getProjectSnapshot();
        EXPECT_EQ (project.settings.genre, 2);
        EXPECT_EQ (project.settings.swingPercent, 61.5f);
        EXPECT_TRUE (project.findTrackForLane (registryLaneId (LaneType::Snare))->muted);
        EXPECT_TRUE (project.findTrackForLane (registryLaneId (LaneType::Kick))->solo);
        // The hi-hat is the counter-check: the flags went to their own lanes and not to all of
        // them.
        EXPECT_FALSE (project.findTrackForLane (registryLaneId (LaneType::HiHat))->muted);

        // The restored genre and substyle count as seen: the sync keeps the restored groove.
        processor.syncGenreSubstyle (false);
        EXPECT_EQ (rawParameter (processor, ParamIDs::swingPercent), 61.5f);
    }
} // namespace dsg
