/*
 * Checks the drum voice pool sample by sample: which voice a trigger takes, when it starts, ends
 * or changes pitch, and what reaches the output. A test typically fills a lane sample bank,
 * triggers lanes on a pool, renders to move time on, then compares the output or the state of
 * single voices. Samples are mostly constants or ramps, so an expected value follows from gain and
 * position. A render continues where the last one ended and a trigger's delay counts from there,
 * so the order and length of the render calls matter.
 */
#include "SampleTestFiles.h"

#include "model/PatternProject.h"
#include "processor/DrumVoicePool.h"
#include "processor/LaneSampleOperations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#if JUCE_LINUX || JUCE_MAC
    #include <sys/mman.h>
#endif

namespace dsg
{
    namespace
    {
        std::vector<float> render (DrumVoicePool& pool, int samples)
        {
            std::vector<float> out ((size_t) samples, 0.0f);
            pool.renderSum (out.data(), samples);
            return out;
        }

        int activeVoices (const DrumVoicePool& pool)
        {
            int active = 0;
            for (int i = 0; i < DrumVoicePool::voiceCount; ++i)
                active += pool.getVoice (i).active ? 1 : 0;
            return active;
        }

        // The pool index of the voice that a trigger with this start delay took.
        int voiceWithDelay (const DrumVoicePool& pool, juce::int64 delay)
        {
            // Needs a delay that no other active voice shares, or the first match wins; the
            // stealing test therefore uses 7, 8 and 9. Gives -1 when nothing matches.
            for (int i = 0; i < DrumVoicePool::voiceCount; ++i)
                if (pool.getVoice (i).active && pool.getVoice (i).startDelay == delay)
                    return i;
            return -1;
        }

        SampleBufferRef constantSample (int frames, float value = 0.5f)
        {
            // Equal frames interpolate to the same value at any pitch, so the output is value
            // times gain for as long as the sample lasts.
            return test::makeSample (frames, 44100.0, [value] (int)
                                     { return value; });
        }

        VoiceTriggerParams sub808 (float ratio, bool legato, bool glide = false, juce::int64 glideSamples = 0)
        {
            // Leaves mono and cutItself at their defaults, under which a second 808 note replaces
            // the sounding one.
            VoiceTriggerParams p;
            p.pitchRatio = ratio;
            p.legato = legato;
            p.glide = glide;
            p.glideSamples = glideSamples;
            return p;
        }
    } // namespace

    // Covers which lanes may stand in for an empty one and which may not: a HatFX trigger plays
    // the HiHat sample but not the Kick's, and OpenHat does not fall back on HiHat.
    TEST (VoicesPool, LanesWithoutASampleBorrowTheirMainLane)
    {
        struct Case
        {
            int laneWithSample;
            int triggeredLane;
            bool plays;
        };

        const std::vector<Case> cases {
            { LaneType::HiHat, LaneType::HatFX, true },
            { LaneType::Snare, LaneType::ClapGhost, true },
            { LaneType::Kick, LaneType::GhostKick, true },
            { LaneType::Kick, LaneType::HatFX, false },
            { LaneType::HiHat, LaneType::OpenHat, false },
        };

        for (const auto& c : cases)
        {
            LaneSampleBank bank;
            test::replaceSlot (bank, c.laneWithSample, {}, { constantSample (32) });

            DrumVoicePool pool;
            pool.triggerNow (c.triggeredLane, 1.0f, bank, {});
            EXPECT_EQ (pool.anyVoiceActive(), c.plays) << c.triggeredLane;
            if (c.plays)
            {
                // The voice keeps the lane that was triggered, not the one that lent the sample.
                EXPECT_EQ (pool.getVoice (0).laneKind, c.triggeredLane);
            }
        }
    }

