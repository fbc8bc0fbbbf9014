/*
 * Checks how edits to the live project behave when they go through the processor's public setters.
 * Each test builds its own processor, makes edits and compares what the processor reports
 * afterwards: the project snapshot, the playback events and version, the play position or the
 * change counter. The version tells whether playback was rebuilt, and the counter tells whether
 * the project changed, so a test can show that a call did nothing as well as that it worked. Order
 * matters in several tests: parameters are set before a project or notes go in, because edits take
 * over the settings in force at that moment.
 */
#include <gtest/gtest.h>

#include "ProcessorTestSupport.h"
#include "TrackLookup.h"

#include "model/CustomLanes.h"
#include "processor/ParameterIds.h"

namespace dsg
{
    namespace
    {
        const juce::String snareLane = registryLaneId (LaneType::Snare);
        const juce::String kickLane = registryLaneId (LaneType::Kick);
        const juce::String sub808Lane = registryLaneId (LaneType::Sub808);

        // An empty project with a custom lane; the processor plays it with the default 2 bars.
        PatternProject projectWithCustomLane (juce::String& customId)
        {
            // The lane's id is only known once its entry exists, so it goes back to the caller
            // through the reference. The entry is built against the project before being added to
            // it.
            auto project = test::emptyProject();
            const auto entry = makeCustomLaneEntry (project, "Shaker");
            customId = entry.laneId;
            project.addLane (entry);
            return project;
        }

        // The values are passed on unchecked, so a test can hand in velocity 300 or step 90 and
        // see what the processor makes of it.
        NoteEvent noteAt (int step, int velocity = 100)
        {
            NoteEvent note;
            note.step = step;
            note.velocity = velocity;
            note.pitch = 38;
            return note;
        }
    } // namespace

    TEST (EditingLanes, ValuesAreClampedAsTheyAreStored)
    {
        DustgrooveGeneratorAudioProcessor processor;
        ProcessorTestAccess::setProject (processor, test::emptyProject()); // 2 bars

        // Each row pairs the value handed in with the value expected back. The stored range is 0
        // to 1.5, and NaN ends as 0, which plain comparisons would not guarantee because every
        // ordering test against NaN is false.
        const struct
        {
            float volume;
            float stored;
        } volumes[] = { { 2.0f, 1.5f }, { -1.0f, 0.0f }, { 0.7f, 0.7f }, { std::nanf (""), 0.0f } };

        for (const auto& row : volumes)
        {
            processor.setLaneVolume (kickLane, row.volume);
            EXPECT_FLOAT_EQ (test::requireTrack (processor.getProjectSnapshot(), LaneType::Kick).laneVolume, row.stored) << row.volume;
        }

        // Two bars of 16 steps give steps 0 to 31, so 100 becomes 31 and -5 becomes 0, while 17 is
        // stored unchanged.
        const struct
        {
            int step;
            int stored;
        } steps[] = { { 100, 31 }, { -5, 0 }, { 17, 17 } };

        for (const auto& row : steps)
        {
            processor.setPreviewStartStep (row.step);
            EXPECT_EQ (processor.getProjectSnapshot().previewStartStep, row.stored) << row.step;
        }

        // Scale mode and key root are indexes, so out-of-range values go to the nearest end
        // instead of wrapping: mode 7 becomes 2, and roots -3 and 14 become 0 and 11. A wrapped 14
        // would have given 2.
        processor.setScaleMode (7);
        EXPECT_EQ (processor.getScaleMode(), 2); // "Harmonic Minor"
        processor.setKeyRoot (-3);
        EXPECT_EQ (processor.getKeyRoot(), 0);
        processor.setKeyRoot (14);
        EXPECT_EQ (processor.getKeyRoot(), 11);

        // The density starts at 1 and is held between 0 and 2. The lock flag travels in the same
        // call and is stored even when the value had to be clamped.
        EXPECT_FLOAT_EQ (processor.getHatAccentDensity(), 1.0f);
        processor.setHatAccentDensity (3.5f, true);
        EXPECT_FLOAT_EQ (processor.getHatAccentDensity(), 2.0f);
        EXPECT_TRUE (processor.isHatAccentDensityLocked());
        processor.setHatAccentDensity (-1.0f, false);
        EXPECT_FLOAT_EQ (processor.getHatAccentDensity(), 0.0f);
        EXPECT_FALSE (processor.isHatAccentDensityLocked());
    }

