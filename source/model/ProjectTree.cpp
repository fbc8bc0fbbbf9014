/*
 * Converts a PatternProject to a juce::ValueTree and back. Writing yields one project element with
 * plain properties, followed by children for the lane profile, lane order, authoring data and
 * tracks, the notes being children of their track. Reading runs in dependent steps: the lane
 * profile is read and repaired, the order is synced to it, tracks are built from the lanes, the
 * stored track elements are laid over those tracks, and the result is normalised. Both directions
 * share the key constants, and the readers supply a default for a property that is absent. The
 * generation settings come from the caller, not from the tree.
 */
#include "model/ProjectTree.h"

#include "model/ProjectNormalisation.h"

#include <map>

namespace dsg
{
    namespace
    {
        constexpr int projectSchemaVersion = 10;
        // Upper bounds for the stored mode numbers. A mode added beyond either one must raise its
        // bound, or the reader turns it into the present last mode.
        constexpr int lastOverlapMode = Sub808OverlapMode::Glide;
        constexpr int lastScaleSnapPolicy = ScaleSnapPolicy::ForceToScale;

        // These strings are the stored names. Renaming one makes the reader miss the value in
        // trees written earlier and use the default instead.
        const juce::Identifier projectTag { "PATTERN_PROJECT" };
        const juce::Identifier trackTag { "TRACK" };
        const juce::Identifier noteTag { "NOTE" };
        const juce::Identifier baseNoteTag { "BASE_NOTE" };

        const juce::Identifier schemaVersionKey { "schema_version" };
        const juce::Identifier selectedTrackIndexKey { "selected_track_index" };
        const juce::Identifier soundModuleTrackIndexKey { "sound_module_track_index" };
        const juce::Identifier generationCounterKey { "generation_counter" };
        const juce::Identifier mutationCounterKey { "mutation_counter" };
        const juce::Identifier phraseLengthBarsKey { "phrase_length_bars" };
        const juce::Identifier phraseRoleSummaryKey { "phrase_role_summary" };
        const juce::Identifier previewStartStepKey { "preview_start_step" };
        const juce::Identifier previewPlaybackModeKey { "preview_playback_mode" };
        const juce::Identifier previewLoopStartKey { "preview_loop_start_tick" };
        const juce::Identifier previewLoopEndKey { "preview_loop_end_tick" };
        const juce::Identifier barsKey { "bars" };
        // The same prefix must go to writeSoundSettings and readSoundSettings. The global sound
        // sits on the project element, a track's sound on its own element.
        const juce::String globalSoundPrefix { "global_sound" };

        const juce::Identifier typeKey { "type" };
        const juce::Identifier laneIdKey { "lane_id" };
        const juce::Identifier enabledKey { "enabled" };
        const juce::Identifier mutedKey { "muted" };
        const juce::Identifier soloKey { "solo" };
        const juce::Identifier lockedKey { "locked" };
        const juce::Identifier templateIdKey { "template_id" };
        const juce::Identifier variationIdKey { "variation_id" };
        const juce::Identifier mutationDepthKey { "mutation_depth" };
        const juce::Identifier subProfileKey { "sub_profile" };
        const juce::Identifier laneRoleKey { "lane_role" };
        const juce::Identifier laneVolumeKey { "lane_volume" };
        const juce::Identifier selectedSampleIndexKey { "selected_sample_index" };
        const juce::Identifier selectedSampleNameKey { "selected_sample_name" };
        const juce::Identifier sub808MonoKey { "sub808_mono" };
        const juce::Identifier sub808CutItselfKey { "sub808_cut_itself" };
        const juce::Identifier sub808GlideTimeKey { "sub808_glide_time_ms" };
        const juce::Identifier sub808OverlapModeKey { "sub808_overlap_mode" };
        const juce::Identifier sub808ScaleSnapKey { "sub808_scale_snap_policy" };
        const juce::String trackSoundPrefix { "sound" };

