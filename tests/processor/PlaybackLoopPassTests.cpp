// Host loops at every tempo: each pass of the host's loop sends the notes of the loop's range once
// and whole, the range's first notes at the wrap and never before it, and the voices sound with the
// MIDI; over a hundred wraps and more, whatever the tempo, the sample rate, the block size and the
// range (on or off the bar grid and the sample grid, shorter or longer than the pattern, anywhere in
// it), whether the host splits its blocks at the loop end, runs the plug-in ahead of its transport and
// rounds its quarter notes as Ardour does, or reports no sample count, and whether the pattern takes
// the host's tempo; and hosts that round their quarter notes (to 1/1920, 1/480 or 1/96 quarter, or
// to a float's precision hours into a song) with no sample count to agree with them, in blocks as
// short as a sample, looping and playing straight on. Each note goes out once, within the host's
// rounding and 2 samples of where the plug-in's timeline reaches it; a host that reports a stale
// position for a block delays that block's notes by up to the block, and loses none. Then
// the transports that used to trip it: a standing transport, a position repeated once, a jump of one
// loop length and a host without a position.
#include <gtest/gtest.h>

#include "processor/ParameterIds.h"
#include "processor/NoteTiming.h"
#include "processor/ProcessorTestSupport.h"

#include <map>
#include <random>
#include <set>

using namespace dsg;

namespace
{
    constexpr int patternTicks = 2 * ticksPerBar;
    constexpr int hatNote = 42;
    constexpr int kickNote = 36;

    // Two bars: hats on the 8ths, kicks and snares, a ride across the middle, and percussion on an
    // off-grid range's start, off the step grid and on the pattern's last step.
    PatternProject loopPattern()
    {
        auto project = test::emptyProject();

        for (int step = 0; step < 32; step += 2)
            test::addNote (project, LaneType::HiHat, step, 1, 100, hatNote);

        for (const auto step : { 0, 10, 16, 26 })
            test::addNote (project, LaneType::Kick, step, 2, 110, kickNote);

        for (const auto step : { 8, 24 })
            test::addNote (project, LaneType::Snare, step, 1, 100, 38);

        test::addNote (project, LaneType::Ride, 14, 4, 90, 51);
        test::addNote (project, LaneType::Perc, 6, 1, 100, 50);
        test::addNote (project, LaneType::Perc, 21, 1, 100, 50, 37);
        test::addNote (project, LaneType::Perc, 31, 1, 100, 50);
        return project;
    }

    void writeLoopPatternKit (const juce::File& root, double rate)
    {
        for (const auto* lane : { "HiHat", "Kick", "Snare", "Ride", "Perc" })
            test::writeImpulseSample (root, "Dustgroove", lane, juce::String (lane).toLowerCase(), 64, rate);
    }

    template <typename Values>
    juce::String describe (const Values& values)
    {
        juce::StringArray names;

        for (const auto value : values)
            names.add (juce::String (value));

        return "{" + names.joinIntoString (" ") + "}";
    }

    // Failed checks, kept short: a run of a hundred passes that all fail names a few.
    struct Faults
    {
        int count = 0;
        juce::StringArray first;

        void add (const juce::String& fault)
        {
            constexpr int shown = 6;

            if (count++ < shown)
                first.add (fault);
        }

        bool empty() const { return count == 0; }

        friend std::ostream& operator<< (std::ostream& out, const Faults& f)
        {
            return out << f.count << " faults, the first: " << f.first.joinIntoString ("; ");
        }
    };

    struct LoopRange
    {
        const char* name;
        double fromQuarter;
        double toQuarter; // at or before fromQuarter: no loop, the host plays straight on from 0

        bool loops() const { return toQuarter > fromQuarter; }
    };

    // How the host hands its loop over. Every host counts whole samples: it starts on one and goes back
    // from its loop end's sample to its loop start's, rounded down.
    enum class LoopHost
    {
        plain, // blocks of one size, the wrap inside a block; a sample count with the quarter notes
        split, // splits its block at the loop end
        ardour, // splits, runs the plug-in its latency ahead with a pre-roll, rounds its quarter notes
        quartersOnly, // as plain without a sample count: only the quarter notes place the blocks
        quartersOnlySplit, // the same, splitting at the loop end
        rounded, // as quartersOnly, its quarter notes rounded (to 1/1920 unless the case says otherwise)
        roundedOffset, // the same with a sample count that does not agree with them
    };

    // How a rounding host rounds its quarter notes.
    enum class Rounding
    {
        to1920,
        to480,
        to96,
        singlePrecision, // a float: deep into a song, a step of 1/512 quarter
        to64,
        to32,
    };

    // The step a rounding host's quarter notes lie on, at a position.
    double roundingStep (Rounding rounding, double quarter)
    {
        switch (rounding)
        {
            case Rounding::to480:
                return 1.0 / 480.0;
            case Rounding::to96:
                return 1.0 / 96.0;
            case Rounding::singlePrecision:
                return std::ldexp (1.0, std::ilogb (std::max (std::abs (quarter), 1.0)) - 23);
            case Rounding::to64:
                return 1.0 / 64.0;
            case Rounding::to32:
                return 1.0 / 32.0;
            case Rounding::to1920:
                break;
        }

        return 1.0 / 1920.0;
    }

