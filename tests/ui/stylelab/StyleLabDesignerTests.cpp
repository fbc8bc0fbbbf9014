/*
 * Exercises the lane designer at three levels: free functions that edit a StyleLabState or derive
 * menu and row texts from it, a single row component, and a whole panel with its rows. The state
 * tests compare lane names in order, so one list reveals a rename, move, copy or deletion. The row
 * tests push a lane in through refreshFromLane and read edits back through callbacks. The panel
 * tests work the controls or hand in menu results, then check state, rows and recorded reports
 * together. Their steps build on each other, so reordering them changes the expected names and
 * report counts.
 */
#include "library/StyleLabTestSupport.h"
#include "ui/UiTestSupport.h"
#include "ui/stylelab/StyleLabComponent.h"
#include "ui/stylelab/StyleLabDesigner.h"

#include <gtest/gtest.h>

namespace dsg
{
    namespace
    {
        // The runtime link follows from the type: with 4 the lane is marked as a registry lane,
        // and with no type it is reference-only. Fields not set here keep the defaults of
        // StyleLabDesignerLane, which the tests use for isCore.
        StyleLabDesignerLane lane (const juce::String& id, const juce::String& name, std::optional<int> type = std::nullopt)
        {
            StyleLabDesignerLane l;
            l.id = id;
            l.laneName = name;
            l.runtimeTrackType = type;
            l.isRuntimeRegistryLane = type.has_value();
            return l;
        }

        // Lanes a and b are runtime-linked and c is not. The ids are fixed letters because the
        // edits address lanes by id, which still finds a lane after a move has changed its index.
        StyleLabState threeLanes()
        {
            StyleLabState state;
            state.genre = "Dust Groove";
            state.substyle = "Classic";
            state.designerLanes = { lane ("a", "Kick", 4), lane ("b", "Snare", 2), lane ("c", "Shaker") };
            return state;
        }

        // Keeps the lane order, so comparing the whole list also catches a lane that landed in the
        // wrong place.
        juce::StringArray names (const StyleLabState& state)
        {
            juce::StringArray result;
            for (const auto& l : state.designerLanes)
                result.add (l.laneName);
            return result;
        }

        // Reads by position rather than by item id, so gaps in the ids do not show up here.
        juce::StringArray itemTexts (const juce::ComboBox& box)
        {
            juce::StringArray texts;
            for (int i = 0; i < box.getNumItems(); ++i)
                texts.add (box.getItemText (i));
            return texts;
        }
    } // namespace