        // Gates the whole group: without this flag the reader ignores the other base keys, even if
        // they are there.
        const juce::Identifier basePresentKey { "performance_base_params_present" };
        const juce::Identifier baseBpmKey { "performance_base_bpm" };
        const juce::Identifier baseSwingKey { "performance_base_swing_percent" };
        const juce::Identifier baseVelocityKey { "performance_base_velocity_amount" };
        const juce::Identifier baseTimingKey { "performance_base_timing_amount" };
        const juce::Identifier baseHumanizeKey { "performance_base_humanize_amount" };
        const juce::Identifier baseDensityKey { "performance_base_density_amount" };
        const juce::Identifier baseBarsKey { "performance_base_bars" };
        const juce::Identifier baseTempoInterpretationKey { "performance_base_tempo_interpretation" };
        const juce::Identifier baseGenreKey { "performance_base_genre" };
        const juce::Identifier baseDustgrooveKey { "performance_base_dustgroove_substyle" };
        const juce::Identifier baseRapKey { "performance_base_rap_substyle" };
        const juce::Identifier baseTrapKey { "performance_base_trap_substyle" };
        const juce::Identifier baseDrillKey { "performance_base_drill_substyle" };

        const juce::Identifier pitchKey { "pitch" };
        const juce::Identifier stepKey { "step" };
        const juce::Identifier lengthKey { "length" };
        const juce::Identifier velocityKey { "velocity" };
        const juce::Identifier microOffsetKey { "micro_offset" };
        const juce::Identifier isGhostKey { "is_ghost" };
        const juce::Identifier semanticRoleKey { "semantic_role" };
        const juce::Identifier isSlideKey { "is_slide" };
        const juce::Identifier isLegatoKey { "is_legato" };
        const juce::Identifier glideToNextKey { "glide_to_next" };

        // A juce::var holds floating-point numbers as double. Widening a float is exact, so
        // casting the value back gives the same float.
        void setFloat (juce::ValueTree& tree, const juce::Identifier& name, float value)
        {
            tree.setProperty (name, static_cast<double> (value), nullptr);
        }

        // The two lists a track stores as "NOTE" and "BASE_NOTE". A Sub808 track stores its 808 lists,
        // falling back to its drum lists converted.
        std::pair<std::vector<NoteEvent>, std::vector<NoteEvent>> storedNoteLists (const LaneTrack& track)
        {
            // A track without base notes stores its notes as the base as well: four notes and no
            // base become four NOTE and four BASE_NOTE children, and reading them back fills both
            // lists.
            if (track.type != LaneType::Sub808)
                return { track.notes, track.baseNotes.empty() ? track.notes : track.baseNotes };

            // The base list is chosen in order from the 808 base notes, the converted drum base
            // notes, and the notes resolved on this line. An 808 track holding only drum notes
            // therefore stores the same converted list twice.
            auto notes = track.sub808Notes.empty() ? toSub808Notes (track.notes) : track.sub808Notes;
            auto baseNotes = track.sub808BaseNotes;

            if (baseNotes.empty())
                baseNotes = track.baseNotes.empty() ? notes : toSub808Notes (track.baseNotes);

            // Converted back so that 808 and drum tracks share one element form and one writer.
            return { toNoteEvents (notes), toNoteEvents (baseNotes) };
        }

        // Absent properties take the defaults given here, and the pitch default depends on the
        // lane type. Numbers are taken as stored, without range checks, because readProject
        // normalises the project after all tracks are read.
        NoteEvent readNote (const juce::ValueTree& tree, int defaultPitch)
        {
            NoteEvent note;
            note.pitch = readIntProperty (tree, pitchKey, defaultPitch);
            note.step = readIntProperty (tree, stepKey, 0);
            note.length = readIntProperty (tree, lengthKey, 1);
            note.velocity = readIntProperty (tree, velocityKey, 100);
            note.microOffset = readIntProperty (tree, microOffsetKey, 0);
            note.isGhost = readBoolProperty (tree, isGhostKey, false);
            // Trimming makes a role that consists only of blanks read as empty.
            note.semanticRole = readStringProperty (tree, semanticRoleKey, {}).trim();
            note.isSlide = readBoolProperty (tree, isSlideKey, false);
            note.isLegato = readBoolProperty (tree, isLegatoKey, false);
            note.glideToNext = readBoolProperty (tree, glideToNextKey, false);
            return note;
        }

