/*
 * Checks the Drill 808 lane from onset choice to finished slides. Generation runs against a kick
 * track and a bar plan: kicks or plan steps give the onsets, the bar's move sets role and length,
 * and pitches come from key, scale and role. Two tests run the whole lane on a one-bar project and
 * count its draws; the others call the onset, pitch, slide and scoring helpers with hand-made
 * input. The slide pass edits a note list in place, so its tests start from stale flags to show
 * that old links do not survive.
 */
#include "DrillTestSupport.h"

#include <set>

using namespace dsg;
using namespace dsg::drilltest;
using test::requireTrack;

namespace
{
    // Overrides the move alone, which lets a test pair a role's snare and 808 steps with a move of
    // its choice.
    DrillBarPlan barWithMove (int role, int move)
    {
        auto bar = barPlanOf (role);
        bar.sub808Move = move;
        return bar;
    }

    // Steps count from the start of the pattern; an empty list gives a kick track without notes,
    // which sends the lane to the plan's own 808 steps.
    LaneTrack kicksAt (std::vector<int> steps)
    {
        LaneTrack track;
        track.type = LaneType::Kick;

        for (auto s : steps)
            track.notes.push_back (roleNote (36, s, 100, 0, drillRole::kickSupport));

        return track;
    }

    // Generates the 808 lane of a project for the plan against the kicks; returns the draws made.
    size_t generate808 (PatternProject& project, const DrillPhrasePlan& plan, const LaneTrack& kicks, std::uint32_t seed = 1)
    {
        // The source is made here, so the returned count covers this lane's generation and nothing
        // before it.
        RecordingRandomSource rng (seed);
        auto& lane = requireTrack (project, LaneType::Sub808);
        lane.enabled = true; // the style step would have enabled it
        generateDrillSub808Lane (lane, kicks, project, plan, rng);
        return rng.drawCount();
    }
} // namespace

TEST (DrillSub808Lane, BarsWithoutKicksStartOnTheirFirst808StepWithTheMovesLength)
{
    struct Case
    {
        int role, move, length;
    };

    // Lengths come from the move and are then cut at the snare: a hold wants 10 steps, gets 8 in a
    // Statement bar with its snare on 8, and keeps 10 in a Response bar, where the snare waits
    // until 12.
    for (const auto& c : { Case { drillStatement, drillSubHold, 8 }, // the snare on 8 cuts the hold's 10
                           Case { drillStatement, drillSubAnchor, 6 },
                           Case { drillStatement, drillSubMove, 3 },
                           Case { drillRelease, drillSubRelease, 7 },
                           Case { drillResponse, drillSubHold, 10 } })
    {
        auto project = makeDrillProject (1, 1);
        const auto draws = generate808 (project, planOf ({ barWithMove (c.role, c.move) }), kicksAt ({}));
        const auto& lane = requireTrack (project, LaneType::Sub808);

        // Must stop the test on failure, because the lines below index the first note.
        ASSERT_EQ (lane.sub808Notes.size(), 1u);
        EXPECT_EQ (lane.sub808Notes[0].step, 0);
        EXPECT_EQ (lane.sub808Notes[0].length, c.length) << c.role << " " << c.move;
        EXPECT_EQ (lane.sub808Notes[0].semanticRole, drillSub808RoleForMove (c.move));
        EXPECT_EQ (draws, 3u); // velocity, then two pitch draws
        // The lane holds its line twice, as 808 notes and as plain notes, and the two lists have
        // to agree.
        EXPECT_EQ (lane.notes, toNoteEvents (lane.sub808Notes));
        EXPECT_EQ (lane.laneRole, "drill_sub");
        EXPECT_TRUE (lane.sub808Settings.mono && lane.sub808Settings.cutItself);
        EXPECT_EQ (lane.sub808Settings.glideTimeMs, 120);
        EXPECT_EQ (lane.sub808Settings.overlapMode, (int) Sub808OverlapMode::Glide);
    }
}

TEST (DrillSub808Lane, MovingBarsAddAKickOnsetAndNotesStopAtTheNext)
{
    // A Move bar with kicks on 0, 3 and 9: 3 is too close to 0, 9 scores 6.
    auto project = makeDrillProject (1, 1);
    const auto plan = planOf ({ barWithMove (drillStatement, drillSubMove) });
    const auto draws = generate808 (project, plan, kicksAt ({ 0, 3, 9 }));
    const auto& notes = requireTrack (project, LaneType::Sub808).sub808Notes;

    ASSERT_EQ (notes.size(), 2u);
    EXPECT_EQ (notes[0].step, 0);
    EXPECT_EQ (notes[1].step, 9);
    // The Move length of 3 ends well before the next onset on 9, so nothing is cut here.
    EXPECT_EQ (notes[0].length, 3);
    // Two notes at three draws each: a velocity and two for the pitch.
    EXPECT_EQ (draws, 6u);

    // Release: a late kick wins, and the last kick gets its bonus.
    const auto release = barPlanOf (drillRelease);
    // The second argument holds the onsets already chosen; candidates are weighed against them,
    // and 13 beats 6.
    EXPECT_EQ (pickDrillSub808KickOnset ({ 0, 6, 13 }, { 0 }, release).step, 13);
    EXPECT_FALSE (pickDrillSub808KickOnset ({ 0, 8, 12 }, { 0 }, release).found); // snare steps never count
    // The lone kick on 2 leaves no second kick to pick, so the plan fills in. Step 8 is a snare
    // step in a Release bar, which shows that the snare rule applies to kick candidates and not to
    // this fallback.
    EXPECT_EQ (chooseDrillSub808Onsets ({ 2 }, release, nullptr), (std::vector<int> { 2, 8 })); // the plan's second 808 step

    // Hold and Anchor bars keep the first kick only.
    EXPECT_EQ (chooseDrillSub808Onsets ({ 4, 10 }, barWithMove (drillStatement, drillSubAnchor), nullptr), (std::vector<int> { 4 }));
}

