#include "ui/full/FullEditorLayout.h"
#include "ui/full/FullEditorRefresh.h"
#include "ui/full/FullEditorZoom.h"
#include "ui/full/Sub808ViewModes.h"

#include <gtest/gtest.h>

namespace dsg
{
    namespace
    {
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

        for (const auto& c : { Case { 1476, 836, 1.0f, 1460, 820 }, Case { 760, 440, 0.56f, 1329, 757 }, Case { 2200, 1400, 1.0f, 2184, 1384 } })
        {
            const auto out = computeFullEditorLayout (inputOfSize (c.width, c.height));
            ASSERT_TRUE (out.valid);
            EXPECT_FLOAT_EQ (out.scale, c.scale) << c.width;
            EXPECT_EQ (out.designWidth, c.designWidth) << c.width;
            EXPECT_EQ (out.designHeight, c.designHeight) << c.width;
        }

        EXPECT_FALSE (computeFullEditorLayout (inputOfSize (16, 400)).valid);
    }

    TEST (FullEditorLayout, ClampsTheSplitters)
    {
        auto in = inputOfSize (1476, 836);
        in.layout.leftPanelWidth = 100;
        in.layout.lowerPanelHeight = 100;
        auto out = computeFullEditorLayout (in);
        EXPECT_EQ (out.layout.leftPanelWidth, 260);
        EXPECT_EQ (out.laneListDisplayMode, 2);
        EXPECT_EQ (out.layout.lowerPanelHeight, 180);

        in.specialContext = true; // an 808 lane shows the roll in place of the tool row
        EXPECT_EQ (computeFullEditorLayout (in).layout.lowerPanelHeight, 140);

        // 576 pixels at the smallest scale are 1000 design units: the left panel keeps 434 for the grid.
        auto narrow = inputOfSize (576, 836);
        narrow.layout.leftPanelWidth = 900;
        out = computeFullEditorLayout (narrow);
        EXPECT_EQ (out.designWidth, 1000);
        EXPECT_EQ (out.layout.leftPanelWidth, 566);
        EXPECT_EQ (out.laneList.getWidth(), 566);
    }

    TEST (FullEditorLayout, NormalArrangementStacksHeaderLanesToolsAndLowerPanels)
    {
        const auto out = computeFullEditorLayout (inputOfSize (1476, 836));
        EXPECT_EQ (out.header, juce::Rectangle<int> (0, 0, 1460, 128));
        EXPECT_EQ (out.laneArea.getY(), 134);
        EXPECT_EQ (out.toolRow.getY(), out.laneArea.getBottom() + 2);
        EXPECT_EQ (out.horizontalSplitter.getY(), out.toolRow.getBottom());
        EXPECT_EQ (out.analysisPanel.getBottom(), 820);
        EXPECT_EQ (out.analysisPanel.getWidth(), 420);
        EXPECT_EQ (out.soundModule.getX(), 438);
        EXPECT_EQ (out.gridViewport.getX(), out.verticalSplitter.getX() + 14);
        EXPECT_TRUE (out.optionsVisible);
        EXPECT_EQ (out.optionsButton, juce::Rectangle<int> (8, 8, 82, 24));
        EXPECT_FALSE (out.sub808ViewportVisible);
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
        EXPECT_TRUE (out.horizontalSplitter.isEmpty());
        EXPECT_EQ (out.laneArea.getY(), 0);
        EXPECT_EQ (out.toolRow.getY(), out.laneArea.getBottom() + 2);
        EXPECT_EQ (out.gridLaneHeight, juce::jlimit (22, 96, (820 - 64 - 24) / 10));
    }

    TEST (FullEditorLayout, DockedRollSharesTheRightColumn)
    {
        auto in = inputOfSize (1476, 836);
        in.specialContext = in.sub808ContextActive = true;
        in.sub808ViewMode = fulllayout::sub808Split;
        const auto out = computeFullEditorLayout (in);
        const auto g = out.soundModule.getHeight() + out.sub808Viewport.getHeight() + 4;
        EXPECT_EQ (out.sub808Viewport.getHeight(), dockedSub808Height (fulllayout::sub808Split, g));
        EXPECT_EQ (out.sub808Viewport.getBottom(), 820);
        EXPECT_TRUE (out.sub808ViewButtonVisible);
        EXPECT_TRUE (out.sub808WindowButtonVisible);

        EXPECT_EQ (dockedSub808Height (fulllayout::sub808Dock, 400), 130);
        EXPECT_EQ (dockedSub808Height (fulllayout::sub808Split, 400), 200);
        EXPECT_EQ (dockedSub808Height (fulllayout::sub808Split, 200), 120);
    }

    TEST (FullEditorLayout, LayoutPropertiesRoundTripAndRejectUnknownHeaderModes)
    {
        juce::ValueTree state ("PARAMS");
        EXPECT_EQ (loadLayoutProperties (state, {}).leftPanelWidth, 420);

        state.setProperty ("ui.headerControlsMode", 5, nullptr);
        state.setProperty ("ui.leftPanelWidth", 100, nullptr);
        const auto loaded = loadLayoutProperties (state, {});
        EXPECT_EQ (loaded.headerControlsMode, 0);
        EXPECT_EQ (loaded.leftPanelWidth, 100);
        EXPECT_EQ (loaded.lowerPanelHeight, 236);

        saveLayoutProperties (state, { 300, 200, 2 });
        const auto saved = loadLayoutProperties (state, {});
        EXPECT_EQ (saved.leftPanelWidth, 300);
        EXPECT_EQ (saved.lowerPanelHeight, 200);
        EXPECT_EQ (saved.headerControlsMode, 2);
    }

