/*
 * Drives the grid editor with mouse presses, drags, moves and wheel turns, then checks the notes,
 * selection, loop and hover state that result. The tests share GridFixture under the alias
 * GridMouse, and held keys are simulated through keys. In the middle of a stroke the edits are
 * visible through gridNotes, while reports and lastNotes hold what the grid has announced, for
 * most strokes at release. A step is 20 px and 240 ticks, so one pixel is 12 ticks; the
 * coordinates used here build on that.
 */
#include "ui/editors/GridTestSupport.h"

using namespace dsg;
using namespace dsg::test;

namespace
{
    using GridMouse = GridFixture;
    using Tool = GridEditorComponent::EditorTool;

    const juce::String hats = laneOf (LaneType::HiHat);
    const juce::String openHats = laneOf (LaneType::OpenHat);
    const juce::String snares = laneOf (LaneType::Snare);

    constexpr int left = juce::ModifierKeys::leftButtonModifier;
    constexpr int right = juce::ModifierKeys::rightButtonModifier;
    constexpr int shift = juce::ModifierKeys::shiftModifier;
    constexpr int alt = juce::ModifierKeys::altModifier;
    constexpr int ctrl = juce::ModifierKeys::ctrlModifier;

    std::vector<int> stepsOf (const std::vector<NoteEvent>& notes)
    {
        std::vector<int> steps;
        for (const auto& note : notes)
            steps.push_back (note.step);
        return steps;
    }

    // Centre of the note at `step` (default length, 20 px per step).
    int noteCentreX (int step)
    {
        return step * 20 + 9;
    }
} // namespace

TEST_F (GridMouse, PencilStrokePaintsOneNotePerCellAndReportsAtRelease)
{
    const auto y = rowCentreY (3);
    press ({ 5, y });
    // This one event jumps from step 0 to step 2, yet step 1 must be filled too: the cells between
    // two mouse events belong to the stroke.
    drag ({ 45, y });
    drag ({ 65, y });
    drag ({ 45, y }); // back over cells already tried

    EXPECT_TRUE (reports.empty());
    EXPECT_EQ (stepsOf (gridNotes (LaneType::Snare)), (std::vector<int> { 0, 1, 2, 3 }));

    release ({ 45, y });
    ASSERT_EQ (reports.size(), 1u);
    EXPECT_EQ (reports[0].first, snares);
    EXPECT_EQ (reports[0].second.size(), 4u);
    EXPECT_EQ (reports[0].second[0].pitch, 36);
    EXPECT_EQ (reports[0].second[0].velocity, 100);
}

// The pencil follows the pointer from lane to lane. Step 0 goes to Cymbal in row 8; at y 390, past
// the last row, the row is held to Perc and step 1 is painted there.
TEST_F (GridMouse, PencilStrokeLeavingTheRowsDownwardsStaysInTheLastRow)
{
    press ({ 5, rowCentreY (8) });
    drag ({ 25, 390 }); // below the last row (Perc, row 9)
    release ({ 25, 390 });

    EXPECT_EQ (stepsOf (requireTrack (grid.getProject(), LaneType::Cymbal).notes), std::vector<int> { 0 });
    EXPECT_EQ (stepsOf (requireTrack (grid.getProject(), LaneType::Perc).notes), std::vector<int> { 1 });
}

TEST_F (GridMouse, PencilOrErasePressErasesTheNoteUnderThePointerNotItsNeighbour)
{
    for (const auto tool : { Tool::Pencil, Tool::Erase })
    {
        project = emptyProject();
        addNote (project, LaneType::HiHat, 4);
        addNote (project, LaneType::HiHat, 5);
        reload();
        grid.setTool (tool);
        // Both rounds use the same grid, so reports left from the first would break the count of
        // one in the second.
        reports.clear();

        // x 95 is inside the step-4 note; its snapped tick (1200) is the step-5 note's.
        click ({ 95, rowCentreY (0) });

        ASSERT_EQ (reports.size(), 1u);
        EXPECT_EQ (stepsOf (lastNotes[hats]), std::vector<int> { 5 }) << static_cast<int> (tool);
    }
}

