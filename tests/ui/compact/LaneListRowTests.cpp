/*
 * Checks one lane row from its texts to its pixels. A LaneRowState goes into a TrackRowComponent
 * through the constructor or refresh, and the tests read back labels, enablement, bounds and
 * painted colours. For the way out, RowEvents is connected to the row's callbacks, controls are
 * clicked or menu results handed in, and the collected lines are compared in order.
 */
#include "ui/UiTestSupport.h"
#include "ui/compact/TrackRowComponent.h"
#include "ui/widgets/CompactControlsLookAndFeel.h"

#include <gtest/gtest.h>

namespace dsg
{
    namespace
    {
        // Fields left out here keep the defaults of LaneRowState, and tests lean on them: the
        // "0.85x" volume readout below comes from a volume that is not set here.
        LaneRowState hatsState()
        {
            LaneRowState state;
            state.laneId = "registry:HiHat";
            state.laneName = "HiHat";
            state.groupName = "Hats";
            state.generationPriority = 86;
            state.runtimeTrackType = LaneType::HiHat;
            state.sampleName = "Tight Hat";
            return state;
        }

        // Sets neither a generation priority nor isCore, so the order 50 in its tooltip is the
        // default and its helper status has to follow from the lane type or the dependency.
        LaneRowState ghostKickState()
        {
            LaneRowState state;
            state.laneId = "registry:GhostKick";
            state.laneName = "Kick Ghost";
            state.dependencyName = "Kick";
            state.runtimeTrackType = LaneType::GhostKick;
            return state;
        }

        // Collects what the row's callbacks report, as "name:lane:value" lines.
        struct RowEvents
        {
            juce::StringArray lines;

            // Replaces the row's callbacks with lambdas that hold this, so the object must stay
            // where it is and the row must not report after it is gone. Connect before acting on
            // the row, since earlier events leave no line.
            void connect (TrackRowComponent& row)
            {
                // Builds a callback that records the id alone. The name is kept as a bare pointer,
                // which works because the callers pass string literals.
                const auto lane = [this] (const char* name)
                {
                    return [this, name] (const juce::String& id)
                    { lines.add (juce::String (name) + ":" + id); };
                };
                const auto flag = [this] (const char* name)
                {
                    return [this, name] (const juce::String& id, bool on)
                    { lines.add (juce::String (name) + ":" + id + ":" + (on ? "1" : "0")); };
                };

                row.onSampleMenu = lane ("sampleMenu");
                row.onPreviousSample = lane ("previous");
                row.onNextSample = lane ("next");
                row.onExportLane = lane ("export");
                row.onImportMidi = lane ("import");
                row.onClearLane = lane ("clear");
                row.onRenameLane = lane ("rename");
                row.onDeleteLane = lane ("delete");
                row.onMoveLaneUp = lane ("up");
                row.onMoveLaneDown = lane ("down");
                row.onLaneSelected = lane ("select");
                row.onRegenerateLane = lane ("regenerate");
                row.onLockChanged = flag ("lock");
                row.onEnabledChanged = flag ("enable");
                row.onSoloChanged = flag ("solo");
                row.onMuteChanged = flag ("mute");
                row.onPanChanged = [this] (const juce::String& id, float pan)
                { lines.add ("pan:" + id + ":" + juce::String (pan, 2)); };
                // The two flags stand side by side without a colon, so "11:0:2:320" reads as mono
                // on, cutItself on, overlapMode 0, scaleSnapPolicy 2 and a glide of 320 ms.
                row.onSub808SettingsChanged = [this] (const juce::String& id, const Sub808LaneSettings& s)
                { lines.add ("808:" + id + ":" + juce::String ((int) s.mono) + juce::String ((int) s.cutItself) + ":" + juce::String (s.overlapMode) + ":" + juce::String (s.scaleSnapPolicy) + ":" + juce::String (s.glideTimeMs)); };
            }
        };

