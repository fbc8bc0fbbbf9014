#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace dsg
{
    // Note inputs taken from saved Style Lab references; the style resolution fills them and the lane
    // generators read them. Plain values.

    struct ReferenceNote
    {
        int tick = 0; // inside a hat bar: ticks from the start of that bar
        int velocity = 0;
    };

    struct KickStepHit
    {
        int step = 0; // 0..15
        int velocity = 0;
    };

    struct KickReferenceBar
    {
        int barIndex = 0;
        std::vector<KickStepHit> hits; // sorted by step, one per step
    };

    struct KickReferenceInput
    {
        bool valid = false;
        int barCount = 0;
        std::vector<KickReferenceBar> bars;
    };

    struct HatReferenceBar
    {
        int barIndex = 0;
        bool hasDownbeatHat = false;
        std::vector<ReferenceNote> notes; // sorted, one per tick
        // The four lists below are sorted ascending without repeats.
        std::vector<int> gridSteps; // 16th steps of the structural hats
        std::vector<int> offGridSlots; // 32nd slots off the 16th grid, weak hats and roll spans
        std::vector<int> anchorSlots; // 32nd slots tied to a kick, a snare, the bar edges or the downbeat
        std::vector<int> preSnareSlots; // 32nd slots shortly before a snare
    };

    struct HatRoll
    {
        int bar = 0;
        int startSlot = 0; // 32nd slots within the bar
        int endSlot = 0;
        int noteCount = 0;
        bool triplet = false;
    };

    struct HatReferenceInput
    {
        bool valid = false;
        int barCount = 0;
        juce::String referenceName; // the reference folder's name
        std::vector<HatReferenceBar> bars;
        std::vector<HatRoll> rolls;
        std::vector<HatRoll> tripletRolls; // the rolls whose triplet flag is set, in the same order
    };

    // In both sets count is the number of inputs and valid is count > 0.
    struct HatReferenceSet
    {
        bool valid = false;
        int count = 0;
        std::vector<HatReferenceInput> inputs;
    };

    struct KickReferenceSet
    {
        bool valid = false;
        int count = 0;
        std::vector<KickReferenceInput> inputs;
    };

    // Outcome of one reference input (hat or kick) of a selection.
    struct ReferenceInputStatus
    {
        int selectedCount = 0; // references examined
        int usableCount = 0; // references that gave a usable input
        int code = 0;
        juce::String message;
    };

    struct ReferenceSelectionReport
    {
        int candidateCount = 0;
        int failedCount = 0;
        int matchedCount = 0;
        int selectedCount = 0;
        ReferenceInputStatus hatStatus;
        ReferenceInputStatus kickStatus;
        juce::String message; // why no reference profile was built; empty when one was
    };

    // The reference source a generation matched.
    struct ReferenceSourceInfo
    {
        bool present = false;
        juce::String primaryName;
        juce::String secondaryName; // a second source when two were blended
        bool blend = false;
        float similarity = 0.0f;
        int poolSize = 0;
    };
} // namespace dsg
