/*
 * Reshapes a pattern's drum lanes into a tight German street rap beat: mostly even hats, a sparse
 * kick, a plain backbeat and rare single accents. The entry point builds one RapShaperCall from
 * the project, the record and the germanStreet family and passes it to seven lane shapers. Hats
 * and kick choose a table row per bar, partly steered by a reference summary read from the
 * project. Clap, open hat, percussion and ghost kick each describe a one-hit lane with a velocity,
 * a step choice and density-based settings. A final loop silences the ride, cymbal, hat effects
 * and 808 lanes.
 */
#include "engines/rap/RapShaperMachinery.h"

#include <algorithm>

namespace dsg
{
    namespace
    {
        // Limits the hat velocity together with the record's own maximum: a record that allows 100
        // is held to 86, while one that allows 80 keeps 80.
        constexpr int hatCeiling = 86;

        // Ranks notes for the per-bar cap by adding a position bonus to the velocity. Lanes
        // without a case are ranked by velocity alone.
        int germanStreetNoteImportance (int laneType, const NoteEvent& note)
        {
            const auto s = rapStepInBar (note.step);
            auto value = note.velocity;

            switch (laneType)
            {
                case LaneType::HiHat:
                    // Each even step also earns one of the two extras below, so 0, 4, 8 and 12
                    // gain 182 and the offbeats gain 168. Odd steps gain nothing and are the
                    // natural ones to go when a bar is too full.
                    if (s % 2 == 0)
                        value += 150;
                    if (rapIsAnyOf (s, { 0, 4, 8, 12 }))
                        value += 32;
                    if (rapIsAnyOf (s, { 2, 6, 10, 14 }))
                        value += 18;
                    break;
                case LaneType::OpenHat:
                    if (rapIsAnyOf (s, { 14, 15 }))
                        value += 120;
                    break;
                case LaneType::Snare:
                    if (! note.isGhost && rapIsAnyOf (s, { 4, 12 }))
                        value += 290;
                    else if (rapIsAnyOf (s, { 3, 11 }))
                        value += 60;
                    break;
                case LaneType::ClapGhost:
                    if (s == 12)
                        value += 210;
                    break;
                case LaneType::Kick:
                    // Exclusive steps of one chain: 270 for the downbeat, 160 for 8 and 10, 110
                    // for 6, 14 and 15, and 75 for step 3.
                    if (s == 0)
                        value += 270;
                    else if (rapIsAnyOf (s, { 8, 10 }))
                        value += 160;
                    else if (rapIsAnyOf (s, { 6, 14, 15 }))
                        value += 110;
                    else if (s == 3)
                        value += 75;
                    break;
                case LaneType::GhostKick:
                case LaneType::Perc:
                    if (rapIsAnyOf (s, { 7, 13, 15 }))
                        value += 80;
                    break;
                default:
                    break;
            }

            return value;
        }

        // Adds a lean for lane and step to one of the two jitter values and clamps the sum. For an
        // offbeat hat, j1 = 4 with swing = 28 gives 32 and is held at 30, while j1 = -6 with swing
        // = 5 gives -1 and is raised to 3, so these hats stay late.
        int germanStreetOffsetRule (int laneType, int s, bool isGhost, int j1, int j2, int swing)
        {
            switch (laneType)
            {
                case LaneType::HiHat:
                    if (rapIsAnyOf (s, { 2, 6, 10, 14 }))
                        return rapClampInt (j1 + swing, 3, 30);
                    if (s % 2 == 1)
                        return rapClampInt (j1 + 1, -6, 14);
                    if (rapIsAnyOf (s, { 4, 12 }))
                        return rapClampInt (j2 + 1, -3, 7);
                    return rapClampInt (j2 - 1, -5, 6);
                case LaneType::OpenHat:
                    // Swing applies on whichever step the open hat falls, including 15, and the
                    // lower bound of 4 keeps it behind the grid.
                    return rapClampInt (j1 + swing, 4, 32);
                case LaneType::Snare:
                case LaneType::ClapGhost:
                    // The full hit on 12 leans two units later than the one on 4, but both share
                    // one window, so at high jitter they meet at 10. Ghosts on these steps use the
                    // general return below.
                    if (! isGhost && s == 4)
                        return rapClampInt (j2 + 3, -1, 10);
                    if (! isGhost && s == 12)
                        return rapClampInt (j2 + 5, -1, 10);
                    if (rapIsAnyOf (s, { 3, 11, 15 }))
                        return rapClampInt (j1 - 4, -14, 8);
                    return rapClampInt (j1 + 1, -8, 10);
                case LaneType::Kick:
                    if (s == 0)
                        return rapClampInt (j2 - 3, -10, 4);
                    // Pickup kicks lean early by 5, more than the main hits on 8 and 10, which
                    // pushes them towards the beat that follows.
                    if (rapIsAnyOf (s, { 3, 6, 14, 15 }))
                        return rapClampInt (j1 - 5, -16, 8);
                    if (rapIsAnyOf (s, { 8, 10 }))
                        return rapClampInt (j1 - 1, -10, 10);
                    return rapClampInt (j1 - 2, -12, 10);
                case LaneType::GhostKick:
                    return rapClampInt (j1 - 5, -16, 8);
                case LaneType::Perc:
                    return rapClampInt (j1 - 3, -12, 10);
                default:
                    return 0;
            }
        }

