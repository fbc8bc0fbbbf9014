/*
 * Turns the Style Lab state and a pattern project into one tree of JSON values and then into text.
 * writeReferenceMetadataText computes the conflict notes first, because the root builder stores
 * them and the caller may want them too. The root builder asks smaller functions for lanes,
 * tracks, notes and sound, and each returns a finished value that its caller attaches under a key.
 * Lane order and lane layout both come from orderedRuntimeLanes, which keeps their ids in step.
 * The functions hold no state between calls and read the project and state without changing them.
 */
#include "library/ReferenceMetadataWriter.h"

#include "library/ReferenceJson.h"
#include "library/ReferenceLibrary.h"

namespace dsg
{
    namespace
    {
        // Requires `object` to hold a dynamic object, as the values from makeObject do here; the
        // pointer is used unchecked. A new key goes after the existing ones, so the order of the
        // calls is the order of the keys in the file, and a repeated key would replace the earlier
        // value.
        void put (juce::var& object, const char* key, const juce::var& value)
        {
            object.getDynamicObject()->setProperty (key, value);
        }

        // Widening to double is exact, but it exposes the float's rounding: 0.85f is stored as
        // about 0.85000002.
        void putFloat (juce::var& object, const char* key, float value)
        {
            put (object, key, (double) value);
        }

        // A linear search in track order, so with duplicate lane ids the first track wins. The
        // pointer refers into project.tracks and stays valid while that list is unchanged; null
        // means that no track has the id.
        const LaneTrack* trackWithLaneId (const PatternProject& project, const juce::String& laneId)
        {
            for (const auto& track : project.tracks)
                if (track.laneId == laneId)
                    return &track;

            return nullptr;
        }

        // The range check covers both a negative index, such as -1 for no selection, and one past
        // the last track; each gives the empty text instead of an access outside the list.
        juce::String trackLaneIdAt (const PatternProject& project, int index)
        {
            return juce::isPositiveAndBelow (index, (int) project.tracks.size()) ? project.tracks[(size_t) index].laneId : juce::String();
        }

        // The notes a track's entry lists: the 808 list of the Sub808 track (its drum notes when that
        // list is empty, never ghosts), the notes of every other track.
        std::vector<NoteEvent> referenceNotesOf (const LaneTrack& track)
        {
            // The 808 notes have their own type, so they are converted here and the counting and
            // JSON code below needs to handle just one kind of note.
            if (track.type == LaneType::Sub808)
                return toNoteEvents (sub808NotesOfTrack (track));

            return track.notes;
        }

        // A note counts as tagged when its semantic role is not empty; which role it is does not
        // matter.
        int countTagged (const std::vector<NoteEvent>& notes)
        {
            int tagged = 0;

            for (const auto& note : notes)
                if (note.semanticRole.isNotEmpty())
                    ++tagged;

            return tagged;
        }
    } // namespace

    // A lane without a type still gets its key in the file, with an empty value.
    juce::String laneTypeToken (std::optional<int> laneType)
    {
        return laneType.has_value() ? laneKindName (*laneType) : juce::String();
    }

    // The notes are built once and used twice, so the text handed to the caller is the same as the
    // "conflictMessage" in the file.
    juce::String writeReferenceMetadataText (const PatternProject& project, const StyleLabState& state, juce::String* notesOut)
    {
        const auto notes = buildReferenceConflictNotes (project, state);

        if (notesOut != nullptr)
            *notesOut = notes;

        return stylelab::toJsonText (buildReferenceMetadataJson (state, project, notes));
    }

    juce::var buildReferenceMetadataJson (const StyleLabState& state, const PatternProject& project, const juce::String& conflictNotes)
    {
        auto root = stylelab::makeObject();
        put (root, "genre", state.genre);
        put (root, "substyle", state.substyle);
        put (root, "bars", state.bars);
        put (root, "tempoMin", state.tempoMin);
        put (root, "tempoMax", state.tempoMax);
        put (root, "tags", tagsToJson (state.tags));
        put (root, "mood", state.mood);
        put (root, "densityProfile", state.densityProfile);
        put (root, "referencePriority", state.referencePriority);
        // A summary already in the state wins; an empty one is replaced by counts taken from the
        // project as it is now.
        put (root, "notesSummary", state.notesSummary.isNotEmpty() ? state.notesSummary : summariseReferenceNotes (project));
        put (root, "authoringNotes", state.authoringNotes);
        // The time is taken during the call, so two exports of an unchanged project can differ in
        // this value.
        put (root, "exportedAt", juce::Time::getCurrentTime().toISO8601 (true));
        put (root, "conflictMessage", conflictNotes);
        put (root, "laneLayoutSource", "PatternProject.runtime");
        put (root, "runtimeLaneOrder", runtimeLaneOrderToJson (project));
        put (root, "laneLayout", runtimeLaneLayoutToJson (project));

        // An array is copied when it becomes a var, so it is filled before it is put into the
        // object. With no designer lanes the key is still written, with an empty array.
        juce::Array<juce::var> designer;

        for (const auto& lane : state.designerLanes)
            designer.add (designerLaneToJson (lane));

        put (root, "designerLaneLayout", designer);
        put (root, "referenceProject", buildReferenceProjectJson (project));
        return root;
    }