    TEST (EditingLanes, ACustomOrUnknownLaneIdChangesNothingAndDoesNotRebuild)
    {
        DustgrooveGeneratorAudioProcessor processor;
        juce::String customId;
        // This call also fills customId, so it must come before the id list below is built.
        ProcessorTestAccess::setProject (processor, projectWithCustomLane (customId));

        // All three references are taken after the project is in place, so that the setup itself
        // is not counted as a change.
        const auto before = processor.getProjectSnapshot();
        const auto version = ProcessorTestAccess::playbackVersion (processor);
        const auto changes = processor.getProjectChangeCounter();

        // The three ids cover different misses: a lane that exists but has no registry type, an id
        // that matches no lane, and an empty id.
        for (const auto& id : { customId, juce::String ("registry:Nothing"), juce::String() })
        {
            processor.setLaneEnabled (id, false);
            processor.setLaneMuted (id, true);
            processor.setLaneSolo (id, true);
            processor.setLaneLocked (id, true);
            processor.setLaneVolume (id, 0.1f);
            processor.selectLane (id);
            processor.setLaneNotes (id, { noteAt (3) });
            processor.setSub808Notes (id, { toSub808Note (noteAt (3)) });
            processor.setSub808LaneSettings (id, {});
            processor.setLaneSoundLayer (id, {});
            // With no type to resolve, the temporary file call answers with a default File and the
            // export returns false, so callers have to check both results.
            EXPECT_EQ (processor.createTemporaryLaneMidiFile (id), juce::File());
            EXPECT_FALSE (processor.exportLaneToFile (id, juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("x.mid")));
        }

        const auto after = processor.getProjectSnapshot();
        // The loop indexes both lists with the same i, so a size difference has to end the test
        // here.
        ASSERT_EQ (after.tracks.size(), before.tracks.size());

        for (size_t i = 0; i < after.tracks.size(); ++i)
        {
            const auto& a = after.tracks[i];
            const auto& b = before.tracks[i];
            EXPECT_TRUE (a.enabled == b.enabled && a.muted == b.muted && a.solo == b.solo && a.locked == b.locked && a.laneVolume == b.laneVolume && a.notes == b.notes) << i;
        }

        EXPECT_EQ (after.selectedTrackIndex, before.selectedTrackIndex);
        // Equal fields alone would not reveal a needless rebuild or a false change signal; the
        // unchanged version and counter rule these out.
        EXPECT_EQ (ProcessorTestAccess::playbackVersion (processor), version);
        EXPECT_EQ (processor.getProjectChangeCounter(), changes);
        EXPECT_FALSE (processor.dragLogFile().existsAsFile()); // no log line for a lane without a type
    }

