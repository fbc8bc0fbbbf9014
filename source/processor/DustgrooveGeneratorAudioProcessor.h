#pragma once

#include "engines/drill/DrillEngine.h"
#include "engines/dustgroove/DustgrooveEngine.h"
#include "engines/rap/RapEngine.h"
#include "engines/trap/TrapEngine.h"
#include "model/PatternProject.h"
#include "processor/DrumVoicePool.h"
#include "processor/EditorCommandProcessor.h"
#include "processor/HostMotion.h"
#include "processor/HostPosition.h"
#include "processor/LaneSampleOperations.h"
#include "processor/LockHoldProbe.h"
#include "processor/OutputSpectrumAnalyser.h"
#include "processor/PatternWindow.h"
#include "processor/PlaybackEvents.h"
#include "processor/SoundModuleProcessor.h"
#include "processor/SoundTargets.h"
#include "processor/strip/ChannelStrip.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace dsg
{
    // A note the editor asks to hear at once (the 808 piano roll's preview).
    struct PreviewNoteRequest
    {
        int laneKind = LaneType::Sub808;
        int note = 36; // 0..127
        int velocity = 100; // 1..127
        int lengthTicks = 1; // at least 1
    };

    // The plug-in processor the host creates: owns the parameters, the one live pattern project, the
    // genre engines, the lane samples and voices, and plays the project in time with the host.
    //
    // Threads: the host's audio thread runs processBlock; everything else runs on the message thread.
    // projectMutex guards the members marked [locked]. The audio thread never allocates, never reads
    // a file and never rebuilds the playback lists: work that would (re-shaping lanes, trimming bars,
    // rescanning samples) is posted to the message thread, and a tempo change moves the existing
    // events in place.
    class DustgrooveGeneratorAudioProcessor : public juce::AudioProcessor,
                                              public EditorCommandProcessor,
                                              public SoundModuleProcessor
    {
    public:
        DustgrooveGeneratorAudioProcessor();
        ~DustgrooveGeneratorAudioProcessor() override;

        const juce::String getName() const override { return "Vork"; }

        void prepareToPlay (double sampleRate, int samplesPerBlock) override;
        void releaseResources() override;
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
        using juce::AudioProcessor::processBlock;

        double getTailLengthSeconds() const override { return 0.0; }
        bool acceptsMidi() const override { return true; }
        bool producesMidi() const override { return true; }
        bool isMidiEffect() const override { return false; }

        juce::AudioProcessorEditor* createEditor() override;
        bool hasEditor() const override { return true; }

        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override { return "Default"; }
        void changeProgramName (int, const juce::String&) override {}

        void getStateInformation (juce::MemoryBlock& destData) override;
        void setStateInformation (const void* data, int sizeInBytes) override;

        bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

        //==============================================================================
        // Parameters

        // Writes a parameter the way every operation of the processor does: snapped to the range's
        // legal value and sent to the host inside a change gesture. Unknown IDs are ignored.
        void setParameterValue (const juce::String& id, float plainValue);

        // "bpm_lock" is on.
        bool isBpmLocked() const;

        // The sample-apply mode of "sample_apply_mode": 0, 2 and 3 as such, anything else Blend (1).
        int readSampleApplyMode() const;

        // The generation settings the parameters hold, with the host's tempo when "sync_daw_tempo" is on
        // and the host reports one. Reads atomic parameter values only. [any thread]
        GenerationSettings readSettingsSnapshot (const HostPositionSnapshot& host) const;

        // Brings the groove parameters and the lanes in line with the chosen genre and substyle when
        // either changed since the last call (or always, with force). [message thread, lock not held]
        void syncGenreSubstyle (bool force);

        //==============================================================================
        // Generation [message thread]. Each operation freezes the parameters into the project, runs
        // the engine of the project's genre and the post-generation pass, writes the "Last action"
        // report, counts the generation and rebuilds the playback. The engine works on a copy of the
        // project without the project lock (so the style step may read the Style Lab library); the
        // lock is taken only to copy the project and to swap the result in.

        // "Generate Pattern": seed +1, tempo choice, a new pattern, every unlocked lane's next sample.
        void generatePattern();

        // "Mutate Pattern": seed +1, then the engine's mutation.
        void mutatePattern();

        // "Regenerate Variation" of the lane type (0..10): seed + 3 * type + 7, then the engine's variation.
        void regenerateLane (int laneType);

        // The lane type of the layout entry with that id; an unknown id or a lane without a type does nothing.
        void regenerateLaneById (const juce::String& laneId);

        // Makes the analysed loop the pattern. False, with nothing changed, without a ready analysis
        // or without any extracted note. Takes the project lock itself: the caller must not hold it.
        bool extractPatternFromSample();

        // Moves "seed" on by one, or by 3 * step + 7 with a step, wrapping into 1..999999; nothing while
        // "seed_lock" is on.
        void advanceSeed (std::optional<int> step = std::nullopt);

        // Writes "seed" clamped to 1..999999, whatever "seed_lock" says.
        void setSeed (int seed);

        //==============================================================================
        // Project and preview transport [message thread]

        // A full copy of the live project.
        PatternProject getProjectSnapshot() const override;

        // Moves on with every change of the live project (generation, editing, state restore, the
        // re-shape and bar-change work), so that an editor's timer copies the project only when it
        // changed. [any thread]
        std::uint64_t getProjectChangeCounter() const noexcept;

        void startPreview();
        void stopPreview();
        bool isPreviewPlaying() const;

        // Whether playback starts and stops with the host's transport.
        void setPlayWithHost (bool shouldFollowHost);
        bool isPlayWithHost() const;

        // Queues an 808 note that the next audio block plays at its start (the 32 newest are kept).
        void previewSub808Note (int note, int velocity, int lengthTicks);

        // The start step (clamped into the pattern; the play position stays where it is), the playback
        // mode (0 from the start step, 1 the loop range) and the loop range in ticks. A mode or loop
        // change while playing re-seats the position at once.
        void setPreviewStartStep (int step);
        void setPreviewPlaybackMode (int mode);
        int getPreviewPlaybackMode() const;
        void setPreviewLoopRange (std::optional<PreviewLoopRange> range);
        std::optional<PreviewLoopRange> getPreviewLoopRange() const;

        // The preview position in 16th steps inside the loop, or -1 while the preview is stopped.
        float getPlayheadStep() const;

        // Fits the project to the "bars" parameter (notes past the new end are dropped).
        void syncBarsFromParameter();

        //==============================================================================
        // Editing [message thread]. The editors change the live project only through these. A lane id
        // is resolved through the layout to a lane type (an unknown id or a custom lane does nothing)
        // and the operation acts on the first track of that type. Most lane-id forms look the id up
        // under the lock, release it and take it again for the change (the by-type form).

        // Replaces the live project with an edited copy (undo, redo, most note edits): the parameters'
        // settings win, the copy is repaired and lanes without stored settings get them.
        void setProject (const PatternProject& edited) override;

        void selectLane (const juce::String& laneId);

        void setLaneEnabled (const juce::String& laneId, bool enabled);
        void setLaneEnabled (int laneType, bool enabled);
        void setLaneMuted (const juce::String& laneId, bool muted);
        void setLaneMuted (int laneType, bool muted);
        void setLaneSolo (const juce::String& laneId, bool solo);
        void setLaneSolo (int laneType, bool solo);

        // Locking keeps the lane out of generation; what plays does not change.
        void setLaneLocked (const juce::String& laneId, bool locked);
        void setLaneLocked (int laneType, bool locked);

        // Volume clamped to 0..1.5.
        void setLaneVolume (const juce::String& laneId, float volume);
        void setLaneVolume (int laneType, float volume);

        // The layer is clamped for processing and reconciled before it is stored.
        void setLaneSoundLayer (const juce::String& laneId, const SoundLayerState& layer);
        void setLaneSoundLayer (int laneType, const SoundLayerState& layer);

        // Only the Sub808 track takes them (clamped). One lock for the whole operation.
        void setSub808LaneSettings (const juce::String& laneId, const Sub808LaneSettings& settings);
        void setSub808LaneSettings (int laneType, const Sub808LaneSettings& settings);

        // Replaces the notes of an enabled, unlocked lane (clamped into the pattern) and takes its
        // baseline. One lock for the whole operation.
        void setLaneNotes (const juce::String& laneId, const std::vector<NoteEvent>& notes);

        // The same for the 808 edit list of the Sub808 lane; the by-type form ignores other types.
        void setSub808Notes (const juce::String& laneId, const std::vector<Sub808NoteEvent>& notes);
        void setSub808Notes (int laneType, const std::vector<Sub808NoteEvent>& notes);

        // Stores the layer into what the target resolves to in the live project; no playback rebuild,
        // the strips read the layers block by block.
        void setSoundLayerState (const SoundTargetDescriptor& target, const SoundLayerState& layer) override;

        // The sound module's target: the global layer, a lane or a track.
        SoundTargetDescriptor getSoundModuleTarget() const override;
        void setSoundModuleTarget (const SoundTargetDescriptor& target) override;

        // "key_root" (0..11) and "scale_mode" (0..2), written with host notification; the getters read
        // the parameters without the lock (0 when missing).
        void setKeyRoot (int keyRoot);
        void setScaleMode (int scaleMode);
        int getKeyRoot() const;
        int getScaleMode() const;

        // The Hat Accent density knob of the editor header (0..2) and its lock. Nothing else reads them
        // and they are not saved.
        void setHatAccentDensity (float density, bool locked);
        float getHatAccentDensity() const;
        bool isHatAccentDensityLocked() const;

        //==============================================================================
        // MIDI files for export and drag-and-drop [message thread]. The project is copied under the
        // lock; files are written and log lines appended after it is released. Every step is logged
        // in "drag.log".

        // A new temporary file of one lane (empty File for an unknown id or a custom lane, or when the
        // file could not be written) or of the whole pattern.
        juce::File createTemporaryLaneMidiFile (const juce::String& laneId) override;
        juce::File createTemporaryTrackMidiFile (int laneType);
        juce::File createTemporaryFullPatternMidiFile() override;

        // Writes to a file the user chose; an existing file is replaced only by a complete new one.
        bool exportLaneToFile (const juce::String& laneId, const juce::File& file) override;
        bool exportTrackToFile (int laneType, const juce::File& file);
        bool exportFullPatternToFile (const juce::File& file) override;

        // The processor's lines of the diagnostic log, and its path.
        void appendDragLogLine (const juce::String& message) const;
        juce::File dragLogFile() const;

        //==============================================================================
        // Audio analysis [message thread]. The panel's request, the analysis mode and the last result,
        // and the sample guidance derived from them that every generation hands to the engines. Each
        // operation takes the project lock itself; an analysis reads and analyses the file without it.

        SampleAnalysisRequest getSampleAnalysisRequest() const;
        void setSampleAnalysisRequest (const SampleAnalysisRequest& request);

        // 0 Off, 1 Analyze Only, 2 Generate From Sample, 3 Extract / Copy (stored as given). Modes 2 and
        // 3 make generation sample-aware and switch on the request's transcription stages.
        void setAnalysisMode (int mode);
        int getAnalysisMode() const;

        // Writes "sample_apply_mode" (unknown modes are Blend) and recomputes the guidance.
        void setSampleApplyMode (int mode);

        // The analysis amounts of the guidance, each clamped to 0..1.
        void setAnalysisSupportContrast (float value);
        void setAnalysisReactivity (float value);

        // The last analysis produced a valid result.
        bool hasAnalysisResult() const;

        SampleGuidance getSampleGuidance() const;
        StepEvidenceGrid getStepEvidence() const;
        StepEnergyAnalysis getLastLoopAnalysis() const;
        HostPositionSnapshot getHostPosition() const;

        // Analyses the request's source: only "Audio File" is available, any other source fails with
        // "Live input analysis is not available yet.".
        bool analyseRequestedSource (juce::String* error = nullptr);

        // Analyses the file at the tempo hint (the host's tempo, else the project's) and keeps the
        // result, valid or not. In "Extract / Copy" mode a valid result sets "bars" to hold the loop
        // and is extracted into the pattern at once. True when the result is valid; `error` receives
        // the reason of a failure.
        bool analyseAudioFile (const juce::String& filePath, juce::String* error = nullptr);

        // The analysis lines (mode, readiness, tempo, bars, amounts, apply mode and weights, evidence,
        // transcription, hints, copy bias, the last sample-apply report), after the "Last action" report.
        juce::String buildAnalysisSummary() const;

        //==============================================================================
        // Lane samples [message thread]. Files are listed, copied and decoded without the lock; the
        // lock is taken only to read the project and to swap the result in.

        // Lists and decodes the samples of the project's genre again; every track keeps its index.
        void rescanLaneSamples();

        bool importLaneSample (const juce::String& laneId, const juce::File& sampleFile, juce::String* error = nullptr) override;
        bool importLaneSample (int laneType, const juce::File& sampleFile, juce::String* error = nullptr);
        bool deleteSelectedLaneSample (const juce::String& laneId, juce::String* error = nullptr) override;
        bool deleteSelectedLaneSample (int laneType, juce::String* error = nullptr);
        juce::File getLaneSampleDirectory (const juce::String& laneId) override;
        juce::File getLaneSampleDirectory (int laneType);
        bool selectPreviousLaneSample (const juce::String& laneId);
        bool selectPreviousLaneSample (int laneType);
        bool selectNextLaneSample (const juce::String& laneId);
        bool selectNextLaneSample (int laneType);

        // The output spectrum for the display; analyses the blocks played since the last call. [any
        // thread but the audio thread]
        SpectrumSnapshot getSpectrumSnapshot() const noexcept;

    private:
        friend struct ProcessorTestAccess;

        static constexpr int maxPreviewNotes = 32; // the newest queued preview notes that are kept

        // Polls for the work that the audio thread asks for. The audio thread only sets atomic flags:
        // posting a message could allocate or block. [message thread]
        struct MessageThreadWork final : juce::Timer
        {
            explicit MessageThreadWork (DustgrooveGeneratorAudioProcessor& p)
                : owner (p)
            {
            }
            void timerCallback() override { owner.runMessageThreadWork(); }
            DustgrooveGeneratorAudioProcessor& owner;
        };

        // The raw values of the parameters that the processor reads, looked up once: looking them up
        // by ID builds strings, which the audio thread must not. Null for a missing parameter.
        struct RawParameterValues
        {
            explicit RawParameterValues (const juce::AudioProcessorValueTreeState& tree);

            const std::atomic<float>* bpm;
            const std::atomic<float>* syncDawTempo;
            const std::atomic<float>* swingPercent;
            const std::atomic<float>* velocityAmount;
            const std::atomic<float>* timingAmount;
            const std::atomic<float>* humanizeAmount;
            const std::atomic<float>* densityAmount;
            const std::atomic<float>* tempoInterpretation;
            const std::atomic<float>* bars;
            const std::atomic<float>* genre;
            const std::atomic<float>* keyRoot;
            const std::atomic<float>* scaleMode;
            const std::atomic<float>* dustgrooveSubstyle;
            const std::atomic<float>* rapSubstyle;
            const std::atomic<float>* trapSubstyle;
            const std::atomic<float>* drillSubstyle;
            const std::atomic<float>* seed;
            const std::atomic<float>* seedLock;
            const std::atomic<float>* masterVolume;
        };

        // Rescans when every one of the lane types has an empty slot. [message thread, lock not held]
        void rescanLaneSamplesWhenEmpty (std::initializer_list<int> laneTypes);

        // Generation steps [message thread]; the target is the working copy, not the live project.
        enum class GenerationAction
        {
            generate,
            mutate,
            regenerate
        };

        void runGeneration (GenerationAction action, std::optional<int> laneType);
        void runEngine (GenerationAction action, PatternProject& target, std::optional<int> laneType);
        bool applySampleAnalysis (PatternProject& target);
        void takeGrooveControls (PatternProject& target, const GenerationSettings& controls);

        // Analysis steps [message thread]. storeAnalysisResult keeps a finished analysis made in
        // `mode` (and extracts it in "Extract / Copy" mode); the caller does not hold the lock.
        // updateSampleGuidance needs the lock held.
        bool storeAnalysisResult (const SampleAnalysisRequest& request, SampleAnalysisResult result, int mode);
        void updateSampleGuidance();

        juce::String composeReport (const juce::String& actionName, const PatternProject& before, const PatternProject& after, std::optional<int> laneType) const;

        // The playback forms of a project, built on the message thread without the lock.
        struct PreparedPlayback
        {
            juce::MidiMessageSequence midiOut;
            std::vector<int> midiOutTicks;
            std::vector<PlaybackEvent> events;
            double sampleRate = 0.0;
        };

        // Makes every 808 line follow its drum notes, then builds the target's playback forms.
        static PreparedPlayback preparePlayback (PatternProject& target, double sampleRate);

        // Swaps prepared forms in (the caller holds the lock); rebuilds when the rate changed meanwhile.
        // `prepared` receives the old forms, to be freed after unlocking.
        void installPlayback (PreparedPlayback& prepared);

        // Swaps a prepared project in with the parameters' current settings and its prepared playback
        // forms, or forms built afresh when tempo or length moved meanwhile. The caller holds the lock;
        // `prepared` receives the old project, to be freed after unlocking.
        void installPreparedProject (PatternProject& prepared, PreparedPlayback& playback);

        // Editing helpers [message thread]. The lane type of a layout lane, looked up under the lock.
        std::optional<int> getRuntimeTrackType (const juce::String& laneId) const;

        // Runs the edit under the lock; when it reports a change, rebuilds the playback forms (when
        // asked) and counts the change.
        void editProject (bool rebuild, const std::function<bool (PatternProject&)>& edit);

        // The edit of the first track of the type, as above; nothing when there is no such track.
        void editFirstTrack (int laneType, bool rebuild, const std::function<void (LaneTrack&)>& edit);

        // A note-list replacement under one lock: the settings snapshot, the replacement on the lane
        // type the project gives, then that lane's baseline; nothing when no track has the type.
        void editLaneNotes (const std::function<std::optional<int> (const PatternProject&)>& laneTypeOf,
                            const std::function<void (PatternProject&, int)>& replace);

        void noteProjectChanged() noexcept { projectChangeCounter.fetch_add (1, std::memory_order_relaxed); }

        // Counts a change when the operation reports one (a sample operation that selected a sample).
        bool countedChange (bool changed) noexcept
        {
            if (changed)
                noteProjectChanged();
            return changed;
        }

        // Helpers for a caller that holds the lock.
        void rebuildPlaybackEvents(); // [message thread]
        void storeLaneBaseline (int laneType);
        void updatePlaybackStart();
        // The tempo the playback forms are timed at: the project's, or the host's own while Sync takes
        // it. retimePlayback times them at it and keeps it in playbackBpm, which every conversion of
        // ticks to samples then uses, so that the window and the events always share one tempo.
        double playbackTempo() const noexcept;
        void retimePlayback() noexcept;
        std::int64_t ticksToSamples (double ticks) const noexcept;
        double loopLengthTicks() const noexcept;
        std::int64_t loopLengthSamples() const noexcept;

        // Whether the groove amounts (swing, velocity, timing, humanize, density) of two settings differ
        // by more than a knob's resolution. [any thread]
        static bool grooveMacrosMoved (const GenerationSettings& a, const GenerationSettings& b) noexcept;

        // Block processing stages; all but the first run under the lock. [audio thread]
        void followHostTransport (const HostPositionSnapshot& host, const GenerationSettings& snapshot) noexcept;
        void applySettingsSnapshot (const GenerationSettings& snapshot) noexcept;
        BlockTransportInfo makeBlockTransport (const HostPositionSnapshot& host, const GenerationSettings& snapshot) const noexcept;
        // The window the block's MIDI plays: the host's while it plays and reports a position, else
        // the voices' own while the preview plays; remembers where the next block goes on.
        PatternWindow advancePatternWindow (const HostPositionSnapshot& host, int numSamples) noexcept;
        // From the play position, looping the loop range in loop-range playback.
        PatternWindow ownPatternWindow (int numSamples) const noexcept;
        PatternWindow followHostWindow (const HostPositionSnapshot& host, int numSamples) noexcept;
        bool loopRangePlaybackActive() const noexcept;
        bool voicesFollowHost (const PatternWindow& window) const noexcept;
        void playPreviewNotes() noexcept;
        void writeMidiOutput (juce::MidiBuffer& midi, const PatternWindow& window, int numSamples) noexcept;
        // Sends a note-off for every sounding note at the offset. A restart marks them, so that the
        // same notes started again at the block's start go one sample later.
        void closeSoundingMidiNotes (juce::MidiBuffer& midi, int offset, bool restart) noexcept;
        void scheduleVoices (const PatternWindow& window, int numSamples) noexcept;
        void triggerEvent (const PlaybackEvent& event, int offset, double lengthScale = 1.0) noexcept;
        bool needsStripPath() const noexcept;
        void renderBlock (juce::AudioBuffer<float>& buffer, bool useStrips, const BlockTransportInfo& transport) noexcept;
        void renderFastPath (juce::AudioBuffer<float>& buffer) noexcept;
        void renderStripPath (juce::AudioBuffer<float>& buffer, const BlockTransportInfo& transport) noexcept;
        BlockTransportInfo transportAtOffset (const BlockTransportInfo& transport, int offset) const noexcept;
        void applyMasterVolume (juce::AudioBuffer<float>& buffer) const noexcept;

        void runMessageThreadWork();

        //==============================================================================
        mutable std::mutex projectMutex;
        PatternProject project; // [locked]

        DustgrooveEngine dustgrooveEngine;
        DrillEngine drillEngine;
        RapEngine rapEngine;
        TrapEngine trapEngine;

    public:
        juce::AudioProcessorValueTreeState parameters; // any thread (atomic raw values)

    private:
        const RawParameterValues rawParameters { parameters };
        juce::MidiMessageSequence midiOutSequence; // [locked] time stamps in samples from the loop start
        std::vector<int> midiOutTicks; // [locked] the tick of each event of midiOutSequence
        HostPositionSnapshot hostPosition; // [locked]
        DrumVoicePool voicePool; // [locked]
        LaneSampleLibrary sampleLibrary; // [message thread]; swapped under the lock
        LaneSampleBank sampleBank; // [locked]
        LaneSampleOperations sampleOperations { sampleLibrary, sampleBank, project, projectMutex }; // [message thread]
        std::array<juce::AudioBuffer<float>, laneTypeCount> laneBuffers; // [audio thread] sized in prepareToPlay
        std::array<ChannelStripState, laneTypeCount> laneStrips; // [locked] one per lane type, prepared in prepareToPlay
        ChannelStripState masterStrip; // [locked] shapes the summed output with the global layer
        std::vector<PlaybackEvent> playbackEvents; // [locked] rebuilt on the message thread only
        double playbackBpm = 90.0; // [locked] the tempo playbackEvents and midiOutSequence are timed at
        std::vector<PreviewNoteRequest> previewNoteQueue; // [locked] capacity reserved at construction
        bool previewPlaying = false; // [locked]
        std::int64_t playPosition = 0; // [locked] samples; 64-bit so hours of play never overflow
        bool playWithHost = false; // [locked]
        bool hostWasPlaying = false; // [locked]
        double currentSampleRate = 44100.0; // [locked]
        std::int64_t renderedSamples = 0; // [locked]
        int cachedGenre = -1; // [message thread]
        std::array<int, 4> cachedSubstyleIndices { -1, -1, -1, -1 }; // [message thread] first genre, Rap, Trap, Drill
        SampleGuidance sampleGuidance; // [locked]
        float hatAccentDensity = 1.0f; // [locked] 0..2
        bool hatAccentDensityLocked = false; // [locked]
        std::atomic<std::uint64_t> projectChangeCounter { 0 }; // any thread

        // The last audio analysis and how generation uses it [message thread; written under the lock].
        SampleAnalysisRequest sampleAnalysisRequest;
        SampleAnalysisResult lastAnalysis;
        int analysisMode = 0; // 0 Off, 1 Analyze Only, 2 Generate From Sample, 3 Extract / Copy
        bool sampleAware = false; // analysisMode is 2 or 3
        bool analysisReady = false; // lastAnalysis is valid
        juce::String sampleApplyReport; // what the last post-generation pass did

        LockHoldProbe* lockHoldProbe = nullptr; // [message thread] set by the benchmark only
        OutputSpectrumAnalyser spectrumAnalyser; // blocks queued on the audio thread; its snapshot any other thread

        // Where the previous block's window ended [audio thread]: the next block continues from there
        // while the host's motion agrees with it (HostMotion).
        bool windowWasRunning = false;
        bool windowFollowedHost = false;
        double windowNextStart = 0.0; // ticks while following the host, else samples; inside the loop while it loops
        bool windowWrapPending = false; // the previous window ended on the loop end
        bool windowWrapped = false; // the previous window went back to the loop start
        double windowBpm = 0.0;
        int previousBlockSamples = 0;
        HostMotion hostMotion; // where the playing host is and how fast it moves

        // MIDI output bookkeeping [audio thread]: which notes were sent on and not yet off, and which
        // the current block closed, so stops, jumps and loop changes close every sounding note.
        std::array<std::uint16_t, 128> soundingMidiNotes {};
        std::array<bool, 128> closedInThisBlock {};
        // Where each note's last note-on and note-off went in the block (of the count midiBlock), or -1.
        struct SentOffsets
        {
            std::uint32_t block = 0;
            int on = -1;
            int off = -1;
        };

        std::array<SentOffsets, 128> noteOffsets {};
        std::uint32_t midiBlock = 0;
        std::array<bool, 128> pendingNoteOffs {}; // note-offs that go out at the next block's start
        bool anyPendingNoteOffs = false;
        int midiBars = 0;
        std::uint32_t midiPlaybackVersion = 0;
        std::uint32_t playbackVersion = 0; // [locked] advanced by every rebuild
        int laneBufferCapacity = 0; // [audio thread] samples the lane buffers hold without growing

        // Work posted by the audio thread to the message thread.
        std::atomic<bool> rescanRequested { false };
        std::atomic<bool> performanceBaseRequested { false };
        std::atomic<bool> reshapeRequested { false };
        std::atomic<bool> barsChangeRequested { false };
        MessageThreadWork messageThreadWork { *this };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DustgrooveGeneratorAudioProcessor)
    };
} // namespace dsg
