#pragma once

#include "model/LaneTrack.h"
#include "model/SoundLayerState.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace dsg
{
    // What one lane row shows: built by the lane list from a layout entry and the track bound to it.
    struct LaneRowState
    {
        juce::String laneId;
        juce::String laneName;
        juce::String groupName; // "Hats", "Snare", ...; empty for none
        juce::String dependencyName; // the lane this one derives from; empty for none
        int generationPriority = 50;
        bool isCore = true;
        bool isVisibleInEditor = true;
        bool enabled = true;
        bool muted = false;
        bool solo = false;
        bool locked = false;
        bool supportsDragExport = true;
        bool isGhostTrack = false;
        std::optional<int> runtimeTrackType; // empty for a lane without an instrument track
        float laneVolume = 0.85f; // 0..1.5
        SoundLayerState sound; // the row shows its pan and width
        juce::String sampleName; // empty shows "(none)"
        Sub808LaneSettings sub808;
    };

    // The kind of a lane as the row draws and describes it.
    struct LaneRowKind
    {
        bool ghost = false; // type 3 or 5, or a ghost track
        bool hatEffects = false; // type 9
        bool derived = false; // has a dependency
        bool helper = false; // any of the above, or not core: drawn indented

        static LaneRowKind of (const LaneRowState& state);
    };

    // "Ghost", "Hat FX", "↳ <dependency>", "" for a core lane, else "Helper".
    juce::String laneRoleBadgeText (const LaneRowState& state);

    // "Main lane", "Helper lane", "Derived from <dependency>", the ghost and hat-effects texts.
    juce::String laneRoleDescription (const LaneRowState& state);

    // The group and the role description, joined with " | ".
    juce::String laneRowDescription (const LaneRowState& state);

    juce::String laneRoleTooltip (const LaneRowState& state);

    // The group, the role tooltip and "Generation order <n>" (priority above 0), joined with " | ".
    juce::String laneRowTooltip (const LaneRowState& state);

    // "0.85x"
    juce::String volumeReadoutText (double volume);

    // The pan knob's -100..100 as "C", "L25" or "R40".
    juce::String panReadoutText (double pan);

    // Typed pan text to a knob value: "C" or empty 0, "L30" -30, "R30" 30, "-30" -30.
    double parsePanText (const juce::String& text);
} // namespace dsg
