/*
 * Checks the way from an audio file to its analysis: which files are refused and with what
 * message, how much of a long or lying file is read, and what is found in loops whose tempo and
 * hits are known. The files are written into a scratch folder, and most tests then go through one
 * helper that reads and analyses them. The parameterised tests at the end repeat the same checks
 * for each format, comparing the hits found with the list kept by the loop that was written.
 */
#include <gtest/gtest.h>

#include "io/analysis/AudioAnalysis.h"
#include "model/LaneTypes.h"

#include "AudioFiles.h"
#include "platform/FileWriteFaults.h"

#include <cmath>
#include <set>

using namespace dsg;
namespace loops = dsg::test::loops;

namespace
{
    // A hint of 0 turns the tempo hint off, so the tempo has to come from the audio; a positive
    // one is used as BPM. The error text is only written on failure, so a caller that reuses the
    // string keeps the old message after a success.
    SampleAnalysisResult analyseFile (const juce::File& file, juce::String& error, double hint = 0.0, int scanBars = 4)
    {
        SampleAnalysisRequest request;
        request.scanBars = scanBars;
        request.useTempoHint = hint > 0.0;
        return readAndAnalyseAudioFile (file, request, hint, &error);
    }
} // namespace

TEST (AnalysisFile, RefusesWhatItCannotReadWithItsMessage)
{
    const loops::ScratchFolder scratch;
    const auto& folder = scratch.folder;
    folder.getChildFile ("text.wav").replaceWithText ("not audio at all");
    folder.getChildFile ("loop.xyz").replaceWithText ("RIFF");

    // The raw WAV rows give rate, channels, bytes claimed and frames present. In slow.wav and
    // fast.wav the claim is true, since 4000 mono frames of 2 bytes are 8000 bytes, so the rate
    // alone is the reason for refusing them. The same holds for 65-channels.wav, where 65 * 2 *
    // 100 bytes match its 100 frames and only the channel count is too high.
    struct Case
    {
        juce::File file;
        const char* message;
    };

    for (const auto& c : { Case { folder.getChildFile ("missing.wav"), "Audio file does not exist." },
                           Case { folder, "Audio file does not exist." },
                           Case { juce::File(), "Audio file does not exist." },
                           Case { folder.getChildFile ("text.wav"), "Unsupported audio file format." },
                           Case { folder.getChildFile ("loop.xyz"), "Unsupported audio file format." },
                           Case { loops::writeRawWav (folder.getChildFile ("empty.wav"), 44100, 1, 0, 0), "Audio file is empty." },
                           Case { loops::writeRawWav (folder.getChildFile ("slow.wav"), 4000, 1, 8000, 4000), "Unsupported audio file format." },
                           Case { loops::writeRawWav (folder.getChildFile ("fast.wav"), 768000, 1, 8000, 4000), "Unsupported audio file format." },
                           Case { loops::writeRawWav (folder.getChildFile ("nochannels.wav"), 44100, 0, 8000, 0), "Unsupported audio file format." },
                           Case { loops::writeRawWav (folder.getChildFile ("65-channels.wav"), 44100, 65, 65 * 2 * 100, 100), "Unsupported audio file format." },
                           Case { loops::writeRawWav (folder.getChildFile ("huge-frames.wav"), 8127, 64769, 0x57003e80u, 1), "Unsupported audio file format." },
                           Case { loops::writeRawAiff (folder.getChildFile ("4bit.aiff"), 1, 4, 100, 100, true), "Unsupported audio file format." },
                           Case { loops::writeRawAiff (folder.getChildFile ("wide.aiff"), 2, 32767, 2, 16382), "Unsupported audio file format." } })
    {
        SCOPED_TRACE (c.file.getFileName());
        juce::String error;
        const auto result = readAndAnalyseAudioFile (c.file, SampleAnalysisRequest {}, 120.0, &error);
        EXPECT_EQ (error, c.message);
        EXPECT_FALSE (result.stepAnalysis.valid);
        // A refused file leaves the result at 44100 Hz and 0 BPM whatever its header says:
        // slow.wav claims 4000 Hz and still gives 44100 here.
        EXPECT_EQ (result.stepAnalysis.sampleRate, 44100.0);
        EXPECT_EQ (result.stepAnalysis.bpm, 0.0);
        EXPECT_TRUE (result.stepGrid.cells.empty());
        EXPECT_TRUE (result.drumHits.empty());

        // Without an error text the result alone tells.
        EXPECT_FALSE (readAndAnalyseAudioFile (c.file, SampleAnalysisRequest {}, 120.0).stepAnalysis.valid);
    }

    juce::String error = "untouched";
    // The accepting side of the rate limit: 8000 Hz passes where 4000 Hz is refused above. 16000
    // bytes are 8000 mono frames, one second, and the last argument gives them a level, as plain
    // silence would be refused.
    EXPECT_TRUE (analyseFile (loops::writeRawWav (folder.getChildFile ("lowest.wav"), 8000, 1, 16000, 8000, 0x10), error, 120.0).stepAnalysis.valid);
    EXPECT_EQ (error, "untouched"); // success writes no message
}

