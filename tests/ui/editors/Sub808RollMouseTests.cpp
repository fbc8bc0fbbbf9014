#include "ui/editors/Sub808RollTestSupport.h"

#include "TrackLookup.h"
#include "model/PatternProject.h"

using namespace dsg;
using namespace dsg::test;

namespace
{
    using Sub808RollMouse = RollFixture;
    using Roll = Sub808PianoRollComponent;
    using Tool = Roll::EditorTool;

    constexpr int left = juce::ModifierKeys::leftButtonModifier;
    constexpr int right = juce::ModifierKeys::rightButtonModifier;
    constexpr int shift = juce::ModifierKeys::shiftModifier;
    constexpr int alt = juce::ModifierKeys::altModifier;
    constexpr int ctrl = juce::ModifierKeys::ctrlModifier;

    juce::KeyPress keyOf (int code, int modifiers = 0)
    {
        return juce::KeyPress (code, juce::ModifierKeys (modifiers), 0);
    }

    juce::Point<int> centreOf (const Roll& roll, Roll::HeaderControl control)
    {
        return roll.geometry().headerControlBounds (control).getCentre();
    }
} // namespace

TEST_F (Sub808RollMouse, PencilAddsAndReportsAtOnceBrushReportsTheStrokeOnce)
{
    click (at (3, 48));
    ASSERT_EQ (notes().size(), 1u);
    EXPECT_EQ (notes()[0].step, 3);
    EXPECT_EQ (notes()[0].pitch, 48);
    ASSERT_EQ (reports.size(), 1u); // at the press; the release reports nothing more
    ASSERT_EQ (previews.size(), 1u);
    EXPECT_EQ (previews[0].duration, 240);

    roll.setTool (Tool::Brush);
    press (at (6, 50));
    drag (at (7, 50));
    drag (at (7, 50, 30)); // the same snapped place again
    drag (at (8, 51));
    EXPECT_EQ (notes().size(), 4u);
    EXPECT_EQ (reports.size(), 1u);
    release (at (8, 51));
    ASSERT_EQ (reports.size(), 2u);
    EXPECT_EQ (reports.back().size(), 4u);
    EXPECT_EQ (model().getSelectedIndices(), std::vector<int> { 3 });
}

TEST_F (Sub808RollMouse, RightClickErasesUnlessASelectedNoteOrEmptySpaceOpensTheMenu)
{
    roll.setNotes ({ note808 (0, 40), note808 (4, 40), note808 (8, 40) });

    // Nothing selected: a right press starts an erase stroke, which reports at its release.
    press (at (4, 40), right);
    EXPECT_EQ (roll.getDragMode(), Roll::DragMode::Erase);
    EXPECT_EQ (roll.menusShown, 0);
    EXPECT_EQ (notes().size(), 2u);
    release (at (4, 40));
    EXPECT_EQ (reports.size(), 1u);

    // With a selection, an unselected note under the click is still erased.
    model().selectOnly (0);
    rightClick (at (8, 40));
    EXPECT_EQ (roll.menusShown, 0);
    EXPECT_EQ (notes().size(), 1u);

    // The selection's note or empty space: the menu.
    model().selectOnly (0);
    rightClick (at (0, 40));
    rightClick (at (12, 60));
    EXPECT_EQ (roll.menusShown, 2);
    EXPECT_EQ (notes().size(), 1u);
}

TEST_F (Sub808RollMouse, EraseStrokeSamplesTheWholeDrag)
{
    roll.setNotes ({ note808 (0, 40), note808 (2, 40), note808 (4, 40), note808 (4, 41) });

    press (at (0, 40), right);
    drag (at (5, 40), right); // 100 px: every note on the way is sampled
    release (at (5, 40));

    ASSERT_EQ (notes().size(), 1u);
    EXPECT_EQ (notes()[0].pitch, 41);
    EXPECT_EQ (reports.size(), 1u);
}