TEST_F (GridMouse, EraseStrokeTakesOnlyTheNotesThePointerPassesOver)
{
    addNote (project, LaneType::HiHat, 2);
    addNote (project, LaneType::HiHat, 3);
    addNote (project, LaneType::HiHat, 5);
    reload();
    grid.setTool (Tool::Erase);

    const auto y = rowCentreY (0);
    press ({ 30, y }); // between the notes at steps 1 and 2: nothing there
    // The drag passes step 2 (x 40 to 59) without an event on it, so erasing has to cover the
    // whole path between two events and not just its end points.
    drag ({ 75, y }); // over steps 2 and 3, stopping before step 4
    release ({ 75, y });

    EXPECT_EQ (stepsOf (lastNotes[hats]), std::vector<int> { 5 });
}

// The press fixes the lane. Later rows are ignored and only x counts, so x 5, 25 and 45 give steps
// 0, 1 and 2 in the hi-hat lane.
TEST_F (GridMouse, BrushPaintsOnlyTheLaneItWasPressedIn)
{
    grid.setTool (Tool::Brush);
    press ({ 5, rowCentreY (0) });
    drag ({ 25, rowCentreY (3) });
    drag ({ 45, rowCentreY (5) });
    release ({ 45, rowCentreY (5) });

    EXPECT_EQ (reportedLanes(), std::vector<juce::String> { hats });
    EXPECT_EQ (stepsOf (lastNotes[hats]), (std::vector<int> { 0, 1, 2 }));
}

TEST_F (GridMouse, MarqueeReplacesOrAddsToTheSelection)
{
    for (const auto step : { 2, 6, 10 })
        addNote (project, LaneType::HiHat, step);
    reload();
    grid.setTool (Tool::Select);

    const auto y = rowCentreY (0);
    // y 25 is above the note bodies of row 0, so the press hits empty space and starts a marquee.
    // Dragging to x 60 takes in only the note at step 2 (x 40 to 59).
    press ({ 30, 25 });
    drag ({ 60, y });
    release ({ 60, y });
    ASSERT_EQ (grid.getSelection().size(), 1u);
    EXPECT_EQ (grid.getSelection()[0].noteIndex, 0);

    // With shift the marquee adds to the selection held at the press, here the note at step 2. The
    // result is worked out anew for each drag, so the count goes 2, 1, 2 as the note at step 10
    // enters, leaves and enters again.
    press ({ 190, 25 }, left | shift);
    drag ({ 220, y }, left | shift);
    EXPECT_EQ (grid.getSelection().size(), 2u);
    drag ({ 230, 25 + 1 }, left | shift); // shrinking away from the note gives it up again
    EXPECT_EQ (grid.getSelection().size(), 1u);
    drag ({ 220, y }, left | shift);
    release ({ 220, y });
    EXPECT_EQ (grid.getSelection().size(), 2u);

    press ({ 100, 25 });
    drag ({ 140, y });
    release ({ 140, y });
    ASSERT_EQ (grid.getSelection().size(), 1u);
    EXPECT_EQ (grid.getSelection()[0].noteIndex, 1);
}

// A note moved on its own may change rows: 20 px right and one row up takes it from step 4 in
// Snare to step 5 in OpenHat. The lane it left must be reported too, with an empty list, or a
// listener would keep the old note.
TEST_F (GridMouse, ASingleNoteMovesAcrossLanesAndBothLanesAreReported)
{
    addNote (project, LaneType::Snare, 4);
    reload();
    grid.setTool (Tool::Select);

    press ({ noteCentreX (4), rowCentreY (3) });
    drag ({ noteCentreX (4) + 20, rowCentreY (2) });
    EXPECT_TRUE (reports.empty());
    release ({ noteCentreX (4) + 20, rowCentreY (2) });

    EXPECT_EQ (reportedLanes(), (std::vector<juce::String> { openHats, snares }));
    EXPECT_TRUE (lastNotes[snares].empty());
    EXPECT_EQ (stepsOf (lastNotes[openHats]), std::vector<int> { 5 });
    EXPECT_EQ (grid.getCurrentLaneId(), openHats);
}

