#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

// Where the header bar's children go, as a pure function of its size, its control density and
// whether the maximise button is shown.
namespace dsg::header_layout
{
    enum Mode : int
    {
        fullMode = 0,
        compactMode = 1,
        hiddenMode = 2
    };

    enum Slot : int
    {
        title,
        version,
        referenceStatus,
        bpmLabel,
        bpmLock,
        bpmSlider,
        sync,

        // The eleven action buttons, in their order on the bar.
        generate,
        mutate,
        clearAll,
        play,
        exportFull,
        exportLoopWav,
        dragFull,
        jumpToStart,
        stepBackward,
        stepForward,
        jumpToEnd,

        output,
        startWithDaw,
        adv,
        maximise,
        volumeLabel,
        volume,
        snapCaption,
        snap,
        snapStatus,

        swingCaption,
        swing,
        swingReadout,
        velocityCaption,
        velocity,
        velocityReadout,
        timingCaption,
        timing,
        timingReadout,
        humanizeCaption,
        humanize,
        humanizeReadout,
        densityCaption,
        density,
        densityReadout,
        tempoModeCaption,
        tempoMode,
        barsCaption,
        bars,
        genreCaption,
        genre,
        substyleCaption,
        substyle,
        seedCaption,
        seed,
        seedLock,
        zoomCaption,
        zoom,
        laneHeightCaption,
        laneHeight,
        playbackCaption,
        playback,
        hatAccentCaption,
        hatAccent,
        hatAccentReadout,
        hatAccentLock,

        slotCount
    };

    constexpr int actionButtonCount = jumpToEnd - generate + 1;

    // The width each action button asks for, and the least it gets.
    constexpr std::array<int, actionButtonCount> actionButtonWidths { 124, 84, 82, 88, 92, 118, 82, 40, 42, 42, 40 };
    constexpr int minimumActionButtonWidth = 40;

    struct Layout
    {
        std::array<juce::Rectangle<int>, slotCount> bounds;
        std::array<bool, slotCount> placed {}; // slots not placed keep the bounds they had
        bool twoButtonRows = false;
        // The mode whose controls row was laid out: a FULL header narrower than its own row needs lays
        // its controls out as COMPACT does, so that none of them is cut off.
        int controlsArrangement = fullMode;
    };

    Layout computeLayout (int width, int height, int mode, bool maximiseVisible);

    // Shares `available` pixels out in proportion to the nominal widths, none below `minimum` (unless
    // even that does not fit, when all get an equal share); the nominal widths when they all fit.
    std::vector<int> fitWidths (const std::vector<int>& nominal, int available, int minimum);
} // namespace dsg::header_layout
