#pragma once

#include "processor/BlockDriver.h"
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
            return p.hostMotion.speed();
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
