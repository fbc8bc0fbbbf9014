#pragma once

#include "model/NoteEvent.h"
#include "ui/editors/GridEditorTypes.h"

namespace dsg::gridsnap
{
    // The snap and grid rules of the drum grid, as functions of the snap mode and the horizontal zoom
    // (pixels per 16th step). Fixed modes stand for their table size; Adaptive follows the zoom.

    // Ticks of a fixed mode (1 for Micro); 240 for a mode number outside the table; 0 for Adaptive.
    int fixedSnapTicks (SnapMode mode) noexcept;

    // Snap size in ticks.
    int snapTicks (SnapMode mode, float pixelsPerStep) noexcept;

    // Division of the drawn grid in ticks (by zoom in Adaptive and Micro).
    int gridLineTicks (SnapMode mode, float pixelsPerStep) noexcept;

    // The finest drawn grid line spacing: in Adaptive and Micro 240 for a division of 480 or more,
    // 120 for 240, the division itself below; with a fixed snap the snap itself.
    int gridLineStepTicks (SnapMode mode, float pixelsPerStep) noexcept;

    // Length unit of new notes and keyboard nudges: 240 in Micro, else the snap size.
    int editStepTicks (SnapMode mode, float pixelsPerStep) noexcept;

    // Length of a new note in steps: ceil(edit step / 240), at least 1.
    int defaultNoteLengthSteps (SnapMode mode, float pixelsPerStep) noexcept;

    // "Micro", or the label of the snap size ("1/16", "1/8T", ...).
    juce::String snapLabel (SnapMode mode, float pixelsPerStep);

    // "Snap: Adaptive (1/16)", "Snap: Micro" or "Snap: 1/8".
    juce::String snapStatusText (SnapMode mode, float pixelsPerStep);

    // The nearest whole number, halves away from zero.
    int nearestInt (double value) noexcept;

    // Rounds to the nearest multiple of the unit, halves away from zero.
    int roundToMultiple (int tick, int unit) noexcept;

    int noteStartTick (const NoteEvent& note) noexcept;

    // A note of the default length counts as one edit step long; any other as its length in steps.
    int effectiveEndTick (const NoteEvent& note, SnapMode mode, float pixelsPerStep) noexcept;
} // namespace dsg::gridsnap
