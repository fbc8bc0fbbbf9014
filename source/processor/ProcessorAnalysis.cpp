#include "processor/DustgrooveGeneratorAudioProcessor.h"

#include "generation/PerformanceBaselines.h"
#include "processor/GenerationReport.h"
#include "processor/PostGenerationPass.h"
#include "processor/SampleApplyStandIn.h"

#include <algorithm>

// The processor's audio-analysis concern: extracting the analysed loop into the pattern and the
// sample-apply step that runs after every generation.
namespace dsg
{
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
            noteProjectChanged();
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
} // namespace dsg