        struct MenuEntry
        {
            int id;
            juce::String text;
            bool enabled, ticked;
        };

        // Every item of the menu and its submenus, depth first.
        std::vector<MenuEntry> menuEntries (const juce::PopupMenu& menu)
        {
            std::vector<MenuEntry> entries;

            // The true makes the iterator descend into submenus. Separators and the items that
            // merely open a submenu are dropped, so the result can be matched one to one against a
            // list of ids.
            for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
                if (! it.getItem().isSeparator && it.getItem().subMenu == nullptr)
                    entries.push_back ({ it.getItem().itemID, it.getItem().text, it.getItem().isEnabled, it.getItem().isTicked });

            return entries;
        }

        // The pointer leads into the given vector and dangles once that vector is reassigned, so
        // look the entry up again after rebuilding the menu. An unknown id gives nullptr.
        const MenuEntry* entryWithId (const std::vector<MenuEntry>& entries, int id)
        {
            for (const auto& e : entries)
                if (e.id == id)
                    return &e;
            return nullptr;
        }
    } // namespace

    TEST (LaneListRow, TextsDescribeTheLanesKind)
    {
        const auto hats = hatsState();
        EXPECT_EQ (laneRoleBadgeText (hats), "");
        EXPECT_EQ (laneRowDescription (hats), "Hats | Main lane");
        EXPECT_EQ (laneRowTooltip (hats), "Hats | Main rhythmic lane | Generation order 86");

        const auto ghost = ghostKickState();
        EXPECT_EQ (laneRoleBadgeText (ghost), "Ghost");
        EXPECT_EQ (laneRowDescription (ghost), "Ghost support for Kick");
        EXPECT_EQ (laneRowTooltip (ghost), "Ghost support lane for Kick | Generation order 50");
        EXPECT_TRUE (LaneRowKind::of (ghost).helper);

        auto hatFx = hats;
        hatFx.runtimeTrackType = LaneType::HatFX;
        hatFx.generationPriority = 0;
        EXPECT_EQ (laneRoleBadgeText (hatFx), "Hat FX");
        EXPECT_EQ (laneRowTooltip (hatFx), "Hats | Hat FX helper lane");

        LaneRowState derived;
        derived.dependencyName = "Snare";
        EXPECT_EQ (laneRoleBadgeText (derived), juce::String (juce::CharPointer_UTF8 ("\xe2\x86\xb3 Snare")));
        EXPECT_EQ (laneRoleDescription (derived), "Derived from Snare");

        // With neither a type nor a dependency, isCore being false is the last thing that marks
        // the lane, and the texts fall back to the general helper wording.
        LaneRowState helper;
        helper.isCore = false;
        EXPECT_EQ (laneRoleBadgeText (helper), "Helper");
        EXPECT_EQ (laneRoleTooltip (helper), "Helper / dependent lane");
    }

    TEST (LaneListRow, ReadoutsAndPanEntry)
    {
        EXPECT_EQ (volumeReadoutText (0.85), "0.85x");
        EXPECT_EQ (panReadoutText (0.0), "C");
        EXPECT_EQ (panReadoutText (-25.0), "L25");
        EXPECT_EQ (panReadoutText (40.4), "R40");

        // The inputs cover both ways to write left (a letter or a minus sign), either letter case
        // and surrounding spaces. A fraction survives parsing, and text without a usable number
        // means the centre, 0.
        const std::pair<const char*, double> cases[] = { { "L30", -30.0 }, { "-30", -30.0 }, { "R30", 30.0 }, { " c ", 0.0 }, { "", 0.0 }, { "l12.5", -12.5 }, { "abc", 0.0 } };

        for (const auto& [text, expected] : cases)
            EXPECT_DOUBLE_EQ (parsePanText (text), expected) << text;
    }

