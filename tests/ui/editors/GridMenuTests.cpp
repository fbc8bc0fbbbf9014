/*
 * Checks the grid editor's right-click menu from both ends: which items it offers for a place and
 * a selection, and what a chosen id does to notes and lanes. The tests run on GridFixture under
 * the alias GridMenu; those that need notes add them to project and call reload() before driving
 * the grid. Choices go through the shown menu's callback or straight into handleContextMenuResult,
 * whose bool tells whether anything was done. Edited notes are read back from lastNotes by lane
 * id.
 */
#include "ui/MenuTestSupport.h"
#include "ui/editors/GridTestSupport.h"

using namespace dsg;
using namespace dsg::test;

namespace
{
    using GridMenu = GridFixture;

    const juce::String hats = laneOf (LaneType::HiHat);
    const juce::String snares = laneOf (LaneType::Snare);
    const juce::String kicks = laneOf (LaneType::Kick);

    // Steps are 20 px wide, so step 3 gives x 69, the middle of its cell. Rows count from 0 at the
    // top; row 3 is the snare lane and row 5 the kick lane.
    juce::Point<int> overStep (int step, int row)
    {
        return { step * 20 + 9, rowCentreY (row) };
    }
} // namespace

TEST_F (GridMenu, EmptySpaceOffersPasteFillViewSelection)
{
    // The right press also makes the lane under it current, which the last check of this test
    // relies on.
    grid.mouseDown (event (overStep (3, 3), juce::ModifierKeys::rightButtonModifier));
    ASSERT_EQ (grid.menusShown, 1);

    const auto items = itemsOf (grid.lastMenu);
    EXPECT_EQ (textsOf (items), juce::StringArray ({ "Paste", "Fill Notes", "Lane View", "Select By Role", "Select All", "Deselect" }));
    EXPECT_FALSE (find (items, "Paste").enabled);
    EXPECT_TRUE (find (items, "Fill Notes").enabled);
    EXPECT_FALSE (find (items, "Select All").enabled); // no displayed lane has notes
    EXPECT_FALSE (find (items, "Deselect").enabled);

    const auto laneView = itemsOf (*find (items, "Lane View").subMenu);
    EXPECT_EQ (textsOf (laneView),
               juce::StringArray ({ "Compact", "Normal", "Large", "Collapse Lane", "Pin Lane to Top", "Expand All Lanes", "Unpin All Lanes", "Focus This Lane", "Clear Lane Focus", "Mute Lane (Editor Only)", "Clear All Editor Mutes", "Auto-Collapse Helper Lanes", "Apply Auto-Collapse Now", "Strong Bar/Beat Accents", "Group Tint" }));
    EXPECT_TRUE (find (laneView, "Normal").ticked);
    EXPECT_TRUE (find (laneView, "Group Tint").ticked);
    EXPECT_FALSE (find (laneView, "Expand All Lanes").enabled);
    EXPECT_EQ (grid.getCurrentLaneId(), snares);
}

// getContextMenuMode classifies the point and adjusts the selection in the same call: 0 means
// empty space, 1 a single note, 2 a note of a larger selection. It must therefore run before the
// selection is read.
TEST_F (GridMenu, NoteModesDependOnTheSelection)
{
    for (const auto step : { 2, 4, 6 })
        addNote (project, LaneType::Snare, step);
    reload();

    grid.selectOnly ({ snares, 0 });
    grid.toggleNoteSelection ({ snares, 1 });

    // A note outside the selection becomes the selection and offers "Split".
    EXPECT_EQ (grid.getContextMenuMode (overStep (6, 3), snares), 1);
    EXPECT_EQ (grid.getSelection(), (std::vector<NoteRef> { { snares, 2 } }));
    const auto single = itemsOf (grid.buildContextMenu (1, snares));
    EXPECT_EQ (textsOf (single),
               juce::StringArray ({ "Cut", "Copy", "Duplicate", "Repeat x2", "Velocity +10", "Velocity -10", "Nudge Left", "Nudge Right", "Delete", "Split", "Semantic Role", "Select By Role", "Fill Notes", "Lane View", "Create Roll", "Advanced Roll" }));

    // A note of a larger selection keeps it, and there is no "Split".
    grid.selectOnly ({ snares, 0 });
    grid.toggleNoteSelection ({ snares, 1 });
    EXPECT_EQ (grid.getContextMenuMode (overStep (2, 3), snares), 2);
    EXPECT_EQ (grid.getSelection().size(), 2u);
    EXPECT_FALSE (textsOf (itemsOf (grid.buildContextMenu (2, snares))).contains ("Split"));

    EXPECT_EQ (grid.getContextMenuMode (overStep (12, 3), snares), 0);
}

