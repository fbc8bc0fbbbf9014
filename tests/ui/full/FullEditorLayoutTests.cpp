/*
 * Checks the arithmetic behind the full editor's window without opening one: where the panels go,
 * how zoom and lane heights are worked out, how the 808 roll changes its view mode, and when the
 * refresh timer redraws. The layout takes a window size and settings and returns rectangles in
 * design units, which a scale maps to pixels. The view mode and timer functions work on a small
 * state that the tests carry from call to call, so the order of the calls in those tests matters.
 */
#include "ui/editors/Sub808RollGeometry.h"
#include "ui/full/FullEditorLayout.h"
#include "ui/full/FullEditorRefresh.h"
#include "ui/full/FullEditorZoom.h"
#include "ui/full/Sub808ViewModes.h"

#include <gtest/gtest.h>

namespace dsg
{
    namespace
    {
        // Gives the tests a common start: ten lane rows under a header 28 high, with the other
        // settings at their defaults.
        FullEditorLayoutInput inputOfSize (int width, int height)
        {
            FullEditorLayoutInput in;
            in.editorWidth = width;
            in.editorHeight = height;
            in.laneRows = 10;
            in.listHeaderHeight = 28;
            return in;
        }
    } // namespace

    TEST (FullEditorLayout, ScalesTheDesignAreaBetweenItsLimits)
    {
        struct Case
        {
            int width, height;
            float scale;
            int designWidth, designHeight;
        };

        // A margin of 16 pixels comes off each dimension before scaling. 1476 x 836 leaves 1460 x
        // 820 at scale 1. 760 x 440 leaves 744 x 424, which would need a scale near 0.51 to hold
        // that area, so the lower limit of 0.56 applies and the design area becomes 744 / 0.56 =
        // 1329 by 424 / 0.56 = 757. A larger window keeps scale 1 and gets more design units: 2200
        // - 16 = 2184.
        for (const auto& c : { Case { 1476, 836, 1.0f, 1460, 820 }, Case { 760, 440, 0.56f, 1329, 757 }, Case { 2200, 1400, 1.0f, 2184, 1384 } })
        {
            const auto out = computeFullEditorLayout (inputOfSize (c.width, c.height));
            ASSERT_TRUE (out.valid);
            EXPECT_FLOAT_EQ (out.scale, c.scale) << c.width;
            EXPECT_EQ (out.designWidth, c.designWidth) << c.width;
            EXPECT_EQ (out.designHeight, c.designHeight) << c.width;
        }

        // A width of 16 is used up by the margin, so there is no area to lay out.
        EXPECT_FALSE (computeFullEditorLayout (inputOfSize (16, 400)).valid);
    }

    TEST (FullEditorLayout, ClampsTheSplitters)
    {
        auto in = inputOfSize (1476, 836);
        // Both values lie under their limits. The result carries the clamped sizes in
        // `out.layout`, and the lane list picks its display mode to match the width of 260.
        in.layout.leftPanelWidth = 100;
        in.layout.lowerPanelHeight = 100;
        auto out = computeFullEditorLayout (in);
        EXPECT_EQ (out.layout.leftPanelWidth, 260);
        EXPECT_EQ (out.laneListDisplayMode, 2);
        EXPECT_EQ (out.layout.lowerPanelHeight, 180);

        // `in` still asks for a lower panel of 100; only the limit changes, from 180 to 140.
        in.specialContext = true; // an 808 lane shows the roll in place of the tool row
        EXPECT_EQ (computeFullEditorLayout (in).layout.lowerPanelHeight, 140);

        // 576 pixels at the smallest scale are 1000 design units: the left panel keeps 434 for the grid.
        auto narrow = inputOfSize (576, 836);
        // 576 - 16 = 560 pixels, and 560 / 0.56 = 1000 units. Of the 900 asked for, 1000 - 434 =
        // 566 are granted.
        narrow.layout.leftPanelWidth = 900;
        out = computeFullEditorLayout (narrow);
        EXPECT_EQ (out.designWidth, 1000);
        EXPECT_EQ (out.layout.leftPanelWidth, 566);
        // The rectangle must use the clamped width and not the requested one.
        EXPECT_EQ (out.laneList.getWidth(), 566);
    }

