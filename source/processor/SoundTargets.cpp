/*
 * Turns a sound target into one that fits the given project and reads the layer it addresses. A
 * lane target is looked up by id first and by its stored lane type second; a track target goes by
 * type alone. Both paths prefer a track backed by a typed lane, and the global layer is the last
 * resort. Targets hold ids and types, not pointers, so they outlive a project copy but must be
 * resolved again once lanes change.
 */
#include "processor/SoundTargets.h"

namespace dsg
{
    namespace
    {
        // The layout entry that backs the track: the first entry with the track's id, when it has a
        // lane type. Custom lanes have none, so they never back a track.
        const RuntimeLaneLayoutEntry* backingLane (const PatternProject& project, const LaneTrack& track)
        {
            if (track.laneId.isEmpty())
                return nullptr;

            const auto* entry = project.runtimeLaneProfile.findLane (track.laneId);
            return entry != nullptr && entry->runtimeTrackType.has_value() ? entry : nullptr;
        }

        // The lane target of the first track of the type that is backed by a lane, else a track target.
        SoundTargetDescriptor targetForType (const PatternProject& project, int laneType)
        {
            // A track of the type without a backing lane does not end the search: if the first
            // such track has no lane id and the second is backed, the second one's lane is the
            // result.
            for (const auto& track : project.tracks)
                if (track.type == laneType)
                    if (const auto* entry = backingLane (project, track))
                        return SoundTargetDescriptor::forLane (entry->laneId, *entry->runtimeTrackType);

            return SoundTargetDescriptor::forTrack (laneType);
        }
    } // namespace

    SoundTargetDescriptor SoundTargetDescriptor::forLane (const juce::String& laneId, int laneType)
    {
        SoundTargetDescriptor target;
        target.kind = lane;
        target.laneId = laneId;
        target.laneTrackType = laneType;
        return target;
    }

    SoundTargetDescriptor SoundTargetDescriptor::forTrack (int laneType)
    {
        SoundTargetDescriptor target;
        target.kind = track;
        target.trackType = laneType;
        return target;
    }

    // The lane type counts too, so the same lane id with another type is a different target.
    bool SoundTargetDescriptor::operator== (const SoundTargetDescriptor& other) const noexcept
    {
        return kind == other.kind && laneId == other.laneId && laneTrackType == other.laneTrackType && trackType == other.trackType;
    }

    SoundTargetDescriptor soundModuleTrackTarget (const PatternProject& project)
    {
        const auto index = project.soundModuleTrackIndex;

        // With four tracks, 0 to 3 name a track, while -1 and 4 give the default target, which is
        // global.
        if (index < 0 || (size_t) index >= project.tracks.size())
            return {};

        const auto& track = project.tracks[(size_t) index];

        // Only the indexed track is tried here, so another track of its type never takes its
        // place.
        if (const auto* entry = backingLane (project, track))
            return SoundTargetDescriptor::forLane (entry->laneId, *entry->runtimeTrackType);

        return SoundTargetDescriptor::forTrack (track.type);
    }

    SoundTargetDescriptor resolveSoundTarget (const PatternProject& project, const SoundTargetDescriptor& target)
    {
        if (target.kind == SoundTargetDescriptor::global)
            return {};

        if (target.kind == SoundTargetDescriptor::lane)
        {
            if (target.laneId.isNotEmpty())
            {
                const auto* entry = project.runtimeLaneProfile.findLane (target.laneId);

                // The type comes from the layout entry, so a lane whose type changed since the
                // target was made gets its present one.
                if (entry != nullptr && entry->runtimeTrackType.has_value())
                    return SoundTargetDescriptor::forLane (entry->laneId, *entry->runtimeTrackType);
            }

            return target.laneTrackType.has_value() ? targetForType (project, *target.laneTrackType) : SoundTargetDescriptor {};
        }

        return target.trackType.has_value() ? targetForType (project, *target.trackType) : SoundTargetDescriptor {};
    }

    SoundLayerState soundLayerForTarget (const PatternProject& project, const SoundTargetDescriptor& target)
    {
        const auto resolved = resolveSoundTarget (project, target);

        if (resolved.kind == SoundTargetDescriptor::lane)
        {
            // A lane in the layout that no track carries leaves this loop without a match and ends
            // at the global layer.
            for (const auto& track : project.tracks)
                if (track.laneId == resolved.laneId)
                    return track.sound;
        }
        else if (resolved.kind != SoundTargetDescriptor::global && resolved.trackType.has_value())
        {
            if (const auto* track = project.firstTrackOfType (*resolved.trackType))
                return track->sound;
        }

        return project.globalSound;
    }
} // namespace dsg