// A divisor is offered only if it splits every selected length into whole steps. Length 1 has
// none, which disables both items and leaves the submenu empty; length 12 gives 2, 3, 4, 6 and 12.
TEST_F (GridMenu, RollItemsFollowTheSelectedLengths)
{
    addNote (project, LaneType::Snare, 0, 1);
    addNote (project, LaneType::Snare, 4, 12);
    reload();

    grid.selectOnly ({ snares, 0 });
    auto menu = grid.buildContextMenu (1, snares);
    auto items = itemsOf (menu);
    EXPECT_FALSE (find (items, "Create Roll").enabled);
    EXPECT_FALSE (find (items, "Advanced Roll").enabled);
    EXPECT_TRUE (itemsOf (*find (items, "Advanced Roll").subMenu).empty());

    grid.selectOnly ({ snares, 1 });
    menu = grid.buildContextMenu (1, snares);
    items = itemsOf (menu);
    EXPECT_TRUE (find (items, "Create Roll").enabled);
    EXPECT_EQ (textsOf (itemsOf (*find (items, "Advanced Roll").subMenu)), juce::StringArray ({ "Divide x2", "Divide x3", "Divide x4", "Divide x6", "Divide x12" }));

    // The divisor travels in the id as an offset from divideBaseId. Dividing the 12 steps from
    // step 4 by 3 gives parts of 4 at steps 4, 8 and 12. With the untouched note at step 0 that
    // makes four notes, and the three parts become the selection.
    EXPECT_TRUE (grid.handleContextMenuResult (GridEditorComponent::divideBaseId + 3, snares, {}));
    ASSERT_EQ (lastNotes[snares].size(), 4u);
    EXPECT_EQ (lastNotes[snares][2].step, 8);
    EXPECT_EQ (lastNotes[snares][2].length, 4);
    EXPECT_EQ (grid.getSelection().size(), 3u);

    // Selected lengths 4 and 8 divide by 2 and 4.
    requireTrack (project, LaneType::Snare).notes = {};
    addNote (project, LaneType::Snare, 0, 4);
    addNote (project, LaneType::Snare, 4, 8);
    reload();
    grid.selectAllNotes();
    EXPECT_EQ (grid.getRollDivisors(), (std::vector<int> { 2, 4 }));
}

TEST_F (GridMenu, FillEveryFourStepsInsideTheLoop)
{
    // At 240 ticks per step the loop runs from step 4 to step 12. Its end is exclusive, so a fill
    // every 4 steps gives 4 and 8 but not 12. The point at step 0 is outside the loop and has no
    // effect.
    grid.setLoopRegion (LoopRegion { 960, 2880 });
    EXPECT_TRUE (grid.handleContextMenuResult (GridEditorComponent::fillBaseId + 4, kicks, overStep (0, 5)));
    EXPECT_EQ (lastNotes[kicks].size(), 2u);
    EXPECT_EQ (lastNotes[kicks][0].step, 4);
    EXPECT_EQ (lastNotes[kicks][1].step, 8);

    // Without a loop the bar under the point is filled; covered ticks are skipped.
    grid.setLoopRegion (std::nullopt);
    // Step 20 is in the second 16-step bar, so steps 16, 20, 24 and 28 join the two notes already
    // there. The same fill again finds all four places covered and returns false.
    EXPECT_TRUE (grid.handleContextMenuResult (GridEditorComponent::fillBaseId + 4, kicks, overStep (20, 5)));
    EXPECT_EQ (lastNotes[kicks].size(), 6u);
    EXPECT_EQ (lastNotes[kicks][2].step, 16);
    EXPECT_FALSE (grid.handleContextMenuResult (GridEditorComponent::fillBaseId + 4, kicks, overStep (20, 5)));
}

