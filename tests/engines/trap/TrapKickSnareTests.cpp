/*
 * Checks how the Trap engine plans bars and places snare and kick hits, by running it on fixed
 * seeds and comparing steps, kinds, velocities and draw counts. A plan gives one role per bar, 0
 * for a base bar and 2 for the ending one, and both lane generators take it. Kick hits are held as
 * candidates with a kind: merging keeps one per step, a per-bar cap drops the weakest, and
 * reference bars can shift where the syncopation lands. Draw counts are compared exactly because
 * one extra draw changes all the numbers that follow it for the same seed.
 */
#include "TrapTestSupport.h"

#include <gtest/gtest.h>

using namespace dsg;
using namespace dsg::traptest;
using test::requireTrack;

namespace
{
    TrapKickCandidate candidate (int step, int kind)
    {
        return { note (step, 36, 100), kind };
    }

    PatternProject halfTimeProject (int substyle, int bars)
    {
        auto project = makeTrapProject (substyle, 1, bars);
        project.settings.tempoInterpretation = 2; // "Half-time Aware"
        project.settings.bpm = 140.0f;
        return project;
    }
} // namespace

TEST (TrapPlan, BarsBetweenFirstAndLastDrawAgainstTheDensityThreshold)
{
    // With one or two bars nothing lies between the first and the last, so the plan is fixed and
    // the generator stays untouched. A single bar counts as a base bar, not as an ending.
    for (int bars : { 1, 2 })
    {
        RecordingRandomSource rng (9);
        const auto plan = buildTrapBarRolePlan (bars, 0.5f, rng);
        EXPECT_EQ (plan, (bars == 1 ? BarRolePlan { 0 } : BarRolePlan { 0, 2 }));
        EXPECT_EQ (rng.drawCount(), 0u);
    }

    // The two ends of the density range put the variation threshold at 0.22 and 0.46. A draw of
    // 0.30 therefore leaves a base bar at density 0 and makes a variation at density 1.
    for (float density : { 0.0f, 1.0f })
    {
        for (std::uint32_t seed = 1; seed < 20; ++seed)
        {
            RecordingRandomSource rng (seed);
            const auto plan = buildTrapBarRolePlan (8, density, rng);
            // Eight bars less the fixed first and last leave six draws, taken in bar order, so
            // draw i - 1 decides bar i. The assertion also guards the indexing into the drawn
            // values below.
            ASSERT_EQ (rng.drawCount(), 6u);
            EXPECT_EQ (plan.front(), baseBar);
            EXPECT_EQ (plan.back(), endingBar);

            for (size_t i = 1; i < 7; ++i)
                EXPECT_EQ (plan[i], uniformOf (rng.drawn()[i - 1]) < 0.22f + 0.24f * density ? variationBar : baseBar) << seed;
        }
    }
}