    // A voice is stolen only when none is free, so fill triggers voiceCount times, on samples that
    // still sound after the 10 rendered ones. The expected indices assume 64 voices.
    TEST (VoicesPool, StealingSparesTheBackboneAndTakesTheFurthestVoice)
    {
        LaneSampleBank bank;
        for (const auto lane : { LaneType::Kick, LaneType::Snare, LaneType::HiHat })
            test::replaceSlot (bank, lane, {}, { constantSample (100) });

        // Voice i plays at ratio 1 + i / 64 (exact in binary), so after 10 samples the last voice is the furthest.
        const auto fill = [&bank] (DrumVoicePool& pool, std::function<int (int)> laneOf, bool equalPitch)
        {
            for (int i = 0; i < DrumVoicePool::voiceCount; ++i)
            {
                VoiceTriggerParams p;
                // At 1 + 63 / 64, voice 63 stands at about 19.8 of its 100 frames after 10
                // samples, while voice 0 stands at 10.
                p.pitchRatio = equalPitch ? 1.0f : 1.0f + (float) i / 64.0f;
                pool.triggerNow (laneOf (i), 1.0f, bank, p);
            }
            render (pool, 10);
        };

        const auto kicksAndSnares = [] (int i)
        { return i % 2 == 0 ? LaneType::Kick : LaneType::Snare; };
        const auto oneKickThenHats = [] (int i)
        { return i == 0 ? LaneType::Kick : LaneType::HiHat; };

        DrumVoicePool backbone;
        fill (backbone, kicksAndSnares, false);
        backbone.trigger (LaneType::Kick, 1.0f, 7, bank, {});
        EXPECT_EQ (voiceWithDelay (backbone, 7), 0) << "only backbone voices: the kick takes voice 0";
        // Voice 63 is odd and so a snare: a hat may take a backbone voice, and the furthest one
        // wins.
        backbone.trigger (LaneType::HiHat, 1.0f, 8, bank, {});
        EXPECT_EQ (voiceWithDelay (backbone, 8), 63) << "a hat takes the voice furthest through its sample";

        DrumVoicePool mixed;
        fill (mixed, oneKickThenHats, true);
        // All voices stand at frame 10, so progress decides nothing; voice 0 is the spared kick,
        // which leaves voice 1, the first hat.
        mixed.trigger (LaneType::Snare, 1.0f, 9, bank, {});
        EXPECT_EQ (voiceWithDelay (mixed, 9), 1) << "equal progress: the earliest voice it may take";
    }

    // Expects one voice throughout: the legato trigger queues a new ratio, gain and length for its
    // offset, and the voice keeps its read position.
    TEST (VoicesPool, Sub808LegatoRetargetsTheSoundingVoiceWithoutRestartingIt)
    {
        LaneSampleBank bank;
        test::replaceSlot (bank, LaneType::Sub808, {}, { constantSample (10000) });

        DrumVoicePool pool;
        pool.triggerNow (LaneType::Sub808, 1.0f, bank, sub808 (1.0f, false));
        render (pool, 10);

        auto legato = sub808 (2.0f, true);
        legato.lengthSamples = 50;
        // The offset of 3 counts from here, after the 10 samples already rendered, so the change
        // falls on the 14th sample.
        pool.trigger (LaneType::Sub808, 0.5f, 3, bank, legato);
        EXPECT_EQ (activeVoices (pool), 1);

        render (pool, 3);
        EXPECT_EQ (pool.getVoice (0).increment, 1.0) << "the retarget waits for its offset";
        render (pool, 1);
        const auto& voice = pool.getVoice (0);
        EXPECT_EQ (voice.increment, 2.0);
        EXPECT_EQ (voice.gain, 0.5f);
        EXPECT_EQ (voice.position, 15.0) << "13 frames read at ratio 1, then one at ratio 2";
        EXPECT_EQ (voice.samplesLeft, 49);
    }

    TEST (VoicesPool, Sub808GlideReachesTheNewRatioExactly)
    {
        LaneSampleBank bank;
        test::replaceSlot (bank, LaneType::Sub808, {}, { constantSample (10000) });

        DrumVoicePool pool;
        pool.triggerNow (LaneType::Sub808, 1.0f, bank, sub808 (1.0f, false));
        // Not legato, yet the glide takes over the sounding voice: the count stays 1 and the
        // increment moves on from where it was.
        pool.triggerNow (LaneType::Sub808, 1.0f, bank, sub808 (1.5f, false, true, 100));

        render (pool, 50);
        // The step is 0.5 / 100 = 0.005 per sample, so 50 of them give 1.25. The end ratio below
        // is compared exactly, so the glide has to land on it without leftover rounding.
        EXPECT_NEAR (pool.getVoice (0).increment, 1.25, 1.0e-9);
        render (pool, 50);
        EXPECT_EQ (pool.getVoice (0).increment, 1.5);
        EXPECT_EQ (activeVoices (pool), 1);
    }