    double roundedQuarters (Rounding rounding, double quarter)
    {
        if (rounding == Rounding::singlePrecision)
            return (double) (float) quarter;

        const auto step = roundingStep (rounding, quarter);
        return std::round (quarter / step) * step;
    }

    // The sizes of the host's blocks.
    enum class Blocks
    {
        steady, // the case's block size
        short1And8, // 512, with a block of 1 sample every 25th and one of 8 every 50th
        random, // 1 to 4096 samples, changing every block
    };

    struct LoopCase
    {
        double bpm;
        double rate;
        int blockSize; // the largest block
        LoopRange range;
        LoopHost host = LoopHost::plain;
        double patternBpm = 0.0; // the pattern's own tempo with Sync off; 0: Sync on, the host's tempo
        int latency = 0; // Ardour's: a quarter of the block, or 16 samples more
        Blocks blocks = Blocks::steady;
        Rounding rounding = Rounding::to1920; // of a rounding host
        int staleEvery = 0; // every this many blocks, the block before's position is reported again

        // What else the transport does while it rolls.
        struct Motion
        {
            int staleRun = 1; // stale positions in a row, every staleEvery blocks
            bool staleAfterWrap = false; // the first block after each wrap reports the position before it
            int stallEvery = 0; // every this many blocks the transport stands through one
            int standingBlocks = 0; // it reports playing this many blocks at its start before it rolls
            double speed = 1.0; // it moves this many times faster than its tempo says
            double tempoStepBpm = 0.0; // its tempo steps to this inside a block, a few quarter notes in
            double locateBy = 0.0; // quarter notes it locates by, a few passes in
        };

        Motion motion {};

        bool rounded() const { return host == LoopHost::rounded || host == LoopHost::roundedOffset; }

        // How late a block's notes may go out: those of stale blocks, in the block after them.
        int staleBlocks() const { return staleEvery > 0 ? motion.staleRun : motion.staleAfterWrap ? 1 : 0; }

        friend std::ostream& operator<< (std::ostream& out, const LoopCase& c)
        {
            static const char* const hosts[] { "", ", split at the loop end", ", as Ardour", ", quarter notes only", ", quarter notes only, split at the loop end", ", quarter notes rounded", ", quarter notes rounded" };
            static const char* const roundings[] { " to 1/1920", " to 1/480", " to 1/96", " to single precision", " to 1/64", " to 1/32" };
            static const char* const blockSizes[] { "blocks of ", "blocks of 1, 8 and ", "random blocks up to " };
            out << c.bpm << " bpm, " << c.rate << " Hz, " << blockSizes[(int) c.blocks] << c.blockSize << ", "
                << (c.range.loops() ? "loop over " : "") << c.range.name << hosts[(int) c.host];

            if (c.rounded())
                out << roundings[(int) c.rounding];

            if (c.host == LoopHost::roundedOffset)
                out << " and an offset sample count";

            if (c.host == LoopHost::ardour)
                out << " with a latency of " << c.latency;

            if (c.staleEvery > 0)
                out << ", every " << c.staleEvery << "th position stale" << (c.motion.staleRun > 1 ? ", " + std::to_string (c.motion.staleRun) + " in a row" : std::string());

            const auto& m = c.motion;

            if (m.staleAfterWrap)
                out << ", the position after each wrap stale";

            if (m.stallEvery > 0)
                out << ", standing through every " << m.stallEvery << "th block";

            if (m.standingBlocks > 0)
                out << ", standing " << m.standingBlocks << " blocks before it rolls";

            if (m.speed != 1.0)
                out << ", at " << m.speed << " times its tempo";

            if (m.tempoStepBpm > 0.0)
                out << ", stepping to " << m.tempoStepBpm << " bpm inside a block";

            if (m.locateBy != 0.0)
                out << ", locating by " << m.locateBy << " quarter notes";

            return c.patternBpm > 0.0 ? out << ", Sync off at " << c.patternBpm << " bpm" : out;
        }
    };

    // Each case runs this many wraps of the plug-in's timeline, and half a pass more.
    constexpr int wrapsPerCase = 100;

    // Ranges in the pattern's first pass and in its second, where the pattern's start falls between
    // two samples.
    const LoopRange bar1 { "bar 1", 0.0, 4.0 }, bar2 { "bar 2", 4.0, 8.0 }, bar3 { "bar 3", 8.0, 12.0 }, quarter3 { "quarter 3", 2.0, 3.0 };
    const LoopRange quarter10 { "quarter 10", 9.0, 10.0 }, eighth { "quarters 13.5-14", 13.5, 14.0 }, shortOffGrid { "quarters 9.5-11.25", 9.5, 11.25 };
    const LoopRange acrossTheEnd { "quarters 7.5-8.5", 7.5, 8.5 }, longerThanThePattern { "quarters 6.25-15.5", 6.25, 15.5 };
    const LoopRange quarters2to7 { "quarters 2-7", 2.0, 7.0 }, quarters2_5to5_25 { "quarters 2.5-5.25", 2.5, 5.25 };
    const LoopRange straight { "straight play", 0.0, 0.0 };