    TEST (FullEditorLayout, NormalArrangementStacksHeaderLanesToolsAndLowerPanels)
    {
        const auto out = computeFullEditorLayout (inputOfSize (1476, 836));
        EXPECT_EQ (out.header, juce::Rectangle<int> (0, 0, 1460, 128));
        // The lanes start 6 units below the header, which ends at 128.
        EXPECT_EQ (out.laneArea.getY(), 134);
        EXPECT_EQ (out.toolRow.getY(), out.laneArea.getBottom() + 2);
        EXPECT_EQ (out.horizontalSplitter.getY(), out.toolRow.getBottom());
        // The lower panels end at the design height of 820, so no strip is left under them.
        EXPECT_EQ (out.analysisPanel.getBottom(), 820);
        EXPECT_EQ (out.analysisPanel.getWidth(), 420);
        // Starts 18 units to the right of the analysis panel, which is 420 wide.
        EXPECT_EQ (out.soundModule.getX(), 438);
        EXPECT_EQ (out.gridViewport.getX(), out.verticalSplitter.getX() + 14);
        EXPECT_TRUE (out.optionsVisible);
        EXPECT_EQ (out.optionsButton, juce::Rectangle<int> (8, 8, 82, 24));
        EXPECT_FALSE (out.sub808ViewportVisible);
        // The first button follows the label with no gap, so a wider label pushes it to the right.
        EXPECT_EQ (out.toolButtons[0].getX(), out.toolsLabel.getRight());
    }

    TEST (FullEditorLayout, FullGridHidesEverythingButLanesAndTools)
    {
        auto in = inputOfSize (1476, 836);
        in.fullGridMode = true;
        const auto out = computeFullEditorLayout (in);
        EXPECT_FALSE (out.headerVisible);
        EXPECT_FALSE (out.analysisPanelVisible);
        EXPECT_FALSE (out.soundModuleVisible);
        EXPECT_FALSE (out.optionsVisible);
        // With no lower panels there is nothing to resize, so the splitter gets an empty rectangle
        // that can't be grabbed.
        EXPECT_TRUE (out.horizontalSplitter.isEmpty());
        EXPECT_EQ (out.laneArea.getY(), 0);
        EXPECT_EQ (out.toolRow.getY(), out.laneArea.getBottom() + 2);
        // The lanes share the height that is left: (820 - 64 - 24) / 10 = 73, which lies between
        // the limits of 22 and 96.
        EXPECT_EQ (out.gridLaneHeight, juce::jlimit (22, 96, (820 - 64 - 24) / 10));
    }

    TEST (FullEditorLayout, DockedRollSharesTheRightColumnBelowTheButtonStrip)
    {
        auto in = inputOfSize (1476, 836);
        // Both flags are set together, as for a selected 808 lane; the view mode then decides how
        // the roll is docked.
        in.specialContext = in.sub808ContextActive = true;
        in.sub808ViewMode = fulllayout::sub808Split;
        const auto out = computeFullEditorLayout (in);
        // Rebuilds the height of the right column from its parts, with a gap of 4 between the
        // sound module and the roll, so that the roll's share can be checked against
        // dockedSub808Height.
        const auto column = out.soundModule.getHeight() + 4 + out.sub808Viewport.getHeight();
        EXPECT_EQ (out.sub808Viewport.getHeight(), dockedSub808Height (fulllayout::sub808Split, column));
        EXPECT_EQ (out.sub808Viewport.getBottom(), 820);
        EXPECT_EQ (out.rollButtonStrip.getBottom(), out.soundModule.getY());
        EXPECT_EQ (out.rollButtonStrip.getHeight(), fulllayout::rollButtonStripHeight);
        EXPECT_EQ (out.sub808ViewButton.getY(), out.rollButtonStrip.getY() + 3);

        EXPECT_EQ (dockedSub808Height (fulllayout::sub808Dock, 400), 130);
        EXPECT_EQ (dockedSub808Height (fulllayout::sub808Split, 400), 200);
        // Split gives the roll half the column, so 400 gives 200. Half of 200 would be 100, which
        // is raised to the minimum of 120.
        EXPECT_EQ (dockedSub808Height (fulllayout::sub808Split, 200), 120);
    }

