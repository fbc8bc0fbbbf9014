#include "processor/DustgrooveGeneratorAudioProcessor.h"

#include "generation/GenreEngine.h"
#include "generation/PerformanceAdaptation.h"
#include "generation/PerformanceBaselines.h"
#include "generation/SubstyleCatalogue.h"
#include "generation/TempoChoice.h"
#include "io/MidiFileExport.h"
#include "processor/GenerationReport.h"
#include "processor/HostState.h"
#include "processor/ParameterIds.h"
#include "processor/ParameterLayout.h"
#include "processor/PostGenerationPass.h"
#include "processor/SampleApplyStandIn.h"
#include "processor/StripActivityStandIn.h"

#include <algorithm>
#include <cmath>

namespace dsg
{
    namespace
    {
        constexpr int fallbackBlockSize = 1024;
        constexpr int maxPreviewNotes = 32;
        constexpr float maxLaneVolume = 1.5f;
        constexpr float maxMasterVolume = 1.5f;
        constexpr float softClipDrive = 0.85f;
        constexpr int midiReserveBytes = 8192; // room for a dense block of events plus a full flush
        constexpr int midiChannel = 1;
        constexpr int messageThreadWorkIntervalMs = 25;
        constexpr int seedMin = 1;
        constexpr int seedMax = 999999;
        constexpr float tempoWriteTolerance = 0.05f; // a chosen tempo closer than this to "bpm" is not written

        // Groove and tempo moves smaller than these do not count as moves.
        constexpr float swingTolerance = 0.05f;
        constexpr float amountTolerance = 0.005f;
        constexpr float tempoTolerance = 0.01f;

        // A host position within this many samples of where the previous block ended is taken as
        // continuous playback (the quarter-note position is rounded to samples).
        constexpr std::int64_t hostJitterSamples = 2;

        std::int64_t positiveModulo (std::int64_t value, std::int64_t divisor) noexcept
        {
            const auto r = value % divisor;
            return r < 0 ? r + divisor : r;
        }

        float pitchRatioForLaneNote (int laneType, int note) noexcept
        {
            const auto* info = getLaneTypeInfo (laneType);
            const auto defaultNote = info != nullptr ? info->defaultMidiNote : 36;
            return std::pow (2.0f, (float) (std::clamp (note, 0, 127) - defaultNote) / 12.0f);
        }

        // The first event of a sequence sorted by time whose time is at or after `time`.
        juce::MidiMessageSequence::MidiEventHolder* const* firstMidiEventAtOrAfter (const juce::MidiMessageSequence& sequence, std::int64_t time) noexcept
        {
            return std::lower_bound (sequence.begin(), sequence.end(), time, [] (const juce::MidiMessageSequence::MidiEventHolder* e, std::int64_t t)
                                     { return (std::int64_t) e->message.getTimeStamp() < t; });
        }

        // True when some lane has notes or a baseline but no stored settings, so that
        // PatternProject::ensurePerformanceBase would change it. Allocates nothing.
        bool lacksPerformanceBase (const PatternProject& project) noexcept
        {
            for (const auto& track : project.tracks)
            {
                const auto hasNotes = track.type == LaneType::Sub808 ? ! track.sub808Notes.empty() || ! track.sub808BaseNotes.empty()
                                                                     : ! track.notes.empty() || ! track.baseNotes.empty();
                if (hasNotes && ! track.hasPerformanceBase)
                    return true;
            }

            return false;
        }

        // The engines' style step may reset the tracks' sample choice, but the bank's selection is what
        // plays and what a rescan restores: every track names it again.
        void takeBankSelections (PatternProject& project, const LaneSampleBank& bank)
        {
            for (auto& track : project.tracks)
                takeSlotSelection (track, bank);
        }

        // An 808 line follows its drum notes whenever it has any.
        void follow808LinesFromDrumNotes (PatternProject& project)
        {
            for (auto& track : project.tracks)
                if (track.type == LaneType::Sub808 && ! track.notes.empty())
                    track.sub808Notes = toSub808Notes (track.notes);
        }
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

        // Every track takes its slot's first sample; the stored indices are not consulted here.
        sampleLibrary.genre = project.settings.genre;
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
        // The lock keeps message-thread operations (preview start, rebuilds) off the state reset here.
        const std::lock_guard<std::mutex> lock (projectMutex);

        renderedSamples = 0;
        playPosition = 0;
        currentSampleRate = sampleRate;
        voicePool.prepare (sampleRate);
        spectrumAnalyser.reset();

        // Lane buffers hold a whole block; longer host blocks are rendered in pieces of this size.
        laneBufferCapacity = samplesPerBlock > 0 ? samplesPerBlock : fallbackBlockSize;
        const auto channels = std::max (getTotalNumOutputChannels(), 1);

        for (auto& laneBuffer : laneBuffers)
            laneBuffer.setSize (channels, laneBufferCapacity, false, true, false);

        soundingMidiNotes.fill (0);
        midiWasRunning = false;

        // The events are in samples: follow the new rate.
        retimePlayback();
    }