        // The two functions are the link between these rules and the shared helpers: changing
        // either one affects the lanes handled through this family, not just a single shaper.
        const RapShaperFamily germanStreet {
            { 0.58f, 50.0f, 56.0f, 0.42f, 50.5f, 54.0f, 3, 24 },
            { 4.0f, 3.0f, 1, 1, 7, 1701, 281, 1723, 293 },
            germanStreetNoteImportance,
            germanStreetOffsetRule,
        };

        // clang-format off
        const std::vector<std::vector<int>> hatRows {
            { 0, 2, 4, 6, 8, 10, 12, 14 },
            { 0, 2, 4, 6, 8, 12, 14 },
            { 0, 2, 4, 8, 10, 12, 14 },
            { 0, 2, 4, 6, 8, 10, 12 },
            { 0, 2, 4, 6, 8, 10, 12, 14, 15 },
            { 0, 2, 4, 6, 8, 10, 11, 12, 14 },
        };

        // The selector refers to rows 0, 1, 5 and 6 by index, so their positions matter. Row 6 is
        // the one row with five hits; the others have three or four.
        const std::vector<std::vector<int>> kickRows {
            { 0, 8, 10 },
            { 0, 6, 10, 14 },
            { 0, 3, 8, 14 },
            { 0, 6, 8, 10 },
            { 0, 10, 14 },
            { 0, 8, 14 },
            { 0, 6, 8, 10, 14 },
        };
        // clang-format on

        void shapeGermanStreetHiHat (LaneTrack& track, const RapShaperCall& call)
        {
            const auto d = call.density;
            RapStepTableLane lane;
            lane.laneType = LaneType::HiHat;
            lane.rows = &hatRows;
            lane.boostScale = 7;
            lane.row = [&call, d] (int b)
            {
                const auto reference = rapHatReferenceSummary (call.project, b);
                auto t = (int) (6.0f * call.unit (b, 0, 1711)) % 6;

                // Rows 0 to 3 hold even steps only, so a thin pattern, or a valid reference with
                // many empty eighths, gets no odd fills from the table.
                if (d < 0.34f || (reference.valid && reference.emptyEighthShare > 0.55f))
                    t = std::min (t, 3);

                // A separate test placed after the limit, so a dense last bar still ends with row
                // 4 and its hits on 14 and 15 even when the reference asked for a sparse row.
                if (d > 0.68f && b == call.lastBar)
                    t = 4;

                return t;
            };
            // Odd hits survive in the last bar at any density, and elsewhere only above 0.62. At
            // 0.5, row 5 loses its step 11 in an ordinary bar.
            lane.skip = [&call, d] (int b, int v)
            { return v % 2 == 1 && ! (b == call.lastBar || d > 0.62f); };
            lane.base = [] (int v)
            { return rapIsAnyOf (v, { 0, 8 }) ? 20 : rapIsAnyOf (v, { 4, 12 }) ? 16
                                                 : v % 2 == 0                  ? 11
                                                                               : 5; };
            lane.jitterScale = 4;
            lane.jitterSalt = 1713;
            lane.velocityLo = call.record.hatVelocityMin;
            // The record's hatVelocityMin should not exceed 86, or the lower bound would end up
            // above the upper one.
            lane.velocityHi = std::min (call.record.hatVelocityMax, hatCeiling);
            // Rows 4 and 5 have nine hits, one more than an ordinary bar may keep. The odd hit has
            // no position bonus, so it ranks lowest unless its velocity is far higher.
            lane.cap = 8;
            lane.lastCap = 8 + (d > 0.60f ? 1 : 0);
            rapShapeStepTableLane (track, call, lane);
        }