TEST (TrapKickSnare, SnareBackbeatByTempoReading)
{
    // Full time: steps 4 and 12 of every bar; a one-bar pattern has no ending bar and so no fill.
    for (int index = 0; index < 6; ++index)
    {
        auto project = makeTrapProject (index, 1, 1);
        project.settings.tempoInterpretation = 1; // "Original"
        auto& lane = requireTrack (project, LaneType::Snare);
        RecordingRandomSource rng (3);
        generateTrapSnareLane (lane, project, trapSubstyleProfile (index), { 0 }, rng);
        EXPECT_EQ (stepsOf (lane.notes), (std::vector<int> { 4, 12 })) << nameOf (index);
        // Two hits cost two draws. An exact count would reveal a draw spent on a fill or extra hit
        // that this one-bar pattern cannot have.
        EXPECT_EQ (rng.drawCount(), 2u);
    }

    // Half-time Aware at 140 bpm: one hit on step 8; RageTrap's step 11 and MemphisTrap's ghost on 14
    // come only here.
    for (int index = 0; index < 6; ++index)
    {
        bool extra = false;

        for (std::uint32_t seed = 1; seed <= 30; ++seed)
        {
            // Three bars with the plan 0, 0, 2 make bar 2 the ending, so its last step is 2 * 16 +
            // 15 = 47, the one place where a fill hit is accepted below.
            auto project = halfTimeProject (index, 3);
            auto& lane = requireTrack (project, LaneType::Snare);
            RandomSource rng (seed);
            generateTrapSnareLane (lane, project, trapSubstyleProfile (index), { 0, 0, 2 }, rng);

            for (int bar = 0; bar < 3; ++bar)
                EXPECT_TRUE (hasStep (lane.notes, bar * 16 + 8));

            for (const auto& n : lane.notes)
            {
                const auto position = n.step % 16;
                EXPECT_TRUE (position == 8 || (index == 3 && position == 11) || (index == 4 && position == 14 && n.isGhost) || (n.step == 47 && ! n.isGhost)) << nameOf (index) << " step " << n.step;
                // The extras depend on chance, so one sighting in any of the 30 seeds is enough.
                // The fill on step 47 sits at position 15 and does not count as one.
                extra = extra || position == 11 || position == 14;
                EXPECT_TRUE (n.velocity >= trapSubstyleProfile (index).snareVelocity.min && n.velocity <= trapSubstyleProfile (index).snareVelocity.max);
            }
        }

        // The equality works both ways: substyles 3 and 4 must show their extra at least once, and
        // the other four must never show one.
        EXPECT_EQ (extra, index == 3 || index == 4) << nameOf (index);
    }
}

TEST (TrapKickSnare, MergeOnATakenStepOnlyLowersTheKindAndDrawsNothing)
{
    const auto& profile = trapSubstyleProfile (2); // kick velocity 88..112
    std::vector<TrapKickCandidate> list;
    RecordingRandomSource rng (4);

    mergeTrapKickCandidate (list, 6, trapSyncopation, 1, profile, rng);
    ASSERT_EQ (list.size(), 1u);
    EXPECT_EQ (rng.drawCount(), 1u);
    // A syncopation takes a narrower range than the profile's 88..112, here 90..104.
    EXPECT_TRUE (list[0].note.velocity >= 90 && list[0].note.velocity <= 104);
    const auto velocity = list[0].note.velocity;

    // A weaker kind leaves the entry as it was, while the anchor that follows takes it over. In
    // both cases the velocity from the first merge stays, so no draw is needed and the draw count
    // is still 1 at the end.
    mergeTrapKickCandidate (list, 6, trapGhost, 1, profile, rng);
    EXPECT_EQ (list[0].kind, trapSyncopation);
    mergeTrapKickCandidate (list, 6, trapAnchor, 1, profile, rng);
    EXPECT_EQ (list[0].kind, trapAnchor);
    EXPECT_EQ (list[0].note.velocity, velocity);
    EXPECT_FALSE (list[0].note.isGhost);
    EXPECT_EQ (rng.drawCount(), 1u);

    // Outside the pattern nothing happens; a ghost takes its soft range and flag.
    mergeTrapKickCandidate (list, 16, trapAnchor, 1, profile, rng);
    mergeTrapKickCandidate (list, -1, trapAnchor, 1, profile, rng);
    EXPECT_EQ (list.size(), 1u);
    mergeTrapKickCandidate (list, 13, trapGhost, 1, profile, rng);
    ASSERT_EQ (list.size(), 2u);
    EXPECT_TRUE (list[1].note.isGhost);
    // The ghost range of 68..82 lies wholly below the profile's minimum of 88, so ghosts are not
    // clamped up to it.
    EXPECT_TRUE (list[1].note.velocity >= 68 && list[1].note.velocity <= 82);
    EXPECT_EQ (rng.drawCount(), 2u);
}