    TEST (LaneListRow, RefreshShowsTheStateWithoutFiringAndEnablesByType)
    {
        auto state = hatsState();
        // Pan is stored as a fraction and shown in hundredths, so 0.25 reads "R25". The width of
        // 1.8 reads 100 on its slider, not 180.
        state.sound.pan = 0.25f;
        state.sound.width = 1.8f;
        state.solo = true;
        state.locked = true;
        TrackRowComponent row (state);
        RowEvents events;
        events.connect (row);

        EXPECT_EQ (row.panReadout.getText(), "R25");
        EXPECT_EQ (row.widthSlider.getValue(), 100.0);
        EXPECT_EQ (row.sampleLabel.getText(), "Tight Hat");
        EXPECT_EQ (row.volumeReadout.getText(), "0.85x");
        EXPECT_TRUE (row.soloToggle.getToggleState());

        state.solo = false;
        state.sampleName = {};
        state.laneVolume = 1.2f;
        row.refresh (state);
        EXPECT_FALSE (row.soloToggle.getToggleState());
        EXPECT_EQ (row.sampleLabel.getText(), "(none)");
        EXPECT_EQ (row.volumeReadout.getText(), "1.20x");
        // refresh must set the controls without notifying. Otherwise showing the owner's state
        // would come back to the owner as a user's edit.
        EXPECT_TRUE (events.lines.isEmpty());
        EXPECT_TRUE (row.regenerateButton.isEnabled());
        EXPECT_TRUE (row.dragButton.isEnabled());

        // A lane without an instrument track keeps only its menu.
        state.runtimeTrackType.reset();
        row.refresh (state);
        for (auto* control : std::initializer_list<juce::Component*> { &row.regenerateButton, &row.soloToggle, &row.muteToggle, &row.clearButton, &row.lockToggle, &row.enableToggle, &row.previousSampleButton, &row.nextSampleButton, &row.volumeKnob, &row.panKnob, &row.dragButton })
            EXPECT_FALSE (control->isEnabled());
        EXPECT_TRUE (row.menuButton.isEnabled());
    }

    TEST (LaneListRow, PanKnobReportsThePanAloneAndClicksReportTheirLane)
    {
        auto state = hatsState();
        // The width lies beyond what its slider shows. The pan callback carries the id and the pan
        // alone, so turning the knob cannot pass the slider's 100 on as the new width.
        state.sound.width = 1.8f;
        TrackRowComponent row (state);
        RowEvents events;
        events.connect (row);

        // The synchronous notification runs the callback before setValue returns, so the line is
        // there in time for the comparison. The knob counts in hundredths: -40 is reported as
        // -0.40.
        row.panKnob.setValue (-40.0, juce::sendNotificationSync);
        test::click (row.muteToggle);
        test::click (row.regenerateButton);

        // The modifiers are global JUCE state. Each label is clicked once with the right and once
        // with the left button, yet the expected lines hold one report per label, so just one of
        // the buttons may count.
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
        row.sampleLabel.onClick();
        row.nameLabel.onClick();
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        row.sampleLabel.onClick();
        row.nameLabel.onClick();
        // Puts the global back, or later tests in this process would run with a button seemingly
        // held down.
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys();

        EXPECT_EQ (events.lines, juce::StringArray ({ "pan:registry:HiHat:-0.40", "mute:registry:HiHat:1", "regenerate:registry:HiHat", "sampleMenu:registry:HiHat", "select:registry:HiHat" }));
    }