    void DustgrooveGeneratorAudioProcessor::releaseResources()
    {
        const std::lock_guard<std::mutex> lock (projectMutex);
        previewPlaying = false;
        playPosition = 0;
        previewNoteQueue.clear();
        voicePool.reset();
        spectrumAnalyser.reset();
    }

    bool DustgrooveGeneratorAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
    {
        return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
    }

    juce::AudioProcessorEditor* DustgrooveGeneratorAudioProcessor::createEditor()
    {
        return new juce::GenericAudioProcessorEditor (*this);
    }

    void DustgrooveGeneratorAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
    {
        auto state = HostState::makeStateTree (parameters.copyState());

        // Under the lock the live project gets its missing performance bases and is copied; the tree is
        // written from the copy after unlocking, so the audio thread waits for a copy only.
        PatternProject saved;
        {
            const std::lock_guard<std::mutex> lock (projectMutex);
            project.ensurePerformanceBase (readSettingsSnapshot (hostPosition));
            saved = project;
        }

        HostState::writeProjectIntoStateTree (state, saved);
        HostState::writeEnvelope (state, destData);
    }

    void DustgrooveGeneratorAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
    {
        // Unusable data changes nothing: parameters and project stay as they are.
        const auto state = HostState::readEnvelope (data, sizeInBytes);

        if (! state.isValid())
            return;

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
        const auto preparedTiming = std::pair (restored.settings.bpm, restored.settings.bars);

        {
            const std::lock_guard<std::mutex> lock (projectMutex);
            std::swap (project, restored);
            sampleOperations.installRescan (rescan);
            project.settings = readSettingsSnapshot (hostPosition);

            // A tempo or length that moved meanwhile needs forms built for it.
            if (std::pair (project.settings.bpm, project.settings.bars) == preparedTiming)
                installPlayback (playback);
            else
                rebuildPlaybackEvents();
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
        }

        cachedGenre = genreValue;
        cachedSubstyleIndices = substyles;
    }

    //==============================================================================
    void DustgrooveGeneratorAudioProcessor::generatePattern()
    {
        runGeneration (GenerationAction::generate, std::nullopt);
    }

    void DustgrooveGeneratorAudioProcessor::mutatePattern()
    {
        runGeneration (GenerationAction::mutate, std::nullopt);
    }

    void DustgrooveGeneratorAudioProcessor::regenerateLane (int laneType)
    {
        runGeneration (GenerationAction::regenerate, laneType);
    }

    void DustgrooveGeneratorAudioProcessor::regenerateLaneById (const juce::String& laneId)
    {
        std::optional<int> laneType;
        {
            const ProbedLockGuard lock (projectMutex, lockHoldProbe);
            laneType = project.getRuntimeTrackType (laneId);
        }

        if (laneType.has_value())
            regenerateLane (*laneType);
    }

    void DustgrooveGeneratorAudioProcessor::advanceSeed (std::optional<int> step)
    {
        if (readBoolParameter (rawParameters.seedLock, false))
            return;

        const auto current = rawParameters.seed != nullptr ? std::clamp (readIntParameter (rawParameters.seed, seedMin), seedMin, seedMax) : seedMin;

        // Lane regeneration moves the seed by 3 * type + 7 in all (the +1 below included).
        const auto offset = step.has_value() ? 3 * (std::int64_t) *step + 6 : 0;
        const auto r = ((std::int64_t) current + offset) % seedMax;
        setParameterValue (ParamIDs::seed, (float) (r >= 0 ? r + 1 : seedMin));
    }

    void DustgrooveGeneratorAudioProcessor::setSeed (int seed)
    {
        setParameterValue (ParamIDs::seed, (float) std::clamp (seed, seedMin, seedMax));
    }

    void DustgrooveGeneratorAudioProcessor::runGeneration (GenerationAction action, std::optional<int> laneType)
    {
        advanceSeed (action == GenerationAction::regenerate ? laneType : std::nullopt);

        // The lock is held only to copy the project and, at the end, to swap the result in. Every other
        // writer of the project but the audio thread's settings refresh runs on this thread, so nothing
        // is lost by working on a copy; the engine may read the Style Lab library meanwhile.
        PatternProject before;
        HostPositionSnapshot host;
        SampleGuidance guidance;
        double sampleRate = 0.0;
        {
            const ProbedLockGuard lock (projectMutex, lockHoldProbe);
            before = project;
            host = hostPosition;
            guidance = sampleGuidance;
            sampleRate = currentSampleRate;
        }

        auto settings = readSettingsSnapshot (host);

        if (action == GenerationAction::generate)
        {
            const auto hostTempo = host.hasBpm ? std::optional<double> (host.bpm) : std::nullopt;
            const auto tempo = resolveBpm (settings, settings.bpm, isBpmLocked(), hostTempo);

            if (std::abs (tempo - settings.bpm) > tempoWriteTolerance)
                setParameterValue (ParamIDs::bpm, tempo);

            settings.bpm = tempo;
        }

        auto work = before;
        work.settings = settings;
        work.sampleGuidance = guidance;

        runEngine (action, work, laneType);
        takeBankSelections (work, sampleBank); // the bank changes only on this thread
        applySampleAnalysis (work);
        followRewrittenSub808Lines (before, work);

        const auto* actionName = action == GenerationAction::generate ? "Generate Pattern"
                                 : action == GenerationAction::mutate ? "Mutate Pattern"
                                                                      : "Regenerate Variation";
        work.lastActionReport = composeReport (actionName, before, work, action == GenerationAction::regenerate ? laneType : std::nullopt);
        ++work.generationCounter;

        // With no samples listed for any lane the folders are read again before the rotation; the bank
        // changes only on this thread, so it can be asked without the lock.
        std::optional<LaneSampleRescan> rescan;

        if (action == GenerationAction::generate && ! anyTrackHasLaneSamples (work, sampleBank))
            rescan = sampleOperations.prepareRescan (work.settings.genre);

        auto playback = preparePlayback (work, sampleRate);

        {
            const ProbedLockGuard lock (projectMutex, lockHoldProbe);
            std::swap (project, work);

            if (action == GenerationAction::generate)
            {
                if (rescan.has_value())
                    sampleOperations.installRescan (*rescan);

                rotateLaneSamples (before, project, sampleBank);
            }

            installPlayback (playback);
        }

        // The replaced project, the old playback forms and any retired sample buffers are freed here,
        // after unlocking.
    }

