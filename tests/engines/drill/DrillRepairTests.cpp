#include "DrillTestSupport.h"

using namespace dsg;
using namespace dsg::drilltest;
using test::requireTrack;

namespace
{
    // A one-bar project and plan of the bar; every Drill lane enabled and unlocked.
    struct OneBar
    {
        PatternProject project = makeDrillProject (1, 1);
        DrillPhrasePlan plan;

        explicit OneBar (DrillBarPlan bar)
            : plan (planOf ({ bar }))
        {
            for (auto& track : project.tracks)
                track.enabled = true;
        }

        std::vector<NoteEvent>& notes (int laneType) { return requireTrack (project, laneType).notes; }

        void repair (DrillLaneSet lanes) { repairDrillBackbones (project, plan, lanes); }
    };

    // The bar's hat anchors as backbone hats, so the repair inserts nothing.
    std::vector<NoteEvent> backboneHats (const DrillBarPlan& bar)
    {
        std::vector<NoteEvent> hats;

        for (auto s : bar.hatAnchorSteps)
            if (s >= 0)
                hats.push_back (roleNote (42, s, 90, 0, drillRole::hatBackbone));

        return hats;
    }

    int count (const std::vector<NoteEvent>& notes, const char* role)
    {
        return (int) std::count_if (notes.begin(), notes.end(), [role] (const NoteEvent& n)
                                    { return n.semanticRole == role; });
    }
} // namespace

TEST (DrillRepair, RolePrioritiesAndTheBarCap)
{
    struct Case
    {
        const char* role;
        int priority;
    };

    for (const auto& c : { Case { "drill_hat_reference_copy", 7 }, Case { "drill_hat_reference", 7 }, Case { "drill_snare_backbone", 6 }, Case { "drill_kick_anchor", 5 }, Case { "drill_hat_fx_phrase_edge", 5 }, Case { "drill_clap_layer", 4 }, Case { "drill_hat_triplet", 3 }, Case { "drill_hat_fx_transition", 3 }, Case { "drill_sub_release", 3 }, Case { "drill_kick_support", 2 }, Case { "", 2 } })
        EXPECT_EQ (drillRolePriority (c.role), c.priority) << c.role;

    // The cap keeps the best of the bar and leaves the lane order and other bars alone.
    std::vector<NoteEvent> notes { roleNote (36, 20, 90, 0, "a"), roleNote (36, 2, 80, 0, "b"), roleNote (36, 5, 100, 0, drillRole::kickAnchor), roleNote (36, 9, 80, 0, "c"), roleNote (36, 30, 70, 0, "d") };
    capDrillBarNotes (notes, 0, 2);
    EXPECT_EQ (stepsOf (notes), (std::vector<int> { 20, 2, 5, 30 })); // of two equals the earlier stays
}

TEST (DrillRepair, HatsGetTheirBackboneBackAndKeepTheirDistance)
{
    const auto bar = barPlanOf (drillStatement); // anchors 0, 3, 6, 8, 11, 14
    OneBar w (bar);
    auto hats = backboneHats (bar);
    hats.erase (hats.begin() + 1); // step 3 lost its backbone hat...
    hats.push_back (roleNote (42, 6, 99, 0, drillRole::hatSubdivision)); // ...step 6 gained a rival on its own tick
    hats.push_back (roleNote (42, 8, 70, 96, drillRole::hatSubdivision)); // 96 ticks from the hat on 8: goes
    hats.push_back (roleNote (42, 11, 70, 97, drillRole::hatSubdivision)); // 97 ticks from the hat on 11: stays
    hats.push_back (roleNote (42, 14, 70, -120, drillRole::hatReferenceCopy)); // a reference hat 120 ticks from 14
    hats.erase (hats.begin() + 4); // and no backbone on 14: the reference stands in for it
    w.notes (LaneType::HiHat) = hats;
    w.repair ({ LaneType::HiHat });

    const auto& after = w.notes (LaneType::HiHat);
    EXPECT_EQ (count (after, drillRole::hatBackbone), 5);
    EXPECT_EQ (count (after, drillRole::hatSubdivision), 1);
    EXPECT_EQ (count (after, drillRole::hatReferenceCopy), 1);

    const auto inserted = std::find_if (after.begin(), after.end(), [] (const NoteEvent& n)
                                        { return n.step == 3; });
    ASSERT_NE (inserted, after.end());
    EXPECT_EQ (inserted->velocity, 86);

    const auto kept = std::find_if (after.begin(), after.end(), [] (const NoteEvent& n)
                                    { return n.semanticRole == drillRole::hatSubdivision; });
    EXPECT_EQ (kept->step, 11);
    EXPECT_EQ (kept->microOffset, 90); // clamped into -60..90
}

