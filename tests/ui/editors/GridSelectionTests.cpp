/*
 * Drives the editor's selection, nudging, duplication, clipboard, insertion and erasing through
 * the grid of GridFixture. Tests put notes into project, hand them over with reload and then call
 * the grid as a user action would. Results are read from lastNotes, which is keyed by lane, from
 * reports, which must stay empty when an edit changes nothing, or from the grid itself. Since the
 * selection consists of lane and index pairs, much of what is checked is that it still names the
 * right notes after an edit.
 */
#include "ui/editors/GridTestSupport.h"

using namespace dsg;
using namespace dsg::test;

namespace
{
    using GridSelection = GridFixture;

    const juce::String hats = laneOf (LaneType::HiHat);
    const juce::String snares = laneOf (LaneType::Snare);
    const juce::String kicks = laneOf (LaneType::Kick);

    // Gives absolute start ticks in the order the notes are stored, so comparing the result also
    // checks that order.
    std::vector<int> ticksOf (const std::vector<NoteEvent>& notes)
    {
        std::vector<int> ticks;
        for (const auto& note : notes)
            ticks.push_back (note.step * ticksPerStep + note.microOffset);
        return ticks;
    }
} // namespace

TEST_F (GridSelection, PruningDropsStaleAndRepeatedRefsKeepingTheFirst)
{
    addNote (project, LaneType::HiHat, 0);
    addNote (project, LaneType::HiHat, 2);
    reload();

    grid.selectOnly ({ hats, 1 });
    grid.toggleNoteSelection ({ hats, 0 });
    // Replaces the whole selection, so the ref toggled in before is gone and the next toggle adds
    // it again instead of removing it.
    grid.selectOnly ({ hats, 1 });
    grid.toggleNoteSelection ({ hats, 0 });
    grid.toggleNoteSelection ({ hats, 0 }); // removed again
    EXPECT_EQ (grid.getSelection(), (std::vector<NoteRef> { { hats, 1 } }));

    // The lane has only two notes, so this ref is stale. Pruning has to clear the anchor as well,
    // or it would go on naming a note that does not exist.
    grid.selectOnly ({ hats, 7 });
    grid.pruneSelection();
    EXPECT_TRUE (grid.getSelection().empty());
    EXPECT_FALSE (grid.getAnchorNote().has_value());
}

TEST_F (GridSelection, MicroNudgesStopAtHalfAStep)
{
    // The note starts 100 ticks late, so the first nudge is cut at 120, half of a 240-tick step.
    // The second has no room left and must neither succeed nor send a report.
    addNote (project, LaneType::HiHat, 4, 1, 100, 36, 100);
    reload();
    grid.selectAllNotes();

    EXPECT_TRUE (grid.nudgeSelectionMicro (1));
    EXPECT_EQ (lastNotes[hats][0].microOffset, 120);

    reports.clear();
    EXPECT_FALSE (grid.nudgeSelectionMicro (1));
    EXPECT_TRUE (reports.empty());
}

TEST_F (GridSelection, NudgesMoveByTheEditStep)
{
    struct Case
    {
        SnapMode mode;
        int direction;
        int expectedTick;
    };

    // The note starts at step 16, which is tick 3840. Micro snaps to single ticks, yet a nudge in
    // that mode still moves a whole step of 240; 1/32 moves half a step.
    const Case cases[] = {
        { snapmodes::quarterTriplet, -1, 3840 - 640 }, // -2 steps and -160 ticks
        { snapmodes::micro, 1, 3840 + 240 },
        { snapmodes::sixteenth, 1, 3840 + 240 },
        { snapmodes::thirtySecond, -1, 3840 - 120 },
    };

    for (const auto& c : cases)
    {
        project = emptyProject();
        addNote (project, LaneType::Snare, 16);
        reload();
        grid.setSnapMode (c.mode);
        grid.selectAllNotes();

        EXPECT_TRUE (grid.nudgeSelection (c.direction));
        // Only the resulting tick is compared, so how it is divided between step and offset is
        // left open.
        EXPECT_EQ (ticksOf (lastNotes[snares]), std::vector<int> { c.expectedTick }) << "mode " << c.mode;
        EXPECT_EQ (grid.getSelection().size(), 1u);
    }
}

