#include "TrapTestSupport.h"

#include "engines/trap/TrapSub808.h"

#include <gtest/gtest.h>

#include <set>

using namespace dsg;
using namespace dsg::traptest;
using test::requireTrack;

namespace
{
    int kindAt (const std::vector<TrapSub808Candidate>& candidates, int step)
    {
        for (const auto& c : candidates)
            if (c.step == step)
                return c.kind;

        return -1;
    }

    // Couples the 808 of a project to its kick lane as a generation does, with a fresh generator.
    std::vector<NoteEvent> couple (PatternProject& project, std::uint32_t seed, const BarRolePlan& plan)
    {
        const auto& profile = trapSubstyleProfile (project.settings.trapSubstyle);
        auto& sub = requireTrack (project, LaneType::Sub808);
        RandomSource rng (seed);
        coupleTrapLanes (sub,
                         requireTrack (project, LaneType::Kick),
                         project.firstTrackOfType (LaneType::HiHat),
                         project.firstTrackOfType (LaneType::HatFX),
                         project.firstTrackOfType (LaneType::OpenHat),
                         project.firstTrackOfType (LaneType::Snare),
                         project,
                         profile,
                         trapLaneShapeProfile (profile.id),
                         project.styleControls,
                         trapCatalogueLaneProfile (project, LaneType::Sub808).sub808Activity,
                         plan,
                         rng);
        return sub.notes;
    }
} // namespace

TEST (TrapSub808, KicksBecomeCandidatesByTheirRoleAndTheirNeighbours)
{
    // A loud kick on step 8 with a neighbour two steps away syncopates; alone it anchors.
    auto candidates = buildTrapSub808Candidates ({ note (8, 36, 100), note (10, 36, 100) }, 1, { 0 });
    EXPECT_EQ (kindAt (candidates, 8), trapSyncopation);
    EXPECT_EQ (kindAt (candidates, 10), trapSyncopation);

    candidates = buildTrapSub808Candidates ({ note (0, 36, 100), note (8, 36, 100), note (13, 36, 78), note (18, 36, 79), note (28, 36, 100) }, 2, { 0, 2 });
    EXPECT_EQ (kindAt (candidates, 0), trapAnchor); // the bar start's Answer gives way to the kick
    EXPECT_EQ (kindAt (candidates, 8), trapAnchor);
    EXPECT_EQ (kindAt (candidates, 13), trapGhost); // velocity 78 or less
    EXPECT_EQ (kindAt (candidates, 18), trapAnswer); // velocity 79 counts by position
    EXPECT_EQ (kindAt (candidates, 28), trapPickup); // position 12 of the ending bar
    EXPECT_EQ (kindAt (candidates, 23), trapSyncopation); // the middle of the 10-step gap 18..28
    EXPECT_EQ (kindAt (candidates, 4), trapSyncopation); // the middle of 0..8
    EXPECT_EQ (kindAt (candidates, 15), trapPickup);
    EXPECT_EQ (kindAt (candidates, 31), trapPickup);

    // Sorted by step; an empty kick lane still leaves the bar edges.
    for (size_t i = 1; i < candidates.size(); ++i)
        EXPECT_LT (candidates[i - 1].step, candidates[i].step);

    candidates = buildTrapSub808Candidates ({}, 0, {});
    ASSERT_EQ (candidates.size(), 2u);
    EXPECT_EQ (kindAt (candidates, 0), trapAnswer);
    EXPECT_EQ (kindAt (candidates, 15), trapPickup);
}

TEST (TrapSub808, CandidateMergeKeepsTheHigherPriority)
{
    std::vector<TrapSub808Candidate> list;
    addTrapSub808Candidate (list, 4, trapAnswer);
    addTrapSub808Candidate (list, 4, trapSyncopation); // Syncopation outranks Answer here
    addTrapSub808Candidate (list, 4, trapGhost);
    ASSERT_EQ (list.size(), 1u);
    EXPECT_EQ (list[0].kind, trapSyncopation);
    EXPECT_EQ (trapSub808CandidatePriority (99), 0);
}

TEST (TrapSub808, LengthClassesAndTheTailTakesNoDraw)
{
    const auto atl = trapSubstyleProfile (0);
    const auto dark = trapSubstyleProfile (1);

    struct Case
    {
        int step;
        const TrapSubstyleProfile& profile;
        int length;
    };

    for (const auto& c : { Case { 14, atl, 4 }, Case { 15, atl, 4 }, Case { 13, atl, 4 }, Case { 12, atl, 5 }, Case { 14, dark, 5 }, Case { 0, atl, 8 } })
    {
        RecordingRandomSource rng (1);
        EXPECT_EQ (chooseTrapSub808Length (TrapSub808LengthClass::tail, c.step, trapLaneShapeProfile (c.profile.id), c.profile, rng), c.length) << c.step;
        EXPECT_EQ (rng.drawCount(), 0u);
    }

    for (std::uint32_t seed = 1; seed < 40; ++seed)
    {
        RecordingRandomSource rng (seed);
        const auto medium = chooseTrapSub808Length (TrapSub808LengthClass::medium, 3, trapLaneShapeProfile (3), trapSubstyleProfile (3), rng);
        ASSERT_EQ (rng.drawCount(), 1u);
        EXPECT_EQ (medium, uniformOf (rng.drawn()[0]) >= 0.65f ? 3 : 2);
    }
}

