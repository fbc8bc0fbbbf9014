/*
 * Feeds damaged PatternProject values to normalisePatternProject and to the narrower
 * repairLaneRegistry, syncLaneOrder and normaliseTrackNotes, then compares the repaired fields
 * with worked-out results. The StateNormalisation cases cover structure: lanes first, then the
 * lane order and the tracks that have to agree with them. The StateClamps cases cover value ranges
 * and the note lists. Small builders give each track one note whose step serves as a marker, so a
 * test can tell which input track ended up on which lane.
 */
#include "model/ProjectNormalisation.h"
#include "model/ProjectTree.h"

#include "model/StateTestProjects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace dsg
{
    namespace
    {
        // Only the id and type are set; the names, priority and flags stay at the struct's
        // defaults, which the repair then has to fill or accept.
        RuntimeLaneLayoutEntry lane (const juce::String& laneId, std::optional<int> type)
        {
            RuntimeLaneLayoutEntry entry;
            entry.laneId = laneId;
            entry.runtimeTrackType = type;
            return entry;
        }

        // firstStep marks the track: ids and positions may change during the repair, but the step
        // of the single note still tells where the track came from.
        LaneTrack track (int type, const juce::String& laneId, int firstStep = 0)
        {
            LaneTrack t;
            t.type = type;
            t.laneId = laneId;
            t.notes = { testprojects::makeNote (36, firstStep, 100, 0) };
            return t;
        }

        // A track belongs to a lane with a type, so the track count must equal the number of typed
        // lanes, while the order lists untyped lanes too. The ASSERT leaves only this helper, so a
        // caller carries on after it fails. Repeated ids in the order are not looked for here.
        void expectRepairedShape (const PatternProject& project)
        {
            size_t typedLanes = 0;
            for (const auto& entry : project.runtimeLaneProfile.lanes)
                typedLanes += entry.runtimeTrackType.has_value() ? 1u : 0u;

            EXPECT_EQ (project.tracks.size(), typedLanes);
            ASSERT_EQ (project.runtimeLaneOrder.size(), project.runtimeLaneProfile.lanes.size());
            for (size_t i = 0; i < project.runtimeLaneOrder.size(); ++i)
                EXPECT_NE (project.runtimeLaneProfile.findLane (project.runtimeLaneOrder[i]), nullptr);
        }
    } // namespace

    // With neither lanes nor tracks there is nothing to rebuild from, so no registry lanes are
    // invented and both track indices stay at -1, meaning no track.
    TEST (StateNormalisation, EmptyProjectStaysWithoutLanes)
    {
        PatternProject project;
        normalisePatternProject (project);
        EXPECT_TRUE (project.runtimeLaneProfile.lanes.empty());
        EXPECT_TRUE (project.runtimeLaneOrder.empty());
        EXPECT_TRUE (project.tracks.empty());
        EXPECT_EQ (project.selectedTrackIndex, -1);
        EXPECT_EQ (project.soundModuleTrackIndex, -1);
    }

    // Tracks without a layout do bring in the 11 registry lanes. The snare is placed by its id;
    // "elsewhere" matches no lane, so that track goes by its type to the Kick lane and takes over
    // the lane's id. Lanes nobody claimed, such as Ride, get a track without notes.
    TEST (StateNormalisation, TracksWithoutLayoutGetTheRegistryLanes)
    {
        PatternProject project;
        project.tracks = { track (LaneType::Snare, "registry:Snare", 4), track (LaneType::Kick, "elsewhere", 8) };
        normalisePatternProject (project);

        ASSERT_EQ (project.runtimeLaneProfile.lanes.size(), 11u);
        expectRepairedShape (project);
        const auto* snare = project.findTrackForLane ("registry:Snare");
        const auto* kick = project.findTrackForLane ("registry:Kick");
        ASSERT_TRUE (snare != nullptr && kick != nullptr);
        EXPECT_EQ (snare->notes[0].step, 4);
        EXPECT_EQ (kick->notes[0].step, 8);
        EXPECT_EQ (kick->laneId, "registry:Kick");
        EXPECT_TRUE (project.findTrackForLane ("registry:Ride")->notes.empty());
    }

    // An id already taken gets "_dup" appended until it is free: the second "kick" becomes
    // "kick_dup", and the fourth lane finds both taken and becomes "kick_dup_dup". The comparison
    // is case-sensitive, so "Kick" stays. An empty id becomes the registry id if the lane has a
    // type, otherwise 32 hex digits.
    TEST (StateNormalisation, LaneIdsBecomePresentAndUnique)
    {
        RuntimeLaneProfile profile;
        profile.lanes = { lane ("kick", 4), lane ("kick", 4), lane ("Kick", std::nullopt), lane ("kick", std::nullopt), lane ("", 9), lane ("", std::nullopt) };
        profile.lanes[0].generationPriority = 250;
        profile.lanes[0].defaultMidiNote = -5;
        // The group name comes back trimmed, whereas a lane name that is not empty keeps its
        // spaces.
        profile.lanes[1].groupName = "  Kick ";
        profile.lanes[1].laneName = " spaced ";
        repairLaneRegistry (profile);

        const auto& l = profile.lanes;
        EXPECT_EQ (l[0].laneId, "kick");
        EXPECT_EQ (l[1].laneId, "kick_dup");
        EXPECT_EQ (l[2].laneId, "Kick");
        EXPECT_EQ (l[3].laneId, "kick_dup_dup");
        EXPECT_EQ (l[4].laneId, "registry:HatFX");
        EXPECT_EQ (l[4].laneName, "Hat Accent");
        EXPECT_EQ (l[5].laneName, "Lane");
        EXPECT_EQ (l[5].laneId.length(), 32);
        EXPECT_TRUE (l[5].laneId.containsOnly ("0123456789abcdef"));
        EXPECT_EQ (l[0].generationPriority, 100);
        EXPECT_EQ (l[0].defaultMidiNote, 0);
        EXPECT_EQ (l[1].groupName, "Kick");
        EXPECT_EQ (l[1].laneName, " spaced ");
    }

    // Known ids keep their given order at their first appearance, so "foreign", the empty id and
    // the second "c" drop out and leave c, a. Lanes not yet listed follow in layout order, here b
    // and d.
    TEST (StateNormalisation, LaneOrderListsEveryLaneOnce)
    {
        RuntimeLaneProfile profile;
        profile.lanes = { lane ("a", 0), lane ("b", 2), lane ("c", std::nullopt), lane ("d", 4) };
        std::vector<juce::String> order { "c", "foreign", "", "a", "c" };
        syncLaneOrder (profile, order);
        EXPECT_EQ (order, (std::vector<juce::String> { "c", "a", "b", "d" }));
    }

    TEST (StateNormalisation, TracksFollowTheLayout)
    {
        auto project = makeDefaultPatternProject();
        project.tracks.clear();
        // The order list is left as the default project set it, so the shape check below also
        // shows that it is rebuilt for these five lanes.
        project.runtimeLaneProfile.lanes = { lane ("kick", 4), lane ("kick2", 4), lane ("snare", 2), lane ("custom", std::nullopt), lane ("hat", 0) };
        project.tracks = { track (LaneType::Kick, "gone", 1), // no lane has its id: taken by type
                           track (LaneType::OpenHat, "snare", 2), // keeps its own type on the Snare lane
                           track (LaneType::Kick, "kick", 3), // first holder of the id
                           track (LaneType::Kick, "kick", 4), // same id again: dropped
                           track (LaneType::Perc, "custom", 5) }; // custom lanes have no track
        normalisePatternProject (project);

        expectRepairedShape (project);
        // Four of the five lanes have a type, and the tracks follow the layout order. Id matches
        // are settled before type matches: the "gone" track comes first in the input, yet "kick"
        // receives step 3 and "gone" gets the still free "kick2". Nothing claims "hat", so it
        // receives an empty track.
        ASSERT_EQ (project.tracks.size(), 4u);
        EXPECT_EQ (project.tracks[0].notes[0].step, 3);
        EXPECT_EQ (project.tracks[1].laneId, "kick2");
        EXPECT_EQ (project.tracks[1].notes[0].step, 1);
        EXPECT_EQ (project.tracks[2].type, LaneType::OpenHat);
        EXPECT_EQ (project.tracks[3].laneId, "hat");
        EXPECT_TRUE (project.tracks[3].notes.empty());
    }

    // The first text is taken before the explicit call, so the written form must already be
    // stable. Comparing XML covers only the fields that the writer stores.
    TEST (StateNormalisation, RunningTwiceChangesNothing)
    {
        for (const auto& testCase : testprojects::roundTripProjects())
        {
            auto project = testCase.make();
            const auto once = writePatternProject (project).toXmlString();
            normalisePatternProject (project);
            EXPECT_EQ (writePatternProject (project).toXmlString(), once) << testCase.name;
        }
    }

    TEST (StateClamps, ValuesEndInTheirRanges)
    {
        auto project = makeDefaultPatternProject();
        project.styleControls.styleMultipliers[0] = 3.5f;
        project.styleControls.styleMultipliers[1] = -0.2f;
        // NaN compares false with both limits, so a plain clamp would pass it through; it needs
        // its own case and ends at 0 here.
        project.styleControls.styleMultipliers[2] = std::numeric_limits<float>::quiet_NaN();
        project.phraseLengthBars = 40;
        project.generationCounter = -3;
        project.selectedTrackIndex = 50;
        project.soundModuleTrackIndex = -4;
        project.previewStartStep = -2;
        project.previewPlaybackMode = 5;
        // The default project is two bars of 3840 ticks, 7680 in all. This loop lies wholly behind
        // the end, so it shrinks to the last tick, 7679 to 7680, instead of being removed.
        project.previewLoop = PreviewLoopRange { 8000, 9000 };
        project.authoring.trackPreferences[""] = {};
        project.authoring.trackPreferences["k"] = { 2.0f, -1.0f, 0.5f, 0.5f, 0.5f, 0.5f };
        project.authoring.noteMetadata["k"] = {};
        project.authoring.noteMetadata["s"] = { { 300, 2000, 200, 0, false, false, 500 } };
        // Blocks are fitted to 0..7680 and keep at least one tick: -50..-10 becomes 0..1,
        // 7000..9000 is cut at 7680, and the zero-length 7679..7679 becomes 7679..7680.
        project.authoring.phraseBlocks = { { -50, -10, " a " }, { 7000, 9000, "" }, { 7679, 7679, "" } };

        // The position in the default project is not the type number: Kick is type 4 but sits at
        // index 5. The assertion guards that assumption.
        auto& kick = project.tracks[5];
        ASSERT_EQ (kick.type, LaneType::Kick);
        kick.sub808Settings.glideTimeMs = 9000;
        kick.laneVolume = 2.0f;
        kick.mutationDepth = std::numeric_limits<float>::quiet_NaN();
        kick.selectedSampleIndex = -3;
        kick.sound.pan = -7.0f;
        kick.sound.eq.bands[1].freqHz = 5.0f;
        kick.hasPerformanceBase = true;
        kick.performanceBase.bpm = 300.0f;
        // The arguments are pitch, step, velocity and micro offset. Pitch 0 counts as unset on a
        // drum lane and becomes the Kick's 36, while the other values move to the nearest limit.
        kick.notes = { testprojects::makeNote (0, 300, 0, 2000) };
        kick.notes[0].length = 0;
        kick.notes[0].isSlide = true;

        normalisePatternProject (project);

        const auto& m = project.styleControls.styleMultipliers;
        EXPECT_EQ (m[0], 2.0f);
        EXPECT_EQ (m[1], 0.0f);
        EXPECT_EQ (m[2], 0.0f);
        EXPECT_EQ (project.phraseLengthBars, 16);
        EXPECT_EQ (project.generationCounter, 0);
        // The highest valid index is 10, for 11 tracks. The lower limit is -1 rather than 0,
        // because -1 stands for no track.
        EXPECT_EQ (project.selectedTrackIndex, 10);
        EXPECT_EQ (project.soundModuleTrackIndex, -1);
        EXPECT_EQ (project.previewStartStep, 0);
        EXPECT_EQ (project.previewPlaybackMode, 1);
        EXPECT_EQ (project.previewLoop->startTick, 7679);
        EXPECT_EQ (project.previewLoop->endTick, 7680);

        const auto& a = project.authoring;
        EXPECT_EQ (a.trackPreferences.count (""), 0u);
        EXPECT_EQ (a.trackPreferences.at ("k").preferredDensity, 1.0f);
        EXPECT_EQ (a.trackPreferences.at ("k").anchorPreserveRatio, 0.0f);
        // Note metadata without notes is removed, as is a preference under an empty lane id.
        EXPECT_EQ (a.noteMetadata.count ("k"), 0u);
        const auto& n = a.noteMetadata.at ("s")[0];
        EXPECT_EQ (std::tuple (n.step, n.microOffset, n.pitch, n.length, n.importanceWeight), std::tuple (255, 960, 127, 1, 100));
        ASSERT_EQ (a.phraseBlocks.size(), 3u);
        EXPECT_EQ (std::pair (a.phraseBlocks[0].startTick, a.phraseBlocks[0].endTick), std::pair (0, 1));
        EXPECT_EQ (a.phraseBlocks[0].role, "a");
        EXPECT_EQ (std::pair (a.phraseBlocks[1].startTick, a.phraseBlocks[1].endTick), std::pair (7000, 7680));
        EXPECT_EQ (std::pair (a.phraseBlocks[2].startTick, a.phraseBlocks[2].endTick), std::pair (7679, 7680));

        // The track is looked up again because normalising can rebuild the track vector, which
        // would leave the earlier kick reference dangling.
        const auto& k = project.tracks[5];
        EXPECT_EQ (k.sub808Settings.glideTimeMs, 4000);
        EXPECT_EQ (k.laneVolume, 1.5f);
        EXPECT_EQ (k.mutationDepth, 0.0f);
        EXPECT_EQ (k.selectedSampleIndex, 0);
        EXPECT_EQ (k.sound.pan, -1.0f);
        EXPECT_EQ (k.sound.eq.bands[1].freqHz, 20.0f);
        EXPECT_EQ (k.performanceBase.bpm, 240.0f);
        const auto& note = k.notes[0];
        EXPECT_EQ (std::tuple (note.pitch, note.step, note.length, note.velocity, note.microOffset), std::tuple (36, 255, 1, 1, 960));
        // Slides are cleared on drum lanes; only Sub808 notes keep them, as the next test shows.
        EXPECT_FALSE (note.isSlide);
        EXPECT_EQ (k.baseNotes, k.notes);
    }

    // On a Sub808 track the 808 lists are the source. While they are empty they are filled from
    // the drum notes, sorted by step, so step 2 comes before step 9. The drum list is then written
    // back from them, which is why the ghost flag is lost there.
    TEST (StateClamps, Sub808ListsAreTheOnesThatCount)
    {
        LaneTrack sub;
        sub.type = LaneType::Sub808;
        sub.notes = { testprojects::makeNote (0, 9, 100, 0), testprojects::makeNote (40, 2, 100, 0) };
        sub.notes[0].isSlide = true;
        sub.notes[0].isGhost = true;
        normaliseTrackNotes (sub);

        ASSERT_EQ (sub.sub808Notes.size(), 2u);
        EXPECT_EQ (sub.sub808Notes[0].step, 2);
        EXPECT_EQ (sub.sub808Notes[1].pitch, 34); // the drum note's unset pitch took the lane's note first
        EXPECT_TRUE (sub.sub808Notes[1].isSlide);
        EXPECT_EQ (sub.sub808BaseNotes, sub.sub808Notes);
        EXPECT_FALSE (sub.notes[1].isGhost);

        // The 808 list is no longer empty, so this edit wins over the drum list and is copied into
        // it.
        sub.sub808Notes[1].pitch = 0;
        normaliseTrackNotes (sub);
        EXPECT_EQ (sub.sub808Notes[1].pitch, 0); // an 808 pitch of 0 stays
        EXPECT_EQ (sub.notes[1].pitch, 0);

        // Outside the Sub808 lane the 808 lists are emptied, and the drum notes are what counts.
        LaneTrack hat;
        hat.type = LaneType::HiHat;
        hat.sub808Notes = sub.sub808Notes;
        hat.notes = { testprojects::makeNote (0, 1, 100, 0) };
        normaliseTrackNotes (hat);
        EXPECT_TRUE (hat.sub808Notes.empty());
        EXPECT_EQ (hat.notes[0].pitch, 42);
        EXPECT_EQ (hat.baseNotes, hat.notes);
    }
} // namespace dsg
