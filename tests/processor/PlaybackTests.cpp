/*
 * Plays patterns through the audio processor block by block and checks the MIDI it sends and the
 * samples it sounds against positions worked out from the tempo. A typical test sets a project,
 * starts a host transport or the preview, runs the BlockDriver for a number of samples, and then
 * reads the events and audio the driver has gathered. Sample numbers count on from the driver's
 * first block across several runs. After a stop or a jump, one more run is needed before the
 * closing note-offs can be checked. The groove helpers give both the input pattern and the
 * expected result, so they must change together.
 */
#include <gtest/gtest.h>

#include "processor/ParameterIds.h"
#include "processor/ProcessorTestSupport.h"

#include <cmath>
#include <random>

using namespace dsg;

namespace
{
    constexpr int kickNote = 36;
    constexpr int snareNote = 38;
    // The loop length in quarter notes, used to fold host positions into the pattern. It fits
    // two-bar patterns of four beats a bar.
    constexpr int quartersPerTwoBars = 8;

    // Kicks on every beat, snares on the offbeat 16ths of beats two and four, over two bars.
    PatternProject grooveProject()
    {
        auto project = test::emptyProject();

        // A step is a 16th, so 32 steps are two bars and this adds eight kicks. The preview test
        // repeats the velocities 127 and 90 when it works out the expected levels.
        for (int step = 0; step < 32; step += 4)
            test::addNote (project, LaneType::Kick, step, 1, 127, kickNote);

        // Steps 6, 14, 22 and 30 are quarters 1.5, 3.5, 5.5 and 7.5. None of them shares a step
        // with a kick, so an impulse in the output belongs to one drum. The last snare ends at
        // step 31, inside the loop.
        for (int step = 6; step < 32; step += 8)
            test::addNote (project, LaneType::Snare, step, 1, 90, snareNote);

        return project;
    }

    struct LoopEvent
    {
        int tick = 0;
        bool on = false;
        int note = 0;
    };

    // The note-ons and note-offs of grooveProject, by tick inside the loop.
    std::vector<LoopEvent> grooveLoopEvents()
    {
        std::vector<LoopEvent> events;

        // A step is 240 ticks, at 960 ticks to the quarter: the kick at step 4 goes on at tick 960
        // and off at 1200. The list is grouped by drum and not by time, so expectedMidi has to
        // sort what it builds from it.
        for (int step = 0; step < 32; step += 4)
            events.insert (events.end(), { { step * 240, true, kickNote }, { step * 240 + 240, false, kickNote } });

        for (int step = 6; step < 32; step += 8)
            events.insert (events.end(), { { step * 240, true, snareNote }, { step * 240 + 240, false, snareNote } });

        return events;
    }

    void sortMidi (std::vector<test::SentMidi>& midi)
    {
        // On equal samples false sorts before true, which puts a note-off ahead of a note-on, and
        // then the lower note number goes first. Sent and expected lists both need this order,
        // because comparing vectors depends on position.
        std::stable_sort (midi.begin(), midi.end(), [] (const auto& a, const auto& b)
                          { return std::tie (a.sample, a.on, a.note) < std::tie (b.sample, b.on, b.note); });
    }

    // The groove loop's MIDI in the run samples [from, to). On the processor's own clock (the
    // preview, a host without a position) an event goes out at its tick's whole sample, rounded down;
    // following a host, in the sample its exact time falls in, which the conversion's arithmetic
    // leaves a hair short of a whole sample at some ticks.
    enum class Clock
    {
        host,
        own
    };

    std::vector<test::SentMidi> expectedMidi (double bpm, double rate, std::int64_t loopLength, std::int64_t from, std::int64_t to, Clock clock = Clock::host)
    {
        // Lifts a time such as 7349.9999999 to 7350 before the floor. It is a millionth of a
        // sample, too little to matter for a time that lies clearly between two samples.
        constexpr double conversionError = 1.0e-6;
        std::vector<test::SentMidi> expected;

        // The integer division finds the pass that holds the start of the range: from 44100 with a
        // loop of 235200 begins with the pass at 0. No groove note crosses the loop end, so an
        // earlier pass has nothing to add.
        for (std::int64_t loopStart = (from / loopLength) * loopLength; loopStart < to; loopStart += loopLength)
            for (const auto& e : grooveLoopEvents())
            {
                const auto at = loopStart + (clock == Clock::own ? ticksToSamples (e.tick, bpm, rate) : (std::int64_t) std::floor (ticksToSampleTime (e.tick, bpm, rate) + conversionError));
                // The range is half open. At 44.1 kHz a run of 2.5 loops ends at sample 588000,
                // exactly where the kick of step 16 is due, and that kick is not expected.
                if (at >= from && at < to)
                {
                    expected.push_back ({ at, e.on, e.note });
                }
            }

        sortMidi (expected);
        return expected;
    }

    std::function<int (std::int64_t)> randomBlocks (unsigned seed, int largest)
    {
        // std::function copies its target, and the shared pointer makes the copies draw from one
        // generator instead of each repeating the sequence. The fixed seed gives the same blocks
        // on every run. Sizes go from 1 to largest, never 0.
        auto rng = std::make_shared<std::mt19937> (seed);
        return [rng, largest] (std::int64_t)
        { return 1 + (int) ((*rng)() % (unsigned) largest); };
    }

    ::testing::AssertionResult allClean (const std::vector<float>& samples)
    {
        // Stops at the first bad sample, so the failure message can name its index and value.
        for (size_t i = 0; i < samples.size(); ++i)
        {
            if (! test::isCleanSample (samples[i]))
                return ::testing::AssertionFailure() << "sample " << i << " is " << samples[i];
        }

        return ::testing::AssertionSuccess();
    }