    void DustgrooveGeneratorAudioProcessor::runEngine (GenerationAction action, PatternProject& target, std::optional<int> laneType)
    {
        const auto type = laneType.value_or (LaneType::HiHat);

        switch (target.settings.genre)
        {
            case genreRap:
                if (action == GenerationAction::generate)
                    rapEngine.generate (target);
                else if (action == GenerationAction::mutate)
                    rapEngine.mutate (target);
                else
                    rapEngine.regenerateLaneVariation (target, type);
                break;

            case genreTrap:
                if (action == GenerationAction::generate)
                    trapEngine.generate (target);
                else if (action == GenerationAction::mutate)
                    trapEngine.mutate (target);
                else
                    trapEngine.regenerateLaneVariation (target, type);
                break;

            case genreDrill:
                // Drill has no mutation: Mutate regenerates its six lanes, a lane regeneration its lane group.
                if (action == GenerationAction::generate)
                    drillEngine.generate (target);
                else if (action == GenerationAction::mutate)
                    drillEngine.generateLanes (target, { LaneType::HiHat, LaneType::HatFX, LaneType::Snare, LaneType::ClapGhost, LaneType::Kick, LaneType::Sub808 }, drillMutateSalt);
                else
                    drillEngine.generateLanes (target, drillLaneGroup (type), drillRegenerateSalt);
                break;

            default:
                if (action == GenerationAction::generate)
                    dustgrooveEngine.generate (target);
                else if (action == GenerationAction::mutate)
                    dustgrooveEngine.mutate (target);
                else
                    dustgrooveEngine.regenerateLaneVariation (target, type);
                break;
        }
    }

    bool DustgrooveGeneratorAudioProcessor::extractPatternFromSample()
    {
        if (! analysisReady)
            return false;

        const auto copyLanes = standin::buildSampleCopyLanes (lastAnalysis);

        if (copyLanes.empty())
            return false;

        PatternProject before;
        HostPositionSnapshot host;
        double sampleRate = 0.0;
        {
            const ProbedLockGuard lock (projectMutex, lockHoldProbe);
            before = project;
            host = hostPosition;
            sampleRate = currentSampleRate;
        }

        auto work = before;
        work.settings = readSettingsSnapshot (host);

        if (copyLanes.bars > 0)
            work.setBars (copyLanes.bars);

        work.sampleGuidance = sampleGuidance;

        // The engine's pattern is the base the sample is mixed into, unless the sample is copied as it is.
        if (! sampleGuidance.applyWeights.exact)
        {
            runEngine (GenerationAction::generate, work, std::nullopt);
            takeBankSelections (work, sampleBank);
        }

        const auto applied = applySampleAnalysis (work);
        followRewrittenSub808Lines (before, work);

        if (applied)
        {
            work.sampleGuidance = sampleGuidance;
            work.phraseLengthBars = std::max (1, copyLanes.bars);
            work.phraseRoleSummary = sampleGuidance.applyWeights.exact ? "sample_exact_copy" : "sample_blend";

            if (! copyLanes.boundaries.empty())
                work.phraseRoleSummary << " | boundaries " << (int) copyLanes.boundaries.size();

            work.lastActionReport = composeReport ("Extract From Sample", before, work, std::nullopt);
            ++work.generationCounter;
        }

        // A failed apply still keeps the new settings, bar count and engine pattern; the playback is
        // rebuilt in both cases so that what plays is what the project holds.
        auto playback = preparePlayback (work, sampleRate);
        {
            const ProbedLockGuard lock (projectMutex, lockHoldProbe);
            std::swap (project, work);
            installPlayback (playback);
        }

        return applied;
    }