TEST_F (GridSelection, RolesAreComparedTrimmedAndInLowerCase)
{
    addNote (project, LaneType::HiHat, 0);
    addNote (project, LaneType::HiHat, 2);
    addNote (project, LaneType::Snare, 4);
    requireTrack (project, LaneType::HiHat).notes[1].semanticRole = "Anchor";
    requireTrack (project, LaneType::Snare).notes[0].semanticRole = " ANCHOR ";
    reload();

    EXPECT_TRUE (grid.selectByRole ("  anCHor "));
    EXPECT_EQ (grid.getSelection(), (std::vector<NoteRef> { { hats, 1 }, { snares, 0 } }));

    // A blank role is refused and leaves the earlier selection of two notes in place.
    EXPECT_FALSE (grid.selectByRole ("   "));
    EXPECT_EQ (grid.getSelection().size(), 2u);

    EXPECT_TRUE (grid.setSelectionRole ("Fill"));
    // The role is stored in lower case, which is why setting "fill" afterwards counts as no
    // change.
    EXPECT_EQ (lastNotes[hats][1].semanticRole, "fill");
    reports.clear();
    EXPECT_FALSE (grid.setSelectionRole ("fill"));
    EXPECT_TRUE (reports.empty());
}

TEST_F (GridSelection, DuplicateTwiceOnFourBarsPlacesCopiesBehindEachOther)
{
    project.settings.bars = 4;
    addNote (project, LaneType::HiHat, 0);
    addNote (project, LaneType::Kick, 12, 4); // ends at the end of the first bar
    reload();
    grid.selectAllNotes();

    // The span runs from tick 0 to the kick's end at (12 + 4) * 240 = 3840, so the copies are
    // shifted by 3840 and 7680. Two notes times two copies make four selected notes, and the
    // cursor ends behind the last copy at 3 * 3840.
    EXPECT_TRUE (grid.duplicateSelection (2));
    EXPECT_EQ (grid.getClipboardStartTick(), 0);
    EXPECT_EQ (grid.getClipboardSpanTicks(), 3840);
    EXPECT_EQ (ticksOf (lastNotes[hats]), (std::vector<int> { 0, 3840, 7680 }));
    EXPECT_EQ (ticksOf (lastNotes[kicks]), (std::vector<int> { 2880, 6720, 10560 }));
    EXPECT_EQ (grid.getSelection().size(), 4u);
    EXPECT_EQ (grid.getCursorTick(), 11520);
    EXPECT_EQ (grid.getCursorStep(), 48);

    // Every selected note is a copy.
    for (const auto& ref : grid.getSelection())
        EXPECT_GE (grid.getProject().findTrackForLane (ref.laneId)->notes[static_cast<size_t> (ref.noteIndex)].step, 16);
}

TEST_F (GridSelection, DuplicatesPastThePatternEndAreLeftOut)
{
    addNote (project, LaneType::HiHat, 0);
    addNote (project, LaneType::HiHat, 15);
    reload();
    grid.selectAllNotes();

    // Two bars: the first copy fits, the second would start at 7680 and is not piled on the last step.
    EXPECT_TRUE (grid.duplicateSelection (2));
    EXPECT_EQ (ticksOf (lastNotes[hats]), (std::vector<int> { 0, 3600, 3840, 7440 }));
    // The cursor is held at the last tick of the two bars, 7680 - 1, which lies in step 31.
    EXPECT_EQ (grid.getCursorTick(), 7679);
    EXPECT_EQ (grid.getCursorStep(), 31);

    // A paste whose later notes run past the end keeps only those that fit.
    grid.selectAllNotes();
    // The four notes now start at 0, 3600, 3840 and 7440. Pasted at 3840, the first two land on
    // 3840 and 7440 and the others at 7680 or later, so two are added and selected.
    ASSERT_TRUE (grid.copySelection (false));
    EXPECT_TRUE (grid.pasteAt (3840, std::nullopt, nullptr, true));
    EXPECT_EQ (lastNotes[hats].size(), 6u);
    EXPECT_EQ (grid.getSelection().size(), 2u);
}

