/*
 * Pins how a lane's baseline, meaning baseNotes, sub808BaseNotes and performanceBase, is taken,
 * kept and replaced. Capturing overwrites the baseline of the lanes it is given, while ensuring
 * only fills in lanes that have no stored settings yet. An 808 lane holds its line twice, as drum
 * notes and as 808 notes, so followRewrittenSub808Lines compares a project with a copy made before
 * a pass and brings the two lists and the baseline back in step. That has to happen before
 * performance parameters are reapplied, because notes are rebuilt from the baseline.
 */
#include "generation/PerformanceBaselines.h"
#include "model/PatternProject.h"

#include <gtest/gtest.h>

using namespace dsg;

namespace
{
    NoteEvent note (int step, int velocity = 100)
    {
        NoteEvent n;
        n.step = step;
        n.velocity = velocity;
        return n;
    }

    LaneTrack lane (int type, std::vector<NoteEvent> notes, std::vector<NoteEvent> baseNotes = {})
    {
        LaneTrack t;
        t.type = type;
        t.notes = std::move (notes);
        t.baseNotes = std::move (baseNotes);
        return t;
    }

    // All other settings keep their defaults, so the swing value alone shows which settings object
    // a lane stored.
    GenerationSettings settingsWithSwing (float swing)
    {
        GenerationSettings s;
        s.swingPercent = swing;
        return s;
    }
} // namespace

TEST (GenerationBaselines, EnsureGivesSettingsOnlyToLanesWithoutThem)
{
    PatternProject project;
    project.tracks.push_back (lane (LaneType::Kick, {}));                      // nothing at all: skipped
    project.tracks.push_back (lane (LaneType::Snare, { note (4) }));           // notes, no baseline: captured
    // This lane has no notes, so copying notes over its baseline would erase the stored step 2.
    project.tracks.push_back (lane (LaneType::HiHat, {}, { note (2) }));       // baseline only: settings stored
    project.tracks.push_back (lane (LaneType::Perc, { note (6) }));            // already has settings
    project.tracks[3].hasPerformanceBase = true;
    project.tracks[3].performanceBase = settingsWithSwing (61.0f);

    // The argument's 58 differs from the 61 already on the last lane, so an overwrite would show.
    project.ensurePerformanceBase (settingsWithSwing (58.0f));

    EXPECT_FALSE (project.tracks[0].hasPerformanceBase);

    EXPECT_TRUE (project.tracks[1].hasPerformanceBase);
    EXPECT_EQ (project.tracks[1].baseNotes, project.tracks[1].notes);
    EXPECT_EQ (project.tracks[1].performanceBase.swingPercent, 58.0f);

    EXPECT_TRUE (project.tracks[2].hasPerformanceBase);
    EXPECT_EQ (project.tracks[2].baseNotes, std::vector<NoteEvent> { note (2) });

    // Stored settings exclude the lane altogether: its note on step 6 is not captured although the
    // baseline is empty.
    EXPECT_TRUE (project.tracks[3].baseNotes.empty());
    EXPECT_EQ (project.tracks[3].performanceBase.swingPercent, 61.0f);
}

TEST (GenerationBaselines, CaptureSkipsLockedAndUntouchedLanes)
{
    PatternProject project;
    project.settings.swingPercent = 63.0f;
    // Each lane starts with a baseline that differs from its notes, so a capture is visible: Kick
    // goes from step 8 to step 0, while Snare must stay on 12 and HiHat on 10.
    project.tracks.push_back (lane (LaneType::Kick, { note (0) }, { note (8) }));
    project.tracks.push_back (lane (LaneType::Snare, { note (4) }, { note (12) }));
    project.tracks.push_back (lane (LaneType::HiHat, { note (2) }, { note (10) }));
    project.tracks[1].locked = true;

    // Capture takes the settings from the project itself, here swing 63. Snare is named but locked
    // and HiHat is not named, so either condition alone protects a lane.
    project.capturePerformanceBase ({ LaneType::Kick, LaneType::Snare });

    EXPECT_EQ (project.tracks[0].baseNotes, std::vector<NoteEvent> { note (0) });
    EXPECT_TRUE (project.tracks[0].hasPerformanceBase);
    EXPECT_EQ (project.tracks[0].performanceBase.swingPercent, 63.0f);

    EXPECT_EQ (project.tracks[1].baseNotes, std::vector<NoteEvent> { note (12) });
    EXPECT_FALSE (project.tracks[1].hasPerformanceBase);

    EXPECT_EQ (project.tracks[2].baseNotes, std::vector<NoteEvent> { note (10) });
    EXPECT_FALSE (project.tracks[2].hasPerformanceBase);
}

