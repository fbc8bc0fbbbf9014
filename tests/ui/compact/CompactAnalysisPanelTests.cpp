/*
 * Checks the sample analysis panel from outside, through its public child controls, its state
 * setter and its callbacks. State pushed in with setPanelState must reach the controls silently,
 * while a change made on a control or a file drop must come back as a callback. A small recorder
 * turns those callbacks into text lines, so a test can compare their order and values in one step.
 * The drop test also renders the panel to compare pixels, and the last test pins the layout at one
 * fixed size.
 */
#include "ui/UiTestSupport.h"
#include "ui/compact/SampleAnalysisPanelComponent.h"

#include <gtest/gtest.h>

namespace dsg
{
    namespace
    {
        // Counts every callback the panel fires.
        struct PanelEvents
        {
            juce::StringArray lines;

            // The lambdas keep a pointer to this object, so it must stay at the same address for
            // as long as the panel can fire.
            void connect (SampleAnalysisPanelComponent& panel)
            {
                panel.onSourceChanged = [this] (SampleAnalysisRequest::SourceType v)
                { lines.add ("source " + juce::String ((int) v)); };
                panel.onAnalysisModeChanged = [this] (AnalysisMode v)
                { lines.add ("mode " + juce::String ((int) v)); };
                panel.onApplyModeChanged = [this] (SampleApplyMode v)
                { lines.add ("apply " + juce::String ((int) v)); };
                panel.onScanBarsChanged = [this] (int v)
                { lines.add ("scan " + juce::String (v)); };
                panel.onTempoHandlingChanged = [this] (SampleAnalysisRequest::TempoHandling v)
                { lines.add ("tempo " + juce::String ((int) v)); };
                panel.onReactChanged = [this] (float v)
                { lines.add ("react " + juce::String (v, 2)); };
                panel.onIntentChanged = [this] (float v)
                { lines.add ("intent " + juce::String (v, 2)); };
                panel.onFileDropped = [this] (const juce::File& f)
                { lines.add ("drop " + f.getFileName()); };
            }
        };
    } // namespace

    TEST (CompactAnalysisPanel, ConstructionAndStateChangesFireNothing)
    {
        SampleAnalysisPanelComponent panel;
        PanelEvents events;
        events.connect (panel);
        // Gives notifications queued during construction the chance to arrive, since they would
        // reach the callbacks connected just above.
        test::pumpMessages (50);

        SampleAnalysisPanelComponent::PanelState state;
        state.analysisMode = ExtractCopy;
        state.applyMode = ExactCopy;
        state.sourceType = SampleAnalysisRequest::AudioFile;
        state.tempoHandling = SampleAnalysisRequest::Orig;
        // Both values lie outside what the sliders accept: -0.5 must end up as 0.0 and 3.0 as 1.0,
        // and the correction must not fire a callback either.
        state.react = -0.5f;
        state.intent = 3.0f;
        panel.setPanelState (state);
        test::pumpMessages (50);

        EXPECT_TRUE (events.lines.isEmpty()) << events.lines.joinIntoString (", ").toStdString();
        EXPECT_EQ (panel.modeBox.getSelectedId(), 4);
        EXPECT_EQ (panel.applyBox.getSelectedId(), 4);
        EXPECT_EQ (panel.sourceBox.getSelectedId(), 3);
        EXPECT_EQ (panel.tempoBox.getSelectedId(), 4);
        EXPECT_EQ (panel.reactSlider.getValue(), 0.0);
        EXPECT_EQ (panel.intentSlider.getValue(), 1.0);

        state.analysisMode = AnalysisOff;
        panel.setPanelState (state);
        EXPECT_EQ (panel.modeBox.getSelectedId(), 1);

        // Bar counts between two choices go up to the larger one: 3 gets id 2, and 6 shares id 3
        // with 8. Large counts stay on id 4, as 32 does.
        for (const auto& [bars, id] : std::initializer_list<std::pair<int, int>> { { 1, 1 }, { 2, 1 }, { 3, 2 }, { 6, 3 }, { 8, 3 }, { 12, 4 }, { 32, 4 } })
            EXPECT_EQ (SampleAnalysisPanelComponent::scanBarsItemId (bars), id) << bars;
    }

    TEST (CompactAnalysisPanel, TextsFallBackWhenEmpty)
    {
        SampleAnalysisPanelComponent panel;
        SampleAnalysisPanelComponent::PanelState state;

        // Only the result flag is set here, so the labels must supply their own placeholder texts.
        state.hasResult = true;
        panel.setPanelState (state);
        EXPECT_EQ (panel.fileLabel.getText(), "File: (none)");
        EXPECT_EQ (panel.resultLabel.getText(), "Result: ready");
        EXPECT_EQ (panel.detailsLabel.getText(), "Details: -");
        EXPECT_EQ (panel.debugText.getText(), "No generator debug details yet.");

        // Without a result the summary is still shown, behind "Result: none | ". The file and
        // details texts appear unchanged, so the caller provides the "File: " prefix.
        state.hasResult = false;
        state.resultSummary = "BPM 90.0 (estimate) | bars 2 | boundaries 0";
        state.fileText = "File: loop.wav";
        state.detailsText = "Energy 0.10";
        state.debugText = "Mode: Off";
        panel.setPanelState (state);
        EXPECT_EQ (panel.resultLabel.getText(), "Result: none | BPM 90.0 (estimate) | bars 2 | boundaries 0");
        EXPECT_EQ (panel.fileLabel.getText(), "File: loop.wav");
        EXPECT_EQ (panel.detailsLabel.getText(), "Energy 0.10");
        EXPECT_EQ (panel.debugText.getText(), "Mode: Off");
    }