        // Notes past maxLaneNotes are dropped without notice, so the first ones in the tree
        // survive and an oversized tree cannot grow a list without bound. The limit holds for each
        // list separately: a full note list does not stop base notes from being added.
        template <typename Note>
        void appendWithinLimit (std::vector<Note>& notes, Note note)
        {
            if (notes.size() < static_cast<size_t> (maxLaneNotes))
                notes.push_back (std::move (note));
        }

        // Appends to the track's lists, so the caller must have cleared them. The track's type
        // must be settled too, since it selects both the default pitch and the lists that are
        // filled.
        void readTrackNotes (const juce::ValueTree& element, LaneTrack& track)
        {
            const auto* row = getLaneTypeInfo (track.type);
            // A type without a registry row has no pitch of its own, hence the fixed fallback.
            const auto defaultPitch = row != nullptr ? row->defaultMidiNote : 36;
            const bool is808 = track.type == LaneType::Sub808;

            for (const auto& child : element)
            {
                // The two kinds may be mixed among the children; each list keeps the tree order of
                // its own kind, and children with other tags are skipped.
                const bool isNote = child.hasType (noteTag);

                if (! isNote && ! child.hasType (baseNoteTag))
                    continue;

                auto note = readNote (child, defaultPitch);

                if (is808)
                    appendWithinLimit (isNote ? track.sub808Notes : track.sub808BaseNotes, toSub808Note (note));
                else
                    appendWithinLimit (isNote ? track.notes : track.baseNotes, std::move (note));
            }

            // For an 808 track the 808 lists are the ones read, and the drum lists are rebuilt
            // from them so that both views hold the same notes. The limit has already been applied
            // by then.
            if (is808)
            {
                track.notes = toNoteEvents (track.sub808Notes);
                track.baseNotes = toNoteEvents (track.sub808BaseNotes);
            }
        }

        // Lays one stored element over a track that was built from its lane. The track's type is
        // left alone, and it decides how the notes are read; the stored type goes only into the
        // runtime type.
        void readTrackElement (const juce::ValueTree& element, const int typeRead, const juce::String& laneIdRead, LaneTrack& track)
        {
            // An element matched by type may carry an id the layout does not know. If a lane
            // "kick" has the only track of its type and the element says "old", the track becomes
            // "old" here; reconcileTracksWithLayout then finds no "kick", falls back to the type
            // and gives the copy the id "kick" again.
            if (laneIdRead.isNotEmpty())
                track.laneId = laneIdRead;

            track.runtimeTrackType = typeRead;

            // Enabled and lane volume default to what the track already has, so an absent property
            // keeps the lane's own starting value. The properties around them reset to fixed
            // defaults.
            track.enabled = readBoolProperty (element, enabledKey, track.enabled);
            track.muted = readBoolProperty (element, mutedKey, false);
            track.solo = readBoolProperty (element, soloKey, false);
            track.locked = readBoolProperty (element, lockedKey, false);
            track.templateId = readIntProperty (element, templateIdKey, 0);
            track.variationId = readIntProperty (element, variationIdKey, 0);
            track.mutationDepth = readFloatProperty (element, mutationDepthKey, 0.0f);
            track.subProfile = readStringProperty (element, subProfileKey, {});
            track.laneRole = readStringProperty (element, laneRoleKey, {});
            track.laneVolume = readFloatProperty (element, laneVolumeKey, track.laneVolume);
            track.selectedSampleIndex = readIntProperty (element, selectedSampleIndexKey, 0);
            track.selectedSampleName = readStringProperty (element, selectedSampleNameKey, {});

            readSoundSettings (element, track.sound, trackSoundPrefix);
            readPerformanceBase (element, track);

            // readTrackNotes only appends. Without the clearing, notes from an earlier element
            // that landed on the same track would stay, and an element without notes would not
            // give an empty track.
            track.notes.clear();
            track.baseNotes.clear();
            track.sub808Notes.clear();
            track.sub808BaseNotes.clear();

            // Absent 808 properties fall back to freshly constructed settings, not to the track's
            // current ones.
            const Sub808LaneSettings defaults;
            auto& sub808 = track.sub808Settings;
            sub808.mono = readBoolProperty (element, sub808MonoKey, defaults.mono);
            sub808.cutItself = readBoolProperty (element, sub808CutItselfKey, defaults.cutItself);
            sub808.glideTimeMs = readIntProperty (element, sub808GlideTimeKey, defaults.glideTimeMs);
            // Clamped at once, so a stored mode outside the known values never reaches the track:
            // -3 becomes 0, and a number above lastOverlapMode becomes lastOverlapMode.
            sub808.overlapMode = juce::jlimit (0, lastOverlapMode, readIntProperty (element, sub808OverlapModeKey, defaults.overlapMode));
            sub808.scaleSnapPolicy = juce::jlimit (0, lastScaleSnapPolicy, readIntProperty (element, sub808ScaleSnapKey, defaults.scaleSnapPolicy));

            readTrackNotes (element, track);
        }

