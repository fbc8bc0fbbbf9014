// Host loops at every tempo: each pass of the host's loop sends the notes of the loop's range once
// and whole, the range's first notes at the wrap, and the voices sound with the MIDI; whatever the
// tempo, the sample rate, the block size and the range (on or off the bar grid, shorter or longer
// than the pattern, anywhere in it), and whether the host runs the plug-in ahead of its transport
// and rounds its quarter notes as Ardour does. Then the transports that used to trip it: a standing
// pre-roll, a position repeated once, a jump of one loop length and a host without a position.
#include <gtest/gtest.h>

#include "io/MidiFileExport.h"
#include "processor/ParameterIds.h"
#include "processor/ProcessorTestSupport.h"

#include <map>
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

    struct PatternNote
    {
        int tick = 0;
        int pitch = 0;
        int lengthTicks = 0;
    };

    // The notes as the MIDI out sends them (hats shortened, notes of one pitch kept apart).
    std::vector<PatternNote> midiNotesOf (const PatternProject& project)
    {
        auto sequence = buildMergedMidiSequence (project, MidiExportOptions {}, true, true);
        sequence.updateMatchedPairs();
        std::vector<PatternNote> notes;

        for (const auto* holder : sequence)
            if (holder->message.isNoteOn() && holder->noteOffObject != nullptr)
            {
                const auto tick = (int) holder->message.getTimeStamp();
                notes.push_back ({ tick, holder->message.getNoteNumber(), (int) holder->noteOffObject->message.getTimeStamp() - tick });
            }

        return notes;
    }

    // The pitches of the notes the pattern, repeating from the host's position zero, has in the
    // host's ticks [from, to); with `onlyAt`, only those exactly at `from`.
    std::multiset<int> pitchesBetween (const std::vector<PatternNote>& notes, double from, double to, bool onlyAt = false)
    {
        std::multiset<int> pitches;

        for (auto base = std::floor (from / patternTicks) * patternTicks; base < to; base += patternTicks)
            for (const auto& note : notes)
                if (const auto at = base + note.tick; at >= from && at < to && (! onlyAt || at == from))
                    pitches.insert (note.pitch);

        return pitches;
    }

    std::multiset<int> pitchesSentBetween (const std::vector<test::SentMidi>& midi, std::int64_t from, std::int64_t to)
    {
        std::multiset<int> pitches;

        for (const auto& m : midi)
            if (m.on && m.sample >= from && m.sample < to)
                pitches.insert (m.note);

        return pitches;
    }

    juce::String describe (const std::multiset<int>& pitches)
    {
        juce::StringArray names;

        for (const auto pitch : pitches)
            names.add (juce::String (pitch));

        return "{" + names.joinIntoString (" ") + "}";
    }

    struct LoopRange
    {
        const char* name;
        double fromQuarter;
        double toQuarter;
    };

    struct LoopCase
    {
        double bpm;
        double rate;
        int blockSize;
        LoopRange range;
        bool ardour; // latency ahead of the transport, a pre-roll, rounded quarter notes and a sample count

        friend std::ostream& operator<< (std::ostream& out, const LoopCase& c)
        {
            return out << c.bpm << " bpm, " << c.rate << " Hz, blocks of " << c.blockSize << ", loop over " << c.range.name << (c.ardour ? ", as Ardour" : "");
        }
    };

    const LoopRange bar1 { "bar 1", 0.0, 4.0 }, bar2 { "bar 2", 4.0, 8.0 }, bars2to3 { "bars 2-3", 4.0, 12.0 }, bars1to4 { "bars 1-4", 0.0, 16.0 };
    const LoopRange shortOffGrid { "quarters 1.5-3.25", 1.5, 3.25 }, acrossTheEnd { "quarters 6.25-11.5", 6.25, 11.5 };

    std::vector<LoopCase> loopCases()
    {
        // The cases the fault was seen in, in the block driver and in Ardour.
        std::vector<LoopCase> cases {
            { 85.0, 44100.0, 512, bar1, false },
            { 85.0, 44100.0, 512, bar2, false },
            { 70.0, 48000.0, 512, bar1, false },
            { 140.0, 48000.0, 512, bar1, false },
            { 85.0, 48000.0, 1024, bar1, true },
            { 90.0, 48000.0, 1024, bar1, true },
            { 120.0, 48000.0, 1024, bars2to3, true },
            { 90.0, 48000.0, 1024, bars1to4, true },
            { 85.0, 44100.0, 4096, { "quarter 4, where the transport starts on a note", 4.0, 8.0 }, false },
        };

        // Every range at every tempo, the rates, block sizes and hosts taking turns.
        const LoopRange ranges[] { bar1, bar2, bars2to3, bars1to4, shortOffGrid, acrossTheEnd };
        const double tempos[] { 85.0, 90.0, 120.0, 70.0, 140.0, 93.7, 127.35 };
        const double rates[] { 44100.0, 48000.0, 96000.0 };
        const int blockSizes[] { 32, 256, 1024, 4096, 1000 };
        auto turn = 0;

        for (const auto& range : ranges)
            for (const auto bpm : tempos)
            {
                cases.push_back ({ bpm, rates[turn % 3], blockSizes[turn % 5], range, turn % 2 == 1 });
                ++turn;
            }

        return cases;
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
    processor.setParameterValue (ParamIDs::syncDawTempo, 1.0f);
    const auto pattern = loopPattern();
    ProcessorTestAccess::setProject (processor, pattern);
    const auto notes = midiNotesOf (pattern);

    const auto samplesPerQuarter = 60.0 / c.bpm * c.rate;
    const auto loopSamples = (c.range.toQuarter - c.range.fromQuarter) * samplesPerQuarter;

    // Ardour runs the plug-in its track's latency ahead of the transport and splits its cycles where
    // the transport wraps; its first cycle is a pre-roll, split where the plug-in's timeline reaches
    // the start. It rounds its quarter notes to 1/1920 and counts whole samples.
    const auto latency = c.ardour ? 256 : 0;
    const auto preRoll = c.ardour ? std::max (c.blockSize - latency, 0) : 0;
    driver.hostLoop = juce::AudioPlayHead::LoopPoints { c.range.fromQuarter, c.range.toQuarter };

    // A VST3 host counts whole samples and reports the count with the quarter notes.
    driver.wholeSamples = true;
    driver.reportSamples = true;

    if (c.ardour)
    {
        driver.latencySamples = latency;
        driver.splitAtLoopEnd = true;
        driver.splitRepeatsPosition = false;
        driver.reportedPpq = [] (double ppq)
        { return std::round (ppq * 1920.0) / 1920.0; };
    }

    driver.startHost (c.range.fromQuarter - (preRoll + latency) / samplesPerQuarter);

    if (preRoll > 0)
    {
        driver.run (preRoll, preRoll);
        driver.run (latency, latency);
    }

    // Four wraps of the plug-in's timeline, then half a pass.
    const auto total = (std::int64_t) (preRoll + 4.5 * loopSamples);
    driver.run (total - driver.samplesRun, c.blockSize);
    driver.stopHost();
    driver.run (c.blockSize, c.blockSize);

    ASSERT_GE (driver.wraps.size(), 4u);
    std::vector<std::int64_t> wraps;
    for (const auto wrap : driver.wraps)
        wraps.push_back (wrap - latency);

    EXPECT_TRUE (driver.blockFaults.isEmpty()) << driver.blockFaults.joinIntoString ("\n");
    EXPECT_TRUE (test::midiIsPaired (driver.midi));

    // The pass before the first wrap plays from the pre-roll's start; each full pass plays the range.
    const auto fromTick = c.range.fromQuarter * ticksPerQuarterNote;
    const auto toTick = c.range.toQuarter * ticksPerQuarterNote;
    const auto startTick = fromTick - preRoll / samplesPerQuarter * ticksPerQuarterNote;
    const auto expectedFirst = pitchesBetween (notes, startTick, toTick);
    const auto sentFirst = pitchesSentBetween (driver.midi, 0, wraps[0]);
    EXPECT_EQ (sentFirst, expectedFirst) << "before the first wrap: sent " << describe (sentFirst) << ", due " << describe (expectedFirst);

    const auto expectedPass = pitchesBetween (notes, fromTick, toTick);

    for (size_t pass = 0; pass + 1 < 4; ++pass)
    {
        const auto sent = pitchesSentBetween (driver.midi, wraps[pass], wraps[pass + 1]);
        EXPECT_EQ (sent, expectedPass) << "pass " << pass + 1 << " after a wrap: sent " << describe (sent) << ", due " << describe (expectedPass);
    }

    // The range's first notes go out at each wrap.
    const auto atLoopStart = pitchesBetween (notes, fromTick, toTick, true);

    for (size_t pass = 0; pass < 4; ++pass)
    {
        const auto sent = pitchesSentBetween (driver.midi, wraps[pass], wraps[pass] + 2);
        EXPECT_EQ (sent, atLoopStart) << "at wrap " << pass + 1 << " (sample " << wraps[pass] << "): sent " << describe (sent) << ", due " << describe (atLoopStart);
    }

    // Every note lasts its length, unless a wrap or the stop ends it first: to within the whole
    // samples its start and end fall on, and where the host's wrap falls between two (under three).
    std::map<int, double> lengthOf;
    for (const auto& note : notes)
        lengthOf[note.pitch] = note.lengthTicks / (double) ticksPerQuarterNote * samplesPerQuarter;

    std::map<int, std::int64_t> started;
    for (const auto& m : driver.midi)
    {
        if (m.on)
        {
            started[m.note] = m.sample;
            continue;
        }

        const auto length = (double) (m.sample - started[m.note]);
        const auto atAWrap = std::any_of (wraps.begin(), wraps.end(), [&m] (std::int64_t w)
                                          { return std::abs (m.sample - w) <= 1; });
        const auto cut = (atAWrap || m.sample >= total) && length < lengthOf[m.note];

        if (! cut)
        {
            EXPECT_NEAR (length, lengthOf[m.note], 3.0) << "note " << m.note << " from sample " << started[m.note];
        }
    }

    // The voices sound where the MIDI's notes start (one impulse per note-on).
    std::set<std::int64_t> noteOns, onsets;
    for (const auto& m : driver.midi)
        if (m.on)
            noteOns.insert (m.sample);

    for (size_t i = 0; i < driver.left.size(); ++i)
        if (driver.left[i] != 0.0f)
            onsets.insert ((std::int64_t) i);

    EXPECT_EQ (onsets, noteOns);
}