    bool DustgrooveGeneratorAudioProcessor::applySampleAnalysis (PatternProject& target)
    {
        sampleApplyReport.clear();

        if (! analysisReady || ! (analysisMode == 2 || analysisMode == 3))
            return false;

        const auto header = describeSampleApply (sampleGuidance);
        const auto copyLanes = standin::buildSampleCopyLanes (lastAnalysis);

        if (copyLanes.empty())
        {
            sampleApplyReport = header + "\nSample apply result: no extracted drum or bass pattern was available.";
            return false;
        }

        auto result = standin::applySampleResult (target, copyLanes, sampleGuidance.applyWeights);

        if (result.changedLaneTypes.empty())
        {
            sampleApplyReport = header + "\nSample apply result: current lanes already matched the extracted pattern.";
            return false;
        }

        sampleApplyReport = header + "\n" + finishSampleApply (target, sampleGuidance.applyWeights.exact, result);
        return true;
    }

    juce::String DustgrooveGeneratorAudioProcessor::composeReport (const juce::String& actionName,
                                                                    const PatternProject& before,
                                                                    const PatternProject& after,
                                                                    std::optional<int> laneType) const
    {
        auto report = buildLastActionReport (actionName, before, after, laneType, sampleAware, analysisReady);

        if (sampleApplyReport.isNotEmpty())
            report << "\n" << sampleApplyReport;

        return report;
    }

    //==============================================================================
    PatternProject DustgrooveGeneratorAudioProcessor::getProjectSnapshot() const
    {
        const std::lock_guard<std::mutex> lock (projectMutex);
        return project;
    }

    void DustgrooveGeneratorAudioProcessor::startPreview()
    {
        rescanLaneSamplesWhenEmpty ({ LaneType::HiHat, LaneType::Snare, LaneType::Kick });

        const std::lock_guard<std::mutex> lock (projectMutex);
        rebuildPlaybackEvents();
        previewPlaying = true;
        updatePlaybackStart();
        voicePool.reset();
    }

    void DustgrooveGeneratorAudioProcessor::stopPreview()
    {
        const std::lock_guard<std::mutex> lock (projectMutex);
        previewPlaying = false;
        voicePool.reset();
    }

    bool DustgrooveGeneratorAudioProcessor::isPreviewPlaying() const
    {
        const std::lock_guard<std::mutex> lock (projectMutex);
        return previewPlaying;
    }

    void DustgrooveGeneratorAudioProcessor::setPlayWithHost (bool shouldFollowHost)
    {
        const std::lock_guard<std::mutex> lock (projectMutex);
        playWithHost = shouldFollowHost;
    }

    bool DustgrooveGeneratorAudioProcessor::isPlayWithHost() const
    {
        const std::lock_guard<std::mutex> lock (projectMutex);
        return playWithHost;
    }

    void DustgrooveGeneratorAudioProcessor::previewSub808Note (int note, int velocity, int lengthTicks)
    {
        rescanLaneSamplesWhenEmpty ({ LaneType::Sub808 });

        const std::lock_guard<std::mutex> lock (projectMutex);
        previewNoteQueue.push_back ({ LaneType::Sub808, std::clamp (note, 0, 127), std::clamp (velocity, 1, 127), std::max (lengthTicks, 1) });

        if (previewNoteQueue.size() > (size_t) maxPreviewNotes)
            previewNoteQueue.erase (previewNoteQueue.begin(), previewNoteQueue.end() - maxPreviewNotes);
    }

    SpectrumSnapshot DustgrooveGeneratorAudioProcessor::getSpectrumSnapshot() const noexcept
    {
        return spectrumAnalyser.getSnapshot();
    }

    //==============================================================================
    void DustgrooveGeneratorAudioProcessor::rescanLaneSamples()
    {
        sampleOperations.rescanLaneSamples();
    }

    bool DustgrooveGeneratorAudioProcessor::importLaneSample (const juce::String& laneId, const juce::File& sampleFile, juce::String* error)
    {
        return sampleOperations.importLaneSample (laneId, sampleFile, error);
    }

    bool DustgrooveGeneratorAudioProcessor::importLaneSample (int laneType, const juce::File& sampleFile, juce::String* error)
    {
        return sampleOperations.importLaneSample (laneType, sampleFile, error);
    }

    bool DustgrooveGeneratorAudioProcessor::deleteSelectedLaneSample (const juce::String& laneId, juce::String* error)
    {
        return sampleOperations.deleteSelectedLaneSample (laneId, error);
    }

    bool DustgrooveGeneratorAudioProcessor::deleteSelectedLaneSample (int laneType, juce::String* error)
    {
        return sampleOperations.deleteSelectedLaneSample (laneType, error);
    }

    juce::File DustgrooveGeneratorAudioProcessor::getLaneSampleDirectory (const juce::String& laneId)
    {
        return sampleOperations.getLaneSampleDirectory (laneId);
    }

    juce::File DustgrooveGeneratorAudioProcessor::getLaneSampleDirectory (int laneType)
    {
        return sampleOperations.getLaneSampleDirectory (laneType);
    }

    bool DustgrooveGeneratorAudioProcessor::selectPreviousLaneSample (const juce::String& laneId)
    {
        return sampleOperations.selectPreviousLaneSample (laneId);
    }

