/*
 * Tests the chain that turns a signal into evidence for each drum and bass lane. Spectral frames
 * come first, the onset curve is computed from them, frame classes need both, and
 * buildStepHitEvidence joins all three with the step grid. Some tests build frames by hand to pin
 * down exact numbers, others run the chain on noise bursts or silence. Signals for whole chains
 * use 5513 samples a step, the 5512.5 of 120 BPM at 44.1 kHz rounded up.
 */
#include <gtest/gtest.h>

#include "io/analysis/SpectralEvidence.h"
#include "io/analysis/TempoAndSteps.h"

#include <cmath>

using namespace dsg;

namespace
{
    // Fields other than flux keep their defaults, so a test sets just the features it is about.
    SpectralFrameSet framesWithFlux (const std::vector<float>& flux)
    {
        SpectralFrameSet set;

        for (const auto f : flux)
        {
            SpectralFrame frame;
            frame.flux = f;
            set.frames.push_back (frame);
        }

        return set;
    }

    // Steps of 120 BPM at 44.1 kHz over a signal of the given samples.
    StepEnergyAnalysis stepsOver (const std::vector<float>& signal, int scanBars = 8)
    {
        SampleAnalysisRequest request;
        request.scanBars = scanBars;
        StepEnergyAnalysis analysis;
        // The tempo is passed in directly, so no estimate can shift the step length the tests
        // count on.
        analyseStepEnergies (analysis, signal, 44100.0, 120.0, request);
        return analysis;
    }

    std::vector<float> noiseBursts (int samples, int every)
    {
        // The fixed seed gives the same noise on each run, so the comparisons between steps are
        // repeatable.
        juce::Random random (7);
        std::vector<float> signal ((size_t) samples, 0.0f);

        for (int i = 0; i < samples; ++i)
            if (i % every < 600)
                signal[(size_t) i] = random.nextFloat() * 2.0f - 1.0f;

        return signal;
    }
} // namespace

TEST (AnalysisSpectral, FramesEveryHopWithFeaturesInRange)
{
    EXPECT_TRUE (computeSpectralFrames ({}, 44100.0).frames.empty());
    EXPECT_EQ (computeSpectralFrames (std::vector<float> (100, 0.5f), 44100.0).frames.size(), 1u);
    // Frames start every 256 samples while samples remain: 513 samples give starts at 0, 256 and
    // 512, the last with a single sample.
    EXPECT_EQ (computeSpectralFrames (std::vector<float> (513, 0.5f), 44100.0).frames.size(), 3u);
    // A rate of 0 is replaced by 44100 rather than carried into later divisions.
    EXPECT_EQ (computeSpectralFrames (std::vector<float> (512, 0.5f), 0.0).sampleRate, 44100.0);

    // The last frame holds only the remaining samples: its level is measured over them alone.
    std::vector<float> signal (256 * 4 + 100, 0.5f);
    const auto set = computeSpectralFrames (signal, 44100.0);
    ASSERT_EQ (set.frames.size(), 5u);
    // The last frame starts at 1024 and has 100 samples. A constant signal has the same level
    // everywhere, so it must read 1 like the loudest frame; averaging over a full frame length
    // would make it fade.
    EXPECT_FLOAT_EQ (set.frames.back().rms, 1.0f);

    // A NaN from a division by zero fails this check too, since its comparisons are false.
    for (const auto& frame : computeSpectralFrames (noiseBursts (20000, 4000), 44100.0).frames)
        for (const auto value : { frame.rms, frame.low, frame.mid, frame.high, frame.flux, frame.centroid, frame.flatness })
            EXPECT_TRUE (value >= 0.0f && value <= 1.0f) << value;
}