TEST_F (Sub808RollMouse, EraseToolLeftClickSelectsAndMoves)
{
    roll.setNotes ({ note808 (2, 40) });
    roll.setTool (Tool::Erase);

    press (at (2, 40));
    EXPECT_EQ (model().getSelectedIndices(), std::vector<int> { 0 });
    EXPECT_EQ (roll.getDragMode(), Roll::DragMode::Move);
    drag (at (4, 40));
    release (at (4, 40));
    EXPECT_EQ (notes()[0].step, 4);
}

TEST_F (Sub808RollMouse, MoveDragSnapsTicksAndStopsAtTheStart)
{
    roll.setNotes ({ note808 (0, 40), note808 (5, 42), note808 (9, 44) });
    model().selectAll();

    // Three steps and a bit to the left on "1/16": three steps earlier; the note at step 0 stays.
    press (at (5, 42));
    drag (at (2, 42, 50));
    release (at (2, 42, 50));

    EXPECT_EQ (notes()[0].step, 0);
    EXPECT_EQ (notes()[1].step, 2);
    EXPECT_EQ (notes()[2].step, 6);
    EXPECT_EQ (reports.size(), 1u);
    EXPECT_EQ (previews.size(), 1u);
}

TEST_F (Sub808RollMouse, VerticalMovesFollowScaleLockUnlessAltIsHeld)
{
    roll.setNotes ({ note808 (0, 60), note808 (4, 63) });
    roll.setLaneScale (0, 0); // C minor
    model().toggleScaleLock();
    model().selectAll();

    press (at (0, 60));
    drag (at (0, 61)); // up one row: C# and E, onto C and Eb
    EXPECT_EQ (notes()[0].pitch, 60);
    EXPECT_EQ (notes()[1].pitch, 63);
    drag (at (0, 62));
    EXPECT_EQ (notes()[0].pitch, 62);
    EXPECT_EQ (notes()[1].pitch, 65);

    // With Alt, exact pitches and ticks.
    drag (at (0, 61, 60), left | alt);
    EXPECT_EQ (notes()[0].pitch, 61);
    EXPECT_EQ (notes()[1].pitch, 64);
    EXPECT_EQ (notes()[0].microOffset, 60);
    release (at (0, 61, 60));
}

TEST_F (Sub808RollMouse, ResizeByTheEdgesKeepsAStep)
{
    roll.setNotes ({ note808 (4, 40, 4) }); // x 157..235
    const auto y = at (0, 40).y;

    // The right edge dragged left of the start: one step remains.
    roll.mouseMove (hoverAt (roll, 233, y));
    ASSERT_EQ (roll.getHoverPart(), Roll::HoverPart::RightEdge);
    press ({ 233, y });
    EXPECT_EQ (roll.getDragMode(), Roll::DragMode::Resize);
    drag ({ 100, y });
    release ({ 100, y });
    EXPECT_EQ (notes()[0].step, 4);
    EXPECT_EQ (notes()[0].length, 1);

    // The left edge dragged past the end: the start stays one step before it.
    roll.setNotes ({ note808 (4, 40, 4) });
    roll.mouseMove (hoverAt (roll, 158, y));
    ASSERT_EQ (roll.getHoverPart(), Roll::HoverPart::LeftEdge);
    press ({ 158, y });
    drag ({ 400, y });
    release ({ 400, y });
    EXPECT_EQ (notes()[0].step, 7);
    EXPECT_EQ (notes()[0].length, 1);

    // The right edge stops at the pattern's end.
    roll.setNotes ({ note808 (28, 40, 2) });
    press ({ 76 + 28 * 20 + 38, y });
    drag ({ 990, y });
    release ({ 990, y });
    EXPECT_EQ (notes()[0].length, 4);
}