    TEST (EditingLanes, EveryLaneIdOperationChangesOnlyTheFirstTrackOfItsType)
    {
        DustgrooveGeneratorAudioProcessor processor;
        auto project = test::emptyProject();
        // The registry entry is copied before its id and name are altered, so the registry itself
        // stays as it was. The copy keeps the Snare type, which gives the project two lanes of one
        // type.
        auto second = *findRegistryLane (LaneType::Snare);
        second.laneId = "custom:snare-b";
        second.laneName = "Snare B";
        project.addLane (second);
        ProcessorTestAccess::setProject (processor, project);

        // The second lane's id resolves to the Snare type, so the first Snare track takes every edit.
        processor.setLaneMuted ("custom:snare-b", true);
        processor.setLaneSolo ("custom:snare-b", true);
        processor.setLaneLocked ("custom:snare-b", true);
        processor.setLaneVolume ("custom:snare-b", 0.2f);
        processor.selectLane ("custom:snare-b");

        // The pointers gathered below point into this local copy, so it has to outlive them. The
        // selected track can then be compared by address, which tells the two snares apart even if
        // their contents matched.
        const auto after = processor.getProjectSnapshot();
        std::vector<const LaneTrack*> snares;
        for (const auto& track : after.tracks)
            if (track.type == LaneType::Snare)
                snares.push_back (&track);

        ASSERT_EQ (snares.size(), 2u);
        EXPECT_TRUE (snares[0]->muted && snares[0]->solo && snares[0]->locked);
        EXPECT_FLOAT_EQ (snares[0]->laneVolume, 0.2f);
        EXPECT_FALSE (snares[1]->muted || snares[1]->solo || snares[1]->locked);
        EXPECT_EQ (&after.tracks[(size_t) after.selectedTrackIndex], snares[0]);
    }

    TEST (EditingLanes, NoteEditsReachOnlyUnlockedLanesAndTakeTheirBaseline)
    {
        DustgrooveGeneratorAudioProcessor processor;
        // Swing is set before any notes are written, because the baseline stored with the notes
        // records the settings of that moment.
        processor.setParameterValue (ParamIDs::swingPercent, 63.0f);
        ProcessorTestAccess::setProject (processor, test::emptyProject());

        // An edit to a locked lane is dropped, not kept for later: the lane is still empty
        // afterwards.
        processor.setLaneLocked (snareLane, true);
        processor.setLaneNotes (snareLane, { noteAt (4) });
        EXPECT_TRUE (test::requireTrack (processor.getProjectSnapshot(), LaneType::Snare).notes.empty());

        processor.setLaneLocked (snareLane, false);
        // The input is out of order on purpose. Sorting puts step 4 first, then step 12 with its
        // velocity cut from 300 to 127, then step 90 moved to 31.
        processor.setLaneNotes (snareLane, { noteAt (12, 300), noteAt (4), noteAt (90) }); // 2 bars: step 90 is clamped in

        const auto snare = test::requireTrack (processor.getProjectSnapshot(), LaneType::Snare);
        ASSERT_EQ (snare.notes.size(), 3u);
        EXPECT_EQ (snare.notes[0].step, 4);
        EXPECT_EQ (snare.notes[1].velocity, 127);
        EXPECT_EQ (snare.notes[2].step, 31);
        // The baseline equals the cleaned notes, not the raw input, so later re-shaping starts
        // from values that are already in range.
        EXPECT_EQ (snare.baseNotes, snare.notes);
        EXPECT_TRUE (snare.hasPerformanceBase);
        EXPECT_FLOAT_EQ (snare.performanceBase.swingPercent, 63.0f);

        // The playback follows at once.
        const auto events = ProcessorTestAccess::playbackEvents (processor);
        EXPECT_EQ (std::count_if (events.begin(), events.end(), [] (const PlaybackEvent& e)
                                  { return e.laneKind == LaneType::Snare; }),
                   3);
    }

    TEST (EditingLanes, LockingLeavesThePlaybackAloneWhileMutingRebuildsIt)
    {
        DustgrooveGeneratorAudioProcessor processor;
        auto project = test::emptyProject();
        test::addNote (project, LaneType::Kick, 0);
        ProcessorTestAccess::setProject (processor, project);

        auto version = ProcessorTestAccess::playbackVersion (processor);
        // A lock only guards the lane against edits and does not alter what is heard, so the
        // version must stay the same and the single kick event must remain.
        processor.setLaneLocked (kickLane, true);
        EXPECT_EQ (ProcessorTestAccess::playbackVersion (processor), version);
        EXPECT_EQ (ProcessorTestAccess::playbackEvents (processor).size(), 1u);

        // Muting takes the lane's events out of the playback list itself, so a rebuild is needed
        // and the list ends up empty.
        processor.setLaneMuted (kickLane, true);
        EXPECT_NE (ProcessorTestAccess::playbackVersion (processor), version);
        EXPECT_TRUE (ProcessorTestAccess::playbackEvents (processor).empty());

        // The mute moved the version, so a new reference is needed before the next check.
        version = ProcessorTestAccess::playbackVersion (processor);
        processor.setLaneSoundLayer (kickLane, {}); // the strips read layers block by block
        EXPECT_EQ (ProcessorTestAccess::playbackVersion (processor), version);
    }

