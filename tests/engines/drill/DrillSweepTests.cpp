/*
 * Runs the whole Drill engine over 50 seeds and four pattern lengths and checks the result against
 * general rules instead of fixed notes. Each project is generated, then mutated, then has three
 * lane groups regenerated in turn, and the same invariants are checked after each of these steps.
 * The check rebuilds the phrase plan from the project and compares every lane with it, bar by bar,
 * before it walks the 808 line as a whole. Every third seed brings a locked kick, which must come
 * through unchanged. Totals kept across all runs show at the end that slides are not too rare.
 */
#include "DrillTestSupport.h"

#include <set>
#include <tuple>

using namespace dsg;
using namespace dsg::drilltest;
using test::requireTrack;

namespace
{
    // Position in ticks from the pattern start, so notes on different steps can be compared with
    // their offsets included.
    int tickOf (const NoteEvent& n) { return n.step * ticksPerStep + n.microOffset; }

    // A note belongs to the bar of its step; a negative offset on a bar's first step does not move
    // it to the bar before. The order of the notes is kept.
    std::vector<NoteEvent> notesOfBar (const std::vector<NoteEvent>& notes, int bar)
    {
        std::vector<NoteEvent> result;

        for (const auto& n : notes)
            if (n.step / 16 == bar)
                result.push_back (n);

        return result;
    }

    bool hasRoleAt (const std::vector<NoteEvent>& notes, int step, const char* role)
    {
        return std::any_of (notes.begin(), notes.end(), [&] (const NoteEvent& n)
                            { return n.step == step && n.semanticRole == role; });
    }

    void expectSoundNotes (const LaneTrack& lane, int bars, const std::string& where)
    {
        // Hat lanes keep 32nd notes that share a 16th step at distinct offsets; other lanes hold one
        // note per step and pitch.
        const auto perTick = lane.type == LaneType::HiHat || lane.type == LaneType::HatFX;
        // Keys of the notes met so far. Outside the hat lanes the offset is entered as 0, so two
        // notes on one step and pitch collide even when their offsets differ.
        std::set<std::tuple<int, int, int>> seen;

        for (const auto& n : lane.notes)
        {
            EXPECT_TRUE (n.velocity >= 1 && n.velocity <= 127) << where;
            EXPECT_TRUE (n.step >= 0 && n.step < bars * 16) << where << " step " << n.step;
            EXPECT_TRUE (n.microOffset >= -120 && n.microOffset <= 120) << where;
            EXPECT_GE (n.length, 1) << where;
            // insert reports false for a key that is already there, which is how a duplicate shows
            // up.
            EXPECT_TRUE (seen.insert ({ n.step, n.pitch, perTick ? n.microOffset : 0 }).second) << where << " step " << n.step;
        }
    }

