/*
 * Checks the grid editor against a project that its owner keeps. The tests change the fixture's
 * project, call reload to hand it over, then drive the grid by direct calls or by press, drag and
 * release, and read what it reports from lastNotes and reports. The first half covers rows,
 * heights, zoom, snapping, hits and lane view state. The second half hands in new project copies,
 * even in the middle of a gesture, and checks that neither the copy's changes nor the user's edit
 * get lost.
 */
#include "ui/editors/GridTestSupport.h"

#include "io/midi/MidiFileExport.h"
#include "processor/PlaybackEvents.h"

using namespace dsg;
using namespace dsg::test;

namespace
{
    using GridEditor = GridFixture;

    const juce::String hats = laneOf (LaneType::HiHat);
    const juce::String hatAccent = laneOf (LaneType::HatFX);
    const juce::String openHats = laneOf (LaneType::OpenHat);
    const juce::String snares = laneOf (LaneType::Snare);
    const juce::String kicks = laneOf (LaneType::Kick);
    const juce::String sub808 = laneOf (LaneType::Sub808);

    // x of a note's left edge at the default zoom (20 px per step).
    int noteX (int step)
    {
        // Step 4 gives 4 * 20 + 1 = 81, the left edge the hit test below expects.
        return step * 20 + 1;
    }
} // namespace

TEST_F (GridEditor, RowsFollowTheLayoutWithoutThe808Lane)
{
    const auto& rows = grid.getDisplayLaneIds();
    ASSERT_EQ (rows.size(), 10u);
    EXPECT_EQ (rows[0], hats);
    EXPECT_EQ (rows[1], hatAccent);
    EXPECT_EQ (grid.getLaneRowIndex (sub808), -1);
    EXPECT_FALSE (grid.isLaneEditable (sub808));

    EXPECT_EQ (grid.getLaneRowBounds (3), juce::Rectangle<int> (0, 24 + 90, 1400, 30));
    EXPECT_EQ (grid.getLaneRowAtY (23), -1);
    // A row covers its top pixel but not the one after its last: 24 to 53 is row 0 and 54 starts
    // row 1. With ten rows of 30 px the rows end just before 24 + 300 = 324.
    EXPECT_EQ (grid.getLaneRowAtY (24), 0);
    EXPECT_EQ (grid.getLaneRowAtY (53), 0);
    EXPECT_EQ (grid.getLaneRowAtY (54), 1);
    EXPECT_EQ (grid.getLaneRowAtY (24 + 300), -1); // below the last row

    // A current lane that names the 808 lane resolves to the first row's lane, and notes cannot go in.
    grid.setSelectedLane (sub808);
    EXPECT_EQ (grid.getCurrentLaneId(), hats);
    EXPECT_FALSE (grid.insertNoteAt (sub808, 0));
}

TEST_F (GridEditor, PinnedLanesComeFirstUntilTheyLeaveTheLayout)
{
    // Passing nullopt toggles, so this pins the lane, and true says that something changed.
    EXPECT_TRUE (grid.setLanePinned (snares, std::nullopt));
    EXPECT_EQ (grid.getDisplayLaneIds()[0], snares);
    EXPECT_EQ (grid.getDisplayLaneIds()[1], hats);

    project.runtimeLaneProfile.findLane (snares)->isVisibleInEditor = false;
    reload();
    // Hiding the lane removes the pin itself, not just its effect, which is why showing the lane
    // again leaves it in layout order.
    EXPECT_FALSE (grid.isLanePinned (snares));

    project.runtimeLaneProfile.findLane (snares)->isVisibleInEditor = true;
    reload();
    EXPECT_FALSE (grid.isLanePinned (snares)); // pinning again takes a new request
    EXPECT_EQ (grid.getDisplayLaneIds()[0], hats);
}

