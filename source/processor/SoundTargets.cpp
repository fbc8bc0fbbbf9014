#include "processor/SoundTargets.h"

namespace dsg
{
    namespace
    {
        constexpr int globalKind = 0;
        constexpr int laneKind = 1;
        constexpr int trackKind = 2;

        // The lane target of the lane that backs the track: its id must name the first layout entry
        // with that id, and that entry must have a lane type (custom lanes never back a track).
        std::optional<SoundTargetDescriptor> backingLaneTarget (const PatternProject& project, const LaneTrack& track)
        {
            if (track.laneId.isEmpty())
                return std::nullopt;

            const auto* entry = project.runtimeLaneProfile.findLane (track.laneId);

            if (entry == nullptr || ! entry->runtimeTrackType.has_value())
                return std::nullopt;

            return SoundTargetDescriptor::forLane (entry->laneId, *entry->runtimeTrackType);
        }

        SoundTargetDescriptor trackTarget (int type)
        {
            SoundTargetDescriptor target;
            target.kind = trackKind;
            target.trackType = type;
            return target;
        }

        SoundTargetDescriptor laneOfTypeOrTrackTarget (const PatternProject& project, int type)
        {
            for (const auto& track : project.tracks)
                if (track.type == type)
                    if (auto lane = backingLaneTarget (project, track))
                        return *lane;

            return trackTarget (type);
        }
    } // namespace

    SoundTargetDescriptor SoundTargetDescriptor::forLane (const juce::String& laneId, int laneType)
    {
        SoundTargetDescriptor target;
        target.kind = laneKind;
        target.laneId = laneId;
        target.laneTrackType = laneType;
        return target;
    }

    SoundTargetDescriptor soundModuleTrackTarget (const PatternProject& project)
    {
        const auto index = project.soundModuleTrackIndex;

        if (index < 0 || index >= static_cast<int> (project.tracks.size()))
            return {};

        const auto& track = project.tracks[static_cast<size_t> (index)];

        if (auto lane = backingLaneTarget (project, track))
            return *lane;

        return trackTarget (track.type);
    }

    SoundTargetDescriptor resolveSoundTarget (const PatternProject& project, const SoundTargetDescriptor& target)
    {
        if (target.kind == globalKind)
            return {};

        if (target.kind == laneKind)
        {
            if (target.laneId.isNotEmpty())
                if (const auto* entry = project.runtimeLaneProfile.findLane (target.laneId); entry != nullptr && entry->runtimeTrackType.has_value())
                    return SoundTargetDescriptor::forLane (entry->laneId, *entry->runtimeTrackType);

            return target.laneTrackType.has_value() ? laneOfTypeOrTrackTarget (project, *target.laneTrackType) : SoundTargetDescriptor {};
        }

        return target.trackType.has_value() ? laneOfTypeOrTrackTarget (project, *target.trackType) : SoundTargetDescriptor {};
    }

    SoundLayerState soundLayerForTarget (const PatternProject& project, const SoundTargetDescriptor& target)
    {
        const auto resolved = resolveSoundTarget (project, target);

        if (resolved.kind == laneKind)
        {
            for (const auto& track : project.tracks)
                if (track.laneId == resolved.laneId)
                    return track.sound;
        }
        else if (resolved.kind != globalKind && resolved.trackType.has_value())
        {
            if (const auto* track = project.firstTrackOfType (*resolved.trackType))
                return track->sound;
        }

        return project.globalSound;
    }
} // namespace dsg