    bool allSilent (const std::vector<float>& samples)
    {
        // Compares with exact zero, without a tolerance. An empty buffer counts as silent, so the
        // result means something only after blocks have run.
        return std::all_of (samples.begin(), samples.end(), [] (float v)
                            { return v == 0.0f; });
    }

    // The note-ons fall where the host's quarter-note position passes the pattern's ticks.
    ::testing::AssertionResult noteOnsFollowTheHostGrid (const std::vector<test::SentMidi>& midi, double samplesTolerance, double quartersPerSample)
    {
        // A list without note-ons passes, which is why the callers also check how many events
        // there are.
        for (const auto& m : midi)
        {
            if (! m.on)
                continue;

            const auto inLoop = std::fmod (m.ppq, (double) quartersPerTwoBars);
            bool onGrid = false;

            for (const auto& e : grooveLoopEvents())
            {
                // Distance around the loop, so that a note just before the loop end matches tick 0.
                const auto distance = std::abs (inLoop - e.tick / 960.0);
                // A note-on at quarter 7.9995 is 7.9995 away from tick 0 directly, but only 0.0005
                // around the loop. The tolerance comes in samples and is turned into quarters at
                // the caller's tempo: at 90 bpm and 44.1 kHz a quarter is 29400 samples, so 2
                // samples are 2/29400 of a quarter.
                const auto aroundTheLoop = std::min (distance, quartersPerTwoBars - distance);

                if (e.on && e.note == m.note && aroundTheLoop <= samplesTolerance * quartersPerSample)
                    onGrid = true;
            }

            if (! onGrid)
                return ::testing::AssertionFailure() << "note " << m.note << " on at quarter " << m.ppq;
        }

        return ::testing::AssertionSuccess();
    }
} // namespace

TEST (PlaybackMidi, TwoBarsAt90BpmLoopEvery235200Samples)
{
    DustgrooveGeneratorAudioProcessor processor;
    test::BlockDriver driver (processor, 44100.0, 512);
    driver.run (512, 512); // the block takes the tempo into the project
    // Eight quarters at 90 bpm last 8 * 60 / 90 = 5.333 seconds, and that times 44100 is 235200.
    EXPECT_EQ (ProcessorTestAccess::loopLength (processor), 235200);
}

TEST (PlaybackMidi, NotesFollowTheHostAtEveryRateAndBlockSize)
{
    // The blocks text only names the run in a failure trace. The loop counts are fractions, so
    // that a run crosses the loop end at least once and then stops inside a pass. Blocks of one
    // sample take the most calls, so that run is the shortest.
    struct Run
    {
        double rate;
        const char* blocks;
        std::function<int (std::int64_t)> blockSize;
        double loops;
    };

    const std::vector<Run> runs {
        { 44100.0, "512", [] (std::int64_t)
          { return 512; },
          2.5 },
        { 44100.0, "1", [] (std::int64_t)
          { return 1; },
          1.1 },
        { 48000.0, "37", [] (std::int64_t)
          { return 37; },
          2.5 },
        { 48000.0, "random", randomBlocks (7, 2048), 2.5 },
        { 96000.0, "random", randomBlocks (11, 4096), 2.5 },
        { 96000.0, "4096", [] (std::int64_t)
          { return 4096; },
          2.5 },
    };

    for (const auto& run : runs)
    {
        SCOPED_TRACE (juce::String (run.rate) + " Hz, blocks " + run.blocks);
        DustgrooveGeneratorAudioProcessor processor;
        test::BlockDriver driver (processor, run.rate, 4096);
        ProcessorTestAccess::setProject (processor, grooveProject());

        const auto loop = ProcessorTestAccess::loopLength (processor);
        const auto total = (std::int64_t) (run.loops * (double) loop);

        driver.startHost();
        driver.run (total, run.blockSize);

        // Sorts a copy, since driver.midi has to keep the order of sending for the pairing check
        // further down.
        auto sent = driver.midi;
        sortMidi (sent);
        EXPECT_EQ (sent, expectedMidi (90.0, run.rate, loop, 0, total));

        // No samples are installed: the voices stay silent while the MIDI flows.
        EXPECT_TRUE (allSilent (driver.left) && allSilent (driver.right));

        // Stopping closes whatever note is still on.
        driver.stopHost();
        driver.run (4096, 512);
        EXPECT_TRUE (test::midiIsPaired (driver.midi));
    }
}

TEST (PlaybackMidi, ANoteEndingOnTheLoopEndIsClosedWhereTheNextPassBegins)
{
    for (const auto blockSize : { 4800, 4801 }) // 4800 meets the loop end with a block boundary
    {
        SCOPED_TRACE (blockSize);
        DustgrooveGeneratorAudioProcessor processor;
        test::BlockDriver driver (processor, 44100.0, blockSize);
        auto project = test::emptyProject();
        test::addNote (project, LaneType::Kick, 30, 4, 100, kickNote); // runs into the pattern end
        ProcessorTestAccess::setProject (processor, project);

        const auto loop = ProcessorTestAccess::loopLength (processor);
        driver.startHost();
        driver.run (loop * 3, blockSize);
        driver.stopHost();
        driver.run (blockSize, blockSize);

        // Step 30 starts at sample 220500 and four steps would last until 249900, beyond the loop
        // end at 235200. So the first note-off is due at 235200 itself, neither a sample earlier
        // nor in the middle of the next pass.
        ASSERT_GE (driver.midi.size(), 4u);
        EXPECT_EQ (driver.midi[1].sample, loop);
        EXPECT_FALSE (driver.midi[1].on);
        EXPECT_TRUE (test::midiIsPaired (driver.midi));
    }
}