    // Each case checks the return value as well as the resulting names, since a refused edit must
    // both say so and leave the list alone.
    TEST (StyleLabDesignerOps, EditsOnTheState)
    {
        struct Case
        {
            const char* what;
            std::function<bool (StyleLabState&)> edit;
            // The value edit has to return: false means the request left the lanes as they were.
            bool changed;
            juce::StringArray names;
        };

        // A blank rename still counts as a change, because three spaces turn into "Unnamed Lane"
        // instead of being refused. The unknown id case chains four calls with ||, so each later
        // call runs only if the ones before it returned false, and the result is false only when
        // all four refuse. Zero is the result a PopupMenu gives when it is dismissed.
        const Case cases[] = {
            { "blank rename", [] (StyleLabState& s)
              { return renameDesignerLane (s, "b", "   "); },
              true,
              { "Kick", "Unnamed Lane", "Shaker" } },
            { "rename trims", [] (StyleLabState& s)
              { return renameDesignerLane (s, "c", " Bongo "); },
              true,
              { "Kick", "Snare", "Bongo" } },
            { "move up first", [] (StyleLabState& s)
              { return moveDesignerLane (s, "a", -1); },
              false,
              { "Kick", "Snare", "Shaker" } },
            { "move down last", [] (StyleLabState& s)
              { return moveDesignerLane (s, "c", 1); },
              false,
              { "Kick", "Snare", "Shaker" } },
            { "move down", [] (StyleLabState& s)
              { return moveDesignerLane (s, "a", 1); },
              true,
              { "Snare", "Kick", "Shaker" } },
            { "duplicate", [] (StyleLabState& s)
              { return duplicateDesignerLane (s, "a"); },
              true,
              { "Kick", "Kick Copy", "Snare", "Shaker" } },
            { "delete", [] (StyleLabState& s)
              { return deleteDesignerLane (s, "b"); },
              true,
              { "Kick", "Shaker" } },
            { "add", [] (StyleLabState& s)
              { addCustomDesignerLane (s); return true; },
              true,
              { "Kick", "Snare", "Shaker", "Custom Lane 4" } },
            { "unknown id", [] (StyleLabState& s)
              { return renameDesignerLane (s, "zz", "x") || duplicateDesignerLane (s, "zz") || deleteDesignerLane (s, "zz") || toggleDesignerLaneCore (s, "zz"); },
              false,
              { "Kick", "Snare", "Shaker" } },
            { "menu dismissed", [] (StyleLabState& s)
              { return applyDesignerLaneMenuChoice (s, "a", 0); },
              false,
              { "Kick", "Snare", "Shaker" } },
            { "menu move up", [] (StyleLabState& s)
              { return applyDesignerLaneMenuChoice (s, "b", moveUpItem); },
              true,
              { "Snare", "Kick", "Shaker" } },
        };

        for (const auto& c : cases)
        {
            // A fresh state for each case keeps a rename or deletion from carrying over. The edit
            // runs in a statement of its own, so the names are read after it.
            auto state = threeLanes();
            EXPECT_EQ (c.edit (state), c.changed) << c.what;
            EXPECT_EQ (names (state), c.names) << c.what;
        }
    }

    TEST (StyleLabDesignerOps, DuplicateAndAddMakeReferenceOnlyLanes)
    {
        auto state = threeLanes();
        state.designerLanes[0].groupName = "Kick";
        state.designerLanes[0].generationPriority = 96;
        ASSERT_TRUE (duplicateDesignerLane (state, "a"));

        // The copy sits directly after its source, at index 1. This is a reference into the
        // vector, so it has to be read before another lane is inserted or removed.
        const auto& copy = state.designerLanes[1];
        EXPECT_EQ (copy.laneName, "Kick Copy");
        EXPECT_NE (copy.id, "a");
        EXPECT_EQ (copy.id.length(), 32);
        // The source is linked with type 4. The copy must lose both the flag and the type, or two
        // lanes would carry the same runtime type.
        EXPECT_FALSE (copy.isRuntimeRegistryLane);
        EXPECT_FALSE (copy.runtimeTrackType.has_value());
        EXPECT_EQ (copy.groupName, "Kick");
        EXPECT_EQ (copy.generationPriority, 96);

        // The number in a new lane's name is the lane count plus one, so a state with no lanes
        // starts at 1.
        StyleLabState empty;
        addCustomDesignerLane (empty);
        ASSERT_EQ (empty.designerLanes.size(), 1u);
        const auto& added = empty.designerLanes[0];
        EXPECT_EQ (added.laneName, "Custom Lane 1");
        EXPECT_EQ (added.groupName, "Custom");
        EXPECT_EQ (added.generationPriority, 50);
        EXPECT_FALSE (added.isCore);
        EXPECT_TRUE (added.enabled);
        EXPECT_FALSE (added.isRuntimeRegistryLane);

        // Existing names are not looked at.
        auto eleven = initStyleLabState (makeDefaultPatternProject(), {}, {}, 4, 90);
        ASSERT_EQ (eleven.designerLanes.size(), 11u);
        eleven.designerLanes[0].laneName = "Custom Lane 12";
        // With 11 lanes the new one is number 12, the same name the first lane was just given.
        // Duplicate names are therefore allowed, and the id has to tell lanes apart.
        addCustomDesignerLane (eleven);
        EXPECT_EQ (eleven.designerLanes.back().laneName, "Custom Lane 12");
    }

