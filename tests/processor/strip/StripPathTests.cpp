/*
 * Plays small drum projects through the whole plug-in processor and measures what comes out:
 * level, peak, silence, finiteness and bit equality. The fixture writes a synthesised kit as WAV
 * files before each of its tests. A render then builds its own processor, hands it the project,
 * starts the preview and returns the two channels the driver collected, so a test compares two
 * renders by changing just the project or a sample file between them. The generation test at the
 * end renders nothing and checks which settings and lanes outlive new patterns.
 */
#include <gtest/gtest.h>

#include "model/CustomLanes.h"
#include "model/ProjectNormalisation.h"
#include "processor/ProcessorTestSupport.h"
#include "processor/strip/StripTestSupport.h"

#include <functional>
#include <limits>

using namespace dsg;

namespace
{
    constexpr double rate = 44100.0;
    constexpr int kickNote = 36;

    // Writes mono 24-bit audio to Dustgroove/<lane>/<lane>.wav under the root. The writer owns the
    // stream and completes the file when it is destroyed at the end of the function.
    void writeSample (const juce::File& root, const juce::String& lane, const juce::AudioBuffer<float>& audio)
    {
        const auto folder = root.getChildFile ("Dustgroove").getChildFile (lane);
        folder.createDirectory();
        const auto file = folder.getChildFile (lane + ".wav");
        // A FileOutputStream opens an existing file at its end, so without the delete a second
        // write would land behind the old data.
        file.deleteFile();

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate, 1, 24, {}, 0));
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }

    // A small synthesised kit a listener recognises: a pitched-down sine kick, a noisy snare with a
    // body, a short hat and an open hat.
    void writeDrumKit (const juce::File& root)
    {
        // Calls the voice once a sample with the time in seconds and a noise value. The noise
        // starts from the same seed for each sound, so the kit comes out the same in every test.
        auto make = [] (float seconds, const std::function<float (float, float)>& voice)
        {
            juce::AudioBuffer<float> audio (1, (int) (seconds * rate));
            test::TestNoise noise { 3u };

            for (int i = 0; i < audio.getNumSamples(); ++i)
                audio.setSample (0, i, voice ((float) i / (float) rate, noise.next()));

            return audio;
        };

        constexpr auto twoPi = juce::MathConstants<float>::twoPi;
        // The sine's argument is the integral of the frequency 50 + 60 * exp (-30 t), so the pitch
        // starts at 110 Hz and settles at 50 Hz without a jump in phase.
        writeSample (root, "Kick", make (0.45f, [=] (float t, float)
                                         { return 0.95f * std::sin (twoPi * (50.0f * t + 60.0f * (1.0f - std::exp (-t * 30.0f)) / 30.0f)) * std::exp (-t * 7.0f); }));
        writeSample (root, "Snare", make (0.3f, [=] (float t, float n)
                                          { return (0.5f * n * std::exp (-t * 18.0f) + 0.4f * std::sin (twoPi * 185.0f * t) * std::exp (-t * 25.0f)); }));
        writeSample (root, "HiHat", make (0.08f, [] (float t, float n)
                                          { return 0.35f * n * std::exp (-t * 60.0f); }));
        writeSample (root, "OpenHat", make (0.4f, [] (float t, float n)
                                            { return 0.25f * n * std::exp (-t * 9.0f); }));
    }

    // Two bars of a plain beat.
    PatternProject basicBeat()
    {
        auto project = test::emptyProject();

        for (int bar = 0; bar < 2; ++bar)
        {
            // Sixteen steps to a bar: the kicks of the second bar fall on steps 16, 23 and 26.
            const auto at = bar * 16;

            for (const auto step : { 0, 7, 10 })
                test::addNote (project, LaneType::Kick, at + step, 1, 120, kickNote);

            for (const auto step : { 4, 12 })
                test::addNote (project, LaneType::Snare, at + step, 1, 110, 38);

            // Every second step, louder on the quarter notes: steps 0, 4, 8 and 12 get velocity
            // 100, those between them 70.
            for (int step = 0; step < 16; step += 2)
                test::addNote (project, LaneType::HiHat, at + step, 1, step % 4 == 0 ? 100 : 70, 42);

            test::addNote (project, LaneType::OpenHat, at + 14, 1, 90, 46);
        }

        return project;
    }

    struct Render
    {
        std::vector<float> left, right;
    };

    // A new processor for each call keeps voices and tails of an earlier render out of this one.
    // The project has to be in place before the preview starts and the driver runs.
    Render render (const PatternProject& project, std::int64_t numSamples, int blockSize = 512)
    {
        DustgrooveGeneratorAudioProcessor processor;
        test::BlockDriver driver (processor, rate, blockSize);
        driver.reportPosition = false;
        ProcessorTestAccess::setProject (processor, project);
        processor.startPreview();
        driver.run (numSamples, blockSize);
        return { driver.left, driver.right };
    }

    // Covers the half-open range from `from` to `to`, cut to the vector's length; an empty range
    // gives 0 instead of a division by zero. The sum is a double so that hundreds of thousands of
    // small squares are not rounded away. For 3 and 4 the result is sqrt (25 / 2), about 3.54.
    float rms (const std::vector<float>& x, size_t from = 0, size_t to = SIZE_MAX)
    {
        to = std::min (to, x.size());
        double sum = 0.0;

        for (auto i = from; i < to; ++i)
            sum += (double) x[i] * x[i];

        return to > from ? (float) std::sqrt (sum / (double) (to - from)) : 0.0f;
    }

    // A NaN leaves no trace here, because std::max (p, NaN) returns p. A peak within bounds
    // therefore says nothing about finiteness, and a test that needs both must call allFinite too.
    float peak (const std::vector<float>& x)
    {
        auto p = 0.0f;
        for (const auto v : x)
            p = std::max (p, std::abs (v));
        return p;
    }

    bool allFinite (const Render& r)
    {
        return std::all_of (r.left.begin(), r.left.end(), [] (float v)
                            { return std::isfinite (v); })
               && std::all_of (r.right.begin(), r.right.end(), [] (float v)
                               { return std::isfinite (v); });
    }

    // The project must hold a track of that type, as the pointer is dereferenced unchecked. The
    // reference points into the project passed in, so edits through it change that project.
    LaneTrack& firstTrack (PatternProject& project, int laneType)
    {
        return *project.firstTrackOfType (laneType);
    }

    // The left channel sets the length, so the right must be at least as long. A failed assert
    // leaves just this function: the test is marked as failed but runs on.
    void writeWav (const juce::File& file, const Render& r)
    {
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        juce::AudioBuffer<float> audio (2, (int) r.left.size());

        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            audio.setSample (0, i, r.left[(size_t) i]);
            audio.setSample (1, i, r.right[(size_t) i]);
        }

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }

    // Each test gets its own fixture object and a newly written kit, so a test may overwrite a
    // sample without affecting the others.
    class StripPath : public ::testing::Test
    {
    protected:
        void SetUp() override { writeDrumKit (samples.root); }
        test::TemporarySampleRoot samples;
    };
} // namespace

