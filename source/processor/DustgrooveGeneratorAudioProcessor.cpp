#include "processor/DustgrooveGeneratorAudioProcessor.h"

#include "generation/SubstyleCatalogue.h"
#include "io/DragLog.h"
#include "processor/HostState.h"
#include "processor/ParameterIds.h"
#include "processor/ParameterLayout.h"
#include "ui/compact/Vst3SafeHeaderEditor.h"
#include "ui/full/FullEditor.h"

#include <algorithm>

// The processor's construction, lifecycle, buses, parameters and state entry points. Its other
// concerns live in ProcessorAudioThread.cpp, ProcessorPlayback.cpp, ProcessorGeneration.cpp,
// ProcessorEditing.cpp, ProcessorSamples.cpp and ProcessorAnalysis.cpp.
namespace dsg
{
    namespace
    {
        constexpr int fallbackBlockSize = 1024;
        constexpr float maxLaneVolume = 1.5f;
        constexpr int messageThreadWorkIntervalMs = 25;
    } // namespace

    DustgrooveGeneratorAudioProcessor::RawParameterValues::RawParameterValues (const juce::AudioProcessorValueTreeState& tree)
        : bpm (tree.getRawParameterValue (ParamIDs::bpm))
        , syncDawTempo (tree.getRawParameterValue (ParamIDs::syncDawTempo))
        , swingPercent (tree.getRawParameterValue (ParamIDs::swingPercent))
        , velocityAmount (tree.getRawParameterValue (ParamIDs::velocityAmount))
        , timingAmount (tree.getRawParameterValue (ParamIDs::timingAmount))
        , humanizeAmount (tree.getRawParameterValue (ParamIDs::humanizeAmount))
        , densityAmount (tree.getRawParameterValue (ParamIDs::densityAmount))
        , tempoInterpretation (tree.getRawParameterValue (ParamIDs::tempoInterpretation))
        , bars (tree.getRawParameterValue (ParamIDs::bars))
        , genre (tree.getRawParameterValue (ParamIDs::genre))
        , keyRoot (tree.getRawParameterValue (ParamIDs::keyRoot))
        , scaleMode (tree.getRawParameterValue (ParamIDs::scaleMode))
        , dustgrooveSubstyle (tree.getRawParameterValue (ParamIDs::dustgrooveSubstyle))
        , rapSubstyle (tree.getRawParameterValue (ParamIDs::rapSubstyle))
        , trapSubstyle (tree.getRawParameterValue (ParamIDs::trapSubstyle))
        , drillSubstyle (tree.getRawParameterValue (ParamIDs::drillSubstyle))
        , seed (tree.getRawParameterValue (ParamIDs::seed))
        , seedLock (tree.getRawParameterValue (ParamIDs::seedLock))
        , masterVolume (tree.getRawParameterValue (ParamIDs::masterVolume))
    {
    }

    DustgrooveGeneratorAudioProcessor::DustgrooveGeneratorAudioProcessor()
        : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
        , project (makeDefaultPatternProject())
        , parameters (*this, nullptr, ParamIDs::parameterTreeType, createParameterLayout())
    {
        previewNoteQueue.reserve (maxPreviewNotes + 1);

        // Every track takes its slot's first sample; the stored indices are not consulted here. The
        // bank is decoded for the genre parameter, which then counts as seen, so that the first
        // genre sync below does not decode the same folders a second time.
        cachedGenre = readIntParameter (rawParameters.genre, 0);
        sampleLibrary.genre = toGenreCode (cachedGenre);
        sampleLibrary.rescan();
        sampleBank.load (sampleLibrary);
        {
            const std::lock_guard<std::mutex> lock (projectMutex);

            for (auto& track : project.tracks)
                takeSlotSelection (track, sampleBank);
        }

        syncGenreSubstyle (true);
        spectrumAnalyser.reset();
        generatePattern();

        messageThreadWork.startTimer (messageThreadWorkIntervalMs);
    }

    DustgrooveGeneratorAudioProcessor::~DustgrooveGeneratorAudioProcessor()
    {
        messageThreadWork.stopTimer();
    }

