/*
 * Copies the processor's analysis settings through its getters into one value and turns the
 * outcome into text with the compact_editor helpers, so that a panel can be filled without asking
 * the processor itself. The summary is built with or without a result and feeds the debug text
 * either way. The chooser request only describes a dialog; opening it is left to the caller.
 */
#include "ui/compact/AnalysisPanelState.h"

#include "platform/AppFolder.h"
#include "ui/compact/CompactEditorLayout.h"

namespace dsg
{
    SampleAnalysisPanelComponent::PanelState makeAnalysisPanelState (const DustgrooveGeneratorAudioProcessor& processor)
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

        // The loop analysis is read only when there is a result. Without one, the result summary
        // and the details keep the defaults of a new PanelState.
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

        return state;
    }

    FileChooserPort::Request analysisFileChooserRequest()
    {
        FileChooserPort::Request request;
        request.title = "Select audio file for analysis";
        request.initialLocation = platform::getDocumentsFolder();
        request.patterns = "*.wav;*.aif;*.aiff;*.flac;*.mp3";
        return request;
    }
} // namespace dsg
