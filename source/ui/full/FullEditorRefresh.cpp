#include "ui/full/FullEditorRefresh.h"

#include <cmath>

namespace dsg
{
    RefreshTimerDecision decideRefreshTimerTick (RefreshTimerState& state, const RefreshTimerTick& tick) noexcept
    {
        RefreshTimerDecision decision;

        const auto idle = ! tick.previewPlaying && ! tick.hostPlaying;
        const auto rate = idle ? 5 : 30;
        decision.intervalMs = idle ? 200 : 33;

        if (rate != state.timerRateHz)
        {
            state.timerRateHz = rate;
            decision.restartTimer = true;
        }

        ++state.ticksSinceRefresh;

        decision.refresh = tick.projectChanged || ! idle || tick.previewPlaying != state.lastPreviewPlaying
                           || tick.hostPlaying != state.lastHostPlaying || std::abs (tick.playheadStep - state.lastPlayheadStep) > 0.001f
                           || state.ticksSinceRefresh >= 10;

        if (decision.refresh)
            state.ticksSinceRefresh = 0;

        state.lastPreviewPlaying = tick.previewPlaying;
        state.lastHostPlaying = tick.hostPlaying;
        state.lastPlayheadStep = tick.playheadStep;
        return decision;
    }

    bool timerNeedsProjectComparison (std::uint64_t changeCounter, std::uint64_t lastComparedCounter, bool hasBaseline) noexcept
    {
        return ! hasBaseline || changeCounter != lastComparedCounter;
    }
} // namespace dsg
