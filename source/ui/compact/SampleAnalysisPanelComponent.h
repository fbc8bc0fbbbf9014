#pragma once

#include "model/AnalysisRecords.h"
#include "model/SampleGuidance.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace dsg
{
    // The analysis modes of the processor: 0 Off, 1 Analyze Only, 2 Generate From Sample, 3 Extract / Copy.
    enum AnalysisMode : int
    {
        AnalysisOff = 0,
        AnalyzeOnly = 1,
        GenerateFromSample = 2,
        ExtractCopy = 3
    };

    // The "SAMPLE ANALYSIS" panel: source, mode, apply mode, scan length and tempo handling of an audio
    // analysis, the React and Intent amounts, a file to open or drop, "Analyze", and the result texts. A
    // pure view: choices leave through the callbacks; setPanelState shows the owner's state without
    // firing any of them.
    class SampleAnalysisPanelComponent : public juce::Component,
                                         public juce::FileDragAndDropTarget
    {
    public:
        SampleAnalysisPanelComponent();
        ~SampleAnalysisPanelComponent() override;

        std::function<void (SampleAnalysisRequest::SourceType)> onSourceChanged;
        std::function<void (AnalysisMode)> onAnalysisModeChanged;
        std::function<void (SampleApplyMode)> onApplyModeChanged;
        std::function<void (int bars)> onScanBarsChanged;
        std::function<void (SampleAnalysisRequest::TempoHandling)> onTempoHandlingChanged;
        std::function<void (float)> onReactChanged;
        std::function<void (float)> onIntentChanged;
        std::function<void()> onOpenFileClicked;
        std::function<void (const juce::File&)> onFileDropped;
        std::function<void()> onAnalyzeClicked;

        struct PanelState
        {
            int sourceType = SampleAnalysisRequest::None;
            int analysisMode = AnalysisOff;
            int applyMode = SampleApplyMode::Blend;
            int scanBars = 8;
            int tempoHandling = SampleAnalysisRequest::Auto;
            float react = 0.7f;
            float intent = 0.5f;
            juce::String fileText, resultSummary, detailsText, debugText;
            bool hasResult = false;
        };

        void setPanelState (const PanelState& state);

        // Audio files the panel takes: ".wav", ".aif", ".aiff", ".flac", ".mp3" in any case. Looks at
        // the name only.
        static bool isAnalysisAudioFile (const juce::String& path);

        // The combo ids a state selects, and the values a combo id reports.
        static int scanBarsItemId (int scanBars) noexcept;
        static int scanBarsForItemId (int itemId) noexcept;

        bool isInterestedInFileDrag (const juce::StringArray& files) override;
        void fileDragEnter (const juce::StringArray& files, int x, int y) override;
        void fileDragMove (const juce::StringArray& files, int x, int y) override;
        void fileDragExit (const juce::StringArray& files) override;
        void filesDropped (const juce::StringArray& files, int x, int y) override;

        bool isDropHighlighted() const noexcept { return dropHover; }

        void paint (juce::Graphics&) override;
        void resized() override;

        juce::Label titleLabel { {}, "SAMPLE ANALYSIS" };
        juce::Label sourceCaption { {}, "Source" }, modeCaption { {}, "Mode" }, applyCaption { {}, "Apply" }, scanCaption { {}, "Scan" };
        juce::Label tempoCaption { {}, "BPM" }, reactCaption { {}, "React" }, intentCaption { {}, "Intent" };
        juce::Label fileLabel { {}, "File: (none)" }, resultLabel { {}, "Result: none" }, detailsLabel { {}, "Details: -" };
        juce::Label debugCaption { {}, "Generator Debug" };
        juce::ComboBox sourceBox, modeBox, applyBox, scanBox, tempoBox;
        juce::Slider reactSlider, intentSlider;
        juce::TextButton openFileButton { "Open File" };
        juce::TextButton analyzeButton { "Analyze" };
        juce::TextEditor debugText;

    private:
        bool isInDropZone (int x, int y) const;
        static juce::String firstAcceptedFile (const juce::StringArray& files);
        void setDropHover (bool hover);

        bool dropHover = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleAnalysisPanelComponent)
    };
} // namespace dsg