    TEST (VoicesPool, Sub808MonoCutsAndFreeModeOverlaps)
    {
        LaneSampleBank bank;
        test::replaceSlot (bank, LaneType::Sub808, {}, { constantSample (10000) });

        VoiceTriggerParams free;
        // Both flags off is what lets notes overlap; the later trigger, with only cutItself set,
        // ends both voices.
        free.mono = false;
        free.cutItself = false;

        DrumVoicePool pool;
        pool.triggerNow (LaneType::Sub808, 1.0f, bank, free);
        pool.triggerNow (LaneType::Sub808, 1.0f, bank, free);
        EXPECT_EQ (activeVoices (pool), 2);

        VoiceTriggerParams cut = free;
        cut.cutItself = true;
        pool.triggerNow (LaneType::Sub808, 1.0f, bank, cut);
        EXPECT_EQ (activeVoices (pool), 1);
        EXPECT_TRUE (pool.getVoice (0).active);
        EXPECT_EQ (pool.getVoice (1).sample, nullptr) << "a cut voice lets go of its sample";
    }

    TEST (VoicesPool, ANewNoteEndsTheSoundingOrStolenVoiceAtItsOwnSample)
    {
        // A block of 4,096 with the new note at 3,000: the old sound runs up to that sample, the new
        // one from it, with nothing silent between.
        constexpr int block = 4096, at = 3000;

        {
            SCOPED_TRACE ("a mono 808 cuts the sounding one");
            LaneSampleBank bank;
            test::replaceSlot (bank, LaneType::Sub808, {}, { constantSample (100000) });

            DrumVoicePool pool;
            pool.triggerNow (LaneType::Sub808, 1.0f, bank, sub808 (1.0f, false));
            render (pool, 1000);
            pool.trigger (LaneType::Sub808, 0.5f, at, bank, sub808 (1.0f, false));

            const auto out = render (pool, block);
            EXPECT_EQ (out[0], 0.5f);
            EXPECT_EQ (out[at - 1], 0.5f) << "the old note sounds up to the new note's sample";
            // The new gain alone, 0.5 * 0.5; a sum of 0.75 would mean the old voice ran on.
            EXPECT_EQ (out[at], 0.25f);
            EXPECT_EQ (out[block - 1], 0.25f);
            EXPECT_EQ (activeVoices (pool), 1);
        }

        {
            SCOPED_TRACE ("a kick steals a hat when every voice sounds");
            LaneSampleBank bank;
            // 64 hats at 1/64 add up to exactly 1.0, in binary fractions that allow exact
            // comparison.
            test::replaceSlot (bank, LaneType::HiHat, {}, { constantSample (100000, 1.0f / 64.0f) });
            test::replaceSlot (bank, LaneType::Kick, {}, { constantSample (100000, 0.5f) });

            DrumVoicePool pool;
            for (int i = 0; i < DrumVoicePool::voiceCount; ++i)
                pool.triggerNow (LaneType::HiHat, 1.0f, bank, {});

            pool.trigger (LaneType::Kick, 1.0f, at, bank, {});
            const auto out = render (pool, block);
            EXPECT_EQ (out[at - 1], 1.0f) << "the stolen hat sounds up to the kick's sample";
            // 63 hats remain beside the kick, 1.484375 in all, which also shows that renderSum
            // does not clip.
            EXPECT_EQ (out[at], 63.0f / 64.0f + 0.5f);
        }

        {
            SCOPED_TRACE ("a legato 808 note into one started earlier in the block");
            LaneSampleBank bank;
            test::replaceSlot (bank, LaneType::Sub808, {}, { constantSample (100000) });

            DrumVoicePool pool;
            pool.trigger (LaneType::Sub808, 1.0f, 1000, bank, sub808 (1.0f, false));
            // Both delays count from the same block start, and the target voice is still silent
            // here, waiting for sample 1000.
            pool.trigger (LaneType::Sub808, 1.0f, at, bank, sub808 (2.0f, true));
            render (pool, at);
            EXPECT_EQ (pool.getVoice (0).increment, 1.0);
            render (pool, 1);
            EXPECT_EQ (pool.getVoice (0).increment, 2.0) << "the retarget comes at its own sample";
        }
    }

