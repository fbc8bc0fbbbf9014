/*
 * Takes an audio file through analysis, stored result, guidance and, in extract mode, a rewritten
 * pattern. The request, mode, last result and guidance are shared state under projectMutex; slow
 * work such as reading the file or running the engine happens on copies outside the lock. Whenever
 * the mode, the apply mode or the stored result changes, the guidance is derived again from the
 * last result. Extraction builds a new project from that guidance, mixes in the sample's lanes,
 * and swaps project and playback in together.
 */
#include "processor/DustgrooveGeneratorAudioProcessor.h"

#include "generation/PerformanceBaselines.h"
#include "io/analysis/AudioAnalysis.h"
#include "io/analysis/SampleApply.h"
#include "processor/GenerationReport.h"
#include "processor/ParameterIds.h"
#include "processor/ParameterLayout.h"
#include "processor/PostGenerationPass.h"

#include <algorithm>

// The processor's audio-analysis concern: the analysis request and mode, running an analysis and
// keeping its result, the sample guidance, the analysis summary, extracting the analysed loop into
// the pattern and the sample-apply step that runs after every generation.
namespace dsg
{
    namespace
    {
        constexpr int analysisModeGenerateFromSample = 2;
        constexpr int analysisModeExtract = 3;
        constexpr int maxAnalysisBars = 16;

        bool isSampleAwareMode (int mode) noexcept { return mode == analysisModeGenerateFromSample || mode == analysisModeExtract; }

        // The stages that generating from a sample needs: spectrum, hits, lane curves, transcription.
        void enableTranscriptionStages (SampleAnalysisRequest& request) noexcept
        {
            request.analyseSpectrum = true;
            request.detectHits = true;
            request.buildLaneCurves = true;
            request.transcribeBass = true;
            request.transcribeDrums = true;
            request.scoreFrameClasses = true;
        }

        juce::String yesNo (bool value) { return value ? "yes" : "no"; }
    } // namespace

    SampleAnalysisRequest DustgrooveGeneratorAudioProcessor::getSampleAnalysisRequest() const
    {
        const std::lock_guard<std::mutex> lock (projectMutex);
        return sampleAnalysisRequest;
    }

    void DustgrooveGeneratorAudioProcessor::setSampleAnalysisRequest (const SampleAnalysisRequest& request)
    {
        const std::lock_guard<std::mutex> lock (projectMutex);
        sampleAnalysisRequest = request;
    }

    // Starts no analysis: the guidance is worked out again from the last stored result. The stages
    // switched on for a sample-aware mode stay on in the request when the mode later changes to
    // another one.
    void DustgrooveGeneratorAudioProcessor::setAnalysisMode (int mode)
    {
        const std::lock_guard<std::mutex> lock (projectMutex);
        analysisMode = mode;
        sampleAware = isSampleAwareMode (mode);

        if (sampleAware)
            enableTranscriptionStages (sampleAnalysisRequest);

        updateSampleGuidance();
    }

    int DustgrooveGeneratorAudioProcessor::getAnalysisMode() const
    {
        const std::lock_guard<std::mutex> lock (projectMutex);
        return analysisMode;
    }

    // A mode that is not one of the three tested here becomes Blend. The parameter is set before
    // the guidance is updated, because the guidance takes its apply mode and weights from
    // readSampleApplyMode.
    void DustgrooveGeneratorAudioProcessor::setSampleApplyMode (int mode)
    {
        const auto known = mode == SampleApplyMode::GenreFirst || mode == SampleApplyMode::SampleFirst || mode == SampleApplyMode::ExactCopy;
        setParameterValue (ParamIDs::sampleApplyMode, (float) (known ? mode : SampleApplyMode::Blend));

        const std::lock_guard<std::mutex> lock (projectMutex);
        updateSampleGuidance();
    }

    // Written straight into the guidance, clamped to 0..1, so 1.4 is kept as 1.0.
    // updateSampleGuidance leaves this field and reactivity alone, so both settings outlast a new
    // analysis or a mode change.
    void DustgrooveGeneratorAudioProcessor::setAnalysisSupportContrast (float value)
    {
        const std::lock_guard<std::mutex> lock (projectMutex);
        sampleGuidance.supportContrast = juce::jlimit (0.0f, 1.0f, value);
    }

    void DustgrooveGeneratorAudioProcessor::setAnalysisReactivity (float value)
    {
        const std::lock_guard<std::mutex> lock (projectMutex);
        sampleGuidance.reactivity = juce::jlimit (0.0f, 1.0f, value);
    }

    bool DustgrooveGeneratorAudioProcessor::hasAnalysisResult() const
    {
        const std::lock_guard<std::mutex> lock (projectMutex);
        return analysisReady;
    }

    SampleGuidance DustgrooveGeneratorAudioProcessor::getSampleGuidance() const
    {
        const std::lock_guard<std::mutex> lock (projectMutex);
        return sampleGuidance;
    }

