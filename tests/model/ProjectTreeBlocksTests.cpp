/*
 * Exercises the authoring and lane layout blocks of the project tree apart from the whole-project
 * reader. Values go through the block writers and back through the readers, or hand-written XML
 * goes straight to the readers, which look for their block as a child of the project node. The
 * readers drop entries they cannot place but keep odd numbers, empty lane ids and repeated order
 * entries, since mending those is the task of the later normalisation.
 */
#include "model/ProjectTree.h"

#include <gtest/gtest.h>

namespace dsg
{
    namespace
    {
        // Text that does not parse gives an invalid tree, which a reader would see as a missing
        // block, so childXml has to be well formed.
        juce::ValueTree projectWith (const juce::String& childXml)
        {
            return juce::ValueTree::fromXml ("<PATTERN_PROJECT>" + childXml + "</PATTERN_PROJECT>");
        }

        // Going through text turns the typed properties into strings, as in a stored state, and
        // attaches a fresh copy, so the caller's child remains without a parent.
        juce::ValueTree projectWith (const juce::ValueTree& child)
        {
            juce::ValueTree project ("PATTERN_PROJECT");
            project.appendChild (juce::ValueTree::fromXml (child.toXmlString()), nullptr);
            return project;
        }
    } // namespace

    // Entries under an empty lane id and lanes without notes are not written. The preferences come
    // out as "a", "b" although "b" was inserted first, because the map is sorted by key.
    TEST (StateAuthoring, WriterSkipsEmptyEntriesAndKeepsMapOrder)
    {
        AuthoringData authoring;
        authoring.trackPreferences["b"] = {};
        authoring.trackPreferences["a"] = { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f };
        authoring.trackPreferences[""] = {};
        authoring.noteMetadata["lane"] = { { 4, -10, 38, 2, true, true, 80 } };
        authoring.noteMetadata["empty"] = {};
        authoring.noteMetadata[""] = { {} };
        // The writer asks only for a positive length: 3840..3840 is skipped while -5..100 is
        // written. The reader also refuses a negative start, so just the intro block survives the
        // round trip, with its role trimmed.
        authoring.phraseBlocks = { { 3840, 3840, "none" }, { 0, 3840, " intro " }, { -5, 100, "negative" } };

        const auto tree = writeAuthoringTree (authoring);
        ASSERT_EQ (tree.getNumChildren(), 3);
        const auto preferences = tree.getChild (0);
        ASSERT_EQ (preferences.getNumChildren(), 2);
        EXPECT_EQ (preferences.getChild (0)["lane_id"].toString(), "a");
        EXPECT_EQ (tree.getChild (1).getNumChildren(), 1);
        EXPECT_EQ (tree.getChild (2).getNumChildren(), 2); // the reader drops the negative block

        const auto restored = readAuthoringTree (projectWith (tree));
        ASSERT_EQ (restored.trackPreferences.size(), 2u);
        EXPECT_EQ (restored.trackPreferences.at ("a").fillAggressiveness, 0.6f);
        ASSERT_EQ (restored.noteMetadata.at ("lane").size(), 1u);
        EXPECT_EQ (restored.noteMetadata.at ("lane")[0].importanceWeight, 80);
        EXPECT_TRUE (restored.noteMetadata.at ("lane")[0].anchorLocked);
        ASSERT_EQ (restored.phraseBlocks.size(), 1u);
        EXPECT_EQ (restored.phraseBlocks[0].role, "intro");
        EXPECT_EQ (restored.phraseBlocks[0].endTick, 3840);

        // Empty data still produces the three group nodes, and both these and a project without
        // the block read back as empty data.
        const auto empty = writeAuthoringTree ({});
        EXPECT_EQ (empty.getNumChildren(), 3);
        EXPECT_TRUE (readAuthoringTree (projectWith (empty)).trackPreferences.empty());
        EXPECT_TRUE (readAuthoringTree (juce::ValueTree ("PATTERN_PROJECT")).phraseBlocks.empty());
    }

