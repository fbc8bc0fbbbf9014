// Playback against the transports hosts really have: loops that wrap inside a block or at its end,
// cycles split into a block and a remainder that repeats its position, a transport faster than the
// tempo it reports, and a host that re-prepares the plug-in while it plays.
#include <gtest/gtest.h>

#include "processor/ParameterIds.h"
#include "processor/ProcessorTestSupport.h"

#include <map>
#include <random>
#include <set>

using namespace dsg;

namespace
{
    constexpr double hostBpm = 90.0;
    constexpr int patternQuarters = 8; // two bars

    struct PatternNote
    {
        int laneType;
        int step;
        int length; // steps
        int pitch;
    };

    // Two bars: hats on the 8ths, kicks and snares, a ride that sounds across the middle of the
    // pattern, and one note that two lanes play at the same step and pitch.
    const std::vector<PatternNote>& patternNotes()
    {
        static const std::vector<PatternNote> notes = []
        {
            std::vector<PatternNote> n;

            for (int step = 0; step < 32; step += 2)
                n.push_back ({ LaneType::HiHat, step, 1, 42 });

            for (const auto step : { 0, 10, 16, 26 })
                n.push_back ({ LaneType::Kick, step, 2, 36 });

            for (const auto step : { 8, 24 })
                n.push_back ({ LaneType::Snare, step, 1, 38 });

            n.push_back ({ LaneType::Ride, 14, 4, 51 });
            n.push_back ({ LaneType::Perc, 28, 2, 50 });
            n.push_back ({ LaneType::Cymbal, 28, 2, 50 });
            return n;
        }();
        return notes;
    }

    PatternProject hostTransportPattern()
    {
        auto project = test::emptyProject();

        for (const auto& note : patternNotes())
            test::addNote (project, note.laneType, note.step, note.length, 100, note.pitch);

        return project;
    }

    // A note's length in the MIDI out, in ticks: hats sound half a step at most.
    int midiLengthTicks (int pitch)
    {
        constexpr int hatPitch = 42;

        for (const auto& note : patternNotes())
            if (note.pitch == pitch)
                return pitch == hatPitch ? std::min (note.length * 240, 120) : note.length * 240;

        return 0;
    }

    std::int64_t floorDiv (std::int64_t a, std::int64_t b)
    {
        return a >= 0 ? a / b : -((-a + b - 1) / b);
    }

    // How many note-ons the pattern, anchored at the host's position zero, has in the host's samples
    // [from, to); a note that two lanes play at one step and pitch is one note-on.
    std::int64_t noteOnsBetween (std::int64_t from, std::int64_t to, double rate)
    {
        const auto loop = ticksToSamples (patternQuarters * 960, hostBpm, rate);
        std::set<std::pair<int, int>> onsets;
        std::int64_t count = 0;

        for (const auto& note : patternNotes())
        {
            if (! onsets.insert ({ note.step, note.pitch }).second)
                continue;

            const auto at = ticksToSamples (note.step * 240, hostBpm, rate);
            count += floorDiv (to - at + loop - 1, loop) - floorDiv (from - at + loop - 1, loop);
        }

        return count;
    }

    // Each note (note-on to its note-off) lasts its pattern length, or up to the host's next wrap or
    // the stop when that comes first; each note-on is sent once.
    ::testing::AssertionResult notesAreWhole (const std::vector<test::SentMidi>& midi, const std::vector<std::int64_t>& wraps, std::int64_t stopAt, double rate)
    {
        std::map<int, std::int64_t> started;

        for (const auto& m : midi)
        {
            if (m.on)
            {
                if (started.count (m.note) != 0)
                    return ::testing::AssertionFailure() << "note " << m.note << " on again at " << m.sample;

                started[m.note] = m.sample;
                continue;
            }

            const auto it = started.find (m.note);

            if (it == started.end())
                return ::testing::AssertionFailure() << "note-off of " << m.note << " at " << m.sample << " without a note-on";

            const auto on = it->second;
            started.erase (it);

            auto due = on + ticksToSamples (midiLengthTicks (m.note), hostBpm, rate);
            due = std::min (due, stopAt);

            for (const auto wrap : wraps)
                if (wrap > on)
                    due = std::min (due, wrap);

            if (std::abs (m.sample - due) > 1)
                return ::testing::AssertionFailure() << "note " << m.note << " from " << on << " ends at " << m.sample << ", not at " << due;
        }

        if (! started.empty())
            return ::testing::AssertionFailure() << "note " << started.begin()->first << " left on";

        return ::testing::AssertionSuccess();
    }

