/*
 * Checks how a project is turned into the state that the Style Lab edits: names, bar count, tempo
 * range, designer lanes and a summary of the notes. Most tests go through initStyleLabState, then
 * call the helpers for lane order, single lanes and the summary directly to pin their rules. Lanes
 * come from the project's runtime profile when it has some and from a fixed default set when it
 * has none. The last test covers capturing a project into a draft.
 */
#include "library/StyleLabTestSupport.h"

#include "library/StyleLabState.h"
#include "model/CustomLanes.h"

#include <set>

using namespace dsg;

TEST (StyleLabState, InitFillsNamesBarsAndTempoRange)
{
    PatternProject project;
    project.phraseLengthBars = 0;

    struct Case
    {
        int bars, phrase, bpm;
        int wantBars, wantMin, wantMax;
    };

    // The bar count wins when it is above zero, otherwise the phrase length is used, and the
    // result is held to 1..16: 20 gives 16, and 0 with phrase 0 gives 1. The tempo is held to
    // 60..180 before 6 is taken off and added, and the ends are limited again. So 58 first becomes
    // 60 and gives 60..66, not 60..64, and 200 gives 174..180.
    const Case cases[] = {
        { 0, 0, 90, 1, 84, 96 },
        { 20, 0, 200, 16, 174, 180 },
        { 0, 8, 40, 8, 60, 66 },
        { 3, 8, 60, 3, 60, 66 },
        { 16, 1, 180, 16, 174, 180 },
        { 4, 1, 58, 4, 60, 66 },
        { 4, 1, 178, 4, 172, 180 },
    };

    for (const auto& c : cases)
    {
        project.phraseLengthBars = c.phrase;
        // Empty names stand for "not chosen" and must be replaced by the default genre and
        // substyle.
        const auto state = initStyleLabState (project, {}, {}, c.bars, c.bpm);
        EXPECT_EQ (state.genre, "Dust Groove");
        EXPECT_EQ (state.substyle, "Classic");
        EXPECT_EQ (state.bars, c.wantBars) << c.bars << " bars, phrase " << c.phrase;
        EXPECT_EQ (state.tempoMin, c.wantMin) << c.bpm;
        EXPECT_EQ (state.tempoMax, c.wantMax) << c.bpm;
        EXPECT_EQ (state.referencePriority, 50);
    }

    EXPECT_EQ (initStyleLabState (project, "Trap", "DarkTrap", 2, 140).substyle, "DarkTrap");
}

TEST (StyleLabState, ProjectWithoutLanesGetsTheElevenDefaultDesignerLanes)
{
    const PatternProject empty;
    const auto first = initStyleLabState (empty, "Rap", "EastCoast", 2, 90);
    const auto second = initStyleLabState (empty, "Rap", "EastCoast", 2, 90);

    ASSERT_EQ (first.designerLanes.size(), 11u);

    // These arrays are read in parallel by index, so a lane added or moved in one has to be
    // changed in all of them. The type numbers do not follow the lane order: Hat Accent is second
    // but has type 9.
    const char* names[] = { "HiHat", "Hat Accent", "OpenHat", "Snare", "Clap Ghost", "Kick", "Kick Ghost", "Ride", "Cymbal", "Perc", "Sub808" };
    const int types[] = { 0, 9, 1, 2, 3, 4, 5, 6, 7, 8, 10 };
    const char* groups[] = { "Hats", "Hats", "Hats", "Snare", "Snare", "Kick", "Kick", "Texture", "Texture", "Perc", "Bass" };
    const char* dependencies[] = { "", "HiHat", "", "", "Snare", "", "Kick", "", "", "", "Kick" };
    const int priorities[] = { 86, 56, 74, 92, 60, 96, 58, 42, 38, 68, 82 };
    const bool core[] = { true, false, true, true, false, true, false, false, false, true, true };

    std::set<juce::String> ids;

    for (size_t i = 0; i < 11; ++i)
    {
        const auto& lane = first.designerLanes[i];
        EXPECT_EQ (lane.laneName, names[i]);
        EXPECT_EQ (lane.runtimeTrackType, types[i]);
        EXPECT_EQ (lane.groupName, groups[i]);
        EXPECT_EQ (lane.dependencyName, dependencies[i]);
        EXPECT_EQ (lane.generationPriority, priorities[i]);
        EXPECT_EQ (lane.isCore, core[i]);
        EXPECT_TRUE (lane.enabled && lane.isRuntimeRegistryLane);
        EXPECT_EQ (lane.id.length(), 32);
        // containsOnly is also true for an empty string, so the length check above is needed as
        // well.
        EXPECT_TRUE (lane.id.containsOnly ("0123456789abcdef"));
        ids.insert (lane.id);
        // Default lanes get new ids on every call, so an id from one state cannot be used to find
        // a lane in another.
        EXPECT_NE (lane.id, second.designerLanes[i].id);
    }

    EXPECT_EQ (ids.size(), 11u);

    // A type number outside the default set falls back to the Custom group with the middle
    // priority.
    const auto custom = defaultDesignerLaneForType (12);
    EXPECT_EQ (custom.groupName, "Custom");
    EXPECT_EQ (custom.generationPriority, 50);
    EXPECT_TRUE (custom.isCore);
}

