/*
 * Stores the lane layout and the lane order as two separate subtrees of the project and reads them
 * back. The layout has one node per lane with its names, flags and numbers, while the order is a
 * bare sequence of ids. No index is stored in either, so the order of the child nodes carries the
 * sequence and must be kept. Readers find their subtree by tag, skip children of other types, and
 * return a default profile or an empty order when it is absent.
 */
#include "model/ProjectTree.h"

namespace dsg
{
    namespace
    {
        const juce::Identifier profileTag { "RUNTIME_LANE_PROFILE" };
        const juce::Identifier laneTag { "RUNTIME_LANE" };
        const juce::Identifier orderTag { "RUNTIME_LANE_ORDER" };
        const juce::Identifier orderEntryTag { "RUNTIME_LANE_ORDER_ENTRY" };

        const juce::Identifier genreKey { "genre" };
        const juce::Identifier substyleKey { "substyle" };
        const juce::Identifier laneIdKey { "lane_id" };
        const juce::Identifier laneNameKey { "lane_name" };
        const juce::Identifier groupNameKey { "group_name" };
        const juce::Identifier dependencyNameKey { "dependency_name" };
        const juce::Identifier generationPriorityKey { "generation_priority" };
        const juce::Identifier isCoreKey { "is_core" };
        const juce::Identifier isVisibleKey { "is_visible_in_editor" };
        const juce::Identifier enabledByDefaultKey { "enabled_by_default" };
        const juce::Identifier supportsDragExportKey { "supports_drag_export" };
        const juce::Identifier isGhostTrackKey { "is_ghost_track" };
        const juce::Identifier defaultMidiNoteKey { "default_midi_note" };
        const juce::Identifier isRegistryLaneKey { "is_runtime_registry_lane" };
        const juce::Identifier runtimeTrackTypeKey { "runtime_track_type" };

        // Flags and numbers fall back to the values of a fresh entry, so a tree that lacks a
        // property keeps the type's default; the four texts fall back to empty.
        RuntimeLaneLayoutEntry readRuntimeLaneEntry (const juce::ValueTree& tree)
        {
            RuntimeLaneLayoutEntry entry;
            entry.laneId = readStringProperty (tree, laneIdKey, {}).trim();
            entry.laneName = readStringProperty (tree, laneNameKey, {}).trim();
            entry.groupName = readStringProperty (tree, groupNameKey, {}).trim();
            entry.dependencyName = readStringProperty (tree, dependencyNameKey, {}).trim();
            entry.generationPriority = readIntProperty (tree, generationPriorityKey, entry.generationPriority);
            entry.isCore = readBoolProperty (tree, isCoreKey, entry.isCore);
            entry.isVisibleInEditor = readBoolProperty (tree, isVisibleKey, entry.isVisibleInEditor);
            entry.enabledByDefault = readBoolProperty (tree, enabledByDefaultKey, entry.enabledByDefault);
            entry.supportsDragExport = readBoolProperty (tree, supportsDragExportKey, entry.supportsDragExport);
            entry.isGhostTrack = readBoolProperty (tree, isGhostTrackKey, entry.isGhostTrack);
            entry.defaultMidiNote = readIntProperty (tree, defaultMidiNoteKey, entry.defaultMidiNote);
            entry.isRuntimeRegistryLane = readBoolProperty (tree, isRegistryLaneKey, entry.isRuntimeRegistryLane);

            // An absent track type must stay distinct from a stored 0, so the field is assigned
            // only when the property exists. The fallback 0 then matters only for a stored NaN.
            if (hasStoredProperty (tree, runtimeTrackTypeKey))
                entry.runtimeTrackType = readIntProperty (tree, runtimeTrackTypeKey, 0);

            // Capabilities are derived, not stored. This has to follow the assignment of the track
            // type, or they would be worked out for an entry without one.
            entry.capabilities = capabilitiesForTrackType (entry.runtimeTrackType);
            return entry;
        }
    } // namespace