TEST (TrapSub808, TidyKeepsTheLoudestNoteOfAStepAndCutsOverlaps)
{
    std::vector<NoteEvent> notes { note (4, 36, 90), note (0, 36, 80), note (4, 36, 110), note (6, 36, 100) };
    notes[1].length = 8;
    notes[2].length = 1;
    notes[3].length = 3;
    tidyTrapSub808Notes (notes);

    ASSERT_EQ (notes.size(), 3u);
    EXPECT_EQ (notes[0].step, 0);
    EXPECT_EQ (notes[0].length, 4);
    EXPECT_EQ (notes[1].velocity, 110);
    EXPECT_EQ (notes[1].length, 1);
    EXPECT_EQ (notes[2].length, 3);
}

// The main pass draws the length, then the velocity of each note it places; nothing else draws.
TEST (TrapSub808, CouplingDrawsLengthThenVelocityAndHoldsItsCaps)
{
    for (int index = 0; index < 6; ++index)
    {
        for (int seed = 1; seed <= 20; ++seed)
        {
            auto project = makeTrapProject (index, seed, 4);
            project.settings.densityAmount = (float) (seed % 5) / 4.0f;
            TrapEngine().generate (project);

            const auto plan = BarRolePlan { 0, 1, 0, 2 };
            const auto notes = couple (project, (std::uint32_t) seed, plan);
            const auto sp = trapSub808Profile (index);
            ASSERT_FALSE (notes.empty()) << nameOf (index) << " seed " << seed;

            std::vector<int> perWindow (2, 0), perBar (4, 0);

            for (size_t i = 0; i < notes.size(); ++i)
            {
                EXPECT_EQ (notes[i].pitch, 36);
                EXPECT_FALSE (notes[i].isSlide || notes[i].isLegato || notes[i].glideToNext);
                EXPECT_TRUE (notes[i].velocity >= trapSubstyleProfile (index).sub808Velocity.min && notes[i].velocity <= trapSubstyleProfile (index).sub808Velocity.max);
                ++perWindow[(size_t) (notes[i].step / 32)];
                ++perBar[(size_t) (notes[i].step / 16)];

                // One note a step, none reaching past the start of the next.
                if (i + 1 < notes.size())
                {
                    EXPECT_LT (notes[i].step, notes[i + 1].step);
                    EXPECT_LE (notes[i].step + notes[i].length, notes[i + 1].step);
                }
            }

            for (int count : perWindow)
                EXPECT_LE (count, sp.maxNotesPerWindow) << nameOf (index) << " seed " << seed;

            for (int count : perBar)
                EXPECT_LE (count, sp.maxNotesPerBar + 1) << nameOf (index) << " seed " << seed;
        }
    }

    // A lone heavy kick on the downbeat: the main pass places it as a cut-in, so the second draw is
    // its velocity (+6 for an Anchor, +3 for a cut-in).
    for (std::uint32_t seed = 1; seed <= 10; ++seed)
    {
        auto project = makeTrapProject (0, 1, 1);
        requireTrack (project, LaneType::Kick).notes = { note (0, 36, 120) };

        for (int type : { LaneType::HiHat, LaneType::HatFX, LaneType::OpenHat, LaneType::Snare })
            requireTrack (project, type).notes.clear();

        const auto notes = couple (project, seed, { 0 });
        ASSERT_FALSE (notes.empty());
        ASSERT_EQ (notes[0].step, 0);

        RandomSource replay (seed);
        replay.next();
        const auto& range = trapSubstyleProfile (0).sub808Velocity;
        EXPECT_EQ (notes[0].velocity, std::clamp (replay.nextInt (range.min, range.max) + 9, range.min, range.max)) << seed;
    }
}

TEST (TrapSub808, EmptyKickLaneIsToppedUpPerWindow)
{
    for (int index = 0; index < 6; ++index)
    {
        auto project = makeTrapProject (index, 3, 4);
        requireTrack (project, LaneType::Kick).notes.clear();
        const auto notes = couple (project, 11, { 0, 0, 0, 2 });
        const auto sp = trapSub808Profile (index);

        // Bar starts and ends only, never on neighbouring steps: a window has room for two or three.
        for (int w = 0; w < 2; ++w)
        {
            const auto inWindow = std::count_if (notes.begin(), notes.end(), [w] (const NoteEvent& n)
                                                 { return n.step / 32 == w; });
            EXPECT_GE (inWindow, std::min (sp.minNotesPerWindow, 2)) << nameOf (index);
            EXPECT_LE (inWindow, 3) << nameOf (index);
        }

        for (const auto& n : notes)
            EXPECT_TRUE (positionInBar (n.step) == 0 || positionInBar (n.step) == 15) << n.step;
    }
}