// An 8 s loop on a disk whose reads fail part-way: what was read before the failure, padded with
// silence, is not the loop, and no analysis of it may be applied. The analysis fails with its message.
TEST (AnalysisFile, ALoopWhoseReadsFailPartWayFailsWithItsMessage)
{
    const loops::ScratchFolder scratch;
    const auto file = scratch.folder.getChildFile ("loop.wav");
    ASSERT_TRUE (loops::writeWav (loops::drumLoop (120.0, 4), file));

    juce::String error;

    // One failure comes well inside the data, the other at the very last byte, so even a single
    // byte that cannot be read refuses the whole loop.
    for (const auto readable : { (juce::int64) 200000, file.getSize() - 1 })
    {
        // The fault lasts as long as this object. It ends with each round, which is why the same
        // file reads normally after the loop.
        const test::DiskThatFailsReadsAfter disk (readable, platform::ReadFault::error);
        const auto result = analyseFile (file, error, 120.0);
        EXPECT_EQ (error, "Failed to read audio file samples.") << readable;
        EXPECT_FALSE (result.stepAnalysis.valid);
        EXPECT_TRUE (result.drumHits.empty());
    }

    // A successful analysis leaves the text alone, so without this the old message would be
    // printed if the next check failed.
    error.clear();
    EXPECT_TRUE (analyseFile (file, error, 120.0).stepAnalysis.valid) << error;
}

TEST (AnalysisFile, AHeaderThatClaimsTooMuchReadsWhatTheFileHolds)
{
    const loops::ScratchFolder scratch;

    // 2 GB of data claimed, one second of a level present: the second is analysed (one bar of the
    // eight asked for), nothing of what the header only claims.
    juce::String error;
    const auto result = analyseFile (loops::writeRawWav (scratch.folder.getChildFile ("liar.wav"), 8000, 1, 0x7ffffff0u, 8000, 0x10), error, 120.0);
    EXPECT_TRUE (result.stepAnalysis.valid) << error.toStdString();
    // At 120 BPM a bar lasts 240 / 120 = 2 seconds. The one second present fills half of it and
    // still counts as one bar.
    EXPECT_EQ (result.stepAnalysis.bars, 1);

    // One bar has steps 0 to 15, so a hit on step 16 or later would lie in audio that is not
    // there.
    for (const auto& hit : result.drumHits)
        EXPECT_LT (hit.step, 16);

    // A 1,068-byte file claiming 1.9 GB at 384 kHz: its 512 frames, which hold no loop.
    const auto tiny = loops::writeRawWav (scratch.folder.getChildFile ("tiny.wav"), 384000, 1, 1900000000u, 512);
    // 44 bytes of header and 512 frames of 2 bytes make 1068. At 384 kHz those frames last about
    // 1.3 ms.
    ASSERT_EQ (tiny.getSize(), 1068);
    const auto small = analyseFile (tiny, error, 120.0);
    EXPECT_LE (small.stepAnalysis.bars, 1);
    EXPECT_TRUE (small.drumHits.empty());
    EXPECT_TRUE (small.bassHits.empty());
}

TEST (AnalysisFile, OnlyTheFirst240SecondsAreRead)
{
    const loops::ScratchFolder scratch;
    constexpr double rate = 8000.0;

    // A quiet bass for four minutes, then a loud noise. Read, the noise would set the scale of every
    // frame feature and leave the bass's low band far below its peak.
    auto longer = loops::sineLoop (55.0, 300.0, rate, 0.1f);
    // The noise starts at sample 240 * 8000 = 1,920,000 of 2,400,000. Its pattern repeats every 3
    // samples, about 2667 Hz, far above the 55 Hz of the bass.
    for (int i = (int) (240 * rate); i < longer.audio.getNumSamples(); ++i)
        longer.audio.setSample (0, i, i % 3 == 0 ? 0.9f : -0.9f);

    const auto file = scratch.folder.getChildFile ("five.wav");
    ASSERT_TRUE (loops::writeWav (longer, file));

    juce::String error;
    const auto result = analyseFile (file, error, 120.0);
    ASSERT_TRUE (result.stepAnalysis.valid) << error.toStdString();

    for (const auto& step : result.stepHits.steps)
        EXPECT_GT (step.lowEnergy, 0.8f);
}