TEST (TrapKickSnare, PerBarCapKeepsTheHighestPriorities)
{
    // DarkTrap keeps three: Anchor, Pickup and Answer; the other bar is under the cap.
    std::vector<TrapKickCandidate> list { candidate (0, trapAnchor), candidate (6, trapSyncopation), candidate (7, trapGhost), candidate (10, trapAnswer), candidate (14, trapPickup), candidate (16, trapAnchor), candidate (22, trapGhost) };
    // The last argument is the substyle id. Bar 0 holds five candidates and loses steps 6 and 7,
    // bar 1 keeps both of its own, which leaves 3 + 2 = 5, still in step order.
    capTrapKickCandidates (list, 2, 1);
    ASSERT_EQ (list.size(), 5u);
    EXPECT_EQ (list[0].note.step, 0);
    EXPECT_EQ (list[1].note.step, 10);
    EXPECT_EQ (list[2].note.step, 14);
    EXPECT_EQ (list[3].note.step, 16);

    // Equal priorities keep the earlier steps; RageTrap allows five, the others four.
    std::vector<TrapKickCandidate> ghosts;

    for (int step = 0; step < 16; step += 2)
        ghosts.push_back (candidate (step, trapGhost));

    // The cap edits the list in place, so the RageTrap case works on a copy and leaves all eight
    // ghosts for the second call.
    auto rage = ghosts;
    capTrapKickCandidates (rage, 1, 3);
    EXPECT_EQ (rage.size(), 5u);
    // Steps 0, 2, 4, 6 and 8 survive, so the last one shows that ties were settled in favour of
    // the earlier steps.
    EXPECT_EQ (rage.back().note.step, 8);

    capTrapKickCandidates (ghosts, 1, 0);
    EXPECT_EQ (ghosts.size(), 4u);
}

TEST (TrapKickSnare, EveryBarHasItsAnchorsAndStaysUnderTheCap)
{
    for (int index = 0; index < 6; ++index)
    {
        for (bool halfTime : { false, true })
        {
            for (std::uint32_t seed = 1; seed <= 25; ++seed)
            {
                // Default controls carry no reference, so the hits come from the profile, the plan
                // and the seed alone.
                StyleControls controls;
                RandomSource rng (seed);
                const auto list = chooseTrapKickHits (4, 0.6f, trapSubstyleProfile (index), controls, { 0, 1, 0, 2 }, halfTime, rng);
                const auto cap = index == 1 || index == 5 ? 3 : (index == 3 ? 5 : 4);

                for (int bar = 0; bar < 4; ++bar)
                {
                    int count = 0;
                    std::set<int> anchors;

                    for (const auto& c : list)
                    {
                        if (c.note.step / 16 != bar)
                            continue;

                        ++count;

                        if (c.kind == trapAnchor)
                            anchors.insert (c.note.step % 16);
                    }

                    EXPECT_LE (count, cap) << nameOf (index);
                    // The downbeat must be there as an anchor, not merely as some kick, so a cap
                    // or merge that demoted or dropped it would fail here.
                    EXPECT_EQ (anchors.count (0), 1u) << nameOf (index) << " bar " << bar;

                    if (index == 3)
                    {
                        // RageTrap has a second anchor in each bar, on step 8 in full time and on
                        // step 10 in half time.
                        EXPECT_EQ (anchors.count (halfTime ? 10 : 8), 1u) << "RageTrap bar " << bar << " seed " << seed;
                    }
                }

                // Strictly rising steps prove two things at once: the list is sorted and no step
                // is taken twice.
                for (size_t i = 1; i < list.size(); ++i)
                    EXPECT_LT (list[i - 1].note.step, list[i].note.step);
            }
        }
    }
}

TEST (TrapKickSnare, KickLaneIsOnePerStepWithAccentedAnchors)
{
    for (int index = 0; index < 6; ++index)
    {
        auto project = makeTrapProject (index, 5, 4);
        auto& lane = requireTrack (project, LaneType::Kick);
        RandomSource rng (11);
        generateTrapKickLane (lane, project, trapSubstyleProfile (index), project.styleControls, { 0, 1, 0, 2 }, rng);

        const auto& range = trapSubstyleProfile (index).kickVelocity;

        for (size_t i = 0; i < lane.notes.size(); ++i)
        {
            const auto& n = lane.notes[i];
            EXPECT_EQ (n.pitch, 36);

            if (i > 0)
            {
                EXPECT_LT (lane.notes[i - 1].step, n.step);
            }

            if (n.step % 16 == 0)
            {
                // The accent may pass the profile's maximum by 3 but not the MIDI limit of 127.
                // With a range of 88..112 a downbeat must lie in 101..115.
                EXPECT_TRUE (n.velocity >= range.min + 13 && n.velocity <= std::min (127, range.max + 3)) << nameOf (index);
            }
        }

        // The velocity check above passes when a downbeat is absent, so its presence is tested
        // separately.
        for (int bar = 0; bar < 4; ++bar)
            EXPECT_TRUE (hasStep (lane.notes, bar * 16)) << nameOf (index);
    }
}

