/*
 * Checks the starting state of a pattern project, its behaviour when copied, and the lookups that
 * lead from a lane id to a track or its notes. A project keeps its lanes in three lists, the
 * layout, the order and the tracks, tied together by lane id. Lookups start from the layout entry
 * and fall back from the id to the entry's track type. A default-constructed project is empty;
 * makeDefaultPatternProject fills in the built-in lanes.
 */
#include "model/PatternProject.h"

#include <gtest/gtest.h>

namespace dsg
{
    TEST (ModelProject, DefaultProjectHoldsTheBuiltInLanes)
    {
        const auto project = makeDefaultPatternProject();

        // The loop below indexes all three lists by the track index, so their sizes must match
        // first.
        ASSERT_EQ (project.runtimeLaneProfile.lanes.size(), 11u);
        ASSERT_EQ (project.runtimeLaneOrder.size(), 11u);
        ASSERT_EQ (project.tracks.size(), 11u);

        for (size_t i = 0; i < project.tracks.size(); ++i)
        {
            // In a fresh project the three lists run in parallel. Later edits can break this, so
            // code has to match by lane id rather than by index.
            EXPECT_EQ (project.runtimeLaneOrder[i], project.runtimeLaneProfile.lanes[i].laneId);
            EXPECT_EQ (project.tracks[i].laneId, project.runtimeLaneProfile.lanes[i].laneId);
        }

        EXPECT_EQ (project.phraseLengthBars, 2);
        EXPECT_EQ (project.settings.bars, 2);
        EXPECT_EQ (project.selectedTrackIndex, 0);
        // Here -1 means that no track is chosen, while the selected track starts at the first one.
        EXPECT_EQ (project.soundModuleTrackIndex, -1);
        EXPECT_EQ (project.generationCounter, 0);
        EXPECT_EQ (project.mutationCounter, 0);
        EXPECT_FALSE (project.previewLoop.has_value());

        const PatternProject empty;
        EXPECT_TRUE (empty.runtimeLaneProfile.lanes.empty());
        EXPECT_TRUE (empty.tracks.empty());
        // An empty project starts with a phrase of one bar, against two in the filled one.
        EXPECT_EQ (empty.phraseLengthBars, 1);
    }

    TEST (ModelProject, RecordDefaults)
    {
        const PatternProject project;

        const auto& s = project.settings;
        // Floats are compared exactly here, so a default that is computed instead of stored as the
        // same float value could fail.
        EXPECT_EQ (s.bpm, 90.0f);
        EXPECT_EQ (s.swingPercent, 56.0f);
        EXPECT_EQ (s.velocityAmount, 0.5f);
        EXPECT_EQ (s.timingAmount, 0.4f);
        EXPECT_EQ (s.humanizeAmount, 0.3f);
        EXPECT_EQ (s.densityAmount, 0.5f);
        EXPECT_EQ (s.seed, 1);
        EXPECT_EQ (s.genre, 0);

        for (const auto multiplier : project.styleControls.styleMultipliers)
            EXPECT_EQ (multiplier, 1.0f);
        EXPECT_FALSE (project.styleControls.controlSnapshot.valid);
        EXPECT_FALSE (project.styleControls.hatReferenceSet.valid);

        const auto& guidance = project.sampleGuidance;
        EXPECT_FALSE (guidance.valid);
        EXPECT_EQ (guidance.stepEvidence.stepsPerBar, 16);
        EXPECT_EQ (guidance.detectedHits.stepsPerBar, 16);
        EXPECT_EQ (guidance.supportContrast, 0.5f);
        EXPECT_EQ (guidance.reactivity, 0.7f);
        EXPECT_EQ (guidance.applyMode, SampleApplyMode::Blend);
        EXPECT_EQ (guidance.applyWeights.drumsSample, 0.6f);
        EXPECT_EQ (guidance.applyWeights.bassSample, 0.65f);
        EXPECT_EQ (guidance.applyWeights.bassGenre, 0.55f);
        EXPECT_EQ (guidance.applyWeights.fill, 0.35f);
        EXPECT_FALSE (guidance.applyWeights.exact);

        const LaneTrack track;
        // A track whose type was not set counts as a Kick, so a lookup by type can find it.
        EXPECT_EQ (track.type, LaneType::Kick);
        EXPECT_TRUE (track.enabled);
        EXPECT_EQ (track.laneVolume, 0.85f);
        EXPECT_EQ (track.selectedSampleIndex, 0);
        EXPECT_FALSE (track.hasPerformanceBase);
        EXPECT_TRUE (track.sub808Settings.mono);
        EXPECT_TRUE (track.sub808Settings.cutItself);
        // The editing tests rely on this 120 to see that a Kick track's 808 settings were left
        // alone.
        EXPECT_EQ (track.sub808Settings.glideTimeMs, 120);
        EXPECT_EQ (track.sub808Settings.overlapMode, Sub808OverlapMode::Retrigger);
        EXPECT_EQ (track.sub808Settings.scaleSnapPolicy, ScaleSnapPolicy::ForceToScale);
    }