    //==============================================================================
    void DustgrooveGeneratorAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
    {
        // Voices at pitch 1 play copies of the lane samples made for the new rate, here before the
        // lock is taken for the reset; the replaced buffers are dropped after it is released.
        LaneSampleBank::SessionRateChange sessionSamples;
        {
            const std::lock_guard<std::mutex> lock (projectMutex);
            sessionSamples = sampleBank.beginSessionRateChange (DrumVoicePool::sessionRateFor (sampleRate));
        }
        LaneSampleBank::prepareSessionRateChange (sessionSamples);

        // The lock keeps message-thread operations (preview start, rebuilds) off the state reset here.
        const std::lock_guard<std::mutex> lock (projectMutex);

        renderedSamples = 0;
        playPosition = 0;
        currentSampleRate = sampleRate;
        voicePool.prepare (sampleRate);
        sampleBank.installSessionRateChange (sessionSamples);
        spectrumAnalyser.reset();

        // Lane buffers hold a whole block; longer host blocks are rendered in pieces of this size.
        laneBufferCapacity = samplesPerBlock > 0 ? samplesPerBlock : fallbackBlockSize;
        const auto channels = std::max (getTotalNumOutputChannels(), 1);

        for (auto& laneBuffer : laneBuffers)
            laneBuffer.setSize (channels, laneBufferCapacity, false, true, false);

        const juce::dsp::ProcessSpec stripSpec { sampleRate, (juce::uint32) laneBufferCapacity, (juce::uint32) channels };

        for (auto& strip : laneStrips)
            prepareChannelStrip (strip, stripSpec);

        prepareChannelStrip (masterStrip, stripSpec);

        // The first block after starts afresh; it sends the note-offs of the notes that were sounding
        // when the host stopped processing, so no host is left holding one.
        windowWasRunning = false;

        // The events are in samples: follow the new rate.
        retimePlayback();
    }

    void DustgrooveGeneratorAudioProcessor::releaseResources()
    {
        const std::lock_guard<std::mutex> lock (projectMutex);
        previewPlaying = false;
        playPosition = 0;

        // A host that still plays when processing resumes starts playback again, as at a start.
        hostWasPlaying = false;
        previewNoteQueue.clear();
        voicePool.reset();
        spectrumAnalyser.reset();

        for (auto& strip : laneStrips)
            resetChannelStrip (strip);

        resetChannelStrip (masterStrip);
    }

    bool DustgrooveGeneratorAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
    {
        return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
    }

    juce::AudioProcessorEditor* DustgrooveGeneratorAudioProcessor::createEditor()
    {
        // VST3 hosts get the compact editor; every other wrapper (the Standalone app) the full one.
        if (wrapperType == wrapperType_VST3)
            return new Vst3SafeHeaderEditor (*this);

        return new DustGGeneratorAudioProcessorEditor (*this);
    }

    void DustgrooveGeneratorAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
    {
        auto state = HostState::makeStateTree (parameters.copyState());

        // Under the lock the live project gets its missing performance bases and is copied; the tree is
        // written from the copy after unlocking, so the audio thread waits for a copy only.
        PatternProject saved;
        bool savedPlayWithHost = false;
        {
            const std::lock_guard<std::mutex> lock (projectMutex);
            project.ensurePerformanceBase (readSettingsSnapshot (hostPosition));
            saved = project;
            savedPlayWithHost = playWithHost;
        }

        HostState::writePlayWithHost (state, savedPlayWithHost);
        HostState::writeProjectIntoStateTree (state, saved);
        HostState::writeEnvelope (state, destData);
    }

    void DustgrooveGeneratorAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
    {
        // Unusable data changes nothing: parameters and project stay as they are, and the log says why.
        juce::String problem;
        const auto state = HostState::readEnvelope (data, sizeInBytes, &problem);

        if (! state.isValid())
        {
            appendLogLine (processorLogTag, "host state not restored: " + problem + ".");
            return;
        }

        parameters.replaceState (state);

        // The restored genre and substyles count as seen, so the next sync keeps the restored groove.
        const auto selection = HostState::readGenreSelection (parameters);
        cachedGenre = selection.genre;
        cachedSubstyleIndices = selection.substyleIndices;

        // The project is read and repaired, the lane samples listed and decoded and the playback forms
        // built before the lock is taken; under it the results are only swapped in.
        HostPositionSnapshot host;
        double sampleRate = 0.0;
        {
            const std::lock_guard<std::mutex> lock (projectMutex);
            host = hostPosition;
            sampleRate = currentSampleRate;
        }

        auto restored = HostState::loadProjectFromStateTree (state, readSettingsSnapshot (host));
        auto rescan = sampleOperations.prepareRescan (restored.settings.genre);
        auto playback = preparePlayback (restored, sampleRate);
        const auto restoredPlayWithHost = HostState::readPlayWithHost (state);

        {
            const std::lock_guard<std::mutex> lock (projectMutex);
            installPreparedProject (restored, playback);
            sampleOperations.installRescan (rescan);
            playWithHost = restoredPlayWithHost;
        }

        // The previous project, the old playback forms and the retired samples are released here,
        // outside the lock.
    }

    //==============================================================================
    void DustgrooveGeneratorAudioProcessor::setParameterValue (const juce::String& id, float plainValue)
    {
        auto* parameter = parameters.getParameter (id);
        if (parameter == nullptr)
            return;

        const auto& range = parameter->getNormalisableRange();
        const auto normalised = range.convertTo0to1 (range.snapToLegalValue (plainValue));

        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (normalised);
        parameter->endChangeGesture();
    }