TEST (AnalysisFile, OnlyTheFirstTwoChannelsCountAndBadFloatsAreSilence)
{
    const loops::ScratchFolder scratch;
    const auto file = scratch.folder.getChildFile ("three.wav");

    // Silence on the first two channels, a loud noise on the third, NaN and infinity in the first.
    juce::AudioBuffer<float> audio (3, 44100 * 4);
    // A new AudioBuffer does not zero its samples, so the two silent channels have to be cleared.
    audio.clear();
    for (int i = 0; i < audio.getNumSamples(); ++i)
        audio.setSample (2, i, i % 2 == 0 ? 0.9f : -0.9f);
    audio.setSample (0, 100, std::numeric_limits<float>::quiet_NaN());
    audio.setSample (0, 200, std::numeric_limits<float>::infinity());

    {
        // The scope destroys the writer before the file is analysed: only then are the header
        // completed and the stream, which the writer owns, closed. 32 bits are stored as floats,
        // the one depth here that can carry NaN and infinity into the file.
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 44100.0, 3, 32, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }

    // What the analysis hears is silence.
    juce::String error;
    const auto result = analyseFile (file, error, 120.0);
    EXPECT_FALSE (result.stepAnalysis.valid);
    // The message shows both rules at once: the third channel, at 0.9, would have made the file
    // loud, and the two bad floats do not count as sound.
    EXPECT_EQ (error, "Audio file is silent.");
    EXPECT_TRUE (result.drumHits.empty());
}

TEST (AnalysisFile, StageSwitchesLeaveTheirPartsEmpty)
{
    const auto loop = loops::drumLoop (96.0, 2);
    SampleAnalysisRequest none;
    none.scanBars = 2;
    // Turns off all five stages, so what is left in the result comes from the tempo and the step
    // grid alone.
    none.analyseSpectrum = none.detectHits = none.buildLaneCurves = none.transcribeBass = none.transcribeDrums = false;

    const auto bare = runSampleAnalysis (loop.audio, loop.sampleRate, none, 96.0);
    EXPECT_TRUE (bare.stepAnalysis.valid);
    // Two bars of 16 steps: the grid is built even with every stage off.
    EXPECT_EQ (bare.stepGrid.cells.size(), 32u);
    EXPECT_TRUE (bare.stepHits.steps.empty());
    EXPECT_FALSE (bare.hasDrumHits || bare.hasBassHits);
    EXPECT_TRUE (bare.laneEvidence.kick.empty());

    // Detecting hits gives evidence for each of the 32 steps, but no drum or bass hits, as those
    // come from the two transcribing stages that stay off.
    auto hitsOnly = none;
    hitsOnly.detectHits = true;
    const auto evidence = runSampleAnalysis (loop.audio, loop.sampleRate, hitsOnly, 96.0);
    EXPECT_EQ (evidence.stepHits.steps.size(), 32u);
    EXPECT_TRUE (evidence.drumHits.empty() && evidence.bassHits.empty());
    EXPECT_TRUE (evidence.laneEvidence.kick.empty());

    // A rate of 1000 Hz or less leaves the result invalid.
    EXPECT_FALSE (runSampleAnalysis (loop.audio, 1000.0, SampleAnalysisRequest {}, 96.0).stepAnalysis.valid);
}

// The synthetic loops in every readable format, each analysed like a loop of unknown tempo.
// An 8-bar loop at 120 BPM that ends exactly after its last bar (16 s at 44.1 kHz) keeps that bar and
// its hits.
TEST (AnalysisFile, ALoopOfExactlyEightBarsKeepsItsLastBar)
{
    auto loop = loops::drumLoop (120.0, 8);
    // A step at 120 BPM is 0.125 s, so 8 * 16 steps are 16 s, or 705600 frames at 44.1 kHz.
    // Rounding keeps a tiny floating point error from dropping a frame, and the last argument
    // keeps the audio already in the buffer.
    loop.audio.setSize (1, (int) std::llround (8 * 16 * loop.stepSeconds() * loop.sampleRate), true);
    ASSERT_EQ (loop.audio.getNumSamples(), 705600);

    loops::ScratchFolder scratch;
    const auto file = scratch.folder.getChildFile ("exact.wav");
    ASSERT_TRUE (loops::writeWav (loop, file));

    juce::String error;
    // Asks for 8 bars, since the helper's default of 4 would never reach the last one.
    const auto result = analyseFile (file, error, 120.0, 8);
    ASSERT_TRUE (result.stepAnalysis.valid) << error;
    EXPECT_EQ (result.stepAnalysis.bars, 8);
    EXPECT_EQ (result.stepAnalysis.stepCount, 128);
    // Step 112 is 7 * 16, the first step of the eighth bar. A loop cut one bar short would end at
    // step 111.
    EXPECT_TRUE (std::any_of (result.drumHits.begin(), result.drumHits.end(), [] (const TranscribedHit& h)
                              { return h.laneType == LaneType::Kick && h.step == 112; }));
}