TEST_F (GridMenu, ResultsReachTheirOperations)
{
    addNote (project, LaneType::Snare, 2, 1, 100);
    addNote (project, LaneType::HiHat, 4, 1, 100);
    reload();

    // Chosen through the shown menu, after the press made the note the selection.
    grid.mouseDown (event (overStep (2, 3), juce::ModifierKeys::rightButtonModifier));
    grid.lastMenuResult (GridEditorComponent::velocityUpId);
    EXPECT_EQ (lastNotes[snares][0].velocity, 110);

    // The role set here is what lets selectRoleBaseId + 0 below pick the snare note and leave out
    // the hi-hat note.
    EXPECT_TRUE (grid.handleContextMenuResult (GridEditorComponent::roleBaseId + 0, snares, {}));
    EXPECT_EQ (lastNotes[snares][0].semanticRole, "anchor");
    EXPECT_TRUE (grid.handleContextMenuResult (GridEditorComponent::nudgeRightId, snares, {}));
    EXPECT_EQ (lastNotes[snares][0].step, 3);

    EXPECT_TRUE (grid.handleContextMenuResult (GridEditorComponent::selectAllId, std::nullopt, {}));
    EXPECT_EQ (grid.getSelection().size(), 2u);
    EXPECT_TRUE (grid.handleContextMenuResult (GridEditorComponent::selectRoleBaseId + 0, std::nullopt, {}));
    EXPECT_EQ (grid.getSelection(), (std::vector<NoteRef> { { snares, 0 } }));

    EXPECT_TRUE (grid.handleContextMenuResult (GridEditorComponent::focusId, kicks, {}));
    // Focusing the lane that already has the focus changes nothing, so the result is false.
    // unpinAllId does the same once no lane is pinned.
    EXPECT_FALSE (grid.handleContextMenuResult (GridEditorComponent::focusId, kicks, {}));
    EXPECT_TRUE (grid.isFocusedLane (kicks));
    EXPECT_TRUE (grid.handleContextMenuResult (GridEditorComponent::clearFocusId, kicks, {}));
    EXPECT_FALSE (grid.getFocusedLane().has_value());

    EXPECT_TRUE (grid.handleContextMenuResult (GridEditorComponent::largeId, kicks, {}));
    EXPECT_EQ (grid.getLaneHeight(), 42);
    EXPECT_TRUE (grid.handleContextMenuResult (GridEditorComponent::strongAccentsId, kicks, {}));
    EXPECT_TRUE (grid.isStrongBarBeatAccentsOn());
    EXPECT_TRUE (grid.handleContextMenuResult (GridEditorComponent::pinId, kicks, {}));
    EXPECT_EQ (grid.getDisplayLaneIds()[0], kicks);
    EXPECT_TRUE (grid.handleContextMenuResult (GridEditorComponent::unpinAllId, kicks, {}));
    EXPECT_FALSE (grid.handleContextMenuResult (GridEditorComponent::unpinAllId, kicks, {}));

    // Cut works on the selection, still the snare note picked by role, so no lane has to be
    // passed. Paste returns the note to the snare lane.
    EXPECT_TRUE (grid.handleContextMenuResult (GridEditorComponent::cutId, std::nullopt, {}));
    EXPECT_TRUE (lastNotes[snares].empty());
    EXPECT_TRUE (grid.handleContextMenuResult (GridEditorComponent::pasteId, std::nullopt, {}));
    EXPECT_EQ (lastNotes[snares].size(), 1u);

    // JUCE reports 0 for a menu closed without a choice; that and an unknown id must both be
    // turned down.
    EXPECT_FALSE (grid.handleContextMenuResult (0, std::nullopt, {}));
    EXPECT_FALSE (grid.handleContextMenuResult (999, std::nullopt, {}));
}

TEST_F (GridMenu, SplitCutsTheNoteUnderThePointAtItsSnappedTick)
{
    addNote (project, LaneType::Snare, 0, 4);
    reload();

    // x 41 is tick 492, which snaps to 480, the start of step 2. The four-step note becomes parts
    // starting at steps 0 and 2.
    EXPECT_TRUE (grid.handleContextMenuResult (GridEditorComponent::splitId, snares, { 41, rowCentreY (3) }));
    ASSERT_EQ (lastNotes[snares].size(), 2u);
    EXPECT_EQ (lastNotes[snares][1].step, 2);
    EXPECT_FALSE (grid.handleContextMenuResult (GridEditorComponent::splitId, std::nullopt, { 41, rowCentreY (3) }));
}

TEST_F (GridMenu, AChoiceArrivingAfterTheGridIsGoneIsDropped)
{
    auto doomed = std::make_unique<TestGrid>();
    doomed->setSize (600, 300);
    doomed->setProject (project);
    doomed->buildGridContextMenu ({ 30, rowCentreY (0) }, hats);
    // The callback is copied out first because lastMenuResult is a member of the grid and is
    // destroyed with it.
    auto answer = doomed->lastMenuResult;

    doomed.reset();
    answer (GridEditorComponent::selectAllId); // must not touch the deleted grid
    SUCCEED();
}
