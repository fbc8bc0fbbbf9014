/*
 * Exercises the project's editing operations: changing the bar count, replacing a lane's notes,
 * and setting the preview loop, 808 settings, sound layer and sound module track. Edits find their
 * track by type and take the first match. Note edits sanitise and then sort, and an 808 track's
 * drum notes are derived from its 808 list rather than kept separately. Changing the bar count
 * also trims whatever lies past the new end, even on locked lanes, which note replacement leaves
 * alone.
 */
#include "TrackLookup.h"
#include "model/PatternProject.h"

#include <gtest/gtest.h>

namespace dsg
{
    namespace
    {
        NoteEvent note (int step, int microOffset = 0, int pitch = 36)
        {
            NoteEvent n;
            n.step = step;
            n.microOffset = microOffset;
            n.pitch = pitch;
            return n;
        }

        // Goes through the model's own conversion, so both kinds of test note are built alike.
        Sub808NoteEvent bassNote (int step, int microOffset = 0, int pitch = 34)
        {
            return toSub808Note (note (step, microOffset, pitch));
        }

        // Works for drum and 808 notes. Steps come back in list order, so comparing them checks
        // the sorting along with the content.
        template <typename Note>
        std::vector<int> stepsOf (const std::vector<Note>& notes)
        {
            std::vector<int> steps;
            for (const auto& n : notes)
                steps.push_back (n.step);
            return steps;
        }

        struct ModelEditing : public ::testing::Test
        {
            PatternProject project = makeDefaultPatternProject();

            void SetUp() override
            {
                // Some built-in tracks, Sub808 among them, start disabled, and note edits skip
                // disabled lanes. Without this loop those edits would do nothing.
                for (auto& track : project.tracks)
                    track.enabled = true;
            }
        };
    } // namespace

    TEST_F (ModelEditing, SetBarsClampsTheBarCount)
    {
        project.phraseLengthBars = 40;
        // The bar count is held to 1..16 and the phrase length to 1..bars. The phrase of 40
        // shrinks to 1 here, and it does not grow back when the bars rise below.
        project.setBars (0);
        EXPECT_EQ (project.settings.bars, 1);
        EXPECT_EQ (project.phraseLengthBars, 1);

        project.setBars (20);
        EXPECT_EQ (project.settings.bars, 16);
        EXPECT_EQ (project.phraseLengthBars, 1);

        project.phraseLengthBars = -3;
        project.setBars (4);
        EXPECT_EQ (project.phraseLengthBars, 1);
    }

    TEST_F (ModelEditing, SetBarsCutsEveryListOfEveryTrackAtTheNewEnd)
    {
        // Four bars have 64 steps, so the notes at steps 40, 50 and 60 are inside the pattern
        // until the cut.
        project.setBars (4);
        // The reference stays valid because changing the bars edits the tracks in place and adds
        // none.
        auto& kick = test::requireTrack (project, LaneType::Kick);
        kick.locked = true; // bar changes apply to locked lanes as well
        // The notes are out of order on purpose, so the expected steps check the sorting too.
        // Removal goes by start tick: step 32 with offset -10 begins before the new end and
        // survives, while step 60 is dropped.
        kick.notes = { note (60), note (8), note (31, 130), note (32, -10), note (31, 119) };
        kick.baseNotes = { note (40), note (2) };
        kick.sub808Notes = { bassNote (50) };
        kick.sub808BaseNotes = { bassNote (1) };
        kick.hasPerformanceBase = true;
        kick.performanceBase.bars = 4;
        // Step 32 starts at tick 7680, which is the end itself. The end is exclusive, so this note
        // goes as well.
        test::requireTrack (project, LaneType::Snare).notes = { note (32), note (33) }; // on the new end and past it

        project.setBars (2);

        // Tick 7570 (step 31 + 130) lies before the end tick 7680 and is re-split to the last step;
        // tick 7670 (step 32 - 10) too; both end on step 31.
        EXPECT_EQ (stepsOf (kick.notes), (std::vector<int> { 8, 31, 31, 31 }));
        EXPECT_EQ (stepsOf (kick.baseNotes), (std::vector<int> { 2 }));
        EXPECT_TRUE (kick.sub808Notes.empty());
        EXPECT_EQ (stepsOf (kick.sub808BaseNotes), (std::vector<int> { 1 }));
        EXPECT_EQ (kick.performanceBase.bars, 2);
        EXPECT_TRUE (test::requireTrack (project, LaneType::Snare).notes.empty());
    }