        void shapeGermanStreetKick (LaneTrack& track, const RapShaperCall& call)
        {
            const auto d = call.density;
            RapStepTableLane lane;
            lane.laneType = LaneType::Kick;
            lane.rows = &kickRows;
            lane.boostScale = 10;
            lane.row = [&call, d] (int b)
            {
                int t;

                if (d < 0.32f)
                {
                    // Sparse bars choose between two three-hit rows that differ only in the last
                    // kick: 10 in row 0, 14 in row 5. The reference is not consulted here.
                    t = call.unit (b, 1, 1722) < 0.5f ? 0 : 5;
                }
                else
                {
                    t = (int) (7.0f * call.unit (b, 0, 1721)) % 7;
                    const auto reference = rapReferenceBarProfile (call.project, b);

                    // A reference with a busy middle only rules out row 0, which has no kick on 6
                    // or 14; a draw of 0 becomes 1 and higher draws stay as they are.
                    if (reference.valid && reference.middleShare > 0.55f)
                        t = std::max (t, 1);
                }

                // Applied last, so a dense closing bar gets row 6 whatever the draw or reference
                // said.
                return d > 0.70f && b == call.lastBar ? 6 : t;
            };
            lane.base = [] (int v)
            { return v == 0 ? 24 : rapIsAnyOf (v, { 8, 10 }) ? 16
                                                             : 9; };
            lane.velocityLo = call.record.kickVelocityMin;
            lane.velocityHi = call.record.kickVelocityMax;
            // Row 6 can also be drawn for an ordinary bar, where one of its five kicks must go.
            // Steps 6 and 14 share the smallest bonus in that row, so velocity decides between
            // them. In the last bar all five fit above density 0.62.
            lane.cap = 4;
            lane.lastCap = 4 + (d > 0.62f ? 1 : 0);
            rapShapeStepTableLane (track, call, lane);
        }

        // Ghosts fall on 11 for draws below 0.48 and on 3 otherwise, never on 15, and the chance
        // is bounded between 0.01 and 0.075, which keeps the backbeat nearly bare. The values are
        // positional and must follow the struct's field order.
        void shapeGermanStreetSnare (LaneTrack& track, const RapShaperCall& call)
        {
            // Boost, bases on 4 and 12, ghost chance (density, base, humanize, bounds, last-bar bonus),
            // ghost position, ghost velocity offset and spread, salts, fallback.
            const RapBackbeatSnare snare { 9, 6, 9, 0.035f, 0.015f, 0.025f, 0.01f, 0.075f, 0.14f, [] (float u)
                                           { return u < 0.48f ? 11 : 3; },
                                           4,
                                           8,
                                           1731,
                                           1733,
                                           false,
                                           0 };
            rapShapeBackbeatSnare (track, call, snare);
        }

        // Places the clap on step 12, leaving the backbeat on 4 to the snare. With a snare minimum
        // of 100 and a velocityAmount of 0.5 the level is 100 + 4 - 18 = 86, and it can pass
        // neither the snare maximum nor 98.
        void shapeGermanStreetClap (LaneTrack& track, const RapShaperCall& call)
        {
            const auto& r = call.record;
            const auto d = call.density;
            const auto velocity = rapClampInt (r.snareVelocityMin + (int) (8.0f * call.project.settings.velocityAmount) - 18, r.ghostVelocityMin, std::min (r.snareVelocityMax, 98));
            // At density 0.5 the two clamped values are 0.45 and 0.61. They stay 0.16 apart until
            // the second meets its limit of 0.68 near density 0.89.
            auto lane = rapOneHitLane (LaneType::ClapGhost, rapClamp (0.36f + 0.18f * d, 0.28f, 0.68f), rapClamp (0.36f + 0.18f * d + 0.16f, 0.28f, 0.68f), 12, 1741, velocity);
            lane.position = [] (int)
            { return 12; };
            lane.microAdjust = 1;
            rapShapeOneHitLane (track, call, lane);
        }