        // Only fills tracks that already exist and never adds one. An element that matches neither
        // by id nor by type is ignored, and a track without an element keeps its built state. When
        // two elements reach the same track, the later one overwrites the earlier.
        void readTracks (const juce::ValueTree& projectTree, std::vector<LaneTrack>& tracks)
        {
            // The last track of a key is the one indexed.
            std::map<juce::String, size_t> byLaneId;
            std::map<int, size_t> byType;

            // Both maps are built before any element is read, so lookups use the ids from the
            // layout even after readTrackElement has changed a track's id.
            for (size_t i = 0; i < tracks.size(); ++i)
            {
                if (tracks[i].laneId.isNotEmpty())
                    byLaneId[tracks[i].laneId] = i;

                byType[tracks[i].type] = i;
            }

            for (const auto& element : projectTree)
            {
                if (! element.hasType (trackTag))
                    continue;

                // An element without a stored type counts as a Kick, which matters when its id
                // finds no track either.
                const auto typeRead = readIntProperty (element, typeKey, LaneType::Kick);
                const auto laneIdRead = readStringProperty (element, laneIdKey, {}).trim();

                std::optional<size_t> target;

                // The id wins over the type, which keeps several lanes of one type apart. With
                // lanes "a" and "b" of the same type, an element "b" goes to the second track,
                // while one with an unknown id goes by type to the last track indexed for it.
                if (const auto found = byLaneId.find (laneIdRead); laneIdRead.isNotEmpty() && found != byLaneId.end())
                    target = found->second;
                else if (const auto foundType = byType.find (typeRead); foundType != byType.end())
                    target = foundType->second;

                if (target.has_value())
                    readTrackElement (element, typeRead, laneIdRead, tracks[*target]);
            }
        }

