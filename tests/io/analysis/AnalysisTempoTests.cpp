#include <gtest/gtest.h>

#include "io/analysis/TempoAndSteps.h"

#include <cmath>

using namespace dsg;

namespace
{
    // A signal of whole 16th steps at 120 BPM and 44.1 kHz (5513 samples a step): a busy step starts
    // with a short burst, a quiet step is silent.
    constexpr double rate = 44100.0;
    constexpr int stepSamples = 5513;

    std::vector<float> stepSignal (const std::vector<bool>& busySteps)
    {
        std::vector<float> signal (busySteps.size() * stepSamples, 0.0f);

        for (size_t s = 0; s < busySteps.size(); ++s)
            if (busySteps[s])
                for (int i = 0; i < 400; ++i)
                    signal[s * stepSamples + (size_t) i] = (i % 2 == 0 ? 0.8f : -0.8f);

        return signal;
    }

    // Bars of 16 steps, each bar with its first `busy[b]` steps busy.
    std::vector<float> barsWithBusySteps (const std::vector<int>& busy)
    {
        std::vector<bool> steps;

        for (const auto count : busy)
            for (int s = 0; s < 16; ++s)
                steps.push_back (s < count);

        return stepSignal (steps);
    }

    SampleAnalysisRequest requestAt (int scanBars)
    {
        SampleAnalysisRequest request;
        request.scanBars = scanBars;
        return request;
    }

    // An energy curve with a 1 every `period` steps.
    std::vector<float> pulses (int length, int period)
    {
        std::vector<float> curve ((size_t) length, 0.0f);

        for (int i = 0; i < length; i += period)
            curve[(size_t) i] = 1.0f;

        return curve;
    }
} // namespace

TEST (AnalysisTempo, FoldsEstimatesByTheTempoHandling)
{
    struct Case
    {
        double estimate;
        int handling;
        double expected;
    };

    for (const auto& c : { Case { 160.0, SampleAnalysisRequest::Auto, 80.0 },
                           Case { 150.0, SampleAnalysisRequest::Auto, 75.0 }, // the fold starts at 150
                           Case { 149.0, SampleAnalysisRequest::Auto, 149.0 },
                           Case { 130.0, SampleAnalysisRequest::Half, 65.0 },
                           Case { 120.0, SampleAnalysisRequest::Half, 60.0 },
                           Case { 119.0, SampleAnalysisRequest::Half, 119.0 },
                           Case { 90.0, SampleAnalysisRequest::Double, 180.0 },
                           Case { 95.0, SampleAnalysisRequest::Double, 180.0 },
                           Case { 100.0, SampleAnalysisRequest::Double, 100.0 },
                           Case { 170.0, SampleAnalysisRequest::Orig, 170.0 },
                           Case { 40.0, SampleAnalysisRequest::Orig, 60.0 },
                           Case { 40.0, SampleAnalysisRequest::Double, 120.0 },
                           Case { 250.0, SampleAnalysisRequest::Orig, 180.0 },
                           Case { 170.0, 7, 85.0 } }) // an unknown handling acts as Auto
    {
        EXPECT_DOUBLE_EQ (resolveAnalysisTempo (c.estimate, c.handling), c.expected) << c.estimate << " handling " << c.handling;
    }
}

