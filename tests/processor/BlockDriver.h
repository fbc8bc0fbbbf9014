#pragma once

#include "processor/DustgrooveGeneratorAudioProcessor.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <ostream>
#include <vector>

namespace dsg::test
{
    // A host transport the test moves by hand.
    struct FakePlayHead final : juce::AudioPlayHead
    {
        bool playing = false;
        std::optional<double> bpm;
        std::optional<double> ppq;
        std::optional<LoopPoints> loop; // reported as looping when set
        std::optional<juce::int64> timeInSamples;

        juce::Optional<PositionInfo> getPosition() const override;
    };

    // One MIDI message as it left the processor, at its sample in the whole run.
    struct SentMidi
    {
        std::int64_t sample = 0;
        bool on = false;
        int note = 0;
        double ppq = 0.0; // the host's position at that sample (while it reports one)

        bool operator== (const SentMidi& other) const { return sample == other.sample && on == other.on && note == other.note; }
    };

    inline std::ostream& operator<< (std::ostream& out, const SentMidi& m)
    {
        return out << (m.on ? "on " : "off ") << m.note << " @" << m.sample;
    }

    // Drives a processor offline, block by block, like a host: a play head whose quarter-note position
    // follows the samples played while the transport runs, and a record of the MIDI and audio out.
    class BlockDriver
    {
    public:
        BlockDriver (DustgrooveGeneratorAudioProcessor& processorToDrive, double sampleRateToUse, int maxBlockSize);

        // Plays numSamples samples in blocks whose sizes the function picks (called with the samples left).
        void run (std::int64_t numSamples, const std::function<int (std::int64_t)>& nextBlockSize);
        void run (std::int64_t numSamples, int blockSize);

        void startHost (double atPpq = 0.0);
        void stopHost();
        void jumpHost (double toPpq);

        // Where the transport stands (quarter notes), before any latency or rounding.
        double transportPosition() const { return hostPpq; }

        FakePlayHead head;
        double hostBpm = 90.0;
        bool reportPosition = true; // the play head reports a tempo and a quarter-note position
        bool positionStands = false; // the transport plays but its position does not move (a pre-roll)

        // What the play head reports for the true quarter-note position (rounding, jitter); as it is
        // when empty.
        std::function<double (double)> reportedPpq;

        // A loop range in quarter notes: the play head reports it, and the rolling transport goes back
        // from its end to its start, inside a block unless the host splits the block there.
        std::optional<juce::AudioPlayHead::LoopPoints> hostLoop;
        bool splitAtLoopEnd = false;

        // Each block is handed in two, the second this long.
        int remainderSamples = 0;

        // The second part of a split block reports the first part's position.
        bool splitRepeatsPosition = true;

        // Every this many blocks the play head reports the position of the block before these again
        // (its quarter notes and its sample count) for `staleRun` blocks in a row, while the transport
        // runs on; 0: never.
        int staleEvery = 0;
        int staleRun = 1;

        // The first block that begins after the transport went back to its loop start reports the
        // block before's position, from before the wrap.
        bool staleAfterWrap = false;

        // Every this many blocks the transport stands still for one block (a stall), reporting where it
        // stands; 0: never.
        int stallEvery = 0;

        double speed = 1.0; // the transport moves this many times faster than the tempo it reports

        // The play head reports a position this many samples ahead of the transport, gone back to the
        // loop start when it passed the loop end, as a host that delays the plug-in's output by its
        // track's latency does (Ardour): the plug-in's wrap comes in the block before the transport's.
        int latencySamples = 0;

        // The transport counts whole samples, as real hosts do: it starts on a whole sample and goes
        // back from the loop end's sample to the loop start's, rounded down as Ardour's are (the loop
        // points it reports stay the quarter notes).
        bool wholeSamples = false;

        // The play head also reports the position as a count of samples (never below 0), this far
        // from the quarter notes (as after a tempo change earlier in the song, which the count does
        // not follow).
        bool reportSamples = false;
        std::int64_t reportedSampleOffset = 0;

        // From this sample of the run on, the transport moves at this tempo (inside a block where it
        // falls); the play head reports the tempo that holds at each block's start.
        struct TempoStep
        {
            std::int64_t sample = 0;
            double bpm = 0.0;
        };

        std::optional<TempoStep> tempoStep;

        // The plug-in's timeline as the run went: from a sample of the run on, the position its play
        // head reports before any rounding (quarter notes), moving on at `quartersPerSample` (0 while
        // the transport stands) until the next point. A point at each start, jump, loop wrap, stand,
        // roll and tempo step. A start or jump is heard where it lands, standing or not; a transport
        // that stood since then rolls on from there without hearing that position again.
        struct TimelinePoint
        {
            std::int64_t sample = 0;
            double quarter = 0.0;
            double quartersPerSample = 0.0;
            bool landing = false; // a start or a jump
            double endQuarter = std::numeric_limits<double>::infinity(); // the loop end where the next point wraps
        };

        std::vector<TimelinePoint> timeline;

        std::vector<SentMidi> midi;
        std::vector<std::int64_t> wraps; // the samples of the run at which the host went back to its loop start
        juce::StringArray blockFaults; // events out of order, outside their block or a note-on before its note-off at one sample
        std::vector<float> left, right;
        std::vector<std::int64_t> sounding; // the samples of the run whose left channel is not silent
        bool keepAudio = true; // false: left and right stay empty, for runs too long to hold
        std::int64_t samplesRun = 0;

        // Re-prepares the processor as a host does between two blocks (a new block size or rate).
        void reprepare (double newSampleRate, int newMaxBlockSize);

    private:
        DustgrooveGeneratorAudioProcessor& processor;
        double sampleRate;
        int maxBlock;
        double hostPpq = 0.0; // where the host transport stands
        std::int64_t blocksReported = 0;
        double lastReported = 0.0; // the position the previous block reported, before rounding
        double staleFrom = 0.0; // the position a run of stale blocks reports
        int staleLeft = 0; // blocks of that run still to come
        bool wrappedInLastBlock = false;
        bool stallsNow = false; // the transport stands through the current block
        bool standingBefore = false; // the transport stood through the previous block

        void processOneBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiBuffer, int numSamples, double reportedFrom);
        void advanceHost (int numSamples);
        void addTimelinePoint (std::int64_t sample, double quarter, bool landing);

        // Quarter notes per sample of the transport at a sample of the run, while it rolls.
        double quartersPerSampleAt (std::int64_t sample) const;
        double bpmAt (std::int64_t sample) const;

        // Where the transport goes back from and to, in quarter notes.
        juce::AudioPlayHead::LoopPoints transportLoop() const;

        // The position the play head reports, before rounding, while the transport stands at `ppq`:
        // the latency ahead, gone back to the loop start when that passed the loop end.
        double pluginPosition (double ppq) const;
        double onTransportGrid (double ppq) const;
        double onWholeSample (double ppq) const;
    };
} // namespace dsg::test