    TEST (LaneListRow, DisplayModesShowFewerControls)
    {
        TrackRowComponent row (ghostKickState());
        row.setSize (760, 32);

        // Wide: everything of the lane, the name indented for a helper with a dependency.
        EXPECT_TRUE (row.descriptionLabel.isVisible() && row.volumeKnob.isVisible() && row.enableToggle.isVisible());
        EXPECT_EQ (row.nameLabel.getBounds(), juce::Rectangle<int> (16, 4, 122, 16));
        EXPECT_EQ (row.regenerateButton.getBounds(), juce::Rectangle<int> (139, 5, 34, 22));
        EXPECT_EQ (row.menuButton.getBounds().getRight(), 747);
        EXPECT_FALSE (row.widthSlider.isVisible() || row.keyBox.isVisible() || row.exportButton.isVisible() || row.hatFxLockToggle.isVisible());

        // The size stays the same, so no resize follows and setDisplayMode has to lay the controls
        // out itself.
        row.setDisplayMode (1);
        EXPECT_FALSE (row.descriptionLabel.isVisible() || row.volumeKnob.isVisible() || row.clearButton.isVisible());
        EXPECT_TRUE (row.enableToggle.isVisible());
        // In this mode the toggle counts as visible but has no area. A check for what the user
        // sees therefore has to look at the bounds as well as the flag.
        EXPECT_TRUE (row.enableToggle.getBounds().isEmpty());
        EXPECT_EQ (row.menuButton.getBounds().getRight(), 751);

        row.setDisplayMode (2);
        EXPECT_FALSE (row.enableToggle.isVisible());
        EXPECT_TRUE (row.nameLabel.getRight() <= row.regenerateButton.getX() - 6);

        const auto image = test::renderSnapshot (row, "lane_row_narrow_ghost");
        const juce::Colour helperBody (0xff1b1f25);
        // This point lies in the gap of at least 6 px between the name and the button, so it shows
        // the row's body and no control.
        EXPECT_TRUE (test::pixelNear (image, row.regenerateButton.getX() - 3, 16, helperBody, 6));
        EXPECT_TRUE (test::pixelNear (image, 2, 16, helperBody.interpolatedWith (juce::Colour (0xff6284a6), 0x57 / 255.0f), 8));
    }

    // The compact editor's left column runs from 520 px to 1058 px (at its default size); 748 px is
    // just short of what the wide row needs. At each width the row takes the mode that fits, and every
    // control it shows lies inside the row, apart from the others.
    TEST (LaneListRow, EveryControlFitsTheRowAtEachColumnWidth)
    {
        // The widths below stand on either side of this value: 748 falls short and gives mode 1,
        // while 754 itself is already enough for mode 0.
        EXPECT_EQ (TrackRowComponent::wideModeMinimumWidth(), 754);

        for (const auto& [width, mode] : { std::pair { 520, 1 }, { 748, 1 }, { 754, 0 }, { 1058, 0 } })
        {
            for (const auto& state : { hatsState(), ghostKickState() })
            {
                SCOPED_TRACE (juce::String (width) + " " + state.laneName);
                TrackRowComponent row (state);
                row.setDisplayMode (TrackRowComponent::displayModeThatFits (width));
                row.setBounds (0, 0, width, 32);
                EXPECT_EQ (row.getDisplayMode(), mode);

                // Children that are visible but have empty bounds, like the enable toggle in mode
                // 1, take no space and are left out.
                std::vector<juce::Component*> shown;
                for (auto* child : row.getChildren())
                    if (child->isVisible() && ! child->getBounds().isEmpty())
                        shown.push_back (child);

                // Each control is compared with those before it, which covers every pair once.
                // Rectangles that merely touch do not intersect, so controls may stand edge to
                // edge.
                for (size_t i = 0; i < shown.size(); ++i)
                {
                    EXPECT_TRUE (row.getLocalBounds().contains (shown[i]->getBounds())) << shown[i]->getBounds().toString();

                    for (size_t j = 0; j < i; ++j)
                        EXPECT_FALSE (shown[i]->getBounds().intersects (shown[j]->getBounds())) << shown[i]->getBounds().toString() << " / " << shown[j]->getBounds().toString();
                }

                EXPECT_TRUE (row.menuButton.isVisible() && row.dragButton.isVisible() && row.soloToggle.isVisible());
                EXPECT_EQ (row.panKnob.isVisible(), mode == 0);

                if (state.laneId == ghostKickState().laneId && (width == 520 || width == 1058))
                    test::renderSnapshot (row, "lane_row_" + juce::String (width) + "_ghost");
            }
        }
    }