    TEST_F (ModelEditing, SetBarsKeepsNotesThatStartEarlyOnTheFirstStep)
    {
        auto& hat = test::requireTrack (project, LaneType::HiHat);
        // The second note starts at tick -30. Early notes are moved to tick 0 and not removed like
        // late ones, and sorting then puts this one first.
        hat.notes = { note (4), note (0, -30) };
        hat.baseNotes = { note (0, -119) };
        auto& bass = test::requireTrack (project, LaneType::Sub808);
        bass.sub808Notes = { bassNote (0, -60) };

        project.setBars (1);

        ASSERT_EQ (hat.notes.size(), 2u);
        EXPECT_EQ (hat.notes[0].step, 0);
        EXPECT_EQ (hat.notes[0].microOffset, 0);
        EXPECT_EQ (hat.notes[1].step, 4);
        ASSERT_EQ (hat.baseNotes.size(), 1u);
        EXPECT_EQ (hat.baseNotes[0].microOffset, 0);
        ASSERT_EQ (bass.sub808Notes.size(), 1u);
        EXPECT_EQ (bass.sub808Notes[0].microOffset, 0);
    }

    TEST_F (ModelEditing, SetBarsRebuildsTheSub808DrumViewFromItsEditLists)
    {
        auto& bass = test::requireTrack (project, LaneType::Sub808);
        // Written straight into the drum notes, this is lost at the next change of bars: the view
        // is rebuilt from an empty 808 list.
        bass.notes = { note (3) }; // no 808 edit list behind it
        bass.baseNotes = { note (3) };
        project.setBars (2);
        EXPECT_TRUE (bass.notes.empty());
        EXPECT_TRUE (bass.baseNotes.empty());

        Sub808NoteEvent withRole = bassNote (5);
        withRole.semanticRole = "  slide ";
        bass.sub808Notes = { withRole, bassNote (2) };
        project.setBars (2);
        EXPECT_EQ (stepsOf (bass.notes), (std::vector<int> { 2, 5 }));
        // The role is trimmed in the 808 list before the view is made, so the drum note shows the
        // trimmed text.
        EXPECT_EQ (bass.notes[1].semanticRole, "slide");
        EXPECT_FALSE (bass.notes[1].isGhost);
    }

    TEST_F (ModelEditing, SetBarsFitsThePreviewState)
    {
        project.setBars (4);
        project.previewStartStep = 60;
        project.previewLoop = PreviewLoopRange { 8000, 15000 };
        project.setBars (1);
        // One bar has steps 0 to 15, so step 60 falls back to the last one.
        EXPECT_EQ (project.previewStartStep, 15);
        ASSERT_TRUE (project.previewLoop.has_value());
        // The loop lay wholly past tick 3840. Its start is held to the last tick and its end to
        // the pattern end, so one tick remains.
        EXPECT_EQ (project.previewLoop->startTick, 3839);
        EXPECT_EQ (project.previewLoop->endTick, 3840);

        // A loop without length is dropped even though the bar count does not change.
        project.previewLoop = PreviewLoopRange { 500, 500 };
        project.setBars (1);
        EXPECT_FALSE (project.previewLoop.has_value());
    }

    TEST_F (ModelEditing, SetLaneNotesClampsSortsAndSkipsLockedOrDisabledLanes)
    {
        project.setBars (1);
        auto& snare = test::requireTrack (project, LaneType::Snare);
        snare.baseNotes = { note (1) };

        auto loud = note (4, 0, 40);
        loud.velocity = 500;
        // Step 30 lies outside the single bar. Unlike a change of bars, this call pulls such a
        // note in to tick 3839. The two notes on step 4 are then ordered by pitch, 38 before 40.
        project.setLaneNotes (LaneType::Snare, { note (30), loud, note (4, 0, 38), note (0, -20) });

        EXPECT_EQ (stepsOf (snare.notes), (std::vector<int> { 0, 4, 4, 15 }));
        EXPECT_EQ (snare.notes[1].pitch, 38);
        EXPECT_EQ (snare.notes[2].velocity, 127);
        EXPECT_EQ (snare.notes[3].microOffset, -1); // clamped to the last tick, not removed
        EXPECT_EQ (stepsOf (snare.baseNotes), (std::vector<int> { 1 }));

        // This is a copy, so it still holds the old notes if an edit wrongly goes through.
        const auto before = snare.notes;
        snare.locked = true;
        project.setLaneNotes (LaneType::Snare, {});
        EXPECT_EQ (snare.notes, before);

        snare.locked = false;
        snare.enabled = false;
        project.setLaneNotes (LaneType::Snare, {});
        EXPECT_EQ (snare.notes, before);

        project.setLaneNotes (99, { note (1) }); // no such track: nothing happens
    }