    // "808" and "Window" stay visible, apart, and off the roll (whose header has "Keys" and "Snap" at
    // its right end) in every view mode, at the largest and the smallest scale.
    TEST (FullEditorLayout, RollButtonsStayClearOfTheRollAndItsHeaderButtons)
    {
        struct Case
        {
            const char* name;
            int mode;
            // `detached` is the mode and `windowShowing` is whether the separate window is up.
            // They differ in the last case below, where the roll is drawn in the editor although
            // the mode is Detach.
            bool detached, windowShowing;
        };

        const Case cases[] = {
            { "Hide", fulllayout::sub808Hide, false, false },
            { "Dock", fulllayout::sub808Dock, false, false },
            { "Split", fulllayout::sub808Split, false, false },
            { "Detach, window shown", fulllayout::sub808Detach, true, true },
            { "Detach, roll in the editor", fulllayout::sub808Detach, true, false },
        };

        for (const auto& size : { juce::Point<int> (1476, 836), juce::Point<int> (760, 440), juce::Point<int> (2200, 1400) })
        {
            // The height 100 lies under the lower limit, 236 is the default, and 2000 is taller
            // than the design area at any of the three sizes, so both ends of the splitter's range
            // are covered.
            for (const auto lower : { 100, 236, 2000 })
            {
                for (const auto& c : cases)
                {
                    // Names the combination in a failure message; the loops run 3 sizes x 3
                    // heights x 5 cases = 45 layouts.
                    SCOPED_TRACE (juce::String (c.name) + " at " + size.toString() + ", lower " + juce::String (lower));
                    auto in = inputOfSize (size.x, size.y);
                    in.specialContext = in.sub808ContextActive = true;
                    in.sub808ViewMode = c.mode;
                    in.sub808Detached = c.detached;
                    in.detachedWindowShowing = c.windowShowing;
                    in.layout.lowerPanelHeight = lower;
                    const auto out = computeFullEditorLayout (in);

                    EXPECT_TRUE (out.sub808ViewButtonVisible);
                    // Hide leaves just the view button, which is then the way to bring the roll
                    // back.
                    EXPECT_EQ (out.sub808WindowButtonVisible, c.mode != fulllayout::sub808Hide);
                    EXPECT_FALSE (out.sub808ViewButton.intersects (out.sub808WindowButton));

                    // The viewport's own flag isn't enough here: while the separate window shows,
                    // the roll is not in the editor whatever the flag says.
                    const auto rollShown = out.sub808ViewportVisible && ! c.windowShowing;
                    EXPECT_EQ (rollShown, c.mode == fulllayout::sub808Dock || c.mode == fulllayout::sub808Split || (c.detached && ! c.windowShowing));

                    for (const auto& button : { out.sub808ViewButton, out.sub808WindowButton })
                    {
                        EXPECT_FALSE (button.intersects (out.soundModule)) << button.toString() << " / " << out.soundModule.toString();
                        EXPECT_LE (button.getRight(), out.designWidth);
                        EXPECT_GE (button.getX(), 0);

                        // The strip is checked only while the roll has its place in the editor.
                        // With the window up, the buttons must still stay off the sound module and
                        // inside the design width.
                        if (! c.windowShowing)
                        {
                            EXPECT_TRUE (out.rollButtonStrip.contains (button)) << button.toString() << " / " << out.rollButtonStrip.toString();
                        }
                    }

                    if (! rollShown)
                        continue;

                    // The roll as wide as its viewport, scrolled to its start: its header buttons in design units.
                    Sub808RollGeometry roll;
                    // The header buttons sit at the right end, so their place depends on this
                    // width and it must be set before asking for their bounds.
                    roll.width = out.sub808Viewport.getWidth();
                    // The roll's geometry starts at its own corner; adding the viewport's position
                    // turns its bounds into the units the two buttons use.
                    const auto origin = out.sub808Viewport.getPosition();

                    for (const auto& button : { out.sub808ViewButton, out.sub808WindowButton })
                    {
                        EXPECT_FALSE (button.intersects (out.sub808Viewport)) << button.toString() << " / " << out.sub808Viewport.toString();
                        EXPECT_FALSE (button.intersects (roll.headerControlBounds (Sub808RollGeometry::HeaderControl::keys) + origin));
                        EXPECT_FALSE (button.intersects (roll.headerControlBounds (Sub808RollGeometry::HeaderControl::snap) + origin));
                    }
                }
            }
        }
    }