    TEST (EditingLanes, Sub808SettingsAndNotesReachOnlyTheSub808Lane)
    {
        DustgrooveGeneratorAudioProcessor processor;
        ProcessorTestAccess::setProject (processor, test::emptyProject());

        // Two fields are out of range and one is valid. The glide time of 9000 is cut to 4000 and
        // overlap mode 7 becomes Glide, while mono differs from the default so that a wrongly
        // accepted write would show on the kick track.
        Sub808LaneSettings settings;
        settings.glideTimeMs = 9000;
        settings.overlapMode = 7;
        settings.mono = false;

        processor.setSub808LaneSettings (kickLane, settings);
        EXPECT_TRUE (test::requireTrack (processor.getProjectSnapshot(), LaneType::Kick).sub808Settings.mono);

        processor.setSub808LaneSettings (sub808Lane, settings);
        const auto stored = test::requireTrack (processor.getProjectSnapshot(), LaneType::Sub808).sub808Settings;
        EXPECT_EQ (stored.glideTimeMs, 4000);
        EXPECT_EQ (stored.overlapMode, Sub808OverlapMode::Glide);
        EXPECT_FALSE (stored.mono);

        Sub808NoteEvent low;
        low.pitch = 31;
        low.step = 8;
        processor.setSub808Notes (LaneType::Kick, { low }); // the by-type form only takes the Sub808 type
        EXPECT_TRUE (test::requireTrack (processor.getProjectSnapshot(), LaneType::Sub808).sub808Notes.empty());

        // One call has to keep three lists in step: the Sub808 notes, their baseline and the plain
        // notes converted from them. Code that reads only the plain list depends on that
        // agreement.
        processor.setSub808Notes (sub808Lane, { low });
        const auto sub = test::requireTrack (processor.getProjectSnapshot(), LaneType::Sub808);
        ASSERT_EQ (sub.sub808Notes.size(), 1u);
        EXPECT_EQ (sub.notes, toNoteEvents (sub.sub808Notes));
        EXPECT_EQ (sub.sub808BaseNotes, sub.sub808Notes);
        EXPECT_EQ (sub.notes[0].pitch, 31);
    }

    // The project handed in is deliberately inconsistent. Tempo and bar count come from the
    // parameters, so 170 and 1 give way to 101 and 4, and the preview mode of 9 is brought down to
    // 1.
    TEST (EditingProject, AnEditedProjectIsRepairedAndKeepsTheParametersSettings)
    {
        DustgrooveGeneratorAudioProcessor processor;
        processor.setParameterValue (ParamIDs::bpm, 101.0f);
        processor.setParameterValue (ParamIDs::bars, 2.0f); // 4 bars

        auto edited = test::emptyProject();
        edited.settings.bpm = 170.0f;
        edited.settings.bars = 1;
        edited.previewPlaybackMode = 9;
        edited.tracks.pop_back(); // a typed lane without its track
        // In the project's own single bar, step 40 would lie past the last step, 15. It survives
        // because the bar count becomes 4, giving steps 0 to 63, before notes are judged against
        // the length.
        test::addNote (edited, LaneType::Snare, 40); // inside 4 bars
        processor.setProject (edited);

        const auto live = processor.getProjectSnapshot();
        EXPECT_FLOAT_EQ (live.settings.bpm, 101.0f);
        EXPECT_EQ (live.settings.bars, 4);
        EXPECT_EQ (live.previewPlaybackMode, 1);
        // The missing track is added again, which restores the rule of one track for each lane in
        // the profile.
        EXPECT_EQ (live.tracks.size(), live.runtimeLaneProfile.lanes.size());

        const auto& snare = test::requireTrack (live, LaneType::Snare);
        ASSERT_EQ (snare.notes.size(), 1u);
        EXPECT_EQ (snare.notes[0].step, 40);
        EXPECT_TRUE (snare.hasPerformanceBase);
        EXPECT_FLOAT_EQ (snare.performanceBase.bpm, 101.0f);
        EXPECT_EQ (ProcessorTestAccess::playbackEvents (processor).size(), 1u);
    }