TEST_F (GridSelection, PasteGoesToTheHoveredCellOrTheCursor)
{
    addNote (project, LaneType::HiHat, 0);
    reload();
    grid.selectAllNotes();
    ASSERT_TRUE (grid.copySelection (false));

    // Over empty space of the snare lane at step 6.
    grid.mouseMove (event ({ 125, rowCentreY (3) }, 0));
    EXPECT_TRUE (grid.pasteClipboard());
    EXPECT_EQ (ticksOf (lastNotes[snares]), std::vector<int> { 1440 });
    // Pasting also makes the hovered lane the current one.
    EXPECT_EQ (grid.getCurrentLaneId(), snares);

    // Outside the grid: at the cursor, into the anchor's lane.
    grid.mouseExit (event ({ -10, -10 }, 0));
    grid.selectOnly ({ hats, 0 });
    EXPECT_TRUE (grid.pasteClipboard());
    // The copy lands exactly on the existing note: unlike insertNoteAt, a paste does not refuse an
    // occupied tick.
    EXPECT_EQ (ticksOf (lastNotes[hats]), (std::vector<int> { 0, 0 }));
}

TEST_F (GridSelection, NewNotesAreRefusedInsideExistingOnes)
{
    addNote (project, LaneType::HiHat, 4, 2);
    reload();

    // The note covers ticks 960 up to but not including 1440, so 1439 is still refused and 1440 is
    // free.
    EXPECT_FALSE (grid.insertNoteAt (hats, 960));
    EXPECT_FALSE (grid.insertNoteAt (hats, 1439));
    EXPECT_TRUE (grid.insertNoteAt (hats, 1440));
    EXPECT_FALSE (grid.insertNoteAt (laneOf (LaneType::Sub808), 0));
    EXPECT_FALSE (grid.insertNoteAt ("custom:none", 0));

    // The new note starts after the existing one and so has index 1. Its pitch, velocity and
    // length are the defaults of an insertion.
    const auto& added = gridNotes (LaneType::HiHat)[1];
    EXPECT_EQ (added.pitch, 36);
    EXPECT_EQ (added.velocity, 100);
    EXPECT_EQ (added.length, 1);
}

TEST_F (GridSelection, CopyingOneTickSpanCountsAsOneStep)
{
    addNote (project, LaneType::HiHat, 3);
    addNote (project, LaneType::Snare, 3);
    reload();
    grid.selectAllNotes();

    ASSERT_TRUE (grid.copySelection (false));
    // Both notes share the same start, so the span comes from their length of one step, not from
    // the distance between starts.
    EXPECT_EQ (grid.getClipboardSpanTicks(), 240);
    ASSERT_EQ (grid.getClipboard().size(), 2u);
    EXPECT_EQ (grid.getClipboard()[1].laneOffset, 3); // hats is the anchor row, snares three rows down

    // Passing true cuts: the notes are removed from both lanes after copying.
    ASSERT_TRUE (grid.copySelection (true));
    EXPECT_TRUE (lastNotes[hats].empty());
    EXPECT_TRUE (lastNotes[snares].empty());
    EXPECT_FALSE (grid.copySelection (false)); // nothing selected any more
}

TEST_F (GridSelection, ErasingInAStrokeKeepsTheSelectionOnItsNotes)
{
    addNote (project, LaneType::HiHat, 2);
    addNote (project, LaneType::HiHat, 6, 1, 77);
    reload();
    grid.selectOnly ({ hats, 1 });

    grid.setTool (GridEditorComponent::EditorTool::Erase);
    // This press lies on the note at step 2. Erasing it moves the selected note from index 1 to 0,
    // and velocity 77 proves that the selection moved along.
    click ({ 49, rowCentreY (0) });

    ASSERT_EQ (grid.getSelection().size(), 1u);
    EXPECT_EQ (gridNotes (LaneType::HiHat)[static_cast<size_t> (grid.getSelection()[0].noteIndex)].velocity, 77);
}
