/*
 * Checks how a pattern becomes a sorted list of playback events with sample positions and gains.
 * The first two tests cover the building blocks, tick conversion and gain. The next two build
 * whole projects and check which lanes sound, where notes are clamped and what an 808 event
 * carries. The last one requires that re-timing an existing list gives exactly what a fresh build
 * at the new tempo and rate would.
 */
#include <gtest/gtest.h>

#include "TrackLookup.h"
#include "processor/PlaybackEvents.h"
#include "processor/ProcessorTestSupport.h"

using namespace dsg;

TEST (PlaybackEvents, TicksBecomeSamplesRoundedTowardZero)
{
    struct Case
    {
        double ticks, bpm, rate;
        std::int64_t samples;
    };

    // A quarter is 960 ticks, so samples are ticks / 960 * 60 / bpm * rate. For 240 ticks at 120
    // bpm and 44.1 kHz that is 0.25 * 0.5 * 44100 = 5512.5, and the fraction is dropped.
    for (const auto& c : { Case { 240, 120, 44100, 5512 }, // one step: 5512.5 truncated
                           Case { 3840, 90, 44100, 117600 }, // one bar
                           Case { 7680, 90, 44100, 235200 }, // the 2-bar loop
                           Case { 960, 0, 48000, 2880000 }, // tempo below 1 counts as 1
                           Case { 3840 * 16, 60, 192000, 12288000 } })
        EXPECT_EQ (ticksToSamples (c.ticks, c.bpm, c.rate), c.samples) << c.ticks << " ticks at " << c.bpm;
}

TEST (PlaybackEvents, GainFollowsVelocityGhostsFloorsAndVolume)
{
    struct Case
    {
        int lane, velocity;
        bool ghost;
        float volume, gain;
    };

    // Full velocity gives 0.95 before volume, and the result is held within 0..1: volume 1.5 would
    // make 1.425 and gives 1, and -1 gives 0. Velocity 1 falls under the floor, so the snare plays
    // at 0.16 * 0.85 = 0.136. Ghosts have lower floors, 0.08 for the snare and 0.12 for HatFX, and
    // scale by a factor that depends on the lane.
    for (const auto& c : { Case { LaneType::Kick, 127, false, 1.0f, 0.95f },
                           Case { LaneType::Kick, 127, false, 1.5f, 1.0f },
                           Case { LaneType::Snare, 1, false, 0.85f, 0.136f }, // the 0.16 floor
                           Case { LaneType::Snare, 1, true, 0.85f, 0.068f },
                           Case { LaneType::HatFX, 1, true, 1.0f, 0.12f },
                           Case { LaneType::HiHat, 127, true, 1.0f, 0.45f * 0.95f },
                           Case { LaneType::Snare, 127, true, 1.0f, 0.62f * 0.95f }, // loud ghosts clear the floors
                           Case { LaneType::ClapGhost, 127, true, 1.0f, 0.62f * 0.95f },
                           Case { LaneType::HatFX, 127, true, 1.0f, 0.85f * 0.95f },
                           Case { LaneType::Kick, 127, false, -1.0f, 0.0f } })
    {
        NoteEvent note;
        note.velocity = c.velocity;
        note.isGhost = c.ghost;
        EXPECT_NEAR (playbackGainFor (note, c.lane, c.volume), c.gain, 1.0e-5f) << "lane " << c.lane << " velocity " << c.velocity;
    }
}

