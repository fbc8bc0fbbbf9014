#include <gtest/gtest.h>

#include "processor/OutputSpectrumAnalyser.h"

#include <cmath>

using namespace dsg;

namespace
{
    juce::AudioBuffer<float> sineBlock (int numSamples, double hz, double rate)
    {
        juce::AudioBuffer<float> block (2, numSamples);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto v = (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / rate);
            block.setSample (0, i, v);
            block.setSample (1, i, v);
        }

        return block;
    }

    int bandOf (double hz)
    {
        return (int) std::lround (std::log10 (hz / 20.0) / std::log10 (1000.0) * (spectrumBandCount - 1));
    }
} // namespace

TEST (ProcessorSpectrum, AFullScaleSineFillsItsBandsAfterOneTransform)
{
    OutputSpectrumAnalyser analyser;
    analyser.pushBlock (sineBlock (1023, 1000.0, 44100.0), 44100.0);
    EXPECT_EQ (analyser.getSnapshot().bands[(size_t) bandOf (1000.0)], 0.0f); // no transform yet

    analyser.pushBlock (sineBlock (1, 1000.0, 44100.0), 44100.0);
    const auto snapshot = analyser.getSnapshot();

    EXPECT_FLOAT_EQ (snapshot.bands[(size_t) bandOf (1000.0)], 1.0f);
    EXPECT_LT (snapshot.bands[0], 0.2f);
    EXPECT_LT (snapshot.bands[spectrumBandCount - 1], 0.2f);
    EXPECT_TRUE (snapshot.active);
}

TEST (ProcessorSpectrum, SilenceLetsBandsAndLevelFallUntilNothingIsActive)
{
    OutputSpectrumAnalyser analyser;
    analyser.pushBlock (sineBlock (1024, 1000.0, 48000.0), 48000.0);
    const auto loud = analyser.getSnapshot();
    ASSERT_GT (loud.level, 0.5f);

    juce::AudioBuffer<float> silence (2, 512);
    silence.clear();
    analyser.pushBlock (silence, 48000.0);

    const auto after = analyser.getSnapshot();
    const auto band = (size_t) bandOf (1000.0);
    EXPECT_FLOAT_EQ (after.bands[band], loud.bands[band] * 0.965f); // no transform in this block
    EXPECT_FLOAT_EQ (after.level, loud.level * 0.84f);

    for (int i = 0; i < 400 && analyser.getSnapshot().active; ++i)
        analyser.pushBlock (silence, 48000.0);

    const auto settled = analyser.getSnapshot();
    EXPECT_FALSE (settled.active);
    EXPECT_LE (*std::max_element (settled.bands.begin(), settled.bands.end()), 0.012f);
    EXPECT_LE (settled.level, 0.004f);
}

TEST (ProcessorSpectrum, WithoutASampleRateNoTransformRunsButTheLevelMoves)
{
    OutputSpectrumAnalyser analyser;
    analyser.pushBlock (sineBlock (4096, 1000.0, 44100.0), 0.0);
    const auto snapshot = analyser.getSnapshot();

    EXPECT_EQ (*std::max_element (snapshot.bands.begin(), snapshot.bands.end()), 0.0f);
    EXPECT_GT (snapshot.level, 0.5f);

    analyser.reset();
    EXPECT_EQ (analyser.getSnapshot().level, 0.0f);
}
