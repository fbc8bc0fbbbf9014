#pragma once

#include <cstdint>

namespace dsg
{
    // What the full editor's timer remembers between ticks.
    struct RefreshTimerState
    {
        bool lastPreviewPlaying = false;
        bool lastHostPlaying = false;
        float lastPlayheadStep = -1000.0f;
        int timerRateHz = 5;
        int ticksSinceRefresh = 0;
    };

    // What one tick observed.
    struct RefreshTimerTick
    {
        bool projectChanged = false;
        bool previewPlaying = false;
        bool hostPlaying = false;
        float playheadStep = -1.0f;
    };

    struct RefreshTimerDecision
    {
        bool restartTimer = false; // the rate changed: restart at intervalMs
        int intervalMs = 200;
        bool refresh = false; // refresh the views (the lane rows only when the lanes changed)
    };

    // One tick: 5 Hz while idle, 30 Hz while the preview or the host plays; a refresh when the project
    // changed, while playing, when either playing flag flipped, when the playhead moved, and at least
    // every tenth tick. Updates the state for the next tick.
    RefreshTimerDecision decideRefreshTimerTick (RefreshTimerState& state, const RefreshTimerTick& tick) noexcept;

    // Whether the timer has to copy and compare the project: only when the processor's change counter
    // moved since the last comparison, or when there is no baseline yet.
    bool timerNeedsProjectComparison (std::uint64_t changeCounter, std::uint64_t lastComparedCounter, bool hasBaseline) noexcept;

} // namespace dsg