TEST (PlaybackMidi, AStoppedHostGetsNoPatternMidiButItsSoundingNotesClosed)
{
    DustgrooveGeneratorAudioProcessor processor;
    test::BlockDriver driver (processor, 48000.0, 256);
    auto project = test::emptyProject();
    // Eight steps are 64000 samples at 48 kHz, so the note is still on when the host stops after
    // 1024. The standing position 7.999 lies 32 samples before the loop start, less than one block
    // of 256. If a standing host were taken for a rolling one, the kick would go out in the first
    // block.
    test::addNote (project, LaneType::Kick, 0, 8, 100, kickNote);
    ProcessorTestAccess::setProject (processor, project);

    // Standing at a position just before the note: nothing is sent, however often.
    driver.jumpHost (7.999);
    driver.run (256 * 50, 256);
    EXPECT_TRUE (driver.midi.empty());

    driver.startHost (0.0);
    driver.run (256 * 4, 256);
    ASSERT_EQ (driver.midi.size(), 1u);
    EXPECT_TRUE (driver.midi[0].on);
    EXPECT_FALSE (processor.isPreviewPlaying()); // the voices follow the host only when asked to

    // Read before the next run, this is the index of that run's first sample: 12800 + 1024 =
    // 13824. The note-off has to fall exactly there.
    const auto stopAt = driver.samplesRun;
    driver.stopHost();
    driver.run (256 * 50, 256);

    ASSERT_EQ (driver.midi.size(), 2u);
    EXPECT_FALSE (driver.midi[1].on);
    EXPECT_EQ (driver.midi[1].sample, stopAt);
}

TEST (PlaybackMidi, AJumpClosesSoundingNotesBeforeTheNewPosition)
{
    DustgrooveGeneratorAudioProcessor processor;
    test::BlockDriver driver (processor, 44100.0, 300);
    auto project = test::emptyProject();
    // The kick lasts 58800 samples, so it is still on when the jump comes after 3000.
    test::addNote (project, LaneType::Kick, 0, 8, 100, kickNote);
    test::addNote (project, LaneType::Snare, 24, 2, 100, snareNote);
    ProcessorTestAccess::setProject (processor, project);

    driver.startHost();
    driver.run (3000, 300);
    ASSERT_EQ (driver.midi.size(), 1u);

    // The jump lands 0.01 quarter before the snare, which is 294 samples and less than the block
    // of 300. The kick's note-off and the snare's note-on therefore fall in the same block, and
    // the test fixes their order.
    const auto jumpAt = driver.samplesRun;
    driver.jumpHost (6.0 - 0.01); // just before the snare
    driver.run (300 * 20, 300);

    ASSERT_GE (driver.midi.size(), 3u);
    EXPECT_EQ (driver.midi[1].sample, jumpAt);
    EXPECT_FALSE (driver.midi[1].on);
    EXPECT_EQ (driver.midi[1].note, kickNote);
    EXPECT_TRUE (driver.midi[2].on);
    EXPECT_EQ (driver.midi[2].note, snareNote);

    // The snare lasts 14700 samples, but only 6000 have run since the jump, so it is the stop that
    // has to close it.
    driver.stopHost();
    driver.run (300, 300);
    EXPECT_TRUE (test::midiIsPaired (driver.midi));
}

TEST (PlaybackMidi, BarsAutomationClosesNotesTrimsThePatternAndLoopsTheNewLength)
{
    DustgrooveGeneratorAudioProcessor processor;
    test::BlockDriver driver (processor, 44100.0, 512);
    auto project = test::emptyProject();
    test::addNote (project, LaneType::Kick, 0, 1, 100, kickNote);
    test::addNote (project, LaneType::Kick, 20, 8, 100, kickNote); // in the second bar, sounding over 1.5 bars
    ProcessorTestAccess::setProject (processor, project);

    driver.startHost();
    // Tick 5000, or sample 153125, lies just after the long note's start at tick 4800 and well
    // before its end at 6720, so the newest event must be its note-on.
    driver.run (ticksToSamples (5000, 90.0, 44100.0), 512);
    ASSERT_TRUE (driver.midi.back().on);

    // The host automates "bars" from 2 down to 1 while the long note sounds.
    const auto changeAt = driver.samplesRun;
    // The value 0 selects one bar, as the trimmed settings show below.
    processor.setParameterValue (ParamIDs::bars, 0.0f);
    driver.run (512, 512);

    ASSERT_FALSE (driver.midi.back().on);
    EXPECT_EQ (driver.midi.back().sample, changeAt);
    EXPECT_TRUE (ProcessorTestAccess::hasPendingWork (processor));

    // The block has closed the note but left the cut to one bar as pending work. The snapshot and
    // the loop length must therefore be read after this call.
    ProcessorTestAccess::runPendingWork (processor);
    const auto trimmed = processor.getProjectSnapshot();
    EXPECT_EQ (trimmed.settings.bars, 1);

    for (const auto& track : trimmed.tracks)
    {
        if (track.type == LaneType::Kick)
        {
            EXPECT_EQ (track.notes.size(), 1u);
        }
    }

    const auto oneBar = ProcessorTestAccess::loopLength (processor);
    EXPECT_EQ (oneBar, 117600);

    // Marks where the events of the trimmed pattern begin. So far 153637 samples have run, which
    // is 36037 into a bar of 117600, so three more bars pass tick 0 three times and the one
    // remaining kick is due three times.
    const auto from = driver.midi.size();
    driver.run (oneBar * 3, 512);
    driver.stopHost();
    driver.run (512, 512);

    std::vector<test::SentMidi> after (driver.midi.begin() + (long) from, driver.midi.end());
    EXPECT_EQ (std::count_if (after.begin(), after.end(), [] (const auto& m)
                              { return m.on; }),
               3);
    EXPECT_TRUE (test::midiIsPaired (driver.midi));
}

