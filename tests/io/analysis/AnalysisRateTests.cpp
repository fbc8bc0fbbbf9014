/*
 * Checks that audio above 48 kHz can be brought down to 48 kHz without changing what the analysis
 * hears in it. The first test sends pure tones through convertDownToRate and judges the output by
 * one dB figure, for tones that must pass and tones that must vanish alike. The second writes a
 * drum loop, has sox make a 48 kHz copy on disk, and compares the analyses of the two files, so it
 * needs sox to be runnable.
 */
#include <gtest/gtest.h>

#include "io/analysis/AudioAnalysis.h"
#include "io/analysis/RateConversion.h"

#include "AudioFiles.h"

#include <cmath>
#include <tuple>

using namespace dsg;
namespace loops = dsg::test::loops;

namespace
{
    std::vector<float> sine (double frequency, double rate, double seconds)
    {
        std::vector<float> signal ((size_t) (rate * seconds));

        for (size_t i = 0; i < signal.size(); ++i)
            signal[i] = (float) std::sin (loops::twoPi * frequency * (double) i / rate);

        return signal;
    }

    // The level of the middle half of the signal in dB against a full-scale sine.
    double levelDb (const std::vector<float>& signal)
    {
        double squares = 0.0;
        // Of 12000 samples only 3000 to 8999 are measured, which keeps the run-in and run-out of a
        // resampling filter at the ends out of the level.
        const auto from = signal.size() / 4, to = signal.size() * 3 / 4;

        for (auto i = from; i < to; ++i)
            squares += (double) signal[i] * signal[i];

        // A full-scale sine has a mean square of 0.5, so the factor 2 puts it at 0 dB. The tiny
        // addend turns silence into about -300 dB instead of minus infinity, which is the lower
        // limit of the cases that must vanish.
        return 10.0 * std::log10 (2.0 * squares / (double) (to - from) + 1.0e-30);
    }

    // What a hit is, leaving out its velocity and strength.
    std::vector<std::tuple<int, int, int, int, bool>> hitsOf (const std::vector<TranscribedHit>& hits)
    {
        std::vector<std::tuple<int, int, int, int, bool>> result;

        // The order of the hits is kept, so comparing two results also compares their order.
        for (const auto& h : hits)
            result.emplace_back (h.laneType, h.step, h.pitch, h.lengthSteps, h.isGhost);

        return result;
    }
} // namespace

TEST (AnalysisRate, ConvertingDownKeepsTheBandAndTheDuration)
{
    struct Case
    {
        double inputRate, frequency, minDb, maxDb;
    };

    // Tones below 24 kHz, half the target rate, must keep their level; those above must be
    // filtered out before samples are dropped. Otherwise 40 kHz would reappear at 8 kHz and 26 kHz
    // at 22 kHz.
    for (const auto& c : { Case { 192000.0, 1000.0, -0.05, 0.05 },
                           Case { 192000.0, 18000.0, -0.5, 0.05 },
                           Case { 192000.0, 30000.0, -300.0, -80.0 }, // would fold onto 18 kHz
                           Case { 96000.0, 60.0, -0.05, 0.05 },
                           Case { 96000.0, 40000.0, -300.0, -80.0 },
                           Case { 88200.0, 5000.0, -0.05, 0.05 },
                           Case { 88200.0, 26000.0, -300.0, -80.0 } })
    {
        const auto input = sine (c.frequency, c.inputRate, 0.25);
        const auto output = convertDownToRate (input, c.inputRate, 48000.0);
        // A quarter of a second gives 12000 samples from each input rate, for example 22050 *
        // 48000 / 88200.
        EXPECT_EQ ((double) output.size(), std::round ((double) input.size() * 48000.0 / c.inputRate)) << c.inputRate;

        const auto db = levelDb (output);
        EXPECT_TRUE (db >= c.minDb && db <= c.maxDb) << c.frequency << " Hz from " << c.inputRate << ": " << db << " dB";
    }

    EXPECT_TRUE (convertDownToRate ({}, 96000.0, 48000.0).empty());
    // Only downward conversion is done: a target above the input rate gives an empty result, not a
    // copy of the input.
    EXPECT_TRUE (convertDownToRate (std::vector<float> (100, 0.5f), 48000.0, 96000.0).empty());
    EXPECT_TRUE (convertDownToRate (std::vector<float> (100, 0.5f), std::nan (""), 48000.0).empty());
}

// A loop recorded at 96 or 192 kHz is analysed as its 48 kHz copy (made here by sox) is: same tempo,
// bars and hits, with the file's own rate in the result.
TEST (AnalysisRate, AHighRateLoopGivesTheTempoBarsAndHitsOfIts48kHzCopy)
{
    loops::ScratchFolder scratch;
    SampleAnalysisRequest request;
    request.useTempoHint = false; // the tempo is estimated from each file
    request.scanBars = 4;

    for (const auto rate : { 96000.0, 192000.0 })
    {
        const auto name = "drums" + juce::String ((int) rate);
        const auto high = scratch.folder.getChildFile (name + ".wav");
        const auto copy = scratch.folder.getChildFile (name + "-48k.wav");
        ASSERT_TRUE (loops::writeWav (loops::drumLoop (96.0, 4, rate), high));
        // The -D switch turns off sox's dither, so no noise is added to the copy.
        ASSERT_TRUE (loops::runEncoder ({ "sox", "-D", high.getFullPathName(), "-r", "48000", copy.getFullPathName() }));

        juce::String error;
        const auto fromHigh = readAndAnalyseAudioFile (high, request, 0.0, &error);
        const auto fromCopy = readAndAnalyseAudioFile (copy, request, 0.0, &error);
        ASSERT_TRUE (fromHigh.stepAnalysis.valid && fromCopy.stepAnalysis.valid) << error;

        EXPECT_EQ (fromHigh.stepAnalysis.sampleRate, rate);
        EXPECT_EQ (fromCopy.stepAnalysis.sampleRate, 48000.0);
        EXPECT_DOUBLE_EQ (fromHigh.stepAnalysis.bpm, fromCopy.stepAnalysis.bpm) << rate;
        EXPECT_EQ (fromHigh.stepAnalysis.bars, fromCopy.stepAnalysis.bars) << rate;
        EXPECT_EQ (fromHigh.stepAnalysis.stepCount, fromCopy.stepAnalysis.stepCount) << rate;
        // Without this check, two empty hit lists would compare equal below and prove nothing.
        EXPECT_FALSE (fromHigh.drumHits.empty());
        EXPECT_EQ (hitsOf (fromHigh.drumHits), hitsOf (fromCopy.drumHits)) << rate;
        EXPECT_EQ (hitsOf (fromHigh.bassHits), hitsOf (fromCopy.bassHits)) << rate;

        // A failed EXPECT_EQ above does not end the test, so the lists may still differ in length
        // here; the shorter one bounds the index.
        for (size_t i = 0; i < std::min (fromHigh.drumHits.size(), fromCopy.drumHits.size()); ++i)
            EXPECT_NEAR (fromHigh.drumHits[i].velocity, fromCopy.drumHits[i].velocity, 2) << rate << " hit " << i;
    }
}