TEST_F (Sub808RollMouse, VelocityDragRampsAcrossTwoNotesFromEightPixels)
{
    roll.setNotes ({ note808 (0, 40, 1, 60), note808 (10, 40, 1, 60) });
    model().selectAll();
    keys.keysDown.insert ('V');

    const auto start = at (0, 40);
    press (start);
    ASSERT_EQ (roll.getDragMode(), Roll::DragMode::Velocity);
    EXPECT_EQ (roll.getHudVelocityPercent(), 47);

    // Straight up: every note by the whole drag.
    drag (start + juce::Point<int> (7, -20));
    EXPECT_FALSE (roll.isVelocityRampOn());
    EXPECT_EQ (notes()[0].velocity, 80);
    EXPECT_EQ (notes()[1].velocity, 80);
    EXPECT_EQ (roll.getHudVelocityDelta(), 20);

    // Eight pixels sideways to the right, across both notes: the note at the press changes least.
    const auto end = juce::Point<int> (76 + 10 * 20, start.y - 20); // the second note's left edge
    drag (end);
    EXPECT_TRUE (roll.isVelocityRampOn());
    EXPECT_EQ (notes()[0].velocity, 60);
    EXPECT_EQ (notes()[1].velocity, 80);
    EXPECT_EQ (roll.getHudVelocityPercent(), 55);
    EXPECT_EQ (roll.getHudVelocityDelta(), 10);
    release (end);
    EXPECT_FALSE (roll.isVelocityRampOn());
    EXPECT_EQ (reports.size(), 1u);

    // Over one selected note the change stays uniform.
    model().selectOnly (1);
    press (at (10, 40));
    drag (at (10, 40) + juce::Point<int> (30, -10));
    EXPECT_FALSE (roll.isVelocityRampOn());
    EXPECT_EQ (notes()[1].velocity, 90);
    release (at (10, 40));
}

TEST_F (Sub808RollMouse, VelocityLaneBarsStartAVelocityDrag)
{
    roll.setNotes ({ note808 (2, 40, 1, 127) });
    const auto bar = roll.geometry().velocityBarBounds (notes()[0]);

    press (bar.getCentre(), right);
    EXPECT_EQ (roll.getDragMode(), Roll::DragMode::Velocity);
    EXPECT_EQ (model().getSelectedIndices(), std::vector<int> { 0 });
    drag (bar.getCentre() + juce::Point<int> (0, 40));
    release (bar.getCentre());
    EXPECT_EQ (notes()[0].velocity, 87);

    press ({ 600, bar.getCentreY() }); // no bar there
    EXPECT_EQ (roll.getDragMode(), Roll::DragMode::None);
}

TEST_F (Sub808RollMouse, MarqueeSelectsOverlappedNotesAndAddsWithShift)
{
    roll.setNotes ({ note808 (0, 60), note808 (2, 60), note808 (6, 50), note808 (10, 40) });
    roll.setTool (Tool::Select);

    press (at (1, 62));
    drag (at (7, 49));
    EXPECT_EQ (model().getSelectedIndices(), (std::vector<int> { 1, 2 }));
    EXPECT_EQ (model().getAnchorIndex(), 2);
    EXPECT_FALSE (roll.getMarqueeRect().isEmpty());
    release (at (7, 49));
    EXPECT_EQ (reports.size(), 1u); // a marquee reports too
    EXPECT_TRUE (roll.getMarqueeRect().isEmpty());

    press (at (10, 45), left | shift);
    drag (at (11, 38), left | shift);
    release (at (11, 38));
    EXPECT_EQ (model().getSelectedIndices(), (std::vector<int> { 1, 2, 3 }));

    press (at (20, 70));
    EXPECT_TRUE (model().getSelectedIndices().empty());
    release (at (20, 70));
}

TEST_F (Sub808RollMouse, ShiftClickTogglesAndCutToolSplits)
{
    roll.setNotes ({ note808 (0, 40, 4), note808 (8, 40, 4) });
    roll.setTool (Tool::Select);

    click (at (0, 40));
    click (at (8, 40), left | shift);
    EXPECT_EQ (model().getSelectedIndices(), (std::vector<int> { 0, 1 }));
    click (at (0, 40), left | ctrl);
    EXPECT_EQ (model().getSelectedIndices(), std::vector<int> { 1 });
    EXPECT_EQ (model().getAnchorIndex(), 0);

    roll.setTool (Tool::Cut);
    const auto before = previews.size();
    click (at (2, 40));
    ASSERT_EQ (notes().size(), 3u);
    EXPECT_EQ (notes()[0].length, 2);
    EXPECT_EQ (notes()[1].step, 2);
    EXPECT_EQ (previews.size(), before); // the Cut tool plays nothing
}

