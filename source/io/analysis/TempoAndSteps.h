#pragma once

#include "model/AnalysisRecords.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace dsg
{
    // The first stage of the loop analysis: the working tempo, the loop cut into 16th-note steps, the
    // per-step level curves, section boundaries and the evidence grid.

    // One value per sample: the first channel, or the mean of the first two when `mixStereo` is set and
    // the buffer has two. Empty for a buffer without channels or samples.
    std::vector<float> mixToMono (const juce::AudioBuffer<float>& buffer, bool mixStereo);

    // The working tempo is the hint when the request takes it (above 20 BPM), else an estimate from
    // the loop folded by the request's tempo handling, else 120 BPM; then the steps at that tempo.
    StepEnergyAnalysis analyseTempoAndSteps (const std::vector<float>& mono, double sampleRate, const SampleAnalysisRequest& request, double tempoHint);

    // Fills `target` with the step curves, bar densities, boundaries and character flags of the signal
    // at `tempo`. Leaves it invalid for an empty signal, a rate of 1000 Hz or less, or a tempo of 20
    // BPM or less.
    void analyseStepEnergies (StepEnergyAnalysis& target, const std::vector<float>& mono, double sampleRate, double tempo, const SampleAnalysisRequest& request);

    // The tempo whose bar is the strongest period of the energy curve, 60..180 BPM; `tempo` itself
    // for a curve shorter than two bars.
    double estimateBpmByAutocorrelation (const std::vector<float>& energy, int stepsPerBar, double tempo);

    // Folds an estimated tempo into 60..180 BPM by the tempo handling (SampleAnalysisRequest::TempoHandling).
    double resolveAnalysisTempo (double tempo, int tempoHandling);

    // One cell per analysed step with its curve values and bar position flags.
    StepEvidenceGrid buildStepEvidenceGrid (const StepEnergyAnalysis& analysis);
} // namespace dsg
