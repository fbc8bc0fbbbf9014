#pragma once

#include "model/LaneTrack.h"

#include <array>
#include <optional>
#include <vector>

namespace dsg
{
    enum LaneEditorKind : int
    {
        DrumGrid = 0,
        Sub808PianoRoll = 1
    };

    constexpr int laneCapabilityFlagCount = 11;

    // Editor capabilities of a lane, always derived from its lane type (never stored).
    struct LaneEditorCapabilities
    {
        std::array<bool, laneCapabilityFlagCount> capabilityFlags {};
        int minNote = 0;
        int maxNote = 127;
        int editorKind = LaneEditorKind::DrumGrid;
    };

    // The capabilities of a lane of that type; an empty type is a custom lane.
    LaneEditorCapabilities capabilitiesForTrackType (std::optional<int> type);

    // One lane of a project's layout.
    struct RuntimeLaneLayoutEntry
    {
        juce::String laneId; // "registry:" + kind name for built-in lanes, "custom:" + slug for custom lanes
        juce::String laneName;
        juce::String groupName;
        juce::String dependencyName; // kind name of the lane this lane follows
        int generationPriority = 50; // 0..100
        bool isCore = true;
        bool isVisibleInEditor = true;
        bool enabledByDefault = true;
        bool supportsDragExport = true;
        bool isGhostTrack = false;
        int defaultMidiNote = 36;
        bool isRuntimeRegistryLane = false;
        std::optional<int> runtimeTrackType; // empty for custom lanes, which have no track
        LaneEditorCapabilities capabilities = capabilitiesForTrackType (std::nullopt);
    };

    // A project's lane layout.
    struct RuntimeLaneProfile
    {
        juce::String genre;
        juce::String substyle;
        std::vector<RuntimeLaneLayoutEntry> lanes; // in layout order

        // First entry with that id (compared exactly), or nullptr.
        RuntimeLaneLayoutEntry* findLane (const juce::String& laneId);
        const RuntimeLaneLayoutEntry* findLane (const juce::String& laneId) const;
    };

    // "registry:" followed by the kind name of the type ("registry:Unknown" outside 0..10).
    juce::String registryLaneId (int type);

    // The built-in layout: one entry per lane table row, in table order. Built afresh on every call.
    RuntimeLaneProfile runtimeLaneRegistry();

    // A default track bound to a typed entry: its type, lane id and enabledByDefault.
    LaneTrack makeDefaultTrackForLane (const RuntimeLaneLayoutEntry& entry);

    // One default track per typed entry, in layout order; untyped entries get none.
    std::vector<LaneTrack> buildTracksForLaneProfile (const RuntimeLaneProfile& profile);
} // namespace dsg