TEST_F (Sub808RollMouse, KeysDeleteDuplicateNudgeAndToggleFlags)
{
    roll.setNotes ({ note808 (0, 40), note808 (4, 42) });

    EXPECT_FALSE (roll.keyPressed (keyOf (juce::KeyPress::deleteKey)));
    EXPECT_FALSE (roll.keyPressed (keyOf ('d', ctrl)));
    EXPECT_FALSE (roll.keyPressed (keyOf ('s')));

    model().selectOnly (1);
    EXPECT_FALSE (roll.keyPressed (keyOf ('d', ctrl | shift))); // Ctrl+D exactly
    EXPECT_TRUE (roll.keyPressed (keyOf ('D', ctrl)));
    ASSERT_EQ (notes().size(), 3u);
    EXPECT_EQ (notes()[2].step, 5);

    EXPECT_TRUE (roll.keyPressed (keyOf (juce::KeyPress::rightKey, alt)));
    EXPECT_EQ (notes()[2].step, 6);
    EXPECT_FALSE (roll.keyPressed (keyOf (juce::KeyPress::rightKey, alt | ctrl)));

    setSnap (model(), Sub808EditModel::snapFree);
    EXPECT_TRUE (roll.keyPressed (keyOf (juce::KeyPress::leftKey, alt)));
    EXPECT_EQ (Sub808EditModel::startTickOf (notes()[2]), 6 * 240 - 1);

    EXPECT_TRUE (roll.keyPressed (keyOf ('S')));
    EXPECT_TRUE (roll.keyPressed (keyOf ('l', shift)));
    EXPECT_TRUE (roll.keyPressed (keyOf ('g')));
    EXPECT_FALSE (roll.keyPressed (keyOf ('g', ctrl)));
    EXPECT_TRUE (notes()[2].isSlide && notes()[2].isLegato && notes()[2].glideToNext);

    const auto reported = reports.size();
    EXPECT_TRUE (roll.keyPressed (keyOf (juce::KeyPress::backspaceKey)));
    EXPECT_EQ (notes().size(), 2u);
    EXPECT_EQ (reports.size(), reported + 1);
    EXPECT_FALSE (roll.keyPressed (keyOf ('x')));
}

TEST_F (Sub808RollMouse, HeaderControlsAndTheWheelOverThem)
{
    std::vector<Tool> picked;
    auto hotkeys = 0;
    roll.onToolChanged = [&] (Tool t)
    { picked.push_back (t); };
    roll.onShowHotkeys = [&]
    { ++hotkeys; };

    click (centreOf (roll, Roll::HeaderControl::brush));
    EXPECT_EQ (roll.getTool(), Tool::Brush);
    roll.setTool (Tool::Select);
    EXPECT_EQ (picked, std::vector<Tool> { Tool::Brush });

    click (centreOf (roll, Roll::HeaderControl::lock));
    EXPECT_TRUE (model().isScaleLockOn());
    EXPECT_TRUE (model().isLockChosenByUser());
    click (centreOf (roll, Roll::HeaderControl::kick));
    EXPECT_FALSE (roll.areKickGuidesVisible());
    click (centreOf (roll, Roll::HeaderControl::keys));
    EXPECT_EQ (hotkeys, 1);
    click (centreOf (roll, Roll::HeaderControl::octaveUp));
    EXPECT_EQ (model().getOctave(), 4);

    click (centreOf (roll, Roll::HeaderControl::snap));
    EXPECT_EQ (model().getSnapMode(), Sub808EditModel::snapEighth);
    click (centreOf (roll, Roll::HeaderControl::snap), right);
    click (centreOf (roll, Roll::HeaderControl::snap), right);
    EXPECT_EQ (model().getSnapMode(), Sub808EditModel::snapFree);

    // The wheel over the header: up to the next snap, down to the previous, wrapping.
    roll.mouseWheelMove (hoverAt (roll, 500, 10), wheel (-1.0f));
    EXPECT_EQ (model().getSnapMode(), Sub808EditModel::snapTriplet);
    roll.mouseWheelMove (hoverAt (roll, 500, 10), wheel (1.0f));
    EXPECT_EQ (model().getSnapMode(), Sub808EditModel::snapFree);

    roll.mouseMove (hoverAt (roll, centreOf (roll, Roll::HeaderControl::snap).x, 10));
    EXPECT_EQ (roll.getTooltip(), "Cycle Sub808 time snap.");
    roll.mouseMove (hoverAt (roll, 130, 10));
    EXPECT_TRUE (roll.getTooltip().isEmpty());
    EXPECT_TRUE (reports.empty());
}