TEST (PlaybackMidi, ATempoMoveKeepsEveryNoteOnceOnTheHostsQuarterNotes)
{
    // With Sync on, the host moves from 90 bpm to 133, which retimes the events, or to 90.009, which
    // does not: those keep their samples at 90 bpm, 25 samples from 90.009's by the pattern's end,
    // and are still found there.
    struct Move
    {
        double bpm;
        std::int64_t before, after; // samples played at 90 bpm, then at the new tempo
        bool retimes;
    };

    // The first move plays 4.5 quarters at 90 bpm and 13.3 at 133, so 18 kicks and 9 snares are
    // due. The second goes on for 1000 samples after four loops of 256000 and ends near quarter
    // 32.05, which brings in the kick at quarter 32.
    for (const auto& move : { Move { 133.0, 48000 * 3, 48000 * 6, true }, Move { 90.009, 512, 4 * 256000 + 1000, false } })
    {
        SCOPED_TRACE (move.bpm);
        DustgrooveGeneratorAudioProcessor processor;
        processor.setParameterValue (ParamIDs::syncDawTempo, 1.0f);
        test::BlockDriver driver (processor, 48000.0, 512);
        ProcessorTestAccess::setProject (processor, grooveProject());

        driver.startHost();
        driver.run (move.before, randomBlocks (3, 512));
        // The last event lies furthest from the loop start, so a new tempo shifts it the most. It
        // is read before the tempo changes, and comparing it afterwards tells whether the events
        // were retimed.
        const auto lastEvent = ProcessorTestAccess::playbackEvents (processor).back().startSample;
        driver.hostBpm = move.bpm;
        driver.run (move.after, randomBlocks (5, 512));
        driver.stopHost();
        driver.run (512, 512);

        EXPECT_EQ (ProcessorTestAccess::playbackEvents (processor).back().startSample != lastEvent, move.retimes);

        // Kicks on every quarter, snares on quarters 1.5, 3.5 and so on.
        const auto quarters = (double) move.before * 90.0 / 60.0 / 48000.0 + (double) move.after * move.bpm / 60.0 / 48000.0;
        std::int64_t due = 0;
        for (auto q = 0.0; q < quarters; q += 1.0)
            ++due;
        for (auto q = 1.5; q < quarters; q += 2.0)
            ++due;

        EXPECT_EQ (std::count_if (driver.midi.begin(), driver.midi.end(), [] (const test::SentMidi& m)
                                  { return m.on; }),
                   due);

        // Up to two samples early: both an event's sample and its place in the block round down.
        EXPECT_TRUE (noteOnsFollowTheHostGrid (driver.midi, 2.0, move.bpm / 60.0 / 48000.0));
        EXPECT_TRUE (test::midiIsPaired (driver.midi));
    }
}

TEST (PlaybackMidi, WithSyncOnTheNotesFallOnTheSamplesOfTheHostsOwnTempo)
{
    // At 64.8 bpm and 44.1 kHz every third 16th lies on a whole sample, 30,625 apart; at the tempo as
    // a float (64.80000305) each would go out a sample early.
    constexpr std::int64_t threeSixteenths = 30625;
    DustgrooveGeneratorAudioProcessor processor;
    processor.setParameterValue (ParamIDs::syncDawTempo, 1.0f);
    test::BlockDriver driver (processor, 44100.0, 512);
    driver.hostBpm = 64.8;

    auto project = test::emptyProject();
    for (int step = 3; step < 32; step += 3)
        test::addNote (project, LaneType::Perc, step, 1, 100, 50);
    ProcessorTestAccess::setProject (processor, project);

    driver.startHost();
    // Steps 3 to 30 give ten notes. The run ends at sample 336875, before step 3 of the next pass
    // at about 357292, so there is no eleventh note-on.
    driver.run (11 * threeSixteenths, 512);

    std::vector<std::int64_t> ons, due;
    for (const auto& m : driver.midi)
        if (m.on)
            ons.push_back (m.sample);

    for (std::int64_t k = 1; k <= 10; ++k)
        due.push_back (k * threeSixteenths);

    EXPECT_EQ (ons, due);
}

TEST (PlaybackMidi, APatternSetIntoTheProjectPlaysInTheNextBlocks)
{
    DustgrooveGeneratorAudioProcessor processor;
    test::BlockDriver driver (processor, 44100.0, 512);
    ProcessorTestAccess::setProject (processor, test::emptyProject());

    driver.startHost();
    driver.run (44100, 512);
    EXPECT_TRUE (driver.midi.empty());

    // The switch falls on an event: sample 44100 is step 6, where the first snare is due.
    ProcessorTestAccess::setProject (processor, grooveProject());
    const auto loop = ProcessorTestAccess::loopLength (processor);
    driver.run (loop, 512);

    auto sent = driver.midi;
    sortMidi (sent);
    ASSERT_FALSE (sent.empty());
    // The range starts at the first event sent, which leaves open how soon the new pattern takes
    // over. From that event on, nothing may be missing or extra, through the rest of this pass and
    // the start of the next.
    EXPECT_EQ (sent, expectedMidi (90.0, 44100.0, loop, sent.front().sample, 44100 + loop));
}

//==============================================================================
class PlaybackAudio : public ::testing::Test
{
protected:
    // Call this before the processor is built and given its project, as samples written later are
    // picked up only by a rescan. Files at the driver's rate need no resampling, so a hit sounds
    // as a single non-zero sample that the tests can count. Other lanes get no file and stay
    // silent.
    void writeKit (double rate)
    {
        test::writeImpulseSample (samples.root, "Dustgroove", "Kick", "kick", 64, rate);
        test::writeImpulseSample (samples.root, "Dustgroove", "Snare", "snare", 64, rate);
    }