    // Returned by value: the copy is made while the lock is held, so the caller can go on using it
    // while a later analysis replaces lastAnalysis.
    StepEvidenceGrid DustgrooveGeneratorAudioProcessor::getStepEvidence() const
    {
        const std::lock_guard<std::mutex> lock (projectMutex);
        return lastAnalysis.stepGrid;
    }

    StepEnergyAnalysis DustgrooveGeneratorAudioProcessor::getLastLoopAnalysis() const
    {
        const std::lock_guard<std::mutex> lock (projectMutex);
        return lastAnalysis.stepAnalysis;
    }

    HostPositionSnapshot DustgrooveGeneratorAudioProcessor::getHostPosition() const
    {
        const std::lock_guard<std::mutex> lock (projectMutex);
        return hostPosition;
    }

    bool DustgrooveGeneratorAudioProcessor::analyseRequestedSource (juce::String* error)
    {
        const auto request = getSampleAnalysisRequest();

        if (request.sourceType == SampleAnalysisRequest::AudioFile)
            return analyseAudioFile (request.filePath, error);

        if (error != nullptr)
            *error = "Live input analysis is not available yet.";

        return false;
    }

    // Copies what the analysis needs in one short lock, then reads and analyses the file without
    // it, since the audio thread takes the same mutex in each block. The mode is copied as well,
    // so one run uses the same mode from its stages to its storing.
    bool DustgrooveGeneratorAudioProcessor::analyseAudioFile (const juce::String& filePath, juce::String* error)
    {
        SampleAnalysisRequest request;
        double tempoHint = 0.0;
        int mode = 0;
        {
            const std::lock_guard<std::mutex> lock (projectMutex);
            request = sampleAnalysisRequest;
            request.sourceType = SampleAnalysisRequest::AudioFile;
            request.filePath = filePath;
            // The host's tempo wins only when it is reported and positive; a host that reports 0
            // leaves the hint at the project's own tempo.
            tempoHint = hostPosition.hasBpm && hostPosition.bpm > 0.0 ? hostPosition.bpm : (double) project.settings.bpm;
            mode = analysisMode;
        }

        // Needed although setAnalysisMode has done it on the stored request:
        // setSampleAnalysisRequest replaces that request whole, stage flags included.
        if (isSampleAwareMode (mode))
            enableTranscriptionStages (request);

        // A relative path names no file: there is no folder it could be relative to.
        const auto file = juce::File::isAbsolutePath (filePath) ? juce::File (filePath) : juce::File();
        auto result = readAndAnalyseAudioFile (file, request, tempoHint, error);
        return storeAnalysisResult (request, std::move (result), mode);
    }

    // Stores the result whether or not it is valid, so a failed analysis also replaces an earlier
    // good one and turns analysisReady off. In extract mode the bars parameter is set before the
    // extraction, which reads its settings afresh.
    bool DustgrooveGeneratorAudioProcessor::storeAnalysisResult (const SampleAnalysisRequest& request, SampleAnalysisResult result, int mode)
    {
        const auto valid = result.stepAnalysis.valid;
        // Read before the result is moved away below. A valid loop counts as 1 to 16 bars, so 20
        // detected bars become 16; 0 marks an invalid result and leaves the bars parameter as it
        // is.
        const auto bars = valid ? juce::jlimit (1, maxAnalysisBars, result.stepAnalysis.bars) : 0;

        // The smallest bar choice that holds the loop.
        if (mode == analysisModeExtract && bars > 0)
            setParameterValue (ParamIDs::bars, (float) barsToChoiceIndex (bars));

        {
            const std::lock_guard<std::mutex> lock (projectMutex);
            sampleAnalysisRequest = request;
            lastAnalysis = std::move (result);
            analysisReady = valid;
            updateSampleGuidance();
        }

        // Extraction runs the engine on a copy and takes the lock itself to swap the result in.
        if (valid && mode == analysisModeExtract)
            extractPatternFromSample();

        return valid;
    }

    // The caller must hold projectMutex. This method must not lock it itself, because a std::mutex
    // cannot be taken twice by one thread.
    void DustgrooveGeneratorAudioProcessor::updateSampleGuidance()
    {
        auto& g = sampleGuidance;
        g.stepEvidence = lastAnalysis.stepGrid;
        g.detectedHits = lastAnalysis.stepHits;
        g.copyEvidence.drumHits = lastAnalysis.drumHits;
        g.copyEvidence.bassHits = lastAnalysis.bassHits;
        g.copyEvidence.hasDrumHits = lastAnalysis.hasDrumHits;
        g.copyEvidence.hasBassHits = lastAnalysis.hasBassHits;
        g.laneEvidence = lastAnalysis.laneEvidence;

        g.applyMode = readSampleApplyMode();
        g.applyWeights = sampleApplyWeights (g.applyMode, analysisMode);

        const auto& w = g.applyWeights;
        const auto aware = isSampleAwareMode (analysisMode);
        // A tie goes to the sample: weights of 0.5 and 0.5 set the bias, 0.4 for the sample
        // against 0.6 for the genre do not. Exact copying sets it whatever the weights, but
        // without transcribed hits there is nothing to copy and it stays off.
        g.copyBiasDrums = aware && lastAnalysis.hasDrumHits && (w.exact || w.drumsSample >= w.drumsGenre);
        g.copyBiasBass = aware && lastAnalysis.hasBassHits && (w.exact || w.bassSample >= w.bassGenre);
        g.valid = sampleAware && analysisReady && aware;
    }