    // Ids are trimmed before they are judged, so "   " is skipped and " k " becomes "k". A
    // repeated preference replaces the earlier one, whereas repeated note metadata for a lane is
    // appended in document order. Nodes of another kind inside a group are passed over.
    TEST (StateAuthoring, ReaderTakesDefaultsAndTheLastPreferenceWins)
    {
        const auto authoring = readAuthoringTree (projectWith (R"(
            <AUTHORING>
              <TRACK_PREFERENCES>
                <TRACK_PREFERENCE lane_id="   "/>
                <TRACK_PREFERENCE lane_id=" k "/>
                <TRACK_PREFERENCE lane_id="s" preferred_density="0.1"/>
                <TRACK_PREFERENCE lane_id="s" preferred_density="3"/>
                <NOTE_AUTHORING lane_id="foreign"/>
              </TRACK_PREFERENCES>
              <NOTE_METADATA>
                <LANE_NOTE_METADATA lane_id="x"><NOTE_AUTHORING/></LANE_NOTE_METADATA>
                <LANE_NOTE_METADATA lane_id="x"><NOTE_AUTHORING step="9"/></LANE_NOTE_METADATA>
                <LANE_NOTE_METADATA lane_id="bare"/>
              </NOTE_METADATA>
              <PHRASE_BLOCKS><PHRASE_BLOCK start_tick="10"/></PHRASE_BLOCKS>
            </AUTHORING>)"));

        ASSERT_EQ (authoring.trackPreferences.size(), 2u);
        const auto& k = authoring.trackPreferences.at ("k");
        // An absent attribute takes its own field's default; there is no common one for the group.
        EXPECT_EQ (k.preferredDensity, 0.5f);
        EXPECT_EQ (k.anchorPreserveRatio, 1.0f);
        EXPECT_EQ (k.allowedSilence, 0.25f);
        EXPECT_EQ (k.humanizeAmount, 0.0f);
        // The reader does not clamp: 3 lies outside the range that normalising later enforces.
        EXPECT_EQ (authoring.trackPreferences.at ("s").preferredDensity, 3.0f);

        const auto& x = authoring.noteMetadata.at ("x");
        ASSERT_EQ (x.size(), 2u);
        EXPECT_EQ (x[0].pitch, 36);
        EXPECT_EQ (x[0].length, 1);
        EXPECT_EQ (x[0].importanceWeight, 50);
        EXPECT_EQ (x[1].step, 9);
        // A lane without notes is kept when read, though the writer would leave it out.
        EXPECT_TRUE (authoring.noteMetadata.at ("bare").empty());
        // The block has a start of 10 but no end_tick, so it has no positive length and is
        // dropped.
        EXPECT_TRUE (authoring.phraseBlocks.empty());
    }

    TEST (StateLaneLayout, EntriesRoundTripWithTheirType)
    {
        RuntimeLaneProfile profile;
        profile.genre = " Rap";
        profile.substyle = "EastCoast";

        RuntimeLaneLayoutEntry hat;
        hat.laneId = "  registry:HiHat ";
        hat.laneName = "Hats";
        // Type 0 is a real type, so having a type must be tested by the optional holding a value,
        // not by the number being non-zero.
        hat.runtimeTrackType = 0;
        hat.generationPriority = 250;
        hat.defaultMidiNote = -5;

        RuntimeLaneLayoutEntry custom;
        custom.laneId = "custom:shaker";
        custom.isCore = false;

        RuntimeLaneLayoutEntry bass;
        bass.laneId = "registry:Sub808";
        bass.runtimeTrackType = 10;

        profile.lanes = { hat, custom, bass };
        const auto tree = writeRuntimeLaneProfile (profile);
        // The type is stored only when there is one, hence 13 properties for the hat and 12 for
        // the custom lane.
        EXPECT_EQ (tree.getChild (0).getNumProperties(), 13);
        EXPECT_EQ (tree.getChild (1).getNumProperties(), 12);

        const auto restored = readRuntimeLaneProfile (projectWith (tree));
        EXPECT_EQ (restored.genre, " Rap");
        ASSERT_EQ (restored.lanes.size(), 3u);
        // The lane id is trimmed on the way, while the genre above keeps its leading space.
        EXPECT_EQ (restored.lanes[0].laneId, "registry:HiHat");
        EXPECT_EQ (restored.lanes[0].runtimeTrackType, std::optional<int> (0));
        // 250 and -5 come back unchanged; bringing them to 100 and 0 is left to
        // repairLaneRegistry.
        EXPECT_EQ (restored.lanes[0].generationPriority, 250);
        EXPECT_EQ (restored.lanes[0].defaultMidiNote, -5);
        EXPECT_FALSE (restored.lanes[1].runtimeTrackType.has_value());
        EXPECT_FALSE (restored.lanes[1].isCore);
        EXPECT_EQ (restored.lanes[1].capabilities.editorKind, LaneEditorKind::DrumGrid);
        // No capabilities were set on the bass entry. The piano roll editor and the range 24 to 84
        // follow from what the lane is, and a lane without a type falls back to the drum grid.
        EXPECT_EQ (restored.lanes[2].capabilities.editorKind, LaneEditorKind::Sub808PianoRoll);
        EXPECT_EQ (restored.lanes[2].capabilities.minNote, 24);
        EXPECT_EQ (restored.lanes[2].capabilities.maxNote, 84);
    }

    // An entry without attributes is still a lane: it keeps its empty id for the repair to fill
    // and takes the defaults below. Nodes of the wrong kind are ignored in both blocks, even with
    // a valid lane_id.
    TEST (StateLaneLayout, ReadersKeepWhatTheRepairMends)
    {
        const auto project = projectWith (R"(
            <RUNTIME_LANE_PROFILE genre="Trap">
              <RUNTIME_LANE/>
              <RUNTIME_LANE_ORDER_ENTRY lane_id="stray"/>
            </RUNTIME_LANE_PROFILE>
            <RUNTIME_LANE_ORDER>
              <RUNTIME_LANE_ORDER_ENTRY lane_id="a"/>
              <RUNTIME_LANE_ORDER_ENTRY lane_id=""/>
              <RUNTIME_LANE_ORDER_ENTRY lane_id="   "/>
              <RUNTIME_LANE lane_id="stray"/>
              <RUNTIME_LANE_ORDER_ENTRY lane_id="b"/>
              <RUNTIME_LANE_ORDER_ENTRY lane_id="a"/>
            </RUNTIME_LANE_ORDER>)");

        const auto profile = readRuntimeLaneProfile (project);
        EXPECT_EQ (profile.genre, "Trap");
        ASSERT_EQ (profile.lanes.size(), 1u);
        const auto& bare = profile.lanes[0];
        EXPECT_TRUE (bare.laneId.isEmpty());
        EXPECT_EQ (bare.generationPriority, 50);
        EXPECT_TRUE (bare.isCore && bare.isVisibleInEditor && bare.enabledByDefault && bare.supportsDragExport);
        EXPECT_FALSE (bare.isGhostTrack || bare.isRuntimeRegistryLane);
        EXPECT_EQ (bare.defaultMidiNote, 36);
        EXPECT_FALSE (bare.runtimeTrackType.has_value());

        // Blank ids are dropped at once, but the second "a" stays, because removing repeats is
        // done by syncLaneOrder.
        EXPECT_EQ (readRuntimeLaneOrder (project), (std::vector<juce::String> { "a", "b", "a" }));
        EXPECT_TRUE (readRuntimeLaneProfile (juce::ValueTree ("PATTERN_PROJECT")).lanes.empty());
    }
} // namespace dsg