    // Each property written here has a matching line in readRuntimeLaneEntry; one added only here
    // would be stored and then ignored. Texts are written as they are, since trimming happens on
    // reading.
    juce::ValueTree writeRuntimeLaneEntry (const RuntimeLaneLayoutEntry& entry)
    {
        juce::ValueTree tree (laneTag);
        tree.setProperty (laneIdKey, entry.laneId, nullptr);
        tree.setProperty (laneNameKey, entry.laneName, nullptr);
        tree.setProperty (groupNameKey, entry.groupName, nullptr);
        tree.setProperty (dependencyNameKey, entry.dependencyName, nullptr);
        tree.setProperty (generationPriorityKey, entry.generationPriority, nullptr);
        tree.setProperty (isCoreKey, entry.isCore, nullptr);
        tree.setProperty (isVisibleKey, entry.isVisibleInEditor, nullptr);
        tree.setProperty (enabledByDefaultKey, entry.enabledByDefault, nullptr);
        tree.setProperty (supportsDragExportKey, entry.supportsDragExport, nullptr);
        tree.setProperty (isGhostTrackKey, entry.isGhostTrack, nullptr);
        tree.setProperty (defaultMidiNoteKey, entry.defaultMidiNote, nullptr);
        tree.setProperty (isRegistryLaneKey, entry.isRuntimeRegistryLane, nullptr);

        // Leaving the property out is how an unset type is stored; a placeholder number would come
        // back as a real type.
        if (entry.runtimeTrackType.has_value())
            tree.setProperty (runtimeTrackTypeKey, *entry.runtimeTrackType, nullptr);

        return tree;
    }

    // The lane limit applies on reading only: a profile of 300 lanes is written in full and comes
    // back with the first 256.
    juce::ValueTree writeRuntimeLaneProfile (const RuntimeLaneProfile& profile)
    {
        juce::ValueTree tree (profileTag);
        tree.setProperty (genreKey, profile.genre, nullptr);
        tree.setProperty (substyleKey, profile.substyle, nullptr);

        for (const auto& entry : profile.lanes)
            tree.appendChild (writeRuntimeLaneEntry (entry), nullptr);

        return tree;
    }

    // The first child is the first lane. Empty ids are written too, but the reader drops them, so
    // the ids after one move up a place.
    juce::ValueTree writeRuntimeLaneOrder (const std::vector<juce::String>& order)
    {
        juce::ValueTree tree (orderTag);

        for (const auto& laneId : order)
        {
            juce::ValueTree entry (orderEntryTag);
            entry.setProperty (laneIdKey, laneId, nullptr);
            tree.appendChild (entry, nullptr);
        }

        return tree;
    }

    RuntimeLaneProfile readRuntimeLaneProfile (const juce::ValueTree& projectTree)
    {
        RuntimeLaneProfile profile;
        const auto tree = projectTree.getChildWithName (profileTag);

        if (! tree.isValid())
            return profile;

        // Genre and substyle are not trimmed, unlike the lane texts, so blanks around them
        // survive.
        profile.genre = readStringProperty (tree, genreKey, {});
        profile.substyle = readStringProperty (tree, substyleKey, {});

        for (const auto& child : tree)
        {
            if (! child.hasType (laneTag))
                continue;

            // Lanes past the limit are dropped; the repair still sees a consistent layout.
            if (profile.lanes.size() >= static_cast<size_t> (maxStoredLanes))
                break;

            // The limit is tested before this append, so the list ends at 256 entries at most.
            // Children of other types were skipped earlier and do not count towards it.
            profile.lanes.push_back (readRuntimeLaneEntry (child));
        }

        return profile;
    }

    std::vector<juce::String> readRuntimeLaneOrder (const juce::ValueTree& projectTree)
    {
        std::vector<juce::String> order;
        const auto tree = projectTree.getChildWithName (orderTag);

        for (const auto& child : tree)
        {
            if (! child.hasType (orderEntryTag))
                continue;

            auto laneId = readStringProperty (child, laneIdKey, {}).trim();

            // Ids that are blank after trimming are dropped, while repeated ones keep their
            // places: "a", " ", "b", "a" reads as a, b, a.
            if (laneId.isNotEmpty())
                order.push_back (std::move (laneId));
        }

        return order;
    }
} // namespace dsg