TEST (DrillSub808Lane, ReferenceKicksCanAddAnOnset)
{
    // Two equally heavy steps, so that the allowed range, and not the weight, decides between
    // them.
    DrillSub808BarProfile profile;
    profile.present = true;
    profile.stepWeights[10] = 1.0f;
    profile.stepWeights[14] = 1.0f;
    profile.midShare = 0.5f;

    // Move: step 10 scores 1 + 0.12 + 0.04 + 0.1 (a plan 808 step), and 14 lies outside 6..13.
    EXPECT_EQ (chooseDrillSub808Onsets ({ 0 }, barWithMove (drillStatement, drillSubMove), &profile), (std::vector<int> { 0, 10 }));
    // The weights are those that just gave step 10 on a Move bar, so the refusal comes from the
    // Hold move itself.
    EXPECT_EQ (pickDrillSub808ReferenceOnset ({ 0 }, barWithMove (drillStatement, drillSubHold), profile).found, false);

    profile.stepWeights[10] = 0.6f; // 0.6 + 0.06 + 0.1 on an Anchor bar is below 0.88
    // Clearing 14 leaves step 10 as the only weighted step, and its 0.76 misses the 0.88
    // threshold.
    profile.stepWeights[14] = 0.0f;
    EXPECT_FALSE (pickDrillSub808ReferenceOnset ({ 0 }, barWithMove (drillStatement, drillSubAnchor), profile).found);
}

TEST (DrillSub808Lane, PitchCandidatesFollowKeyScaleAndRole)
{
    struct Case
    {
        int keyRoot, scale, move, role;
        std::set<int> pitches;
    };

    // Pitches are the root from 24 up, its octave, its fifth, and a colour tone set by move and
    // scale. Key 2 with scale 1 gives 24 + 2 = 26, then 38, 33 and 30, the major third. The
    // Release rows swap the third for a seventh: 34 in scale 0, 35 in scale 2.
    for (const auto& c : { Case { 0, 0, drillSubMove, drillStatement, { 24, 36, 31, 27 } },
                           Case { 0, 0, drillSubRelease, drillRelease, { 24, 36, 31, 34 } },
                           Case { 2, 1, drillSubMove, drillStatement, { 26, 38, 33, 30 } },
                           Case { 0, 2, drillSubRelease, drillRelease, { 24, 36, 31, 35 } } })
    {
        std::set<int> seen;

        for (std::uint32_t seed = 1; seed <= 300; ++seed)
        {
            RecordingRandomSource rng (seed);
            seen.insert (chooseDrillSub808Pitch (-1, c.keyRoot, c.scale, c.move, c.role, rng));
            // The draw count has to stay at two whichever pitch wins, or the notes after it would
            // change with the choice.
            ASSERT_EQ (rng.drawCount(), 2u);
        }

        EXPECT_EQ (seen, c.pitches) << c.keyRoot << " " << c.scale;
    }
}