TEST_F (Sub808RollMouse, WheelScrollsTheEnclosingViewport)
{
    juce::Viewport viewport;
    viewport.setSize (400, 300);
    viewport.setScrollBarsShown (false, false);
    viewport.setViewedComponent (&roll, false);

    roll.mouseWheelMove (hoverAt (roll, 200, 200), wheel (-1.0f));
    EXPECT_EQ (viewport.getViewPosition(), juce::Point<int> (0, 220));
    roll.mouseWheelMove (hoverAt (roll, 200, 500), wheel (-10.0f));
    EXPECT_EQ (viewport.getViewPositionY(), roll.getHeight() - 300);
    roll.mouseWheelMove (hoverAt (roll, 200, 500), wheel (2.0f, true));
    EXPECT_EQ (viewport.getViewPositionY(), roll.getHeight() - 300 - 240);

    viewport.setViewedComponent (nullptr, false);
}

TEST_F (Sub808RollMouse, ARefreshDuringAGestureCarriesTheGestureOver)
{
    roll.setNotes ({ note808 (0, 40), note808 (4, 44) });
    const auto owner = toSub808Notes (notes());
    model().selectOnly (1);

    press (at (4, 44));
    drag (at (6, 44));
    ASSERT_EQ (notes()[1].step, 6);

    // The owner's unchanged notes leave the drag alone.
    roll.setNotes (owner);
    EXPECT_EQ (notes()[1].step, 6);

    // A change made meanwhile (here a third note) is taken in and the drag goes on over it.
    auto changed = owner;
    changed.push_back (note808 (12, 50));
    roll.setNotes (changed);
    ASSERT_EQ (notes().size(), 3u);
    EXPECT_EQ (notes()[1].step, 6);
    drag (at (7, 44));
    release (at (7, 44));

    ASSERT_EQ (reports.size(), 1u);
    const auto& reported = reports.back();
    ASSERT_EQ (reported.size(), 3u);
    EXPECT_EQ (reported[1].step, 7);
    EXPECT_EQ (reported[2].step, 12);

    // A brush stroke is replayed over a fresh copy.
    roll.setTool (Tool::Brush);
    press (at (20, 60));
    drag (at (21, 60));
    roll.setNotes ({ note808 (30, 30) });
    release (at (21, 60));
    ASSERT_EQ (reports.size(), 2u);
    EXPECT_EQ (reports.back().size(), 3u);
}

TEST_F (Sub808RollMouse, AToolChangeEndsTheGestureAndReportsIt)
{
    roll.setNotes ({ note808 (0, 40) });
    press (at (0, 40));
    drag (at (3, 40));
    roll.setTool (Tool::Brush);
    EXPECT_EQ (roll.getDragMode(), Roll::DragMode::None);
    ASSERT_EQ (reports.size(), 1u);
    EXPECT_EQ (reports.back()[0].step, 3);
    release (at (3, 40));
    EXPECT_EQ (reports.size(), 1u);
}