    TEST (EditingSound, LayersArePreparedAndStoredWhereTheirTargetResolves)
    {
        DustgrooveGeneratorAudioProcessor processor;
        auto project = test::emptyProject();
        // Without the Ride lane there is no Ride track, which the last track target in this test
        // relies on.
        project.removeLane (registryLaneId (LaneType::Ride));
        ProcessorTestAccess::setProject (processor, project);

        // The layer mixes values that need preparing: pan 3 is limited to 1, and the single
        // compression amount of 0.6 turns the compressor on with a mix of 0.6. The reseed flag is
        // a one-time request, so it is stored as false while seed 77 is kept.
        SoundLayerState layer;
        layer.pan = 3.0f;
        layer.compression = 0.6f;
        layer.monstaFx.chaosReseed = true;
        layer.monstaFx.chaosSeed = 77;

        // An empty target descriptor stands for the global sound.
        processor.setSoundLayerState ({}, layer);
        auto live = processor.getProjectSnapshot();
        EXPECT_FLOAT_EQ (live.globalSound.pan, 1.0f);
        EXPECT_TRUE (live.globalSound.compressor.enabled);
        EXPECT_FLOAT_EQ (live.globalSound.compressor.mix, 0.6f);
        EXPECT_FALSE (live.globalSound.monstaFx.chaosReseed);
        EXPECT_EQ (live.globalSound.monstaFx.chaosSeed, 77u);

        // A lane that has gone falls back to its lane type.
        layer.pan = -0.25f;
        processor.setSoundLayerState (SoundTargetDescriptor::forLane ("custom:gone", LaneType::Kick), layer);
        EXPECT_FLOAT_EQ (test::requireTrack (processor.getProjectSnapshot(), LaneType::Kick).sound.pan, -0.25f);

        // A track target of a type without a track stores nothing.
        const auto changes = processor.getProjectChangeCounter();
        layer.pan = 0.5f;
        processor.setSoundLayerState (SoundTargetDescriptor::forTrack (LaneType::Ride), layer);
        live = processor.getProjectSnapshot();
        EXPECT_EQ (processor.getProjectChangeCounter(), changes);
        // The global pan is still 1, not 0.5, so an unresolved track target does not fall back to
        // the global sound.
        EXPECT_FLOAT_EQ (live.globalSound.pan, 1.0f);

        processor.setLaneSoundLayer (snareLane, layer);
        EXPECT_FLOAT_EQ (test::requireTrack (processor.getProjectSnapshot(), LaneType::Snare).sound.pan, 0.5f);
    }

    TEST (EditingSound, TheSoundModuleTargetIsStoredResolved)
    {
        DustgrooveGeneratorAudioProcessor processor;
        ProcessorTestAccess::setProject (processor, test::emptyProject());

        processor.setSoundModuleTarget (SoundTargetDescriptor::forLane (kickLane, LaneType::Kick));
        auto live = processor.getProjectSnapshot();
        // The index is cast to an unsigned type next, where -1 would become a huge value, so the
        // test must stop here if nothing was resolved.
        ASSERT_GE (live.soundModuleTrackIndex, 0);
        EXPECT_EQ (live.tracks[(size_t) live.soundModuleTrackIndex].type, LaneType::Kick);
        EXPECT_EQ (processor.getSoundModuleTarget(), SoundTargetDescriptor::forLane (kickLane, LaneType::Kick));

        // A track target comes back as the lane that backs the track.
        processor.setSoundModuleTarget (SoundTargetDescriptor::forTrack (LaneType::Snare));
        EXPECT_EQ (processor.getSoundModuleTarget(), SoundTargetDescriptor::forLane (snareLane, LaneType::Snare));

        // The empty target clears the module back to the global sound, which the project stores as
        // index -1.
        processor.setSoundModuleTarget ({});
        EXPECT_EQ (processor.getProjectSnapshot().soundModuleTrackIndex, -1);
        EXPECT_EQ (processor.getSoundModuleTarget(), SoundTargetDescriptor {});
    }