    // Holds the lock throughout, so that all lines describe the same analysis and guidance. The
    // project's last action report, when it is not blank, goes ahead of the summary.
    juce::String DustgrooveGeneratorAudioProcessor::buildAnalysisSummary() const
    {
        const std::lock_guard<std::mutex> lock (projectMutex);
        const auto& steps = lastAnalysis.stepAnalysis;
        const auto& curves = lastAnalysis.laneEvidence;
        const auto& g = sampleGuidance;

        juce::StringArray lines;
        lines.add ("Analysis mode: " + analysisModeName (analysisMode));
        lines.add ("Sample-aware: " + juce::String (sampleAware ? "on" : "off"));
        lines.add ("Analysis ready: " + yesNo (analysisReady));
        lines.add ("Detected BPM: " + juce::String (steps.bpm, 2));
        lines.add ("Bars: " + juce::String (steps.bars));
        lines.add ("Support vs Contrast: " + juce::String (g.supportContrast, 2));
        lines.add ("Reactivity: " + juce::String (g.reactivity, 2));
        lines.add ("Apply mode: " + sampleApplyModeName (g.applyMode));
        lines.add ("Apply weights: " + describeApplyWeights (g.applyWeights));
        lines.add ("Lane evidence: " + juce::String ((int) lastAnalysis.stepHits.steps.size()) + " steps");
        lines.add ("Transcription: drums " + juce::String ((int) lastAnalysis.drumHits.size()) + " | bass " + juce::String ((int) lastAnalysis.bassHits.size()));
        lines.add ("Hints: kick " + juce::String ((int) curves.kick.size()) + " | snare " + juce::String ((int) curves.snare.size()) + " | bass " + juce::String ((int) curves.sub808.size()));
        lines.add ("Copy bias: drums " + yesNo (g.copyBiasDrums) + " | bass " + yesNo (g.copyBiasBass));

        if (sampleApplyReport.isNotEmpty())
            lines.add (sampleApplyReport);

        const auto summary = lines.joinIntoString ("\n");

        if (project.lastActionReport.trim().isEmpty())
            return summary;

        return project.lastActionReport + "\n\nAnalysis\n" + summary;
    }

    // Returns true only when the sample changed a lane. With no valid analysis or no copied lanes
    // it leaves before touching the project.
    bool DustgrooveGeneratorAudioProcessor::extractPatternFromSample()
    {
        if (! analysisReady)
            return false;

        const auto copyLanes = buildSampleCopyLanes (lastAnalysis);

        if (copyLanes.empty())
            return false;

        // Stays unchanged to the end: the Sub808 follow-up and the report both compare the
        // finished pattern with it.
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

        // Comes after the settings are read, since those bring the bar choice along; the loop's
        // own bar count then takes its place.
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
        // Runs even when the apply changed nothing, because the engine may already have rewritten
        // the lines.
        followRewrittenSub808Lines (before, work);

        if (applied)
        {
            work.sampleGuidance = sampleGuidance;
            work.phraseLengthBars = std::max (1, copyLanes.bars);
            work.phraseRoleSummary = sampleGuidance.applyWeights.exact ? "sample_exact_copy" : "sample_blend";

            // With three boundaries a blended result reads "sample_blend | boundaries 3".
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
            // Project and events change under one lock, so no audio block sees one without the
            // other. The swap leaves the old project in work, which is declared outside this
            // scope, so its memory is freed after the lock is released.
            std::swap (project, work);
            installPlayback (playback);
            noteProjectChanged();
        }

        return applied;
    }

    // Changes the given project and leaves its outcome in sampleApplyReport. The report is cleared
    // first, so that leaving early for want of an analysis or a sample-aware mode shows no text
    // from an earlier apply.
    bool DustgrooveGeneratorAudioProcessor::applySampleAnalysis (PatternProject& target)
    {
        sampleApplyReport.clear();

        if (! analysisReady || ! isSampleAwareMode (analysisMode))
            return false;

        const auto header = describeSampleApply (sampleGuidance);
        const auto copyLanes = buildSampleCopyLanes (lastAnalysis);

        if (copyLanes.empty())
        {
            sampleApplyReport = header + "\nSample apply result: no extracted drum or bass pattern was available.";
            return false;
        }

        auto result = applySampleResult (target, copyLanes, sampleGuidance.applyWeights);

        // Tested before finishSampleApply, which can add lane types of its own: a sample that
        // changed nothing triggers neither pruning nor new baselines.
        if (result.changedLaneTypes.empty())
        {
            sampleApplyReport = header + "\nSample apply result: current lanes already matched the extracted pattern.";
            return false;
        }

        sampleApplyReport = header + "\n" + finishSampleApply (target, sampleGuidance.applyWeights.exact, result);
        return true;
    }
} // namespace dsg
