#pragma once

#include "processor/DustgrooveGeneratorAudioProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <optional>
#include <vector>

namespace dsg
{
    // Reaches into the processor the way the editors and the host cannot, to set up and observe tests.
    struct ProcessorTestAccess
    {
        // Replaces the live project with the settings the parameters hold, as an editor's edit does.
        static void setProject (DustgrooveGeneratorAudioProcessor& p, PatternProject newProject)
        {
            const std::lock_guard<std::mutex> lock (p.projectMutex);
            p.project = std::move (newProject);
            p.project.settings = p.readSettingsSnapshot (p.hostPosition);
            p.rebuildPlaybackEvents();
        }

        // Runs the work the audio thread posted, as the message loop would.
        static void runPendingWork (DustgrooveGeneratorAudioProcessor& p) { p.runMessageThreadWork(); }

        static bool hasPendingWork (DustgrooveGeneratorAudioProcessor& p)
        {
            return p.rescanRequested || p.performanceBaseRequested || p.reshapeRequested || p.barsChangeRequested;
        }

        static std::int64_t loopLength (DustgrooveGeneratorAudioProcessor& p)
        {
            const std::lock_guard<std::mutex> lock (p.projectMutex);
            return p.loopLengthSamples();
        }

        static std::vector<PlaybackEvent> playbackEvents (DustgrooveGeneratorAudioProcessor& p)
        {
            const std::lock_guard<std::mutex> lock (p.projectMutex);
            return p.playbackEvents;
        }

        static std::int64_t playPosition (DustgrooveGeneratorAudioProcessor& p)
        {
            const std::lock_guard<std::mutex> lock (p.projectMutex);
            return p.playPosition;
        }

        static double currentSampleRate (DustgrooveGeneratorAudioProcessor& p)
        {
            const std::lock_guard<std::mutex> lock (p.projectMutex);
            return p.currentSampleRate;
        }

        // How much faster than its reported tempo the window has found the host to move.
        static double learntHostSpeed (DustgrooveGeneratorAudioProcessor& p)
        {
            const std::lock_guard<std::mutex> lock (p.projectMutex);
            return p.hostSpeedLearner.speed();
        }

        static bool anyVoiceActive (DustgrooveGeneratorAudioProcessor& p)
        {
            const std::lock_guard<std::mutex> lock (p.projectMutex);
            return p.voicePool.anyVoiceActive();
        }

        // Puts the processor into an analysis mode (0..3) with or without a ready analysis.
        static void setAnalysisState (DustgrooveGeneratorAudioProcessor& p, int mode, bool ready)
        {
            p.analysisMode = mode;
            p.sampleAware = mode == 2 || mode == 3;
            p.analysisReady = ready;
        }

        static juce::String sampleApplyReport (DustgrooveGeneratorAudioProcessor& p) { return p.sampleApplyReport; }

        // The selected sample of the lane type's slot, as the voices would take it.
        static SampleBufferRef laneSample (DustgrooveGeneratorAudioProcessor& p, int laneType)
        {
            const std::lock_guard<std::mutex> lock (p.projectMutex);
            return p.sampleBank.getSampleBuffer (laneType);
        }

        // Keeps an analysis as if the processor had just read it with its stored request in `mode`.
        static bool storeAnalysis (DustgrooveGeneratorAudioProcessor& p, SampleAnalysisResult result, int mode)
        {
            return p.storeAnalysisResult (p.getSampleAnalysisRequest(), std::move (result), mode);
        }

        // Moves on with every rebuild of the playback forms.
        static std::uint32_t playbackVersion (DustgrooveGeneratorAudioProcessor& p)
        {
            const std::lock_guard<std::mutex> lock (p.projectMutex);
            return p.playbackVersion;
        }

        static void setPlayPosition (DustgrooveGeneratorAudioProcessor& p, std::int64_t position)
        {
            const std::lock_guard<std::mutex> lock (p.projectMutex);
            p.playPosition = position;
        }

        static std::vector<PreviewNoteRequest> queuedPreviewNotes (DustgrooveGeneratorAudioProcessor& p)
        {
            const std::lock_guard<std::mutex> lock (p.projectMutex);
            return p.previewNoteQueue;
        }
    };
} // namespace dsg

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

        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setIsPlaying (playing);

            if (bpm.has_value())
                info.setBpm (*bpm);

            if (ppq.has_value())
                info.setPpqPosition (*ppq);

            if (timeInSamples.has_value())
                info.setTimeInSamples (*timeInSamples);

            if (loop.has_value())
            {
                info.setIsLooping (true);
                info.setLoopPoints (*loop);
            }

            return info;
        }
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

        // Every this many blocks the play head reports the block before's position again (its
        // quarter notes and its sample count) while the transport runs on; 0: never.
        int staleEvery = 0;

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

        // The plug-in's timeline as the run went: from a sample of the run on, the position its play
        // head reports before any rounding (quarter notes), moving on at the host's tempo until the
        // next point. A point at each start, jump and loop wrap.
        struct TimelinePoint
        {
            std::int64_t sample = 0;
            double quarter = 0.0;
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

        void processOneBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiBuffer, int numSamples, double reportedFrom);
        void advanceHost (int numSamples);

        // Where the transport goes back from and to, in quarter notes.
        juce::AudioPlayHead::LoopPoints transportLoop() const;

        // The position the play head reports, before rounding, while the transport stands at `ppq`:
        // the latency ahead, gone back to the loop start when that passed the loop end.
        double pluginPosition (double ppq) const;
        double onTransportGrid (double ppq) const;
        double onWholeSample (double ppq) const;
    };

    // Every note-on has a matching note-off later, and nothing is left sounding.
    ::testing::AssertionResult midiIsPaired (const std::vector<SentMidi>& midi);

    // True when the value is neither NaN, infinite nor denormal.
    bool isCleanSample (float value) noexcept;

    // True when every sample of the buffer is clean.
    bool isCleanBuffer (const juce::AudioBuffer<float>& buffer) noexcept;

    // A project with the built-in lanes and no notes at all.
    PatternProject emptyProject();

    // Adds a note to the first track of the lane type.
    void addNote (PatternProject& project, int laneType, int step, int length = 1, int velocity = 127, int pitch = 36, int microOffset = 0);

    // Writes a mono WAV whose first frame is 1 and the rest silence, at root/<genre>/<lane>/<name>.wav.
    juce::File writeImpulseSample (const juce::File& root, const juce::String& genreFolder, const juce::String& laneFolder, const juce::String& name, int frames = 64, double sampleRate = 44100.0);

    // The processor's host state, as a host saves it.
    inline juce::MemoryBlock getState (DustgrooveGeneratorAudioProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    // Restores the processor from a host state, as a host does.
    inline void setState (DustgrooveGeneratorAudioProcessor& processor, const juce::MemoryBlock& block)
    {
        processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    }

    // The sample root that the processor finds in the test's application folder; removed with the test.
    struct TemporarySampleRoot
    {
        TemporarySampleRoot();
        ~TemporarySampleRoot();
        juce::File root;
    };
} // namespace dsg::test