    bool DustgrooveGeneratorAudioProcessor::selectPreviousLaneSample (int laneType)
    {
        return sampleOperations.selectPreviousLaneSample (laneType);
    }

    bool DustgrooveGeneratorAudioProcessor::selectNextLaneSample (const juce::String& laneId)
    {
        return sampleOperations.selectNextLaneSample (laneId);
    }

    bool DustgrooveGeneratorAudioProcessor::selectNextLaneSample (int laneType)
    {
        return sampleOperations.selectNextLaneSample (laneType);
    }

    void DustgrooveGeneratorAudioProcessor::rescanLaneSamplesWhenEmpty (std::initializer_list<int> laneTypes)
    {
        bool allEmpty = true;
        {
            const std::lock_guard<std::mutex> lock (projectMutex);

            for (const auto laneType : laneTypes)
                allEmpty = allEmpty && ! sampleBank.hasSamples (laneType);
        }

        if (allEmpty)
            rescanLaneSamples();
    }

    //==============================================================================
    DustgrooveGeneratorAudioProcessor::PreparedPlayback DustgrooveGeneratorAudioProcessor::preparePlayback (PatternProject& target, double sampleRate)
    {
        follow808LinesFromDrumNotes (target);

        PreparedPlayback prepared;
        prepared.sampleRate = sampleRate;
        const auto merged = buildMergedMidiSequence (target, MidiExportOptions {}, true, true);
        buildMidiOutSequence (merged, target.settings.bpm, sampleRate, prepared.midiOut, prepared.midiOutTicks);
        buildPlaybackEvents (target, sampleRate, prepared.events);
        return prepared;
    }

    void DustgrooveGeneratorAudioProcessor::installPlayback (PreparedPlayback& prepared)
    {
        if (prepared.sampleRate != currentSampleRate)
        {
            rebuildPlaybackEvents();
            return;
        }

        midiOutSequence.swapWith (prepared.midiOut);
        std::swap (midiOutTicks, prepared.midiOutTicks);
        std::swap (playbackEvents, prepared.events);
        ++playbackVersion;
    }

    void DustgrooveGeneratorAudioProcessor::rebuildPlaybackEvents()
    {
        follow808LinesFromDrumNotes (project);

        const auto merged = buildMergedMidiSequence (project, MidiExportOptions {}, true, true);
        buildMidiOutSequence (merged, project.settings.bpm, currentSampleRate, midiOutSequence, midiOutTicks);
        buildPlaybackEvents (project, currentSampleRate, playbackEvents);
        ++playbackVersion;
    }

    void DustgrooveGeneratorAudioProcessor::storeLaneBaseline (int laneType)
    {
        for (auto& track : project.tracks)
        {
            if (track.type != laneType)
                continue;

            captureLaneBaseline (track);
            track.performanceBase = project.settings;
            track.hasPerformanceBase = true;
            return;
        }
    }

    void DustgrooveGeneratorAudioProcessor::updatePlaybackStart()
    {
        const auto lastStep = std::max (project.settings.bars * stepsPerBar - 1, 0);
        auto tick = std::clamp (project.previewStartStep, 0, lastStep) * ticksPerStep;

        if (project.previewPlaybackMode == 1 && project.previewLoop.has_value() && project.previewLoop->endTick - project.previewLoop->startTick > 0)
            tick = project.previewLoop->startTick;

        playPosition = ticksToSamples (tick);
    }

    void DustgrooveGeneratorAudioProcessor::retimePlayback() noexcept
    {
        retimePlaybackEvents (playbackEvents, project.settings.bpm, currentSampleRate);
        retimeMidiOutSequence (midiOutSequence, midiOutTicks, project.settings.bpm, currentSampleRate);
    }

    std::int64_t DustgrooveGeneratorAudioProcessor::ticksToSamples (double ticks) const noexcept
    {
        return dsg::ticksToSamples (ticks, project.settings.bpm, currentSampleRate);
    }

    std::int64_t DustgrooveGeneratorAudioProcessor::loopLengthSamples() const noexcept
    {
        const auto bars = project.settings.bars;
        return ticksToSamples (bars * stepsPerBar > 0 ? (double) bars * ticksPerBar : (double) ticksPerStep);
    }

    //==============================================================================
    void DustgrooveGeneratorAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
    {
        juce::ScopedNoDenormals noDenormals;

        buffer.clear();
        midi.clear();
        midi.ensureSize (midiReserveBytes);

        const auto numSamples = buffer.getNumSamples();
        const auto host = readHostPosition (getPlayHead());
        const auto snapshot = readSettingsSnapshot (host);

        {
            const std::lock_guard<std::mutex> lock (projectMutex);
            followHostTransport (host, snapshot);
        }

        const std::lock_guard<std::mutex> lock (projectMutex);
        const auto loopLength = loopLengthSamples();

        if (loopLength <= 0)
            return;

        const auto transport = makeBlockTransport (host, snapshot);
        const auto useStrips = needsStripPath();

        playPreviewNotes();
        writeMidiOutput (midi, host, transport.samplePosition, loopLength, numSamples);

        if (previewPlaying)
            scheduleVoices (loopLength, numSamples);

        renderBlock (buffer, useStrips, transport);
        spectrumAnalyser.pushBlock (buffer, currentSampleRate);
    }

