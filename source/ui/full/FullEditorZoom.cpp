/*
 * Turns zoom factors, bar counts and tick ranges into pixel sizes, and fits patterns or selections
 * back into a viewport. The functions hold no state, so each result depends only on its arguments.
 * Zoom and lane height results pass through the two clamp functions, while divisors and viewport
 * sizes are raised to at least 1, so empty input never divides by zero.
 */
#include "ui/full/FullEditorZoom.h"

#include <algorithm>
#include <cmath>

namespace dsg::fullzoom
{
    namespace
    {
        constexpr float ticksPerStep = 240.0f;
        constexpr int stepsPerBar = 16;
        constexpr int fitMargin = 12; // pixels kept free below the last fitted row
        constexpr int rollPitchRows = 61;
        constexpr int rollExtraHeight = 122; // header and velocity lane of the roll
        constexpr int rollKeyboardWidth = 76;
    } // namespace

    float clampZoom (float zoom) noexcept { return juce::jlimit (minZoom, maxZoom, zoom); }

    int clampLaneHeight (int height) noexcept { return juce::jlimit (minLaneHeight, maxLaneHeight, height); }

    // Within the zoom range only the lower limit bites: zoom 0.25 would give 5 pixels and is
    // raised to 8.
    float rollPixelsPerStep (float zoom) noexcept { return juce::jlimit (8.0f, 160.0f, pixelsPerStepAtOne * zoom); }

    float zoomToFit (int bars, int viewportWidth) noexcept
    {
        // Zero or negative bars count as one bar. Four bars in 1280 pixels give 1280 / 64 / 20 =
        // zoom 1.
        const auto steps = std::max (stepsPerBar, bars * stepsPerBar);
        return clampZoom ((float) std::max (1, viewportWidth) / (float) steps / pixelsPerStepAtOne);
    }

    int laneHeightToFit (int viewportHeight, int rulerHeight, int rows) noexcept
    {
        // Room may go negative in a small viewport; the clamp then yields the minimum lane height.
        // A 600-pixel viewport with a 24-pixel ruler and 12 rows gives 564 / 12 = 47.
        const auto room = (float) (std::max (1, viewportHeight) - rulerHeight - fitMargin);
        return clampLaneHeight ((int) std::floor (room / (float) std::max (1, rows)));
    }

    namespace
    {
        float selectionSpanSteps (int startTick, int endTick) noexcept
        {
            // An empty or reversed range counts as one step.
            return (float) std::max (240, endTick - startTick) / ticksPerStep;
        }
    } // namespace

    float zoomToSelection (int startTick, int endTick, int viewportWidth) noexcept
    {
        const auto span = selectionSpanSteps (startTick, endTick);
        // An 8-step selection shows 8 + 2.8 = 10.8 steps. The floor of 4 limits how far one short
        // note zooms in.
        const auto visibleSteps = std::max (4.0f, span + std::max (2.0f, 0.35f * span));
        return clampZoom ((float) std::max (1, viewportWidth) / visibleSteps / pixelsPerStepAtOne);
    }

    juce::Point<int> selectionScrollTarget (int startTick, int endTick, float gridPixelsPerStep, int rulerHeight, int firstRow, int laneHeight) noexcept
    {
        const auto span = selectionSpanSteps (startTick, endTick);
        // The lead is half of the 0.35 margin used by zoomToSelection, which centres longer
        // selections. Ticks 960 to 2880 at 20 pixels per step give (4 - 1.4) * 20 = 52. A
        // selection at tick 0 gives a negative x.
        const auto x = (int) std::floor (((float) startTick / ticksPerStep - std::max (1.0f, 0.175f * span)) * gridPixelsPerStep);
        return { x, rulerHeight + firstRow * laneHeight - 6 };
    }

    int wheelLaneHeight (int laneHeight, float delta) noexcept
    {
        // The cast drops fractions, so a delta smaller than 0.125 either way leaves the height
        // unchanged.
        return clampLaneHeight (laneHeight + (int) (8.0f * delta));
    }

    float wheelZoom (float zoom, float delta) noexcept { return clampZoom (zoom + 0.12f * delta); }

    juce::Point<int> gridContentSize (int bars, float gridPixelsPerStep, int viewportHeight, int rowsHeight)
    {
        const auto width = std::max (1, (int) std::ceil ((float) (std::max (1, bars) * stepsPerBar) * gridPixelsPerStep));
        return { width, std::max (viewportHeight, rowsHeight) };
    }

    juce::Point<int> rollContentSize (int bars, float rollPixelsPerStep, int rowHeight, juce::Point<int> viewportSize)
    {
        const auto width = (int) std::lround (rollPixelsPerStep * (float) (std::max (1, bars) * stepsPerBar)) + rollKeyboardWidth;
        return { std::max (viewportSize.x, width), std::max (viewportSize.y, rowHeight * rollPitchRows + rollExtraHeight) };
    }
} // namespace dsg::fullzoom