    std::vector<LoopCase> loopCases()
    {
        // The cases the faults were seen in, in the block driver and in Ardour. Loop points off the
        // whole samples (85 bpm at 44.1 kHz, 93.7, 61 and 127.35 bpm) and on them (90, 96 and 120
        // bpm at 48 kHz).
        std::vector<LoopCase> cases {
            { 85.0, 44100.0, 512, quarters2to7, LoopHost::plain },
            { 85.0, 44100.0, 32, quarters2to7, LoopHost::plain },
            { 61.0, 96000.0, 256, quarter10, LoopHost::split },
            { 93.7, 44100.0, 512, quarter3, LoopHost::split },
            { 93.7, 48000.0, 1024, bar3, LoopHost::split },
            { 127.35, 48000.0, 256, shortOffGrid, LoopHost::split },
            { 85.0, 44100.0, 128, quarter10, LoopHost::split },
            { 93.7, 48000.0, 64, quarter3, LoopHost::plain },
            { 61.0, 96000.0, 32, eighth, LoopHost::plain },
            { 93.7, 44100.0, 64, bar1, LoopHost::quartersOnly },
            { 93.7, 48000.0, 256, { "quarters 15.5-20", 15.5, 20.0 }, LoopHost::ardour, 0.0, 64 },
            { 96.0, 48000.0, 512, { "bars 8-9", 28.0, 36.0 }, LoopHost::ardour, 0.0, 128 },
            { 96.0, 48000.0, 1024, { "quarters 4-15", 4.0, 15.0 }, LoopHost::ardour, 0.0, 272 },
            { 85.0, 44100.0, 4096, { "quarter 5, where the transport starts on a note", 4.0, 5.0 }, LoopHost::plain },
        };

        // The ranges at the tempos, with the rates, block sizes, hosts and Sync taking turns.
        const LoopRange ranges[] { quarter3, eighth, shortOffGrid, acrossTheEnd, bar2, longerThanThePattern };
        const double tempos[] { 85.0, 90.0, 120.0, 70.0, 140.0, 93.7, 127.35 };
        const double rates[] { 44100.0, 48000.0, 96000.0 };
        const int blockSizes[] { 4096, 1000, 64, 128, 32, 256, 1024 };
        const LoopHost hosts[] { LoopHost::plain, LoopHost::split, LoopHost::ardour, LoopHost::quartersOnly, LoopHost::quartersOnlySplit };
        const double patternTempos[] { 0.0, 0.0, 0.0, 93.7, 0.0, 90.0 };
        auto turn = 0;

        for (const auto& range : ranges)
            for (const auto bpm : tempos)
            {
                const auto blockSize = blockSizes[turn % 7];
                cases.push_back ({ bpm, rates[turn % 3], blockSize, range, hosts[turn % 5], patternTempos[turn % 6], blockSize / 4 + turn % 2 * 16 });
                ++turn;
            }

        // Hosts that round their quarter notes and hand over blocks as short as a sample, as hosts that
        // split their blocks at automation points do: looping and straight on, Sync on and off.
        const LoopCase roundingHosts[] {
            { 90.0, 44100.0, 512, quarters2_5to5_25, LoopHost::rounded, 0.0, 0, Blocks::short1And8 },
            { 90.0, 44100.0, 512, quarters2_5to5_25, LoopHost::roundedOffset, 0.0, 0, Blocks::short1And8 },
            { 85.0, 48000.0, 512, shortOffGrid, LoopHost::rounded, 93.7, 0, Blocks::short1And8 },
            { 93.7, 44100.0, 4096, quarters2_5to5_25, LoopHost::rounded, 0.0, 0, Blocks::random },
            { 127.35, 96000.0, 4096, acrossTheEnd, LoopHost::roundedOffset, 0.0, 0, Blocks::random },
            { 100.0, 48000.0, 4096, bar2, LoopHost::roundedOffset, 92.0, 0, Blocks::random },
            { 60.0, 48000.0, 4096, straight, LoopHost::rounded, 0.0, 0, Blocks::random },
            { 100.0, 48000.0, 512, straight, LoopHost::roundedOffset, 92.0, 0, Blocks::short1And8 },
            { 140.0, 44100.0, 4096, straight, LoopHost::roundedOffset, 0.0, 0, Blocks::random },
            { 120.0, 44100.0, 512, straight, LoopHost::rounded, 90.0, 0, Blocks::short1And8 },
        };

        cases.insert (cases.end(), std::begin (roundingHosts), std::end (roundingHosts));

        // Hosts that round coarser: to 1/480 and 1/96 quarter, or to a float's precision three hours
        // and more into a song; and hosts that report the block before's position again for one
        // block in seven while their transport runs on, in blocks that fill the prepared size.
        const LoopRange deepStraight { "straight play from quarter 21600", 21600.0, 21600.0 };
        const LoopRange deepLoop { "quarters 21602.5-21605.25", 21602.5, 21605.25 };
        const LoopRange deepBar { "quarters 21604-21608", 21604.0, 21608.0 };
        const LoopCase coarseHosts[] {
            { 90.0, 44100.0, 512, quarters2_5to5_25, LoopHost::rounded, 0.0, 0, Blocks::short1And8, Rounding::to96 },
            { 90.0, 44100.0, 512, quarters2_5to5_25, LoopHost::rounded, 0.0, 0, Blocks::steady, Rounding::to96 },
            { 60.0, 48000.0, 512, straight, LoopHost::rounded, 0.0, 0, Blocks::steady, Rounding::to96 },
            { 100.0, 48000.0, 512, straight, LoopHost::roundedOffset, 92.0, 0, Blocks::short1And8, Rounding::to96 },
            { 127.35, 96000.0, 4096, acrossTheEnd, LoopHost::roundedOffset, 0.0, 0, Blocks::random, Rounding::to96 },
            { 140.0, 44100.0, 4096, straight, LoopHost::rounded, 90.0, 0, Blocks::random, Rounding::to96 },
            { 60.0, 48000.0, 4096, straight, LoopHost::rounded, 92.0, 0, Blocks::random, Rounding::to480 },
            { 93.7, 44100.0, 512, quarters2_5to5_25, LoopHost::rounded, 90.0, 0, Blocks::short1And8, Rounding::to480 },
            { 85.0, 48000.0, 1024, shortOffGrid, LoopHost::roundedOffset, 0.0, 0, Blocks::steady, Rounding::to480 },
            { 120.0, 48000.0, 4096, deepStraight, LoopHost::rounded, 0.0, 0, Blocks::random, Rounding::singlePrecision },
            { 90.0, 44100.0, 512, deepLoop, LoopHost::rounded, 93.7, 0, Blocks::short1And8, Rounding::singlePrecision },
            { 140.0, 48000.0, 1024, deepBar, LoopHost::roundedOffset, 0.0, 0, Blocks::steady, Rounding::singlePrecision },
            { 70.0, 44100.0, 4096, deepStraight, LoopHost::roundedOffset, 64.0, 0, Blocks::random, Rounding::singlePrecision },
            { 90.0, 44100.0, 512, straight, LoopHost::plain, 0.0, 0, Blocks::steady, Rounding::to1920, 7 },
            { 90.0, 44100.0, 1024, quarters2to7, LoopHost::plain, 0.0, 0, Blocks::steady, Rounding::to1920, 7 },
            { 120.0, 48000.0, 4096, straight, LoopHost::quartersOnly, 92.0, 0, Blocks::steady, Rounding::to1920, 7 },
            { 85.0, 44100.0, 4096, bar2, LoopHost::quartersOnly, 0.0, 0, Blocks::steady, Rounding::to1920, 7 },
            { 93.7, 48000.0, 512, shortOffGrid, LoopHost::rounded, 0.0, 0, Blocks::steady, Rounding::to1920, 7 },
        };

        cases.insert (cases.end(), std::begin (coarseHosts), std::end (coarseHosts));

        // Hosts rounding coarser still, in blocks far shorter than their step; and transports that
        // stall, report stale positions two blocks in a row or right after a wrap, stand before they
        // roll, move faster or slower than their tempo, step their tempo inside a block or locate by
        // a little.
        using Motion = LoopCase::Motion;
        const LoopRange barsFrom2 { "quarters 4-12", 4.0, 12.0 }, offGridLoop { "quarters 3.33-4.71", 3.33, 4.71 };
        const LoopCase motions[] {
            { 90.0, 44100.0, 64, quarters2_5to5_25, LoopHost::rounded, 0.0, 0, Blocks::steady, Rounding::to32 },
            { 133.3, 44100.0, 64, straight, LoopHost::rounded, 0.0, 0, Blocks::steady, Rounding::to32 },
            { 90.0, 44100.0, 32, straight, LoopHost::rounded, 93.7, 0, Blocks::steady, Rounding::to64 },
            { 101.0, 96000.0, 4096, offGridLoop, LoopHost::roundedOffset, 0.0, 0, Blocks::random, Rounding::to32 },
            { 90.0, 44100.0, 512, quarters2to7, LoopHost::plain, 0.0, 0, Blocks::steady, Rounding::to1920, 0, Motion { 1, false, 7 } },
            { 96.0, 48000.0, 1024, straight, LoopHost::quartersOnly, 0.0, 0, Blocks::steady, Rounding::to1920, 0, Motion { 1, false, 7 } },
            { 90.0, 44100.0, 512, straight, LoopHost::plain, 0.0, 0, Blocks::steady, Rounding::to1920, 9, Motion { 2 } },
            { 85.0, 44100.0, 1024, bar2, LoopHost::quartersOnly, 0.0, 0, Blocks::steady, Rounding::to1920, 9, Motion { 2 } },
            { 101.0, 48000.0, 512, offGridLoop, LoopHost::plain, 0.0, 0, Blocks::steady, Rounding::to1920, 0, Motion { 1, true } },
            { 93.7, 44100.0, 256, quarter3, LoopHost::rounded, 0.0, 0, Blocks::steady, Rounding::to96, 0, Motion { 1, true } },
            { 96.0, 48000.0, 512, barsFrom2, LoopHost::quartersOnly, 0.0, 0, Blocks::steady, Rounding::to1920, 0, Motion { 1, false, 0, 10 } },
            { 96.0, 48000.0, 128, straight, LoopHost::rounded, 0.0, 0, Blocks::steady, Rounding::to96, 0, Motion { 1, false, 0, 10 } },
            { 90.0, 44100.0, 512, quarters2to7, LoopHost::plain, 0.0, 0, Blocks::steady, Rounding::to1920, 0, Motion { 1, false, 0, 0, 0.97 } },
            { 90.0, 44100.0, 4096, straight, LoopHost::quartersOnly, 0.0, 0, Blocks::steady, Rounding::to1920, 0, Motion { 1, false, 0, 0, 1.03 } },
            { 90.0, 44100.0, 512, quarters2to7, LoopHost::quartersOnly, 0.0, 0, Blocks::steady, Rounding::to1920, 0, Motion { 1, false, 0, 0, 1.0, 120.0 } },
            { 120.0, 48000.0, 1024, straight, LoopHost::rounded, 0.0, 0, Blocks::steady, Rounding::to480, 0, Motion { 1, false, 0, 0, 1.0, 90.0 } },
            { 133.3, 48000.0, 256, quarters2to7, LoopHost::plain, 0.0, 0, Blocks::steady, Rounding::to1920, 0, Motion { 1, false, 0, 0, 1.0, 0.0, -0.25 } },
            { 90.0, 44100.0, 128, straight, LoopHost::quartersOnly, 0.0, 0, Blocks::steady, Rounding::to1920, 0, Motion { 1, false, 0, 0, 1.0, 0.0, 1.0 / 16.0 } },
        };

        cases.insert (cases.end(), std::begin (motions), std::end (motions));
        return cases;
    }