    // The samples where the output is not silent, with the first channel's value.
    static std::vector<std::pair<std::int64_t, float>> soundingSamples (const test::BlockDriver& driver)
    {
        std::vector<std::pair<std::int64_t, float>> sounding;

        // The index is the sample number since the driver's start, so it can be compared directly
        // with a MIDI event's sample. Two impulses on the same sample would give one entry.
        for (size_t i = 0; i < driver.left.size(); ++i)
            if (driver.left[i] != 0.0f)
                sounding.emplace_back ((std::int64_t) i, driver.left[i]);

        return sounding;
    }

    static float impulseLevel (int velocity, int lane)
    {
        NoteEvent note;
        note.velocity = velocity;
        // The expected peak of a hit: the note's gain at a lane volume of 0.85, times 0.85 again,
        // through the tanh curve. A project with another lane volume would not match it.
        return std::tanh (0.85f * playbackGainFor (note, lane, 0.85f));
    }

    test::TemporarySampleRoot samples;
};

TEST_F (PlaybackAudio, ThePreviewTriggersEachNoteAtItsSampleAndSendsItsMidi)
{
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        writeKit (rate);
        DustgrooveGeneratorAudioProcessor processor;
        test::BlockDriver driver (processor, rate, 2048);
        driver.reportPosition = false;

        auto project = grooveProject();
        // Sets the lane volume that impulseLevel counts on.
        for (auto& track : project.tracks)
            track.laneVolume = 0.85f;
        ProcessorTestAccess::setProject (processor, project);

        const auto loop = ProcessorTestAccess::loopLength (processor);
        processor.startPreview();
        // The preview crosses the loop end twice and stops two thirds into step 10, between two
        // notes. Seeding with the rate gives each rate its own repeatable sequence of blocks.
        driver.run (loop * 2 + loop / 3, randomBlocks ((unsigned) rate, 2048));

        // MIDI follows the sample counter; the voices sound exactly where the note-ons are.
        auto sent = driver.midi;
        sortMidi (sent);
        EXPECT_EQ (sent, expectedMidi (90.0, rate, loop, 0, driver.samplesRun, Clock::own));

        std::vector<std::pair<std::int64_t, float>> expected;
        for (const auto& m : sent)
            if (m.on)
                expected.emplace_back (m.sample, impulseLevel (m.note == kickNote ? 127 : 90, m.note == kickNote ? LaneType::Kick : LaneType::Snare));

        const auto sounding = soundingSamples (driver);
        ASSERT_EQ (sounding.size(), expected.size());

        for (size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_EQ (sounding[i].first, expected[i].first);
            EXPECT_NEAR (sounding[i].second, expected[i].second, 1.0e-6f);
        }

        EXPECT_EQ (driver.left, driver.right);
        EXPECT_TRUE (allClean (driver.left));
    }
}

TEST_F (PlaybackAudio, LoopRangePlaybackRetriggersTheRangeStartAfterEachCrossing)
{
    writeKit (44100.0);
    DustgrooveGeneratorAudioProcessor processor;
    test::BlockDriver driver (processor, 44100.0, 1000);

    auto project = test::emptyProject();
    test::addNote (project, LaneType::Kick, 4, 1, 127, kickNote);
    test::addNote (project, LaneType::Kick, 12, 1, 127, kickNote);
    test::addNote (project, LaneType::Kick, 20, 1, 127, kickNote); // outside the range
    project.previewPlaybackMode = 1;
    // Ticks 960 to 3840 are steps 4 to 16, with the end left out. At 90 bpm they run from sample
    // 29400 to 117600, so one pass is 88200 samples.
    project.previewLoop = PreviewLoopRange { 960, 3840 };
    ProcessorTestAccess::setProject (processor, project);

    processor.startPreview();
    const auto rangeStart = ticksToSamples (960, 90.0, 44100.0);
    const auto rangeLength = ticksToSamples (3840, 90.0, 44100.0) - rangeStart;
    // Two and a half passes are 220500 samples. The crossings at 88200 and 176400 lie 200 and 400
    // samples into their blocks, so a block has to play the end of one pass and the start of the
    // next.
    driver.run (rangeLength * 5 / 2, 1000); // blocks cross the range end in their middle

    std::vector<std::int64_t> expected;
    // Step 4 is the range start and step 12 comes 58800 samples later, which gives 0, 58800,
    // 88200, 147000 and 176400. Step 12 of the third pass would be at 235200, after the run has
    // ended, and is left out.
    for (std::int64_t pass = 0; pass < 3; ++pass)
        for (const auto step : { 4, 12 })
            if (const auto at = pass * rangeLength + ticksToSamples (step * 240, 90.0, 44100.0) - rangeStart; at < driver.samplesRun)
                expected.push_back (at);

    std::vector<std::int64_t> sounding;
    for (const auto& [at, level] : soundingSamples (driver))
        sounding.push_back (at);

    EXPECT_EQ (sounding, expected);
}

TEST_F (PlaybackAudio, AHostStartAtTheLoopRangeEndPlaysTheRangeFromItsStart)
{
    writeKit (44100.0);
    DustgrooveGeneratorAudioProcessor processor;
    processor.setPlayWithHost (true);
    test::BlockDriver driver (processor, 44100.0, 1000);

    auto project = test::emptyProject();
    test::addNote (project, LaneType::Kick, 4, 1, 127, kickNote); // on the range start
    project.previewPlaybackMode = 1;
    // Quarter 4 is tick 3840, which no longer belongs to the range. The start must wrap to tick
    // 960, where the kick lies, so its impulse is due on the very first sample.
    project.previewLoop = PreviewLoopRange { 960, 3840 };
    ProcessorTestAccess::setProject (processor, project);

    driver.startHost (4.0); // the host's position is the range end
    driver.run (1000, 1000);

    const auto sounding = soundingSamples (driver);
    ASSERT_FALSE (sounding.empty());
    EXPECT_EQ (sounding[0].first, 0);
}

