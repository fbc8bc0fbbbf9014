#pragma once

#include "model/PatternProject.h"

#include <optional>

namespace dsg
{
    // Which sound layer an edit addresses: the kit's global layer (kind 0), a lane of the layout by id
    // (kind 1), or the first track of a lane type (kind 2; any other kind is handled like 2). Lanes come
    // and go between choosing a target and editing it, so a target is resolved against the current
    // project before use.
    struct SoundTargetDescriptor
    {
        int kind = 0;
        juce::String laneId;
        std::optional<int> laneTrackType; // set for lane targets
        std::optional<int> trackType; // set for track targets

        static SoundTargetDescriptor forLane (const juce::String& laneId, int laneType);
    };

    // The target of the project's sound-module track (global for an index outside the tracks).
    SoundTargetDescriptor soundModuleTrackTarget (const PatternProject& project);

    // The best target that still exists: a vanished lane falls back to a lane of its type, a track
    // target is promoted to the lane that backs a track of its type.
    SoundTargetDescriptor resolveSoundTarget (const PatternProject& project, const SoundTargetDescriptor& target);

    // A copy of the layer the resolved target addresses (the global layer when nothing matches).
    SoundLayerState soundLayerForTarget (const PatternProject& project, const SoundTargetDescriptor& target);
} // namespace dsg