TEST (StyleLabState, OrderedRuntimeLanesTakeEachLaneOnce)
{
    auto project = makeDefaultPatternProject();
    ASSERT_TRUE (project.addLane (makeCustomLaneEntry (project, "Shaker")));
    // A reference, not a copy: the edits below show through it, and the address checks compare
    // against the project's own entries.
    const auto& lanes = project.runtimeLaneProfile.lanes;

    // The order names the Kick twice, an unknown id, and leaves out the Snare and the custom lane.
    project.runtimeLaneOrder = { lanes[5].laneId, "nowhere", lanes[5].laneId, lanes[0].laneId };
    project.runtimeLaneProfile.lanes[1].laneId.clear();

    const auto ordered = orderedRuntimeLanes (project);
    // The repeated Kick and the unknown id add nothing, so the count still matches the profile.
    // Lanes 5 and 0 come first as ordered, then the ones left out follow in profile order,
    // including the entry whose id was cleared.
    ASSERT_EQ (ordered.size(), lanes.size());
    EXPECT_EQ (ordered[0], &lanes[5]);
    EXPECT_EQ (ordered[1], &lanes[0]);
    EXPECT_EQ (ordered[2], &lanes[1]);
    EXPECT_EQ (ordered.back(), &lanes.back());

    const auto state = initStyleLabState (project, {}, {}, 2, 90);
    ASSERT_EQ (state.designerLanes.size(), lanes.size());
    EXPECT_EQ (state.designerLanes[0].id, lanes[5].laneId);
    EXPECT_EQ (state.designerLanes[2].id.length(), 32); // the entry without an id gets a new one
    // The custom lane has no built-in type, which is shown by an empty optional and not by a
    // special number.
    EXPECT_FALSE (state.designerLanes.back().runtimeTrackType.has_value());
}

TEST (StyleLabState, DesignerLaneTakesEnabledFromItsTrack)
{
    auto project = makeDefaultPatternProject();
    // A copy, so changing its id and default below leaves the project's profile alone.
    auto entry = project.runtimeLaneProfile.lanes[0];
    project.findTrackByLaneId (entry.laneId)->enabled = false;

    EXPECT_FALSE (designerLaneFromRuntimeEntry (project, entry).enabled);

    // With no track to ask, the entry's enabledByDefault decides, and both of its values are
    // tried.
    entry.laneId = "no-track";
    entry.enabledByDefault = false;
    EXPECT_FALSE (designerLaneFromRuntimeEntry (project, entry).enabled);
    entry.enabledByDefault = true;
    EXPECT_TRUE (designerLaneFromRuntimeEntry (project, entry).enabled);
}

TEST (StyleLabState, NotesSummaryCountsNotesTagsAndLanes)
{
    auto project = stylelabtest::projectWithGroove (2);
    // 16 hats tagged, 6 kicks, 4 snares; the Sub808 lane's drum notes count while its 808 list is empty.
    project.firstTrackOfType (LaneType::Sub808)->notes = { stylelabtest::note (0, 100, 0, "root") };

    // 16 hats, 6 kicks, 4 snares and the one Sub808 note make 27. The 16 hats and that note carry
    // a role, which makes 17 tagged. Lanes are counted whether or not they hold notes.
    EXPECT_EQ (summariseReferenceNotes (project), "27 notes, 17 tagged, 11 lanes");
    EXPECT_EQ (initStyleLabState (project, {}, {}, 2, 90).notesSummary, "27 notes, 17 tagged, 11 lanes");
}

TEST (StyleLabState, CaptureMarksTheDraft)
{
    StyleLabDraftState draft;
    EXPECT_FALSE (draft.hasCapture || draft.hasUnsavedChanges);

    const auto project = stylelabtest::projectWithGroove();
    // Capturing raises both flags at once, so a fresh capture counts as unsaved work.
    captureStyleLabDraft (draft, project);
    EXPECT_TRUE (draft.hasCapture && draft.hasUnsavedChanges);
    EXPECT_EQ (draft.project.tracks.size(), project.tracks.size());
}