    // The block sizes a case's host hands over, one call per block.
    std::function<int (std::int64_t)> blockSizesOf (const LoopCase& c)
    {
        switch (c.blocks)
        {
            case Blocks::short1And8:
                return [count = 0] (std::int64_t) mutable
                {
                    ++count;
                    return count % 50 == 0 ? 8 : count % 25 == 0 ? 1 : 512;
                };
            case Blocks::random:
                return [random = std::mt19937 (1)] (std::int64_t) mutable
                { return 1 + (int) (random() % 4096); };
            case Blocks::steady:
                break;
        }

        return [size = c.blockSize] (std::int64_t)
        { return size; };
    }

    class PlaybackLoopPasses : public ::testing::TestWithParam<LoopCase>
    {
    protected:
        test::TemporarySampleRoot samples;
    };
} // namespace

TEST_P (PlaybackLoopPasses, EachPassSendsTheRangesNotesOnceAndWholeWithTheLoopStartAtTheWrap)
{
    const auto& c = GetParam();
    writeLoopPatternKit (samples.root, c.rate);

    DustgrooveGeneratorAudioProcessor processor;
    processor.setPlayWithHost (true);
    test::BlockDriver driver (processor, c.rate, c.blockSize);
    driver.hostBpm = c.bpm;
    driver.keepAudio = false;

    if (c.patternBpm > 0.0)
        processor.setParameterValue (ParamIDs::bpm, (float) c.patternBpm);
    else
        processor.setParameterValue (ParamIDs::syncDawTempo, 1.0f);

    const auto pattern = loopPattern();
    ProcessorTestAccess::setProject (processor, pattern);
    const auto notes = test::midiNotesOf (pattern);

    const auto samplesPerQuarter = 60.0 / c.bpm * c.rate;
    const auto looped = c.range.loops();
    const auto passSamples = (looped ? c.range.toQuarter - c.range.fromQuarter : (double) patternTicks / ticksPerQuarterNote) * samplesPerQuarter;

    // Ardour runs the plug-in its track's latency ahead of the transport and splits its cycles where
    // the transport wraps; its first cycle is a pre-roll, split where the plug-in's timeline reaches
    // the start. It rounds its quarter notes to 1/1920, and so do the rounding hosts, which report
    // no sample count that agrees with them.
    const auto ardour = c.host == LoopHost::ardour;
    const auto latency = ardour ? c.latency : 0;
    const auto preRoll = ardour ? std::max (c.blockSize - latency, 0) : 0;
    const auto roundingSamples = c.rounded() ? samplesPerQuarter * roundingStep (c.rounding, c.range.toQuarter) / 2.0 : 0.0;
    constexpr std::int64_t sampleCountOffset = 20000;

    if (looped)
        driver.hostLoop = juce::AudioPlayHead::LoopPoints { c.range.fromQuarter, c.range.toQuarter };

    // A varispeed transport moves by fractions of the samples its tempo gives.
    const auto& motion = c.motion;
    driver.wholeSamples = motion.speed == 1.0;
    driver.speed = motion.speed;
    driver.staleRun = motion.staleRun;
    driver.staleAfterWrap = motion.staleAfterWrap;
    driver.stallEvery = motion.stallEvery;

    if (motion.tempoStepBpm > 0.0)
        driver.tempoStep = test::BlockDriver::TempoStep { (std::int64_t) (3.3 * samplesPerQuarter) + 1001, motion.tempoStepBpm };

    driver.reportSamples = c.host != LoopHost::quartersOnly && c.host != LoopHost::quartersOnlySplit && c.host != LoopHost::rounded;
    driver.reportedSampleOffset = c.host == LoopHost::roundedOffset ? sampleCountOffset : 0;
    driver.splitAtLoopEnd = c.host == LoopHost::split || c.host == LoopHost::ardour || c.host == LoopHost::quartersOnlySplit;
    driver.splitRepeatsPosition = false;
    driver.latencySamples = latency;
    driver.staleEvery = c.staleEvery;

    if (ardour || c.rounded())
        driver.reportedPpq = [rounding = c.rounding] (double ppq)
        { return roundedQuarters (rounding, ppq); };

    driver.positionStands = motion.standingBlocks > 0;
    driver.startHost (c.range.fromQuarter - (preRoll + latency) / samplesPerQuarter);

    if (preRoll > 0)
    {
        driver.run (preRoll, preRoll);
        driver.run (latency, latency);
    }

    const auto standing = (std::int64_t) motion.standingBlocks * c.blockSize;
    driver.run (standing, c.blockSize);
    driver.positionStands = false;

    const auto stalls = motion.stallEvery > 0 ? (double) motion.stallEvery / (motion.stallEvery - 1) : 1.0;
    const auto total = (std::int64_t) (preRoll + standing + (wrapsPerCase + 0.5) * passSamples / motion.speed * stalls);

    if (motion.locateBy != 0.0)
    {
        driver.run ((std::int64_t) (3.4 * passSamples), blockSizesOf (c));
        driver.jumpHost (driver.transportPosition() + motion.locateBy);
    }

    driver.run (total - driver.samplesRun, blockSizesOf (c));
    driver.stopHost();
    driver.run (c.blockSize, c.blockSize);

    if (looped)
    {
        ASSERT_GE (driver.wraps.size(), (size_t) wrapsPerCase);
    }

    std::vector<std::int64_t> wraps;
    for (const auto wrap : driver.wraps)
        wraps.push_back (wrap - latency);

    EXPECT_TRUE (driver.blockFaults.isEmpty()) << driver.blockFaults.joinIntoString ("\n");
    EXPECT_TRUE (test::midiIsPaired (driver.midi));

    // The host moves at its tempo: neither where its loop points fall between samples nor how it
    // rounds its positions is a speed to learn.
    const auto speed = ProcessorTestAccess::learntHostSpeed (processor);
    EXPECT_NEAR (speed, motion.speed, motion.speed == 1.0 ? 1.0e-4 : 2.0e-3);

    // Each note the plug-in's timeline reaches goes out once, where it reaches it: within the
    // host's rounding, the sample it falls in, and a sample more. With the loop, that is each pass
    // the range's notes and nothing outside it, the range's first notes at the wrap.
    // A block whose position went stale plays its notes in the next block, late by up to that block
    // (by up to both for two in a row). A block the transport stood through was played as if it
    // rolled, a block early; so was the first one of a transport standing from its start. Before a
    // host's speed is learnt, and where its tempo steps inside a block, notes may move by the share
    // of a block the host moved faster or slower.
    const auto staleDelay = (double) c.staleBlocks() * c.blockSize;
    const auto stood = motion.stallEvery > 0 ? (double) c.blockSize : motion.standingBlocks > 0 ? (double) (standing + c.blockSize) : 0.0;
    const auto drift = motion.speed != 1.0 ? std::abs (1.0 - motion.speed) * c.blockSize / motion.speed : motion.tempoStepBpm > 0.0 ? c.blockSize / 3.0 : 0.0;
    const auto earliest = -(roundingSamples + 1.0 + stood + drift);
    const auto latest = roundingSamples + 2.0 + staleDelay + drift;
    const auto due = test::dueNotes (notes, patternTicks, driver.timeline, (double) total + latest);
    const auto timing = test::timingOf (driver.midi, due, (double) total - latest);
    ::testing::Test::RecordProperty ("worst_offset", juce::String (timing.worstOffset, 2).toStdString());
    ::testing::Test::RecordProperty ("doubled", timing.doubled);
    ::testing::Test::RecordProperty ("missing", timing.missing);
    ::testing::Test::RecordProperty ("learnt_speed", juce::String (speed, 6).toStdString());

    EXPECT_TRUE (timing.worstOffset > earliest && timing.worstOffset <= latest && timing.doubled == 0 && timing.missing == 0)
        << "worst offset " << timing.worstOffset << " samples (allowed above " << earliest << ", up to " << latest << "), "
        << timing.doubled << " doubled, " << timing.missing << " missing of " << due.size();

    // Every note lasts its length on the plug-in's timeline (where the transport stands, it stands
    // too), unless a wrap, a locate or the stop ends it first: to within the whole samples its start
    // and end fall on, where the host's wrap falls between two (under three), and how far the host's
    // rounding moved the two apart.
    std::map<int, double> lengthTicksOf;
    for (const auto& note : notes)
        lengthTicksOf[note.pitch] = note.lengthTicks;

    const auto& timeline = driver.timeline;
    auto lengthFrom = [&timeline] (std::int64_t on, double ticks)
    {
        auto i = (size_t) (std::upper_bound (timeline.begin(), timeline.end(), on, [] (std::int64_t at, const test::BlockDriver::TimelinePoint& p)
                                             { return at < p.sample; })
                           - timeline.begin());
        i = i > 0 ? i - 1 : 0;
        auto at = (double) on;

        for (; i < timeline.size(); ++i)
        {
            const auto rate = timeline[i].quartersPerSample * ticksPerQuarterNote;
            const auto until = i + 1 < timeline.size() ? (double) timeline[i + 1].sample : std::numeric_limits<double>::infinity();

            if (rate > 0.0 && at + ticks / rate <= until)
                return at + ticks / rate - (double) on;

            ticks -= rate * (until - at);
            at = until;
        }

        return at - (double) on;
    };

    std::vector<std::int64_t> cuts (wraps);
    for (const auto& point : timeline)
        if (point.landing)
            cuts.push_back (point.sample);

    std::sort (cuts.begin(), cuts.end());
    std::map<int, std::int64_t> started;
    Faults lengthFaults;

    for (const auto& m : driver.midi)
    {
        if (m.on)
        {
            started[m.note] = m.sample;
            continue;
        }

        const auto length = (double) (m.sample - started[m.note]);
        const auto expected = lengthFrom (started[m.note], lengthTicksOf[m.note]);
        const auto cutAt = std::lower_bound (cuts.begin(), cuts.end(), m.sample - 1 - (std::int64_t) roundingSamples);
        const auto atACut = cutAt != cuts.end() && (double) *cutAt <= (double) m.sample + 1.0 + roundingSamples;
        const auto cut = (atACut || m.sample >= total) && length < expected;

        if (! cut && std::abs (length - expected) > 3.0 + 2.0 * roundingSamples + staleDelay + stood + 2.0 * drift)
            lengthFaults.add ("note " + juce::String (m.note) + " from sample " + juce::String (started[m.note]) + " lasts " + juce::String (length));
    }

    EXPECT_TRUE (lengthFaults.empty()) << lengthFaults;

    // The voices sound where the MIDI's notes start (one impulse per note-on).
    std::vector<test::SentMidi> ons;
    for (const auto& m : driver.midi)
        if (m.on)
            ons.push_back (m);

    std::vector<std::int64_t> noteOns;
    for (const auto& m : ons)
        if (noteOns.empty() || noteOns.back() != m.sample)
            noteOns.push_back (m.sample);

    std::vector<std::int64_t> onlySounding, onlySent;
    std::set_difference (driver.sounding.begin(), driver.sounding.end(), noteOns.begin(), noteOns.end(), std::back_inserter (onlySounding));
    std::set_difference (noteOns.begin(), noteOns.end(), driver.sounding.begin(), driver.sounding.end(), std::back_inserter (onlySent));
    onlySounding.resize (std::min<size_t> (onlySounding.size(), 8));
    onlySent.resize (std::min<size_t> (onlySent.size(), 8));
    EXPECT_TRUE (onlySounding.empty() && onlySent.empty()) << "voices without a note-on at " << describe (onlySounding) << ", note-ons without a voice at " << describe (onlySent);
}