TEST (AnalysisSpectral, OnsetThresholdFollowsTheStrengths)
{
    // The first frame rises from nothing: its strength is half its flux before normalisation.
    const auto first = computeOnsetCurve (framesWithFlux ({ 0.4f, 0.0f, 0.2f }));
    ASSERT_EQ (first.frames.size(), 3u);
    EXPECT_FLOAT_EQ (first.frames[0].strength, 1.0f);
    // Half the flux gives 0.2 and 0.1 for frames 0 and 2; divided by the peak of 0.2 they become 1
    // and 0.5.
    EXPECT_FLOAT_EQ (first.frames[2].strength, 0.5f);
    EXPECT_FLOAT_EQ (first.frames[0].lowRise, 0.0f);

    // Equal strengths normalise to 1 with no spread: the threshold tops out and every frame passes.
    const auto equal = computeOnsetCurve (framesWithFlux ({ 0.3f, 0.3f, 0.3f, 0.3f }));
    EXPECT_FLOAT_EQ (equal.threshold, 0.72f);
    for (const auto& frame : equal.frames)
        EXPECT_TRUE (frame.aboveThreshold);

    const auto silent = computeOnsetCurve (framesWithFlux ({ 0.0f, 0.0f, 0.0f }));
    // The threshold stays above zero even when there is nothing to measure, so strengths of 0 do
    // not count as onsets.
    EXPECT_FLOAT_EQ (silent.threshold, 0.18f);
    for (const auto& frame : silent.frames)
        EXPECT_FALSE (frame.aboveThreshold);

    EXPECT_TRUE (computeOnsetCurve ({}).frames.empty());
}

TEST (AnalysisSpectral, FrameClassesNeedOneOnsetFramePerFrame)
{
    auto set = framesWithFlux ({ 1.0f });
    set.frames[0].flatness = 1.0f;
    auto onsets = computeOnsetCurve (set);
    // Set by hand after the curve is computed, because framesWithFlux gives no band levels that
    // could rise.
    onsets.frames[0].highRise = 0.5f;

    // One frame is its own neighbourhood: no level above the local mean.
    const auto one = classifyFrames (set, onsets);
    ASSERT_EQ (one.size(), 1u);
    // The terms add up to 0.8, and dividing by the peak, which is this same frame, gives 1.
    EXPECT_FLOAT_EQ (one[0].transient, 1.0f); // 0.5 * 0.2 + 1 * 0.55 + 1 * 0.15, normalised

    // Two onset frames now face one spectral frame. The lists are matched by index, so unequal
    // lengths give zero scores instead of a partial pairing.
    onsets.frames.push_back ({});
    for (const auto& row : classifyFrames (set, onsets))
        EXPECT_TRUE (row.transient == 0.0f && row.tonal == 0.0f && row.sustain == 0.0f);
}

TEST (AnalysisSpectral, AStepWithoutAFrameCentreTakesTheNearestFrame)
{
    // At 180 BPM a step lasts 3675 samples; a two-frame signal has its centres in step 0 only.
    StepEnergyAnalysis analysis;
    analysis.bpm = 180.0;
    analysis.stepsPerBar = 16;

    auto set = framesWithFlux ({ 0.0f, 0.0f });
    set.frames[0].low = 0.25f;
    set.frames[1].low = 0.75f;
    // Onsets and classes are left at their defaults but match the frames in number.
    const std::vector<OnsetFrame> onsets (2);
    const std::vector<FrameClassScores> classes (2);

    EXPECT_FLOAT_EQ (summariseStepSpectrum (0, analysis, set, onsets, classes).low, 0.5f); // the mean of both
    EXPECT_FLOAT_EQ (summariseStepSpectrum (5, analysis, set, onsets, classes).low, 0.75f); // never past the last frame

    analysis.bpm = 20.0;
    // At 20 BPM a step would last 33075 samples and hold both frame centres, yet the summary stays
    // at zero: this tempo is treated as unusable, just as a hint of 20 is not taken.
    EXPECT_FLOAT_EQ (summariseStepSpectrum (0, analysis, set, onsets, classes).low, 0.0f);
}