TEST_F (StripPath, LaneStripsShapeTheirLaneWithTheFirstTracksSound)
{
    // Two snare tracks share the first one's strip: both are heard hard right.
    auto project = test::emptyProject();
    auto secondSnare = *findRegistryLane (LaneType::Snare);
    secondSnare.laneId = "custom:snare-two";
    ASSERT_TRUE (project.addLane (secondSnare));
    normalisePatternProject (project);

    auto& first = firstTrack (project, LaneType::Snare);
    first.sound.pan = 1.0f;
    // The added lane is expected to have its track at the end of the list; the assert stops the
    // test if that track is no snare. The two pans are opposite and the note sits on this track
    // alone, so a strip that used this track's own sound would put the hit on the left.
    auto& second = project.tracks.back();
    ASSERT_EQ (second.type, LaneType::Snare);
    second.sound.pan = -1.0f;

    NoteEvent note;
    note.step = 4;
    note.velocity = 120;
    note.pitch = 38;
    second.notes.push_back (note);

    // At 90 BPM, the tempo by which the stage test below counts its bars, step 4 falls at 0.67 s,
    // or sample 29400. The 60000 samples (1.36 s) then hold the whole 0.3 s snare.
    const auto out = render (project, 60000);
    EXPECT_LT (peak (out.left), 1.0e-6f);
    EXPECT_GT (peak (out.right), 0.1f);
}

TEST_F (StripPath, TheMasterStripShapesTheWholeKit)
{
    auto project = basicBeat();
    // No lane's own sound is changed, so an empty right channel has to come from the master strip.
    project.globalSound.pan = -1.0f;

    const auto out = render (project, 60000);
    EXPECT_GT (peak (out.left), 0.1f);
    EXPECT_LT (peak (out.right), 1.0e-6f);
}

