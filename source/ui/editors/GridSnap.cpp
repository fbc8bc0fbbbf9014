/*
 * Turns a snap mode and the horizontal zoom into tick distances on a grid of 240-tick steps, and
 * into the labels that name them. snapTicks is the centre: edit length, default note length and
 * labels derive from it, while gridLineTicks has a zoom ladder of its own for drawing. No state is
 * held, so matching answers need the same mode and zoom in each call.
 */
#include "ui/editors/GridSnap.h"

#include <array>
#include <cmath>

namespace dsg::gridsnap
{
    namespace
    {
        // The mode number is the index, so the order must match the numbers in snapmodes; the
        // leading 0 and 1 belong to Adaptive and Micro.
        constexpr std::array<int, 12> modeTicks { 0, 1, 960, 640, 480, 320, 240, 160, 120, 80, 60, 40 };

        bool isFixed (SnapMode mode) noexcept
        {
            return mode != snapmodes::adaptive && mode != snapmodes::micro;
        }
    } // namespace

    int fixedSnapTicks (SnapMode mode) noexcept
    {
        if (mode < 0 || mode >= static_cast<int> (modeTicks.size()))
            return ticksPerStep;

        return modeTicks[static_cast<size_t> (mode)];
    }

    int snapTicks (SnapMode mode, float p) noexcept
    {
        if (mode == snapmodes::micro)
            return 1;

        if (mode != snapmodes::adaptive)
            return std::max (1, fixedSnapTicks (mode));

        // From 12 pixels per step up, a snap unit stays at least 20 pixels wide: at 40 pixels, 120
        // ticks are half a step, 20 pixels.
        if (p >= 92.0f)
            return 60;
        if (p >= 64.0f)
            return 80;
        if (p >= 40.0f)
            return 120;
        if (p >= 22.0f)
            return 240;
        if (p >= 12.0f)
            return 480;
        return 960;
    }

    int gridLineTicks (SnapMode mode, float p) noexcept
    {
        if (isFixed (mode))
            return std::max (1, fixedSnapTicks (mode));

        // These limits lie below those of snapTicks, so lines can be finer than the snap: at 84
        // pixels the grid is 60 ticks and the snap 80.
        if (p >= 112.0f)
            return 40;
        if (p >= 84.0f)
            return 60;
        if (p >= 56.0f)
            return 80;
        if (p >= 34.0f)
            return 120;
        if (p >= 18.0f)
            return 240;
        if (p >= 10.0f)
            return 480;
        return 960;
    }

    int gridLineStepTicks (SnapMode mode, float p) noexcept
    {
        const auto division = gridLineTicks (mode, p);

        if (isFixed (mode))
            return division;

        if (division >= 480)
            return 240;
        if (division == 240)
            return 120;
        return division;
    }

    int editStepTicks (SnapMode mode, float p) noexcept
    {
        return mode == snapmodes::micro ? ticksPerStep : snapTicks (mode, p);
    }

    int defaultNoteLengthSteps (SnapMode mode, float p) noexcept
    {
        const auto step = editStepTicks (mode, p);
        // Rounds up to whole steps: 320 ticks give (320 + 239) / 240 = 2, and 80 ticks give 1.
        return std::max (1, (step + ticksPerStep - 1) / ticksPerStep);
    }

    juce::String snapLabel (SnapMode mode, float p)
    {
        if (mode == snapmodes::micro)
            return "Micro";

        switch (snapTicks (mode, p))
        {
            case 40:
                return "1/64T";
            case 60:
                return "1/64";
            case 80:
                return "1/32T";
            case 120:
                return "1/32";
            case 160:
                return "1/16T";
            case 320:
                return "1/8T";
            case 480:
                return "1/8";
            case 640:
                return "1/4T";
            case 960:
                return "1/4";
            default:
                return "1/16";
        }
    }

    juce::String snapStatusText (SnapMode mode, float p)
    {
        if (mode == snapmodes::adaptive)
            return "Snap: Adaptive (" + snapLabel (mode, p) + ")";

        if (mode == snapmodes::micro)
            return "Snap: Micro";

        return "Snap: " + snapLabel (mode, p);
    }

    int nearestInt (double value) noexcept
    {
        return static_cast<int> (std::lround (value));
    }

    int roundToMultiple (int tick, int unit) noexcept
    {
        unit = std::max (1, unit);
        // Rounds the quotient: 130 with unit 80 is 1.625, so 2 units or 160.
        return nearestInt (static_cast<double> (tick) / unit) * unit;
    }

    int noteStartTick (const NoteEvent& note) noexcept
    {
        return note.step * ticksPerStep + note.microOffset;
    }

    int effectiveEndTick (const NoteEvent& note, SnapMode mode, float p) noexcept
    {
        const auto length = std::max (1, note.length);
        // Stored lengths are whole steps, so finer notes need this rule: with an 80-tick snap a
        // one-step note ends 80 ticks after its start, and elsewhere once the snap changes.
        const auto lengthTicks = length == defaultNoteLengthSteps (mode, p) ? editStepTicks (mode, p)
                                                                            : length * ticksPerStep;
        return noteStartTick (note) + lengthTicks;
    }
} // namespace dsg::gridsnap