TEST (PlaybackEvents, OnlyAudibleLanesMakeEventsSortedAndClampedIntoThePattern)
{
    auto project = test::emptyProject();
    project.settings.bpm = 120.0f;
    project.settings.bars = 1;
    // The kick at step 8 goes in before the earlier notes, so the order checked below has to come
    // from sorting.
    test::addNote (project, LaneType::Kick, 8);
    test::addNote (project, LaneType::Kick, 0, 1, 127, 36, -30); // before the start: sample 0
    // One bar is 3840 ticks and step 40 would start at 9600, so the note moves to tick 3839.
    test::addNote (project, LaneType::Kick, 40); // past the end: the last tick
    test::addNote (project, LaneType::Snare, 4);
    test::addNote (project, LaneType::HiHat, 2);

    for (auto& track : project.tracks)
        if (track.type == LaneType::HiHat)
            track.muted = true;

    std::vector<PlaybackEvent> events;
    buildPlaybackEvents (project, 44100.0, events);

    ASSERT_EQ (events.size(), 4u);
    EXPECT_EQ (events[0].startSample, 0);
    EXPECT_EQ (events[1].startSample, ticksToSamples (4 * 240, 120, 44100));
    EXPECT_EQ (events[1].laneKind, LaneType::Snare);
    EXPECT_EQ (events[2].startSample, ticksToSamples (8 * 240, 120, 44100));
    EXPECT_EQ (events[3].startSample, ticksToSamples (3839, 120, 44100));

    // A soloed lane silences every other; a muted lane stays silent even when soloed.
    for (auto& track : project.tracks)
    {
        track.solo = track.type == LaneType::Snare || track.type == LaneType::HiHat;
        track.muted = track.type == LaneType::HiHat;
    }

    // Reuses the filled vector: a build must replace the old events, or the count would be five
    // here.
    buildPlaybackEvents (project, 44100.0, events);
    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ (events[0].laneKind, LaneType::Snare);

    // The snare is still soloed at this point, so this also shows that solo does not bring back a
    // disabled lane.
    for (auto& track : project.tracks)
        track.enabled = false;

    buildPlaybackEvents (project, 44100.0, events);
    EXPECT_TRUE (events.empty());
}

TEST (PlaybackEvents, Sub808EventsCarryLengthAndTheLaneVoiceSettings)
{
    auto project = test::emptyProject();
    project.settings.bpm = 120.0f;

    for (auto& track : project.tracks)
    {
        if (track.type != LaneType::Sub808)
            continue;

        track.sub808Settings.overlapMode = Sub808OverlapMode::Glide;
        track.sub808Settings.glideTimeMs = 100;
        Sub808NoteEvent note;
        note.step = 4;
        note.length = 0; // taken as one step
        note.pitch = 43;
        // Goes into the lane's own 808 list, whose notes carry slide and legato flags that are
        // left at their defaults here.
        track.sub808Notes.push_back (note);
    }

    std::vector<PlaybackEvent> events;
    buildPlaybackEvents (project, 48000.0, events);

    ASSERT_EQ (events.size(), 1u);
    const auto& e = events[0];
    EXPECT_EQ (e.laneKind, LaneType::Sub808);
    EXPECT_EQ (e.note, 43);
    // One step is 240 ticks, an eighth of a second at 120 bpm, hence 6000 samples.
    EXPECT_EQ (e.endSample - e.startSample, 6000); // one step at 120 bpm, 48 kHz
    EXPECT_TRUE (e.glide); // from the overlap mode, though the note has no slide
    EXPECT_FALSE (e.legato);
    // Glide time is in milliseconds and does not follow the tempo: 100 ms at 48 kHz is 4800
    // samples.
    EXPECT_EQ (e.glideSamples, 4800);

    test::requireTrack (project, LaneType::Sub808).sub808Settings.overlapMode = Sub808OverlapMode::Legato;
    buildPlaybackEvents (project, 48000.0, events);
    ASSERT_EQ (events.size(), 1u);
    EXPECT_TRUE (events[0].legato); // from the overlap mode, though the note is not legato
    EXPECT_FALSE (events[0].glide);
}

TEST (PlaybackEvents, RetimingMatchesARebuildAtTheNewTempo)
{
    auto project = test::emptyProject();
    project.settings.bpm = 90.0f;

    // The offsets of +17 and -23 ticks push the hats off the grid, so most positions are not whole
    // samples and a rounding difference would show.
    for (int step = 0; step < 32; step += 3)
        test::addNote (project, LaneType::HiHat, step, 1, 100, 42, step % 2 == 0 ? 17 : -23);

    test::addNote (project, LaneType::Sub808, 6, 3);

    std::vector<PlaybackEvent> retimed;
    buildPlaybackEvents (project, 44100.0, retimed);
    // Both tempo and rate change. Scaling the old sample positions would not be enough for the
    // exact match below, since their fractions were already dropped at 90 bpm.
    retimePlaybackEvents (retimed, 137.3f, 96000.0);

    project.settings.bpm = 137.3f;
    std::vector<PlaybackEvent> rebuilt;
    buildPlaybackEvents (project, 96000.0, rebuilt);

    ASSERT_EQ (retimed.size(), rebuilt.size());

    for (size_t i = 0; i < rebuilt.size(); ++i)
    {
        EXPECT_EQ (retimed[i].startSample, rebuilt[i].startSample) << i;
        EXPECT_EQ (retimed[i].endSample, rebuilt[i].endSample) << i;
        EXPECT_EQ (retimed[i].glideSamples, rebuilt[i].glideSamples) << i;
    }
}