TEST (AnalysisSpectral, StepEvidenceScoresEachLaneAndNormalisesItOverTheLoop)
{
    const auto signal = noiseBursts (5513 * 32, 5513 * 4); // a burst on every quarter of two bars
    const auto analysis = stepsOver (signal);
    const auto grid = buildStepEvidenceGrid (analysis);
    const auto frames = computeSpectralFrames (signal, 44100.0);
    const auto onsets = computeOnsetCurve (frames);
    // The frames, onsets and classes must come from the same signal, and the grid from the same
    // analysis, because steps are mapped to frames by sample position.
    const auto hits = buildStepHitEvidence (grid, analysis, frames, onsets, classifyFrames (frames, onsets));

    // Stops the test here if the count is off, as steps 4 to 6 are indexed below.
    ASSERT_EQ (hits.steps.size(), 32u);
    EXPECT_EQ (hits.bars, 2);

    for (auto field : { &StepHitEvidence::kickScore, &StepHitEvidence::snareScore, &StepHitEvidence::hatScore, &StepHitEvidence::openHatScore, &StepHitEvidence::percScore, &StepHitEvidence::bassScore })
    {
        float peak = 0.0f;
        for (const auto& step : hits.steps)
        {
            EXPECT_TRUE (step.*field >= 0.0f && step.*field <= 1.0f);
            peak = std::max (peak, step.*field);
        }
        // Each score is scaled by its own peak over the loop, so its strongest step reads 1.
        // Scores of different lanes therefore do not show which lane is louder.
        EXPECT_FLOAT_EQ (peak, 1.0f);
    }

    // Bursts land on the quarters: their hat evidence beats that of the silent steps after them.
    EXPECT_GT (hits.steps[4].hatScore, hits.steps[5].hatScore);
    EXPECT_TRUE (hits.steps[4].onQuarter);
    // Step 6 lies two steps after the quarter on step 4, halfway to the next one on step 8.
    EXPECT_TRUE (hits.steps[6].onOffbeatEighth);
}

TEST (AnalysisSpectral, WithoutFrameClassesTheScoresFollowTheOnsetStrengthAlone)
{
    const auto signal = noiseBursts (5513 * 16, 5513 * 4);
    const auto analysis = stepsOver (signal);
    const auto grid = buildStepEvidenceGrid (analysis);
    const auto frames = computeSpectralFrames (signal, 44100.0);
    const auto onsets = computeOnsetCurve (frames);
    // Zero scores, one row per frame, take the class terms out of the sums and leave the other
    // weights visible.
    const std::vector<FrameClassScores> noClasses (frames.frames.size());
    const auto hits = buildStepHitEvidence (grid, analysis, frames, onsets, noClasses);

    for (size_t i = 0; i < hits.steps.size(); ++i)
    {
        const auto strength = summariseStepSpectrum ((int) i, analysis, frames, onsets.frames, noClasses).strength;
        // These three are plain weighted sums, not scaled to a peak: a strength of 0.5 gives a
        // transient of 0.16 and a tonal value of 0.175. Sustain follows the energy of the grid
        // cell instead of the onset strength.
        EXPECT_NEAR (hits.steps[i].transient, strength * 0.32f, 1.0e-6f);
        EXPECT_NEAR (hits.steps[i].tonal, (1.0f - strength) * 0.35f, 1.0e-6f);
        EXPECT_NEAR (hits.steps[i].sustain, grid.cells[i].energy * 0.2f, 1.0e-6f);
    }
}

TEST (AnalysisSpectral, SilenceScoresNoLane)
{
    const std::vector<float> silence (5513 * 32, 0.0f);
    const auto analysis = stepsOver (silence);
    const auto frames = computeSpectralFrames (silence, 44100.0);
    const auto onsets = computeOnsetCurve (frames);
    const auto hits = buildStepHitEvidence (buildStepEvidenceGrid (analysis), analysis, frames, onsets, classifyFrames (frames, onsets));

    // Silence still has its two bars of steps; with an empty list the loop below would check
    // nothing.
    ASSERT_EQ (hits.steps.size(), 32u);

    // The peak of each lane is 0 here, so scaling by it must be skipped. A 0 / 0 would give NaN,
    // which does not equal 0 and would fail.
    for (const auto& step : hits.steps)
        for (const auto score : { step.kickScore, step.snareScore, step.hatScore, step.openHatScore, step.percScore, step.bassScore })
            EXPECT_EQ (score, 0.0f);
}
