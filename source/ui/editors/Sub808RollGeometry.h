#pragma once

#include "ui/editors/Sub808EditModel.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace dsg
{
    // Where the 808 piano roll draws everything, as a function of its zoom, row height, width and
    // pattern length: a header bar on top, a keyboard column on the left of 61 pitch rows (84 at the
    // top down to 24) and a velocity lane at the bottom.
    struct Sub808RollGeometry
    {
        static constexpr int headerHeight = 30;
        static constexpr int keyboardWidth = 76;
        static constexpr int velocityLaneHeight = 92;
        static constexpr int velocityBarMaxHeight = 68;
        static constexpr int velocityBarBottomInset = 86; // from the lane's top
        static constexpr int summaryMinWidth = 736; // narrower rolls have no room for the summary

        // The header's controls, in the order a press tests them (the octave number and the summary,
        // which take no press, last).
        enum class HeaderControl
        {
            octaveDown,
            octaveUp,
            pencil,
            brush,
            select,
            cut,
            erase,
            keyRoot,
            scale,
            lock,
            kick,
            keys,
            snap,
            octaveNumber,
            summary
        };

        float pixelsPerStep = 20.0f;
        int rowHeight = 14;
        int width = 0;
        int bars = 8;

        int pitchRowsHeight() const noexcept { return Sub808EditModel::pitchRowCount * rowHeight; }
        int velocityLaneTop() const noexcept { return headerHeight + pitchRowsHeight(); }
        juce::Rectangle<int> noteArea() const noexcept;
        juce::Rectangle<int> velocityLane() const noexcept;
        bool isInHeader (juce::Point<int> point) const noexcept;
        bool isInVelocityLane (juce::Point<int> point) const noexcept;
        bool isInNoteArea (juce::Point<int> point) const noexcept;

        int preferredWidth() const noexcept;
        int preferredHeight() const noexcept;

        int rowTop (int row) const noexcept { return headerHeight + row * rowHeight; }
        float xOfTick (int tick) const noexcept; // unrounded, for guide lines
        juce::Rectangle<int> noteBounds (const NoteEvent& note) const noexcept;
        juce::Rectangle<int> velocityBarBounds (const NoteEvent& note) const noexcept;

        // The tick under an x position, clamped into the pattern; the pitch row under a y position.
        int tickAtX (int x) const noexcept;
        int pitchAtY (int y) const noexcept;

        // How far into a note of this width its left and right edges take a resize press.
        static int edgeZoneWidth (int noteWidth) noexcept;

        juce::Rectangle<int> headerControlBounds (HeaderControl control) const noexcept;
        // The first control under the point that takes a press (never the octave number or summary).
        std::optional<HeaderControl> headerControlAt (juce::Point<int> point) const noexcept;
        static juce::String headerTooltip (HeaderControl control);
    };
} // namespace dsg