INSTANTIATE_TEST_SUITE_P (EveryTempoRateBlockAndRange, PlaybackLoopPasses, ::testing::ValuesIn (loopCases()));

//==============================================================================
namespace
{
    std::vector<std::int64_t> soundingSamples (const test::BlockDriver& driver, std::int64_t from, std::int64_t to)
    {
        std::vector<std::int64_t> sounding;
        std::copy_if (driver.sounding.begin(), driver.sounding.end(), std::back_inserter (sounding), [from, to] (std::int64_t at)
                      { return at >= from && at < to; });
        return sounding;
    }

    std::vector<test::SentMidi> noteOnsOf (const std::vector<test::SentMidi>& midi, int note)
    {
        std::vector<test::SentMidi> ons;

        for (const auto& m : midi)
            if (m.on && m.note == note)
                ons.push_back (m);

        return ons;
    }
} // namespace

TEST (PlaybackStandingPreRoll, TheDownbeatSoundsOnceAndNothingMoreUntilThePositionMoves)
{
    // The transport reports "playing" at quarter 0 without moving, then rolls from there. Standing,
    // it hears the downbeat's kick and hat once, in the MIDI and in the voices, and nothing more;
    // rolling, the pattern goes on from there, each 16th's hat once and at its time.
    constexpr int standingSamples = 4 * 4096;
    const auto sixteenth = ticksToSamples (ticksPerStep, 90.0, 44100.0);

    for (const auto blockSize : { 32, 256, 1024, 4096 })
    {
        SCOPED_TRACE (blockSize);
        test::TemporarySampleRoot samples;
        writeLoopPatternKit (samples.root, 44100.0);
        DustgrooveGeneratorAudioProcessor processor;
        processor.setPlayWithHost (true);
        test::BlockDriver driver (processor, 44100.0, blockSize);

        auto project = test::emptyProject();
        for (int step = 0; step < 32; ++step)
            test::addNote (project, LaneType::HiHat, step, 1, 100, hatNote);
        test::addNote (project, LaneType::Kick, 0, 2, 110, kickNote);
        ProcessorTestAccess::setProject (processor, project);

        driver.positionStands = true;
        driver.startHost (0.0);
        driver.run (standingSamples, blockSize);
        const auto rollStart = driver.samplesRun;
        driver.positionStands = false;
        driver.run (4 * sixteenth, blockSize);
        driver.stopHost();
        driver.run (blockSize, blockSize);

        EXPECT_TRUE (test::midiIsPaired (driver.midi));
        EXPECT_TRUE (driver.blockFaults.isEmpty()) << driver.blockFaults.joinIntoString ("\n");

        std::vector<test::SentMidi> standing;
        for (const auto& m : driver.midi)
            if (m.on && m.sample < rollStart)
                standing.push_back (m);

        std::sort (standing.begin(), standing.end(), [] (const test::SentMidi& a, const test::SentMidi& b)
                   { return a.note < b.note; });
        EXPECT_EQ (standing, (std::vector<test::SentMidi> { { 0, true, kickNote }, { 0, true, hatNote } }));
        EXPECT_EQ (soundingSamples (driver, 0, rollStart), (std::vector<std::int64_t> { 0 }));

        // Rolling, the hats of the next 16ths go out at their times, the downbeat's not again.
        std::vector<std::int64_t> hats;
        for (const auto& m : noteOnsOf (driver.midi, hatNote))
            if (m.sample >= rollStart)
                hats.push_back (m.sample - rollStart);

        EXPECT_EQ (hats, (std::vector<std::int64_t> { sixteenth, 2 * sixteenth, 3 * sixteenth }));
        EXPECT_EQ (noteOnsOf (driver.midi, kickNote).size(), 1u);
    }
}