    void DustgrooveGeneratorAudioProcessor::followHostTransport (const HostPositionSnapshot& host, const GenerationSettings& snapshot) noexcept
    {
        const auto startEdge = playWithHost && host.isPlaying && ! hostWasPlaying;
        const auto stopEdge = playWithHost && ! host.isPlaying && hostWasPlaying;
        hostWasPlaying = host.isPlaying;
        hostPosition = host;

        applySettingsSnapshot (snapshot);

        if (startEdge)
        {
            // Without any backbone samples the folders are read again, on the message thread; the block
            // plays whatever is loaded meanwhile.
            if (! sampleBank.hasSamples (LaneType::Kick) && ! sampleBank.hasSamples (LaneType::Snare) && ! sampleBank.hasSamples (LaneType::HiHat))
                rescanRequested.store (true);

            retimePlayback();
            previewPlaying = true;

            if (host.hasPpqPosition && snapshot.bpm > 0.0f)
                playPosition = std::llround (host.ppqPosition * (60.0 / snapshot.bpm * currentSampleRate));
            else
                updatePlaybackStart();

            voicePool.reset();
        }
        else if (stopEdge)
        {
            previewPlaying = false;
            voicePool.reset();
        }
    }

    void DustgrooveGeneratorAudioProcessor::applySettingsSnapshot (const GenerationSettings& snapshot) noexcept
    {
        const auto& current = project.settings;

        const auto macrosMoved = std::abs (snapshot.swingPercent - current.swingPercent) > swingTolerance
                                 || std::abs (snapshot.velocityAmount - current.velocityAmount) > amountTolerance
                                 || std::abs (snapshot.timingAmount - current.timingAmount) > amountTolerance
                                 || std::abs (snapshot.humanizeAmount - current.humanizeAmount) > amountTolerance
                                 || std::abs (snapshot.densityAmount - current.densityAmount) > amountTolerance;

        const auto tempoChanged = snapshot.syncDawTempo != current.syncDawTempo || std::abs (snapshot.bpm - current.bpm) > tempoTolerance;
        const auto barsChanged = snapshot.bars != current.bars;

        project.settings = snapshot;

        // Lanes without stored settings, re-shaping and trimming allocate: the message thread does them
        // and rebuilds. Until then the current events keep playing.
        if (lacksPerformanceBase (project))
            performanceBaseRequested.store (true);

        if (macrosMoved)
            reshapeRequested.store (true);

        if (barsChanged)
            barsChangeRequested.store (true);

        if (tempoChanged)
            retimePlayback();
    }

    BlockTransportInfo DustgrooveGeneratorAudioProcessor::makeBlockTransport (const HostPositionSnapshot& host, const GenerationSettings& snapshot) const noexcept
    {
        BlockTransportInfo transport;
        transport.bpm = snapshot.bpm > 0.0f ? (double) snapshot.bpm : 120.0;
        transport.samplePosition = renderedSamples;

        if (host.hasPpqPosition)
            transport.samplePosition = std::llround (host.ppqPosition * 60.0 / std::max ((double) snapshot.bpm, 1.0) * currentSampleRate);

        const auto samplesPerQuarter = 60.0 / transport.bpm * currentSampleRate;

        if (host.hasPpqPosition && host.ppqPosition >= 0.0)
            transport.ppqPosition = host.ppqPosition;
        else
            transport.ppqPosition = samplesPerQuarter > 0.0 ? (double) transport.samplePosition / samplesPerQuarter : 0.0;

        return transport;
    }

    void DustgrooveGeneratorAudioProcessor::playPreviewNotes() noexcept
    {
        for (const auto& request : previewNoteQueue)
        {
            VoiceTriggerParams params;
            params.pitchRatio = pitchRatioForLaneNote (request.laneKind, request.note);

            if (request.laneKind == LaneType::Sub808)
            {
                if (const auto* track = project.firstTrackOfType (LaneType::Sub808))
                {
                    const auto& voice = track->sub808Settings;
                    params.mono = voice.mono;
                    params.cutItself = voice.cutItself;
                    params.legato = voice.overlapMode == Sub808OverlapMode::Legato;
                    params.glide = voice.overlapMode == Sub808OverlapMode::Glide;
                    params.glideSamples = (int) (voice.glideTimeMs / 1000.0 * currentSampleRate);
                }
            }

            if (request.lengthTicks > 0)
                params.lengthSamples = std::max<std::int64_t> (1, ticksToSamples (request.lengthTicks));

            const auto gain = std::clamp ((float) request.velocity / 127.0f, 0.0f, 1.0f);
            voicePool.trigger (request.laneKind, gain, 0, sampleBank, params);
        }

        previewNoteQueue.clear();
    }