    TEST_F (ModelEditing, NotesOfOneStepAndPitchKeepTheirOrder)
    {
        // Enough ties that an unstable sort would shuffle them; the velocity tells them apart.
        std::vector<NoteEvent> notes;

        for (int i = 0; i < 64; ++i)
        {
            // Even numbers go to step 8 and odd ones to step 0, over three pitches: six groups of
            // ten or eleven notes. Velocities run from 1 to 64, inside the valid range, so
            // sanitising leaves them distinct.
            auto n = note (i % 2 == 0 ? 8 : 0, 0, 36 + i % 3);
            n.velocity = 1 + i;
            notes.push_back (n);
        }

        // Picking each group in source order gives exactly what a stable sort by step and pitch
        // must produce.
        const auto expected = [&notes]
        {
            std::vector<int> velocities;
            for (const auto step : { 0, 8 })
                for (const auto pitch : { 36, 37, 38 })
                    for (const auto& n : notes)
                        if (n.step == step && n.pitch == pitch)
                            velocities.push_back (n.velocity);
            return velocities;
        }();

        const auto velocitiesOf = [] (const std::vector<NoteEvent>& list)
        {
            std::vector<int> velocities;
            for (const auto& n : list)
                velocities.push_back (n.velocity);
            return velocities;
        };

        project.setLaneNotes (LaneType::Snare, notes);
        EXPECT_EQ (velocitiesOf (test::requireTrack (project, LaneType::Snare).notes), expected);

        // Assigning the list directly skips the sort above, so setBars has to order the notes by
        // itself.
        test::requireTrack (project, LaneType::Snare).notes = notes;
        project.setBars (2);
        EXPECT_EQ (velocitiesOf (test::requireTrack (project, LaneType::Snare).notes), expected);
    }

    TEST_F (ModelEditing, OperationsTouchOnlyTheFirstTrackOfAType)
    {
        // Adding a track may move the vector's storage, so this test reaches the tracks by index
        // and keeps no references.
        project.tracks.push_back (project.tracks[5]);
        ASSERT_EQ (project.tracks[5].type, LaneType::Kick);

        project.setLaneNotes (LaneType::Kick, { note (2) });
        SoundLayerState layer;
        layer.pan = 0.4f;
        project.setTrackSoundLayer (LaneType::Kick, layer);

        EXPECT_EQ (project.tracks[5].notes.size(), 1u);
        EXPECT_EQ (project.tracks[5].sound.pan, 0.4f);
        EXPECT_TRUE (project.tracks.back().notes.empty());
        EXPECT_EQ (project.tracks.back().sound.pan, 0.0f);
    }

    TEST_F (ModelEditing, Sub808NotesDeriveTheDrumViewWithoutGhosts)
    {
        auto& bass = test::requireTrack (project, LaneType::Sub808);
        bass.sub808BaseNotes = { bassNote (7) };

        auto ghost = note (6, 0, 30);
        ghost.isGhost = true;
        project.setLaneNotes (LaneType::Sub808, { ghost, note (1, 0, 33) });

        EXPECT_EQ (stepsOf (bass.sub808Notes), (std::vector<int> { 1, 6 }));
        EXPECT_EQ (stepsOf (bass.notes), (std::vector<int> { 1, 6 }));
        EXPECT_FALSE (bass.notes[1].isGhost);
        // Replacing the notes leaves the base list as it was.
        EXPECT_EQ (stepsOf (bass.sub808BaseNotes), (std::vector<int> { 7 }));

        auto role = bassNote (3);
        role.semanticRole = " glide ";
        project.setSub808Notes (LaneType::Sub808, { role });
        EXPECT_EQ (bass.sub808Notes[0].semanticRole, "glide");
        EXPECT_EQ (bass.notes[0].semanticRole, "glide");

        auto& kick = test::requireTrack (project, LaneType::Kick);
        // On a track of another type the call does nothing, so the Kick gets neither 808 notes nor
        // drum notes.
        project.setSub808Notes (LaneType::Kick, { bassNote (2) });
        EXPECT_TRUE (kick.sub808Notes.empty());
        EXPECT_TRUE (kick.notes.empty());

        bass.locked = true;
        project.setSub808Notes (LaneType::Sub808, {});
        EXPECT_EQ (bass.sub808Notes.size(), 1u);
    }