    TEST (VoicesPool, ASampleKeepsItsPitchAndLengthAtAnySessionRate)
    {
        constexpr int frames = 4410; // 0.1 s at 44.1 kHz
        LaneSampleBank bank;
        const auto ramp = [] (int i)
        { return (float) i / frames; };
        test::replaceSlot (bank, LaneType::Kick, {}, { test::makeSample (frames, 44100.0, ramp) });

        for (const auto rate : { 44100.0, 48000.0, 96000.0 })
        {
            DrumVoicePool pool;
            pool.prepare (rate);
            pool.triggerNow (LaneType::Kick, 1.0f, bank, {});

            int played = 0;
            std::vector<float> out;
            // Renders one sample at a time so that the count gives the length; the cap ends the
            // loop if a voice never finishes.
            while (pool.anyVoiceActive() && played < 100000)
            {
                out.push_back (render (pool, 1)[0]);
                ++played;
            }

            // 0.1 s at the session rate (the last call finds the sample ended), and the ramp read at
            // the file's own rate.
            EXPECT_NEAR (played, 0.1 * rate, 2.0) << rate;
            // Half the duration in, at 48 kHz output sample 2400, the voice should be at frame
            // 2205 of 4410, where the ramp is 0.5. The tolerance of 0.001 is a little over four
            // frames.
            const auto s = (int) (0.05 * rate);
            EXPECT_NEAR (out[(size_t) s], 0.5f, 1.0e-3f) << rate;
        }

        DrumVoicePool unbelievable;
        // A rate the pool does not accept makes it fall back to 44.1 kHz.
        unbelievable.prepare (1000.0);
        EXPECT_EQ (unbelievable.getSampleRate(), 44100.0);
    }

    TEST (VoicesPool, ARescanNeverPullsTheBufferFromUnderAVoice)
    {
        test::TempFolder temp;
        const auto file = temp.folder.getChildFile ("Dustgroove/Kick/kick.wav");
        const auto ramp = [] (int i)
        { return (float) (i % 100) / 200.0f; };
        test::writeWav (file, 1000, 44100.0, 1, ramp);

        LaneSampleLibrary library;
        library.explicitRoot = temp.folder;
        LaneSampleBank bank;
        auto project = makeDefaultPatternProject();
        std::mutex lock;
        LaneSampleOperations operations { library, bank, project, lock };
        operations.rescanLaneSamples();

        DrumVoicePool pool;
        pool.triggerNow (LaneType::Kick, 1.0f, bank, {});
        // Weak, so the test itself does not keep the buffer alive and expired() shows whether
        // something else does.
        const std::weak_ptr<const SampleBuffer> played = bank.getSampleBuffer (LaneType::Kick);
        render (pool, 500);

        // The same file becomes silent, so reads from the new buffer would show as zeros in the
        // second half.
        test::writeWav (file, 1000, 44100.0, 1, test::silence);
        operations.rescanLaneSamples();
        ASSERT_NE (bank.getSampleBuffer (LaneType::Kick), played.lock());
        EXPECT_FALSE (played.expired()) << "the voice still holds the buffer it plays";

        const auto rest = render (pool, 500);
        for (int i = 0; i < 500; ++i)
            ASSERT_NEAR (rest[(size_t) i], ramp (500 + i), 1.0e-3f) << i;

        render (pool, 2);
        ASSERT_FALSE (pool.anyVoiceActive());
        EXPECT_FALSE (played.expired()) << "the audio thread never drops the last reference";
        operations.releaseUnusedBuffers();
        EXPECT_TRUE (played.expired()) << "the message thread frees it";
    }