// The parameter is the name of a format. GoogleTest builds a new fixture for every test and
// format, so each run writes into its own scratch folder.
class AnalysisFormats : public ::testing::TestWithParam<const char*>
{
protected:
    // Writes the loop in the current format and analyses it, with no tempo hint unless one is
    // given. An invalid result is reported but still returned, so a caller that needs a tempo has
    // to check for one itself.
    SampleAnalysisResult analyse (const loops::Loop& loop, const juce::String& name, double hint = 0.0)
    {
        const auto file = loops::writeLoopAs (loop, scratch.folder, name, GetParam());
        juce::String error;
        auto result = analyseFile (file, error, hint);
        EXPECT_TRUE (result.stepAnalysis.valid) << name << ": " << error.toStdString();
        return result;
    }

    // Every written hit has a transcribed hit of one of the lanes within 10 ms of it.
    static void expectHitsOnTime (const SampleAnalysisResult& result, const loops::Loop& loop, loops::WrittenHit::Kind kind, std::initializer_list<int> lanes)
    {
        // The step length comes from the tempo that was found, not the one written, so an error in
        // tempo grows along the loop. At 121.2 BPM instead of 120, step 60 would fall at 7.43 s
        // instead of 7.5 s, far outside the 10 ms. The BPM must not be 0 here.
        const auto stepSeconds = 240.0 / (result.stepAnalysis.stepsPerBar * result.stepAnalysis.bpm);

        for (const auto& written : loop.hits)
        {
            // Passes over hits of other kinds and those written after the last analysed step,
            // which could have no counterpart.
            if (written.kind != kind || written.step >= result.stepAnalysis.stepCount)
                continue;

            const auto writtenTime = written.step * loop.stepSeconds();
            // The time of a found hit is its step on the grid, so this checks the tempo and the
            // step together. Any one of the given lanes will do, as the same sound may be taken
            // for a main hit or a ghost.
            const auto found = std::any_of (result.drumHits.begin(), result.drumHits.end(), [&] (const TranscribedHit& h)
                                            { return std::find (lanes.begin(), lanes.end(), h.laneType) != lanes.end()
                                                     && std::abs (h.step * stepSeconds - writtenTime) <= 0.010; });
            EXPECT_TRUE (found) << "no hit within 10 ms of the one written on step " << written.step;
        }
    }

    loops::ScratchFolder scratch;
};

TEST_P (AnalysisFormats, FindsTheTempoAndTheHitsOfAClickLoop)
{
    const auto loop = loops::clickLoop (120.0, 4);
    const auto result = analyse (loop, "click");

    // The tolerance is 1% of the tempo, here and in the drum loop test.
    EXPECT_NEAR (result.stepAnalysis.bpm, 120.0, 1.2);
    EXPECT_TRUE (result.stepAnalysis.bpmReliable);
    // No hint was passed, so the tempo must have been found in the audio.
    EXPECT_FALSE (result.stepAnalysis.tempoFromRequest);
    EXPECT_EQ (result.stepAnalysis.bars, 4);
    expectHitsOnTime (result, loop, loops::WrittenHit::accentClick, { LaneType::Kick, LaneType::Snare, LaneType::HiHat });
    // Plain clicks may also land on the two ghost lanes, which are not accepted for the accented
    // ones above.
    expectHitsOnTime (result, loop, loops::WrittenHit::click, { LaneType::Kick, LaneType::Snare, LaneType::HiHat, LaneType::ClapGhost, LaneType::GhostKick });
}