TEST_F (GridEditor, LaneHeightsDensitiesAndZoomLimits)
{
    struct Case
    {
        int height, storedHeight, density, collapsedHeight;
    };

    // The heights 26 and 27 show where density 0 turns to 1; 100 and 10 are clamped to 80 and 22.
    // The collapsed heights fit a third of the stored height, kept within 10 to 16: 45 gives 15,
    // 38 gives 12 and 60 gives 16 rather than 20.
    const Case cases[] = {
        { 26, 26, 0, 10 },
        { 27, 27, 1, 10 },
        { 30, 30, 1, 10 },
        { 38, 38, 2, 12 },
        { 45, 45, 2, 15 },
        { 60, 60, 2, 16 },
        { 100, 80, 2, 16 },
        { 10, 22, 0, 10 },
    };

    grid.setLaneCollapsed (snares, true);

    for (const auto& c : cases)
    {
        grid.setLaneHeight (c.height);
        EXPECT_EQ (grid.getLaneHeight(), c.storedHeight) << c.height;
        EXPECT_EQ (grid.getLaneDensity(), c.density) << c.height;
        EXPECT_EQ (grid.getLaneRowHeight (snares), c.collapsedHeight) << c.height;
        EXPECT_EQ (grid.getLaneRowBounds (3).getHeight(), c.collapsedHeight) << c.height;
    }

    grid.setLaneDensity (0);
    EXPECT_EQ (grid.getLaneHeight(), 24);
    grid.setLaneDensity (2);
    EXPECT_EQ (grid.getLaneHeight(), 42);

    grid.setPixelsPerStep (2.0f);
    EXPECT_EQ (grid.getPixelsPerStep(), 4.0f);
    grid.setPixelsPerStep (500.0f);
    EXPECT_EQ (grid.getPixelsPerStep(), 160.0f);
}

TEST_F (GridEditor, PixelsSnapToTheGridExceptInMicro)
{
    // At 20 px a step, 30 px is one and a half steps of 240 ticks, so 360 raw, snapped to 480.
    EXPECT_EQ (grid.pixelToTick (30), 480);
    EXPECT_EQ (grid.pixelToRawTick (30), 360);
    EXPECT_EQ (grid.pixelToTick (-40), 0);
    EXPECT_EQ (grid.pixelToTick (100000), 7679); // the last tick of 2 bars

    grid.setSnapMode (snapmodes::micro);
    EXPECT_EQ (grid.pixelToTick (30), 360);
    EXPECT_EQ (grid.snapTick (365), 480); // Micro snaps pasted positions to the drawn division

    juce::StringArray statuses;
    grid.onStatusText = [&] (const juce::String& text)
    { statuses.add (text); };
    grid.setSnapMode (snapmodes::adaptive);
    // The status is sent for the mode change and again for both zoom changes, even when the
    // division stays 1/8. At exactly 22 px a step it turns to 1/16.
    grid.setPixelsPerStep (21.9f);
    grid.setPixelsPerStep (22.0f);
    EXPECT_EQ (statuses, juce::StringArray ({ "Snap: Adaptive (1/8)", "Snap: Adaptive (1/8)", "Snap: Adaptive (1/16)" }));
}

TEST_F (GridEditor, NotesAreHitThreePixelsAroundTheirBounds)
{
    addNote (project, LaneType::HiHat, 4);
    reload();

    const auto bounds = grid.getNoteBounds ({ hats, 0 });
    ASSERT_TRUE (bounds.has_value());
    EXPECT_EQ (*bounds, juce::Rectangle<int> (81, 26, 17, 26));

    const auto y = rowCentreY (0);
    EXPECT_TRUE (grid.hitTestNoteInLane ({ bounds->getX() - 3, y }, hats).has_value());
    EXPECT_FALSE (grid.hitTestNoteInLane ({ bounds->getX() - 4, y }, hats).has_value());
    EXPECT_FALSE (grid.hitTestNoteInLane ({ bounds->getX(), y }, snares).has_value());
    EXPECT_TRUE (grid.hitTestNote ({ bounds->getX(), y }).has_value());
}