    // What every Drill operation leaves behind, lane by lane, against the plan it used.
    void expectDrillInvariants (const PatternProject& project, const std::string& where)
    {
        // The plan is derived again from the project, so the project must still lead to the plan
        // its notes were made from; the summary comparison below notices when it does not.
        const auto plan = buildDrillPhrasePlan (project);
        const auto bars = plan.bars;
        EXPECT_EQ (project.phraseRoleSummary, plan.summary) << where;

        for (const auto& lane : project.tracks)
            expectSoundNotes (lane, bars, where + " " + laneKindName (lane.type).toStdString());

        const auto& hats = requireTrack (project, LaneType::HiHat).notes;
        const auto& fx = requireTrack (project, LaneType::HatFX).notes;
        const auto& snare = requireTrack (project, LaneType::Snare).notes;
        const auto& clap = requireTrack (project, LaneType::ClapGhost).notes;
        const auto& kick = requireTrack (project, LaneType::Kick);
        const auto& sub = requireTrack (project, LaneType::Sub808);

        for (const auto& bar : plan.barPlans)
        {
            const auto b = bar.barIndex;
            const auto base = b * 16;
            const auto w = where + " bar " + std::to_string (b);

            // Negative entries mark unused slots in the plan's step lists and are skipped, here
            // and for the snares.
            for (auto s : bar.hatAnchorSteps)
                if (s >= 0)
                {
                    EXPECT_TRUE (hasRoleAt (hats, base + s, drillRole::hatBackbone)) << w << " hat anchor " << s;
                }

            const auto barHats = notesOfBar (hats, b);
            // Caps by density: 8 hats for a sparse bar, 14 for a dense one, 11 otherwise.
            EXPECT_LE ((int) barHats.size(), bar.hatDensity == drillHatSparse ? 8 : (bar.hatDensity == drillHatDense ? 14 : 11)) << w;

            // The repair's last clamp: backbone hats on the grid, the others within -60..90 ticks of it.
            for (const auto& h : barHats)
            {
                if (h.semanticRole == drillRole::hatBackbone)
                {
                    // Backbone hats get the strict test first, so the wider range below applies to
                    // the remaining hats, except the protected ones.
                    EXPECT_EQ (h.microOffset, 0) << w;
                }
                else if (! isProtectedDrillHat (h))
                {
                    EXPECT_TRUE (h.microOffset >= -60 && h.microOffset <= 90) << w;
                }
            }

            EXPECT_LE ((int) notesOfBar (fx, b).size(), bar.phraseRole == drillRelease ? 3 : 2) << w;

            // The accents of this bar are compared with the backbone hats of the whole pattern,
            // since a hat just across the bar line can be as close as one inside. A distance of
            // exactly 80 ticks fails.
            for (const auto& a : notesOfBar (fx, b))
                for (const auto& h : hats)
                    if (h.semanticRole == drillRole::hatBackbone)
                    {
                        EXPECT_GT (std::abs (tickOf (a) - tickOf (h)), 80) << w;
                    }

            std::vector<int> snareSteps;

            for (auto s : bar.snareSteps)
                if (s >= 0)
                    snareSteps.push_back (base + s);

            // Steps must match the plan exactly and in order, so an extra snare fails just as a
            // missing one does.
            EXPECT_EQ (stepsOf (notesOfBar (snare, b)), snareSteps) << w;
            // Two are allowed because a bar with two snares can carry a clap layer on both.
            EXPECT_LE (notesOfBar (clap, b).size(), 2u) << w;

            // A locked kick belongs to the user and need not follow the plan: the line used in the
            // sweep has a kick on 8, a snare step in some bars, and leaves the bars after the
            // first empty.
            if (! kick.locked)
            {
                const auto barKicks = notesOfBar (kick.notes, b);
                EXPECT_GE (barKicks.size(), 1u) << w;
                EXPECT_LE ((int) barKicks.size(), bar.phraseRole == drillLift || bar.phraseRole == drillRelease ? 3 : 2) << w;

                // Plan steps count within the bar, hence the remainder by 16.
                for (const auto& k : barKicks)
                    EXPECT_FALSE (drillStepListHas (bar.snareSteps, k.step % 16)) << w;
            }

            // Move and Release bars may hold a second 808 note; the other moves allow one.
            const auto limit = bar.sub808Move == drillSubMove || bar.sub808Move == drillSubRelease ? 2 : 1;
            int barSubs = 0;

            for (const auto& n : sub.sub808Notes)
                barSubs += n.step / 16 == b ? 1 : 0;

            EXPECT_LE (barSubs, limit) << w;

            // Nothing rings into the bar's first snare, slides included.
            if (const auto snareStep = bar.snareSteps[0]; snareStep > 0)
            {
                for (const auto& n : sub.sub808Notes)
                {
                    // Covers notes that start in this bar ahead of its first snare. With the snare
                    // on 8, a note on 5 may last 3 steps at most. A first entry of 0 or below
                    // skips the check.
                    if (n.step / 16 == b && n.step % 16 < snareStep)
                    {
                        EXPECT_LE (n.step % 16 + n.length, snareStep) << w;
                    }
                }
            }
        }

        // The 808 line: in key, in range, one note per step that ends before the next, both lists agreeing.
        ASSERT_FALSE (sub.sub808Notes.empty()) << where;
        EXPECT_EQ (sub.notes, toNoteEvents (sub.sub808Notes)) << where;
        EXPECT_TRUE (sub.sub808Settings.glideTimeMs >= 80 && sub.sub808Settings.glideTimeMs <= 180);

        // Each slide marks one target note, so counting targets counts slides. The budget is 1 for
        // 1, 2 and 4 bars and 4 for 16 bars.
        EXPECT_LE (std::count_if (sub.sub808Notes.begin(), sub.sub808Notes.end(), [] (const Sub808NoteEvent& n)
                                  { return n.isSlide; }),
                   std::max (1, bars / 4))
            << where;

        for (size_t i = 0; i < sub.sub808Notes.size(); ++i)
        {
            const auto& n = sub.sub808Notes[i];
            // Snapping leaves a pitch alone only if it already fits key, scale and range, so an
            // unchanged result proves all of them at once.
            EXPECT_EQ (snapDrillSub808Pitch (n.pitch, project.settings.keyRoot, project.settings.scaleMode), n.pitch) << where;
            EXPECT_TRUE (n.velocity >= 72 && n.velocity <= 118) << where;

            if (i + 1 < sub.sub808Notes.size())
            {
                // A gliding note may run one step into its target: from 0 to 13 a length of 14
                // passes, because 14 <= 13 + 1. Without a glide it has to end by step 13.
                EXPECT_LE (n.step + n.length, sub.sub808Notes[i + 1].step + (n.glideToNext || n.isLegato ? 1 : 0)) << where;
            }

            // A slide joins a Release or Move note to the next note of its bar, 2 to 5 semitones away.
            const auto slidesOn = i + 1 < sub.sub808Notes.size() && n.glideToNext;
            EXPECT_EQ (n.isLegato, n.glideToNext) << where;
            // Both ends of a slide must agree: a glide flag without a marked target fails, and so
            // does a marked target after a note that does not glide.
            EXPECT_EQ (slidesOn, i + 1 < sub.sub808Notes.size() && sub.sub808Notes[i + 1].isSlide) << where;
            // The first note has nothing before it to slide from, so it may not be a target.
            EXPECT_TRUE (! n.isSlide || (i > 0 && sub.sub808Notes[i - 1].glideToNext)) << where;

            if (slidesOn)
            {
                const auto& next = sub.sub808Notes[i + 1];
                const auto interval = std::abs (next.pitch - n.pitch);
                EXPECT_EQ (n.step / 16, next.step / 16) << where;
                EXPECT_GE (next.step - n.step, 2) << where;
                EXPECT_TRUE (interval >= 2 && interval <= 5) << where << " interval " << interval;
                EXPECT_TRUE (n.semanticRole == drillRole::subRelease || n.semanticRole == drillRole::subMove) << where;
            }
        }
    }