    // "S", "M", "L" and "E" draw their letter inside their 26-px box, lit in their colour while on; the
    // volume and pan knobs draw a dial inside their 11-px boxes.
    TEST (LaneListRow, SwitchesShowTheirLetterAndStateAndKnobsTheirDial)
    {
        auto state = hatsState();
        state.solo = true;
        TrackRowComponent row (state);
        row.setBounds (0, 0, 1058, 32);

        for (auto* toggle : { &row.soloToggle, &row.muteToggle, &row.lockToggle, &row.enableToggle })
        {
            SCOPED_TRACE (toggle->getButtonText());
            EXPECT_TRUE (CompactControlsLookAndFeel::isLetterToggle (*toggle));
            EXPECT_EQ (toggle->getWidth(), 26);
            const auto font = CompactControlsLookAndFeel::toggleFont (*toggle);
            EXPECT_LE (font.getStringWidthFloat (toggle->getButtonText()), (float) CompactControlsLookAndFeel::toggleTextArea (*toggle).getWidth());
        }

        const auto image = test::renderSnapshot (row, "lane_row_1058_switches");
        const auto solo = row.soloToggle.getBounds();
        const auto mute = row.muteToggle.getBounds();
        // The point is near the box's corner, away from the letter in the middle. The unlit check
        // uses the larger tolerance of 40, so the mute box has to differ clearly from its lit
        // colour.
        EXPECT_TRUE (test::pixelNear (image, solo.getX() + 3, solo.getY() + 4, juce::Colour (0xffe8c547), 24)); // on: lit
        EXPECT_FALSE (test::pixelNear (image, mute.getX() + 3, mute.getY() + 4, juce::Colour (0xffd9604f), 40)); // off: dark

        // The letter: light pixels in the middle of an unlit box.
        auto lightPixels = 0;
        for (auto y = mute.getY() + 6; y < mute.getBottom() - 6; ++y)
            for (auto x = mute.getX() + 6; x < mute.getRight() - 6; ++x)
                lightPixels += image.getPixelAt (x, y).getBrightness() > 0.6f ? 1 : 0;
        EXPECT_GT (lightPixels, 10);

        // The knob's value arc in its fill colour, not just its hub.
        auto arcPixels = 0;
        const auto knob = row.volumeKnob.getBounds();
        for (auto y = knob.getY(); y < knob.getBottom(); ++y)
            for (auto x = knob.getX(); x < knob.getRight(); ++x)
                arcPixels += test::pixelNear (image, x, y, juce::Colour (0xffdc964c), 40) ? 1 : 0;
        EXPECT_GT (arcPixels, 8);
    }