TEST_F (StripPath, ABlockBeforePrepareIsSilentAndReturns)
{
    // A host that calls processBlock before prepareToPlay must get a block back, not a hang.
    auto project = basicBeat();
    project.globalSound.pan = -1.0f;

    DustgrooveGeneratorAudioProcessor processor;
    ProcessorTestAccess::setProject (processor, project);
    juce::AudioBuffer<float> buffer (2, 256);
    // A new JUCE buffer has undefined content, so it is zeroed before the one sample is set.
    buffer.applyGain (0.0f);
    // Gives the silence check something to find: a processBlock that returned without touching the
    // buffer would leave this 0.5 behind.
    buffer.setSample (0, 0, 0.5f);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, 256), 0.0f);
}

TEST_F (StripPath, AReverbTailRingsOnAfterTheVoiceEnds)
{
    auto project = test::emptyProject();
    test::addNote (project, LaneType::HiHat, 0, 1, 120, 42);
    // Has to be rendered before the hat's reverb is switched on, since the same project is changed
    // in place below.
    const auto dry = render (project, 44100);

    auto& hat = firstTrack (project, LaneType::HiHat);
    hat.sound.drumReverb.enabled = true;
    hat.sound.drumReverb.mix = 0.5f;
    hat.sound.drumReverb.size = 1.0f;
    hat.sound.deriveMacros();
    const auto wet = render (project, 44100);

    // The 80 ms hat has long ended; the reverb still sounds.
    const auto from = (size_t) (0.3 * rate), to = (size_t) (0.5 * rate);
    // Exactly zero: between samples 13230 and 22050 the dry render has no voice left, so whatever
    // the wet one holds there comes from the reverb.
    EXPECT_EQ (rms (dry.left, from, to), 0.0f);
    EXPECT_GT (rms (wet.left, from, to), 1.0e-4f);
}

TEST_F (StripPath, OfflineRendersWithEveryStageOnAreFiniteAndBitIdentical)
{
    auto project = basicBeat();
    project.globalSound = test::everyStageLayer();

    for (auto& track : project.tracks)
        track.sound = test::everyStageLayer();

    const auto first = render (project, 2 * 44100);
    const auto second = render (project, 2 * 44100);

    EXPECT_TRUE (allFinite (first));
    // Two silent renders would also be equal to the bit; the level floor rules that out.
    EXPECT_GT (rms (first.left), 0.01f);
    EXPECT_EQ (first.left, second.left);
    EXPECT_EQ (first.right, second.right);
}

TEST_F (StripPath, APoisonedFloatKickPlaysFiniteAndBoundedOnEveryPath)
{
    // A 32-bit float kick whose file also holds NaN, infinities and a runaway value, among its samples.
    juce::AudioBuffer<float> kick (1, (int) (0.3 * rate));
    for (int i = 0; i < kick.getNumSamples(); ++i)
        kick.setSample (0, i, 0.9f * std::sin ((float) i * 0.02f) * std::exp (-(float) i / 3000.0f));

    auto poisoned = kick;
    const float poison[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), 1.0e30f, -1.0e30f };
    // Replaces samples 10, 60, 110, 160 and 210, all within the first 5 ms of the kick.
    for (size_t i = 0; i < std::size (poison); ++i)
        poisoned.setSample (0, 10 + (int) i * 50, poison[i]);

    // At 32 bits JUCE writes WAV samples as floats, which can hold NaN, infinities and values
    // beyond 1; the 24-bit integers of writeSample cannot.
    const auto writeKick = [this] (const juce::AudioBuffer<float>& audio)
    {
        const auto file = samples.root.getChildFile ("Dustgroove/Kick/Kick.wav");
        file.deleteFile();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate, 1, 32, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    };

    auto plain = basicBeat();
    auto everyStage = plain;
    everyStage.globalSound = test::everyStageLayer();
    for (auto& track : everyStage.tracks)
        track.sound = test::everyStageLayer();

    constexpr std::int64_t tenSeconds = (std::int64_t) (10 * rate);

    for (const auto* project : { &plain, &everyStage })
    {
        SCOPED_TRACE (project == &plain ? "plain" : "every stage");
        // Both renders read the same path, so each file has to be written directly before the
        // render that is meant to play it.
        writeKick (kick);
        const auto clean = render (*project, tenSeconds);
        writeKick (poisoned);
        const auto played = render (*project, tenSeconds);

        EXPECT_TRUE (allFinite (played));
        EXPECT_LE (peak (played.left), 1.0f);
        EXPECT_LE (peak (played.right), 1.0f);

        // A runaway sample would leave seconds of full-scale output behind it; the kick stays the kick.
        EXPECT_LT (rms (played.left), 1.5f * rms (clean.left));
        // The lower bound catches the opposite failure: output that stays bounded because the
        // kick, or the whole beat, was muted.
        EXPECT_GT (rms (played.left), 0.5f * rms (clean.left));
    }
}

