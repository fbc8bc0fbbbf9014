#include "processor/DustgrooveGeneratorAudioProcessor.h"

#include "generation/PerformanceBaselines.h"
#include "generation/SubstyleCatalogue.h"
#include "generation/TempoChoice.h"
#include "processor/GenerationReport.h"
#include "processor/ParameterIds.h"
#include "processor/ParameterLayout.h"

#include <algorithm>
#include <cmath>

namespace dsg
{
    namespace
    {
        constexpr int seedMin = 1;
        constexpr int seedMax = 999999;
        constexpr float tempoWriteTolerance = 0.05f; // a chosen tempo closer than this to "bpm" is not written
    } // namespace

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
        takeGrooveControls (work, settings);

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
            noteProjectChanged();
        }

        // The replaced project, the old playback forms and any retired sample buffers are freed here,
        // after unlocking.
    }

    void DustgrooveGeneratorAudioProcessor::takeGrooveControls (PatternProject& target, const GenerationSettings& controls)
    {
        // The style step leaves its own blend of the groove amounts in the settings, and the lanes'
        // bases hold that blend. The pattern is re-shaped to the controls here, as block processing
        // would do a moment after the swap: the result is then final when the operation returns, and
        // a state saved before the first block holds what plays.
        const auto moved = grooveMacrosMoved (controls, target.settings);
        target.settings = controls;
        target.ensurePerformanceBase (controls);

        if (moved)
            target.reapplyPerformanceParams (controls);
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
} // namespace dsg