    void DustgrooveGeneratorAudioProcessor::writeMidiOutput (juce::MidiBuffer& midi,
                                                             const HostPositionSnapshot& host,
                                                             std::int64_t hostBlockPosition,
                                                             std::int64_t loopLength,
                                                             int numSamples) noexcept
    {
        // Pattern MIDI goes out while the host plays (anchored at its position) or while the preview
        // plays (anchored at the sample counter). A stopped host's position stands still, so it is
        // not a reason to send the same events again in every block.
        const auto followHost = host.hasPpqPosition && host.isPlaying;
        const auto running = followHost || previewPlaying;
        auto position = followHost ? hostBlockPosition : renderedSamples;

        const auto continuous = midiWasRunning && running && followHost == midiFollowedHost
                                && std::abs (position - midiExpectedPosition) <= (followHost ? hostJitterSamples : 0)
                                && loopLength == midiLoopLength && playbackVersion == midiPlaybackVersion;

        // Stop, jump, new loop length or new events: the notes still sounding are closed first.
        if (! continuous)
            flushSoundingMidiNotes (midi);
        else
            position = midiExpectedPosition; // rounding jitter of the host position is absorbed

        midiWasRunning = running;
        midiFollowedHost = followHost;
        midiExpectedPosition = position + numSamples;
        midiLoopLength = loopLength;
        midiPlaybackVersion = playbackVersion;

        if (! running)
            return;

        const auto base = positiveModulo (position, loopLength);
        const auto blockEnd = base + numSamples;

        auto send = [this, &midi] (const juce::MidiMessage& message, std::int64_t offset)
        {
            auto& count = soundingMidiNotes[(size_t) message.getNoteNumber()];

            if (message.isNoteOn())
                ++count;
            else if (count > 0)
                --count;
            else
                return; // already closed by a flush

            midi.addEvent (message, (int) offset);
        };

        // Events whose time lies in [from, to), each sent at its time minus `start`.
        auto sendRange = [this, &send] (std::int64_t from, std::int64_t to, std::int64_t start)
        {
            for (auto it = firstMidiEventAtOrAfter (midiOutSequence, from); it != midiOutSequence.end(); ++it)
            {
                const auto time = (std::int64_t) (*it)->message.getTimeStamp();

                if (time >= to)
                    break;

                send ((*it)->message, time - start);
            }
        };

        // Note-offs at or past the loop end close their notes where the next pass begins. (Past the end
        // lie only the events of a longer loop whose trim is on its way.)
        auto sendLoopEndNoteOffs = [this, &send] (std::int64_t offset, std::int64_t loopEnd)
        {
            for (auto it = firstMidiEventAtOrAfter (midiOutSequence, loopEnd); it != midiOutSequence.end(); ++it)
                if ((*it)->message.isNoteOff())
                    send ((*it)->message, offset);
        };

        if (blockEnd <= loopLength)
        {
            if (base == 0)
                sendLoopEndNoteOffs (0, loopLength);

            sendRange (base, blockEnd, base);
            return;
        }

        // The block wraps over the loop end.
        sendRange (base, loopLength, base);
        sendLoopEndNoteOffs (loopLength - base, loopLength);
        sendRange (0, blockEnd - loopLength, base - loopLength);
    }

    void DustgrooveGeneratorAudioProcessor::flushSoundingMidiNotes (juce::MidiBuffer& midi) noexcept
    {
        for (int note = 0; note < (int) soundingMidiNotes.size(); ++note)
        {
            if (soundingMidiNotes[(size_t) note] == 0)
                continue;

            midi.addEvent (juce::MidiMessage::noteOff (midiChannel, note, (juce::uint8) 0), 0);
            soundingMidiNotes[(size_t) note] = 0;
        }
    }

    void DustgrooveGeneratorAudioProcessor::scheduleVoices (std::int64_t loopLength, int numSamples) noexcept
    {
        const auto& loop = project.previewLoop;

        if (project.previewPlaybackMode == 1 && loop.has_value() && loop->endTick > loop->startTick)
        {
            const auto rangeStart = ticksToSamples (loop->startTick);
            const auto rangeEnd = ticksToSamples (loop->endTick);

            if (rangeEnd <= rangeStart)
                return;

            auto pos = playPosition;

            if (pos < rangeStart || pos >= rangeEnd)
                pos = rangeStart;

            std::int64_t remaining = numSamples;
            std::int64_t done = 0;

            while (remaining > 0)
            {
                pos = std::clamp (pos, rangeStart, rangeEnd - 1);
                const auto chunk = std::min (rangeEnd - pos, remaining);

                triggerEventsInRange (pos, pos + chunk, pos - done);

                remaining -= chunk;
                done += chunk;
                pos += chunk;

                if (pos >= rangeEnd)
                    pos = rangeStart;
            }

            playPosition = pos;
            return;
        }

        const auto base = positiveModulo (playPosition, loopLength);
        const auto blockEnd = base + numSamples;

        triggerEventsInRange (base, std::min (blockEnd, loopLength), base);

        if (blockEnd > loopLength)
            triggerEventsInRange (0, blockEnd - loopLength, base - loopLength);

        playPosition += numSamples;
    }

