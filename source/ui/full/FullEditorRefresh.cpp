/*
 * Holds the decisions and texts of the full editor's refresh that need no component. The editor's
 * timer first asks whether the project must be compared, then passes the outcome and the playback
 * state to decideRefreshTimerTick, which keeps its memory in the caller's RefreshTimerState. The
 * remaining functions turn an analysis result into the lines of text to show.
 */
#include "ui/full/FullEditorRefresh.h"

#include <cmath>
#include <numeric>

namespace dsg
{
    RefreshTimerDecision decideRefreshTimerTick (RefreshTimerState& state, const RefreshTimerTick& tick) noexcept
    {
        RefreshTimerDecision decision;

        const auto idle = ! tick.previewPlaying && ! tick.hostPlaying;
        const auto rate = idle ? 5 : 30;
        decision.intervalMs = idle ? 200 : 33;

        // The state starts at 5 Hz, so an idle first tick asks for no restart. The interval is
        // filled in either way.
        if (rate != state.timerRateHz)
        {
            state.timerRateHz = rate;
            decision.restartTimer = true;
        }

        ++state.ticksSinceRefresh;

        // The counter forces a refresh on the tenth quiet tick, about every two seconds at the
        // idle interval of 200 ms.
        decision.refresh = tick.projectChanged || ! idle || tick.previewPlaying != state.lastPreviewPlaying
                           || tick.hostPlaying != state.lastHostPlaying || std::abs (tick.playheadStep - state.lastPlayheadStep) > 0.001f
                           || state.ticksSinceRefresh >= 10;

        if (decision.refresh)
            state.ticksSinceRefresh = 0;

        // Stored even when nothing is refreshed, so the playhead is compared with the previous
        // tick, not with the last refresh.
        state.lastPreviewPlaying = tick.previewPlaying;
        state.lastHostPlaying = tick.hostPlaying;
        state.lastPlayheadStep = tick.playheadStep;
        return decision;
    }

    bool timerNeedsProjectComparison (std::uint64_t changeCounter, std::uint64_t lastComparedCounter, bool hasBaseline) noexcept
    {
        return ! hasBaseline || changeCounter != lastComparedCounter;
    }

    float averageOf (const std::vector<float>& values) noexcept
    {
        if (values.empty())
            return 0.0f;

        return std::accumulate (values.begin(), values.end(), 0.0f) / (float) values.size();
    }

    juce::String analysisResultLine (const StepEnergyAnalysis& analysis)
    {
        return "BPM " + juce::String (analysis.bpm, 1) + (analysis.bpmReliable ? " (reliable)" : " (estimate)") + " | bars " + juce::String (analysis.bars)
               + " | boundaries " + juce::String ((int) analysis.boundaries.size());
    }

    juce::String analysisDetailsText (const StepEnergyAnalysis& analysis)
    {
        const auto yesNo = [] (bool flag) { return flag ? "yes" : "no"; };

        return "Energy " + juce::String (averageOf (analysis.energy), 2) + " | onset " + juce::String (averageOf (analysis.onset), 2) + " | density bars "
               + juce::String ((int) analysis.barDensity.size()) + "\nFlags: sparse=" + yesNo (analysis.sparse) + " dense=" + yesNo (analysis.dense)
               + " transientRich=" + yesNo (analysis.transientRich) + " loopLike=" + yesNo (analysis.loopLike);
    }

    juce::String peakOnsetLine (const StepEvidenceGrid& evidence)
    {
        if (evidence.cells.empty())
            return {};

        // The strict comparison below keeps the earliest of several equal peaks. The text counts
        // steps from 1.
        size_t peak = 0;
        for (size_t i = 1; i < evidence.cells.size(); ++i)
            if (evidence.cells[i].onset > evidence.cells[peak].onset)
                peak = i;

        return "\nPeak onset step: " + juce::String ((int) peak + 1) + " / " + juce::String ((int) evidence.cells.size()) + " ("
               + juce::String (evidence.cells[peak].onset, 2) + ")";
    }

    juce::String analysisFileText (const juce::String& path)
    {
        // The absolute path test comes first because juce::File expects an absolute path.
        if (path.isEmpty() || (juce::File::isAbsolutePath (path) && juce::File (path).isDirectory()))
            return "File: (none)";

        // Without a separator both searches give -1, so the substring starts at 0 and the whole
        // text is the name. Both kinds of slash count on each platform, as a stored path may come
        // from another one.
        const auto cut = juce::jmax (path.lastIndexOfChar ('\\'), path.lastIndexOfChar ('/'));
        return "File: " + path.substring (cut + 1);
    }
} // namespace dsg
