/*
 * Checks which items the roll's menus offer in a given state and what each chosen id does to the
 * notes, the lane settings or the guide key and scale. A test opens a menu with a click or builds
 * it directly, reads its items, then answers through lastMenuResult or handleMenuResult as a
 * user's choice would. Note changes are collected in reports and settings changes in
 * settingsReports, so a test can check both the effect and how often the owner was told. Items
 * point to submenus inside the menu they were read from, so that menu has to outlive them.
 */
#include "ui/MenuTestSupport.h"
#include "ui/editors/Sub808RollTestSupport.h"

using namespace dsg;
using namespace dsg::test;

namespace
{
    using Sub808RollMenu = RollFixture;
    using Roll = Sub808PianoRollComponent;

    // The "Lane Settings" submenu of a note menu.
    std::vector<MenuItem> laneSettingsOf (const juce::PopupMenu& menu)
    {
        // The returned items may have submenus of their own that live in the menu passed in, so
        // the caller keeps that menu alive while following them.
        return itemsOf (*find (itemsOf (menu), "Lane Settings").subMenu);
    }
} // namespace

TEST_F (Sub808RollMenu, RightClickFormsOfOneNoteManyNotesAndEmptySpace)
{
    roll.setNotes ({ note808 (0, 60, 2), note808 (4, 60, 2) });
    model().selectOnly (0);

    // The clicked note is the only one selected, which gives the single-note form: it has Split
    // but no Duplicate.
    rightClick (at (0, 60));
    ASSERT_EQ (roll.menusShown, 1);
    EXPECT_EQ (textsOf (itemsOf (roll.lastMenu)),
               juce::StringArray ({ "Cut", "Copy", "Delete", "Split", "Articulation", "Create Roll", "Advanced Roll", "Lane Settings" }));
    EXPECT_EQ (textsOf (itemsOf (*find (itemsOf (roll.lastMenu), "Articulation").subMenu)),
               juce::StringArray ({ "Toggle Slide", "Toggle Legato", "Toggle Glide To Next", "Make Legato To Next", "Clear Link Flags" }));

    // With both notes selected, a click on either gives the form for many notes, where Duplicate
    // appears and Split is gone.
    model().selectAll();
    rightClick (at (4, 60));
    EXPECT_EQ (textsOf (itemsOf (roll.lastMenu)),
               juce::StringArray ({ "Cut", "Copy", "Duplicate", "Delete", "Articulation", "Create Roll", "Advanced Roll", "Lane Settings" }));

    // No note lies at step 20, pitch 50. Paste is disabled because nothing has been copied, and
    // both notes stay selected, as the multiNote form further down shows.
    rightClick (at (20, 50));
    const auto empty = itemsOf (roll.lastMenu);
    EXPECT_EQ (textsOf (empty), juce::StringArray ({ "Paste", "Articulation", "Select All", "Deselect", "Lane Settings" }));
    EXPECT_FALSE (find (empty, "Paste").enabled);
    EXPECT_TRUE (find (empty, "Select All").enabled);
    EXPECT_TRUE (find (empty, "Deselect").enabled);
    EXPECT_EQ (roll.getDragMode(), Roll::DragMode::None); // a menu, not an erase stroke
    EXPECT_EQ (notes().size(), 2u);

    // Asked for directly on an unselected note, the menu selects it alone.
    EXPECT_EQ (roll.getNoteMenuForm (at (0, 60)), Roll::NoteMenuForm::multiNote);
    model().selectOnly (1);
    // Asking for the form can change the selection: here it moves from note 1 to note 0.
    EXPECT_EQ (roll.getNoteMenuForm (at (0, 60)), Roll::NoteMenuForm::singleNote);
    EXPECT_EQ (model().getSelectedIndices(), std::vector<int> { 0 });
}