TEST_F (Sub808RollMouse, TheRollShowsTheLaneAsTheProjectHoldsIt)
{
    // An owner that writes each report into a project and hands the project's notes back.
    auto project = makeDefaultPatternProject();
    project.settings.bars = 2;
    auto& lane = requireTrack (project, LaneType::Sub808);
    lane.enabled = true; // the built-in registry starts the 808 lane switched off
    project.setSub808Notes (LaneType::Sub808, { note808 (0, 36, 1, 100, 90), note808 (0, 40, 1, 100, 30) });

    roll.onNotesChanged = [&] (const std::vector<Sub808NoteEvent>& published)
    {
        reports.push_back (published);
        project.setSub808Notes (LaneType::Sub808, published);
        roll.setNotes (sub808NotesOfTrack (requireTrack (project, LaneType::Sub808)));
    };
    roll.setNotes (lane.sub808Notes);

    // Unlocked: the edit lands in both lists and the roll keeps its selection.
    click (at (6, 45));
    ASSERT_EQ (lane.sub808Notes.size(), 3u);
    EXPECT_EQ (lane.notes.size(), 3u);
    EXPECT_EQ (model().getSelectedIndices().size(), 1u);
    EXPECT_EQ (notes()[(size_t) model().getSelectedIndices()[0]].pitch, 45);

    // Locked: the lane refuses the edit and the roll shows it unchanged.
    lane.locked = true;
    const auto held = toNoteEvents (lane.sub808Notes);
    press (at (6, 45));
    drag (at (9, 47));
    release (at (9, 47));
    EXPECT_EQ (Sub808EditModel::sortedInRollOrder (held), notes());
    EXPECT_EQ (lane.sub808Notes.size(), 3u);
}

// Pencil clicks right of the pattern's end, and late in the last step, repeated in every snap: the
// roll adds one note, on the snap grid, where the project keeps it; further clicks there add nothing.
TEST_F (Sub808RollMouse, ClicksPastTheEndAddOneNoteOnTheLastGridPlace)
{
    auto project = makeDefaultPatternProject();
    project.settings.bars = 2;
    auto& lane = requireTrack (project, LaneType::Sub808);
    lane.enabled = true;

    roll.onNotesChanged = [&] (const std::vector<Sub808NoteEvent>& published)
    {
        reports.push_back (published);
        project.setSub808Notes (LaneType::Sub808, published);
        roll.setNotes (sub808NotesOfTrack (requireTrack (project, LaneType::Sub808)));
    };

    const auto patternEndX = 76 + 2 * 16 * 20;
    ASSERT_GT (roll.getWidth(), patternEndX + 100);

    struct Case
    {
        int snap;
        int lastStart; // the last grid place that starts no later than half a step into step 31
    };

    const Case cases[] = {
        { Sub808EditModel::snapFree, 31 * 240 + 120 },
        { Sub808EditModel::snapSixteenth, 31 * 240 },
        { Sub808EditModel::snapEighth, 30 * 240 },
        { Sub808EditModel::snapQuarter, 28 * 240 },
        { Sub808EditModel::snapTriplet, 94 * 80 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.snap);
        project.setSub808Notes (LaneType::Sub808, {});
        roll.setNotes ({});
        setSnap (model(), c.snap);

        for (const auto x : { patternEndX + 80, patternEndX + 80, patternEndX - 5, patternEndX + 2, patternEndX - 5 })
            click ({ x, at (0, 40).y });

        ASSERT_EQ (lane.sub808Notes.size(), 1u) << "one note, however often the place is clicked";
        const auto& held = lane.sub808Notes.front();
        EXPECT_EQ (Sub808EditModel::startTickOf (toNoteEvent (held)), c.lastStart);
        EXPECT_EQ (c.lastStart % model().getSnapTicks(), 0) << "on the grid";
        EXPECT_EQ (notes(), toNoteEvents (lane.sub808Notes)) << "the roll shows what the project holds";
    }

    // A Brush stroke dragged past the end adds the last step once.
    setSnap (model(), Sub808EditModel::snapSixteenth);
    project.setSub808Notes (LaneType::Sub808, {});
    roll.setNotes ({});
    roll.setTool (Tool::Brush);
    press (at (30, 40));
    for (const auto x : { patternEndX - 5, patternEndX + 20, patternEndX + 200 })
        drag ({ x, at (0, 40).y });
    release ({ patternEndX + 200, at (0, 40).y });

    ASSERT_EQ (lane.sub808Notes.size(), 2u);
    EXPECT_EQ (lane.sub808Notes[0].step, 30);
    EXPECT_EQ (lane.sub808Notes[1].step, 31);
    EXPECT_EQ (lane.sub808Notes[1].microOffset, 0);
}