        // Returns whether a stored project was found. With false, the output still holds a usable
        // default project carrying the given settings, so the caller need not fill it.
        bool readProject (const juce::ValueTree& parent, PatternProject& output, const GenerationSettings& settings)
        {
            // Looks among the children of the parent, so passing the project element itself finds
            // nothing. The result of writePatternProject has to be added to a parent before it can
            // be read back.
            const auto tree = parent.getChildWithName (projectTag);

            if (! tree.isValid())
            {
                output = makeDefaultPatternProject();
                output.settings = settings;
                normalisePatternProject (output);
                return false;
            }

            // Built in a local and moved to the output at the end, so the caller's project is not
            // seen half filled.
            PatternProject project;
            project.settings = settings;

            project.runtimeLaneProfile = readRuntimeLaneProfile (tree);
            // The order of these steps matters: ids must be present and unique before the order
            // list is checked against them and before tracks are built and looked up by id. An
            // absent or empty profile becomes the registry here, so such a tree still gets tracks.
            repairLaneRegistry (project.runtimeLaneProfile);
            project.runtimeLaneOrder = readRuntimeLaneOrder (tree);
            syncLaneOrder (project.runtimeLaneProfile, project.runtimeLaneOrder);
            project.tracks = buildTracksForLaneProfile (project.runtimeLaneProfile);

            project.selectedTrackIndex = readIntProperty (tree, selectedTrackIndexKey, 0);
            project.soundModuleTrackIndex = readIntProperty (tree, soundModuleTrackIndexKey, -1);
            project.generationCounter = readIntProperty (tree, generationCounterKey, 0);
            project.mutationCounter = readIntProperty (tree, mutationCounterKey, 0);
            // Falls back to the bar count of default settings, not to that of the settings passed
            // in.
            project.phraseLengthBars = readIntProperty (tree, phraseLengthBarsKey, GenerationSettings {}.bars);
            project.phraseRoleSummary = readStringProperty (tree, phraseRoleSummaryKey, {});
            project.previewStartStep = readIntProperty (tree, previewStartStepKey, 0);
            project.previewPlaybackMode = readIntProperty (tree, previewPlaybackModeKey, 0);

            // An absent end reads as -1, the same number the writer stores when there is no loop.
            const auto loopStart = readIntProperty (tree, previewLoopStartKey, -1);
            const auto loopEnd = readIntProperty (tree, previewLoopEndKey, -1);

            // The range must start at zero or later and not be empty: 0 to 960 is accepted, while
            // 960 to 960 and -1 to -1 leave the project without a loop.
            if (loopStart >= 0 && loopStart < loopEnd)
                project.previewLoop = PreviewLoopRange { loopStart, loopEnd };

            readSoundSettings (tree, project.globalSound, globalSoundPrefix);
            project.authoring = readAuthoringTree (tree);

            readTracks (tree, project.tracks);

            // Needed although lanes and order were repaired above: the track elements have since
            // brought in their own ids, notes and unchecked numbers.
            normalisePatternProject (project);
            output = std::move (project);
            return true;
        }
    } // namespace

    // The tag alone tells the reader which list a note belongs to; the properties are the same for
    // both. The keys must match those in readNote.
    juce::ValueTree writeNoteTree (const juce::Identifier& tag, const NoteEvent& note)
    {
        juce::ValueTree tree (tag);
        tree.setProperty (pitchKey, note.pitch, nullptr);
        tree.setProperty (stepKey, note.step, nullptr);
        tree.setProperty (lengthKey, note.length, nullptr);
        tree.setProperty (velocityKey, note.velocity, nullptr);
        tree.setProperty (microOffsetKey, note.microOffset, nullptr);
        tree.setProperty (isGhostKey, note.isGhost, nullptr);
        tree.setProperty (semanticRoleKey, note.semanticRole, nullptr);
        tree.setProperty (isSlideKey, note.isSlide, nullptr);
        tree.setProperty (isLegatoKey, note.isLegato, nullptr);
        tree.setProperty (glideToNextKey, note.glideToNext, nullptr);
        return tree;
    }