    std::int64_t countNoteOns (const std::vector<test::SentMidi>& midi)
    {
        return std::count_if (midi.begin(), midi.end(), [] (const test::SentMidi& m)
                              { return m.on; });
    }
} // namespace

TEST (PlaybackHostLoop, WrapsContinueTheLoopWithEveryNoteWholeAndSentOnce)
{
    // Four bars from the second bar, over a two-bar pattern: the ride sounds across the loop end.
    const juce::AudioPlayHead::LoopPoints loop { 4.0, 20.0 };

    struct Wrap
    {
        const char* name;
        bool splitAtLoopEnd;
        bool splitRepeatsPosition;
    };

    const Wrap wrapsOf[] { { "inside a block", false, false },
                           { "on a block boundary", true, false },
                           { "on a block boundary, the rest of the cycle repeating its position", true, true } };

    for (const auto rate : { 44100.0, 48000.0 })
        for (const auto blockSize : { 256, 1024 })
            for (const auto& wrap : wrapsOf)
                for (const auto preRollSamples : { 0, 1234 })
                {
                    SCOPED_TRACE (juce::String (rate) + " Hz, blocks " + juce::String (blockSize) + ", wrap " + wrap.name + ", pre-roll " + juce::String (preRollSamples));
                    DustgrooveGeneratorAudioProcessor processor;
                    test::BlockDriver driver (processor, rate, blockSize);
                    driver.splitAtLoopEnd = wrap.splitAtLoopEnd;
                    driver.splitRepeatsPosition = wrap.splitRepeatsPosition;
                    ProcessorTestAccess::setProject (processor, hostTransportPattern());

                    const auto samplesPerQuarter = 60.0 / hostBpm * rate;
                    const auto loopStart = (std::int64_t) (loop.ppqStart * samplesPerQuarter);
                    const auto loopLength = (std::int64_t) ((loop.ppqEnd - loop.ppqStart) * samplesPerQuarter);
                    const auto from = loopStart - preRollSamples;

                    driver.hostLoop = loop;
                    driver.startHost ((double) from / samplesPerQuarter);

                    // Three wraps, then half the loop again.
                    const auto total = (loopStart + loopLength - from) + 2 * loopLength + loopLength / 2;
                    driver.run (total, blockSize);
                    driver.stopHost();
                    driver.run (blockSize, blockSize);

                    ASSERT_EQ (driver.wraps.size(), 3u);
                    EXPECT_TRUE (driver.blockFaults.isEmpty()) << driver.blockFaults.joinIntoString ("\n");
                    EXPECT_TRUE (notesAreWhole (driver.midi, driver.wraps, total, rate));

                    // The host's timeline: up to the loop end, then the loop from its start after each wrap.
                    auto due = noteOnsBetween (from, loopStart + loopLength, rate);
                    for (size_t i = 0; i < driver.wraps.size(); ++i)
                    {
                        const auto until = i + 1 < driver.wraps.size() ? driver.wraps[i + 1] : total;
                        due += noteOnsBetween (loopStart, loopStart + until - driver.wraps[i], rate);
                    }

                    EXPECT_EQ (countNoteOns (driver.midi), due);
                }
}

TEST (PlaybackHostLoop, TheVoicesPlayTheLoopStartAtEachWrap)
{
    test::TemporarySampleRoot samples;
    test::writeImpulseSample (samples.root, "Dustgroove", "Kick", "kick", 64, 44100.0);
    DustgrooveGeneratorAudioProcessor processor;
    processor.setPlayWithHost (true);
    test::BlockDriver driver (processor, 44100.0, 1000);

    // A kick on the loop start only; the loop ends in the middle of a block.
    auto project = test::emptyProject();
    test::addNote (project, LaneType::Kick, 16, 1, 127, 36);
    ProcessorTestAccess::setProject (processor, project);

    driver.hostLoop = juce::AudioPlayHead::LoopPoints { 4.0, 6.0 };
    driver.startHost (4.0);
    driver.run (3 * 2 * 29400 + 5000, 1000);

    std::vector<std::int64_t> onsets;
    for (size_t i = 0; i < driver.left.size(); ++i)
        if (driver.left[i] != 0.0f)
            onsets.push_back ((std::int64_t) i);

    std::vector<std::int64_t> expected { 0 };
    for (const auto wrap : driver.wraps)
        expected.push_back (wrap);

    EXPECT_EQ (onsets, expected);
}

