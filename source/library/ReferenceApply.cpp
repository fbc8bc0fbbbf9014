/*
 * Applies a saved reference's lane settings to a project in two passes. The first, checkLanes,
 * only reads the record and either refuses it or yields one LaneCheck per lane plus warnings. The
 * second walks the lanes again with those results, finds each target track and copies the
 * parameters. The project is then normalised once, and the warnings of both passes reach the
 * caller as one text.
 */
#include "library/ReferenceApply.h"

#include "model/ProjectNormalisation.h"

#include <set>

namespace dsg
{
    namespace
    {
        // What the check of one lane found.
        struct LaneCheck
        {
            // Empty when neither name is a known type, which is accepted for an unbacked lane but
            // refuses a backed one.
            std::optional<int> type; // from runtimeTrackType, else trackType
            bool backed = false;
        };

        // Returns false in every case, so a check can report its fault and leave in one statement;
        // a null message just drops the text.
        bool refuse (juce::String* message, const juce::String& text)
        {
            if (message != nullptr)
                *message = text;

            return false;
        }

        // The whole reference is checked before anything changes; the first fault refuses it.
        bool checkLanes (const StyleLabReferenceRecord& record, std::vector<LaneCheck>& checks, juce::StringArray& warnings, juce::String* message)
        {
            if (record.lanes.empty())
                return refuse (message, "Reference has no runtime lane metadata to apply.");

            std::set<juce::String> seenIds;
            std::set<int> seenTypes;

            for (const auto& lane : record.lanes)
            {
                // Compared without outer whitespace, so " kick" and "kick" count as duplicates and
                // an id of spaces counts as missing.
                const auto id = lane.laneId.trim();

                if (id.isEmpty())
                    return refuse (message, "Reference runtime lane is missing laneId.");

                if (! seenIds.insert (id).second)
                    return refuse (message, "Reference contains duplicate runtime laneId: " + id);

                if (lane.bindingKind != "backed" && lane.bindingKind != "unbacked")
                    return refuse (message, "Reference lane '" + id + "' has invalid bindingKind '" + lane.bindingKind + "'.");

                LaneCheck check;
                // The runtime name wins; trackType is consulted only when that name gives no type.
                check.type = trackTypeFromName (lane.runtimeTrackType);

                if (! check.type.has_value())
                    check.type = trackTypeFromName (lane.trackType);

                check.backed = lane.bindingKind == "backed";

                if (! check.backed)
                {
                    if (lane.hasBackingTrack)
                        return refuse (message, "Unbacked runtime lane '" + id + "' contains contradictory backing metadata.");

                    // A typed lane saved from a project without its track: there is nothing to apply.
                    if (check.type.has_value())
                        warnings.add ("Skipped unbacked runtime lane '" + id + "' of type '" + laneKindName (*check.type) + "' because the reference has no backing track for it.");
                }
                else
                {
                    if (! check.type.has_value())
                        return refuse (message, "Backed runtime lane '" + id + "' is missing a valid runtimeTrackType/trackType token.");

                    // bindingKind decides here: a disagreeing flag only warns for a backed lane,
                    // while for an unbacked one it refuses the reference.
                    if (! lane.hasBackingTrack)
                        warnings.add ("Lane '" + id + "' applied as backed from bindingKind, but hasBackingTrack=false in metadata.");

                    if (! seenTypes.insert (*check.type).second)
                        warnings.add ("Reference duplicates backed runtime track type '" + laneKindName (*check.type) + "'; applying first matching lane only.");
                }

                // One entry is added for each lane, unbacked ones included, because the caller
                // pairs checks[i] with record.lanes[i].
                checks.push_back (check);
            }

            return true;
        }

        // Overwrites the listed fields only, so the track's notes, type and id stay as they are.
        // The sound passes through soundLayerForProcessing instead of being copied raw.
        void copyLaneParams (const StyleLabReferenceLaneParams& params, LaneTrack& track)
        {
            track.enabled = params.enabled;
            track.muted = params.muted;
            track.solo = params.solo;
            track.locked = params.locked;
            track.laneRole = params.laneRole;
            track.laneVolume = params.laneVolume;
            track.selectedSampleIndex = params.selectedSampleIndex;
            track.selectedSampleName = params.selectedSampleName;
            track.sound = soundLayerForProcessing (params.sound);
        }
    } // namespace

    bool applyStyleLabReference (const StyleLabReferenceRecord& record, PatternProject& project, juce::String* message)
    {
        std::vector<LaneCheck> checks;
        juce::StringArray warnings;

        // Must come before any write to the project, since a fault in the last lane also refuses
        // the lanes before it. Warnings gathered up to then are dropped, and message holds the
        // fault alone.
        if (! checkLanes (record, checks, warnings, message))
            return false;

        for (size_t i = 0; i < record.lanes.size(); ++i)
        {
            const auto& lane = record.lanes[i];
            const auto& check = checks[i];

            if (! check.backed)
            {
                if (lane.laneParamsAvailable || lane.params.present)
                    warnings.add ("Skipped lane params for unbacked lane '" + lane.laneId + "'.");

                continue;
            }

            // Both marks are needed: default values in params must not overwrite the track's
            // settings when the reference held none.
            if (! lane.laneParamsAvailable || ! lane.params.present)
            {
                warnings.add ("No lane params found for backed lane '" + lane.laneId + "'; existing params were preserved.");
                continue;
            }

            // The id is tried first, as it names one particular lane; the type is the fallback for
            // a project whose lane ids differ from the reference's.
            auto* track = project.findTrackByLaneId (lane.laneId);

            if (track == nullptr && check.type.has_value())
                track = project.findTrackForType (*check.type);

            if (track == nullptr)
            {
                warnings.add ("Skipped reference lane '" + lane.laneId + "' because no matching project lane exists.");
                continue;
            }

            copyLaneParams (lane.params, *track);
        }

        // Runs once after the last copy, even when every lane was skipped, so a successful call
        // can change more than the copied fields.
        normalisePatternProject (project);

        // Assigned even without warnings, which clears any text the caller's string held before.
        if (message != nullptr)
            *message = warnings.joinIntoString (" ");

        return true;
    }
} // namespace dsg