    bool DustgrooveGeneratorAudioProcessor::isBpmLocked() const
    {
        return readBoolParameter (parameters, ParamIDs::bpmLock, false);
    }

    int DustgrooveGeneratorAudioProcessor::readSampleApplyMode() const
    {
        constexpr int blend = 1;
        const auto mode = readIntParameter (parameters, ParamIDs::sampleApplyMode, blend);
        return (mode == 0 || mode == 2 || mode == 3) ? mode : blend;
    }

    GenerationSettings DustgrooveGeneratorAudioProcessor::readSettingsSnapshot (const HostPositionSnapshot& host) const
    {
        const auto& p = rawParameters;
        GenerationSettings s;
        s.syncDawTempo = readBoolParameter (p.syncDawTempo, false);
        s.bpm = readRawParameter (p.bpm, 90.0f);

        // The host's tempo is taken as it is, also outside the parameter's range.
        if (s.syncDawTempo && host.hasBpm && host.bpm > 0.0)
            s.bpm = (float) host.bpm;

        s.swingPercent = readRawParameter (p.swingPercent, 56.0f);
        s.velocityAmount = readRawParameter (p.velocityAmount, 0.5f);
        s.timingAmount = readRawParameter (p.timingAmount, 0.4f);
        s.humanizeAmount = readRawParameter (p.humanizeAmount, 0.3f);
        s.densityAmount = readRawParameter (p.densityAmount, 0.5f);
        s.tempoInterpretation = readIntParameter (p.tempoInterpretation, 0);
        s.bars = p.bars != nullptr ? choiceIndexToBars (readIntParameter (p.bars, 1)) : 2;
        s.genre = toGenreCode (readIntParameter (p.genre, 0));
        s.keyRoot = readIntParameter (p.keyRoot, 0);
        s.scaleMode = readIntParameter (p.scaleMode, 0);
        s.dustgrooveSubstyle = readIntParameter (p.dustgrooveSubstyle, 0);
        s.rapSubstyle = readIntParameter (p.rapSubstyle, 0);
        s.trapSubstyle = readIntParameter (p.trapSubstyle, 0);
        s.drillSubstyle = readIntParameter (p.drillSubstyle, 0);
        s.seed = readIntParameter (p.seed, 1);
        s.seedLock = readBoolParameter (p.seedLock, false);
        return s;
    }

    void DustgrooveGeneratorAudioProcessor::syncGenreSubstyle (bool force)
    {
        const auto& p = rawParameters;
        const auto genreValue = readIntParameter (p.genre, 0);
        const std::array<int, 4> substyles { readIntParameter (p.dustgrooveSubstyle, 0),
                                             readIntParameter (p.rapSubstyle, 0),
                                             readIntParameter (p.trapSubstyle, 0),
                                             readIntParameter (p.drillSubstyle, 0) };

        if (! force && genreValue == cachedGenre && substyles == cachedSubstyleIndices)
            return;

        const auto previousGenre = cachedGenre;
        const auto genre = toGenreCode (genreValue);
        const auto& definition = getSubstyle (genre, substyles[(size_t) genre]);

        // Parameter writes notify the host and the editors; they happen before the lock is taken.
        setParameterValue (ParamIDs::swingPercent, definition.swingPercent);
        setParameterValue (ParamIDs::velocityAmount, definition.velocityAmount);
        setParameterValue (ParamIDs::timingAmount, definition.timingAmount);
        setParameterValue (ParamIDs::humanizeAmount, definition.humanizeAmount);
        setParameterValue (ParamIDs::densityAmount, definition.densityAmount);

        // A new genre brings its own lane samples; they are decoded before the lock is taken.
        std::optional<LaneSampleRescan> rescan;
        if (genreValue != previousGenre)
            rescan = sampleOperations.prepareRescan (genre);

        {
            const std::lock_guard<std::mutex> lock (projectMutex);
            project.settings = readSettingsSnapshot (hostPosition);

            if (rescan.has_value())
                sampleOperations.installRescan (*rescan);

            for (auto& track : project.tracks)
            {
                const auto& profile = laneProfileForKind (definition, track.type);
                track.enabled = profile.enabled;
                track.laneVolume = std::clamp (profile.volume, 0.0f, maxLaneVolume);
            }

            rebuildPlaybackEvents();
            noteProjectChanged();
        }

        cachedGenre = genreValue;
        cachedSubstyleIndices = substyles;
    }
} // namespace dsg

// The factory function the plug-in wrappers call.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new dsg::DustgrooveGeneratorAudioProcessor();
}