//==============================================================================
TEST (PlaybackSplitBlocks, ARemainderRepeatingThePositionOrAFasterTransportKeepsNotesWhole)
{
    struct Host
    {
        const char* name;
        int remainder;
        double speed;
    };

    const Host hosts[] { { "remainder of 64 repeating the position", 64, 1.0 },
                         { "remainder of 100 repeating the position", 100, 1.0 },
                         { "1.03x its tempo", 0, 1.03 },
                         { "0.97x its tempo", 0, 0.97 } };

    for (const auto rate : { 44100.0, 48000.0 })
        for (const auto blockSize : { 256, 512 })
            for (const auto& host : hosts)
            {
                SCOPED_TRACE (juce::String (rate) + " Hz, blocks " + juce::String (blockSize) + ", " + host.name);
                DustgrooveGeneratorAudioProcessor processor;
                test::BlockDriver driver (processor, rate, blockSize);
                driver.remainderSamples = host.remainder;
                driver.speed = host.speed;
                ProcessorTestAccess::setProject (processor, hostTransportPattern());

                // Four passes of the pattern on the host's timeline, stopping where no note sounds.
                const auto samplesPerQuarter = 60.0 / hostBpm * rate;
                const auto stopQuarter = 3 * patternQuarters + 7.8;
                const auto total = (std::int64_t) (stopQuarter * samplesPerQuarter / host.speed);
                driver.startHost();
                driver.run (total, blockSize);
                driver.stopHost();
                driver.run (blockSize, blockSize);

                EXPECT_TRUE (driver.blockFaults.isEmpty()) << driver.blockFaults.joinIntoString ("\n");
                EXPECT_TRUE (test::midiIsPaired (driver.midi));
                EXPECT_EQ (countNoteOns (driver.midi), noteOnsBetween (0, (std::int64_t) (stopQuarter * samplesPerQuarter), rate));

                // On the host's timeline every note lasts its pattern length (within the time the
                // window takes to learn a host's speed).
                std::map<int, double> started;
                for (const auto& m : driver.midi)
                {
                    if (m.on)
                    {
                        started[m.note] = m.ppq;
                        continue;
                    }

                    const auto quarters = m.ppq - started[m.note];
                    const auto due = midiLengthTicks (m.note) / 960.0;
                    EXPECT_NEAR (quarters, due, 0.001 * hostBpm / 60.0 + 0.03 * due) << "note " << m.note << " at quarter " << started[m.note];
                }
            }
}

TEST (PlaybackHostTempo, AHostTempoMovingInEveryBlockNeverStartsASoundingNoteAgain)
{
    // The events are re-timed in place at each new tempo; one rounded onto the next block's side of
    // the border comes round again, and a note sounding from the block before is not started twice.
    for (unsigned seed = 1; seed <= 10; ++seed)
    {
        SCOPED_TRACE (seed);
        DustgrooveGeneratorAudioProcessor processor;
        processor.setParameterValue (ParamIDs::syncDawTempo, 1.0f);
        test::BlockDriver driver (processor, 44100.0, 512);

        // Hats on every 16th and kicks on every 8th: many events lie near a block border.
        auto project = test::emptyProject();
        for (int step = 0; step < 32; ++step)
            test::addNote (project, LaneType::HiHat, step, 1, 100, 42);
        for (int step = 0; step < 32; step += 2)
            test::addNote (project, LaneType::Kick, step, 2, 100, 36);
        ProcessorTestAccess::setProject (processor, project);

        std::mt19937 random (seed);
        driver.startHost();

        for (int block = 0; block < 400; ++block)
        {
            driver.hostBpm = 80.0 + (double) (random() % 4000) / 100.0;
            driver.run (512, 512);
        }

        driver.stopHost();
        driver.run (512, 512);

        EXPECT_TRUE (test::midiIsPaired (driver.midi));
        EXPECT_TRUE (driver.blockFaults.isEmpty()) << driver.blockFaults.joinIntoString ("\n");
    }
}