    TEST (EditingPreview, PlayheadLoopAndStartFollowTheTransportMaths)
    {
        DustgrooveGeneratorAudioProcessor processor;
        // The driver's 48000 Hz rate and the tempo of 120 give 24000 samples per quarter note, or
        // 6000 per step. The 32 steps of 2 bars therefore take 192000 samples.
        test::BlockDriver driver (processor, 48000.0, 512);
        processor.setParameterValue (ParamIDs::bpm, 120.0f);
        ProcessorTestAccess::setProject (processor, test::emptyProject()); // 2 bars: 192000 samples

        // A playhead of -1 means that no preview is running, which keeps it distinct from step 0.
        EXPECT_FLOAT_EQ (processor.getPlayheadStep(), -1.0f);
        processor.startPreview();

        // Positions outside the pattern wrap in both directions: -48000 becomes 144000, and
        // divided by 6000 that is step 24. Likewise 195000 wraps to 3000, half a step. A plain
        // remainder would stay negative in the first case.
        const struct
        {
            std::int64_t position;
            float step;
        } rows[] = { { -48000, 24.0f }, { 0, 0.0f }, { 6000, 1.0f }, { 192000 + 3000, 0.5f } };

        for (const auto& row : rows)
        {
            ProcessorTestAccess::setPlayPosition (processor, row.position);
            EXPECT_FLOAT_EQ (processor.getPlayheadStep(), row.step) << row.position;
        }

        // The start step does not move a running preview; a loop or mode change does.
        processor.setPreviewStartStep (4);
        EXPECT_EQ (ProcessorTestAccess::playPosition (processor), 192000 + 3000);
        processor.setPreviewLoopRange (PreviewLoopRange { 960, 3840 });
        EXPECT_EQ (ProcessorTestAccess::playPosition (processor), 192000 + 3000); // mode 0 still
        // Mode 1 plays the loop range, so the position jumps to its start. A quarter note is 960
        // ticks, so tick 960 falls on sample 24000, and tick 1920 below falls on 48000.
        processor.setPreviewPlaybackMode (1);
        EXPECT_EQ (ProcessorTestAccess::playPosition (processor), 24000);
        EXPECT_EQ (processor.getPreviewPlaybackMode(), 1);
        processor.setPreviewLoopRange (PreviewLoopRange { 1920, 3840 });
        EXPECT_EQ (ProcessorTestAccess::playPosition (processor), 48000);

        ASSERT_TRUE (processor.getPreviewLoopRange().has_value());
        EXPECT_EQ (processor.getPreviewLoopRange()->startTick, 1920);
        // A range whose start equals its end has no length, so it clears the loop instead of being
        // stored.
        processor.setPreviewLoopRange (PreviewLoopRange { 500, 500 });
        EXPECT_FALSE (processor.getPreviewLoopRange().has_value());

        processor.stopPreview();
        EXPECT_FLOAT_EQ (processor.getPlayheadStep(), -1.0f);
    }