    TEST (StyleLabDesignerOps, MenuAndRowTexts)
    {
        auto state = threeLanes();
        // Flattens a menu into "id text" strings so that ids, wording, order and the separator can
        // be compared in one go.
        const auto readMenu = [] (const StyleLabDesignerLane& l)
        {
            juce::StringArray items;
            const auto menu = buildDesignerLaneMenu (l);
            // The iterator has no current item until next() has returned true, so it is advanced
            // in the loop condition.
            for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
                items.add (it.getItem().isSeparator ? juce::String ("---") : juce::String (it.getItem().itemID) + " " + it.getItem().text);
            return items;
        };

        EXPECT_EQ (readMenu (state.designerLanes[0]), (juce::StringArray { "1 Duplicate Lane", "2 Mark Optional", "3 Delete Lane", "---", "4 Move Up", "5 Move Down" }));
        state.designerLanes[0].isCore = false;
        // The label names what the click will do, not the present status: a core lane offers "Mark
        // Optional" and an optional one offers "Mark Core".
        EXPECT_EQ (readMenu (state.designerLanes[0])[1], "2 Mark Core");

        // Own name and its namesakes are left out; an empty name uses up its id.
        const auto choices = designerDependencyChoices ({ "Kick", "", "Hat", "Kick", "Hat" }, "Kick");
        // Ids start at 2, since 1 is "None" in the row's box. The empty name takes 2 and the two
        // Hats take 3 and 4, while the Kick entries take no id. Repeated names of other lanes stay
        // in the list.
        EXPECT_EQ (choices, (std::vector<std::pair<int, juce::String>> { { 3, "Hat" }, { 4, "Hat" } }));

        auto l = lane ("x", "Kick", 4);
        EXPECT_EQ (designerLaneSummaryText (l), "Runtime-linked | Enabled");
        // Only the flag is cleared and the type stays 4, which shows that the summary goes by the
        // flag.
        l.isRuntimeRegistryLane = false;
        l.enabled = false;
        EXPECT_EQ (designerLaneSummaryText (l), "Reference-only lane | Disabled");
        EXPECT_EQ (designerLaneSummaryColour (l), juce::Colour (0xffd69c78));
    }

    TEST (StyleLabDesignerRows, RowShowsItsLane)
    {
        StyleLabLaneRowComponent row;
        auto l = lane ("b", "Snare", 2);
        l.groupName = "Snare";
        l.dependencyName = "Kick Old";
        l.generationPriority = 77;
        // The name list includes the lane's own name, which the row has to filter out. The last
        // two arguments decide whether the up and down buttons are enabled.
        row.refreshFromLane (l, { "Kick", "Snare", "Shaker" }, false, true);

        EXPECT_EQ (row.nameEditor.getText(), "Snare");
        EXPECT_EQ (row.groupBox.getSelectedId(), 2);
        EXPECT_EQ (itemTexts (row.dependencyBox), (juce::StringArray { "None", "Kick", "Shaker" }));
        EXPECT_EQ (row.dependencyBox.getText(), "Kick Old"); // a stale name: shown as text, nothing selected
        EXPECT_EQ (row.dependencyBox.getSelectedId(), 0);
        EXPECT_EQ (row.priorityValueLabel.getText(), "77");
        EXPECT_EQ (row.coreToggle.getButtonText(), "Core");
        EXPECT_FALSE (row.upButton.isEnabled());
        EXPECT_TRUE (row.downButton.isEnabled());

        std::vector<juce::String> reports;
        row.onDependencyChanged = [&reports] (const juce::String& id, const juce::String& text)
        { reports.push_back (id + ":" + text); };
        row.onPriorityChanged = [&reports] (const juce::String& id, int p)
        { reports.push_back (id + ":" + juce::String (p)); };
        // Id 1 is "None" and is reported as an empty name. Kick has id 2, and Snare, the row's own
        // name, takes none, so id 3 is Shaker.
        row.dependencyBox.setSelectedId (1, juce::sendNotificationSync);
        row.dependencyBox.setSelectedId (3, juce::sendNotificationSync);
        // The slider's 12.4 has to reach both the callback and the label as the whole number 12.
        row.prioritySlider.setValue (12.4, juce::sendNotificationSync);
        EXPECT_EQ (reports, (std::vector<juce::String> { "b:", "b:Shaker", "b:12" }));
        EXPECT_EQ (row.priorityValueLabel.getText(), "12");
    }