TEST_F (PlaybackAudio, NoNotesMeansSilenceAndTheAnalyserSettles)
{
    writeKit (48000.0);
    DustgrooveGeneratorAudioProcessor processor;
    test::BlockDriver driver (processor, 48000.0, 512);
    ProcessorTestAccess::setProject (processor, test::emptyProject());

    processor.startPreview();
    // One second of silence, after which the analyser must report itself inactive.
    driver.run (48000, 512);

    EXPECT_TRUE (allSilent (driver.left) && allSilent (driver.right));
    EXPECT_TRUE (driver.midi.empty());
    EXPECT_FALSE (processor.getSpectrumSnapshot().active);
}

TEST_F (PlaybackAudio, HoursIntoTheSongTheHostStartStillLinesUpVoicesAndMidi)
{
    writeKit (44100.0);
    DustgrooveGeneratorAudioProcessor processor;
    processor.setPlayWithHost (true);
    test::BlockDriver driver (processor, 44100.0, 1024);
    ProcessorTestAccess::setProject (processor, grooveProject());

    // 24 hours at 90 bpm: the sample position is far beyond a 32-bit counter.
    const double start = 24.0 * 3600.0 * 90.0 / 60.0;
    // The start is quarter 129600, or sample 3810240000. It is also exactly 16200 loops, so the
    // pattern begins at its first step.
    const auto startSample = std::llround (start * 60.0 / 90.0 * 44100.0);
    ASSERT_GT (startSample, (std::int64_t) std::numeric_limits<std::int32_t>::max());

    driver.startHost (start);
    driver.run (300000, randomBlocks (1, 1024));
    EXPECT_EQ (ProcessorTestAccess::playPosition (processor), startSample + 300000);

    EXPECT_TRUE (noteOnsFollowTheHostGrid (driver.midi, 1.5, 90.0 / 60.0 / 44100.0));
    // Keeps the grid check from passing on a nearly empty list. In 300000 samples 11 kicks and 5
    // snares start, most of them followed by their note-offs.
    EXPECT_GE (driver.midi.size(), 20u);

    std::vector<std::int64_t> onSamples, soundSamples;
    for (const auto& m : driver.midi)
        if (m.on)
            onSamples.push_back (m.sample);

    for (const auto& [at, level] : soundingSamples (driver))
        soundSamples.push_back (at);

    EXPECT_EQ (soundSamples, onSamples);
}

TEST_F (PlaybackAudio, AHostStartWithoutSamplesRescansOnTheMessageThread)
{
    DustgrooveGeneratorAudioProcessor processor;
    processor.setPlayWithHost (true);
    test::BlockDriver driver (processor, 44100.0, 512);
    ProcessorTestAccess::setProject (processor, grooveProject());
    // Written only now, after the processor has its project, so the files exist but are not
    // loaded. Moving this line up would leave nothing to rescan.
    writeKit (44100.0);

    driver.startHost();
    driver.run (512, 512);

    // The block played what was loaded (nothing) and left the folders to the message thread.
    EXPECT_TRUE (ProcessorTestAccess::hasPendingWork (processor));
    EXPECT_TRUE (allSilent (driver.left));

    ProcessorTestAccess::runPendingWork (processor);

    for (const auto& track : processor.getProjectSnapshot().tracks)
    {
        if (track.type == LaneType::Kick || track.type == LaneType::Snare)
        {
            EXPECT_EQ (track.selectedSampleName, track.type == LaneType::Kick ? "kick" : "snare");
        }
    }

    // driver.left keeps the audio of earlier runs too. It was silent up to here, so a non-zero
    // sample now must come from the samples found by the rescan.
    driver.run (ProcessorTestAccess::loopLength (processor), 512);
    EXPECT_FALSE (allSilent (driver.left));
}

TEST_F (PlaybackAudio, APreviewNoteSoundsAtTheStartOfTheNextBlockWhilePlaybackIsStopped)
{
    test::writeImpulseSample (samples.root, "Dustgroove", "Sub808", "sub", 64, 48000.0);
    DustgrooveGeneratorAudioProcessor processor;
    test::BlockDriver driver (processor, 48000.0, 256);

    // 1000 is no multiple of 256, so the last block has only 232 samples and the next one starts
    // at sample 1000, where the impulse is expected.
    driver.run (1000, 256);
    processor.previewSub808Note (getLaneTypeInfo (LaneType::Sub808)->defaultMidiNote, 127, 240);
    driver.run (256, 256);

    const auto sounding = soundingSamples (driver);
    ASSERT_EQ (sounding.size(), 1u);
    EXPECT_EQ (sounding[0].first, 1000);
    EXPECT_NEAR (sounding[0].second, std::tanh (0.85f), 1.0e-6f);
}

//==============================================================================
namespace
{
    // How a host reports its position: rounded to its own grid, or jittering around the truth.
    struct HostReport
    {
        const char* name;
        // Takes the tempo and returns the function that turns the true position into the reported
        // one. The table is static and shared by the runs, so the random state is created inside
        // make: a new call starts again from the same seed and carries nothing over.
        std::function<std::function<double (double)> (double bpm)> make;
    };