    TEST_F (ModelEditing, PreviewLoopRangeIsClampedIntoThePattern)
    {
        struct Case
        {
            std::optional<PreviewLoopRange> range;
            std::optional<std::pair<int, int>> expected;
        };

        // Two bars: 7680 ticks.
        const Case cases[] {
            { std::nullopt, std::nullopt },
            { PreviewLoopRange { 500, 500 }, std::nullopt },
            { PreviewLoopRange { 600, 500 }, std::nullopt },
            { PreviewLoopRange { -100, 500 }, std::make_pair (0, 500) },
            { PreviewLoopRange { 100, 99999 }, std::make_pair (100, 7680) },
            { PreviewLoopRange { 9000, 9500 }, std::make_pair (7679, 7680) },
            { PreviewLoopRange { -2147483647, 2147483647 }, std::make_pair (0, 7680) },
            { PreviewLoopRange { 2147483647, -2147483647 }, std::nullopt },
        };

        for (const auto& c : cases)
        {
            // A known loop is put back each time, so the rows expecting none show that the old one
            // is cleared.
            project.previewLoop = PreviewLoopRange { 1, 2 };
            project.setPreviewLoopRange (c.range);

            // The values below are read through the optional, so a mismatch has to stop the test
            // here.
            ASSERT_EQ (project.previewLoop.has_value(), c.expected.has_value());

            if (c.expected.has_value())
            {
                EXPECT_EQ (project.previewLoop->startTick, c.expected->first);
                EXPECT_EQ (project.previewLoop->endTick, c.expected->second);
            }
        }
    }

    TEST_F (ModelEditing, Sub808LaneSettingsAreClampedAndOnlyForTheSub808Lane)
    {
        struct Case
        {
            int glide, overlap, snap;
            int expectedGlide, expectedOverlap, expectedSnap;
        };

        // Glide time is held to 0..4000, and both mode values to 0..2.
        const Case cases[] {
            { 5000, 7, -1, 4000, 2, 0 },
            { -20, -4, 9, 0, 0, 2 },
            { 300, 1, 1, 300, 1, 1 },
        };

        for (const auto& c : cases)
        {
            Sub808LaneSettings settings;
            // Both flags are true by default, so reading back false shows that they were stored.
            settings.mono = false;
            settings.cutItself = false;
            settings.glideTimeMs = c.glide;
            settings.overlapMode = c.overlap;
            settings.scaleSnapPolicy = c.snap;
            project.setSub808LaneSettings (LaneType::Sub808, settings);

            const auto& stored = test::requireTrack (project, LaneType::Sub808).sub808Settings;
            EXPECT_FALSE (stored.mono);
            EXPECT_FALSE (stored.cutItself);
            EXPECT_EQ (stored.glideTimeMs, c.expectedGlide);
            EXPECT_EQ (stored.overlapMode, c.expectedOverlap);
            EXPECT_EQ (stored.scaleSnapPolicy, c.expectedSnap);
        }

        Sub808LaneSettings forKick;
        forKick.glideTimeMs = 999;
        project.setSub808LaneSettings (LaneType::Kick, forKick);
        EXPECT_EQ (test::requireTrack (project, LaneType::Kick).sub808Settings.glideTimeMs, 120);
    }

    TEST_F (ModelEditing, SoundModuleTrackPointsAtTheFirstTrackOfTheType)
    {
        // The expected values are track positions, not type codes: HatFX has code 9 but is the
        // second track.
        const std::pair<std::optional<int>, int> cases[] {
            { LaneType::HiHat, 0 },
            { LaneType::HatFX, 1 },
            { LaneType::Sub808, 10 },
            { 42, -1 },
            { std::nullopt, -1 },
        };

        for (const auto& [type, expected] : cases)
        {
            // Starting from 3 shows that an unknown or absent type writes -1 rather than leaving
            // the old index.
            project.soundModuleTrackIndex = 3;
            project.setSoundModuleTrack (type);
            EXPECT_EQ (project.soundModuleTrackIndex, expected);
        }

        project.tracks.clear();
        project.setSoundModuleTrack (LaneType::HiHat);
        EXPECT_EQ (project.soundModuleTrackIndex, -1);
    }
} // namespace dsg