    TEST (StyleLabDesignerRows, RowLayoutKeepsTheSummaryClearOfControls)
    {
        StyleLabLaneRowComponent row;
        // 1106 is the width laneContainerBounds gives the rows inside a viewport 1124 wide.
        row.setBounds (0, 0, 1106, lane_row::height);
        const auto l = lane_row::layoutFor (row.getLocalBounds());

        EXPECT_EQ (l.name, juce::Rectangle<int> (12, 28, 184, 28));
        // The sum walks along the row from the left margin of 12, adding widths and gaps, and ends
        // at 928, well inside the 1106 available.
        EXPECT_EQ (l.menu.getRight(), 12 + 184 + 10 + 132 + 10 + 168 + 10 + 118 + 36 + 8 + 82 + 8 + 46 + 4 + 56 + 4 + 40);

        for (const auto& control : { l.name, l.group, l.dependency, l.priority, l.priorityValue, l.core, l.up, l.down, l.menu })
            EXPECT_FALSE (l.summary.intersects (control)) << control.toString();

        // Captions are painted up to x 630 in the band above the controls.
        EXPECT_GE (l.summary.getX(), 630);
        // The controls begin at y 28, so the summary has to end there or higher.
        EXPECT_LE (l.summary.getBottom(), 28);
    }

    //==============================================================================
    namespace
    {
        struct DesignerPanel
        {
            // There is no substyle provider. The callback is attached after construction, so
            // reports holds just what the test's own edits cause.
            DesignerPanel()
                : panel (threeLanes(), {}, nullptr)
            {
                panel.setSize (1180, 760);
                panel.onStateChanged = [this] (const StyleLabState& s)
                { reports.push_back (s); };
            }

            // Finds the row by position on each call. After a move the same row may show a
            // different lane.
            StyleLabLaneRowComponent& row (size_t i) { return *panel.getLaneRows()[i]; }

            StyleLabComponent panel;
            std::vector<StyleLabState> reports;
        };
    } // namespace

    TEST (StyleLabDesignerRows, RowEditsKeepTheRowsThatRaisedThem)
    {
        DesignerPanel d;
        // The addresses are noted before any edit, to prove later that the rows were refreshed in
        // place and not rebuilt.
        auto* first = &d.row (0);
        auto* second = &d.row (1);

        // A rename committed by focus loss, then the click that took the focus: both land.
        d.row (0).nameEditor.setText ("  ", false);
        // setText with false sends no notification, so the rename is committed by calling the
        // focus handler directly. Rebuilding the rows at this point would destroy the button that
        // is clicked next.
        d.row (0).nameEditor.onFocusLost();
        test::click (d.row (1).upButton);

        EXPECT_EQ (names (d.panel.getState()), (juce::StringArray { "Snare", "Unnamed Lane", "Shaker" }));
        EXPECT_EQ (&d.row (0), first);
        EXPECT_EQ (&d.row (1), second);
        // Rows belong to positions, not lanes: after the move the first row shows lane b and can
        // no longer go up.
        EXPECT_EQ (d.row (0).nameEditor.getText(), "Snare");
        EXPECT_FALSE (d.row (0).upButton.isEnabled());
        EXPECT_EQ (d.reports.size(), 2u);

        // Other lanes offer the new name.
        EXPECT_EQ (itemTexts (d.row (2).dependencyBox), (juce::StringArray { "None", "Snare", "Unnamed Lane" }));

        test::click (d.row (2).coreToggle);
        EXPECT_FALSE (d.panel.getState().designerLanes[2].isCore);
        EXPECT_EQ (d.row (2).coreToggle.getButtonText(), "Optional");

        // Id 5 is "Perc" in the group box. This edit and the core toggle bring the reports from
        // two to four.
        d.row (2).groupBox.setSelectedId (5, juce::sendNotificationSync);
        EXPECT_EQ (d.panel.getState().designerLanes[2].groupName, "Perc");
        EXPECT_EQ (d.reports.size(), 4u);
    }