// A slide joins two neighbours of one bar at least two steps and two to five semitones apart, from a
// Release note or a short Move note; the notes of a bar lie more than three steps apart, so slides
// span the gaps that spacing leaves.
TEST (DrillSub808Lane, SlidesLinkNeighboursOfOneBarByGapIntervalAndRole)
{
    struct Case
    {
        Sub808NoteEvent from, to;
        bool linked;
        const char* what;
    };

    // Length 14 is what a slide from 0 to 13 leaves behind (13 + 1). Such a note is no longer
    // short, so its glide flag has to keep it eligible when the pass runs again.
    auto glidingMove = subNote (24, 0, 14, 100, drillRole::subMove);
    glidingMove.glideToNext = true; // lengthened into its slide by the lane's own pass

    const Case cases[] {
        { subNote (24, 0, 2, 100, drillRole::subRelease), subNote (27, 2, 5, 100, drillRole::subRelease), true, "two steps" },
        { subNote (24, 0, 7, 100, drillRole::subRelease), subNote (29, 15, 5, 100, drillRole::subRelease), true, "across the bar, five semitones" },
        { subNote (24, 0, 3, 100, drillRole::subMove), subNote (28, 13, 3, 100, drillRole::subMove), true, "a Move note of three steps" },
        { glidingMove, subNote (28, 13, 3, 100, drillRole::subMove), true, "a Move note that already slides" },
        { subNote (24, 0, 2, 100, drillRole::subRelease), subNote (26, 9, 2, 100, drillRole::subRelease), true, "two semitones" },
        { subNote (24, 0, 2, 100, drillRole::subRelease), subNote (30, 9, 2, 100, drillRole::subRelease), false, "six semitones" },
        { subNote (24, 0, 2, 100, drillRole::subRelease), subNote (25, 9, 2, 100, drillRole::subRelease), false, "one semitone" },
        { subNote (24, 0, 2, 100, drillRole::subRelease), subNote (27, 1, 2, 100, drillRole::subRelease), false, "one step" },
        { subNote (24, 14, 2, 100, drillRole::subRelease), subNote (27, 16, 2, 100, drillRole::subRelease), false, "across a bar line" },
        { subNote (24, 0, 4, 100, drillRole::subMove), subNote (27, 8, 2, 100, drillRole::subMove), false, "a long Move note" },
        { subNote (24, 0, 2, 100, drillRole::subAnchor), subNote (27, 8, 2, 100, drillRole::subRelease), false, "an Anchor note" },
    };

    for (const auto& c : cases)
    {
        std::vector<Sub808NoteEvent> notes { c.from, c.to };
        notes[1].isLegato = notes[1].glideToNext = true; // stale flags are cleared

        // Four bars allow one slide, which is enough for the single pair in each case.
        applyDrillSub808Slides (notes, 4);
        EXPECT_EQ (notes[0].isLegato && notes[0].glideToNext && notes[1].isSlide, c.linked) << c.what;
        EXPECT_EQ (notes[0].isSlide || notes[1].isLegato || notes[1].glideToNext, false) << c.what;
        // A linked note reaches one step past the start of its target so the two overlap: from 0
        // to 15 the length becomes 16. A note that is longer already keeps its length, and so does
        // an unlinked one.
        EXPECT_EQ (notes[0].length, c.linked ? std::max (c.from.length, c.to.step - c.from.step + 1) : c.from.length) << c.what;
    }
}

TEST (DrillSub808Lane, SlidesStayWithinTheirBudget)
{
    // Pairs 0 to 8 and 16 to 24 can link, in bars 0 and 1; 8 to 16 crosses the bar line.
    std::vector<Sub808NoteEvent> notes { subNote (24, 0, 2, 100, drillRole::subRelease), subNote (27, 8, 2, 100, drillRole::subRelease), subNote (24, 16, 2, 100, drillRole::subRelease), subNote (27, 24, 2, 100, drillRole::subRelease) };
    notes[3].isSlide = true; // stale flags are cleared

    // The budget is a quarter of the bars, rounded down: 7 gives 1 and 8 gives 2. The earlier pair
    // takes the single slide.
    applyDrillSub808Slides (notes, 7); // budget 1
    EXPECT_TRUE (notes[0].glideToNext && notes[1].isSlide);
    EXPECT_FALSE (notes[2].isLegato || notes[2].glideToNext || notes[3].isSlide);

    // Runs on the list the first pass changed, so the first pair must link again from its
    // lengthened state.
    applyDrillSub808Slides (notes, 8); // budget 2: the second pair links too
    EXPECT_TRUE (notes[0].glideToNext && notes[1].isSlide && notes[2].glideToNext && notes[3].isSlide);
}

TEST (DrillSub808Lane, NoteScoresRankRolesAndPlanSteps)
{
    const auto release = barPlanOf (drillRelease); // 808 steps 0, 8, 12, 14
    // Step 48 counts as step 0 of its bar, an 808 step of the plan. The sum starts with the
    // velocity and the role's share: 100 + 400 here against 90 + 100 for the Hold note below,
    // whose step 62 is step 14.
    EXPECT_EQ (drillSub808NoteScore (release, subNote (24, 48, 1, 100, drillRole::subRelease)), 100 + 400 + 40 + 60);
    EXPECT_EQ (drillSub808NoteScore (release, subNote (24, 62, 1, 90, drillRole::subHold)), 90 + 100 + 60 + 40);
    // An unknown role adds nothing, which leaves the velocity and a bonus of 30.
    EXPECT_EQ (drillSub808NoteScore (barWithMove (drillStatement, drillSubMove), subNote (24, 7, 1, 80, "other")), 80 + 30);
    EXPECT_EQ (drillSub808RoleRank (drillRole::subMove), 3);
    // The two notes differ in their step alone, and the earlier one sorts first.
    EXPECT_TRUE (drillSub808NoteOrderLess (release, subNote (24, 3, 1, 100, drillRole::subAnchor), subNote (24, 5, 1, 100, drillRole::subAnchor)));
}