// With more than one note selected only the shift in time applies. 40 px is two steps, so 4
// becomes 6 and 6 becomes 8, while the change of row is ignored.
TEST_F (GridMouse, SeveralSelectedNotesKeepTheirLanesAndComeBackWithThePointer)
{
    addNote (project, LaneType::Snare, 4);
    addNote (project, LaneType::HiHat, 6);
    reload();
    grid.setTool (Tool::Select);
    grid.selectAllNotes();

    press ({ noteCentreX (4), rowCentreY (3) });
    drag ({ noteCentreX (4) + 40, rowCentreY (2) });
    EXPECT_EQ (stepsOf (gridNotes (LaneType::Snare)), std::vector<int> { 6 });
    EXPECT_EQ (stepsOf (gridNotes (LaneType::HiHat)), std::vector<int> { 8 });

    drag ({ noteCentreX (4), rowCentreY (3) }); // back to the press point
    release ({ noteCentreX (4), rowCentreY (3) });

    EXPECT_EQ (stepsOf (lastNotes[snares]), std::vector<int> { 4 });
    EXPECT_EQ (stepsOf (lastNotes[hats]), std::vector<int> { 6 });
    EXPECT_EQ (grid.getSelection().size(), 2u);
}

TEST_F (GridMouse, AltDragShiftsMicroOffsetsFiveTicksPerPixel)
{
    addNote (project, LaneType::HiHat, 4);
    // The last argument is the starting micro offset. A shift of 50 would take this note to 150,
    // past the limit of 120.
    addNote (project, LaneType::HiHat, 8, 1, 100, 36, 100);
    reload();
    grid.selectAllNotes();

    press ({ noteCentreX (4), rowCentreY (0) }, left | alt);
    drag ({ noteCentreX (4) + 10, rowCentreY (0) }, left | alt);
    EXPECT_EQ (gridNotes (LaneType::HiHat)[0].microOffset, 50);
    EXPECT_EQ (gridNotes (LaneType::HiHat)[1].microOffset, 120); // clamped at half a step

    // Back at the press point the second note must read 100 again. Offsets are thus worked out
    // from their values at the press; taking 50 off the clamped 120 would leave 70.
    drag ({ noteCentreX (4), rowCentreY (0) }, left | alt);
    release ({ noteCentreX (4), rowCentreY (0) });
    EXPECT_EQ (lastNotes[hats][0].microOffset, 0);
    EXPECT_EQ (lastNotes[hats][1].microOffset, 100);
}

TEST_F (GridMouse, RulerClickMovesTheCursorAndADragSetsASnappedLoop)
{
    std::vector<int> cursorSteps;
    std::vector<std::optional<LoopRegion>> loops;
    grid.onCursorStepChanged = [&] (int step)
    { cursorSteps.push_back (step); };
    grid.onLoopRegionChanged = [&] (std::optional<LoopRegion> loop)
    { loops.push_back (loop); };

    // x 101 is tick 1212, which snaps to 1200, step 5. The 4 px of movement are 48 ticks, well
    // under the 240 of a step.
    press ({ 101, 10 });
    drag ({ 105, 10 }); // less than one snap step: still a click
    release ({ 105, 10 });
    EXPECT_EQ (cursorSteps, std::vector<int> { 5 });
    EXPECT_TRUE (loops.empty());
    EXPECT_EQ (grid.getRegionState().cursorTick, 1200);

    // x 41 is tick 492 and snaps to 480. The far end is held to 7679, one tick before step 32,
    // since 32 times 240 is 7680. A loop drag leaves the cursor alone, so cursorSteps does not
    // grow.
    press ({ 41, 10 });
    drag ({ 99, 10 });
    drag ({ 100000, 10 });
    release ({ 100000, 10 });
    EXPECT_EQ (cursorSteps.size(), 1u);
    ASSERT_FALSE (loops.empty());
    ASSERT_TRUE (loops.back().has_value());
    EXPECT_EQ (loops.back()->startTick, 480);
    EXPECT_EQ (loops.back()->endTick, 7679);
    EXPECT_TRUE (grid.getRegionState().loopEnabled);

    // Right-clicking the ruler offers "Clear Loop Region".
    press ({ 41, 10 }, right);
    ASSERT_EQ (grid.menusShown, 1);
    juce::PopupMenu::MenuItemIterator items (grid.lastMenu);
    ASSERT_TRUE (items.next());
    EXPECT_EQ (items.getItem().text, "Clear Loop Region");
    EXPECT_TRUE (items.getItem().isEnabled);
    grid.lastMenuResult (GridEditorComponent::clearLoopId);
    EXPECT_FALSE (grid.getLoopRegion().has_value());
    EXPECT_FALSE (loops.back().has_value());
}

