/*
 * Checks how a plugin instance's state travels to bytes and back. Saving turns a parameter tree
 * and a pattern project into one state tree, then into a framed block of XML; loading takes the
 * frame off first, which gives an invalid tree for bytes it refuses, and then builds the project
 * from the tree. The StateHost tests mostly make their own blocks, whole or damaged, while the
 * StateFixtures tests start from stored XML and look at the project it becomes. Each test builds
 * what it needs, so they can run in any order.
 */
#include "processor/HostState.h"

#include "../../fuzz/StateFuzzEntry.h"

#include "model/ProjectTree.h"
#include "model/StateTestProjects.h"
#include "processor/DustgrooveGeneratorAudioProcessor.h"
#include "processor/StateTestEnvelopes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace dsg
{
    namespace
    {
        juce::ValueTree readBlock (const juce::MemoryBlock& block)
        {
            return HostState::readEnvelope (block.getData(), static_cast<int> (block.getSize()));
        }

        // The order matters: the project goes into the tree before the tree is framed, since the
        // block is a finished copy of what the tree held at that moment. The parameter state may
        // be a bare tree, a processor's own or one read back from an earlier save.
        juce::MemoryBlock saveState (const juce::ValueTree& parameterState, const PatternProject& project)
        {
            auto state = HostState::makeStateTree (parameterState);
            HostState::writeProjectIntoStateTree (state, project);
            juce::MemoryBlock block;
            HostState::writeEnvelope (state, block);
            return block;
        }

        // The settings are what the loader is given beside the tree, so a test can see which of
        // them end up in the project. The validity check is an EXPECT because the ASSERT macros
        // return without a value and cannot be used in a function that returns one.
        PatternProject loadFixture (const juce::String& name, const GenerationSettings& settings = {})
        {
            const auto state = readBlock (teststate::fixtureEnvelope (name));
            EXPECT_TRUE (state.isValid()) << name;
            return HostState::loadProjectFromStateTree (state, settings);
        }

        // Gives the first track of the type as a reference into the project, so the project must
        // outlive its use. A temporary project will do only within the same full expression.
        const LaneTrack& trackOfType (const PatternProject& project, int type)
        {
            for (const auto& track : project.tracks)
                if (track.type == type)
                    return track;

            // There is no track to refer to, so the test ends here with an exception instead of
            // reading some other lane.
            throw std::runtime_error ("no track of that type");
        }

        constexpr float eps = 1.0e-5f;
    } // namespace

    // The frame is four bytes of magic, four bytes of length, the text and a closing zero, nine
    // bytes beyond the text. For 100 bytes of text the block has 109, the length field says 100
    // and byte 108 is zero.
    TEST (StateHost, EnvelopeHoldsOneLineOfXmlAndReadsBack)
    {
        DustgrooveGeneratorAudioProcessor processor;
        const auto project = testprojects::makeDenseProject();
        const auto block = saveState (processor.parameters.copyState(), project);

        const auto* bytes = static_cast<const char*> (block.getData());
        // Must stop the test when it fails: the reads below need the header, and the unsigned size
        // less nine would wrap round for a shorter block.
        ASSERT_GT (block.getSize(), 9u);
        EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), teststate::envelopeMagic);
        EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), block.getSize() - 9);
        EXPECT_EQ (bytes[block.getSize() - 1], 0);
        // Starts behind the eight header bytes and reads up to the zero byte, so it needs the
        // terminator checked above.
        const juce::String text (juce::CharPointer_UTF8 (bytes + 8));
        EXPECT_TRUE (text.startsWith ("<?xml"));
        EXPECT_FALSE (text.containsChar ('\n'));

        const auto state = readBlock (block);
        ASSERT_TRUE (state.hasType ("DustgrooveState"));
        EXPECT_EQ (static_cast<int> (state["root_schema_version"]), HostState::rootSchemaVersion);
        EXPECT_TRUE (state.getChildWithProperty ("id", "bpm").isValid());
        EXPECT_EQ (state.getChild (state.getNumChildren() - 1).getType().toString(), "PATTERN_PROJECT");

        // The sixteen-bar preview loop and phrase blocks come back whole, not fitted to two bars.
        const auto restored = HostState::loadProjectFromStateTree (state, project.settings);
        // Comparing the written XML covers every property the project writer stores, without
        // naming them one by one.
        EXPECT_EQ (writePatternProject (restored).toXmlString(), writePatternProject (project).toXmlString());
        EXPECT_EQ (restored.previewLoop->startTick, 9 * ticksPerBar);
    }

    // Saves a state, then saves again from what was read back, as a host does over many sessions.
    // A save that added a project without removing the old one would make the state grow each
    // time.
    TEST (StateHost, SavingARestoredStateKeepsOneProjectChild)
    {
        DustgrooveGeneratorAudioProcessor processor;
        const auto first = readBlock (saveState (processor.parameters.copyState(), testprojects::makeCustomLaneProject()));
        ASSERT_TRUE (first.isValid());

        // After a restore the parameter tree is the restored state, project child included.
        const auto second = readBlock (saveState (first, testprojects::makeSoundStageProject()));
        ASSERT_TRUE (second.isValid());

        int projectChildren = 0;
        for (const auto& child : second)
            projectChildren += child.hasType ("PATTERN_PROJECT") ? 1 : 0;

        EXPECT_EQ (projectChildren, 1);
        // The project also keeps its place as the last child after a second save.
        EXPECT_TRUE (second.getChild (second.getNumChildren() - 1).hasType ("PATTERN_PROJECT"));

        // A restored state with a second, stale project child: the save keeps only the fresh one.
        auto doubled = first.createCopy();
        // A ValueTree is a handle to shared data, so the deep copy keeps the extra child out of
        // the first state.
        doubled.appendChild (writePatternProject (testprojects::makeRepairedDefaultProject()), nullptr);
        const auto third = readBlock (saveState (doubled, testprojects::makeSoundStageProject()));
        ASSERT_TRUE (third.isValid());
        // The lookup returns the first child of that name, so a stale project left ahead of the
        // fresh one would show here.
        EXPECT_EQ (third.getChildWithName ("PATTERN_PROJECT").toXmlString(),
                   writePatternProject (testprojects::makeSoundStageProject()).toXmlString());
        // Written as a number and not as the constant, so a change of the schema version has to be
        // made here too.
        EXPECT_EQ (static_cast<int> (second["root_schema_version"]), 4);
        // The restored kick is found by type but the expected one by position, so this depends on
        // the lane order of the sound stage project.
        EXPECT_EQ (trackOfType (HostState::loadProjectFromStateTree (second, {}), LaneType::Kick).sound.pan,
                   testprojects::makeSoundStageProject().tracks[5].sound.pan);
    }

    TEST (StateHost, UnusableDataReadsAsNothing)
    {
        const auto good = saveState (juce::ValueTree ("PARAMS"), testprojects::makeRepairedDefaultProject());
        // Takes the text out of its frame: eight header bytes in front, and nine fewer in length,
        // so that the closing zero is left out as well.
        const std::string goodText (static_cast<const char*> (good.getData()) + 8, good.getSize() - 9);

        std::string deep;
        // These tags are never closed. A reader that calls itself for each level could run out of
        // stack on them before it finds that out.
        for (int i = 0; i < 100000; ++i)
            deep += "<a>";

        // The entity is defined as itself twice, so expanding it would never end: one reference
        // becomes two, then four, then eight.
        const std::string laughs = R"(<?xml version="1.0"?><!DOCTYPE l [<!ENTITY a "&a;&a;">]><DustgrooveState x="&a;"/>)";

        struct Case
        {
            const char* name;
            juce::MemoryBlock data;
        };

        // Text and length stay good, so the magic alone can be the reason for refusing this block.
        juce::MemoryBlock wrongMagic (good);
        static_cast<char*> (wrongMagic.getData())[0] = 'X';

        // Each row has its own way of being unusable, and its name tells which one failed. In the
        // overlong row the bytes C0 BC carry the bits of 3C, the code of "<", in two bytes where
        // UTF-8 allows one; a lax decoder would see markup there. FF occurs nowhere in UTF-8.
        const Case cases[] {
            { "eight bytes", juce::MemoryBlock (good.getData(), 8) },
            { "wrong magic", wrongMagic },
            { "zero length", teststate::envelopeWithLength (goodText, 0) },
            { "negative length", teststate::envelopeWithLength (goodText, -5) },
            { "truncated xml", teststate::envelope (goodText.substr (0, goodText.size() / 2)) },
            { "no xml", teststate::envelope ("hello") },
            { "other root", teststate::envelope ("<PARAMS><PARAM id=\"bpm\" value=\"100\"/></PARAMS>") },
            { "document type", teststate::envelope (laughs) },
            { "deep nesting", teststate::envelope (deep) },
            { "overlong markup", teststate::envelope ("<DustgrooveState a=\"\xc0\xbc\"/>") },
            { "invalid utf-8", teststate::envelope ("<DustgrooveState a=\"\xff\"/>") },
            { "character data", teststate::envelope ("<DustgrooveState><![CDATA[<x>]]></DustgrooveState>") },
            { "text content", teststate::envelope ("<DustgrooveState>text</DustgrooveState>") },
            { "unterminated comment", teststate::envelope ("<!-- <DustgrooveState/>") },
            { "unknown entity", teststate::envelope ("<DustgrooveState a=\"&foo;\"/>") },
            { "nul character reference", teststate::envelope ("<DustgrooveState a=\"&#0;\"/>") },
            { "name starting with a digit", teststate::envelope ("<DustgrooveState><1a/></DustgrooveState>") },
            { "attribute named twice", teststate::envelope (R"(<DustgrooveState><PARAM id="bars" value="3.0" id="x"/></DustgrooveState>)") },
        };

        EXPECT_FALSE (HostState::readEnvelope (nullptr, 0).isValid());
        // A MemoryBlock has no negative size, so this case has to go to the reader directly.
        EXPECT_FALSE (HostState::readEnvelope (good.getData(), -1).isValid());

        for (const auto& c : cases)
            EXPECT_FALSE (readBlock (c.data).isValid()) << c.name;

        // A length field beyond the data reads the bytes that are there.
        EXPECT_TRUE (readBlock (teststate::envelopeWithLength (goodText, 0x7fffffff)).isValid());
        // The counterpart to the refused references: a named one, a hexadecimal one and a name in
        // capitals are all read.
        EXPECT_TRUE (readBlock (teststate::envelope ("<DustgrooveState a=\"&amp;&#x263a;&LT;\"/>")).isValid());
        // An attribute name may come again in another element; only a repeat within one element is
        // refused.
        EXPECT_TRUE (readBlock (teststate::envelope (R"(<DustgrooveState><PARAM id="a" value="1"/><PARAM id="b" value="1"/></DustgrooveState>)")).isValid());
    }

    TEST (StateHost, NestingUpToSixtyFourLevelsIsReadAndOneLevelDeeperIsRefused)
    {
        // The limit is part of what a stored state may be: pinned here, so that it cannot drift.
        EXPECT_EQ (HostState::maxXmlDepth, 64);

        // The root counts as the first level, so a depth of 64 is the root and 63 nested elements.
        // Every element is closed again, which leaves the depth as the only ground for refusal.
        const auto nested = [] (int depth)
        {
            std::string text = "<DustgrooveState>";
            for (int level = 1; level < depth; ++level)
                text += "<a>";
            for (int level = 1; level < depth; ++level)
                text += "</a>";
            return teststate::envelope (text + "</DustgrooveState>");
        };

        EXPECT_TRUE (readBlock (nested (64)).isValid());
        EXPECT_FALSE (readBlock (nested (65)).isValid());
        EXPECT_FALSE (readBlock (nested (100000)).isValid());
    }

    // The generator has a fixed seed and its raw output is used, which the standard defines
    // exactly, so a failing input number names the same bytes on each run.
    TEST (StateHost, RandomBytesLeaveTheInstanceWhole)
    {
        // For every input: no crash; refused data changes nothing; accepted data gives a repaired project
        // whose saved state restores to the same bytes.
        std::mt19937 random (20240611u);
        const auto good = saveState (juce::ValueTree ("PARAMS"), testprojects::makeRepairedDefaultProject());
        // One round trip object serves all inputs, so whatever an input leaves behind in it meets
        // the next one.
        fuzz::StateRoundTrip roundTrip;
        constexpr int inputs = 200;
        int accepted = 0;

        for (int i = 0; i < inputs; ++i)
        {
            // A fresh copy for each input keeps the damage to the one to eight bytes drawn below;
            // it does not add up over the loop.
            juce::MemoryBlock block (good);
            auto* bytes = static_cast<unsigned char*> (block.getData());
            const auto flips = 1 + random() % 8;

            // Half the inputs get any byte, half the characters that move numbers and markup.
            static constexpr unsigned char markup[] = "0123456789-.e\" <>/x";

            // The place is drawn from the whole block, so magic, length and terminator are hit
            // too. The divisor for the markup leaves out the literal's closing zero: 19 characters
            // in an array of 20.
            for (unsigned f = 0; f < flips; ++f)
                bytes[random() % block.getSize()] = i % 2 == 0 ? static_cast<unsigned char> (random()) : markup[random() % (sizeof (markup) - 1)];

            accepted += readBlock (block).isValid() ? 1 : 0;
            // An empty string means that the round trip found nothing wrong; otherwise its text is
            // shown with the input's number.
            ASSERT_EQ (roundTrip.run (static_cast<const std::uint8_t*> (block.getData()), block.getSize()), juce::String()) << "input " << i;
        }

        // Both kinds of input were seen.
        EXPECT_GT (accepted, 0);
        EXPECT_LT (accepted, inputs);
    }

    TEST (StateHost, NonFiniteParameterValuesAreDropped)
    {
        // The value 1e300 is finite as a double but beyond the range of a float, and is dropped as
        // well. The long exponents do not fit a 32-bit integer: the positive one is dropped like
        // an infinity, the negative one is so small that it reads as zero and stays.
        const auto state = readBlock (teststate::envelope (R"(<DustgrooveState>
            <PARAM id="bpm" value="nan"/><PARAM id="swing_percent" value="1e300"/><PARAM id="seed" value="7"/>
            <PARAM id="bars" value="1e12345678901"/><PARAM id="density_amount" value="1e-12345678901"/>
            </DustgrooveState>)"));
        ASSERT_TRUE (state.isValid());
        EXPECT_FALSE (state.getChildWithProperty ("id", "bpm").hasProperty ("value"));
        EXPECT_FALSE (state.getChildWithProperty ("id", "swing_percent").hasProperty ("value"));
        EXPECT_FALSE (state.getChildWithProperty ("id", "bars").hasProperty ("value"));
        EXPECT_EQ (state.getChildWithProperty ("id", "seed")["value"], juce::var (7.0));
        EXPECT_EQ (state.getChildWithProperty ("id", "density_amount")["value"], juce::var (0.0));
    }

    // The substyle is kept for each genre by index: genre 2 is selected and has substyle 3, while
    // genre 0 stays at 0.
    TEST (StateHost, GenreSelectionFollowsTheRestoredParameters)
    {
        DustgrooveGeneratorAudioProcessor processor;
        const auto state = readBlock (teststate::fixtureEnvelope ("track-state.xml"));
        processor.parameters.replaceState (state);

        const auto selection = HostState::readGenreSelection (processor.parameters);
        EXPECT_EQ (selection.genre, 2);
        EXPECT_EQ (selection.substyleIndices[2], 3);
        EXPECT_EQ (selection.substyleIndices[0], 0);
    }

    // The kit and the snare are checked apart, as each has its own stages: the same equalizer band
    // is raised by 6 dB on the kit and cut by 3 dB on the snare.
    TEST (StateFixtures, MacroOnlySoundKeysRebuildTheStages)
    {
        const auto project = loadFixture ("macro-only-sound.xml");
        const auto& kit = project.globalSound;
        EXPECT_EQ (kit.pan, -0.25f);
        EXPECT_EQ (kit.width, 1.2f);
        EXPECT_TRUE (kit.eq.bands[2].enabled);
        EXPECT_NEAR (kit.eq.bands[2].gainDb, 6.0f, eps);
        EXPECT_TRUE (kit.compressor.enabled);
        EXPECT_NEAR (kit.compressor.ratio, 3.8f, eps);
        EXPECT_TRUE (kit.drumReverb.enabled);
        EXPECT_NEAR (kit.drumReverb.mix, 0.3f, eps);
        EXPECT_NEAR (kit.drumReverb.predelayMs, 20.4f, eps);
        EXPECT_NEAR (kit.gate, 0.1f, eps);
        EXPECT_NEAR (kit.drumTransient.sustain, 0.35f, eps);
        EXPECT_NEAR (kit.drumTransient.gainDb, 6.0f, eps);
        EXPECT_FALSE (kit.monstaFx.enabled);

        const auto& snare = trackOfType (project, LaneType::Snare);
        EXPECT_NEAR (snare.sound.eq.bands[2].gainDb, -3.0f, eps);
        EXPECT_NEAR (snare.sound.compressor.ratio, 5.12f, eps);
        EXPECT_EQ (snare.sound.compressor.character, 1);
        EXPECT_FALSE (snare.sound.drumReverb.enabled);
        ASSERT_EQ (snare.notes.size(), 1u);
        EXPECT_EQ (project.selectedTrackIndex, 3);
        EXPECT_EQ (project.tracks.size(), 11u);
    }

    TEST (StateFixtures, TrackStateFlagsLandOnTheDefaultProject)
    {
        GenerationSettings settings;
        settings.genre = 2;
        const auto project = loadFixture ("track-state.xml", settings);
        EXPECT_EQ (project.settings.genre, 2);
        // Stops here on a wrong count, as the loop below would pass on an empty list without
        // checking anything.
        ASSERT_EQ (project.tracks.size(), 11u);

        for (const auto& track : project.tracks)
        {
            SCOPED_TRACE (track.laneId);
            // Comparing each flag with the lane's type checks both sides at once: the flag is set
            // on its one lane and on no other.
            EXPECT_EQ (track.muted, track.type == LaneType::Snare);
            EXPECT_EQ (track.solo, track.type == LaneType::Kick);
            EXPECT_EQ (track.locked, track.type == LaneType::Sub808);
            // The Sub808 lane must be enabled whatever its default. For the other lanes the type's
            // own entry decides, and it is looked up only for them.
            EXPECT_EQ (track.enabled, track.type == LaneType::Sub808 || getLaneTypeInfo (track.type)->enabledByDefault);
        }
    }

    TEST (StateFixtures, DuplicateLaneIdsBecomeUnique)
    {
        const auto project = loadFixture ("duplicate-lane-ids.xml");
        const auto& lanes = project.runtimeLaneProfile.lanes;
        // The checks below read up to index 4, so a shorter list must end the test.
        ASSERT_EQ (lanes.size(), 5u);
        EXPECT_EQ (lanes[1].laneId, "registry:Kick_dup");
        EXPECT_EQ (lanes[3].laneId, "custom:perc_dup");
        EXPECT_EQ (lanes[4].laneId, "registry:Snare");
        EXPECT_EQ (lanes[4].laneName, "Snare");
        EXPECT_EQ (project.runtimeLaneProfile.genre, "Rap");
        // The renamed lanes stand behind both originals here, although the profile has the renamed
        // kick in second place: the order list and the profile are separate lists that must use
        // the same new names.
        EXPECT_EQ (project.runtimeLaneOrder,
                   (std::vector<juce::String> { "registry:Kick", "custom:perc", "registry:Kick_dup", "custom:perc_dup", "registry:Snare" }));

        ASSERT_EQ (project.tracks.size(), 3u);
        EXPECT_EQ (project.tracks[0].notes[0].step, 0);
        EXPECT_EQ (project.tracks[1].laneId, "registry:Kick_dup");
        // The second kick track keeps its own note at step 3 under the new name, and is not merged
        // with the first, whose note is at step 0.
        EXPECT_EQ (project.tracks[1].notes[0].step, 3);
        EXPECT_EQ (project.tracks[2].notes[0].pitch, 38);
    }

    // The stored track finds its lane by type and takes on that lane's id, while its lock, volume
    // and notes are kept. The project still has its eleven tracks, so the match adds no lane.
    TEST (StateFixtures, TrackMatchedOnlyByType)
    {
        const auto project = loadFixture ("track-by-type.xml");
        ASSERT_EQ (project.tracks.size(), 11u);
        const auto& kick = trackOfType (project, LaneType::Kick);
        EXPECT_EQ (kick.laneId, "registry:Kick");
        EXPECT_TRUE (kick.locked);
        EXPECT_EQ (kick.laneVolume, 0.5f);
        ASSERT_EQ (kick.notes.size(), 2u);
        EXPECT_EQ (kick.notes[1].microOffset, -20);

        for (const auto& track : project.tracks)
            EXPECT_FALSE (track.muted) << track.laneId;
    }

    TEST (StateFixtures, UnknownPropertiesAreIgnored)
    {
        const auto state = readBlock (teststate::fixtureEnvelope ("unknown-properties.xml"));
        const auto project = HostState::loadProjectFromStateTree (state, {});
        EXPECT_EQ (project.generationCounter, 12);
        // The lookup throws when the lane has no entry, so a lost preference fails the test too.
        EXPECT_EQ (project.authoring.trackPreferences.at ("registry:Kick").preferredDensity, 0.75f);
        EXPECT_FALSE (trackOfType (project, LaneType::Snare).muted);

        const auto& hat = trackOfType (project, LaneType::HiHat);
        EXPECT_TRUE (hat.muted);
        ASSERT_EQ (hat.notes.size(), 1u);
        EXPECT_EQ (hat.notes[0].step, 2);
    }
} // namespace dsg
