#pragma once

#include "model/AnalysisRecords.h"

#include <vector>

namespace dsg
{
    // The spectral stage of the loop analysis: short-time spectra of the mono signal, an onset curve,
    // per-frame transient, tonal and sustain scores, and from them the per-step lane scores.

    // Level, band and timbre features of one 1024-sample frame; every field ends in 0..1.
    struct SpectralFrame
    {
        float rms = 0.0f;
        float low = 0.0f; // below 180 Hz
        float mid = 0.0f; // 180 Hz up to 2200 Hz
        float high = 0.0f;
        float flux = 0.0f;
        float centroid = 0.0f; // as a share of the Nyquist frequency
        float flatness = 0.0f;
    };

    struct SpectralFrameSet
    {
        static constexpr int defaultFrameSize = 1024;
        static constexpr int defaultHopSize = 256;

        double sampleRate = 44100.0; // 44100 when the given rate is 0 or less
        int frameSize = defaultFrameSize;
        int hopSize = defaultHopSize;
        std::vector<SpectralFrame> frames; // frame j starts at sample hopSize * j
    };

    struct OnsetFrame
    {
        float strength = 0.0f;
        float lowRise = 0.0f;
        float midRise = 0.0f;
        float highRise = 0.0f;
        bool aboveThreshold = false;
    };

    struct OnsetCurve
    {
        std::vector<OnsetFrame> frames; // one per spectral frame
        float threshold = 0.0f;
    };

    struct FrameClassScores
    {
        float transient = 0.0f;
        float tonal = 0.0f;
        float sustain = 0.0f;
    };

    // The frames of one step, averaged.
    struct StepSpectrumSummary
    {
        float low = 0.0f;
        float mid = 0.0f;
        float high = 0.0f;
        float strength = 0.0f;
        float lowRise = 0.0f;
        float midRise = 0.0f;
        float highRise = 0.0f;
        float transient = 0.0f;
        float tonal = 0.0f;
        float sustain = 0.0f;
    };

    // Hann-windowed 1024-point spectra every 256 samples; no frames for an empty signal.
    SpectralFrameSet computeSpectralFrames (const std::vector<float>& mono, double sampleRate);

    // Band rises and onset strength per frame, with an adaptive threshold.
    OnsetCurve computeOnsetCurve (const SpectralFrameSet& frames);

    // One row per frame; all rows 0 when the onset curve does not match the frames.
    std::vector<FrameClassScores> classifyFrames (const SpectralFrameSet& frames, const OnsetCurve& onsets);

    // The mean of the frames whose centre lies in the step, or the frame nearest to its centre.
    StepSpectrumSummary summariseStepSpectrum (int step, const StepEnergyAnalysis& analysis, const SpectralFrameSet& frames, const std::vector<OnsetFrame>& onsets, const std::vector<FrameClassScores>& classes);

    // The per-step features and the six lane scores, each score column peak-normalised over the loop.
    DetectedHitList buildStepHitEvidence (const StepEvidenceGrid& grid, const StepEnergyAnalysis& analysis, const SpectralFrameSet& frames, const OnsetCurve& onsets, const std::vector<FrameClassScores>& classes);
} // namespace dsg