    juce::var runtimeLaneOrderToJson (const PatternProject& project)
    {
        juce::Array<juce::var> ids;

        for (const auto* entry : orderedRuntimeLanes (project))
            ids.add (entry->laneId);

        return ids;
    }

    juce::var runtimeLaneLayoutToJson (const PatternProject& project)
    {
        juce::Array<juce::var> entries;
        int index = 0;

        // The running index becomes orderIndex, so it counts from 0 without gaps in the sequence
        // used by runtimeLaneOrderToJson. A lane that no track carries passes null and is written
        // as unbacked.
        for (const auto* entry : orderedRuntimeLanes (project))
            entries.add (laneLayoutEntryToJson (*entry, index++, trackWithLaneId (project, entry->laneId)));

        return entries;
    }

    juce::var laneLayoutEntryToJson (const RuntimeLaneLayoutEntry& entry, int orderIndex, const LaneTrack* track)
    {
        // Being backed depends solely on whether a track was found, not on the type the layout
        // entry declares. The same flag drives bindingKind, hasBackingTrack, laneParamsAvailable
        // and the presence of "laneParams", so these four cannot disagree.
        const auto backed = track != nullptr;
        auto object = stylelab::makeObject();
        put (object, "orderIndex", orderIndex);
        put (object, "laneId", entry.laneId);
        put (object, "laneName", entry.laneName);
        put (object, "groupName", entry.groupName);
        put (object, "dependencyName", entry.dependencyName);
        put (object, "generationPriority", entry.generationPriority);
        put (object, "isCore", entry.isCore);
        put (object, "isVisibleInEditor", entry.isVisibleInEditor);
        put (object, "enabledByDefault", entry.enabledByDefault);
        put (object, "supportsDragExport", entry.supportsDragExport);
        put (object, "isGhostTrack", entry.isGhostTrack);
        put (object, "defaultMidiNote", entry.defaultMidiNote);
        put (object, "isRuntimeRegistryLane", entry.isRuntimeRegistryLane);
        put (object, "runtimeTrackType", laneTypeToken (entry.runtimeTrackType));
        put (object, "bindingKind", backed ? "backed" : "unbacked");
        put (object, "hasBackingTrack", backed);
        put (object, "laneParamsAvailable", backed);
        // The bound track's own type takes precedence here, while runtimeTrackType above keeps the
        // entry's declared type; the two tokens can therefore differ. Without a track both come
        // from the entry.
        put (object, "trackType", backed ? laneKindName (track->type) : laneTypeToken (entry.runtimeTrackType));

        // For an unbacked lane the key is left out rather than written as null or as an empty
        // object.
        if (backed)
            put (object, "laneParams", laneParamsToJson (*track));

        return object;
    }

    // The keys differ from those of a runtime layout entry: "id" and "enabled" here stand beside
    // "laneId" and "enabledByDefault" there, so the two lists cannot be read with the same key
    // names.
    juce::var designerLaneToJson (const StyleLabDesignerLane& lane)
    {
        auto object = stylelab::makeObject();
        put (object, "id", lane.id);
        put (object, "laneName", lane.laneName);
        put (object, "groupName", lane.groupName);
        put (object, "dependencyName", lane.dependencyName);
        put (object, "generationPriority", lane.generationPriority);
        put (object, "isCore", lane.isCore);
        put (object, "enabled", lane.enabled);
        put (object, "isRuntimeRegistryLane", lane.isRuntimeRegistryLane);
        put (object, "runtimeTrackType", laneTypeToken (lane.runtimeTrackType));
        return object;
    }

    // Tags keep their order, and duplicates are written as they stand.
    juce::var tagsToJson (const juce::StringArray& tags)
    {
        juce::Array<juce::var> array;

        for (const auto& tag : tags)
            array.add (tag);

        return array;
    }

