/*
 * Converts between musical positions and pixels for the piano roll, and lays out its header. The
 * methods compute rectangles for drawing and turn points back into ticks, pitches or controls for
 * the mouse. They read the size, zoom and bar count and change nothing, so a result holds just as
 * long as those values do. The drawing and hit-testing directions have to stay in step: a changed
 * offset in one needs the same change in the other.
 */
#include "ui/editors/Sub808RollGeometry.h"

#include "ui/editors/GridSnap.h"

#include <cmath>

namespace dsg
{
    namespace
    {
        // Header controls share this top and height and differ just in x and width.
        constexpr int controlTop = 4;
        constexpr int controlHeight = 22;
        constexpr int summaryX = 360;

        int clampedPitch (int pitch) noexcept
        {
            // A note outside the visible range is drawn on the top or bottom row instead of off
            // the grid.
            return juce::jlimit (Sub808EditModel::lowestPitch, Sub808EditModel::highestPitch, pitch);
        }

        // The note's start in steps, fractional.
        double startInSteps (const NoteEvent& note) noexcept
        {
            // The offset is in ticks, so a note on step 4 with an offset of half a step starts at
            // 4.5. The cast prevents an integer division from dropping that fraction.
            return static_cast<double> (note.microOffset) / ticksPerStep + note.step;
        }

        int ceilToInt (double value) noexcept
        {
            return static_cast<int> (std::ceil (value));
        }

        int floorToInt (double value) noexcept
        {
            // Rounds down for negative values too, where a bare cast would round towards zero:
            // -0.5 gives -1, not 0.
            return static_cast<int> (std::floor (value));
        }
    } // namespace

    juce::Rectangle<int> Sub808RollGeometry::noteArea() const noexcept
    {
        // Starts to the right of the keyboard. A window narrower than the keyboard gives a width
        // of zero, not a negative one.
        return { keyboardWidth, headerHeight, std::max (0, width - keyboardWidth), pitchRowsHeight() };
    }

    juce::Rectangle<int> Sub808RollGeometry::velocityLane() const noexcept
    {
        // Unlike noteArea this starts at x = 0, so it takes in the column that holds the lane's
        // label.
        return { 0, velocityLaneTop(), std::max (0, width), velocityLaneHeight };
    }

    bool Sub808RollGeometry::isInHeader (juce::Point<int> point) const noexcept
    {
        // The far edges are exclusive, so a point at y = headerHeight belongs to the note area and
        // not to both.
        return point.x >= 0 && point.x < width && point.y >= 0 && point.y < headerHeight;
    }

    bool Sub808RollGeometry::isInVelocityLane (juce::Point<int> point) const noexcept
    {
        return point.y >= velocityLaneTop() && point.y < velocityLaneTop() + velocityLaneHeight && point.x < width;
    }

    bool Sub808RollGeometry::isInNoteArea (juce::Point<int> point) const noexcept
    {
        return point.x >= keyboardWidth && point.x < width && point.y >= headerHeight && point.y < velocityLaneTop();
    }

    int Sub808RollGeometry::preferredWidth() const noexcept
    {
        // Rounds the full product once instead of rounding the step width, so fractional zoom
        // doesn't add an error per step: 12.5 pixels over 64 steps is exactly 800.
        return gridsnap::nearestInt (static_cast<double> (pixelsPerStep) * bars * stepsPerBar) + keyboardWidth;
    }

    int Sub808RollGeometry::preferredHeight() const noexcept
    {
        return pitchRowsHeight() + headerHeight + velocityLaneHeight;
    }

    float Sub808RollGeometry::xOfTick (int tick) const noexcept
    {
        // Gives the exact grid position, without the one-pixel inset that noteBounds adds.
        return static_cast<float> (tick) / ticksPerStep * pixelsPerStep + keyboardWidth;
    }

    juce::Rectangle<int> Sub808RollGeometry::noteBounds (const NoteEvent& note) const noexcept
    {
        // The inset of 1 here and the 2 taken off the width keep the grid lines free. At 20 pixels
        // a step, a note on step 2 with length 3 starts 41 pixels into the grid and is 58 wide, so
        // it ends just short of the line at 100.
        const auto x = floorToInt (startInSteps (note) * pixelsPerStep + keyboardWidth + 1);
        const auto y = (Sub808EditModel::highestPitch - clampedPitch (note.pitch)) * rowHeight + headerHeight + 1;
        // A length below 1 counts as 1, and the width never drops under 3 pixels, so a note can
        // still be seen and grabbed when zoomed far out.
        const auto w = ceilToInt (std::max (static_cast<double> (pixelsPerStep) * std::max (1, note.length) - 2.0, 3.0));
        const auto h = std::max (rowHeight - 2, 6);
        return { x, y, w, h };
    }

    juce::Rectangle<int> Sub808RollGeometry::velocityBarBounds (const NoteEvent& note) const noexcept
    {
        const auto level = juce::jlimit (0.0, 1.0, note.velocity / 127.0);
        // At least 3 pixels high, so a note with velocity 0 still has a bar to take hold of.
        const auto h = std::max (3, gridsnap::nearestInt (level * velocityBarMaxHeight));
        // The inset is measured down from the top of the lane to the line the bars stand on, and
        // bars grow upwards from there.
        const auto bottom = velocityLaneTop() + velocityBarBottomInset;
        const auto x = floorToInt (startInSteps (note) * pixelsPerStep + keyboardWidth + 2);
        // One pixel further in than the body on both sides: a body at 41 with width 58 has a bar
        // at 42 with width 56.
        const auto w = std::max (3, ceilToInt (std::max (std::max (1, note.length) * static_cast<double> (pixelsPerStep) - 4.0, 5.0)));
        return { x, bottom - h, w, h };
    }