TEST (AnalysisTempo, AutocorrelationTakesTheStrongestPeriodBetweenHalfABarAndFourBars)
{
    // The strongest period counts as the bar of the working tempo (120 BPM here).
    EXPECT_DOUBLE_EQ (estimateBpmByAutocorrelation (pulses (160, 16), 16, 120.0), 120.0);
    EXPECT_DOUBLE_EQ (estimateBpmByAutocorrelation (pulses (160, 20), 16, 120.0), 96.0);
    EXPECT_DOUBLE_EQ (estimateBpmByAutocorrelation (pulses (160, 32), 16, 120.0), 60.0);
    EXPECT_DOUBLE_EQ (estimateBpmByAutocorrelation (pulses (160, 8), 16, 120.0), 180.0); // 240 clamped

    // Lags below half a bar are not searched: pulses every 4 steps peak first at the lag of 8.
    EXPECT_DOUBLE_EQ (estimateBpmByAutocorrelation (pulses (160, 4), 16, 120.0), 180.0);

    // Lags stop at half the curve: with 100 steps a 60-step period is out of reach, and its best
    // lag is the first one searched.
    EXPECT_DOUBLE_EQ (estimateBpmByAutocorrelation (pulses (100, 60), 16, 120.0), 180.0);

    // Fewer than two bars keep the working tempo.
    EXPECT_DOUBLE_EQ (estimateBpmByAutocorrelation (pulses (31, 16), 16, 120.0), 120.0);
}

TEST (AnalysisTempo, TakesTheHintAboveTwentyBeatsPerMinuteElseEstimatesOrFallsBack)
{
    // 40 steps: two and a half bars at 120 BPM, with a 4-step pulse.
    std::vector<bool> busy (40);
    for (size_t s = 0; s < busy.size(); s += 4)
        busy[s] = true;
    const auto signal = stepSignal (busy);

    auto request = requestAt (8);
    request.tempoHandling = SampleAnalysisRequest::Half; // ignored when the hint is taken

    const auto hinted = analyseTempoAndSteps (signal, rate, request, 120.0);
    EXPECT_TRUE (hinted.valid);
    EXPECT_DOUBLE_EQ (hinted.bpm, 120.0);
    EXPECT_TRUE (hinted.tempoFromRequest);
    EXPECT_TRUE (hinted.bpmReliable);

    request.tempoHandling = SampleAnalysisRequest::Orig;
    const auto estimated = analyseTempoAndSteps (signal, rate, request, 20.0); // 20 is not above 20
    EXPECT_FALSE (estimated.tempoFromRequest);
    EXPECT_TRUE (estimated.bpmReliable);
    EXPECT_DOUBLE_EQ (estimated.bpm, 180.0); // the 4-step pulse peaks at the shortest lag, 8 steps

    request.estimateTempo = false;
    const auto fallback = analyseTempoAndSteps (signal, rate, request, 20.0);
    EXPECT_DOUBLE_EQ (fallback.bpm, 120.0);
    EXPECT_FALSE (fallback.bpmReliable);

    request.estimateTempo = true;
    request.useTempoHint = false;
    EXPECT_FALSE (analyseTempoAndSteps (signal, rate, request, 120.0).tempoFromRequest);

    // A window without level has no period: the tempo is the fallback, not a reliable 90 BPM found
    // in nothing.
    const auto silent = analyseTempoAndSteps (std::vector<float> (stepSamples * 64, 0.0f), rate, request, 0.0);
    EXPECT_TRUE (silent.valid);
    EXPECT_DOUBLE_EQ (silent.bpm, 120.0);
    EXPECT_FALSE (silent.bpmReliable);
}

TEST (AnalysisSteps, CutsTheSignalIntoWholeStepsOfTheTempo)
{
    // 40 steps give two bars; the bar densities cover the first 32 steps only.
    StepEnergyAnalysis forty;
    analyseStepEnergies (forty, stepSignal (std::vector<bool> (40, true)), rate, 120.0, requestAt (8));
    EXPECT_TRUE (forty.valid);
    EXPECT_EQ (forty.stepCount, 40);
    EXPECT_EQ (forty.bars, 2);
    EXPECT_EQ (forty.barDensity.size(), 2u);
    EXPECT_EQ (forty.energy.size(), 40u);

    // The request's bars limit the steps.
    StepEnergyAnalysis limited;
    analyseStepEnergies (limited, stepSignal (std::vector<bool> (40, true)), rate, 120.0, requestAt (1));
    EXPECT_EQ (limited.stepCount, 16);
    EXPECT_EQ (limited.bars, 1);

    // A signal shorter than one step is one step over the samples that exist; its onset is its level.
    StepEnergyAnalysis shortSignal;
    analyseStepEnergies (shortSignal, std::vector<float> (1000, 0.5f), rate, 120.0, requestAt (8));
    ASSERT_TRUE (shortSignal.valid);
    EXPECT_EQ (shortSignal.stepCount, 1);
    EXPECT_EQ (shortSignal.bars, 1);
    EXPECT_FLOAT_EQ (shortSignal.energy[0], 1.0f);
    EXPECT_FLOAT_EQ (shortSignal.onset[0], 1.0f);
    EXPECT_FLOAT_EQ (shortSignal.flux[0], 0.0f);
}