    TEST (StyleLabDesignerRows, MenuResultsAndReset)
    {
        DesignerPanel d;

        d.panel.handleDesignerLaneMenuResult ("a", duplicateLaneItem);
        EXPECT_EQ (names (d.panel.getState()), (juce::StringArray { "Kick", "Kick Copy", "Snare", "Shaker" }));
        EXPECT_EQ (d.panel.getLaneRows().size(), 4u);
        EXPECT_EQ (d.panel.laneRowsContainer.getHeight(), 4 * lane_row::pitch);

        d.panel.handleDesignerLaneMenuResult ("a", toggleCoreItem);
        EXPECT_FALSE (d.panel.getState().designerLanes[0].isCore);
        d.panel.handleDesignerLaneMenuResult ("c", moveDownItem); // last lane: nothing
        d.panel.handleDesignerLaneMenuResult ("a", 0);
        // Duplicating and toggling gave one report each. Moving the last lane down and dismissing
        // the menu change nothing, so they must not report.
        EXPECT_EQ (d.reports.size(), 2u);

        for (const auto* id : { "a", "b", "c" })
            d.panel.handleDesignerLaneMenuResult (id, deleteLaneItem);
        ASSERT_EQ (d.panel.getState().designerLanes.size(), 1u);
        // The one lane left is the copy made above. Its id was generated, so it has to be read
        // from the state.
        d.panel.handleDesignerLaneMenuResult (d.panel.getState().designerLanes[0].id, deleteLaneItem);
        EXPECT_TRUE (d.panel.getLaneRows().empty());

        // Reset without a runtime source restores the opening lanes and keeps the metadata edits.
        d.panel.moodBox.setSelectedId (2, juce::sendNotificationSync);
        // The lanes come back from the baseline kept since construction, even though every lane
        // has been deleted by now.
        d.panel.resetDesignerLaneLayout();
        EXPECT_EQ (names (d.panel.getState()), (juce::StringArray { "Kick", "Snare", "Shaker" }));
        EXPECT_EQ (d.panel.getState().mood, "Dark");
        EXPECT_EQ (d.panel.statusLabel.getText(), "Lane layout reset to runtime-linked defaults.");

        d.panel.onRequestRuntimeState = []
        { return std::optional<StyleLabState> (initStyleLabState (makeDefaultPatternProject(), "Rap", "Boom", 2, 100)); };
        // With a runtime source the whole state is replaced, baseline included, so the mood chosen
        // above is lost. The tempo of 100 gives a lower end of 94.
        d.panel.resetDesignerLaneLayout();
        EXPECT_EQ (d.panel.getState().designerLanes.size(), 11u);
        EXPECT_EQ (d.panel.getBaselineState().designerLanes.size(), 11u);
        EXPECT_EQ (d.panel.getState().mood, "");
        EXPECT_EQ (d.panel.tempoMinSlider.getValue(), 94.0);
        EXPECT_EQ (d.panel.statusLabel.getText(), "Lane layout reset from current runtime project.");
    }
} // namespace dsg