        void shapeGermanStreetOpenHat (LaneTrack& track, const RapShaperCall& call)
        {
            const auto& r = call.record;
            const auto d = call.density;
            const auto velocity = rapClampInt (r.hatVelocityMin + 18 + (int) (6.0f * d), r.hatVelocityMin, 92);
            // At density 0.5 these come to 0.0275 and 0.38, so the second setting is more than ten
            // times the first.
            auto lane = rapOneHitLane (LaneType::OpenHat, rapClamp (0.015f + 0.025f * d, 0.01f, 0.05f), rapClamp (0.30f + 0.16f * d, 0.28f, 0.50f), 14, 1751, velocity);
            // A draw of 0.82 or more moves the hit from 14 to 15. Both steps earn the same bonus
            // in the scoring, so neither is favoured there.
            lane.position = [&call] (int b)
            { return call.unit (b, 15, 1753) >= 0.82f ? 15 : 14; };
            rapShapeOneHitLane (track, call, lane);
        }

        void shapeGermanStreetPerc (LaneTrack& track, const RapShaperCall& call)
        {
            const auto& r = call.record;
            const auto d = call.density;
            // The cast truncates, so density 0.5 adds 8 + 2, not 8 + 3, to the record's minimum
            // before the clamp.
            const auto velocity = rapClampInt (r.percVelocityMin + 8 + (int) (5.0f * d), r.percVelocityMin, r.percVelocityMax);
            auto lane = rapOneHitLane (LaneType::Perc, rapClamp (0.01f + 0.025f * d, 0.01f, 0.04f), rapClamp (0.12f + 0.12f * d, 0.10f, 0.28f), 13, 1761, velocity);
            // Draws below 0.55 take step 7 in mid-bar, the rest take 13. Both are among the steps
            // that the scoring favours.
            lane.position = [&call] (int b)
            { return call.unit (b, 7, 1763) < 0.55f ? 7 : 13; };
            rapShapeOneHitLane (track, call, lane);
        }

        void shapeGermanStreetGhostKick (LaneTrack& track, const RapShaperCall& call)
        {
            const auto& r = call.record;
            const auto d = call.density;
            const auto velocity = rapClampInt (r.ghostVelocityMin + 8 + (int) (7.0f * d), r.ghostVelocityMin, r.ghostVelocityMax);
            auto lane = rapOneHitLane (LaneType::GhostKick, rapClamp (0.01f + 0.02f * d, 0.01f, 0.035f), rapClamp (0.18f + 0.12f * d, 0.16f, 0.34f), 15, 1771, velocity);
            lane.ghost = true;
            // No draw is needed: the last bar uses 15, right before the next downbeat, and earlier
            // bars use 7, right before step 8.
            lane.position = [&call] (int b)
            { return b == call.lastBar ? 15 : 7; };
            rapShapeOneHitLane (track, call, lane);
        }
    } // namespace

    void RapEngine::shapeGermanStreetRap (PatternProject& project, const RapSubstyleProfile& record, const RapLaneTypes& touched) const
    {
        const RapShaperCall call (project, record, germanStreet);

        if (auto* track = rapShapeableLane (project, LaneType::HiHat, touched))
            shapeGermanStreetHiHat (*track, call);

        if (auto* track = rapShapeableLane (project, LaneType::Kick, touched))
            shapeGermanStreetKick (*track, call);

        if (auto* track = rapShapeableLane (project, LaneType::Snare, touched))
            shapeGermanStreetSnare (*track, call);

        if (auto* track = rapShapeableLane (project, LaneType::ClapGhost, touched))
            shapeGermanStreetClap (*track, call);

        if (auto* track = rapShapeableLane (project, LaneType::OpenHat, touched))
            shapeGermanStreetOpenHat (*track, call);

        if (auto* track = rapShapeableLane (project, LaneType::Perc, touched))
            shapeGermanStreetPerc (*track, call);

        if (auto* track = rapShapeableLane (project, LaneType::GhostKick, touched))
            shapeGermanStreetGhostKick (*track, call);

        // The seven lane types shaped above match neither branch, so this pass cannot undo their
        // work. Locked lanes and types not in touched are skipped before any clearing.
        for (auto& track : project.tracks)
        {
            if (track.locked || touched.count (track.type) == 0)
                continue;

            if (track.type == LaneType::Ride || track.type == LaneType::Cymbal || track.type == LaneType::HatFX)
                track.notes.clear();
            else if (track.type == LaneType::Sub808)
                rapSwitchOffSub808Lane (track);
        }
    }
} // namespace dsg