TEST (DrillRepair, ADenseBarKeepsFourteenHatsUnlessItHasMoreReferences)
{
    auto bar = barPlanOf (drillLift);
    bar.hatDensity = drillHatDense;

    for (int references : { 0, 16 })
    {
        OneBar w (bar);
        auto hats = backboneHats (bar);

        for (int i = 0; i < 16; ++i)
        {
            // Thirty-second notes between the anchors, far enough from them to survive the spacing.
            const auto step = i;
            const auto role = i < references ? drillRole::hatReferenceCopy : drillRole::hatSubdivision;
            hats.push_back (roleNote (42, step, 60 + i, 120, role));
        }

        w.notes (LaneType::HiHat) = hats;
        w.repair ({ LaneType::HiHat });
        const auto& after = w.notes (LaneType::HiHat);

        if (references == 0)
        {
            // Backbones outrank every subdivision; the loudest subdivisions fill the rest.
            EXPECT_EQ (after.size(), 14u);
            EXPECT_EQ (count (after, drillRole::hatBackbone), 6);
        }
        else
        {
            EXPECT_EQ (after.size(), 16u); // the 16 references, which crowd out the backbones they cover
            EXPECT_EQ (count (after, drillRole::hatReferenceCopy), 16);
        }
    }
}

TEST (DrillRepair, HatAccentsClearTheBackboneAndAreCapped)
{
    const auto bar = barPlanOf (drillStatement);
    OneBar w (bar);
    w.notes (LaneType::HiHat) = backboneHats (bar);
    w.notes (LaneType::HatFX) = { roleNote (44, 3, 90, -80, drillRole::hatFxTransition), // 80 ticks before the hat on 3: goes
                                  roleNote (44, 9, 100, 0, drillRole::hatFxEdge),
                                  roleNote (44, 10, 50, 0, drillRole::hatFxTransition),
                                  roleNote (44, 12, 30, 0, drillRole::hatFxEdge),
                                  roleNote (44, 13, 120, 0, drillRole::hatFxPhraseEdge) };
    w.repair ({ LaneType::HiHat, LaneType::HatFX });

    // Two a bar: the phrase edge (5) and the transition (3) outrank the louder edge accents (2).
    const auto& fx = w.notes (LaneType::HatFX);
    EXPECT_EQ (stepsOf (fx), (std::vector<int> { 10, 13 }));
    EXPECT_EQ (fx[1].velocity, 96);

    // 80 ticks away goes, 81 stays.
    for (const auto& [offset, stays] : { std::pair { -80, false }, std::pair { -81, true } })
    {
        w.notes (LaneType::HatFX) = { roleNote (44, 3, 70, offset, drillRole::hatFxEdge) };
        w.repair ({ LaneType::HatFX });
        EXPECT_EQ (w.notes (LaneType::HatFX).size(), stays ? 1u : 0u) << offset;
    }
}

