/*
 * Carries the panel's choices to the processor and the processor's analysis state back to the
 * panel. A choice is stored first and then followed by refreshFromProcessor; it does not start an
 * analysis, which here happens only in onAnalyzeClicked. A chosen file and a dropped file meet in
 * takeAnalysisFile, so both pass the same check. refreshAnalysisPanel covers the way back and
 * reads everything anew from the processor.
 */
#include "ui/compact/Vst3SafeHeaderEditor.h"

#include "platform/AppFolder.h"
#include "ui/compact/CompactEditorLayout.h"

// The compact editor's sample-analysis side: the panel's choices go to the processor (the request's
// fields through an edited copy), and every refresh shows the processor's analysis state in the panel.
namespace dsg
{
    // Reads the whole request, lets edit change a copy and writes it back, so the fields that edit
    // leaves alone keep their values. edit runs before this method returns, so it may capture the
    // caller's locals by reference.
    void Vst3SafeHeaderEditor::editAnalysisRequest (const std::function<void (SampleAnalysisRequest&)>& edit)
    {
        auto request = processor.getSampleAnalysisRequest();
        edit (request);
        processor.setSampleAnalysisRequest (request);
        refreshFromProcessor (false);
    }

    void Vst3SafeHeaderEditor::takeAnalysisFile (const juce::File& file)
    {
        // A folder, a missing file or an empty File ends here, leaving the request as it was.
        if (! file.existsAsFile())
            return;

        // Source type and path go in with one edit, so the processor receives them together and a
        // single refresh follows.
        editAnalysisRequest ([&file] (SampleAnalysisRequest& request)
                             {
                                 request.sourceType = SampleAnalysisRequest::AudioFile;
                                 request.filePath = file.getFullPathName(); });
    }

    void Vst3SafeHeaderEditor::wireSampleAnalysisPanel()
    {
        const auto light = [this]
        { refreshFromProcessor (false); };

        analysisPanel.onSourceChanged = [this] (SampleAnalysisRequest::SourceType source)
        { editAnalysisRequest ([source] (SampleAnalysisRequest& request)
                               { request.sourceType = source; }); };
        analysisPanel.onAnalysisModeChanged = [this, light] (AnalysisMode mode)
        {
            processor.setAnalysisMode (mode);
            light();
        };
        analysisPanel.onApplyModeChanged = [this, light] (SampleApplyMode mode)
        {
            processor.setSampleApplyMode (mode);
            light();
        };
        // The scan length is held to 2 to 16 bars: 1 becomes 2 and 32 becomes 16.
        analysisPanel.onScanBarsChanged = [this] (int bars)
        { editAnalysisRequest ([bars] (SampleAnalysisRequest& request)
                               { request.scanBars = juce::jlimit (2, 16, bars); }); };
        analysisPanel.onTempoHandlingChanged = [this] (SampleAnalysisRequest::TempoHandling handling)
        { editAnalysisRequest ([handling] (SampleAnalysisRequest& request)
                               { request.tempoHandling = handling; }); };
        analysisPanel.onReactChanged = [this, light] (float amount)
        {
            processor.setAnalysisReactivity (amount);
            light();
        };
        analysisPanel.onIntentChanged = [this, light] (float amount)
        {
            processor.setAnalysisSupportContrast (amount);
            light();
        };
        analysisPanel.onOpenFileClicked = [this]
        {
            FileChooserPort::Request request;
            request.title = "Select audio file for analysis";
            request.initialLocation = platform::getDocumentsFolder();
            request.patterns = "*.wav;*.aif;*.aiff;*.flac;*.mp3";

            // The answer may come after the editor has closed. The SafePointer is null by then,
            // where a captured this would dangle.
            juce::Component::SafePointer<Vst3SafeHeaderEditor> editor (this);
            ports.fileChoosers.chooseFile (request, [editor] (const juce::File& chosen)
                                           {
                                               if (editor != nullptr && chosen != juce::File())
                                                   editor->takeAnalysisFile (chosen); });
        };
        analysisPanel.onFileDropped = [this] (const juce::File& file)
        { takeAnalysisFile (file); };
        analysisPanel.onAnalyzeClicked = [this]
        {
            juce::String error;

            // A failed analysis says why in a box as well as in the log: the panel alone would only show
            // "Result: none", which looks the same as never having analysed.
            if (! processor.analyseRequestedSource (&error) && error.isNotEmpty())
            {
                uiLog ("analysis error: " + error);
                ports.messageBoxes.showMessage (juce::MessageBoxIconType::WarningIcon, "Analysis failed", error, this);
            }

            // Runs after a failure as well as a success, so the panel shows whatever result state
            // the processor now has.
            refreshFromProcessor (true);
        };
    }

    // Fills a new PanelState on each call and hands it over whole, so no text from an earlier
    // result is carried along.
    void Vst3SafeHeaderEditor::refreshAnalysisPanel()
    {
        const auto request = processor.getSampleAnalysisRequest();
        const auto guidance = processor.getSampleGuidance();
        const auto hasResult = processor.hasAnalysisResult();

        SampleAnalysisPanelComponent::PanelState state;
        state.sourceType = request.sourceType;
        state.analysisMode = processor.getAnalysisMode();
        state.applyMode = guidance.applyMode;
        state.scanBars = request.scanBars;
        state.tempoHandling = request.tempoHandling;
        state.react = guidance.reactivity;
        state.intent = guidance.supportContrast;
        state.fileText = compact_editor::analysisFileText (request.filePath);
        state.hasResult = hasResult;

        const auto summary = processor.buildAnalysisSummary();

        // The loop analysis and the step evidence are read only when a result exists; otherwise
        // the summary alone becomes the debug text.
        if (hasResult)
        {
            const auto analysis = processor.getLastLoopAnalysis();
            state.resultSummary = compact_editor::analysisResultSummary (analysis);
            state.detailsText = compact_editor::analysisDetailsText (analysis);
            state.debugText = compact_editor::analysisDebugText (summary, processor.getStepEvidence());
        }
        else
        {
            state.debugText = summary;
        }

        analysisPanel.setPanelState (state);
    }
} // namespace dsg