    TEST (ModelProject, CopiesShareNothingWithTheirSource)
    {
        auto source = makeDefaultPatternProject();
        // One element goes into each kind of nested storage: a track's notes, a map of vectors,
        // reference bars and sample evidence. Keeping one of these behind a shared pointer would
        // let an edit of the copy show up in the source.
        source.tracks[0].notes.push_back (NoteEvent {});
        source.authoring.noteMetadata["registry:HiHat"].push_back (NoteAuthoring {});
        source.styleControls.hatReference.bars.push_back (HatReferenceBar {});
        source.sampleGuidance.laneEvidence.kick.push_back (0.5f);

        auto copy = source;
        copy.tracks[0].notes[0].pitch = 99;
        copy.authoring.noteMetadata["registry:HiHat"][0].importanceWeight = 7;
        copy.runtimeLaneProfile.lanes[0].laneName = "Renamed";
        copy.styleControls.hatReference.bars[0].barIndex = 3;
        copy.sampleGuidance.laneEvidence.kick[0] = 0.9f;

        // 36 and 50 are the defaults of a new note and a new metadata record, so the source still
        // has its untouched values.
        EXPECT_EQ (source.tracks[0].notes[0].pitch, 36);
        EXPECT_EQ (source.authoring.noteMetadata["registry:HiHat"][0].importanceWeight, 50);
        EXPECT_EQ (source.runtimeLaneProfile.lanes[0].laneName, "HiHat");
        EXPECT_EQ (source.styleControls.hatReference.bars[0].barIndex, 0);
        EXPECT_EQ (source.sampleGuidance.laneEvidence.kick[0], 0.5f);
    }

    TEST (ModelProject, FindTrackForLaneMatchesIdsBeforeTypes)
    {
        PatternProject project;
        project.runtimeLaneProfile.lanes.resize (3);
        project.runtimeLaneProfile.lanes[0].laneId = "lane:a";
        project.runtimeLaneProfile.lanes[0].runtimeTrackType = LaneType::Snare;
        project.runtimeLaneProfile.lanes[1].laneId = "lane:untyped";
        // The tracks below with no id also have an empty string there. If empty ids were compared,
        // this lane would find the Snare track at index 1; its type leads to Perc at index 2
        // instead.
        project.runtimeLaneProfile.lanes[2].laneId = "";
        project.runtimeLaneProfile.lanes[2].runtimeTrackType = LaneType::Perc;

        project.tracks.resize (4);
        project.tracks[0].type = LaneType::Kick;
        project.tracks[0].laneId = "lane:a"; // the id match wins over the entry's Snare type
        project.tracks[1].type = LaneType::Snare;
        project.tracks[2].type = LaneType::Perc; // empty id: reachable only by type
        project.tracks[3].type = LaneType::Perc;

        EXPECT_EQ (project.findTrackForLane ("lane:a"), &project.tracks[0]);
        // The layout entry exists, but no track carries its id and it has no type to fall back on.
        EXPECT_EQ (project.findTrackForLane ("lane:untyped"), nullptr);
        EXPECT_EQ (project.findTrackForLane ("lane:missing"), nullptr);
        EXPECT_EQ (project.findTrackForLane (""), &project.tracks[2]); // first of two Perc tracks

        // With the id match gone, "lane:a" falls back to its Snare type and reaches the track at
        // index 1.
        project.tracks[0].laneId = "other";
        EXPECT_EQ (project.findTrackForLane ("lane:a"), &project.tracks[1]);

        const auto& constProject = project;
        // The const overload has to follow the same two steps as the other one.
        EXPECT_EQ (constProject.findTrackForLane ("lane:a"), &project.tracks[1]);

        // The type is read from the layout entry. "other" is the id of a track but of no entry, so
        // it gives nothing.
        EXPECT_EQ (project.getRuntimeTrackType ("lane:a"), LaneType::Snare);
        EXPECT_FALSE (project.getRuntimeTrackType ("lane:untyped").has_value());
        EXPECT_FALSE (project.getRuntimeTrackType ("other").has_value()); // tracks are not consulted
    }

    TEST (ModelProject, Sub808NotesOfAnyTrack)
    {
        LaneTrack drum;
        NoteEvent ghost;
        ghost.isGhost = true;
        ghost.step = 4;
        drum.notes = { ghost };
        // A drum track has no 808 list of its own here, so its drum notes are converted on the way
        // out.
        const auto fromDrum = sub808NotesOfTrack (drum);
        ASSERT_EQ (fromDrum.size(), 1u);
        EXPECT_EQ (fromDrum[0].step, 4);

        LaneTrack bass;
        bass.type = LaneType::Sub808;
        // The 808 track holds both lists with different steps, so the result shows which one was
        // read: 9 from sub808Notes, not 4 from notes.
        bass.notes = { ghost };
        Sub808NoteEvent edit;
        edit.step = 9;
        bass.sub808Notes = { edit };
        const auto fromBass = sub808NotesOfTrack (bass);
        ASSERT_EQ (fromBass.size(), 1u);
        EXPECT_EQ (fromBass[0].step, 9);
    }
} // namespace dsg