TEST_F (GridMouse, ShiftRResizesFromTheEdgeHandleOfARightPress)
{
    addNote (project, LaneType::HiHat, 4, 2);
    reload();

    keys.keysDown = { 'r' };
    keys.modifiers = shift;

    // The note spans x 81..119; the handle is a quarter of its width, at least 9 px.
    press ({ 115, rowCentreY (0) }, right | shift);
    EXPECT_EQ (grid.getDragMode(), GridEditorComponent::GridDragMode::Resize);
    EXPECT_EQ (grid.menusShown, 0);

    // 40 px adds two steps, so the length grows from 2 to 4 and the note now ends near x 159. That
    // puts x 120 in its middle, clear of both handles.
    drag ({ 155, rowCentreY (0) }, right | shift);
    release ({ 155, rowCentreY (0) });
    EXPECT_EQ (lastNotes[hats][0].length, 4);

    // In the middle of the note, or without the keys, a right press opens the menu.
    press ({ 120, rowCentreY (0) }, right | shift);
    EXPECT_EQ (grid.menusShown, 1);
    keys.keysDown.clear();
    press ({ 81, rowCentreY (0) }, right | shift);
    EXPECT_EQ (grid.menusShown, 2);
}

// The pointer's height sets one value for all selected notes, with 127 at the top of the row.
// Positions far below it, such as y 200, are held at 1 and never reach 0.
TEST_F (GridMouse, VelocityDragSetsTheVelocityFromTheRowHeight)
{
    addNote (project, LaneType::HiHat, 4);
    addNote (project, LaneType::HiHat, 6);
    reload();
    grid.selectAllNotes();
    keys.keysDown = { 'V' };

    press ({ noteCentreX (4), rowCentreY (0) });
    drag ({ noteCentreX (4), 24 });
    EXPECT_EQ (gridNotes (LaneType::HiHat)[0].velocity, 127);
    EXPECT_EQ (gridNotes (LaneType::HiHat)[1].velocity, 127);

    drag ({ noteCentreX (4), 200 });
    release ({ noteCentreX (4), 200 });
    EXPECT_EQ (lastNotes[hats][0].velocity, 1);
    EXPECT_EQ (lastNotes[hats][1].velocity, 1);
}

// Wheel edits have no release, so each turn is reported at once and lastNotes can be read straight
// after it.
TEST_F (GridMouse, WheelEditsOffsetsAndVelocitiesAndAsksForZoom)
{
    addNote (project, LaneType::HiHat, 4, 1, 100);
    reload();
    const juce::Point<int> overNote { noteCentreX (4), rowCentreY (0) };

    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 1.0f;

    // 'V' held, nothing selected: the note under the pointer gains 22 and is selected.
    keys.keysDown = { 'v' };
    grid.mouseWheelMove (event (overNote, 0), wheel);
    EXPECT_EQ (lastNotes[hats][0].velocity, 122);
    EXPECT_EQ (grid.getSelection().size(), 1u);
    keys.keysDown.clear();

    grid.mouseWheelMove (event (overNote, alt), wheel);
    EXPECT_EQ (lastNotes[hats][0].microOffset, 24);

    std::vector<float> zooms;
    grid.onHorizontalZoomRequested = [&] (float amount, juce::Point<int>)
    { zooms.push_back (amount); };
    grid.mouseWheelMove (event (overNote, ctrl), wheel);
    EXPECT_EQ (zooms, std::vector<float> { 1.0f });

    juce::Viewport viewport;
    // Without scroll bars the full 200 px of height shows content, so the furthest scroll position
    // is the content height less 200.
    viewport.setScrollBarsShown (false, false);
    viewport.setSize (300, 200);
    // Passing false keeps the viewport from deleting the grid, which belongs to the fixture.
    viewport.setViewedComponent (&grid, false);
    grid.onHorizontalZoomRequested = nullptr;
    grid.mouseWheelMove (event (overNote, ctrl), wheel); // no callback: still no scrolling
    EXPECT_EQ (viewport.getViewPosition(), juce::Point<int>());

    wheel.deltaY = -1.0f;
    grid.mouseWheelMove (event (overNote, 0), wheel);
    EXPECT_EQ (viewport.getViewPosition(), juce::Point<int> (0, 200)); // 220 px, limited to the content
    viewport.setViewedComponent (nullptr, false);
}