    int slidesOf (const PatternProject& project)
    {
        const auto& notes = requireTrack (project, LaneType::Sub808).sub808Notes;
        return (int) std::count_if (notes.begin(), notes.end(), [] (const Sub808NoteEvent& n)
                                    { return n.isSlide; });
    }
} // namespace

TEST (DrillSweep, EverySeedAndLengthGivesASoundPatternAndLeavesLockedLanesAlone)
{
    // One engine serves all runs, so anything it kept from one project would show up in the next.
    DrillEngine engine;
    int slides = 0, notes = 0;

    for (int seed = 1; seed <= 50; ++seed)
    {
        for (int bars : { 1, 2, 4, 16 })
        {
            const auto where = "seed " + std::to_string (seed) + " bars " + std::to_string (bars);
            // Multiplying spreads the project seeds far apart, while the plain loop counter below
            // picks the settings.
            auto project = makeDrillProject (seed * 7919, bars);
            // The remainders cycle through 12 keys, 3 scales and 5 densities from 0 to 1; seed 7
            // gives key 7, scale 1 and density 0.5.
            project.settings.keyRoot = seed % 12;
            project.settings.scaleMode = seed % 3;
            project.settings.densityAmount = (float) (seed % 5) * 0.25f;

            // Every third run locks the kick with a line of its own; the 808 follows it.
            const auto lockKick = seed % 3 == 0;
            auto& kick = requireTrack (project, LaneType::Kick);
            kick.locked = lockKick;

            if (lockKick)
                kick.notes = { roleNote (36, 1, 100, 0, "user"), roleNote (36, 8, 90, 0, "user") };

            // A copy taken before the engine runs, so later changes to the track cannot reach it.
            const auto lockedKick = kick.notes;

            engine.generate (project);
            expectDrillInvariants (project, where + " generate");
            // Counted after generate alone; the mutated and regenerated lines do not enter the
            // totals.
            slides += slidesOf (project);
            notes += (int) requireTrack (project, LaneType::Sub808).sub808Notes.size();

            // Works on the generated project as it stands, and the regenerations below start from
            // its result, so the invariants must survive a chain of edits.
            engine.generateLanes (project, allDrillLanes(), drillMutateSalt);
            expectDrillInvariants (project, where + " mutate");

            for (int type : { LaneType::HatFX, LaneType::Snare, LaneType::Sub808 })
            {
                engine.generateLanes (project, drillLaneGroup (type), drillRegenerateSalt);
                expectDrillInvariants (project, where + " regenerate " + std::to_string (type));
            }

            if (lockKick)
            {
                // Checked once after all five operations, so a change made by any of them and left
                // in place is caught.
                EXPECT_EQ (requireTrack (project, LaneType::Kick).notes, lockedKick) << where;
            }
        }
    }

    // The 808 slides: more than one note in 25 slides.
    EXPECT_GT (slides * 25, notes) << slides << " slides of " << notes << " notes";
}
