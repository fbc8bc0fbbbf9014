/*
 * Renders the same random drum triggers with the voice pool's block renderer and with a slow
 * reference that works sample by sample, and compares the two. Pools come in pairs that are
 * prepared alike and get the same triggers in the same order; voices sound on across blocks, so
 * both pools of a pair have to be rendered for each block or they drift apart. Plain sums and lane
 * buffers must match exactly, while the soft-clipped output may differ by less than a millionth. A
 * last test measures the soft clip alone against tanh.
 */
#include "ReferenceVoiceRender.h"
#include "SampleTestFiles.h"

#include "processor/SoftClip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace dsg
{
    namespace
    {
        // Sharp, decaying noise: every frame differs, so a misread frame shows.
        SampleBufferRef randomSample (std::mt19937& rng, int frames, double fileRate, int channels, bool prepared, double sessionRate)
        {
            auto buffer = std::make_shared<SampleBuffer>();
            buffer->audio.setSize (channels, frames);
            buffer->sampleRate = fileRate;
            // The noise goes past full scale, up to 1.2, and the decay takes it down to about a
            // twentieth of that by the end of a long sample.
            std::uniform_real_distribution<float> noise (-1.2f, 1.2f);

            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < frames; ++i)
                    buffer->audio.setSample (c, i, noise (rng) * std::exp (-3.0f * (float) i / (float) frames));

            // Comes last, because it works on the audio and the file rate set above.
            if (prepared)
                prepareSampleForSession (*buffer, sessionRate);

            return buffer;
        }

        // Every lane gets a sample of its own: mono and stereo, at rates other than the session's,
        // short and long.
        void fillBank (LaneSampleBank& bank, std::mt19937& rng, double sessionRate, bool prepared)
        {
            // The session rates in use are also in the fixed part of the list, so a sample matches
            // its session in two of six draws. The rate of 0.0 makes both renderers deal with a
            // sample that has no usable rate.
            const double fileRates[] { 44100.0, 48000.0, 96000.0, 22050.0, 0.0, sessionRate };
            // Lengths of 1 and 2 reach the end of the sample almost at once, where interpolation
            // runs out of following frames; 5000 frames ring on over many of the smaller blocks.
            const int lengths[] { 1, 2, 17, 300, 1500, 5000 };

            for (int lane = 0; lane < laneTypeCount; ++lane)
            {
                const auto rate = fileRates[rng() % std::size (fileRates)];
                const auto frames = lengths[rng() % std::size (lengths)];
                // The one generator feeds rates, lengths, channels, noise and later the triggers,
                // so an added or moved draw changes all the data that follows.
                test::replaceSlot (bank, lane, {}, { randomSample (rng, frames, rate, 1 + (int) (rng() % 2), prepared, sessionRate) });
            }
        }

        // The arguments of one trigger call, kept as data so that the same hit can be given to
        // several pools.
        struct Trigger
        {
            int lane;
            float gain;
            int offset;
            VoiceTriggerParams params;
        };

        // Triggers of one block: drum hits at pitch 1, pitched hits, and 808 notes that cut, slide and
        // glide into the sounding one.
        std::vector<Trigger> makeTriggers (std::mt19937& rng, int blockSize)
        {
            // Between 0 and 5 triggers; an empty list tests a block in which older voices merely
            // sound on.
            std::vector<Trigger> triggers ((size_t) (rng() % 6));

            for (auto& t : triggers)
            {
                t.lane = (int) (rng() % (laneTypeCount + 1)); // one past the table: a kind nobody hears

                // One hit in four is pitched, from 0.5 up to 0.5 + 999 / 500 = 2.498; the others
                // keep the default.
                if (rng() % 4 == 0)
                    t.params.pitchRatio = 0.5f + (float) (rng() % 1000) / 500.0f;

                // One hit in three gets a length of 1 to 700 samples, never 0; the others keep the
                // default.
                if (rng() % 3 == 0)
                    t.params.lengthSamples = 1 + (juce::int64) (rng() % 700);

                if (t.lane == LaneType::Sub808)
                {
                    t.params.mono = rng() % 4 != 0;
                    t.params.cutItself = rng() % 2 == 0;
                    t.params.legato = rng() % 2 == 0;
                    t.params.glide = rng() % 3 == 0;
                    // From 0 to 399 samples, so a glide without any length occurs as well.
                    t.params.glideSamples = (juce::int64) (rng() % 400);
                }

                // From 0 to 1.11, so silent hits and gains above 1 both occur.
                t.gain = (float) (rng() % 1000) / 900.0f;
                // Lies inside the block: 0 to 511 for 512 samples, and 0 for a block of one. The
                // list is not sorted by offset, so a later trigger may start earlier than the one
                // before it.
                t.offset = (int) (rng() % (unsigned) blockSize);
            }

            return triggers;
        }

        void apply (const std::vector<Trigger>& triggers, DrumVoicePool& pool, const LaneSampleBank& bank)
        {
            for (const auto& t : triggers)
                pool.trigger (t.lane, t.gain, t.offset, bank, t.params);
        }

        // The exact tests use the count of unequal samples, the soft-clip test the largest
        // distance.
        struct Difference
        {
            float largest = 0.0f;
            int unequal = 0;
        };

        Difference compare (const float* a, const float* b, int n)
        {
            Difference d;
            for (int i = 0; i < n; ++i)
            {
                d.largest = std::max (d.largest, std::abs (a[i] - b[i]));
                // Compared with != and no tolerance, so a difference in the last bit counts, and
                // so does a NaN on either side.
                d.unequal += a[i] != b[i] ? 1 : 0;
            }
            return d;
        }

        ::testing::AssertionResult sameVoices (const DrumVoicePool& a, const DrumVoicePool& b, bool exactPositions)
        {
            // Voices are compared slot by slot, so both pools must also have picked the same slot
            // for each trigger, including when a sounding voice had to give way.
            for (int i = 0; i < DrumVoicePool::voiceCount; ++i)
            {
                const auto& x = a.getVoice (i);
                const auto& y = b.getVoice (i);

                if (x.active != y.active)
                    return ::testing::AssertionFailure() << "voice " << i << " active " << x.active << " against " << y.active;

                // What an ended voice leaves in its other fields is not compared.
                if (! x.active)
                    continue;

                // A voice reading session-rate frames keeps its position as frames times increment,
                // which may differ from the reference's sum of increments in the last bits; its
                // progress, which the voice stealing weighs, is the same.
                const auto positionsAgree = exactPositions || x.sessionFrame < 0 ? x.position == y.position
                                                                                 : std::abs (x.position - y.position) <= 1.0e-9 * std::max (1.0, y.position)
                                                                                       && x.progress() == y.progress();

                // The tolerance above grows with the position: 1e-9 up to position 1, and 5e-6 at
                // position 5000. The fields here are compared exactly in both modes, because a
                // wrong delay or remaining length would only be heard in a later block.
                if (! positionsAgree || x.startDelay != y.startDelay || x.samplesLeft != y.samplesLeft || x.cutDelay != y.cutDelay || x.increment != y.increment
                    || x.glideSamplesLeft != y.glideSamplesLeft || x.pendingRetarget != y.pendingRetarget || x.pendingDelay != y.pendingDelay
                    || x.gain != y.gain || x.sample != y.sample)
                    return ::testing::AssertionFailure() << "voice " << i << " at " << x.position << " against " << y.position;
            }

            return ::testing::AssertionSuccess();
        }

        struct Run
        {
            double sessionRate;
            int blockSize;
        };

        // A block of one sample carries the voice state over after each sample, while in 4096
        // samples a hit of at most 700 can start, be cut and end within one block. The sizes
        // between them put starts and ends at varying places relative to the block's edges.
        const std::vector<Run>& runs()
        {
            static const std::vector<Run> all {
                { 44100.0, 1 },
                { 48000.0, 7 },
                { 96000.0, 64 },
                { 44100.0, 512 },
                { 48000.0, 4096 },
                { 96000.0, 512 },
            };
            return all;
        }

        // Plays random blocks through a pool and its twin: the block render on one, the reference on
        // the other, and hands each block's two sums to `check`.
        template <typename Check>
        void playTwins (unsigned seed, const Run& run, bool prepared, int blocks, Check&& check)
        {
            std::mt19937 rng (seed);
            LaneSampleBank bank;
            // The bank is filled once and only read afterwards, so both pools play the very same
            // samples.
            fillBank (bank, rng, run.sessionRate, prepared);

            DrumVoicePool blockPool, referencePool;
            blockPool.prepare (run.sessionRate);
            referencePool.prepare (run.sessionRate);

            for (int block = 0; block < blocks; ++block)
            {
                // Drawn once and applied twice. Drawing for each pool would move the generator on
                // and give them different hits.
                const auto triggers = makeTriggers (rng, run.blockSize);
                apply (triggers, blockPool, bank);
                apply (triggers, referencePool, bank);

                std::vector<float> fast ((size_t) run.blockSize, 0.0f);
                blockPool.renderSum (fast.data(), run.blockSize);

                std::vector<float> slow;
                // Each call yields one sample and moves the reference pool on by one, so after the
                // loop both pools stand at the end of the same block.
                for (int s = 0; s < run.blockSize; ++s)
                    slow.push_back (test::reference::renderSampleSum (referencePool));

                check (fast, slow, blockPool, referencePool);
            }
        }
    } // namespace

    TEST (VoicesRender, VoiceByVoiceIsBitIdenticalToSampleBySample)
    {
        // Unprepared samples are read from their own frames: only the order of the work differs from
        // the reference. Prepared ones give drum voices at pitch 1 the frames made for the session
        // rate and the others the mono frames, interpolated without a clamp: still the same sums, bit
        // for bit.
        for (const auto prepared : { false, true })
        {
            for (const auto& run : runs())
            {
                SCOPED_TRACE (juce::String (prepared ? "prepared, " : "unprepared, ") + juce::String (run.sessionRate) + " Hz, blocks of " + juce::String (run.blockSize));
                // About 30000 samples for each run, but at least 8 blocks: 30000 blocks of 1, 58
                // of 512, and for 4096 the quotient 7 is raised to 8.
                const auto blocks = std::max (8, 30000 / run.blockSize);

                playTwins (prepared ? 23u : 11u, run, prepared, blocks, [prepared] (const auto& fast, const auto& slow, const auto& a, const auto& b)
                           {
                               const auto d = compare (fast.data(), slow.data(), (int) fast.size());
                               ASSERT_EQ (d.unequal, 0) << "largest difference " << d.largest;
                               // Positions must match exactly for unprepared samples; prepared
                               // ones may use the tolerance for voices on session-rate frames.
                               ASSERT_TRUE (sameVoices (a, b, ! prepared)); });
            }
        }
    }

    TEST (VoicesRender, LaneBuffersFollowTheReferenceExactlyAndTheSoftClippedSumWithinAMillionth)
    {
        for (const auto& run : runs())
        {
            SCOPED_TRACE (juce::String (run.sessionRate) + " Hz, blocks of " + juce::String (run.blockSize));
            std::mt19937 rng (37);
            LaneSampleBank bank;
            fillBank (bank, rng, run.sessionRate, true);

            // Rendering moves a pool's voices on, so the lane render and the mono sum cannot share
            // one. Each has a pool of its own and a reference of its own.
            DrumVoicePool lanesPool, lanesReference, sumPool, sumReference;
            for (auto* pool : { &lanesPool, &lanesReference, &sumPool, &sumReference })
                pool->prepare (run.sessionRate);

            // Makes cleared stereo buffers, because a lane in which nothing sounds is compared as
            // well and must hold zeros on both sides.
            const auto makeLanes = [&run]
            {
                std::array<juce::AudioBuffer<float>, laneTypeCount> lanes;
                for (auto& lane : lanes)
                {
                    lane.setSize (2, run.blockSize);
                    lane.clear();
                }
                return lanes;
            };

            for (int block = 0; block < std::max (8, 20000 / run.blockSize); ++block)
            {
                const auto triggers = makeTriggers (rng, run.blockSize);
                // All four pools get the same hits, in the same order, before any of them renders
                // the block.
                for (auto* pool : { &lanesPool, &lanesReference, &sumPool, &sumReference })
                    apply (triggers, *pool, bank);

                auto lanes = makeLanes();
                auto referenceLanes = makeLanes();
                const auto written = lanesPool.renderToLaneBuffers (lanes, run.blockSize);
                const auto referenceWritten = test::reference::renderToLaneBuffers (lanesReference, referenceLanes, run.blockSize);
                // The two renderers must also agree in what they report as written, not only in
                // the audio.
                ASSERT_EQ (written, referenceWritten);

                for (int k = 0; k < laneTypeCount; ++k)
                    for (int channel = 0; channel < 2; ++channel)
                        ASSERT_EQ (compare (lanes[(size_t) k].getReadPointer (channel), referenceLanes[(size_t) k].getReadPointer (channel), run.blockSize).unequal, 0) << "lane " << k;

                // Only the soft clip's rational tanh differs from the reference.

                juce::AudioBuffer<float> output (2, run.blockSize), referenceOutput (2, run.blockSize);
                // Both outputs start from silence, so what is compared is the render alone.
                output.clear();
                referenceOutput.clear();
                sumPool.renderMonoSum (output, run.blockSize);
                test::reference::renderMonoSum (sumReference, referenceOutput, run.blockSize);

                for (int channel = 0; channel < 2; ++channel)
                    ASSERT_LT (compare (output.getReadPointer (channel), referenceOutput.getReadPointer (channel), run.blockSize).largest, 1.0e-6f);
            }
        }
    }

    TEST (VoicesRender, TheSoftClipStaysWithinAMillionthOfTanh)
    {
        auto largest = 0.0f;

        // Covers -20 to 20 in steps of 0.0001. Each x is worked out from the whole number i, so
        // rounding errors do not add up along the way. At 20 the tanh of 0.85 * 20 = 17 is already
        // 1 in float.
        for (int i = -200000; i <= 200000; ++i)
        {
            const auto x = (float) i * 1.0e-4f;
            largest = std::max (largest, std::abs (softClip (x) - std::tanh (0.85f * x)));
        }

        // Inputs beyond the sweep. The square of the largest float overflows to infinity, so a
        // rational formula has to bound its input to give 1 here and not a NaN.
        for (const auto x : { 30.0f, 64.0f, 1.0e6f, std::numeric_limits<float>::max() })
        {
            EXPECT_NEAR (softClip (x), 1.0f, 1.0e-6f);
            // Exact, without tolerance: both signs must clip alike to the last bit.
            EXPECT_EQ (softClip (-x), -softClip (x));
        }

        EXPECT_LT (largest, 1.0e-6f);
        // Silence has to stay exactly zero, which the tolerance above would not show.
        EXPECT_EQ (softClip (0.0f), 0.0f);
    }
} // namespace dsg
