#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace dsg
{
    // Which kind of editor the full editor's current lane wants: kind 1 is the 808 piano roll, any other
    // non-zero kind a special editor of its own; an invalid context is the drum grid alone.
    struct EditorContext
    {
        bool valid = false;
        int kind = 0;
        std::optional<int> runtimeTrackType;
        juce::String laneId;

        bool operator== (const EditorContext& other) const noexcept
        {
            return valid == other.valid && kind == other.kind && runtimeTrackType == other.runtimeTrackType && laneId == other.laneId;
        }
        bool operator!= (const EditorContext& other) const noexcept { return ! (*this == other); }

        bool isSub808() const noexcept { return valid && kind == 1; }
        bool isSpecial() const noexcept { return valid && kind != 0; }
    };

    // The zoom arithmetic of the full editor. The grid shows 20 pixels per 16th step at zoom 1.
    namespace fullzoom
    {
        constexpr float pixelsPerStepAtOne = 20.0f;
        constexpr float minZoom = 0.25f;
        constexpr float maxZoom = 8.0f;
        constexpr int minLaneHeight = 22;
        constexpr int maxLaneHeight = 96;

        float clampZoom (float zoom) noexcept;
        int clampLaneHeight (int height) noexcept;

        // The roll's pixels per step for a zoom: 20 x zoom limited to 8..160.
        float rollPixelsPerStep (float zoom) noexcept;

        // The zoom that shows the whole pattern (at least 16 steps) across the viewport width.
        float zoomToFit (int bars, int viewportWidth) noexcept;

        // The lane height that fits `rows` rows under the ruler (and a 12-pixel margin).
        int laneHeightToFit (int viewportHeight, int rulerHeight, int rows) noexcept;

        // The zoom that shows a selection of ticks with some room around it.
        float zoomToSelection (int startTick, int endTick, int viewportWidth) noexcept;

        // Where the view scrolls to for a selection: a little before its start, its top row under the ruler.
        juce::Point<int> selectionScrollTarget (int startTick, int endTick, float gridPixelsPerStep, int rulerHeight, int firstRow, int laneHeight) noexcept;

        // The wheel's steps: lane height by 8 per unit of delta (truncated), zoom by 0.12 per unit.
        int wheelLaneHeight (int laneHeight, float delta) noexcept;
        float wheelZoom (float zoom, float delta) noexcept;

        // The grid's and the roll's content sizes inside their viewports.
        juce::Point<int> gridContentSize (int bars, float gridPixelsPerStep, int viewportHeight, int rowsHeight);
        juce::Point<int> rollContentSize (int bars, float rollPixelsPerStep, int rowHeight, juce::Point<int> viewportSize);
    } // namespace fullzoom
} // namespace dsg