TEST (TrapKickSnare, KickReferenceBarsWrapAndShareTheirHits)
{
    StyleControls controls;
    EXPECT_FALSE (trapKickReferenceBar (controls, 0).hasReference);

    auto& set = controls.kickReferenceSet;
    set.valid = true;
    set.count = 2;
    set.inputs = { enginetest::kickReferenceInput ({ { 0, 8, 14 }, { 0, 6, 10, 12, 15, 20 } }), enginetest::kickReferenceInput ({ { 0 } }, 4) };

    // Bar 3 reads stored bar 1 of the first input; the second input has no bar 3.
    const auto three = trapKickReferenceBar (controls, 3);
    // Bar 3 wraps to 3 % 2 = 1 in the first input. That bar has six hits, so each share is a count
    // out of six, and the clamped step 20 joins step 15 to give it a weight of 2.
    ASSERT_TRUE (three.hasReference);
    EXPECT_FLOAT_EQ (three.density, 1.0f);
    EXPECT_FLOAT_EQ (three.anchorShare, 2.0f / 6.0f); // 0 and 10
    EXPECT_FLOAT_EQ (three.syncopationShare, 2.0f / 6.0f); // 6 and 12
    EXPECT_FLOAT_EQ (three.lateShare, 2.0f / 6.0f); // 15 and 20 clamped to 15
    EXPECT_FLOAT_EQ (three.stepWeight[15], 2.0f);

    // Bar 4 reads bar 0 of both inputs: the weights are means.
    const auto four = trapKickReferenceBar (controls, 4);
    EXPECT_FLOAT_EQ (four.stepWeight[0], 1.0f);
    EXPECT_FLOAT_EQ (four.stepWeight[8], 0.5f);
    EXPECT_FLOAT_EQ (four.density, 0.5f);
    // Shares pool the hits of both inputs: step 14 is one of the four hits 0, 8, 14 and 0.
    // Averaging the two bars' own shares would give one sixth instead.
    EXPECT_FLOAT_EQ (four.lateShare, 0.25f);
}

// A reference that puts every hit on step 13 moves the syncopation there; without one the coin picks
// 6 or 11.
TEST (TrapKickSnare, ReferencesMoveTheSyncopation)
{
    StyleControls plain;
    StyleControls referenced;
    referenced.kickReferenceSet.valid = true;
    referenced.kickReferenceSet.count = 1;
    referenced.kickReferenceSet.inputs = { enginetest::kickReferenceInput ({ { 0, 13 } }) };

    std::set<int> plainSteps, referencedSteps;

    for (std::uint32_t seed = 1; seed <= 60; ++seed)
    {
        for (auto* controls : { &plain, &referenced })
        {
            // Both controls start from the same seed, so a difference between the two sets comes
            // from the reference and not from the numbers drawn.
            RandomSource rng (seed);
            for (const auto& c : chooseTrapKickHits (1, 1.0f, trapSubstyleProfile (0), *controls, { 0 }, false, rng))
                if (c.kind == trapSyncopation)
                    (controls == &plain ? plainSteps : referencedSteps).insert (c.note.step);
        }
    }

    // Comparing whole sets means that both 6 and 11 must turn up over the 60 seeds and no other
    // step may.
    EXPECT_EQ (plainSteps, (std::set<int> { 6, 11 }));
    EXPECT_EQ (referencedSteps, (std::set<int> { 13 }));
}
