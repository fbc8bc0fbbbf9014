/*
 * Feeds generated sines and silence through pushBlock and checks the band heights, level and
 * active flag that getSnapshot reports. Pushing queues the audio and reading analyses it, so
 * several tests depend on when the reads happen. A transform needs 1024 samples and a sample rate,
 * while the level also moves between transforms. The last two tests cover a reader on another
 * thread and a queue left to overflow.
 */
#include <gtest/gtest.h>

#include "processor/OutputSpectrumAnalyser.h"

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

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

    // Bands are spaced logarithmically, with 20 Hz at band 0 and 20 kHz at the last. 1000 Hz is 50
    // times 20 Hz, so log10 (50) / 3 puts it about 0.566 of the way up. Below 20 Hz the index
    // turns negative, which the callers' cast to size_t would make huge.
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

    // The 1024th sample completes the first transform, so the read above must not have used up the
    // 1023 before it.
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

    // The read in the condition also drains the queue. At 0.965 a block, a band at 1.0 takes 125
    // blocks to pass 0.012, so 400 leaves room and still ends the loop if nothing settles.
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
    // 4096 samples would fill four transforms; the rate of zero is what holds them back.
    analyser.pushBlock (sineBlock (4096, 1000.0, 44100.0), 0.0);
    const auto snapshot = analyser.getSnapshot();

    EXPECT_EQ (*std::max_element (snapshot.bands.begin(), snapshot.bands.end()), 0.0f);
    EXPECT_GT (snapshot.level, 0.5f);

    analyser.reset();
    EXPECT_EQ (analyser.getSnapshot().level, 0.0f);
}

TEST (ProcessorSpectrum, BlocksQueuedWhileAReaderAnalysesGiveTheSameResultAsInOrder)
{
    // One thread feeds blocks as the audio thread does while another keeps reading; afterwards the
    // result equals feeding and reading the same blocks one after another.
    std::vector<juce::AudioBuffer<float>> blocks;
    for (int i = 0; i < 90; ++i)
        blocks.push_back (sineBlock (96 + 37 * (i % 7), 300.0 + 90.0 * (i % 11), 48000.0));

    OutputSpectrumAnalyser concurrent, sequential;
    std::atomic<bool> fed { false };

    std::thread audio ([&]
                       {
                           for (const auto& block : blocks)
                               concurrent.pushBlock (block, 48000.0);
                           fed = true; });

    while (! fed)
        concurrent.getSnapshot();

    audio.join();

    // Nothing reads this analyser until all 90 blocks are in, so the comparison counts on the
    // queue holding their 18,519 samples.
    for (const auto& block : blocks)
        sequential.pushBlock (block, 48000.0);

    const auto a = concurrent.getSnapshot();
    const auto b = sequential.getSnapshot();
    EXPECT_EQ (a.bands, b.bands);
    EXPECT_EQ (a.level, b.level);
    EXPECT_EQ (a.active, b.active);
}

TEST (ProcessorSpectrum, BlocksLeftUnreadForLongDoNotStopTheAnalysis)
{
    // Nobody reads while the host plays on: the queue fills up and the later blocks are left out,
    // but once read the analyser follows new blocks again.
    OutputSpectrumAnalyser analyser;
    juce::AudioBuffer<float> silence (2, 1024);
    silence.clear();

    for (int i = 0; i < 200; ++i)
        analyser.pushBlock (silence, 44100.0);

    EXPECT_FALSE (analyser.getSnapshot().active);

    // The read above emptied the queue; without it this block could be left out like the later
    // silent ones.
    analyser.pushBlock (sineBlock (1024, 1000.0, 44100.0), 44100.0);
    const auto snapshot = analyser.getSnapshot();
    EXPECT_FLOAT_EQ (snapshot.bands[(size_t) bandOf (1000.0)], 1.0f);
    EXPECT_TRUE (snapshot.active);
}