    //==============================================================================
    TEST (LaneListMenu, ItemsFollowTheLaneAndItsCallbacks)
    {
        TrackRowComponent row (hatsState());
        RowEvents events;
        events.connect (row);

        auto entries = menuEntries (row.buildLaneMenu());
        // An id belongs to an action, not to a position: import (5) comes before export (4), and
        // rename and delete (11, 12) before the moves (9, 10). handleLaneMenuResult works on these
        // ids, so reordering the menu must not renumber them.
        const std::vector<std::pair<int, juce::String>> order { { 1, "Sample Menu" }, { 2, "Previous Sample" }, { 3, "Next Sample" }, { 5, "Import MIDI to this lane" }, { 4, "Export Lane" }, { 6, "Clear Lane" }, { 7, "Lock Lane" }, { 8, "Disable Lane" }, { 11, "Rename Lane" }, { 12, "Delete Lane" }, { 9, "Move Lane Up" }, { 10, "Move Lane Down" } };
        ASSERT_EQ (entries.size(), order.size());
        for (size_t i = 0; i < order.size(); ++i)
        {
            EXPECT_EQ (entries[i].id, order[i].first);
            EXPECT_EQ (entries[i].text, order[i].second);
            EXPECT_TRUE (entries[i].enabled) << entries[i].text;
        }

        // No instrument track: items 1 to 8 are disabled; no drag export: Export Lane is; an unset
        // callback disables its item.
        auto state = hatsState();
        state.runtimeTrackType.reset();
        row.refresh (state);
        row.onRenameLane = nullptr;
        entries = menuEntries (row.buildLaneMenu());
        // Leaves 9, 10 and 12 enabled: 1 to 8 need an instrument track and 11 has lost its
        // callback.
        for (const auto& e : entries)
            EXPECT_EQ (e.enabled, e.id >= 9 && e.id != 11) << e.text;

        state = hatsState();
        state.supportsDragExport = false;
        state.locked = true;
        row.refresh (state);
        entries = menuEntries (row.buildLaneMenu());
        EXPECT_FALSE (entryWithId (entries, 4)->enabled);
        EXPECT_EQ (entryWithId (entries, 7)->text, "Unlock Lane");
        EXPECT_EQ (entryWithId (entries, 20), nullptr) << "no Sub808 submenu on a drum lane";

        // Items 7 and 8 report the opposite of the shown state: the lane is locked and enabled, so
        // both send 0. Result 0 is what JUCE gives for a dismissed menu and 15 belongs to no item;
        // neither may report.
        row.handleLaneMenuResult (7);
        row.handleLaneMenuResult (8);
        row.handleLaneMenuResult (5);
        row.handleLaneMenuResult (0);
        row.handleLaneMenuResult (15);
        EXPECT_EQ (events.lines, juce::StringArray ({ "lock:registry:HiHat:0", "enable:registry:HiHat:0", "import:registry:HiHat" }));
        EXPECT_TRUE (row.lockToggle.getToggleState()) << "the toggle waits for the owner's refresh";
    }

    TEST (LaneListMenu, Sub808SettingsEditTheRowsCopy)
    {
        LaneRowState state;
        state.laneId = "registry:Sub808";
        state.runtimeTrackType = LaneType::Sub808;
        TrackRowComponent row (state);
        RowEvents events;
        events.connect (row);

        const auto entries = menuEntries (row.buildLaneMenu());
        // Ids 22 to 24 and 25 to 27 each form a choice with one tick: overlapMode 0 ticks 22 and
        // scaleSnapPolicy 2 ticks 27. From 100 on the id is 100 plus the glide in milliseconds, so
        // 220 is the 120 ms item.
        const std::vector<std::pair<int, bool>> ticks { { 20, true }, { 21, true }, { 22, true }, { 23, false }, { 24, false }, { 25, false }, { 26, false }, { 27, true }, { 100, false }, { 140, false }, { 180, false }, { 220, true }, { 300, false }, { 420, false } };

        for (const auto& [id, ticked] : ticks)
        {
            const auto* entry = entryWithId (entries, id);
            ASSERT_NE (entry, nullptr) << id;
            EXPECT_EQ (entry->ticked, ticked) << id;
            EXPECT_TRUE (entry->enabled);
        }
        EXPECT_EQ (entryWithId (entries, 220)->text, "120 ms");

        // No refresh comes between these calls, so each choice must build on the row's own copy.
        // 420 sets a glide of 420 - 100 = 320 ms, which stays in the later lines; 20 switches mono
        // off and on again, 23 sets overlapMode 1 and 25 sets scaleSnapPolicy 0.
        row.handleLaneMenuResult (420);
        row.handleLaneMenuResult (20);
        row.handleLaneMenuResult (20);
        row.handleLaneMenuResult (23);
        row.handleLaneMenuResult (25);

        EXPECT_EQ (events.lines, juce::StringArray ({ "808:registry:Sub808:11:0:2:320", "808:registry:Sub808:01:0:2:320", "808:registry:Sub808:11:0:2:320", "808:registry:Sub808:11:1:2:320", "808:registry:Sub808:11:1:0:320" }));
    }
} // namespace dsg