TEST (PlaybackStandingPreRoll, APositionRepeatedOnceThenRollingKeepsTheDownbeatSounding)
{
    // Block 2 repeats quarter 0 and block 3 reports 512 samples: the transport stood for a block and
    // rolls from there, as a steady one starting a block later. Whether the repeat could have been
    // the rest of a split cycle (a larger prepared block) or not, the downbeat's kick (a 20,000-frame
    // sample, a 14,700-sample note) is neither cut nor restarted.
    const auto kickLength = ticksToSamples (2 * ticksPerStep, 90.0, 44100.0);

    for (const auto preparedBlock : { 512, 4096 })
    {
        SCOPED_TRACE (preparedBlock);
        test::TemporarySampleRoot samples;
        test::writeImpulseSample (samples.root, "Dustgroove", "Kick", "kick", 20000, 44100.0);
        DustgrooveGeneratorAudioProcessor processor;
        processor.setPlayWithHost (true);
        test::BlockDriver driver (processor, 44100.0, preparedBlock);

        auto project = test::emptyProject();
        test::addNote (project, LaneType::Kick, 0, 2, 110, kickNote);
        ProcessorTestAccess::setProject (processor, project);

        driver.positionStands = true;
        driver.startHost (0.0);
        driver.run (512, 512);
        driver.positionStands = false;
        driver.run (10000, 512);
        EXPECT_TRUE (ProcessorTestAccess::anyVoiceActive (processor)) << "the kick's sample was cut";

        driver.run (kickLength, 512);
        driver.stopHost();
        driver.run (512, 512);

        ASSERT_EQ (driver.midi.size(), 2u);
        EXPECT_TRUE (driver.midi[0].on);
        EXPECT_EQ (driver.midi[0].sample, 0);
        EXPECT_FALSE (driver.midi[1].on);
        EXPECT_EQ (driver.midi[1].sample, 512 + kickLength) << "the note ends where the rolling transport reaches its end";
    }
}

