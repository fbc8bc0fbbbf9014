#pragma once

#include "engines/dustgroove/DustgrooveEngine.h"

namespace dsg
{
    // What the Style Lab hat and kick references say about one bar's groove; all zero unless valid.
    struct BarGrooveReferenceSummary
    {
        bool valid = false; // at least one hat or kick input had the bar
        float kickOffbeatShare = 0.0f; // kicks off steps 0 and 8
        float hatOddShare = 0.0f; // hats on odd 16th positions
        float hatEmptySlotShare = 0.0f; // eighth slots without a hat, over the used hat inputs
    };

    // What the Style Lab hat references say about one bar; all zero unless valid.
    struct HatReferenceBarSummary
    {
        bool valid = false; // at least one hat input had the bar
        float offBeatShare = 0.0f; // hats off the quarter positions
        float emptyEighthShare = 0.0f;
    };

    // Reference inputs loop over their own bar count; an input without the bar is left out. No draws.
    BarGrooveReferenceSummary summarizeBarGrooveReferences (const StyleControls& styleControls, int bar);
    HatReferenceBarSummary summarizeHatReferenceBar (const StyleControls& styleControls, int bar);
} // namespace dsg