    TEST (FullEditorLayout, LaneRowsAreWideOnlyWhereTheyFit)
    {
        // Mode 0 needs at least 754 units, so 753 and 754 test both sides of that limit. The
        // window is 2200 wide so that even 900 is not cut back to leave room for the grid.
        for (const auto& [left, mode] : { std::pair<int, int> { 260, 2 }, { 420, 1 }, { 500, 1 }, { 753, 1 }, { 754, 0 }, { 900, 0 } })
        {
            auto in = inputOfSize (2200, 1400);
            in.layout.leftPanelWidth = left;
            EXPECT_EQ (computeFullEditorLayout (in).laneListDisplayMode, mode) << left;
        }
    }

    TEST (FullEditorLayout, LayoutPropertiesRoundTripAndRejectUnknownHeaderModes)
    {
        juce::ValueTree state ("PARAMS");
        // An empty state gives the defaults, here 420 for the left panel.
        EXPECT_EQ (loadLayoutProperties (state, {}).leftPanelWidth, 420);

        state.setProperty ("ui.headerControlsMode", 5, nullptr);
        state.setProperty ("ui.leftPanelWidth", 100, nullptr);
        const auto loaded = loadLayoutProperties (state, {});
        EXPECT_EQ (loaded.headerControlsMode, 0);
        // The stored width of 100 comes back as it is, although the layout allows no less than
        // 260: that limit is applied when the layout is computed, not on loading. An unknown
        // header mode is replaced at once, here 5 by 0.
        EXPECT_EQ (loaded.leftPanelWidth, 100);
        EXPECT_EQ (loaded.lowerPanelHeight, 236);

        // The values are given in the order left panel width, lower panel height, header mode.
        saveLayoutProperties (state, { 300, 200, 2 });
        const auto saved = loadLayoutProperties (state, {});
        EXPECT_EQ (saved.leftPanelWidth, 300);
        EXPECT_EQ (saved.lowerPanelHeight, 200);
        EXPECT_EQ (saved.headerControlsMode, 2);
    }

    TEST (FullEditorZoom, Formulas)
    {
        // At zoom 1 a step is 20 pixels wide and a bar has 16 steps, so two bars take 640 pixels
        // and 1000 / 640 = 1.5625. For 64 bars the sum is far under the minimum and 0.25 is
        // returned.
        EXPECT_FLOAT_EQ (fullzoom::zoomToFit (2, 1000), 1.5625f);
        EXPECT_FLOAT_EQ (fullzoom::zoomToFit (64, 100), 0.25f);
        EXPECT_FLOAT_EQ (fullzoom::zoomToFit (0, 320), 1.0f); // at least one bar

        // 400 - 24 leaves 376 for 20 lanes, about 18 each, which is raised to the smallest lane
        // height of 22.
        EXPECT_EQ (fullzoom::laneHeightToFit (400, 24, 20), 22);
        EXPECT_EQ (fullzoom::laneHeightToFit (400, 24, 10), 36);

        // One 16th note shows as 4 steps.
        EXPECT_FLOAT_EQ (fullzoom::zoomToSelection (0, 240, 400), 5.0f);
        EXPECT_FLOAT_EQ (fullzoom::zoomToSelection (0, 240, 4000), 8.0f);

        EXPECT_EQ (fullzoom::wheelLaneHeight (30, 0.3f), 32);
        EXPECT_EQ (fullzoom::wheelLaneHeight (30, -0.3f), 28);
        // Two pixels more would be 97; the height stops at 96, the same upper limit the layout
        // uses.
        EXPECT_EQ (fullzoom::wheelLaneHeight (95, 1.0f), 96);
        EXPECT_FLOAT_EQ (fullzoom::wheelZoom (1.0f, 1.0f), 1.12f);
        // 0.25 x 20 would be 5 pixels, so the minimum of 8 applies; 8 x 20 = 160 is returned
        // unchanged.
        EXPECT_FLOAT_EQ (fullzoom::rollPixelsPerStep (0.25f), 8.0f);
        EXPECT_FLOAT_EQ (fullzoom::rollPixelsPerStep (8.0f), 160.0f);

        // 2 bars x 16 steps x 20 pixels = 640.
        EXPECT_EQ (fullzoom::gridContentSize (2, 20.0f, 300, 200), juce::Point<int> (640, 300));
        // One bar is 320 pixels of steps, and the roll is 76 pixels wider than that.
        EXPECT_EQ (fullzoom::rollContentSize (1, 20.0f, 10, { 100, 100 }), juce::Point<int> (396, 732));
    }