    const std::vector<HostReport>& hostReports()
    {
        // Rounding to the grid moves a position by up to 1/3840 of a quarter, about 7.7 samples at
        // 90 bpm and 44.1 kHz.
        static const std::vector<HostReport> reports {
            { "1/1920 quarter grid", [] (double)
              { return [] (double ppq)
                { return std::round (ppq * 1920.0) / 1920.0; }; } },
            { "+-1 ms jitter", [] (double bpm)
              {
                  auto rng = std::make_shared<std::mt19937> (17);
                  return [rng, bpm] (double ppq)
                  {
                      // Scales the random number to the range -1 to 1 and then to one millisecond
                      // either way. At 90 bpm a millisecond is 0.0015 of a quarter.
                      const auto jitterSeconds = ((double) (*rng)() / (double) std::mt19937::max() * 2.0 - 1.0) * 0.001;
                      return ppq + jitterSeconds * bpm / 60.0;
                  };
              } },
        };
        return reports;
    }

    // The length of every note (note-on to its note-off) in samples, by note-on sample.
    std::vector<std::pair<std::int64_t, std::int64_t>> noteLengths (const std::vector<test::SentMidi>& midi)
    {
        std::map<int, std::int64_t> started;
        std::vector<std::pair<std::int64_t, std::int64_t>> lengths;

        for (const auto& m : midi)
        {
            // A note-on replaces the start kept for its note number, and a note-off without a
            // start is passed over. The lengths are therefore right only for paired events, which
            // the test checks separately.
            if (m.on)
                started[m.note] = m.sample;
            else if (const auto it = started.find (m.note); it != started.end())
                lengths.emplace_back (it->second, m.sample - it->second);
        }

        return lengths;
    }

    std::vector<std::int64_t> noteOnSamples (const std::vector<test::SentMidi>& midi, std::int64_t from = 0)
    {
        std::vector<std::int64_t> ons;

        for (const auto& m : midi)
            if (m.on && m.sample >= from)
                ons.push_back (m.sample);

        std::sort (ons.begin(), ons.end());
        return ons;
    }
} // namespace

TEST (PlaybackHostPosition, RoundedOrJitteringPositionsKeepEveryNoteWholeAndSendItOnce)
{
    for (const auto rate : { 44100.0, 48000.0 })
        for (const auto bpm : { 90.0, 93.75 })
            for (const auto blockSize : { 256, 1024 })
                for (const auto& report : hostReports())
                {
                    SCOPED_TRACE (juce::String (rate) + " Hz, " + juce::String (bpm) + " bpm, blocks " + juce::String (blockSize) + ", " + report.name);
                    DustgrooveGeneratorAudioProcessor processor;
                    processor.setParameterValue (ParamIDs::syncDawTempo, 1.0f); // the pattern takes the host's tempo
                    test::BlockDriver driver (processor, rate, blockSize);
                    driver.hostBpm = bpm;
                    driver.reportedPpq = report.make (bpm);
                    ProcessorTestAccess::setProject (processor, grooveProject());

                    // The length of a 16th at the host's tempo: 7350 samples at 90 bpm and 44.1
                    // kHz, or 7680 at 93.75 bpm and 48 kHz.
                    const auto stepSamples = 60.0 / bpm / 4.0 * rate;
                    const auto loop = ticksToSamples (2 * 3840, bpm, rate);
                    const auto total = loop * 2 + loop * 3 / 64; // ends between two notes, at quarter 16.375
                    driver.startHost();
                    driver.run (total, blockSize);
                    driver.stopHost();
                    driver.run (blockSize, blockSize);

                    // A report may step back slightly or leap ahead while the host rolls evenly.
                    // If that were treated as a jump, notes would be cut short, left out or sent
                    // twice, which the count and the lengths below would show. The tolerance of
                    // 0.001 * rate samples is one millisecond, the size of the jitter.
                    EXPECT_TRUE (test::midiIsPaired (driver.midi));
                    EXPECT_TRUE (noteOnsFollowTheHostGrid (driver.midi, 0.001 * rate, bpm / 60.0 / rate));
                    // Two loops of 12 notes and the kick at quarter 16 make 25. That kick ends at
                    // 16.25 and the next is due at 17, so an error of a millisecond at the end of
                    // the run cannot change the count.
                    EXPECT_EQ (noteOnSamples (driver.midi).size(), noteOnSamples (expectedMidi (bpm, rate, loop, 0, total)).size());

                    // Every note lasts its 16th.
                    for (const auto& [at, length] : noteLengths (driver.midi))
                        EXPECT_NEAR ((double) length, stepSamples, 0.001 * rate) << "note at " << at;
                }
}

TEST_F (PlaybackAudio, FollowingAHostAtAnotherTempoTheVoicesSoundWithTheirMidi)
{
    // Host at 90 bpm, the pattern at 92 with tempo sync off, playback started by the host.
    writeKit (44100.0);
    DustgrooveGeneratorAudioProcessor processor;
    processor.setPlayWithHost (true);
    test::BlockDriver driver (processor, 44100.0, 1024);
    // Left on its own, a pattern at 92 bpm would be more than 0.9 seconds ahead of the host after
    // these 16 bars. The onsets can match the MIDI only if the voices keep following the host's
    // position.
    processor.setParameterValue (ParamIDs::bpm, 92.0f);
    ProcessorTestAccess::setProject (processor, grooveProject());

    const auto sixteenBars = (std::int64_t) ((16 * 4 - 0.125) * 60.0 / 90.0 * 44100.0); // ends between two notes
    driver.startHost();
    driver.run (sixteenBars, randomBlocks (9, 1024));
    driver.stopHost();
    driver.run (1024, 1024);

    // The MIDI follows the host's quarter notes, each note sent once.
    EXPECT_TRUE (test::midiIsPaired (driver.midi));
    EXPECT_TRUE (noteOnsFollowTheHostGrid (driver.midi, 2.0, 90.0 / 60.0 / 44100.0));

    const auto ons = noteOnSamples (driver.midi);
    // Sixteen bars are eight passes of 8 kicks and 4 snares. With this count and the number of
    // onsets asserted, the two lists can be matched by index.
    ASSERT_EQ (ons.size(), 8u * 12u);

    // Every onset of the impulse samples lies within 1 ms of its note-on.
    std::vector<std::int64_t> onsets;
    for (const auto& [at, level] : soundingSamples (driver))
        onsets.push_back (at);

    ASSERT_EQ (onsets.size(), ons.size());

    for (size_t i = 0; i < ons.size(); ++i)
        EXPECT_LE (std::abs (onsets[i] - ons[i]), 44) << "note-on at " << ons[i];
}