TEST (GenerationBaselines, Sub808BaselineComesFrom808NotesOrConvertedDrumNotes)
{
    auto withSub = lane (LaneType::Sub808, { note (0, 90) });
    // The two lists disagree on purpose. The 808 list wins, so the baseline holds step 3 at
    // velocity 110 and not the drum note on step 0.
    withSub.sub808Notes = toSub808Notes ({ note (3, 110) });
    captureLaneBaseline (withSub);
    EXPECT_EQ (withSub.sub808BaseNotes, withSub.sub808Notes);
    EXPECT_EQ (withSub.baseNotes, toNoteEvents (withSub.sub808Notes));

    // With an empty 808 list the drum notes are converted instead. The drum baseline is then
    // compared with the converted line turned back into drum notes, since the conversion may not
    // carry every field, the ghost flag being the one set here.
    auto drumOnly = lane (LaneType::Sub808, { note (5, 70) });
    drumOnly.notes[0].isGhost = true;
    captureLaneBaseline (drumOnly);
    EXPECT_EQ (drumOnly.sub808BaseNotes, toSub808Notes (drumOnly.notes));
    EXPECT_EQ (drumOnly.baseNotes, toNoteEvents (drumOnly.sub808BaseNotes));

    // On a lane of another type an 808 baseline has no use, so capture empties it rather than
    // leaving step 9 behind.
    auto drum = lane (LaneType::Kick, { note (1) });
    drum.sub808BaseNotes = toSub808Notes ({ note (9) });
    captureLaneBaseline (drum);
    EXPECT_TRUE (drum.sub808BaseNotes.empty());
}

namespace
{
    // A project whose Sub808 lane holds an 808 line on steps 0 and 8 with its baseline taken.
    PatternProject projectWith808Line()
    {
        auto project = makeDefaultPatternProject();
        auto& sub = *project.findTrackForType (LaneType::Sub808);
        // The 808 list comes first, the drum notes are derived from it and the capture is last, so
        // all copies of the line agree when a test starts.
        sub.sub808Notes = toSub808Notes ({ note (0), note (8) });
        sub.notes = toNoteEvents (sub.sub808Notes);
        project.capturePerformanceBase ({ LaneType::Sub808 });
        return project;
    }
} // namespace

TEST (GenerationBaselines, ASub808LaneAPassClearedKeepsNoOld808LineForTheNextGrooveMove)
{
    auto project = projectWith808Line();
    // This must be a full copy taken before the edits, because the follow step finds a rewritten
    // lane by comparing the two projects.
    const auto before = project;

    // A pass clears the drum notes and takes the baseline, which still comes from the stale 808 list.
    auto& sub = *project.findTrackForType (LaneType::Sub808);
    sub.notes.clear();
    project.capturePerformanceBase ({ LaneType::Sub808 });
    ASSERT_FALSE (sub.sub808BaseNotes.empty());

    // The drum notes changed while the 808 list did not, so the empty drum line counts as the new
    // one and replaces both 808 lists and the baseline.
    followRewrittenSub808Lines (before, project);
    EXPECT_TRUE (sub.sub808Notes.empty());
    EXPECT_TRUE (sub.sub808BaseNotes.empty());
    EXPECT_TRUE (sub.baseNotes.empty());

    // Had the old baseline survived, this call could bring steps 0 and 8 back into a lane that was
    // meant to be silent.
    project.reapplyPerformanceParams (settingsWithSwing (64.0f));
    EXPECT_TRUE (sub.notes.empty());
    EXPECT_TRUE (sub.sub808Notes.empty());
}

TEST (GenerationBaselines, ARewritten808LaneFollowsItsDrumNotesUnlessLockedOrWrittenAsAnAudioLine)
{
    const auto before = projectWith808Line();
    const std::vector<NoteEvent> newLine { note (4, 90), note (12, 80) };

    auto rewritten = before;
    // This reference points into the project's own tracks, so the calls below must change the lane
    // in place for the checks to see it.
    auto& sub = *rewritten.findTrackForType (LaneType::Sub808);
    sub.notes = newLine;
    // Changing the swing before the follow step shows that the lane stores the current project
    // settings and not those captured in the earlier copy.
    rewritten.settings.swingPercent = 60.0f;
    followRewrittenSub808Lines (before, rewritten);
    EXPECT_EQ (sub.sub808Notes, toSub808Notes (newLine));
    EXPECT_EQ (sub.sub808BaseNotes, toSub808Notes (newLine));
    EXPECT_EQ (sub.baseNotes, newLine);
    EXPECT_EQ (sub.performanceBase.swingPercent, 60.0f);

    // A locked lane, and a lane whose pass wrote its 808 list too, are left as they are.
    auto locked = before;
    locked.findTrackForType (LaneType::Sub808)->locked = true;
    locked.findTrackForType (LaneType::Sub808)->notes = newLine;
    // Here both lists differ from the earlier copy: drum notes on 4 and 12, an 808 note on 2. The
    // changed 808 list is kept, although it does not match the drum notes.
    auto ownLine = before;
    ownLine.findTrackForType (LaneType::Sub808)->notes = newLine;
    ownLine.findTrackForType (LaneType::Sub808)->sub808Notes = toSub808Notes ({ note (2) });

    for (auto* project : { &locked, &ownLine })
    {
        // The copy is taken after the edits and before the call, so the comparison shows what the
        // call itself changed.
        auto expected = *project;
        followRewrittenSub808Lines (before, *project);
        EXPECT_EQ (project->findTrackForType (LaneType::Sub808)->sub808Notes, expected.findTrackForType (LaneType::Sub808)->sub808Notes);
        EXPECT_EQ (project->findTrackForType (LaneType::Sub808)->sub808BaseNotes, expected.findTrackForType (LaneType::Sub808)->sub808BaseNotes);
    }
}