//==============================================================================
TEST (PlaybackHostBorder, ANoteDueOnABlockBorderPlaysInTheBlockThatBeginsThereSoAStopOrALocateThereSkipsIt)
{
    // A note of its own pitch on every 16th. The host plays a few 16ths, in blocks of 512 whose last
    // one ends exactly on a 16th, and locates to another 16th, as a click snapped to the grid makes
    // it; fourteen times, then it stops on a 16th. The notes it reaches go out at their samples and
    // sound there; the note due where it left, never. With Sync off the pattern's own tempo puts the
    // 16ths between its samples; with Sync on at 90 bpm and 44.1 kHz the conversion of quarter 7 to
    // samples comes out a hair short of its whole sample.
    struct Host
    {
        const char* name;
        double bpm;
        double rate;
        double patternBpm; // 0: Sync on
        double startQuarter;
    };

    const Host hosts[] { { "Sync off, the host at 100 bpm and the pattern at 92", 100.0, 48000.0, 92.0, 0.0 },
                         { "Sync on at 90 bpm", 90.0, 44100.0, 0.0, 0.0 },
                         { "Sync off, 3.5 hours in", 100.0, 48000.0, 92.0, 21000.0 },
                         { "Sync on, 3.5 hours in", 90.0, 44100.0, 0.0, 18900.0 } };

    constexpr int firstPitch = 40;
    constexpr int sixteenths = 32;
    constexpr int locates = 14;

    for (const auto& host : hosts)
    {
        SCOPED_TRACE (host.name);
        test::TemporarySampleRoot samples;
        test::writeImpulseSample (samples.root, "Dustgroove", "Perc", "perc", 64, host.rate);
        DustgrooveGeneratorAudioProcessor processor;
        processor.setPlayWithHost (true);
        test::BlockDriver driver (processor, host.rate, 512);
        driver.hostBpm = host.bpm;
        driver.keepAudio = false;
        driver.wholeSamples = true;
        driver.reportSamples = true;

        if (host.patternBpm > 0.0)
            processor.setParameterValue (ParamIDs::bpm, (float) host.patternBpm);
        else
            processor.setParameterValue (ParamIDs::syncDawTempo, 1.0f);

        auto project = test::emptyProject();
        for (int step = 0; step < sixteenths; ++step)
            test::addNote (project, LaneType::Perc, step, 1, 100, firstPitch + step);
        ProcessorTestAccess::setProject (processor, project);

        const auto samplesPerSixteenth = (std::int64_t) std::llround (60.0 / host.bpm * host.rate / 4.0);
        auto sixteenth = (std::int64_t) std::llround (host.startQuarter * 4.0);
        std::vector<test::SentMidi> due;

        // Plays `count` 16ths from the current one, due at their samples.
        auto play = [&] (int count)
        {
            for (int i = 0; i < count; ++i)
                due.push_back ({ driver.samplesRun + i * samplesPerSixteenth, true, firstPitch + (int) ((sixteenth + i) % sixteenths) });

            driver.run (count * samplesPerSixteenth, 512);
            sixteenth += count;
        };

        driver.startHost ((double) sixteenth / 4.0);

        for (int i = 0; i < locates; ++i)
        {
            play (1 + i % 3);
            auto to = sixteenth - sixteenth % sixteenths + (i * 11 + 5) % sixteenths;
            if (to == sixteenth)
                ++to;

            driver.jumpHost ((double) to / 4.0);
            sixteenth = to;
        }

        play (2);
        driver.stopHost();
        driver.run (512, 512);

        std::vector<test::SentMidi> sent;
        for (const auto& m : driver.midi)
            if (m.on)
                sent.push_back (m);

        std::vector<test::SentMidi> unreached;
        for (const auto& m : sent)
            if (std::none_of (due.begin(), due.end(), [&m] (const test::SentMidi& d)
                              { return d.note == m.note && std::abs (d.sample - m.sample) <= 1; }))
                unreached.push_back (m);

        EXPECT_TRUE (unreached.empty()) << unreached.size() << " notes the host never reached, the first at " << unreached.front().sample;
        EXPECT_EQ (sent, due);
        EXPECT_TRUE (test::midiIsPaired (driver.midi));
        EXPECT_TRUE (driver.blockFaults.isEmpty()) << driver.blockFaults.joinIntoString ("\n");

        std::vector<std::int64_t> dueSamples;
        for (const auto& d : due)
            dueSamples.push_back (d.sample);
        EXPECT_EQ (driver.sounding, dueSamples) << "the voices sound where the notes are due, and nowhere else";
    }
}