TEST_F (PlaybackAudio, APreRollAtAStandingPositionPlaysTheDownbeatOnceAndTheRollGoesOnFromIt)
{
    constexpr int hatNote = 42;

    // Quarter 8 is the loop end and has to behave as the downbeat, just as quarter 0 does.
    for (const auto startPpq : { 0.0, 8.0 })
    {
        SCOPED_TRACE (startPpq);
        writeKit (44100.0);
        DustgrooveGeneratorAudioProcessor processor;
        processor.setPlayWithHost (true);
        test::BlockDriver driver (processor, 44100.0, 1024);
        auto project = grooveProject();
        // Step 0 gets a hat as well, so the downbeat holds two notes. writeKit makes no hat
        // sample, so hats show up in the MIDI but not among the voice onsets.
        for (int step = 0; step < 32; step += 2)
            test::addNote (project, LaneType::HiHat, step, 1, 100, hatNote);
        ProcessorTestAccess::setProject (processor, project);

        // The transport reports playing for four blocks without moving, then rolls from there.
        driver.positionStands = true;
        driver.startHost (startPpq);
        driver.run (4 * 1024, 1024);
        // The first rolling sample, 4096. Later events are measured from here, because pattern
        // time does not pass while the transport stands.
        const auto rollStart = driver.samplesRun;
        driver.positionStands = false;
        driver.run (ProcessorTestAccess::loopLength (processor), 1024);
        driver.stopHost();
        driver.run (1024, 1024);

        EXPECT_TRUE (test::midiIsPaired (driver.midi));

        // Standing, the downbeat's kick and hat go out once, at the start; rolling, they end where
        // the transport reaches their ends, and the downbeat is not sent again.
        std::vector<test::SentMidi> standing;
        for (const auto& m : driver.midi)
            if (m.sample < rollStart)
                standing.push_back (m);

        // Both notes are at sample 0, so sorting by note number settles their order: 36 before 42.
        sortMidi (standing);
        EXPECT_EQ (standing, (std::vector<test::SentMidi> { { 0, true, kickNote }, { 0, true, hatNote } }));

        // For one note number, event 0 is the downbeat's note-on and event 1 its note-off. The
        // kick ends a step into the roll, at 4096 + 7350 = 11446. The hat ends after half a step,
        // at 4096 + 3675 = 7771, although it was added with a length of one.
        for (const auto& [note, ticks] : { std::pair (kickNote, ticksPerStep), std::pair (hatNote, ticksPerStep / 2) })
        {
            SCOPED_TRACE (note);
            std::vector<test::SentMidi> events;
            for (const auto& m : driver.midi)
                if (m.note == note)
                    events.push_back (m);

            ASSERT_GE (events.size(), 2u);
            EXPECT_EQ (events[1], (test::SentMidi { rollStart + ticksToSamples (ticks, 90.0, 44100.0), false, note }));
        }

        // After the downbeat, the rolling transport plays the pattern from its start.
        auto expected = expectedMidi (90.0, 44100.0, ProcessorTestAccess::loopLength (processor), 0, ProcessorTestAccess::loopLength (processor));
        const auto kicksAndSnares = [] (const std::vector<test::SentMidi>& midi, std::int64_t from, std::int64_t to)
        {
            std::vector<std::int64_t> ons;
            for (const auto& m : midi)
                if (m.on && m.note != hatNote && m.sample >= from && m.sample < to)
                    ons.push_back (m.sample);
            std::sort (ons.begin(), ons.end());
            return ons;
        };
        // Skipping two samples leaves the downbeat out of both lists, as it was already sent while
        // the transport stood. A kick sent again at the start of the roll would have appeared as
        // event 1 above.
        auto sent = kicksAndSnares (driver.midi, rollStart + 2, rollStart + ProcessorTestAccess::loopLength (processor));
        auto due = kicksAndSnares (expected, 2, ProcessorTestAccess::loopLength (processor));
        for (auto& at : due)
            at += rollStart;
        EXPECT_EQ (sent, due);

        // The voices sound the downbeat once and then play with the rolling transport: each kick and
        // snare with its note-on.
        std::vector<std::int64_t> onsets;
        for (const auto& [at, level] : soundingSamples (driver))
            if (at >= rollStart)
                onsets.push_back (at);
            else
                EXPECT_EQ (at, 0) << "a voice sounds while the transport stands";

        const auto ons = kicksAndSnares (driver.midi, rollStart, driver.samplesRun);
        // A downbeat sounded again when the roll begins would add an onset without a note-on, so
        // the counts have to agree before the lists are matched by index.
        ASSERT_EQ (onsets.size(), ons.size());

        for (size_t i = 0; i < ons.size(); ++i)
            EXPECT_LE (std::abs (onsets[i] - ons[i]), 1) << "note-on at " << ons[i];
    }
}