TEST (TrapSub808, PitchesComeFromTheKeyAndTheScale)
{
    struct Case
    {
        int scaleMode;
        int substyle;
        std::set<int> allowed;
        size_t drawsOfOneNote; // the choice, then the colour tone of scales with both 3 and 10
    };

    // Key root 11: root 47, octave 59, fifth 54; colour 50 (minor third) or 57 (minor seventh).
    for (const auto& c : { Case { 0, 0, { 47, 59, 54, 50, 57 }, 2 },
                           Case { 0, 1, { 47, 59, 54, 50 }, 1 }, // DarkTrap takes the third without a draw
                           Case { 2, 3, { 47, 59, 54, 50 }, 1 },
                           Case { 1, 3, { 47, 59, 54 }, 1 } }) // a major scale never yields a colour tone
    {
        std::set<int> seen;

        for (std::uint32_t seed = 1; seed <= 60; ++seed)
        {
            auto project = makeTrapProject (c.substyle, 1, 4);
            project.settings.keyRoot = 11;
            project.settings.scaleMode = c.scaleMode;
            auto& sub = requireTrack (project, LaneType::Sub808);
            sub.notes = notesAt ({ 0, 3, 7, 14, 15, 18, 23, 30, 31, 40, 46, 47, 55, 62, 63 }, 36);

            RecordingRandomSource rng (seed);
            assignTrapSub808Pitches (sub, project, trapSubstyleProfile (c.substyle), { 0, 1, 0, 2 }, rng);

            std::vector<int> changes (2, 0);

            for (size_t i = 0; i < sub.notes.size(); ++i)
            {
                EXPECT_EQ (c.allowed.count (sub.notes[i].pitch), 1u) << sub.notes[i].pitch;
                seen.insert (sub.notes[i].pitch);

                if (i > 0 && sub.notes[i].pitch != sub.notes[i - 1].pitch && sub.notes[i].step / 32 == sub.notes[i - 1].step / 32)
                    ++changes[(size_t) (sub.notes[i].step / 32)];
            }

            for (int count : changes)
                EXPECT_LE (count, trapSub808Profile (c.substyle).maxPitchChangesPerWindow);

            auto one = makeTrapProject (c.substyle, 1, 1);
            one.settings.keyRoot = 11;
            one.settings.scaleMode = c.scaleMode;
            auto& single = requireTrack (one, LaneType::Sub808);
            single.notes = notesAt ({ 3 }, 36);
            RecordingRandomSource lone (seed);
            assignTrapSub808Pitches (single, one, trapSubstyleProfile (c.substyle), { 0 }, lone);
            EXPECT_EQ (lone.drawCount(), c.drawsOfOneNote);
        }

        EXPECT_GE (seen.size(), 3u) << "scale " << c.scaleMode;
    }
}

TEST (TrapSub808, SlidesReachIntoTheNextNoteOfAnotherPitch)
{
    auto lane = LaneTrack {};
    lane.type = LaneType::Sub808;
    const auto rage = trapSubstyleProfile (3);

    // A single note and notes four steps apart never slide.
    lane.notes = notesAt ({ 14 }, 36);
    RecordingRandomSource single (1);
    addTrapSub808Slides (lane, rage, trapLaneShapeProfile (3), { 0 }, single);
    EXPECT_EQ (single.drawCount(), 0u);

    lane.notes = { note (12, 36, 100), note (16, 43, 100) };
    lane.notes[0].length = 2;
    RecordingRandomSource apart (1);
    addTrapSub808Slides (lane, rage, trapLaneShapeProfile (3), { 0, 0 }, apart);
    EXPECT_EQ (apart.drawCount(), 0u);
    EXPECT_EQ (lane.notes[0].length, 2);

    // Into a downbeat of another pitch: one draw, and a slide stretches the note one step past it.
    int slid = 0;

    for (std::uint32_t seed = 1; seed <= 40; ++seed)
    {
        lane.notes = { note (14, 36, 100), note (16, 43, 100), note (19, 36, 100) };
        lane.notes[0].length = 2;
        RecordingRandomSource rng (seed);
        addTrapSub808Slides (lane, rage, trapLaneShapeProfile (3), { 0, 0 }, rng);

        // The second pair lands on position 3 of a base bar and is skipped without a draw.
        ASSERT_EQ (rng.drawCount(), 1u);
        const auto p = std::clamp ((0.27f * 1.35f + 0.1f + 0.08f), 0.02f, 0.86f);
        const auto expected = p > uniformOf (rng.drawn()[0]) ? 3 : 2;
        EXPECT_EQ (lane.notes[0].length, expected);
        EXPECT_EQ (lane.notes[1].length, 1);
        slid += expected == 3 ? 1 : 0;
    }

    EXPECT_GT (slid, 0);
}