TEST (PlaybackHostLoop, AJumpOfExactlyOneLoopLengthPlaysFromWhereTheHostJumpedTo)
{
    // A host loop over quarters 4..8; the transport plays up to quarter 1 (before the loop) and jumps
    // to quarter 5, one loop length on from where the block before ended.
    DustgrooveGeneratorAudioProcessor processor;
    test::BlockDriver driver (processor, 44100.0, 512);

    auto project = test::emptyProject();
    for (int quarter = 0; quarter < 8; ++quarter)
        test::addNote (project, LaneType::Perc, quarter * 4, 1, 100, 60 + quarter);
    ProcessorTestAccess::setProject (processor, project);

    const auto samplesPerQuarter = 60.0 / 90.0 * 44100.0;
    driver.hostLoop = juce::AudioPlayHead::LoopPoints { 4.0, 8.0 };
    driver.startHost (1.0 - 512 / samplesPerQuarter);
    driver.run (512, 512);
    const auto jumpAt = driver.samplesRun;
    driver.jumpHost (5.0);
    driver.run ((std::int64_t) (4.5 * samplesPerQuarter), 512);

    std::vector<int> played;
    for (const auto& m : driver.midi)
        if (m.on)
            played.push_back (m.note);

    EXPECT_EQ (played, (std::vector<int> { 65, 66, 67, 64, 65 }));
    ASSERT_FALSE (driver.midi.empty());
    EXPECT_EQ (driver.midi.front().sample, jumpAt) << "the note on quarter 5 goes out where the host jumped to it";
}