    TEST (FullEditorZoom, Formulas)
    {
        EXPECT_FLOAT_EQ (fullzoom::zoomToFit (2, 1000), 1.5625f);
        EXPECT_FLOAT_EQ (fullzoom::zoomToFit (64, 100), 0.25f);
        EXPECT_FLOAT_EQ (fullzoom::zoomToFit (0, 320), 1.0f); // at least one bar

        EXPECT_EQ (fullzoom::laneHeightToFit (400, 24, 20), 22);
        EXPECT_EQ (fullzoom::laneHeightToFit (400, 24, 10), 36);

        // One 16th note shows as 4 steps.
        EXPECT_FLOAT_EQ (fullzoom::zoomToSelection (0, 240, 400), 5.0f);
        EXPECT_FLOAT_EQ (fullzoom::zoomToSelection (0, 240, 4000), 8.0f);

        EXPECT_EQ (fullzoom::wheelLaneHeight (30, 0.3f), 32);
        EXPECT_EQ (fullzoom::wheelLaneHeight (30, -0.3f), 28);
        EXPECT_EQ (fullzoom::wheelLaneHeight (95, 1.0f), 96);
        EXPECT_FLOAT_EQ (fullzoom::wheelZoom (1.0f, 1.0f), 1.12f);
        EXPECT_FLOAT_EQ (fullzoom::rollPixelsPerStep (0.25f), 8.0f);
        EXPECT_FLOAT_EQ (fullzoom::rollPixelsPerStep (8.0f), 160.0f);

        EXPECT_EQ (fullzoom::gridContentSize (2, 20.0f, 300, 200), juce::Point<int> (640, 300));
        EXPECT_EQ (fullzoom::rollContentSize (1, 20.0f, 10, { 100, 100 }), juce::Point<int> (396, 732));
    }

    TEST (FullEditorSub808View, ModeStateMachine)
    {
        using namespace sub808view;
        Sub808ViewState state;

        // A first Detach has no docked mode to return to.
        state = applyViewMenuResult (state, 4);
        EXPECT_EQ (state.mode, fulllayout::sub808Detach);
        EXPECT_EQ (closeWindow (state).mode, fulllayout::sub808Hide);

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
        EXPECT_EQ (viewButtonTooltip (7), "Sub808 view: Hide");
        EXPECT_EQ (windowButtonTooltip (fulllayout::sub808Detach), "Restore previous Sub808 inline mode");

        const auto menu = buildViewMenu (fulllayout::sub808Dock);
        juce::PopupMenu::MenuItemIterator it (menu);
        juce::StringArray ticked;
        while (it.next())
            if (it.getItem().isTicked)
                ticked.add (it.getItem().text);
        EXPECT_EQ (ticked, juce::StringArray ("Dock"));
    }

    TEST (FullEditorTimer, RefreshDecision)
    {
        RefreshTimerState state;
        state.lastPlayheadStep = -1.0f;

        // Idle and unchanged: a refresh only every tenth tick.
        for (int tick = 1; tick < 10; ++tick)
            EXPECT_FALSE (decideRefreshTimerTick (state, {}).refresh) << tick;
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
        EXPECT_FALSE (decideRefreshTimerTick (state, {}).refresh);

        EXPECT_FALSE (timerNeedsProjectComparison (7, 7, true));
        EXPECT_TRUE (timerNeedsProjectComparison (8, 7, true));
        EXPECT_TRUE (timerNeedsProjectComparison (7, 7, false));
    }
} // namespace dsg

namespace dsg
{
    TEST (FullEditorTimer, AnalysisTexts)
    {
        StepEnergyAnalysis analysis;
        analysis.bpm = 92.5;
        analysis.bpmReliable = true;
        analysis.bars = 4;
        analysis.boundaries = { 1, 2, 3 };
        EXPECT_EQ (analysisResultLine (analysis), "BPM 92.5 (reliable) | bars 4 | boundaries 3");
        analysis.bpmReliable = false;
        EXPECT_TRUE (analysisResultLine (analysis).startsWith ("BPM 92.5 (estimate) |"));

        analysis.energy = { 0.2f, 0.4f };
        analysis.dense = true;
        analysis.barDensity = { 0.1f, 0.2f };
        EXPECT_EQ (analysisDetailsText (analysis), "Energy 0.30 | onset 0.00 | density bars 2\nFlags: sparse=no dense=yes transientRich=no loopLike=no");

        StepEvidenceGrid evidence;
        EXPECT_EQ (peakOnsetLine (evidence), "");
        evidence.cells.resize (4);
        evidence.cells[1].onset = 0.5f;
        evidence.cells[3].onset = 0.5f;
        EXPECT_EQ (peakOnsetLine (evidence), "\nPeak onset step: 2 / 4 (0.50)");

        EXPECT_EQ (analysisFileText (""), "File: (none)");
        EXPECT_EQ (analysisFileText (juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName()), "File: (none)");
        EXPECT_EQ (analysisFileText ("C:\\Loops\\break.wav"), "File: break.wav");
        EXPECT_EQ (analysisFileText ("/loops/break.wav"), "File: break.wav");
    }
} // namespace dsg