// A loop of exactly N bars at the working tempo gives N bars, also when it ends a few samples early
// (a step at 120 BPM and 44.1 kHz is 5512.5 samples, measured over 5513); one a fiftieth of a step
// short of its last step goes without it.
TEST (AnalysisSteps, ALoopOfExactlyNBarsGivesNBars)
{
    for (const auto sampleRate : { 44100.0, 48000.0 })
    {
        for (const auto bpm : { 85.0, 90.0, 120.0, 140.0 })
        {
            const auto step = 240.0 / (bpm * 16) * sampleRate;

            for (const auto bars : { 1, 2, 4, 8 })
            {
                const auto where = std::to_string (bars) + " bars at " + std::to_string (bpm) + " BPM, " + std::to_string (sampleRate) + " Hz";
                const auto exact = (size_t) std::llround (bars * 16 * step);

                for (const auto samples : { exact, exact - 4 })
                {
                    StepEnergyAnalysis analysis;
                    analyseStepEnergies (analysis, std::vector<float> (samples, 0.25f), sampleRate, bpm, requestAt (16));
                    EXPECT_EQ (analysis.bars, bars) << where;
                    ASSERT_EQ (analysis.stepCount, bars * 16) << where;
                    EXPECT_FLOAT_EQ (analysis.energy.back(), 1.0f) << where; // measured over the samples it has
                }

                StepEnergyAnalysis cut;
                analyseStepEnergies (cut, std::vector<float> (exact - (size_t) std::ceil (step / 50.0), 0.25f), sampleRate, bpm, requestAt (16));
                EXPECT_EQ (cut.stepCount, bars * 16 - 1) << where;
            }
        }
    }

    // Where the measured step is shorter than the exact one, a long loop keeps its whole measured steps:
    // 1100 steps of 7782 samples at 85 BPM (7782.35 exactly) stay 1100.
    StepEnergyAnalysis rounded;
    analyseStepEnergies (rounded, std::vector<float> (1100 * 7782, 0.25f), rate, 85.0, requestAt (70));
    EXPECT_EQ (rounded.stepCount, 1100);
}

TEST (AnalysisSteps, UnusableInputStaysInvalidAndSilenceStaysZero)
{
    StepEnergyAnalysis lowRate;
    analyseStepEnergies (lowRate, std::vector<float> (5000, 0.5f), 1000.0, 120.0, requestAt (8));
    EXPECT_FALSE (lowRate.valid);
    EXPECT_TRUE (lowRate.energy.empty());

    StepEnergyAnalysis empty;
    analyseStepEnergies (empty, {}, rate, 120.0, requestAt (8));
    EXPECT_FALSE (empty.valid);
    EXPECT_TRUE (buildStepEvidenceGrid (empty).cells.empty());

    StepEnergyAnalysis silence;
    analyseStepEnergies (silence, std::vector<float> (stepSamples * 64, 0.0f), rate, 120.0, requestAt (8));
    EXPECT_TRUE (silence.valid);
    EXPECT_TRUE (silence.sparse);
    EXPECT_TRUE (silence.boundaries.empty());

    for (const auto* curve : { &silence.energy, &silence.onset, &silence.flux, &silence.lowBand, &silence.body, &silence.highBand, &silence.barDensity })
        for (const auto v : *curve)
            EXPECT_EQ (v, 0.0f);
}

