#pragma once

#include "processor/DustgrooveGeneratorAudioProcessor.h"
#include "ui/compact/MainHeaderComponent.h"
#include "ui/compact/SampleAnalysisPanelComponent.h"
#include "ui/compact/TrackListComponent.h"
#include "ui/compact/Vst3GridLiteComponent.h"
#include "ui/full/EditorCommandController.h"
#include "ui/widgets/SoundModuleComponent.h"
#include "ui/widgets/SoundModuleController.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace dsg
{
    // A handle between two areas of the compact editor; dragging it reports the pointer to the editor.
    class ProcessorSplitterHandleComponent : public juce::Component
    {
    public:
        explicit ProcessorSplitterHandleComponent (juce::MouseCursor::StandardCursorType cursorType);
        ~ProcessorSplitterHandleComponent() override;

        std::function<void (const juce::MouseEvent&)> onDrag;

        void mouseDrag (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override {}
    };

    // The editor the plug-in opens: the header bar across the top, the scrolling lane area (lane list
    // and grid view) below it, and the analysis panel and the sound module at the bottom, with two
    // splitters between the columns and the rows. It follows the processor every 100 ms (copying the
    // project only when the processor's change counter moved) and acts on it only through processor
    // operations and its command controller.
    class Vst3SafeHeaderEditor : public juce::AudioProcessorEditor,
                                 private juce::Timer
    {
    public:
        explicit Vst3SafeHeaderEditor (DustgrooveGeneratorAudioProcessor& processor, EditorPorts ports = EditorPorts::system());
        ~Vst3SafeHeaderEditor() override;

        // Shows the processor's state in every child; with rebuildLaneRows the lane rows are refreshed
        // from the project too. Always copies the project.
        void refreshFromProcessor (bool rebuildLaneRows);

        // The timer's step: the substyle box, the processor's genre sync, then a refresh that copies the
        // project only when it changed (and then refreshes the lane rows as well).
        void timerCallback() override;

        // Re-fills and re-attaches the substyle box when the genre changed.
        void syncHeaderChoices();

        // Lane order, Hat Accent density and the lane area, as the actions use them.
        void moveLane (const juce::String& laneId, int step);
        void applyHatAccentDensity (float density, bool force);
        bool isHatAccentLane (const juce::String& laneId) const;
        void layoutLaneArea();

        // The editor's diagnostic lines: "[Vork_VST3_UI] <text>" to the framework's logger.
        static void uiLog (const juce::String& text);

        void paint (juce::Graphics&) override;
        void resized() override;

        MainHeaderComponent& getHeader() noexcept { return header; }
        TrackListComponent& getTrackList() noexcept { return trackList; }
        Vst3GridLiteComponent& getGridView() noexcept { return gridView; }
        SampleAnalysisPanelComponent& getAnalysisPanel() noexcept { return analysisPanel; }
        SoundModuleComponent& getSoundModule() noexcept { return soundModule; }
        EditorCommandController& getCommands() noexcept { return commands; }
        juce::Viewport& getLaneViewport() noexcept { return laneViewport; }
        ProcessorSplitterHandleComponent& getColumnSplitter() noexcept { return *columnSplitter; }
        ProcessorSplitterHandleComponent& getRowSplitter() noexcept { return *rowSplitter; }
        const std::vector<juce::String>& getLaneOrder() const noexcept { return laneOrder; }
        int getLeftColumnWidth() const noexcept { return leftColumnWidth; }
        int getUpperAreaHeight() const noexcept { return upperAreaHeight; }

    private:
        void refresh (bool rebuildLaneRows, bool copyProject);
        // Shows the processor's analysis request, mode, guidance and result texts in the panel.
        void refreshAnalysisPanel();
        void attachParameters();
        void wireHeader();
        void wireTrackList();
        void wireSampleAnalysisPanel();
        void editAnalysisRequest (const std::function<void (SampleAnalysisRequest&)>& edit);
        void takeAnalysisFile (const juce::File& file);
        void changeLanePan (const juce::String& laneId, float pan);
        void stepPreviewStart (int delta, bool toEnd);
        void drawSectionFrame (juce::Graphics& g, juce::Rectangle<int> bounds, const juce::String& caption, bool highlighted) const;

        // Writes an edited copy back and refreshes with the lane rows (the lane commands' commit hook).
        EditorCommandController::CommitHook commitHook();

        DustgrooveGeneratorAudioProcessor& processor;
        EditorPorts ports;
        EditorCommandController commands;
        EditorCommandController::LogCallback uiLogCallback;
        MainHeaderComponent header;
        juce::Viewport laneViewport;
        juce::Component laneContainer;
        TrackListComponent trackList;
        Vst3GridLiteComponent gridView;
        SampleAnalysisPanelComponent analysisPanel;
        SoundModuleComponent soundModule;
        SoundModuleController soundModuleController;
        std::unique_ptr<ProcessorSplitterHandleComponent> columnSplitter;
        std::unique_ptr<ProcessorSplitterHandleComponent> rowSplitter;
        juce::Rectangle<int> columnDividerLine, rowDividerLine;
        std::vector<juce::String> laneOrder;
        int leftColumnWidth = 760;
        int upperAreaHeight = 320;
        float hatAccentDensity = 1.0f;
        bool hatAccentLocked = false;

        using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
        using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
        using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;
        std::unique_ptr<SliderAttachment> bpmAttachment;
        std::unique_ptr<ButtonAttachment> bpmLockAttachment, syncAttachment;
        std::unique_ptr<SliderAttachment> swingAttachment, velocityAttachment, timingAttachment, humanizeAttachment, densityAttachment;
        std::unique_ptr<ComboBoxAttachment> tempoModeAttachment, barsAttachment, genreAttachment, substyleAttachment;
        std::unique_ptr<SliderAttachment> seedAttachment;
        std::unique_ptr<ButtonAttachment> seedLockAttachment;
        std::unique_ptr<SliderAttachment> volumeAttachment;
        int lastGenreIndex = -1;

        // What the last refresh showed, so that the timer touches only what moved.
        std::uint64_t shownProjectChange = 0;
        bool projectShown = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vst3SafeHeaderEditor)
    };
} // namespace dsg
