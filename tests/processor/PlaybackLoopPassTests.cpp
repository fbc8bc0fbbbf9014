// Host loops at every tempo: each pass of the host's loop sends the notes of the loop's range once
// and whole, the range's first notes at the wrap and never before it, and the voices sound with the
// MIDI; over a hundred wraps and more, whatever the tempo, the sample rate, the block size and the
// range (on or off the bar grid and the sample grid, shorter or longer than the pattern, anywhere in
// it), whether the host splits its blocks at the loop end, runs the plug-in ahead of its transport and
// rounds its quarter notes as Ardour does, or reports no sample count, and whether the pattern takes
// the host's tempo. Then the transports that used to trip it: a standing transport, a position
// repeated once, a jump of one loop length and a host without a position.
#include <gtest/gtest.h>

#include "io/midi/MidiFileExport.h"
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

    // The note-ons sent in the run's samples [from, to); `ons` is sorted by sample.
    std::multiset<int> pitchesSentBetween (const std::vector<test::SentMidi>& ons, std::int64_t from, std::int64_t to)
    {
        auto it = std::lower_bound (ons.begin(), ons.end(), from, [] (const test::SentMidi& m, std::int64_t at)
                                    { return m.sample < at; });
        std::multiset<int> pitches;

        for (; it != ons.end() && it->sample < to; ++it)
            pitches.insert (it->note);

        return pitches;
    }

    template <typename Values>
    juce::String describe (const Values& values)
    {
        juce::StringArray names;

        for (const auto value : values)
            names.add (juce::String (value));

        return "{" + names.joinIntoString (" ") + "}";
    }

    // A failed check of one pass, kept short: a run of a hundred passes that all fail names a few.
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
        double toQuarter;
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
    };

    struct LoopCase
    {
        double bpm;
        double rate;
        int blockSize;
        LoopRange range;
        LoopHost host = LoopHost::plain;
        double patternBpm = 0.0; // the pattern's own tempo with Sync off; 0: Sync on, the host's tempo
        int latency = 0; // Ardour's: a quarter of the block, or 16 samples more

        friend std::ostream& operator<< (std::ostream& out, const LoopCase& c)
        {
            static const char* const hosts[] { "", ", split at the loop end", ", as Ardour", ", quarter notes only", ", quarter notes only, split at the loop end" };
            out << c.bpm << " bpm, " << c.rate << " Hz, blocks of " << c.blockSize << ", loop over " << c.range.name << hosts[(int) c.host];

            if (c.host == LoopHost::ardour)
                out << " with a latency of " << c.latency;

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
    const LoopRange quarters2to7 { "quarters 2-7", 2.0, 7.0 };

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
    driver.keepAudio = false;

    if (c.patternBpm > 0.0)
        processor.setParameterValue (ParamIDs::bpm, (float) c.patternBpm);
    else
        processor.setParameterValue (ParamIDs::syncDawTempo, 1.0f);

    const auto pattern = loopPattern();
    ProcessorTestAccess::setProject (processor, pattern);
    const auto notes = midiNotesOf (pattern);

    const auto samplesPerQuarter = 60.0 / c.bpm * c.rate;
    const auto loopSamples = (c.range.toQuarter - c.range.fromQuarter) * samplesPerQuarter;

    // Ardour runs the plug-in its track's latency ahead of the transport and splits its cycles where
    // the transport wraps; its first cycle is a pre-roll, split where the plug-in's timeline reaches
    // the start. It rounds its quarter notes to 1/1920.
    const auto ardour = c.host == LoopHost::ardour;
    const auto latency = ardour ? c.latency : 0;
    const auto preRoll = ardour ? std::max (c.blockSize - latency, 0) : 0;
    driver.hostLoop = juce::AudioPlayHead::LoopPoints { c.range.fromQuarter, c.range.toQuarter };
    driver.wholeSamples = true;
    driver.reportSamples = c.host != LoopHost::quartersOnly && c.host != LoopHost::quartersOnlySplit;
    driver.splitAtLoopEnd = c.host == LoopHost::split || c.host == LoopHost::ardour || c.host == LoopHost::quartersOnlySplit;
    driver.splitRepeatsPosition = false;

    if (ardour)
    {
        driver.latencySamples = latency;
        driver.reportedPpq = [] (double ppq)
        { return std::round (ppq * 1920.0) / 1920.0; };
    }

    driver.startHost (c.range.fromQuarter - (preRoll + latency) / samplesPerQuarter);

    if (preRoll > 0)
    {
        driver.run (preRoll, preRoll);
        driver.run (latency, latency);
    }

    const auto total = (std::int64_t) (preRoll + (wrapsPerCase + 0.5) * loopSamples);
    driver.run (total - driver.samplesRun, c.blockSize);
    driver.stopHost();
    driver.run (c.blockSize, c.blockSize);

    ASSERT_GE (driver.wraps.size(), (size_t) wrapsPerCase);
    std::vector<std::int64_t> wraps;
    for (const auto wrap : driver.wraps)
        wraps.push_back (wrap - latency);

    EXPECT_TRUE (driver.blockFaults.isEmpty()) << driver.blockFaults.joinIntoString ("\n");
    EXPECT_TRUE (test::midiIsPaired (driver.midi));

    // The host moves at its tempo: where its loop points fall between samples is no speed to learn.
    EXPECT_NEAR (ProcessorTestAccess::learntHostSpeed (processor), 1.0, 1.0e-4);

    std::vector<test::SentMidi> ons;
    for (const auto& m : driver.midi)
        if (m.on)
            ons.push_back (m);

    // The pass before the first wrap plays from the pre-roll's start; each full pass plays the range.
    const auto fromTick = c.range.fromQuarter * ticksPerQuarterNote;
    const auto toTick = c.range.toQuarter * ticksPerQuarterNote;
    const auto startTick = fromTick - preRoll / samplesPerQuarter * ticksPerQuarterNote;
    const auto expectedFirst = pitchesBetween (notes, startTick, toTick);
    const auto sentFirst = pitchesSentBetween (ons, 0, wraps[0]);
    EXPECT_EQ (sentFirst, expectedFirst) << "before the first wrap: sent " << describe (sentFirst) << ", due " << describe (expectedFirst);

    // Each pass sends the range's notes, the range's first notes within a sample of its wrap.
    const auto expectedPass = pitchesBetween (notes, fromTick, toTick);
    const auto atLoopStart = pitchesBetween (notes, fromTick, toTick, true);
    Faults passFaults;

    for (size_t pass = 0; pass < wraps.size(); ++pass)
    {
        const auto wrap = wraps[pass];

        if (pass + 1 < wraps.size())
            if (const auto sent = pitchesSentBetween (ons, wrap, wraps[pass + 1]); sent != expectedPass)
                passFaults.add ("pass " + juce::String ((int) pass + 1) + " after a wrap sent " + describe (sent));

        if (const auto sent = pitchesSentBetween (ons, wrap, wrap + 2); sent != atLoopStart)
            passFaults.add ("wrap " + juce::String ((int) pass + 1) + " at sample " + juce::String (wrap) + " sent " + describe (sent) + " at the loop start");
    }

    EXPECT_TRUE (passFaults.empty()) << "each pass due " << describe (expectedPass) << ", " << describe (atLoopStart) << " at the loop start: " << passFaults;

    // Every note lasts its length, unless a wrap or the stop ends it first: to within the whole
    // samples its start and end fall on, and where the host's wrap falls between two (under three).
    std::map<int, double> lengthOf;
    for (const auto& note : notes)
        lengthOf[note.pitch] = note.lengthTicks / (double) ticksPerQuarterNote * samplesPerQuarter;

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
        const auto wrapAt = std::lower_bound (wraps.begin(), wraps.end(), m.sample - 1);
        const auto atAWrap = wrapAt != wraps.end() && *wrapAt <= m.sample + 1;
        const auto cut = (atAWrap || m.sample >= total) && length < lengthOf[m.note];

        if (! cut && std::abs (length - lengthOf[m.note]) > 3.0)
            lengthFaults.add ("note " + juce::String (m.note) + " from sample " + juce::String (started[m.note]) + " lasts " + juce::String (length));
    }

    EXPECT_TRUE (lengthFaults.empty()) << lengthFaults;

    // The voices sound where the MIDI's notes start (one impulse per note-on).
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
