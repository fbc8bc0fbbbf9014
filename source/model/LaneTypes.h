#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace dsg
{
    // Lane type codes of the built-in lanes (also called track types). Stored and exchanged as plain ints.
    enum LaneType : int
    {
        HiHat = 0,
        OpenHat = 1,
        Snare = 2,
        ClapGhost = 3,
        Kick = 4,
        GhostKick = 5,
        Ride = 6,
        Cymbal = 7,
        Perc = 8,
        HatFX = 9,
        Sub808 = 10
    };

    constexpr int laneTypeCount = 11;

    inline constexpr bool isBuiltInLaneType (int type) noexcept { return type >= 0 && type < laneTypeCount; }

    // Kind name of a lane type ("HiHat", "Clap/GhostSnare", ...); "Unknown" for any other code.
    // Lane ids and fallback lane names are built from it.
    const juce::String& laneKindName (int type);

    // One row of the lane table.
    struct LaneTypeInfo
    {
        int type = LaneType::Kick;
        juce::String displayName;
        int defaultMidiNote = 36;
        bool enabledByDefault = true;
        bool isGhostTrack = false;
        bool supportsDragExport = true;
        bool isVisibleInEditor = true;
    };

    // The eleven built-in lane rows in the order the built-in lanes appear everywhere (HiHat, Hat Accent,
    // OpenHat, ...). Built once; callers may keep pointers into it for the life of the program.
    const std::vector<LaneTypeInfo>& laneTypeTable();

    // First row of the table with that type, or nullptr.
    const LaneTypeInfo* getLaneTypeInfo (int type);
} // namespace dsg