    int Sub808RollGeometry::tickAtX (int x) const noexcept
    {
        // Points over the keyboard count as the start of the pattern, and the divisor is held at 1
        // or more to avoid dividing by zero.
        const auto steps = std::max (0, x - keyboardWidth) / std::max (static_cast<double> (pixelsPerStep), 1.0);
        const auto tick = gridsnap::nearestInt (steps * ticksPerStep);
        // The upper limit is the last tick inside the pattern, because the tick after it would
        // already begin a further bar.
        return tick < 0 ? 0 : std::min (tick, std::max (1, bars) * ticksPerBar - 1);
    }

    int Sub808RollGeometry::pitchAtY (int y) const noexcept
    {
        const auto offset = y - headerHeight;
        // With rows 14 pixels high, 30 pixels below the header is row 2, two semitones under the
        // highest pitch.
        const auto row = offset < 0 ? -1 : offset / std::max (rowHeight, 1);

        if (row < 0)
            return Sub808EditModel::highestPitch;

        // Points below the last row, such as those in the velocity lane, give the lowest pitch, so
        // a drag past the edge stays in range.
        return Sub808EditModel::highestPitch - std::min (row, Sub808EditModel::pitchRowCount - 1);
    }

    int Sub808RollGeometry::edgeZoneWidth (int noteWidth) noexcept
    {
        // Width of the grab zone at a note's end, about a sixth of the note but from 3 to 6
        // pixels. A note 60 wide gives 10, cut to 6; one 24 wide gives 4; one 12 wide gives 2,
        // raised to 3.
        return juce::jlimit (3, 6, std::min (noteWidth / 6, std::max ((noteWidth - 8) / 2, 3)));
    }

    juce::Rectangle<int> Sub808RollGeometry::headerControlBounds (HeaderControl control) const noexcept
    {
        const auto at = [] (int x, int w)
        { return juce::Rectangle<int> (x, controlTop, w, controlHeight); };

        // The tool buttons keep fixed places on the left, while the controls from keyRoot to snap
        // are placed from the right edge and move with the window.
        switch (control)
        {
            case HeaderControl::octaveDown:
                return at (4, 24);
            case HeaderControl::octaveUp:
                return at (30, 24);
            case HeaderControl::octaveNumber:
                return at (56, 44);
            case HeaderControl::pencil:
                return at (108, 46);
            case HeaderControl::brush:
                return at (156, 52);
            case HeaderControl::select:
                return at (210, 46);
            case HeaderControl::cut:
                return at (258, 42);
            case HeaderControl::erase:
                return at (302, 50);
            case HeaderControl::summary:
                // The width falls to zero in a narrow window, and paintHeader then leaves the
                // summary out.
                return at (summaryX, std::max (0, width - summaryMinWidth));
            case HeaderControl::keyRoot:
                return at (width - 368, 54);
            case HeaderControl::scale:
                return at (width - 308, 68);
            case HeaderControl::lock:
                return at (width - 234, 48);
            case HeaderControl::kick:
                return at (width - 180, 48);
            case HeaderControl::keys:
                return at (width - 126, 36);
            case HeaderControl::snap:
                return at (width - 84, 78);
        }

        return {};
    }

    std::optional<Sub808RollGeometry::HeaderControl> Sub808RollGeometry::headerControlAt (juce::Point<int> point) const noexcept
    {
        // Relies on the enumerators having consecutive values with octaveDown first and snap last;
        // a control added outside that range would not be found. If rectangles overlap, the
        // earlier enumerator wins.
        for (auto i = static_cast<int> (HeaderControl::octaveDown); i <= static_cast<int> (HeaderControl::snap); ++i)
        {
            const auto control = static_cast<HeaderControl> (i);

            if (headerControlBounds (control).contains (point))
                return control;
        }

        return std::nullopt;
    }

    juce::String Sub808RollGeometry::headerTooltip (HeaderControl control)
    {
        switch (control)
        {
            case HeaderControl::keyRoot:
                return "Key root for local Sub808 scale guidance.";
            case HeaderControl::scale:
                return "Scale type for local Sub808 guidance.";
            case HeaderControl::lock:
                return "Scale Lock snaps new notes and vertical pitch drags to the selected scale.";
            case HeaderControl::kick:
                return "Show subtle kick hit guide lines behind the piano roll.";
            case HeaderControl::keys:
                return "Open hotkeys help.";
            case HeaderControl::snap:
                return "Cycle Sub808 time snap.";
            // These are listed by name instead of under a default, so a compiler can warn when a
            // new control has no case here. They end up with an empty string.
            case HeaderControl::octaveDown:
            case HeaderControl::octaveUp:
            case HeaderControl::octaveNumber:
            case HeaderControl::pencil:
            case HeaderControl::brush:
            case HeaderControl::select:
            case HeaderControl::cut:
            case HeaderControl::erase:
            case HeaderControl::summary:
                break;
        }

        return {};
    }
} // namespace dsg