TEST (PlaybackWithoutHostPosition, TheMidiGoesOutWhereTheVoicesPlay)
{
    // Playback that starts 10,240 samples after prepareToPlay, by a host that plays without a
    // position ("Start play with DAW" on) or by the preview: the kick's MIDI and its sample both
    // start at the start and come again a loop later.
    struct Start
    {
        const char* name;
        bool host;
    };

    for (const auto& start : { Start { "host without a position", true }, Start { "preview", false } })
    {
        SCOPED_TRACE (start.name);
        test::TemporarySampleRoot samples;
        writeLoopPatternKit (samples.root, 44100.0);
        DustgrooveGeneratorAudioProcessor processor;
        processor.setPlayWithHost (start.host);
        test::BlockDriver driver (processor, 44100.0, 512);
        driver.reportPosition = false;

        auto project = test::emptyProject();
        test::addNote (project, LaneType::Kick, 0, 2, 110, kickNote);
        ProcessorTestAccess::setProject (processor, project);
        const auto loop = ProcessorTestAccess::loopLength (processor);

        driver.run (10240, 512);

        if (start.host)
            driver.startHost();
        else
            processor.startPreview();

        driver.run (loop + loop / 2, 512);

        std::vector<std::int64_t> ons;
        for (const auto& m : noteOnsOf (driver.midi, kickNote))
            ons.push_back (m.sample);

        EXPECT_EQ (ons, (std::vector<std::int64_t> { 10240, 10240 + loop }));
        EXPECT_EQ (soundingSamples (driver, 0, driver.samplesRun), ons);
    }
}