TEST_F (GridEditor, RegionStateWithAndWithoutSelection)
{
    std::vector<GridEditorComponent::EditorRegionState> published;
    grid.onRegionStateChanged = [&] (const GridEditorComponent::EditorRegionState& state)
    { published.push_back (state); };

    addNote (project, LaneType::Snare, 4, 2);
    addNote (project, LaneType::HiHat, 8);
    reload();

    auto state = grid.getRegionState();
    EXPECT_FALSE (state.hasSelection);
    EXPECT_EQ (state.selectionStartTick, 0);
    EXPECT_EQ (state.selectionEndTick, 0);
    // Without a selection the region still names a lane, the current one, with both ticks at 0.
    EXPECT_EQ (state.selectedLaneIds, std::vector<juce::String> { hats });
    EXPECT_EQ (state.currentLaneId, hats);

    grid.selectAllNotes();
    state = grid.getRegionState();
    EXPECT_TRUE (state.hasSelection);
    // The snare starts at step 4, so at 4 * 240 = 960. The hat at step 8 is one step long and ends
    // last, at 9 * 240 = 2160.
    EXPECT_EQ (state.selectionStartTick, 960);
    EXPECT_EQ (state.selectionEndTick, 2160);
    EXPECT_EQ (state.selectedLaneIds, (std::vector<juce::String> { hats, snares })); // row order

    // Drops what was published earlier, so the count below belongs to the loop calls. Repeating
    // the same region must not publish again.
    published.clear();
    grid.setLoopRegion (LoopRegion { 0, 960 });
    grid.setLoopRegion (LoopRegion { 0, 960 });
    ASSERT_EQ (published.size(), 1u);
    EXPECT_TRUE (published[0].loopEnabled);
    EXPECT_EQ (published[0].loopEndTick, 960);
}

TEST_F (GridEditor, LaneViewStateRefusesHiddenLanesAndTogglesWithoutAValue)
{
    EXPECT_FALSE (grid.setLanePinned ("", true));
    EXPECT_FALSE (grid.setLanePinned (sub808, true));
    EXPECT_FALSE (grid.setLaneEditorMuted ("custom:nothing", true));
    // The setters return whether something changed. Toggling mutes the lane, setting true again
    // changes nothing and returns false, and the second toggle unmutes it.
    EXPECT_TRUE (grid.setLaneEditorMuted (kicks, std::nullopt));
    EXPECT_FALSE (grid.setLaneEditorMuted (kicks, true));
    EXPECT_TRUE (grid.setLaneEditorMuted (kicks, std::nullopt));
    EXPECT_FALSE (grid.isLaneEditorMuted (kicks));

    EXPECT_TRUE (grid.setFocusedLane (kicks));
    EXPECT_FALSE (grid.setFocusedLane (kicks));
    // An empty id is refused and does not clear the focus: the nullopt call after it still has a
    // focus to remove and returns true.
    EXPECT_FALSE (grid.setFocusedLane (juce::String()));
    EXPECT_TRUE (grid.setFocusedLane (std::nullopt));

    // Helper lanes: the ghost and hat-accent lanes.
    EXPECT_TRUE (grid.applyAutoCollapse());
    EXPECT_TRUE (grid.isLaneCollapsed (hatAccent));
    EXPECT_TRUE (grid.isLaneCollapsed (laneOf (LaneType::ClapGhost)));
    EXPECT_TRUE (grid.isLaneCollapsed (laneOf (LaneType::GhostKick)));
    EXPECT_FALSE (grid.isLaneCollapsed (snares));
    EXPECT_FALSE (grid.applyAutoCollapse());
}

//==============================================================================
// Fresh copies from the owner