//==============================================================================
TEST (PlaybackReprepare, NotesSoundingWhenTheHostReprepareGetTheirNoteOffsInTheFirstBlockAfter)
{
    struct Change
    {
        const char* name;
        double rate;
        int blockSize;
    };

    const Change changes[] { { "same rate and block size", 44100.0, 512 },
                             { "another block size", 44100.0, 128 },
                             { "another rate", 48000.0, 512 } };

    for (const auto& change : changes)
    {
        SCOPED_TRACE (change.name);
        DustgrooveGeneratorAudioProcessor processor;
        test::BlockDriver driver (processor, 44100.0, 512);

        auto project = test::emptyProject();
        test::addNote (project, LaneType::Kick, 0, 8, 100, 36);
        test::addNote (project, LaneType::HiHat, 0, 2, 100, 42);
        ProcessorTestAccess::setProject (processor, project);

        driver.startHost();
        driver.run (512 * 4, 512);
        ASSERT_EQ (countNoteOns (driver.midi), 2);
        ASSERT_EQ (driver.midi.size(), 2u) << "both notes still sound";

        // The host re-prepares twice while its transport plays on, then plays and stops.
        const auto resumeAt = driver.samplesRun;
        driver.reprepare (change.rate, change.blockSize);
        driver.reprepare (change.rate, change.blockSize);
        driver.run (change.blockSize, change.blockSize);

        ASSERT_EQ (driver.midi.size(), 4u);
        for (size_t i = 2; i < 4; ++i)
        {
            EXPECT_FALSE (driver.midi[i].on);
            EXPECT_EQ (driver.midi[i].sample, resumeAt);
        }

        driver.run ((std::int64_t) change.rate, change.blockSize);
        driver.stopHost();
        driver.run (change.blockSize, change.blockSize);
        EXPECT_TRUE (test::midiIsPaired (driver.midi));
        EXPECT_TRUE (driver.blockFaults.isEmpty()) << driver.blockFaults.joinIntoString ("\n");
    }
}

TEST (PlaybackReprepare, APlayingHostRestartsThePlaybackItLeadsAfterARePrepare)
{
    test::TemporarySampleRoot samples;
    test::writeImpulseSample (samples.root, "Dustgroove", "Kick", "kick", 64, 44100.0);
    DustgrooveGeneratorAudioProcessor processor;
    processor.setPlayWithHost (true);
    test::BlockDriver driver (processor, 44100.0, 512);

    auto project = test::emptyProject();
    for (int step = 0; step < 32; step += 4)
        test::addNote (project, LaneType::Kick, step, 1, 127, 36);
    ProcessorTestAccess::setProject (processor, project);

    driver.startHost();
    driver.run (44100, 512);
    driver.reprepare (44100.0, 256);
    const auto resumeAt = driver.samplesRun;
    driver.run (44100, 256);

    // Kicks every quarter (29400 samples): the one at 58800 sounds after the re-prepare.
    EXPECT_TRUE (processor.isPreviewPlaying());
    ASSERT_LT (resumeAt, 58800);
    EXPECT_NE (driver.left[58800], 0.0f);
}

//==============================================================================
TEST (PlaybackStaleBlocks, The808NotesOfABlockAfterAStaleOneSoundTheirWholeLength)
{
    // An 808 note every quarter, a 16th long, on a sample that sounds far longer; one position in
    // seven stale, in blocks that fill the prepared size. The block after a stale one sends what it
    // held back at its start and its own notes on time: every note sounds its 16th (7,350 samples at
    // 90 bpm and 44.1 kHz), wherever it starts.
    test::TemporarySampleRoot samples;
    {
        const auto folder = samples.root.getChildFile ("Dustgroove").getChildFile ("Sub808");
        folder.createDirectory();
        juce::AudioBuffer<float> audio (1, 44100);
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (0, i, 0.5f);

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (folder.getChildFile ("sub.wav")), 44100.0, 1, 24, {}, 0));
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }

    DustgrooveGeneratorAudioProcessor processor;
    processor.setPlayWithHost (true);
    test::BlockDriver driver (processor, 44100.0, 512);
    driver.staleEvery = 7;

    const auto pitch = getLaneTypeInfo (LaneType::Sub808)->defaultMidiNote;
    auto project = test::emptyProject();
    for (int step = 0; step < 32; step += 4)
        test::addNote (project, LaneType::Sub808, step, 1, 127, pitch);
    ProcessorTestAccess::setProject (processor, project);

    const auto sixteenth = 60.0 / hostBpm / 4.0 * 44100.0;
    driver.startHost();
    driver.run ((std::int64_t) (8 * 4 * sixteenth * 4), 512);
    driver.stopHost();
    driver.run (512, 512);

    // The lengths of the runs of sound.
    std::vector<std::int64_t> lengths;
    for (size_t i = 0; i < driver.left.size(); ++i)
    {
        if (driver.left[i] == 0.0f)
            continue;

        auto end = i;
        while (end < driver.left.size() && driver.left[end] != 0.0f)
            ++end;

        lengths.push_back ((std::int64_t) (end - i));
        i = end;
    }

    ASSERT_EQ (lengths.size(), 32u);
    for (const auto length : lengths)
        EXPECT_NEAR ((double) length, sixteenth, 2.0);
}

