/*
 * Brings a project into a consistent state in place: lanes are repaired first, then the order
 * list, then the tracks, because the later stages look up the lane ids settled before them. Order
 * entries and tracks are tied to lanes by lane id, and a track falls back to its type when no id
 * matches. The per-track value passes run once the track list is final, so tracks added on the way
 * are covered too. Steps can also be called alone, as the loader does to get a repaired layout
 * before it builds tracks.
 */
#include "model/ProjectNormalisation.h"

#include <map>
#include <set>

namespace dsg
{
    namespace
    {
        constexpr int maxGenerationPriority = 100;
        constexpr int maxMidiNote = 127;
        const juce::String duplicateSuffix { "_dup" };

        // Makes repeated lane ids unique by appending "_dup" until the id is free. Remembers the last id
        // each repeated id ended as, so many lanes with one id cost one probe each, not a rescan.
        class UniqueLaneIds
        {
        public:
            // The ids "a", "a", "a_dup", "a" come out as "a", "a_dup", "a_dup_dup",
            // "a_dup_dup_dup": results count as taken too, so a later lane that really carries
            // "a_dup" must move on.
            juce::String claim (const juce::String& laneId)
            {
                if (taken.insert (laneId).second)
                    return laneId;

                // A reference into the map, so the suffixes appended below are remembered for the
                // next lane with this id.
                auto& candidate = lastClaimed.try_emplace (laneId, laneId).first->second;

                do
                    candidate += duplicateSuffix;
                while (! taken.insert (candidate).second);

                return candidate;
            }

        private:
            std::set<juce::String> taken;
            std::map<juce::String, juce::String> lastClaimed;
        };
    } // namespace

    void repairLaneRegistry (RuntimeLaneProfile& profile)
    {
        if (profile.lanes.empty())
            profile = runtimeLaneRegistry();

        UniqueLaneIds ids;

        for (auto& lane : profile.lanes)
        {
            // The registry id comes before the random one, so a typed lane without an id gets a
            // reproducible one. The random id is for lanes that have no type or whose registry id
            // is empty.
            if (lane.runtimeTrackType.has_value() && lane.laneId.isEmpty())
                lane.laneId = registryLaneId (*lane.runtimeTrackType);

            if (lane.laneId.isEmpty())
                lane.laneId = juce::Uuid().toString();

            // Must follow the filling above: two lanes of one type without ids both receive the
            // same registry id, and only this step separates them.
            lane.laneId = ids.claim (lane.laneId);

            if (lane.laneName.isEmpty() && lane.runtimeTrackType.has_value())
                if (const auto* row = getLaneTypeInfo (*lane.runtimeTrackType))
                    lane.laneName = row->displayName;

            if (lane.laneName.isEmpty())
                lane.laneName = "Lane";

            lane.groupName = lane.groupName.trim();
            lane.dependencyName = lane.dependencyName.trim();
            lane.generationPriority = juce::jlimit (0, maxGenerationPriority, lane.generationPriority);
            lane.defaultMidiNote = juce::jlimit (0, maxMidiNote, lane.defaultMidiNote);
            lane.capabilities = capabilitiesForTrackType (lane.runtimeTrackType);
        }
    }

    void syncLaneOrder (const RuntimeLaneProfile& profile, std::vector<juce::String>& order)
    {
        std::set<juce::String> layoutIds;

        for (const auto& lane : profile.lanes)
            layoutIds.insert (lane.laneId);

        std::vector<juce::String> result;
        std::set<juce::String> listed;
        result.reserve (profile.lanes.size());

        // The insert comes last because it both tests and records. With layout a, b, c the order
        // c, x, c, a keeps c, a, and the loop below appends b.
        for (const auto& laneId : order)
            if (laneId.isNotEmpty() && layoutIds.count (laneId) != 0 && listed.insert (laneId).second)
                result.push_back (laneId);

        for (const auto& lane : profile.lanes)
            if (listed.insert (lane.laneId).second)
                result.push_back (lane.laneId);

        order = std::move (result);
    }

    void fillTrackIdentity (LaneTrack& track, const RuntimeLaneProfile& profile)
    {
        if (track.laneId.isEmpty())
        {
            for (const auto& lane : profile.lanes)
            {
                // A lane without a type never equals a track type, so it is passed over here.
                if (lane.runtimeTrackType == track.type)
                {
                    track.laneId = lane.laneId;
                    break;
                }
            }

            if (track.laneId.isEmpty())
                track.laneId = registryLaneId (track.type);
        }

        if (! track.runtimeTrackType.has_value())
            track.runtimeTrackType = track.type;
    }

    void reconcileTracksWithLayout (PatternProject& project)
    {
        const auto& profile = project.runtimeLaneProfile;

        // First track of an id and first track of a type win.
        std::map<juce::String, size_t> byLaneId;
        std::map<int, size_t> byType;

        for (size_t i = 0; i < project.tracks.size(); ++i)
        {
            auto& track = project.tracks[i];
            // Has to run before indexing, or tracks without a lane id would be filed under the
            // empty string.
            fillTrackIdentity (track, profile);
            byLaneId.emplace (track.laneId, i);
            byType.emplace (track.type, i);
        }

        std::vector<LaneTrack> tracks;
        tracks.reserve (profile.lanes.size());

        for (const auto& lane : profile.lanes)
        {
            // A lane without a type stays in the layout but gets no track, so a track index is not
            // a lane index.
            if (! lane.runtimeTrackType.has_value())
                continue;

            if (const auto found = byLaneId.find (lane.laneId); found != byLaneId.end())
            {
                // Copied, not moved, because the same track may serve again below as the type
                // fallback for another lane.
                tracks.push_back (project.tracks[found->second]);
            }
            else if (const auto foundType = byType.find (*lane.runtimeTrackType); foundType != byType.end())
            {
                auto copy = project.tracks[foundType->second];
                copy.laneId = lane.laneId;
                copy.runtimeTrackType = lane.runtimeTrackType;
                tracks.push_back (std::move (copy));
            }
            else
            {
                tracks.push_back (makeDefaultTrackForLane (lane));
            }
        }

        project.tracks = std::move (tracks);
    }

    void normalisePatternProject (PatternProject& project)
    {
        // A wholly empty project stays empty. Any lane, order entry or track is enough to bring in
        // the built-in registry when the profile has no lanes.
        if (! project.runtimeLaneProfile.lanes.empty() || ! project.runtimeLaneOrder.empty() || ! project.tracks.empty())
            repairLaneRegistry (project.runtimeLaneProfile);

        if (! project.runtimeLaneProfile.lanes.empty())
            syncLaneOrder (project.runtimeLaneProfile, project.runtimeLaneOrder);
        else
            project.runtimeLaneOrder.clear();

        clampStyleMultipliers (project.styleControls);

        if (project.tracks.empty() && ! project.runtimeLaneProfile.lanes.empty())
            project.tracks = buildTracksForLaneProfile (project.runtimeLaneProfile);

        reconcileTracksWithLayout (project);
        clampProjectCounters (project);

        for (auto& track : project.tracks)
        {
            // Copied tracks had this done during the reconciling; this covers the default tracks
            // made there.
            fillTrackIdentity (track, project.runtimeLaneProfile);
            clampTrackSettings (track);
        }

        for (auto& track : project.tracks)
            normaliseTrackNotes (track);

        normaliseAuthoring (project);
        clampPreviewAndLoop (project);
        // Comes last, when the track list has its final length and order.
        clampTrackSelection (project);
    }
} // namespace dsg