    juce::var buildReferenceProjectJson (const PatternProject& project)
    {
        auto object = stylelab::makeObject();
        putFloat (object, "bpm", project.settings.bpm);
        putFloat (object, "swingPercent", project.settings.swingPercent);
        put (object, "bars", project.settings.bars);
        put (object, "phraseLengthBars", project.phraseLengthBars);
        put (object, "phraseRoleSummary", project.phraseRoleSummary);
        put (object, "previewStartStep", project.previewStartStep);
        put (object, "selectedTrackIndex", project.selectedTrackIndex);
        put (object, "soundModuleTrackIndex", project.soundModuleTrackIndex);
        put (object, "globalSound", soundSettingsToJson (project.globalSound));
        put (object, "runtimeLaneOrder", runtimeLaneOrderToJson (project));
        put (object, "runtimeLaneLayout", runtimeLaneLayoutToJson (project));
        // The indexes above are positions in the track list; these ids name the same tracks
        // independently of position. An index outside the list gives an empty id.
        put (object, "selectedTrackLaneId", trackLaneIdAt (project, project.selectedTrackIndex));
        put (object, "soundModuleTrackLaneId", trackLaneIdAt (project, project.soundModuleTrackIndex));

        juce::Array<juce::var> tracks;
        // The totals are summed over the tracks with the same note choice as laneParamsToJson, so
        // they equal the sums of the tracks' noteCount and taggedNoteCount. Two tracks with 10 and
        // 6 notes give 16.
        juce::int64 totalNotes = 0;
        juce::int64 taggedNotes = 0;

        for (const auto& track : project.tracks)
        {
            // The layout entry is looked up by lane id and may be missing; trackToJson then writes
            // fallback values.
            tracks.add (trackToJson (track, project.runtimeLaneProfile.findLane (track.laneId)));

            const auto notes = referenceNotesOf (track);
            totalNotes += (juce::int64) notes.size();
            taggedNotes += countTagged (notes);
        }

        // The sizes are made signed before the subtraction below, since unsigned sizes would wrap
        // around instead of going below zero. With 12 layout lanes and 11 tracks the unbacked
        // count is 1.
        const auto layoutCount = (juce::int64) project.runtimeLaneProfile.lanes.size();
        const auto trackCount = (juce::int64) project.tracks.size();

        put (object, "tracks", tracks);
        put (object, "totalRuntimeLaneCount", layoutCount);
        put (object, "backedLaneCount", trackCount);
        put (object, "unbackedLaneCount", layoutCount - trackCount);
        put (object, "totalNotes", totalNotes);
        put (object, "taggedNotes", taggedNotes);
        return object;
    }

    juce::var trackToJson (const LaneTrack& track, const RuntimeLaneLayoutEntry* entry)
    {
        // A type without a row in the lane table gives empty texts for trackType and displayName,
        // not the "Unknown" token that laneKindName would return.
        const auto* row = getLaneTypeInfo (track.type);
        auto object = stylelab::makeObject();
        put (object, "trackType", row != nullptr ? laneKindName (track.type) : juce::String());
        put (object, "displayName", row != nullptr ? row->displayName : juce::String());
        put (object, "laneId", track.laneId);
        put (object, "runtimeTrackType", laneTypeToken (track.runtimeTrackType));
        // "backed" has another test here than in laneLayoutEntryToJson: the track must have a
        // layout entry and that entry must name a runtime type. A change to one test does not
        // carry over to the other.
        put (object, "bindingKind", entry != nullptr && entry->runtimeTrackType.has_value() ? "backed" : "unbacked");
        put (object, "laneName", entry != nullptr ? entry->laneName : juce::String());
        put (object, "laneGroup", entry != nullptr ? entry->groupName : juce::String());
        put (object, "laneDependency", entry != nullptr ? entry->dependencyName : juce::String());
        // Without a layout entry the priority is 50 and the lane counts as core, the same values a
        // StyleLabReferenceLane starts with.
        put (object, "generationPriority", entry != nullptr ? entry->generationPriority : 50);
        put (object, "isCoreLane", entry != nullptr ? entry->isCore : true);
        put (object, "isRuntimeRegistryLane", entry != nullptr && entry->isRuntimeRegistryLane);
        put (object, "laneParams", laneParamsToJson (track));
        return object;
    }