TEST_F (Sub808RollMenu, RollItemsFollowTheSelectedLengths)
{
    // Lengths 4 and 6 share only the divisor 2, so selecting those two notes offers the single
    // item "Divide x2". The third note, one step long, cannot be divided.
    roll.setNotes ({ note808 (0, 40, 4), note808 (8, 40, 6), note808 (16, 40, 1) });
    model().setSelection ({ 0, 1 }, 0);

    auto menu = roll.buildNoteMenu (Roll::NoteMenuForm::multiNote); // kept: the items point into it
    auto items = itemsOf (menu);
    EXPECT_TRUE (find (items, "Create Roll").enabled);
    EXPECT_EQ (find (items, "Create Roll").id, 9);
    const auto advanced = itemsOf (*find (items, "Advanced Roll").subMenu);
    ASSERT_EQ (advanced.size(), 1u);
    EXPECT_EQ (advanced[0].text, "Divide x2");
    EXPECT_EQ (advanced[0].id, 102);

    model().setSelection ({ 0, 1, 2 }, 0);
    menu = roll.buildNoteMenu (Roll::NoteMenuForm::multiNote);
    // The menu was just replaced, so its items are read again; the earlier ones pointed into the
    // old menu.
    items = itemsOf (menu);
    EXPECT_FALSE (find (items, "Create Roll").enabled);
    EXPECT_FALSE (find (items, "Advanced Roll").enabled);

    model().setSelection ({ 0, 1 }, 0);
    EXPECT_TRUE (roll.handleMenuResult (102, {}));
    // Each of the two selected notes becomes two pieces and the third stays whole: 2 + 2 + 1 = 5.
    // The four pieces end up selected, and the whole division is reported once.
    EXPECT_EQ (notes().size(), 5u);
    EXPECT_EQ (model().getSelectedIndices().size(), 4u);
    EXPECT_EQ (reports.size(), 1u);
}

TEST_F (Sub808RollMenu, LaneSettingsShowTheirStateAndReportEachChoice)
{
    Sub808LaneSettings settings;
    settings.glideTimeMs = 100;
    settings.mono = false;
    settings.overlapMode = 1;
    roll.setLaneSettings (settings);
    // The new settings differ from the roll's defaults and keep the "Force To Scale" policy, which
    // is what switches Scale Lock on.
    ASSERT_TRUE (model().isScaleLockOn());

    roll.setNotes ({ note808 (0, 48) });
    model().selectOnly (0);
    const auto menu = roll.buildNoteMenu (Roll::NoteMenuForm::singleNote);
    const auto lane = laneSettingsOf (menu);
    // The first two labels contain the current state, so looking them up by text works only while
    // that state holds.
    EXPECT_EQ (textsOf (lane), juce::StringArray ({ "Mono: Off", "Cut Itself: On", "Overlap Mode", "Scale Snap", "Glide Time" }));
    EXPECT_FALSE (find (lane, "Mono: Off").ticked);

    const auto overlap = itemsOf (*find (lane, "Overlap Mode").subMenu);
    EXPECT_TRUE (find (overlap, "Legato").ticked);
    EXPECT_FALSE (find (overlap, "Retrigger").ticked);
    EXPECT_TRUE (find (itemsOf (*find (lane, "Scale Snap").subMenu), "Force To Scale").ticked);

    // 100 ms is not one of the choices: no tick.
    const auto glide = itemsOf (*find (lane, "Glide Time").subMenu);
    EXPECT_EQ (textsOf (glide), juce::StringArray ({ "0 ms", "40 ms", "80 ms", "120 ms", "200 ms", "320 ms" }));
    for (const auto& item : glide)
        EXPECT_FALSE (item.ticked) << item.text;
    EXPECT_EQ (find (glide, "200 ms").id, 500);

    struct Choice
    {
        int id;
        std::function<bool (const Sub808LaneSettings&)> holds;
    };

    // The choices build on each other. Mono starts off and Cut Itself on, so their items flip
    // them. The snap policy starts at 2, so 245 has to come before 247 for the last choice to
    // change anything.
    const Choice choices[] {
        { 500, [] (const Sub808LaneSettings& s)
          { return s.glideTimeMs == 200; } },
        { 240, [] (const Sub808LaneSettings& s)
          { return s.mono; } },
        { 241, [] (const Sub808LaneSettings& s)
          { return ! s.cutItself; } },
        { 244, [] (const Sub808LaneSettings& s)
          { return s.overlapMode == 2; } },
        { 245, [] (const Sub808LaneSettings& s)
          { return s.scaleSnapPolicy == 0; } },
        { 247, [] (const Sub808LaneSettings& s)
          { return s.scaleSnapPolicy == 2; } },
    };

    for (const auto& choice : choices)
    {
        EXPECT_TRUE (roll.handleMenuResult (choice.id, {}));
        // Stops the test here if nothing was reported, since back() on an empty vector is
        // undefined.
        ASSERT_FALSE (settingsReports.empty());
        EXPECT_TRUE (choice.holds (settingsReports.back())) << choice.id;
        EXPECT_TRUE (choice.holds (model().getLaneSettings())) << choice.id;
    }

    // Policy choices in the roll's own menu leave Scale Lock as it was.
    EXPECT_TRUE (model().isScaleLockOn());
    EXPECT_EQ (settingsReports.size(), 6u);
    EXPECT_TRUE (reports.empty());
}

