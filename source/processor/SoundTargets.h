#pragma once

#include "model/PatternProject.h"

#include <optional>

namespace dsg
{
    // The layer a sound edit addresses: the kit's global layer, a lane of the layout (by id) or the
    // first track of a lane type. Lanes come and go between choosing a target and editing it, so a
    // target is always resolved against the current project before use.
    struct SoundTargetDescriptor
    {
        enum Kind : int
        {
            global = 0,
            lane = 1,
            track = 2 // any other value is handled as a track target
        };

        int kind = global;
        juce::String laneId; // lane targets only
        std::optional<int> laneTrackType; // lane type of the addressed lane; set for lane targets
        std::optional<int> trackType; // lane type of the addressed track; set for track targets

        static SoundTargetDescriptor forLane (const juce::String& laneId, int laneType);
        static SoundTargetDescriptor forTrack (int laneType);

        bool operator== (const SoundTargetDescriptor& other) const noexcept;
        bool operator!= (const SoundTargetDescriptor& other) const noexcept { return ! (*this == other); }
    };

    // The target of the project's sound-module track: global when the index names no track, the lane
    // target when the track is backed by a typed lane, else a track target of its type.
    SoundTargetDescriptor soundModuleTrackTarget (const PatternProject& project);

    // The best target that still exists: a gone lane falls back to its lane type, and a type whose
    // first lane-backed track exists is promoted to that lane.
    SoundTargetDescriptor resolveSoundTarget (const PatternProject& project, const SoundTargetDescriptor& target);

    // A copy of the layer the resolved target addresses; the global layer when no track matches.
    SoundLayerState soundLayerForTarget (const PatternProject& project, const SoundTargetDescriptor& target);
} // namespace dsg