    TEST (FullEditorSub808View, ModeStateMachine)
    {
        using namespace sub808view;
        // Menu results 1 to 4 stand for Hide, Dock, Split and Detach, and 0 for a menu closed
        // without a choice. The functions return a new state, so calls whose result isn't assigned
        // leave `state` as it was.
        Sub808ViewState state;

        // A first Detach has no docked mode to return to.
        state = applyViewMenuResult (state, 4);
        EXPECT_EQ (state.mode, fulllayout::sub808Detach);
        EXPECT_EQ (closeWindow (state).mode, fulllayout::sub808Hide);

        // Choosing Split first gives the next Detach a docked mode to remember, so closing the
        // window now returns to Split and not to Hide.
        state = applyViewMenuResult (state, 3);
        state = applyViewMenuResult (state, 4);
        EXPECT_EQ (closeWindow (state).mode, fulllayout::sub808Split);

        // The Window toggle remembers the docked mode and returns to it.
        state = applyViewMenuResult ({}, 2);
        state = toggleDetach (state);
        EXPECT_EQ (state.mode, fulllayout::sub808Detach);
        EXPECT_EQ (toggleDetach (state).mode, fulllayout::sub808Dock);

        // A dismissed menu changes nothing.
        EXPECT_EQ (applyViewMenuResult (state, 0), state);
        EXPECT_EQ (applyViewMenuResult (state, 1).mode, fulllayout::sub808Hide);

        EXPECT_EQ (viewButtonTooltip (fulllayout::sub808Split), "Sub808 view: Split");
        // A mode outside the known ones is described as Hide.
        EXPECT_EQ (viewButtonTooltip (7), "Sub808 view: Hide");
        EXPECT_EQ (windowButtonTooltip (fulllayout::sub808Detach), "Restore previous Sub808 inline mode");

        const auto menu = buildViewMenu (fulllayout::sub808Dock);
        juce::PopupMenu::MenuItemIterator it (menu);
        juce::StringArray ticked;
        // Collects every ticked item, so a second tick would fail the comparison as well as a
        // missing one.
        while (it.next())
            if (it.getItem().isTicked)
                ticked.add (it.getItem().text);
        EXPECT_EQ (ticked, juce::StringArray ("Dock"));
    }

    TEST (FullEditorTimer, RefreshDecision)
    {
        RefreshTimerState state;
        // Matches the playhead value an idle tick brings, so the first tick doesn't look like a
        // playhead move.
        state.lastPlayheadStep = -1.0f;

        // Idle and unchanged: a refresh only every tenth tick.
        for (int tick = 1; tick < 10; ++tick)
            EXPECT_FALSE (decideRefreshTimerTick (state, {}).refresh) << tick;
        // The state counts the idle ticks: nine pass without a refresh and the tenth gives one.
        EXPECT_TRUE (decideRefreshTimerTick (state, {}).refresh);

        EXPECT_TRUE (decideRefreshTimerTick (state, { true, false, false, -1.0f }).refresh);

        // Playing switches to 33 ms and refreshes every tick; stopping returns to 200 ms.
        auto decision = decideRefreshTimerTick (state, { false, true, false, 0.0f });
        EXPECT_TRUE (decision.restartTimer);
        EXPECT_EQ (decision.intervalMs, 33);
        EXPECT_TRUE (decideRefreshTimerTick (state, { false, true, false, 0.0f }).refresh);
        decision = decideRefreshTimerTick (state, { false, false, false, -1.0f });
        EXPECT_TRUE (decision.restartTimer);
        EXPECT_EQ (decision.intervalMs, 200);
        EXPECT_TRUE (decision.refresh); // the playing flag flipped
        // The idle count starts over after a refresh, so the next unchanged tick gives none.
        EXPECT_FALSE (decideRefreshTimerTick (state, {}).refresh);

        // The comparison is skipped when both numbers match and the last argument is true; a
        // differing number or a false there is enough to require it.
        EXPECT_FALSE (timerNeedsProjectComparison (7, 7, true));
        EXPECT_TRUE (timerNeedsProjectComparison (8, 7, true));
        EXPECT_TRUE (timerNeedsProjectComparison (7, 7, false));
    }
} // namespace dsg