// Renders the beat with each stage on the master strip into the build folder, for a listener, and
// checks that each sounds as its stage says against the plain render.
TEST_F (StripPath, EachStageRendersToAWavThatSoundsAsTheStageSays)
{
    const auto folder = juce::File (VORK_TEST_RENDER_DIR);
    // Two bars of four beats at 60 / 90 s each last 5.33 s, about 235200 samples.
    const auto length = (std::int64_t) (2 * 60.0 / 90.0 * 4 * rate); // the two bars at 90 BPM
    const auto dry = render (basicBeat(), length);
    writeWav (folder.getChildFile ("strip-dry.wav"), dry);

    // Loudest 20 ms window against the mean of the sounding windows: compression narrows it.
    const auto spread = [] (const Render& r)
    {
        constexpr size_t window = (size_t) (0.02 * rate);
        auto loudest = 0.0f, sum = 0.0f;
        auto sounding = 0;

        // Steps through whole windows of 882 samples; a shorter rest at the end is left out.
        for (size_t at = 0; at + window <= r.left.size(); at += window)
        {
            const auto level = rms (r.left, at, at + window);
            loudest = std::max (loudest, level);

            // Gaps between hits must not pull the mean down. Windows at 0.4, 0.2 and 0 give 0.4 /
            // 0.3, about 1.33, where counting the silent one would give 2.
            if (level > 1.0e-3f)
            {
                sum += level;
                ++sounding;
            }
        }

        return sounding > 0 ? loudest / (sum / (float) sounding) : 0.0f;
    };
    // The part of the left channel's samples below 1.0e-3 in size: 4 such samples in 10 give 0.4.
    const auto quietShare = [] (const Render& r)
    { return (float) std::count_if (r.left.begin(), r.left.end(), [] (float v)
                                    { return std::abs (v) < 1.0e-3f; })
             / (float) r.left.size(); };
    // Indexes the dry render by the other one's length, so both must be rendered with the same
    // `length`.
    const auto maxDifference = [&dry] (const Render& r)
    {
        auto d = 0.0f;
        for (size_t i = 0; i < r.left.size(); ++i)
            d = std::max (d, std::abs (r.left[i] - dry.left[i]));
        return d;
    };

    // One stage: setUp changes the master sound, and soundsRight judges the render, if need be
    // against the dry one, which the lambdas hold by reference.
    struct Case
    {
        const char* name;
        std::function<void (SoundLayerState&)> setUp;
        std::function<bool (const Render&)> soundsRight;
    };

    const Case cases[] = {
        { "eq", [] (SoundLayerState& l)
          {
              // A telephone band: low cut at 400 Hz, high cut at 2.5 kHz.
              l.eq.bands[0] = { true, 400.0f, 0.0f, 0.71f, 0 };
              // The last field picks the shape, 0 for the low cut and 2 for the high cut. The kick
              // moves between 110 and 50 Hz, far below the band, so the level has to drop clearly.
              l.eq.bands[6] = { true, 2500.0f, 0.0f, 0.71f, 2 }; },
          [&] (const Render& r)
          { return rms (r.left) < 0.6f * rms (dry.left); } },
        { "compressor", [] (SoundLayerState& l)
          {
              l.compressor.enabled = true;
              l.compressor.mix = 1.0f;
              l.compressor.thresholdDb = -32.0f;
              l.compressor.ratio = 8.0f;
              l.compressor.attackMs = 1.0f;
              // With make-up off, the gain after compression is the fixed trim. A constant gain
              // cancels out in spread, which is a ratio, apart from lifting more windows over its
              // floor.
              l.compressor.autoMakeup = false;
              l.compressor.outputTrimDb = 12.0f; },
          [&] (const Render& r)
          { return spread (r) < 0.8f * spread (dry); } },
        { "glitch", [] (SoundLayerState& l)
          {
              // With no dry signal the render is the glitched one alone, so it has to depart from
              // the plain beat.
              l.monstaFx.dry = 0.0f;
              l.monstaFx.wet = 1.0f;
              l.monstaFx.chaosSeed = 2024; },
          [&] (const Render& r)
          { return maxDifference (r) > 0.1f; } },
        { "transient", [] (SoundLayerState& l)
          {
              l.drumTransient.attack = 1.0f;
              l.drumTransient.sustain = 0.0f;
              // 6 dB is a factor of about 2, so the peak must rise; the difference check also asks
              // for a clear change in the waveform.
              l.drumTransient.gainDb = 6.0f; },
          [&] (const Render& r)
          { return peak (r.left) > peak (dry.left) && maxDifference (r) > 0.05f; } },
        { "reverb", [] (SoundLayerState& l)
          {
              l.drumReverb.enabled = true;
              l.drumReverb.mix = 0.5f;
              l.drumReverb.size = 0.9f;
              // The tail fills the gaps between hits, so the share of near-silent samples must
              // fall to less than half.
              l.drumReverb.erTail = 0.8f; },
          [&] (const Render& r)
          { return quietShare (r) < 0.5f * quietShare (dry); } },
        { "stereo", [] (SoundLayerState& l)
          { l.pan = 0.8f; },
          [] (const Render& r)
          { return rms (r.left) < 0.5f * rms (r.right); } },
        { "every-stage", [] (SoundLayerState& l)
          { l = test::everyStageLayer(); },
          [&] (const Render& r)
          { return maxDifference (r) > 0.1f; } },
    };

    // The reverb case compares against half of this share, which would mean little if the dry beat
    // had hardly any quiet samples.
    ASSERT_GT (quietShare (dry), 0.1f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto project = basicBeat();
        c.setUp (project.globalSound);
        // Runs after setUp, so that the macros are derived from the stage settings the case has
        // just written.
        project.globalSound.deriveMacros();

        const auto out = render (project, length);
        writeWav (folder.getChildFile (juce::String ("strip-") + c.name + ".wav"), out);
        // Checked on its own because the peak and the largest difference both pass over NaN.
        EXPECT_TRUE (allFinite (out));
        EXPECT_TRUE (c.soundsRight (out));
    }
}