TEST_P (AnalysisFormats, PlacesKicksAndSnaresOfADrumLoop)
{
    const auto loop = loops::drumLoop (96.0, 4);
    const auto result = analyse (loop, "drums");

    EXPECT_NEAR (result.stepAnalysis.bpm, 96.0, 0.96);
    // A failed EXPECT_NEAR lets the test go on, so this stops it before the hit check divides by a
    // tempo of 0.
    ASSERT_GT (result.stepAnalysis.bpm, 0.0);
    expectHitsOnTime (result, loop, loops::WrittenHit::kick, { LaneType::Kick, LaneType::GhostKick });
    expectHitsOnTime (result, loop, loops::WrittenHit::snare, { LaneType::Snare });

    // No kick where none was written.
    std::set<int> kickSteps;
    // The steps are compared by number, which works because both grids start at 0 and have 16
    // steps to the bar. Together with the hit check above, this catches missing kicks as well as
    // invented ones.
    for (const auto& written : loop.hits)
        if (written.kind == loops::WrittenHit::kick)
            kickSteps.insert (written.step);

    for (const auto& h : result.drumHits)
    {
        if (h.laneType == LaneType::Kick || h.laneType == LaneType::GhostKick)
        {
            EXPECT_EQ (kickSteps.count (h.step), 1u) << "a kick on step " << h.step;
        }
    }

    EXPECT_TRUE (result.laneEvidence.drumsPresent);
    EXPECT_FALSE (result.laneEvidence.kickAnchors.empty());
}

TEST_P (AnalysisFormats, HearsTheBassPitchOfASine)
{
    // The tempo is given, so the test does not depend on finding a beat in a steady tone.
    const auto result = analyse (loops::sineLoop (55.0, 2.0), "sine", 120.0);

    ASSERT_FALSE (result.bassHits.empty());
    for (const auto& note : result.bassHits)
    {
        EXPECT_EQ (note.laneType, LaneType::Sub808);
        // 55 Hz lies three octaves below the 440 Hz of note 69, so it is note 69 - 36 = 33. One
        // semitone either way is accepted, for every note found.
        EXPECT_NEAR (note.pitch, 33, 1) << "on step " << note.step;
    }
    EXPECT_TRUE (result.laneEvidence.bassPresent);
}

// Digital silence, and dither of one step of 16 bits, hold no loop: no tempo, no hits, and the reason.
// A quiet loop is still a loop.
TEST_P (AnalysisFormats, SilenceAndDitherAreRefusedAQuietLoopIsNot)
{
    auto dither = loops::silentLoop (8.0);
    // The fixed seed gives the same dither in each run and for each format.
    juce::Random random (7);

    // The random value is 0, 1 or 2, so a sample is -1, 0 or 1 step of 16 bits.
    for (int i = 0; i < dither.audio.getNumSamples(); ++i)
        dither.audio.setSample (0, i, (float) (random.nextInt (3) - 1) / 32767.0f);

    for (const auto& [name, loop] : { std::pair { "silence", loops::silentLoop (8.0) }, std::pair { "dither", dither } })
    {
        SCOPED_TRACE (name);
        juce::String error;
        // Calls the file helper directly, as the fixture's own method expects a valid result.
        const auto result = analyseFile (loops::writeLoopAs (loop, scratch.folder, name, GetParam()), error);
        EXPECT_EQ (error, "Audio file is silent.");
        EXPECT_FALSE (result.stepAnalysis.valid);
        EXPECT_FALSE (result.stepAnalysis.bpmReliable);
        EXPECT_TRUE (result.drumHits.empty() && result.bassHits.empty());
        EXPECT_FALSE (result.laneEvidence.drumsPresent || result.laneEvidence.bassPresent);
    }

    // 50 dB under full scale.
    auto quiet = loops::drumLoop (96.0, 4);
    // Scales the highest peak to 0.003, about 98 steps of 16 bits, against the single step of the
    // dither refused above. The tempo and the kicks must be found as exactly as at full level.
    quiet.audio.applyGain (0.003f / quiet.audio.getMagnitude (0, quiet.audio.getNumSamples()));
    const auto result = analyse (quiet, "quiet");
    EXPECT_NEAR (result.stepAnalysis.bpm, 96.0, 0.96);
    expectHitsOnTime (result, quiet, loops::WrittenHit::kick, { LaneType::Kick, LaneType::GhostKick });
}

// Runs the four tests above once for each of the five formats, 20 runs in all. The lossy ones, ogg
// and mp3, have to meet the same tolerances as wav, so a delay added by encoding or decoding would
// show as hits more than 10 ms late.
INSTANTIATE_TEST_SUITE_P (AnalysisOf, AnalysisFormats, ::testing::Values ("wav", "aiff", "flac", "ogg", "mp3"));
