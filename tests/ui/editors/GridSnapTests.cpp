/*
 * Checks the pure functions of gridsnap, which derive snap distance, line spacing, edit step,
 * default note length and status text from a snap mode and the zoom in pixels per step. Two tables
 * hold the expected values, one for these sizes and one for the end tick a note is taken to have.
 * Sizes are in ticks, 240 to a step, except for note lengths, which are in whole steps.
 */
#include "ui/editors/GridSnap.h"

#include <gtest/gtest.h>

using namespace dsg;

namespace
{
    struct SnapCase
    {
        SnapMode mode;
        float pixelsPerStep;
        int snapTicks;
        int gridLineTicks;
        // Kept apart from the snap because they differ in Micro, which snaps to 1 tick but edits
        // in steps of 240.
        int editStep;
        int defaultLength;
        const char* status;
    };

    // The default length is the edit step rounded up to whole steps: 640 ticks give 3, 320 give 2
    // and 120 give 1. Zoom also changes the lines without changing the snap, as in Adaptive at 92
    // and 160 px, where the snap stays 60 but the lines go from 60 to 40.
    const SnapCase snapCases[] = {
        { snapmodes::sixteenth, 20.0f, 240, 240, 240, 1, "Snap: 1/16" },
        { snapmodes::micro, 20.0f, 1, 240, 240, 1, "Snap: Micro" },
        { snapmodes::micro, 120.0f, 1, 40, 240, 1, "Snap: Micro" },
        { snapmodes::quarter, 20.0f, 960, 960, 960, 4, "Snap: 1/4" },
        { snapmodes::quarterTriplet, 20.0f, 640, 640, 640, 3, "Snap: 1/4T" },
        { snapmodes::eighthTriplet, 20.0f, 320, 320, 320, 2, "Snap: 1/8T" },
        { snapmodes::thirtySecond, 20.0f, 120, 120, 120, 1, "Snap: 1/32" },
        { snapmodes::sixtyFourthTriplet, 20.0f, 40, 40, 40, 1, "Snap: 1/64T" },
        { 99, 20.0f, 240, 240, 240, 1, "Snap: 1/16" }, // unknown modes act as 1/16
        // Adaptive: the snap follows the zoom, with its thresholds at 12, 22, 40, 64 and 92 px per step.
        { snapmodes::adaptive, 11.9f, 960, 480, 960, 4, "Snap: Adaptive (1/4)" },
        { snapmodes::adaptive, 12.0f, 480, 480, 480, 2, "Snap: Adaptive (1/8)" },
        { snapmodes::adaptive, 21.9f, 480, 240, 480, 2, "Snap: Adaptive (1/8)" },
        { snapmodes::adaptive, 22.0f, 240, 240, 240, 1, "Snap: Adaptive (1/16)" },
        { snapmodes::adaptive, 40.0f, 120, 120, 120, 1, "Snap: Adaptive (1/32)" },
        { snapmodes::adaptive, 64.0f, 80, 80, 80, 1, "Snap: Adaptive (1/32T)" },
        { snapmodes::adaptive, 92.0f, 60, 60, 60, 1, "Snap: Adaptive (1/64)" },
        { snapmodes::adaptive, 160.0f, 60, 40, 60, 1, "Snap: Adaptive (1/64)" },
    };
} // namespace

TEST (GridSnap, SizesLabelsAndStatusFollowModeAndZoom)
{
    for (const auto& c : snapCases)
    {
        SCOPED_TRACE (juce::String ("mode ") + juce::String (c.mode) + " at " + juce::String (c.pixelsPerStep) + " px");
        EXPECT_EQ (gridsnap::snapTicks (c.mode, c.pixelsPerStep), c.snapTicks);
        EXPECT_EQ (gridsnap::gridLineTicks (c.mode, c.pixelsPerStep), c.gridLineTicks);
        EXPECT_EQ (gridsnap::editStepTicks (c.mode, c.pixelsPerStep), c.editStep);
        EXPECT_EQ (gridsnap::defaultNoteLengthSteps (c.mode, c.pixelsPerStep), c.defaultLength);
        EXPECT_EQ (gridsnap::snapStatusText (c.mode, c.pixelsPerStep), juce::String (c.status));
    }
}

TEST (GridSnap, FinestDrawnLinesInAdaptiveAndMicro)
{
    // division 960 or 480 -> lines every step, 240 -> every half step, finer divisions as such
    EXPECT_EQ (gridsnap::gridLineStepTicks (snapmodes::adaptive, 8.0f), 240);
    EXPECT_EQ (gridsnap::gridLineStepTicks (snapmodes::adaptive, 12.0f), 240);
    EXPECT_EQ (gridsnap::gridLineStepTicks (snapmodes::micro, 20.0f), 120);
    EXPECT_EQ (gridsnap::gridLineStepTicks (snapmodes::micro, 40.0f), 120);
    EXPECT_EQ (gridsnap::gridLineStepTicks (snapmodes::adaptive, 120.0f), 40);
    // A fixed mode keeps its own division at high zoom, so 1/4 still draws a line only every 960
    // ticks.
    EXPECT_EQ (gridsnap::gridLineStepTicks (snapmodes::quarter, 120.0f), 960);
}

TEST (GridSnap, EffectiveEndTicksCountDefaultLengthNotesAsOneEditStep)
{
    struct Case
    {
        SnapMode mode;
        int step, length, microOffset;
        int endTick;
    };

    // A note of the mode's default length ends one edit step after its start, so three steps at
    // 1/4T end at 640 and not at 720. The offset shifts the end along with the start: 960 - 30 +
    // 480 = 1410.
    const Case cases[] = {
        { snapmodes::thirtySecond, 4, 1, 0, 960 + 120 }, // a one-step note covers one 1/32 at 1/32 snap
        { snapmodes::thirtySecond, 4, 2, 0, 960 + 480 }, // other lengths count whole steps
        { snapmodes::quarterTriplet, 0, 3, 0, 640 }, // three steps is the 1/4T default length
        { snapmodes::sixteenth, 4, 2, -30, 960 - 30 + 480 },
        { snapmodes::sixteenth, 4, 0, 0, 960 + 240 }, // a length below 1 counts as 1
        { snapmodes::micro, 2, 1, 15, 480 + 15 + 240 },
    };

    for (const auto& c : cases)
    {
        NoteEvent note;
        note.step = c.step;
        note.length = c.length;
        note.microOffset = c.microOffset;
        EXPECT_EQ (gridsnap::effectiveEndTick (note, c.mode, 20.0f), c.endTick) << "mode " << c.mode << " length " << c.length;
    }
}

TEST (GridSnap, RoundingToMultiplesTakesHalvesAwayFromZero)
{
    // 360 / 240 is 1.5 and goes to 2, and -120 / 240 is -0.5 and goes to -1. Adding a half and
    // rounding down would turn the latter into 0.
    EXPECT_EQ (gridsnap::roundToMultiple (360, 240), 480);
    EXPECT_EQ (gridsnap::roundToMultiple (359, 240), 240);
    EXPECT_EQ (gridsnap::roundToMultiple (-120, 240), -240);
    EXPECT_EQ (gridsnap::roundToMultiple (7, 0), 7); // a unit below 1 is taken as 1
}