    TEST (CompactAnalysisPanel, ChoicesReportTheirValues)
    {
        SampleAnalysisPanelComponent panel;
        PanelEvents events;
        events.connect (panel);

        // Synchronous notification runs each callback inside the call, so no message pumping is
        // needed and the lines follow the order of these calls.
        panel.scanBox.setSelectedId (4, juce::sendNotificationSync);
        panel.applyBox.setSelectedId (4, juce::sendNotificationSync);
        panel.modeBox.setSelectedId (3, juce::sendNotificationSync);
        panel.sourceBox.setSelectedId (2, juce::sendNotificationSync);
        panel.tempoBox.setSelectedId (2, juce::sendNotificationSync);
        panel.reactSlider.setValue (0.25, juce::sendNotificationSync);

        // Scan reports a number of bars, 16 for id 4. The other boxes report their enum value,
        // which is the item id minus one: apply id 4 gives 3.
        EXPECT_EQ (events.lines, juce::StringArray ({ "scan 16", "apply 3", "mode 2", "source 1", "tempo 1", "react 0.25" }));
    }

    TEST (CompactAnalysisPanel, AcceptsAudioFilesDroppedOnOpenFile)
    {
        // The extension is matched without regard to case and only on the last path part, with
        // either slash as separator, so a folder called x.wav does not count.
        const std::pair<const char*, bool> names[] = {
            { "/music/loop.WAV", true },
            { "/music/loop.aif", true },
            { "/music/loop.aiff", true },
            { "/music/loop.flac", true },
            { "/music/loop.mp3", true },
            { "/music/loop.ogg", false },
            { "/music/x.wav/loop", false },
            { "C:\\music\\x.wav\\loop", false },
            { "/music/loop", false },
        };

        for (const auto& [name, accepted] : names)
            EXPECT_EQ (SampleAnalysisPanelComponent::isAnalysisAudioFile (name), accepted) << name;

        SampleAnalysisPanelComponent panel;
        panel.setSize (760, 374);
        PanelEvents events;
        events.connect (panel);

        const auto button = panel.openFileButton.getBounds();
        // One audio file among the dragged files is enough, and the drop below must skip the text
        // file and report beat.mp3.
        const juce::StringArray files { "/music/notes.txt", "/music/beat.mp3" };
        EXPECT_TRUE (panel.isInterestedInFileDrag (files));
        EXPECT_FALSE (panel.isInterestedInFileDrag ({ "/music/notes.txt" }));

        const auto plain = test::renderSnapshot (panel, "compact_analysis_panel");
        panel.fileDragMove (files, button.getCentreX(), button.getCentreY());
        EXPECT_TRUE (panel.isDropHighlighted());
        const auto lit = test::renderSnapshot (panel, "compact_analysis_panel_drop");
        // This pixel lies one to the left of the button, so the highlight has to be visible
        // outside the button's own bounds.
        const auto edge = juce::Point<int> (button.getX() - 1, button.getCentreY());
        EXPECT_GT (lit.getPixelAt (edge.x, edge.y).getBlue(), plain.getPixelAt (edge.x, edge.y).getBlue() + 30);

        panel.fileDragMove (files, button.getRight() + 20, button.getCentreY());
        EXPECT_FALSE (panel.isDropHighlighted());
        // Lights the highlight again, so that the next check shows the drop itself clears it, even
        // when it misses the button and reports nothing.
        panel.fileDragMove (files, button.getCentreX(), button.getCentreY());

        panel.filesDropped (files, button.getRight() + 20, button.getCentreY());
        EXPECT_FALSE (panel.isDropHighlighted());
        EXPECT_TRUE (events.lines.isEmpty());

        panel.filesDropped (files, button.getCentreX(), button.getCentreY());
        EXPECT_EQ (events.lines, juce::StringArray ("drop beat.mp3"));
    }

    TEST (CompactAnalysisPanel, LayoutFollowsTheRows)
    {
        SampleAnalysisPanelComponent panel;
        // The size must be set before bounds are read. With margins of 8, the title is 760 - 16 =
        // 744 wide.
        panel.setSize (760, 374);

        EXPECT_EQ (panel.titleLabel.getBounds(), juce::Rectangle<int> (8, 8, 744, 22));
        EXPECT_EQ (panel.sourceBox.getBounds(), juce::Rectangle<int> (60, 32, 118, 26));
        EXPECT_EQ (panel.openFileButton.getBounds(), juce::Rectangle<int> (8 + 52 + 72 + 6 + 40 + 100 + 8, 64, 90, 26));
        // The sum adds the top margin, row heights and gaps down to the debug text, giving 292.
        // The text takes the remaining height to 374 - 8 = 366, so a changed row moves its top but
        // not its bottom.
        EXPECT_EQ (panel.debugText.getY(), 8 + 22 + 2 + 26 + 6 + 26 + 6 + 20 + 4 + 24 + 4 + 24 + 6 + 36 + 4 + 48 + 6 + 18 + 2);
        EXPECT_EQ (panel.debugText.getBottom(), 366);
    }
} // namespace dsg
