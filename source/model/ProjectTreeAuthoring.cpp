/*
 * Converts authoring data to and from one subtree with three containers: lane preferences, note
 * metadata grouped by lane, and phrase blocks. Writing walks the maps and the block list, skips
 * entries with nothing to store, and lets small helpers build the nodes. Reading finds each
 * container by tag, filters its children by type and fills a fresh result. Both directions share
 * the identifiers below, so a new property needs a line in a writer and in its matching reader.
 */
#include "model/ProjectTree.h"

namespace dsg
{
    namespace
    {
        // These strings are the stored format. Renaming a tag makes the reader pass over existing
        // nodes; renaming a key makes a stored value read as missing and silently become the
        // default.
        const juce::Identifier authoringTag { "AUTHORING" };
        const juce::Identifier preferencesTag { "TRACK_PREFERENCES" };
        const juce::Identifier preferenceTag { "TRACK_PREFERENCE" };
        const juce::Identifier metadataTag { "NOTE_METADATA" };
        const juce::Identifier laneMetadataTag { "LANE_NOTE_METADATA" };
        const juce::Identifier noteAuthoringTag { "NOTE_AUTHORING" };
        const juce::Identifier phraseBlocksTag { "PHRASE_BLOCKS" };
        const juce::Identifier phraseBlockTag { "PHRASE_BLOCK" };

        const juce::Identifier laneIdKey { "lane_id" };
        const juce::Identifier preferredDensityKey { "preferred_density" };
        const juce::Identifier anchorPreserveRatioKey { "anchor_preserve_ratio" };
        const juce::Identifier allowedSilenceKey { "allowed_silence" };
        const juce::Identifier humanizeAmountKey { "humanize_amount" };
        const juce::Identifier repetitionToleranceKey { "repetition_tolerance" };
        const juce::Identifier fillAggressivenessKey { "fill_aggressiveness" };
        const juce::Identifier stepKey { "step" };
        const juce::Identifier microOffsetKey { "micro_offset" };
        const juce::Identifier pitchKey { "pitch" };
        const juce::Identifier lengthKey { "length" };
        const juce::Identifier isGhostKey { "is_ghost" };
        const juce::Identifier anchorLockedKey { "anchor_locked" };
        const juce::Identifier importanceWeightKey { "importance_weight" };
        const juce::Identifier startTickKey { "start_tick" };
        const juce::Identifier endTickKey { "end_tick" };
        const juce::Identifier roleKey { "role" };

        juce::ValueTree writePreference (const juce::String& laneId, const TrackPreference& preference)
        {
            juce::ValueTree tree (preferenceTag);
            tree.setProperty (laneIdKey, laneId, nullptr);
            // Widening to double is exact for a float, so the value held in the tree converts back
            // to the same float.
            tree.setProperty (preferredDensityKey, static_cast<double> (preference.preferredDensity), nullptr);
            tree.setProperty (anchorPreserveRatioKey, static_cast<double> (preference.anchorPreserveRatio), nullptr);
            tree.setProperty (allowedSilenceKey, static_cast<double> (preference.allowedSilence), nullptr);
            tree.setProperty (humanizeAmountKey, static_cast<double> (preference.humanizeAmount), nullptr);
            tree.setProperty (repetitionToleranceKey, static_cast<double> (preference.repetitionTolerance), nullptr);
            tree.setProperty (fillAggressivenessKey, static_cast<double> (preference.fillAggressiveness), nullptr);
            return tree;
        }

        // No lane id is stored here: a note belongs to the lane whose node it is appended to.
        juce::ValueTree writeNoteAuthoring (const NoteAuthoring& note)
        {
            juce::ValueTree tree (noteAuthoringTag);
            tree.setProperty (stepKey, note.step, nullptr);
            tree.setProperty (microOffsetKey, note.microOffset, nullptr);
            tree.setProperty (pitchKey, note.pitch, nullptr);
            tree.setProperty (lengthKey, note.length, nullptr);
            tree.setProperty (isGhostKey, note.isGhost, nullptr);
            tree.setProperty (anchorLockedKey, note.anchorLocked, nullptr);
            tree.setProperty (importanceWeightKey, note.importanceWeight, nullptr);
            return tree;
        }

        // A fresh object supplies the fallbacks, so a missing property keeps the default declared
        // in the type, and the defaults need no second copy here.
        TrackPreference readPreference (const juce::ValueTree& tree)
        {
            TrackPreference p;
            p.preferredDensity = readFloatProperty (tree, preferredDensityKey, p.preferredDensity);
            p.anchorPreserveRatio = readFloatProperty (tree, anchorPreserveRatioKey, p.anchorPreserveRatio);
            p.allowedSilence = readFloatProperty (tree, allowedSilenceKey, p.allowedSilence);
            p.humanizeAmount = readFloatProperty (tree, humanizeAmountKey, p.humanizeAmount);
            p.repetitionTolerance = readFloatProperty (tree, repetitionToleranceKey, p.repetitionTolerance);
            p.fillAggressiveness = readFloatProperty (tree, fillAggressivenessKey, p.fillAggressiveness);
            return p;
        }