TEST (DrillRepair, SnareAndClapLayersFollowThePlan)
{
    auto bar = barPlanOf (drillResponse); // snare on 12
    bar.microFeel = drillFeelPush;
    OneBar w (bar);
    w.notes (LaneType::Snare) = { roleNote (38, 5, 90, 0, "sample_hint") };
    w.notes (LaneType::ClapGhost) = { roleNote (39, 10, 60, -10, drillRole::snareGhost), roleNote (39, 11, 50, -5, drillRole::snareGhost), roleNote (39, 13, 70, 10, drillRole::snareGhost) };
    w.repair ({ LaneType::Snare, LaneType::ClapGhost });

    const auto& snare = w.notes (LaneType::Snare);
    ASSERT_EQ (snare.size(), 1u);
    EXPECT_EQ (snare[0].step, 12);
    EXPECT_EQ (snare[0].velocity, 104);

    // 50 + 5 + 160 beats 60 + 10 + 120; the late note is on the wrong side for a push.
    const auto& clap = w.notes (LaneType::ClapGhost);
    ASSERT_EQ (clap.size(), 1u);
    EXPECT_EQ (clap[0].step, 11);
    EXPECT_TRUE (clap[0].isGhost);

    // A clap layer on the snare step drops every ghost of its bar; its offset is clamped to 0..24.
    w.notes (LaneType::ClapGhost) = { roleNote (39, 11, 60, -5, drillRole::snareGhost), roleNote (39, 12, 99, 30, drillRole::clapLayer), roleNote (39, 12, 70, 8, drillRole::clapLayer) };
    w.repair ({ LaneType::ClapGhost });
    ASSERT_EQ (w.notes (LaneType::ClapGhost).size(), 1u);
    EXPECT_EQ (w.notes (LaneType::ClapGhost)[0].velocity, 92);
    EXPECT_EQ (w.notes (LaneType::ClapGhost)[0].microOffset, 24);
}

TEST (DrillRepair, KicksLeaveTheSnareAndEmptyBarsGetAnAnchor)
{
    auto plan = planOf ({ barPlanOf (drillStatement), barPlanOf (drillResponse) });
    auto project = makeDrillProject (1, 2);
    auto& kick = requireTrack (project, LaneType::Kick);
    kick.notes = { roleNote (36, 8, 100, 0, drillRole::kickSupport), roleNote (36, 16, 90, 0, drillRole::kickAnchor), roleNote (36, 19, 95, 0, drillRole::kickSupport), roleNote (36, 22, 99, 0, drillRole::kickSupport) };
    repairDrillBackbones (project, plan, { LaneType::Kick });

    // Bar 0 lost its kick on the snare and got an anchor on its first kick step; bar 1 keeps two.
    const auto& after = requireTrack (project, LaneType::Kick).notes;
    EXPECT_EQ (stepsOf (after), (std::vector<int> { 16, 22, 0 }));
    EXPECT_EQ (after.back().velocity, 108);
    EXPECT_EQ (after.back().semanticRole, drillRole::kickAnchor);
}

TEST (DrillRepair, ALaneGroupRepairsOnlyItsLanes)
{
    auto project = makeDrillProject (5, 4);
    DrillEngine().generate (project);
    auto& hats = requireTrack (project, LaneType::HiHat).notes;
    hats.erase (hats.begin()); // a hole the hat repair would fill
    const auto before = project;

    DrillEngine().generateLanes (project, drillLaneGroup (LaneType::ClapGhost), drillRegenerateSalt);

    for (int type : { LaneType::HiHat, LaneType::HatFX, LaneType::Kick, LaneType::Sub808 })
        EXPECT_EQ (requireTrack (project, type).notes, requireTrack (before, type).notes) << laneKindName (type);
}

//==============================================================================
TEST (DrillSub808Repair, PitchesSnapIntoTheScaleAndTheWindow)
{
    struct Case
    {
        int pitch, keyRoot, scale, snapped;
    };

    for (const auto& c : { Case { 40, 0, 0, 39 }, // E between E flat and F: the lower wins
                           Case { 90, 0, 0, 72 },
                           Case { 3, 0, 0, 12 },
                           Case { 40, 0, 1, 40 },
                           Case { 42, 0, 2, 41 },
                           Case { 37, 2, 1, 37 }, // C sharp is the seventh of D major
                           Case { 44, 11, 0, 43 } }) // G sharp is no degree of B minor: G wins over A
        EXPECT_EQ (snapDrillSub808Pitch (c.pitch, c.keyRoot, c.scale), c.snapped) << c.pitch << " in " << c.keyRoot << "/" << c.scale;
}