TEST_F (GridEditor, SelectionFollowsItsNotesIntoACopyWithAnotherNoteOrder)
{
    // The processor orders a lane by step and pitch, the grid by step and offset.
    addNote (project, LaneType::HiHat, 2, 1, 100, 42, -10);
    // This note has the lower pitch but the later offset, so sorting by offset puts it second and
    // sorting by pitch puts it first.
    addNote (project, LaneType::HiHat, 2, 1, 100, 36, 0);
    addNote (project, LaneType::HiHat, 6);
    reload();
    gridedit::sortLaneNotes (requireTrack (project, LaneType::HiHat).notes);
    grid.setProject (project);

    grid.selectOnly ({ hats, 0 });
    ASSERT_EQ (gridNotes (LaneType::HiHat)[0].pitch, 42);

    auto reordered = project;
    auto& notes = requireTrack (reordered, LaneType::HiHat).notes;
    std::swap (notes[0], notes[1]);
    grid.setProject (reordered);

    ASSERT_EQ (grid.getSelection().size(), 1u);
    // The selection stores an index, so it has to be moved to the note's new place; otherwise the
    // velocity edit below would hit the note with pitch 36.
    EXPECT_EQ (gridNotes (LaneType::HiHat)[static_cast<size_t> (grid.getSelection()[0].noteIndex)].pitch, 42);

    EXPECT_TRUE (grid.adjustSelectedVelocity (10));
    EXPECT_EQ (lastNotes[hats][1].velocity, 110);
    EXPECT_EQ (lastNotes[hats][0].velocity, 100);
}

TEST_F (GridEditor, AnEditAfterAFreshCopyKeepsTheProcessorsChanges)
{
    addNote (project, LaneType::HiHat, 0);
    reload();

    // The processor's project moved on (a restored state, a bars change, another editor's edit):
    // the owner hands the new copy over before the next edit.
    auto changed = project;
    changed.settings.bars = 4;
    addNote (changed, LaneType::HiHat, 40);
    grid.setProject (changed);

    ASSERT_TRUE (grid.insertNoteAt (hats, 960));
    grid.notifyLaneChanged (hats);

    // The old step 0, the inserted step 4 and step 40 from the new copy: an edit made on the stale
    // copy would report two.
    ASSERT_EQ (lastNotes[hats].size(), 3u);
    EXPECT_EQ (lastNotes[hats][2].step, 40);
}

TEST_F (GridEditor, AFreshCopyInTheMiddleOfAStrokeKeepsBothChanges)
{
    addNote (project, LaneType::Snare, 1);
    reload();

    const auto y = rowCentreY (3);
    // At 20 px a step the stroke starts in step 0 and the first drag jumps to step 2, across the
    // taken step 1.
    press ({ 5, y });
    drag ({ 45, y });

    auto changed = project;
    addNote (changed, LaneType::Snare, 12); // arrived from the processor while the pointer is down
    grid.setProject (changed);

    drag ({ 65, y });
    release ({ 65, y });

    ASSERT_EQ (reports.size(), 1u);
    std::vector<int> steps;
    for (const auto& note : lastNotes[snares])
        steps.push_back (note.step);

    // Steps 0, 2 and 3 were painted (1 was taken), 12 came from the processor.
    EXPECT_EQ (steps, (std::vector<int> { 0, 1, 2, 3, 12 }));
}