    void writePerformanceBase (juce::ValueTree& trackTree, const LaneTrack& track)
    {
        // Writes nothing at all when there is no base, so the absent flag itself is read back as
        // no base.
        if (! track.hasPerformanceBase)
            return;

        const auto& base = track.performanceBase;
        trackTree.setProperty (basePresentKey, true, nullptr);
        setFloat (trackTree, baseBpmKey, base.bpm);
        setFloat (trackTree, baseSwingKey, base.swingPercent);
        setFloat (trackTree, baseVelocityKey, base.velocityAmount);
        setFloat (trackTree, baseTimingKey, base.timingAmount);
        setFloat (trackTree, baseHumanizeKey, base.humanizeAmount);
        setFloat (trackTree, baseDensityKey, base.densityAmount);
        trackTree.setProperty (baseBarsKey, base.bars, nullptr);
        trackTree.setProperty (baseTempoInterpretationKey, base.tempoInterpretation, nullptr);
        trackTree.setProperty (baseGenreKey, base.genre, nullptr);
        trackTree.setProperty (baseDustgrooveKey, base.dustgrooveSubstyle, nullptr);
        trackTree.setProperty (baseRapKey, base.rapSubstyle, nullptr);
        trackTree.setProperty (baseTrapKey, base.trapSubstyle, nullptr);
        trackTree.setProperty (baseDrillKey, base.drillSubstyle, nullptr);
    }

    // When the flag is absent or false, only hasPerformanceBase changes and the stored base is
    // left as it was. Otherwise each absent property keeps the value the base already has.
    void readPerformanceBase (const juce::ValueTree& trackTree, LaneTrack& track)
    {
        track.hasPerformanceBase = readBoolProperty (trackTree, basePresentKey, false);

        if (! track.hasPerformanceBase)
            return;

        auto& base = track.performanceBase;
        base.bpm = readFloatProperty (trackTree, baseBpmKey, base.bpm);
        base.swingPercent = readFloatProperty (trackTree, baseSwingKey, base.swingPercent);
        base.velocityAmount = readFloatProperty (trackTree, baseVelocityKey, base.velocityAmount);
        base.timingAmount = readFloatProperty (trackTree, baseTimingKey, base.timingAmount);
        base.humanizeAmount = readFloatProperty (trackTree, baseHumanizeKey, base.humanizeAmount);
        base.densityAmount = readFloatProperty (trackTree, baseDensityKey, base.densityAmount);
        base.bars = readIntProperty (trackTree, baseBarsKey, base.bars);
        base.tempoInterpretation = readIntProperty (trackTree, baseTempoInterpretationKey, base.tempoInterpretation);
        base.genre = readIntProperty (trackTree, baseGenreKey, base.genre);
        base.dustgrooveSubstyle = readIntProperty (trackTree, baseDustgrooveKey, base.dustgrooveSubstyle);
        base.rapSubstyle = readIntProperty (trackTree, baseRapKey, base.rapSubstyle);
        base.trapSubstyle = readIntProperty (trackTree, baseTrapKey, base.trapSubstyle);
        base.drillSubstyle = readIntProperty (trackTree, baseDrillKey, base.drillSubstyle);
        // The numbers above come in unchecked, so they are clamped together once all of them are
        // set.
        clampGenerationSettings (base);
    }