TEST (DrillSub808Repair, KeepsSpacedNotesCutsLengthsAndFixesTheSettings)
{
    // A Move bar keeps two notes more than three steps apart; a Statement bar keeps one.
    auto move = barPlanOf (drillStatement);
    move.sub808Move = drillSubMove;
    std::vector<Sub808NoteEvent> notes { subNote (36, 0, 2, 90, drillRole::subMove), subNote (36, 3, 2, 100, drillRole::subMove), subNote (36, 7, 2, 80, drillRole::subMove) };
    selectDrillSub808BarNotes (notes, planOf ({ move }));
    ASSERT_EQ (notes.size(), 2u);
    EXPECT_EQ (notes[0].step, 0); // 490 (downbeat and plan step), then 7 (410: 6..13 of a Move bar) over 3 (400)
    EXPECT_EQ (notes[1].step, 7);

    notes = { subNote (36, 0, 2, 90, drillRole::subMove), subNote (36, 4, 2, 100, drillRole::subMove) };
    selectDrillSub808BarNotes (notes, planOf ({ move }));
    EXPECT_EQ (notes.size(), 2u);

    auto statement = barPlanOf (drillStatement);
    statement.sub808Move = drillSubAnchor;
    notes = { subNote (36, 0, 2, 90, drillRole::subAnchor), subNote (36, 10, 2, 100, drillRole::subAnchor), subNote (36, 20, 2, 100, drillRole::subAnchor) };
    selectDrillSub808BarNotes (notes, planOf ({ statement })); // bar 1 lies beyond the plan
    ASSERT_EQ (notes.size(), 1u);

    // Lengths stop at the next note, or one step past it when the note glides into it.
    notes = { subNote (36, 0, 12, 90, drillRole::subHold), subNote (38, 6, 9, 90, drillRole::subMove), subNote (36, 9, 6, 90, drillRole::subMove), subNote (40, 9, 2, 50, drillRole::subMove) };
    notes[1].isLegato = true;
    finishDrillSub808Notes (notes);
    ASSERT_EQ (notes.size(), 3u);
    EXPECT_EQ (notes[0].length, 6);
    EXPECT_EQ (notes[1].length, 4);
    EXPECT_EQ (notes[2].velocity, 90);
}

TEST (DrillSub808Repair, TheLaneEndsInKeyBeforeTheSnareAndNeverEmpty)
{
    auto project = makeDrillProject (1, 1);
    auto& lane = requireTrack (project, LaneType::Sub808);
    lane.enabled = true;
    lane.sub808Notes = { subNote (40, 2, 12, 140, drillRole::subAnchor) };
    lane.sub808Notes[0].microOffset = -90;
    lane.sub808Settings.glideTimeMs = 900;
    lane.sub808Settings.overlapMode = Sub808OverlapMode::Retrigger;
    const auto plan = planOf ({ barPlanOf (drillStatement) });

    repairDrillSub808Lane (lane, project, plan);
    ASSERT_EQ (lane.sub808Notes.size(), 1u);
    const auto& n = lane.sub808Notes[0];
    EXPECT_EQ (n.pitch, 39);
    EXPECT_EQ (n.length, 6); // the snare on 8 cuts it
    EXPECT_EQ (n.velocity, 118);
    EXPECT_EQ (n.microOffset, -24);
    EXPECT_EQ (lane.notes, toNoteEvents (lane.sub808Notes));
    EXPECT_EQ (lane.sub808Settings.glideTimeMs, 180);
    EXPECT_EQ (lane.sub808Settings.overlapMode, (int) Sub808OverlapMode::Glide);
    EXPECT_TRUE (lane.sub808Settings.mono && lane.sub808Settings.cutItself);

    lane.sub808Settings.glideTimeMs = 10;
    lane.sub808Notes.clear();
    lane.notes.clear();
    project.settings.keyRoot = 5;
    repairDrillSub808Lane (lane, project, plan);
    ASSERT_EQ (lane.sub808Notes.size(), 1u);
    EXPECT_EQ (lane.sub808Notes[0].pitch, 29);
    EXPECT_EQ (lane.sub808Notes[0].step, 0);
    EXPECT_EQ (lane.sub808Notes[0].length, 4);
    EXPECT_EQ (lane.sub808Notes[0].semanticRole, drillRole::subAnchor);
    EXPECT_EQ (lane.sub808Settings.glideTimeMs, 80);
}