TEST_F (Sub808RollMenu, ChosenItemsActOnTheRollAsItIsThen)
{
    roll.setNotes ({ note808 (0, 50, 4), note808 (8, 52) });
    model().selectOnly (0);
    model().copySelection (false);

    // Paste in the empty-space form lands at the right-clicked place, snapped.
    rightClick (at (11, 55, 60)); // 11.55 steps in
    roll.lastMenuResult (Roll::pasteId);
    ASSERT_EQ (notes().size(), 3u);
    EXPECT_EQ (notes()[2].step, 12);
    // The click supplies only the time: the pasted note keeps its copied pitch 50, although the
    // click was at 55.
    EXPECT_EQ (notes()[2].pitch, 50);

    // Split hits the click point again when chosen.
    model().selectOnly (0);
    rightClick (at (2, 50));
    roll.lastMenuResult (Roll::splitId);
    ASSERT_EQ (notes().size(), 4u);
    // The note of length 4 is cut two steps in, leaving a piece of 2 at step 0 and a second one
    // starting at step 2.
    EXPECT_EQ (notes()[0].length, 2);
    EXPECT_EQ (notes()[1].step, 2);
    // One report for the paste and one for the split; copying reports nothing.
    EXPECT_EQ (reports.size(), 2u);

    // Dismissing changes nothing.
    const auto before = notes();
    rightClick (at (0, 50));
    ASSERT_EQ (roll.menusShown, 3);
    roll.lastMenuResult (0);
    EXPECT_EQ (notes(), before);
    EXPECT_EQ (reports.size(), 2u);

    // The answer of a menu whose roll is gone is dropped.
    auto gone = std::make_unique<TestRoll>();
    gone->setSize (1000, gone->getPreferredHeight());
    gone->setNotes ({ note808 (0, 40) });
    gone->getEditModel().selectOnly (0);
    gone->showSub808NoteMenu (at (0, 40));
    // The callback is copied out first because the roll owns lastMenuResult and destroys it along
    // with itself.
    auto answer = gone->lastMenuResult;
    gone.reset();
    // There is no roll left to inspect, so the check is that this call returns without touching
    // the destroyed one.
    answer (Roll::deleteId);
}

TEST_F (Sub808RollMenu, KeyAndScaleMenusSetTheLocalGuide)
{
    roll.setLaneScale (2, 1);
    const auto keyButton = roll.geometry().headerControlBounds (Roll::HeaderControl::keyRoot);
    click (keyButton.getCentre());
    ASSERT_EQ (roll.menusShown, 1);
    EXPECT_EQ (roll.lastMenuArea, std::optional<juce::Rectangle<int>> (keyButton));

    const auto keyItems = itemsOf (roll.lastMenu);
    EXPECT_EQ (textsOf (keyItems), juce::StringArray ({ "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" }));
    EXPECT_TRUE (find (keyItems, "D").ticked);
    // Key ids are the root plus one, since 0 means a dismissed menu: A is root 9 and has id 10.
    // Scales work the same way, so id 4 below picks scale 3.
    EXPECT_EQ (find (keyItems, "A").id, 10);
    roll.lastMenuResult (10);
    EXPECT_EQ (model().getGuideKeyRoot(), 9);

    click (roll.geometry().headerControlBounds (Roll::HeaderControl::scale).getCentre());
    const auto scales = itemsOf (roll.lastMenu);
    EXPECT_EQ (textsOf (scales), juce::StringArray ({ "Minor", "Major", "Harm Min", "Phryg" }));
    EXPECT_TRUE (find (scales, "Major").ticked);
    roll.lastMenuResult (4);
    EXPECT_EQ (model().getGuideScale(), 3);

    // From now on the owner's key and scale no longer reach the guide.
    roll.setLaneScale (5, 0);
    EXPECT_EQ (model().getGuideKeyRoot(), 9);
    EXPECT_EQ (model().getGuideScale(), 3);
    // This still answers the scale menu. Taken as a choice, 0 would become scale -1, so it has to
    // be ignored.
    roll.lastMenuResult (0);
    EXPECT_EQ (model().getGuideScale(), 3);
}