    // Builds a detached element holding properties first and notes as children. The null undo
    // manager passed throughout means that none of these changes are recorded for undo.
    juce::ValueTree writeTrackTree (const LaneTrack& track)
    {
        juce::ValueTree tree (trackTag);
        tree.setProperty (typeKey, track.type, nullptr);
        tree.setProperty (laneIdKey, track.laneId, nullptr);
        tree.setProperty (enabledKey, track.enabled, nullptr);
        tree.setProperty (mutedKey, track.muted, nullptr);
        tree.setProperty (soloKey, track.solo, nullptr);
        tree.setProperty (lockedKey, track.locked, nullptr);
        tree.setProperty (templateIdKey, track.templateId, nullptr);
        tree.setProperty (variationIdKey, track.variationId, nullptr);
        setFloat (tree, mutationDepthKey, track.mutationDepth);
        tree.setProperty (subProfileKey, track.subProfile, nullptr);
        tree.setProperty (laneRoleKey, track.laneRole, nullptr);
        setFloat (tree, laneVolumeKey, track.laneVolume);
        tree.setProperty (selectedSampleIndexKey, track.selectedSampleIndex, nullptr);
        tree.setProperty (selectedSampleNameKey, track.selectedSampleName, nullptr);

        const auto& sub808 = track.sub808Settings;
        tree.setProperty (sub808MonoKey, sub808.mono, nullptr);
        tree.setProperty (sub808CutItselfKey, sub808.cutItself, nullptr);
        tree.setProperty (sub808GlideTimeKey, sub808.glideTimeMs, nullptr);
        tree.setProperty (sub808OverlapModeKey, sub808.overlapMode, nullptr);
        tree.setProperty (sub808ScaleSnapKey, sub808.scaleSnapPolicy, nullptr);

        writeSoundSettings (tree, track.sound, trackSoundPrefix);
        writePerformanceBase (tree, track);

        // The lists are resolved here and not taken straight from the track, as an 808 track may
        // hold its notes in either form.
        const auto [notes, baseNotes] = storedNoteLists (track);

        for (const auto& note : notes)
            tree.appendChild (writeNoteTree (noteTag, note), nullptr);

        for (const auto& note : baseNotes)
            tree.appendChild (writeNoteTree (baseNoteTag, note), nullptr);

        return tree;
    }

    // Writes the project as it stands, without normalising it; repair happens on reading. The
    // returned element has no parent, and the caller owns the placing of it.
    juce::ValueTree writePatternProject (const PatternProject& project)
    {
        juce::ValueTree tree (projectTag);
        tree.setProperty (schemaVersionKey, projectSchemaVersion, nullptr);
        tree.setProperty (selectedTrackIndexKey, project.selectedTrackIndex, nullptr);
        tree.setProperty (soundModuleTrackIndexKey, project.soundModuleTrackIndex, nullptr);
        tree.setProperty (generationCounterKey, project.generationCounter, nullptr);
        tree.setProperty (mutationCounterKey, project.mutationCounter, nullptr);
        tree.setProperty (phraseLengthBarsKey, project.phraseLengthBars, nullptr);
        tree.setProperty (phraseRoleSummaryKey, project.phraseRoleSummary, nullptr);
        tree.setProperty (previewStartStepKey, project.previewStartStep, nullptr);
        tree.setProperty (previewPlaybackModeKey, project.previewPlaybackMode, nullptr);
        // Without a loop both ends become -1, which the reader's range check rejects, so the
        // missing loop survives a round trip.
        tree.setProperty (previewLoopStartKey, project.previewLoop.has_value() ? project.previewLoop->startTick : -1, nullptr);
        tree.setProperty (previewLoopEndKey, project.previewLoop.has_value() ? project.previewLoop->endTick : -1, nullptr);
        tree.setProperty (barsKey, project.settings.bars, nullptr);

        writeSoundSettings (tree, project.globalSound, globalSoundPrefix);

        // These children share the parent with the tracks. That works because readTracks skips
        // each child whose tag is not TRACK.
        tree.appendChild (writeRuntimeLaneProfile (project.runtimeLaneProfile), nullptr);
        tree.appendChild (writeRuntimeLaneOrder (project.runtimeLaneOrder), nullptr);
        tree.appendChild (writeAuthoringTree (project.authoring), nullptr);

        // Tracks are matched by id or type on reading, not by position, so their place in the list
        // is not what ties them to a lane.
        for (const auto& track : project.tracks)
            tree.appendChild (writeTrackTree (track), nullptr);

        return tree;
    }

    // For callers without settings of their own: the project gets default-constructed ones, even
    // if the one in the output had others before.
    bool readPatternProject (const juce::ValueTree& parent, PatternProject& output)
    {
        return readProject (parent, output, GenerationSettings {});
    }

    // The given settings are put into the project whether or not a stored one is found.
    bool readPatternProject (const juce::ValueTree& parent, PatternProject& output, const GenerationSettings& settings)
    {
        return readProject (parent, output, settings);
    }
} // namespace dsg