    void DustgrooveGeneratorAudioProcessor::triggerEventsInRange (std::int64_t from, std::int64_t to, std::int64_t start) noexcept
    {
        auto it = std::lower_bound (playbackEvents.begin(), playbackEvents.end(), from, [] (const PlaybackEvent& e, std::int64_t t)
                                    { return e.startSample < t; });

        for (; it != playbackEvents.end() && it->startSample < to; ++it)
            triggerEvent (*it, (int) (it->startSample - start));
    }

    void DustgrooveGeneratorAudioProcessor::triggerEvent (const PlaybackEvent& event, int offset) noexcept
    {
        VoiceTriggerParams params;

        if (event.laneKind == LaneType::Sub808)
        {
            params.pitchRatio = pitchRatioForLaneNote (LaneType::Sub808, event.note);
            params.legato = event.legato;
            params.glide = event.glide;
            params.mono = event.mono;
            params.cutItself = event.cutItself;
            params.glideSamples = std::max (event.glideSamples, 0);

            if (event.endSample > event.startSample)
                params.lengthSamples = std::max<std::int64_t> (1, event.endSample - event.startSample);
        }

        voicePool.trigger (event.laneKind, event.gain, offset, sampleBank, params);
    }

    //==============================================================================
    bool DustgrooveGeneratorAudioProcessor::needsStripPath() const noexcept
    {
        if (standin::hasActiveProcessing (project.globalSound))
            return true;

        return std::any_of (project.tracks.begin(), project.tracks.end(), [this] (const LaneTrack& track)
                            { return isLaneAudible (track, project) && standin::hasActiveProcessing (track.sound); });
    }

    void DustgrooveGeneratorAudioProcessor::renderBlock (juce::AudioBuffer<float>& buffer, bool useStrips, const BlockTransportInfo& transport) noexcept
    {
        const auto numSamples = buffer.getNumSamples();

        // Nothing plays and nothing rings: the block stays as cleared.
        if (previewPlaying || voicePool.anyVoiceActive())
        {
            if (useStrips)
                renderStripPath (buffer, transport);
            else
                renderFastPath (buffer);

            applyMasterVolume (buffer);
        }

        renderedSamples += numSamples;
    }

    void DustgrooveGeneratorAudioProcessor::renderFastPath (juce::AudioBuffer<float>& buffer) noexcept
    {
        voicePool.renderMonoSum (buffer, buffer.getNumSamples());
    }

    void DustgrooveGeneratorAudioProcessor::renderStripPath (juce::AudioBuffer<float>& buffer, const BlockTransportInfo& transport) noexcept
    {
        juce::ignoreUnused (transport);
        const auto channels = buffer.getNumChannels();
        const auto laneChannels = std::max (channels, 1);

        // Pieces no longer than the lane buffers, so that a host block longer than announced never
        // makes them grow on this thread.
        for (int start = 0; start < buffer.getNumSamples(); start += laneBufferCapacity)
        {
            const auto length = std::min (laneBufferCapacity, buffer.getNumSamples() - start);
            for (auto& laneBuffer : laneBuffers)
            {
                laneBuffer.setSize (laneChannels, length, false, false, true);
                laneBuffer.clear();
            }

            const auto written = voicePool.renderToLaneBuffers (laneBuffers, length);

            // The lane strips and the master strip pass the signal through until they are built.
            for (size_t k = 0; k < laneBuffers.size(); ++k)
                if (written[k])
                    for (int ch = 0; ch < channels; ++ch)
                        buffer.addFrom (ch, start, laneBuffers[k], ch, 0, length);

            for (int ch = 0; ch < channels; ++ch)
            {
                auto* data = buffer.getWritePointer (ch, start);

                for (int s = 0; s < length; ++s)
                    data[s] = std::tanh (softClipDrive * data[s]);
            }
        }
    }

    void DustgrooveGeneratorAudioProcessor::applyMasterVolume (juce::AudioBuffer<float>& buffer) const noexcept
    {
        const auto gain = std::clamp (readRawParameter (rawParameters.masterVolume, 1.0f), 0.0f, maxMasterVolume);
        buffer.applyGain (gain);
    }

    //==============================================================================
    void DustgrooveGeneratorAudioProcessor::runMessageThreadWork()
    {
        sampleOperations.releaseUnusedBuffers();

        if (rescanRequested.exchange (false))
            rescanLaneSamplesWhenEmpty ({ LaneType::Kick, LaneType::Snare, LaneType::HiHat });

        const auto base = performanceBaseRequested.exchange (false);
        const auto reshape = reshapeRequested.exchange (false);
        const auto bars = barsChangeRequested.exchange (false);

        if (! (base || reshape || bars))
            return;

        // The project's settings already hold the audio thread's latest snapshot.
        const std::lock_guard<std::mutex> lock (projectMutex);
        project.ensurePerformanceBase (project.settings);

        if (reshape)
            project.reapplyPerformanceParams (project.settings);

        if (bars)
            project.setBars (project.settings.bars);

        rebuildPlaybackEvents();
    }
} // namespace dsg

// The factory function the plug-in wrappers call.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new dsg::DustgrooveGeneratorAudioProcessor();
}