//==============================================================================
TEST (SoundLayerGeneration, GenerateMutateAndRegenerateKeepTheUserSoundAndCustomLanes)
{
    DustgrooveGeneratorAudioProcessor processor;
    // This is a copy: the edits below reach the processor only through setProject.
    auto project = processor.getProjectSnapshot();
    auto& kick = firstTrack (project, LaneType::Kick);
    kick.sound.eq.bands[1].enabled = true;
    kick.sound.eq.bands[1].gainDb = 5.0f;
    kick.sound.compressor.enabled = true;
    kick.sound.compressor.mix = 0.4f;
    // Brings the summary values in line with the stage settings: the compressor is on at a mix of
    // 0.4, and the check at the end expects `compression` to be 0.4.
    kick.sound.deriveMacros();
    project.globalSound.reverb = 0.3f;
    sanitiseLaneSound (project.globalSound);
    // The name "Shaker" has to yield the id "custom:shaker", which the last two checks look up.
    ASSERT_TRUE (project.addLane (makeCustomLaneEntry (project, "Shaker")));
    ProcessorTestAccess::setProject (processor, project);

    // The three calls run on the same processor without the project being set again, so a setting
    // dropped by any of them is still missing at the end.
    processor.generatePattern();
    processor.mutatePattern();
    processor.regenerateLane (LaneType::Kick);

    // A new snapshot is needed, as `project` still holds the state from before the three calls.
    const auto after = processor.getProjectSnapshot();
    const auto* kickAfter = after.firstTrackOfType (LaneType::Kick);
    ASSERT_NE (kickAfter, nullptr);
    EXPECT_TRUE (kickAfter->sound.eq.bands[1].enabled);
    EXPECT_EQ (kickAfter->sound.eq.bands[1].gainDb, 5.0f);
    EXPECT_FLOAT_EQ (kickAfter->sound.compression, 0.4f);
    EXPECT_FLOAT_EQ (after.globalSound.reverb, 0.3f);
    // The custom lane has to survive in both places, the lane profile and the lane order.
    EXPECT_NE (after.runtimeLaneProfile.findLane ("custom:shaker"), nullptr);
    EXPECT_NE (std::find (after.runtimeLaneOrder.begin(), after.runtimeLaneOrder.end(), "custom:shaker"), after.runtimeLaneOrder.end());
}