TEST (AnalysisSteps, SectionBoundariesMarkDensityDropsAndFourBarChanges)
{
    struct Case
    {
        const char* name;
        std::vector<int> busyPerBar;
        std::vector<int> boundaries;
    };

    // 13 of 16 busy steps is a density of 0.81, 8 of 16 is 0.5.
    for (const auto& c : { Case { "a drop at bar 2", { 13, 13, 8, 8 }, { 2 } },
                           Case { "a rise at bar 2", { 8, 8, 13, 13 }, {} },
                           Case { "a rise at bar 4", { 8, 8, 8, 8, 13, 13 }, { 4 } },
                           Case { "one bar", { 13 }, {} } })
    {
        SCOPED_TRACE (c.name);
        StepEnergyAnalysis analysis;
        analyseStepEnergies (analysis, barsWithBusySteps (c.busyPerBar), rate, 120.0, requestAt (16));
        ASSERT_EQ (analysis.barDensity.size(), c.busyPerBar.size());
        EXPECT_NEAR (analysis.barDensity[0], c.busyPerBar[0] / 16.0f, 1.0e-6f);
        EXPECT_EQ (analysis.boundaries, c.boundaries);

        auto noSections = requestAt (16);
        noSections.detectSections = false;
        StepEnergyAnalysis without;
        analyseStepEnergies (without, barsWithBusySteps (c.busyPerBar), rate, 120.0, noSections);
        EXPECT_TRUE (without.boundaries.empty());
    }
}

TEST (AnalysisSteps, TheGridMarksBarPositionsAndTheStepsAroundABoundary)
{
    StepEnergyAnalysis analysis;
    analyseStepEnergies (analysis, barsWithBusySteps ({ 16, 16, 16 }), rate, 120.0, requestAt (8));
    analysis.boundaries = { 1 };

    const auto grid = buildStepEvidenceGrid (analysis);
    ASSERT_EQ (grid.cells.size(), 48u);
    EXPECT_EQ (grid.bars, 3);
    EXPECT_EQ (grid.barDensity, analysis.barDensity);

    EXPECT_TRUE (grid.cells[16].onQuarter);
    EXPECT_FALSE (grid.cells[16].onOffbeatEighth);
    EXPECT_TRUE (grid.cells[18].onOffbeatEighth);
    EXPECT_FALSE (grid.cells[19].onQuarter || grid.cells[19].onOffbeatEighth);

    for (int i = 0; i < 48; ++i)
        EXPECT_EQ (grid.cells[(size_t) i].nearBoundary, i >= 14 && i <= 18) << i;

    EXPECT_EQ (grid.cells[5].energy, analysis.energy[5]);
}

TEST (AnalysisSteps, MixesTheFirstTwoChannelsWhenAsked)
{
    juce::AudioBuffer<float> stereo (3, 4);
    for (int i = 0; i < 4; ++i)
    {
        stereo.setSample (0, i, 1.0f);
        stereo.setSample (1, i, 0.0f);
        stereo.setSample (2, i, 9.0f);
    }

    EXPECT_EQ (mixToMono (stereo, true), std::vector<float> (4, 0.5f));
    EXPECT_EQ (mixToMono (stereo, false), std::vector<float> (4, 1.0f));

    juce::AudioBuffer<float> extremes (2, 1);
    extremes.setSample (0, 0, 3.0e38f);
    extremes.setSample (1, 0, 3.0e38f);
    EXPECT_FLOAT_EQ (mixToMono (extremes, true)[0], 3.0e38f); // no overflow to infinity

    EXPECT_TRUE (mixToMono (juce::AudioBuffer<float>(), true).empty());
}