// The cut is made at the press. The drag on to step 3, inside the second part, must neither cut
// again nor add a report.
TEST_F (GridMouse, CutSplitsAtTheSnappedTickAndReportsAtOnce)
{
    addNote (project, LaneType::HiHat, 0, 4);
    reload();
    grid.setTool (Tool::Cut);

    press ({ 41, rowCentreY (0) });
    EXPECT_EQ (reports.size(), 1u);
    EXPECT_EQ (stepsOf (lastNotes[hats]), (std::vector<int> { 0, 2 }));

    drag ({ 61, rowCentreY (0) });
    release ({ 61, rowCentreY (0) });
    EXPECT_EQ (reports.size(), 1u);

    press ({ 300, rowCentreY (0) }); // empty space: nothing
    release ({ 300, rowCentreY (0) });
    EXPECT_EQ (reports.size(), 1u);
}

// Changing the tool ends the stroke as a release would, reporting the notes drawn so far. The real
// release that follows must find nothing left to report.
TEST_F (GridMouse, AToolChangeInTheMiddleOfAStrokeReportsWhatItDrew)
{
    press ({ 5, rowCentreY (0) });
    drag ({ 45, rowCentreY (0) });
    grid.setTool (Tool::Select);

    EXPECT_EQ (grid.getDragMode(), GridEditorComponent::GridDragMode::None);
    EXPECT_EQ (stepsOf (lastNotes[hats]), (std::vector<int> { 0, 1, 2 }));
    release ({ 45, rowCentreY (0) });
    EXPECT_EQ (reports.size(), 1u);
}

TEST_F (GridMouse, HoverTracksNotesEdgesAndEmptyCells)
{
    addNote (project, LaneType::HiHat, 4, 2);
    reload();

    grid.mouseMove (event ({ 30, rowCentreY (0) }, 0));
    EXPECT_FALSE (grid.getHoverNote().has_value());
    EXPECT_EQ (grid.getHoverLaneId(), std::optional<juce::String> (hats));
    // x 30 is tick 360, halfway between steps 1 and 2, and snaps up to 480.
    EXPECT_EQ (grid.getHoverTick(), 480);

    grid.mouseMove (event ({ 115, rowCentreY (0) }, 0));
    EXPECT_TRUE (grid.getHoverNote().has_value());
    // x 115 is on the right handle, but handles count only while shift and R are held; until then
    // the whole note is body.
    EXPECT_EQ (grid.getHoverZone(), GridEditorComponent::bodyZone);

    keys.keysDown = { 'R' };
    keys.modifiers = shift;
    // The move passes 0 for its modifiers, so shift has to come from keys. The handles take about
    // 9 px at each end of x 81 to 119, which puts 115 in the right one and 85 in the left.
    grid.mouseMove (event ({ 115, rowCentreY (0) }, 0));
    EXPECT_EQ (grid.getHoverZone(), GridEditorComponent::rightEdgeZone);
    grid.mouseMove (event ({ 85, rowCentreY (0) }, 0));
    EXPECT_EQ (grid.getHoverZone(), GridEditorComponent::leftEdgeZone);

    grid.mouseExit (event ({ 85, rowCentreY (0) }, 0));
    // Tick 0 is a real place on the grid, so -1 marks that nothing is hovered.
    EXPECT_EQ (grid.getHoverTick(), -1);
    EXPECT_FALSE (grid.getHoverNote().has_value());
}