    TEST (EditingPreview, BarsFollowTheParameterOnRequest)
    {
        DustgrooveGeneratorAudioProcessor processor;
        // The parameter holds a choice index, not a bar count: 2 means 4 bars and 0 means 1 bar.
        // It is set before the project goes in so that the note at step 40 is accepted.
        processor.setParameterValue (ParamIDs::bars, 2.0f); // 4 bars
        auto project = test::emptyProject();
        test::addNote (project, LaneType::Kick, 8);
        test::addNote (project, LaneType::Kick, 40);
        processor.setProject (project);
        EXPECT_EQ (test::requireTrack (processor.getProjectSnapshot(), LaneType::Kick).notes.size(), 2u);

        processor.setParameterValue (ParamIDs::bars, 0.0f); // 1 bar
        // Shrinking to one bar leaves steps 0 to 15. The note at step 40 is removed, not moved to
        // step 15 as an edited note would be, so one note and one playback event remain.
        processor.syncBarsFromParameter();

        const auto live = processor.getProjectSnapshot();
        EXPECT_EQ (live.settings.bars, 1);
        ASSERT_EQ (test::requireTrack (live, LaneType::Kick).notes.size(), 1u);
        EXPECT_EQ (ProcessorTestAccess::playbackEvents (processor).size(), 1u);
    }

    TEST (EditingChangeCounter, EveryChangeOfTheLiveProjectMovesTheCounterAndReadsDoNot)
    {
        DustgrooveGeneratorAudioProcessor processor;
        test::BlockDriver driver (processor, 44100.0, 512);
        juce::MemoryBlock state;
        // The state is saved before any change, so the restore row further down has a valid block
        // to load.
        processor.getStateInformation (state);

        // The rows run in order on one processor, so each starts from the project the previous row
        // left behind. The lambdas capture by reference, and the objects they use outlive the
        // table.
        const std::pair<const char*, std::function<void()>> changes[] = {
            { "generate", [&]
              { processor.generatePattern(); } },
            { "mutate", [&]
              { processor.mutatePattern(); } },
            { "regenerate lane", [&]
              { processor.regenerateLaneById (kickLane); } },
            { "set project", [&]
              { processor.setProject (test::emptyProject()); } },
            { "mute", [&]
              { processor.setLaneMuted (kickLane, true); } },
            { "notes", [&]
              { processor.setLaneNotes (snareLane, { noteAt (2) }); } },
            { "sound", [&]
              { processor.setSoundLayerState ({}, {}); } },
            { "sound module", [&]
              { processor.setSoundModuleTarget ({}); } },
            { "loop", [&]
              { processor.setPreviewLoopRange (PreviewLoopRange { 0, 960 }); } },
            { "bars", [&]
              { processor.syncBarsFromParameter(); } },
            { "state restore", [&]
              { processor.setStateInformation (state.getData(), (int) state.getSize()); } },
            { "substyle", [&]
              { processor.syncGenreSubstyle (true); } },
            { "re-shape", [&]
              {
                  processor.setParameterValue (ParamIDs::swingPercent, 70.0f);
                  // Re-shaping takes three steps: the parameter changes, an audio block notices
                  // the new settings and posts work, and the pending work then edits the project.
                  // The counter would not move if the last step were left out.
                  driver.run (512, 512);
                  ProcessorTestAccess::runPendingWork (processor);
              } },
        };

        for (const auto& [name, change] : changes)
        {
            // The reference is read again for each row, so one row's change cannot hide that a
            // later row failed to count. Only growth is required, as one operation may count more
            // than once.
            const auto before = processor.getProjectChangeCounter();
            change();
            EXPECT_GT (processor.getProjectChangeCounter(), before) << name;
        }

        // From here the counter must stand still, covering reads, an edit to an unknown lane, a
        // setting kept outside the project and blocks played with unchanged settings.
        const auto before = processor.getProjectChangeCounter();
        juce::ignoreUnused (processor.getProjectSnapshot(), processor.getSoundModuleTarget(), processor.getPlayheadStep());
        processor.setLaneMuted ("custom:none", true);
        processor.setHatAccentDensity (0.5f, true); // not part of the project
        driver.run (2048, 512); // settings unchanged: no posted work
        // Running the queue before the last comparison makes sure that any work posted by those
        // blocks would show up in the counter.
        ProcessorTestAccess::runPendingWork (processor);
        EXPECT_EQ (processor.getProjectChangeCounter(), before);
    }
} // namespace dsg