    juce::var laneParamsToJson (const LaneTrack& track)
    {
        // One list feeds the two counts and the "notes" array, so noteCount matches the number of
        // notes written.
        const auto notes = referenceNotesOf (track);
        auto object = stylelab::makeObject();
        put (object, "enabled", track.enabled);
        put (object, "muted", track.muted);
        put (object, "solo", track.solo);
        put (object, "locked", track.locked);
        put (object, "laneRole", track.laneRole);
        putFloat (object, "laneVolume", track.laneVolume);
        put (object, "selectedSampleIndex", track.selectedSampleIndex);
        put (object, "selectedSampleName", track.selectedSampleName);
        put (object, "sound", soundSettingsToJson (track.sound));

        // The 808 settings are written for tracks of every type, so the set of keys does not
        // depend on the lane.
        const auto& sub808 = track.sub808Settings;
        put (object, "sub808Mono", sub808.mono);
        put (object, "sub808CutItself", sub808.cutItself);
        put (object, "sub808GlideTimeMs", sub808.glideTimeMs);
        put (object, "sub808OverlapMode", sub808.overlapMode);
        put (object, "sub808ScaleSnapPolicy", sub808.scaleSnapPolicy);
        put (object, "noteCount", (juce::int64) notes.size());
        put (object, "taggedNoteCount", countTagged (notes));

        juce::Array<juce::var> list;

        for (const auto& note : notes)
            list.add (noteEventToJson (note));

        put (object, "notes", list);
        return object;
    }

    juce::var noteEventToJson (const NoteEvent& note)
    {
        // 64-bit arithmetic: a project given to the writer need not be normalised.
        const auto step = (juce::int64) note.step;
        auto object = stylelab::makeObject();
        put (object, "pitch", note.pitch);
        put (object, "step", note.step);
        put (object, "lengthSteps", note.length);
        put (object, "velocity", note.velocity);
        put (object, "microOffsetTicks", note.microOffset);
        // The micro offset shifts the note from its grid position: with an offset of -5 the start
        // lies 5 ticks before step * ticksPerStep.
        put (object, "startTick", step * ticksPerStep + note.microOffset);
        // The cast applies to the length before the multiplication, so the product is computed in
        // 64 bits.
        put (object, "lengthTicks", (juce::int64) note.length * ticksPerStep);
        // Bar and position both count from 0: a step of stepsPerBar + 2 gives barIndex 1 and
        // stepInBar 2.
        put (object, "barIndex", note.step / stepsPerBar);
        put (object, "stepInBar", note.step % stepsPerBar);
        put (object, "isGhost", note.isGhost);
        put (object, "semanticRole", note.semanticRole);
        put (object, "isSlide", note.isSlide);
        put (object, "isLegato", note.isLegato);
        put (object, "glideToNext", note.glideToNext);
        return object;
    }

    juce::var soundSettingsToJson (const SoundLayerState& sound)
    {
        auto object = stylelab::makeObject();
        putFloat (object, "pan", sound.pan);
        putFloat (object, "width", sound.width);
        // The single tone value is written beside the full band list, and parseEqSettings takes
        // both a value and a tone.
        putFloat (object, "eqTone", sound.eqTone);
        put (object, "eq", eqSettingsToJson (sound.eq));
        putFloat (object, "compression", sound.compression);
        putFloat (object, "reverb", sound.reverb);
        putFloat (object, "gate", sound.gate);
        putFloat (object, "transient", sound.transient);
        putFloat (object, "drive", sound.drive);
        // The nested drum transient settings are flattened into prefixed keys of the sound object,
        // unlike the EQ, which keeps an object of its own.
        putFloat (object, "drumTransientAttack", sound.drumTransient.attack);
        putFloat (object, "drumTransientSustain", sound.drumTransient.sustain);
        putFloat (object, "drumTransientGainDb", sound.drumTransient.gainDb);
        put (object, "drumTransientSmooth", sound.drumTransient.smooth);
        put (object, "drumTransientLimit", sound.drumTransient.limit);
        return object;
    }

    juce::var eqSettingsToJson (const EqSettings& eq)
    {
        auto object = stylelab::makeObject();
        put (object, "selectedBand", eq.selectedBand);

        juce::Array<juce::var> bands;

        // Bands carry no id, so their place in the array is what identifies them and must follow
        // eq.bands.
        for (const auto& band : eq.bands)
        {
            // Each band needs a fresh object. A var refers to its object by shared reference, so
            // one object reused across passes would make all entries show the last band.
            auto b = stylelab::makeObject();
            put (b, "enabled", band.enabled);
            putFloat (b, "freqHz", band.freqHz);
            putFloat (b, "gainDb", band.gainDb);
            putFloat (b, "q", band.q);
            put (b, "shape", band.shape);
            bands.add (b);
        }

        put (object, "bands", bands);
        return object;
    }
} // namespace dsg
