/*
 * Converts lanes between the profile form and the runtime layout form through one shared field
 * copy, so that both directions carry the same fields.
 */
#include "generation/StyleLaneLayout.h"

namespace dsg
{
    namespace
    {
        // Relies on both types using the same field names. A field added here travels both ways
        // and must exist in both types.
        template <typename From, typename To>
        void copyLayoutFields (const From& from, To& to)
        {
            to.laneId = from.laneId;
            to.laneName = from.laneName;
            to.groupName = from.groupName;
            to.dependencyName = from.dependencyName;
            to.generationPriority = from.generationPriority;
            to.isCore = from.isCore;
            to.isVisibleInEditor = from.isVisibleInEditor;
            to.enabledByDefault = from.enabledByDefault;
            to.supportsDragExport = from.supportsDragExport;
            to.isGhostTrack = from.isGhostTrack;
            to.defaultMidiNote = from.defaultMidiNote;
            to.isRuntimeRegistryLane = from.isRuntimeRegistryLane;
            to.runtimeTrackType = from.runtimeTrackType;
        }
    } // namespace

    StyleProfileLane profileLaneFromLayout (const RuntimeLaneLayoutEntry& entry)
    {
        StyleProfileLane lane;
        copyLayoutFields (entry, lane);
        return lane;
    }

    RuntimeLaneLayoutEntry layoutEntryFromProfileLane (const StyleProfileLane& lane)
    {
        RuntimeLaneLayoutEntry entry;
        copyLayoutFields (lane, entry);
        // Replaces the value just copied, so it has to stay after the copy: a lane switched off by
        // its parameters gives a disabled entry even if its default is on.
        entry.enabledByDefault = lane.laneParamsAvailable ? lane.enabled : lane.enabledByDefault;
        return entry;
    }
} // namespace dsg