INSTANTIATE_TEST_SUITE_P (EveryTempoRateBlockAndRange, PlaybackLoopPasses, ::testing::ValuesIn (loopCases()));

//==============================================================================
namespace
{
    std::vector<std::int64_t> soundingSamples (const test::BlockDriver& driver, std::int64_t from, std::int64_t to)
    {
        std::vector<std::int64_t> sounding;

        for (auto i = std::max<std::int64_t> (from, 0); i < std::min (to, (std::int64_t) driver.left.size()); ++i)
            if (driver.left[(size_t) i] != 0.0f)
                sounding.push_back (i);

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

TEST (PlaybackStandingPreRoll, PlaysNothingAheadOfTheStandingPositionWhateverTheBlockSize)
{
    // The transport reports "playing" at quarter 0 without moving, then rolls from there. Standing,
    // it hears the downbeat (again in every block, so that whichever block starts the roll plays
    // it) and nothing further on: with blocks longer than a 16th as with short ones.
    constexpr int standingSamples = 4 * 4096;
    const auto sixteenth = ticksToSamples (ticksPerStep, 90.0, 44100.0);

    for (const auto blockSize : { 512, 4096 })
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

        for (const auto& m : driver.midi)
        {
            if (m.on && m.sample < rollStart)
            {
                EXPECT_LE (m.sample % blockSize, 1) << "note " << m.note << " sent at sample " << m.sample << " while the transport stands";
            }
        }

        for (const auto at : soundingSamples (driver, 0, rollStart))
            EXPECT_EQ (at % blockSize, 0) << "a voice sounds at sample " << at << " while the transport stands";

        // Rolling, each 16th's hat goes out once, at its time (the first a sample late when it is sent
        // again over its own note-off).
        std::vector<std::int64_t> hats;
        for (const auto& m : noteOnsOf (driver.midi, hatNote))
            if (m.sample >= rollStart)
                hats.push_back (m.sample - rollStart);

        ASSERT_EQ (hats.size(), 4u);
        EXPECT_LE (hats[0], 1);
        EXPECT_EQ (std::vector<std::int64_t> (hats.begin() + 1, hats.end()), (std::vector<std::int64_t> { sixteenth, 2 * sixteenth, 3 * sixteenth }));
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