        NoteAuthoring readNoteAuthoring (const juce::ValueTree& tree)
        {
            NoteAuthoring n;
            n.step = readIntProperty (tree, stepKey, n.step);
            n.microOffset = readIntProperty (tree, microOffsetKey, n.microOffset);
            n.pitch = readIntProperty (tree, pitchKey, n.pitch);
            n.length = readIntProperty (tree, lengthKey, n.length);
            n.isGhost = readBoolProperty (tree, isGhostKey, n.isGhost);
            n.anchorLocked = readBoolProperty (tree, anchorLockedKey, n.anchorLocked);
            n.importanceWeight = readIntProperty (tree, importanceWeightKey, n.importanceWeight);
            return n;
        }

        // Trimming comes before the callers' empty check, so an id of blanks counts as empty, and
        // " a " and "a" name the same lane. A missing id also reads as empty, which makes the
        // callers skip the node.
        juce::String readTrimmedLaneId (const juce::ValueTree& tree)
        {
            return readStringProperty (tree, laneIdKey, {}).trim();
        }
    } // namespace

    // The three containers are appended even when they stay empty. The null undo manager passed to
    // each call keeps the building of the tree out of any undo history.
    juce::ValueTree writeAuthoringTree (const AuthoringData& authoring)
    {
        juce::ValueTree tree (authoringTag);

        juce::ValueTree preferences (preferencesTag);
        for (const auto& [laneId, preference] : authoring.trackPreferences)
            if (laneId.isNotEmpty())
                preferences.appendChild (writePreference (laneId, preference), nullptr);
        tree.appendChild (preferences, nullptr);

        juce::ValueTree metadata (metadataTag);
        for (const auto& [laneId, notes] : authoring.noteMetadata)
        {
            // A lane with an empty note list gets no node, so after a round trip its key is gone
            // from the map instead of holding an empty list.
            if (laneId.isEmpty() || notes.empty())
                continue;

            juce::ValueTree lane (laneMetadataTag);
            lane.setProperty (laneIdKey, laneId, nullptr);

            for (const auto& note : notes)
                lane.appendChild (writeNoteAuthoring (note), nullptr);

            metadata.appendChild (lane, nullptr);
        }
        tree.appendChild (metadata, nullptr);

        juce::ValueTree blocks (phraseBlocksTag);
        for (const auto& block : authoring.phraseBlocks)
        {
            // In 64 bits: a corrupt block's difference could overflow an int.
            if (static_cast<juce::int64> (block.endTick) - block.startTick <= 0)
                continue;

            // Only blocks of positive length get here. The start itself is not tested: -10 to 20
            // has length 30 and is written, and the reader then drops it for its negative start.
            juce::ValueTree element (phraseBlockTag);
            element.setProperty (startTickKey, block.startTick, nullptr);
            element.setProperty (endTickKey, block.endTick, nullptr);
            element.setProperty (roleKey, block.role, nullptr);
            blocks.appendChild (element, nullptr);
        }
        tree.appendChild (blocks, nullptr);

        return tree;
    }

    AuthoringData readAuthoringTree (const juce::ValueTree& projectTree)
    {
        AuthoringData authoring;
        const auto tree = projectTree.getChildWithName (authoringTag);

        if (! tree.isValid())
            return authoring;

        // An absent container comes back as an invalid tree, which iterates as if it had no
        // children, so the three loops need no check of their own.
        for (const auto& child : tree.getChildWithName (preferencesTag))
        {
            if (! child.hasType (preferenceTag))
                continue;

            const auto laneId = readTrimmedLaneId (child);

            // When two nodes carry the same id after trimming, the later one replaces the earlier
            // as a whole, not field by field.
            if (laneId.isNotEmpty())
                authoring.trackPreferences[laneId] = readPreference (child);
        }

        for (const auto& lane : tree.getChildWithName (metadataTag))
        {
            if (! lane.hasType (laneMetadataTag))
                continue;

            const auto laneId = readTrimmedLaneId (lane);

            if (laneId.isEmpty())
                continue;

            // The lookup creates the entry, so a lane node without notes leaves an empty list
            // under its id. A repeated id finds the existing list and appends to it, unlike the
            // preferences, where the last node wins.
            auto& notes = authoring.noteMetadata[laneId];

            for (const auto& note : lane)
                if (note.hasType (noteAuthoringTag))
                    notes.push_back (readNoteAuthoring (note));
        }

        for (const auto& child : tree.getChildWithName (phraseBlocksTag))
        {
            if (! child.hasType (phraseBlockTag))
                continue;

            // The fallback -1 makes an incomplete block fail the test below: a missing start is
            // negative, and with a start of 0 and no end, 0 >= -1 holds.
            const auto startTick = readIntProperty (child, startTickKey, -1);
            const auto endTick = readIntProperty (child, endTickKey, -1);

            // Kept blocks satisfy 0 <= start < end. Comparing the ticks directly needs no
            // subtraction, so extreme stored values cannot overflow here.
            if (startTick < 0 || startTick >= endTick)
                continue;

            authoring.phraseBlocks.push_back ({ startTick, endTick, readStringProperty (child, roleKey, {}).trim() });
        }

        return authoring;
    }
} // namespace dsg