TEST_F (GridEditor, AFreshCopyInTheMiddleOfAMoveKeepsBothChanges)
{
    addNote (project, LaneType::Snare, 2);
    addNote (project, LaneType::Snare, 8);
    reload();
    grid.setTool (GridEditorComponent::EditorTool::Select);

    const auto y = rowCentreY (3);
    press ({ noteX (2) + 5, y });
    drag ({ noteX (2) + 45, y }); // two steps right

    auto changed = project;
    requireTrack (changed, LaneType::Snare).notes[1].velocity = 40; // the other note changed meanwhile
    addNote (changed, LaneType::Snare, 14);
    grid.setProject (changed);

    // Two old notes and the new one: the moved note must not appear a second time at its old step.
    EXPECT_EQ (gridNotes (LaneType::Snare).size(), 3u);
    drag ({ noteX (2) + 65, y }); // three steps
    release ({ noteX (2) + 65, y });

    ASSERT_EQ (lastNotes[snares].size(), 3u);
    // The distance counts from the press, not from the last drag: 60 px are three steps, so step 2
    // becomes 5.
    EXPECT_EQ (lastNotes[snares][0].step, 5);
    EXPECT_EQ (lastNotes[snares][1].step, 8);
    EXPECT_EQ (lastNotes[snares][1].velocity, 40);
    EXPECT_EQ (lastNotes[snares][2].step, 14);
}

TEST_F (GridEditor, AReportIsNotChangedByACopyHandedBackDuringTheReport)
{
    addNote (project, LaneType::Snare, 2);
    reload();
    grid.setTool (GridEditorComponent::EditorTool::Select);

    // This owner commits every report at once and hands its project straight back.
    auto owner = project;
    grid.onLaneNotesChanged = [&] (const juce::String& laneId, std::vector<NoteEvent> notes)
    {
        reports.emplace_back (laneId, notes);
        owner.setLaneNotes (*owner.getRuntimeTrackType (laneId), notes);
        // This call re-enters the grid while it is still reporting. After the first of the two
        // reports the owner holds just half of the move, and the grid must still send the second
        // lane as it was moved and not as this copy shows it.
        grid.setProject (owner);
    };

    press ({ noteX (2) + 5, rowCentreY (3) });
    drag ({ noteX (2) + 5, rowCentreY (2) }); // up into the open hats
    release ({ noteX (2) + 5, rowCentreY (2) });

    EXPECT_EQ (reports.size(), 2u);
    EXPECT_EQ (requireTrack (owner, LaneType::OpenHat).notes.size(), 1u);
    EXPECT_TRUE (requireTrack (owner, LaneType::Snare).notes.empty());
    EXPECT_EQ (requireTrack (grid.getProject(), LaneType::OpenHat).notes.size(), 1u);
}

TEST_F (GridEditor, ANoteDrawnInTheHatLanePlaysAndExportsAsAHat)
{
    ASSERT_TRUE (grid.insertNoteAt (hats, 480));
    grid.notifyLaneChanged (hats);
    ASSERT_EQ (lastNotes[hats].size(), 1u);
    EXPECT_EQ (lastNotes[hats][0].pitch, 36); // new notes keep the pitch the grid gives them

    auto committed = project;
    committed.setLaneNotes (LaneType::HiHat, lastNotes[hats]);

    std::vector<PlaybackEvent> events;
    buildPlaybackEvents (committed, 44100.0, events);
    ASSERT_EQ (events.size(), 1u);
    // The event's kind must follow the note's lane; the pitch of 36 has no say in it.
    EXPECT_EQ (events[0].laneKind, LaneType::HiHat);

    const auto file = juce::File::createTempFile ("mid");
    ASSERT_TRUE (exportPatternMidi (committed, file));

    juce::MidiFile midi;
    juce::FileInputStream stream (file);
    ASSERT_TRUE (midi.readFrom (stream));
    file.deleteFile();

    juce::String trackWithTheNote;
    // The name and the notes are separate messages in a track, so a track is read to its end
    // before its name is taken. The pattern plays one note, so one track can match.
    for (int t = 0; t < midi.getNumTracks(); ++t)
    {
        juce::String name;
        auto hasNote = false;

        for (const auto* holder : *midi.getTrack (t))
        {
            if (holder->message.isTrackNameEvent())
                name = holder->message.getTextFromTextMetaEvent();

            hasNote = hasNote || holder->message.isNoteOn();
        }

        if (hasNote)
            trackWithTheNote = name;
    }

    EXPECT_EQ (trackWithTheNote, "HiHat");
}