    TEST (VoicesPool, LongLengthsAreNotTruncatedTo32Bits)
    {
        LaneSampleBank bank;
        test::replaceSlot (bank, LaneType::Kick, {}, { constantSample (10) });

        VoiceTriggerParams p;
        // Cut to 32 bits this would be 3. The 1 is made an int64 before the shift, since shifting
        // a 32-bit 1 by 32 is undefined.
        p.lengthSamples = (juce::int64 (1) << 32) + 3;

        DrumVoicePool pool;
        pool.triggerNow (LaneType::Kick, 1.0f, bank, p);
        const auto out = render (pool, 12);
        EXPECT_EQ (std::count (out.begin(), out.end(), 0.5f), 10) << "the whole sample plays, not 3 frames";
    }

#if JUCE_LINUX || JUCE_MAC
    TEST (VoicesPool, APositionNearTwoToThe31ReadsAndAdvances)
    {
        // The largest buffer JUCE can hold (2^31 - 1 frames), as an untouched virtual mapping: only the
        // pages written below use memory.
        constexpr auto frames = std::numeric_limits<int>::max();
        const auto bytes = (size_t) frames * sizeof (float);
        void* memory = mmap (nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (memory == MAP_FAILED)
            GTEST_SKIP() << "no address space for the mapping";

        auto* data = static_cast<float*> (memory);
        constexpr juce::int64 base = frames - 20;
        for (int k = 0; k < 8; ++k)
            data[base + k] = (float) k / 100.0f;

        {
            // The buffer only refers to the mapping, so this scope ends it and the voice before
            // munmap.
            auto buffer = std::make_shared<SampleBuffer>();
            float* channels[] { data };
            buffer->audio.setDataToReferTo (channels, 1, frames);

            DrumVoice voice;
            voice.active = true;
            voice.sample = buffer;
            // A double holds this half frame exactly, where a float just below 2^31 has steps of
            // 128. Each read is the mean of two neighbouring frames, 0.005 for k = 0.
            voice.position = (double) base + 0.5;

            for (int k = 0; k < 4; ++k)
            {
                auto value = 0.0f;
                voice.render (&value, 1);
                EXPECT_NEAR (value, ((float) k + 0.5f) / 100.0f, 1.0e-6f) << k;
            }

            EXPECT_EQ (voice.position, (double) base + 4.5);
        }

        munmap (memory, bytes);
    }
#endif

    TEST (VoicesPool, ShortAndStereoSamples)
    {
        LaneSampleBank bank;
        DrumVoicePool pool;

        test::replaceSlot (bank, LaneType::Kick, {}, { constantSample (100) });
        VoiceTriggerParams oneSample;
        oneSample.lengthSamples = 1;
        pool.triggerNow (LaneType::Kick, 1.0f, bank, oneSample);
        EXPECT_EQ (render (pool, 3), (std::vector<float> { 0.5f, 0.0f, 0.0f })) << "length 1 plays one sample";

        test::replaceSlot (bank, LaneType::Kick, {}, { constantSample (1, 0.75f) });
        VoiceTriggerParams quarter;
        // Reads at 0, 0.25, 0.5 and 0.75 before reaching the end at 1, so one frame lasts four
        // samples, and its value must not fall towards silence in between.
        quarter.pitchRatio = 0.25f;
        pool.triggerNow (LaneType::Kick, 1.0f, bank, quarter);
        EXPECT_EQ (render (pool, 5), (std::vector<float> { 0.75f, 0.75f, 0.75f, 0.75f, 0.0f })) << "one frame, read below position 1";

        test::replaceSlot (bank, LaneType::Kick, {}, { test::makeSample (4, 44100.0, test::silence, 2) });
        // The bank hands out const buffers; the cast lets the test give the two channels different
        // values in the very buffer the next trigger plays.
        auto stereo = std::const_pointer_cast<SampleBuffer> (bank.getSampleBuffer (LaneType::Kick));
        stereo->audio.clear();
        stereo->audio.setSample (0, 0, 0.2f);
        stereo->audio.setSample (1, 0, 0.6f);
        pool.triggerNow (LaneType::Kick, 1.0f, bank, {});
        EXPECT_NEAR (render (pool, 1)[0], 0.4f, 1.0e-6f) << "stereo is heard as the mean of its channels";
    }

    TEST (VoicesPool, RenderPathsSoftClipTheSumOrSplitItByLane)
    {
        LaneSampleBank bank;
        test::replaceSlot (bank, LaneType::Snare, {}, { constantSample (8, 1.0f) });

        DrumVoicePool pool;
        pool.triggerNow (LaneType::Snare, 1.0f, bank, {});
        juce::AudioBuffer<float> output (2, 4);
        output.clear();
        pool.renderMonoSum (output, 4);
        // A sum of 1.0 comes out as tanh (0.85), about 0.691, alike on both channels.
        EXPECT_NEAR (output.getSample (0, 0), std::tanh (0.85f), 1.0e-6f);
        EXPECT_EQ (output.getSample (1, 3), output.getSample (0, 3));

        std::array<juce::AudioBuffer<float>, laneTypeCount> lanes;
        for (auto& lane : lanes)
        {
            lane.setSize (2, 4);
            lane.clear();
        }

        // Continues the same voice: its 8 frames give 4 to the mono sum and the last 4 to these
        // buffers, unclipped. The flags tell which lanes were written, here Snare alone.
        const auto written = pool.renderToLaneBuffers (lanes, 4);
        for (int k = 0; k < laneTypeCount; ++k)
            EXPECT_EQ (written[(size_t) k], k == LaneType::Snare) << k;
        EXPECT_EQ (lanes[LaneType::Snare].getSample (1, 0), 1.0f);
        EXPECT_EQ (lanes[LaneType::Snare].getSample (0, 3), 1.0f);
    }
} // namespace dsg
