/*
 * Reshapes the drum lanes of a pattern with East Coast step tables, velocities and timing, and
 * thins the supporting lanes to a few hits. The entry point at the bottom builds one RapShaperCall
 * from the project, the substyle record and the eastCoast family, then passes it to one shaper
 * after another. Hats and kick choose a table row per bar and leave the writing of notes to the
 * shared step-table helper, while the snare goes through the backbeat helper. The family carries
 * the scoring and timing functions, so the shared helpers and the local wrappers follow the same
 * rules.
 */
#include "engines/rap/RapShaperMachinery.h"

#include <algorithm>

namespace dsg
{
    namespace
    {
        // Starts from the velocity and adds a bonus for strong steps, so position normally
        // outweighs loudness when a bar is over its cap. A full snare on step 4 at velocity 100
        // scores 380, while a ghost there stays at its plain velocity.
        int eastCoastNoteImportance (int laneType, const NoteEvent& note)
        {
            const auto s = rapStepInBar (note.step);
            auto value = note.velocity;

            switch (laneType)
            {
                case LaneType::HiHat:
                    // These three tests stack rather than exclude each other: step 0 gains 190,
                    // step 14 gains 170, step 2 gains 150 and step 15 only 20.
                    if (s % 2 == 0)
                        value += 150;
                    if (rapIsAnyOf (s, { 0, 4, 8, 12 }))
                        value += 40;
                    if (rapIsAnyOf (s, { 14, 15 }))
                        value += 20;
                    break;
                case LaneType::Snare:
                    if (! note.isGhost && rapIsAnyOf (s, { 4, 12 }))
                        value += 280;
                    else if (rapIsAnyOf (s, { 3, 11, 15 }))
                        value += 80;
                    break;
                case LaneType::ClapGhost:
                    if (s == 12)
                        value += 140;
                    break;
                case LaneType::Kick:
                    // The chain is exclusive, so each kick gets at most one bonus, with the
                    // downbeat far ahead of the pickups.
                    if (s == 0)
                        value += 260;
                    else if (rapIsAnyOf (s, { 8, 10 }))
                        value += 160;
                    else if (rapIsAnyOf (s, { 3, 6, 7, 14, 15 }))
                        value += 90;
                    break;
                case LaneType::GhostKick:
                case LaneType::Perc:
                    if (rapIsAnyOf (s, { 3, 7, 11, 14, 15 }))
                        value += 90;
                    break;
                default:
                    break;
            }

            return value;
        }

        // Returns the shift for one step: a jitter value plus a lean for the lane and step,
        // clamped to a window. The tests run from special steps to general ones, so their order
        // matters. An offbeat hat with j1 = 3 and swing = 20 gets 23, and with swing = 50 the sum
        // of 53 is held at 42.
        int eastCoastOffsetRule (int laneType, int s, bool isGhost, int j1, int j2, int swing)
        {
            switch (laneType)
            {
                case LaneType::HiHat:
                    if (rapIsAnyOf (s, { 2, 6, 10, 14 }))
                        return rapClampInt (j1 + swing, 8, 42);
                    if (s % 2 == 1)
                        return rapClampInt (j1 + 3, -8, 18);
                    if (rapIsAnyOf (s, { 4, 12 }))
                        return rapClampInt (j2 + 2, -3, 9);
                    // Only steps 0 and 8 get this far, since the tests above have taken the other
                    // even steps and the odd ones.
                    return rapClampInt (j2, -5, 7);
                case LaneType::Snare:
                case LaneType::ClapGhost:
                    // A ghost on 4 or 12 misses both backbeat cases and ends at the general return
                    // below, where it may land early.
                    if (! isGhost && s == 4)
                        return rapClampInt (j2 + 5, 2, 15);
                    if (! isGhost && s == 12)
                        return rapClampInt (j2 + 7, 2, 15);
                    if (rapIsAnyOf (s, { 3, 11, 15 }))
                        return rapClampInt (j1 - 4, -14, 8);
                    return rapClampInt (j1 + 2, -8, 14);
                case LaneType::Kick:
                    if (s == 0)
                        return rapClampInt (j2 - 2, -9, 5);
                    if (rapIsAnyOf (s, { 8, 10, 14, 15 }))
                        return rapClampInt (j1 + 1, -8, 14);
                    if (rapIsAnyOf (s, { 3, 6, 7 }))
                        return rapClampInt (j1 - 4, -14, 8);
                    return rapClampInt (j1, -10, 12);
                case LaneType::GhostKick:
                    return rapClampInt (j1 - 4, -14, 8);
                case LaneType::Perc:
                    // The halving is integer division, so a swing of 21 adds 10. The lower bound
                    // of 2 keeps these offbeats late whatever the jitter.
                    if (rapIsAnyOf (s, { 2, 6, 10, 14 }))
                        return rapClampInt (swing / 2 + j1, 2, 28);
                    return rapClampInt (j1 - 1, -10, 14);
                default:
                    return 0; // the shaper keeps no note of the other lane types
            }
        }

        // Both function entries are called with a lane type first, and each handles several lanes,
        // so a new lane type needs a case in both.
        const RapShaperFamily eastCoast {
            { 0.48f, 51.0f, 58.0f, 0.52f, 52.0f, 57.0f, 8, 34 },
            { 5.0f, 3.0f, 1, 1, 8, 1103, 211, 1129, 223 },
            eastCoastNoteImportance,
            eastCoastOffsetRule,
        };

        void capEastCoastNotesPerBar (LaneTrack& track, int bars, int cap, int lastCap)
        {
            rapShaperCapNotesPerBar (track, bars, cap, lastCap, eastCoastNoteImportance);
        }

        // Lets the support lanes, which keep existing notes, get the same timing rule as the rest
        // of the substyle.
        int eastCoastMicroOffset (int laneType, const NoteEvent& note, const PatternProject& project, int swing)
        {
            return rapShaperMicroOffset (eastCoast, laneType, note, project, swing);
        }

        // clang-format off
        const std::vector<std::vector<int>> hatRows {
            { 0, 2, 4, 6, 8, 10, 12, 14 },
            { 0, 2, 4, 8, 10, 12, 14 },
            { 0, 2, 4, 6, 8, 12, 14 },
            { 0, 2, 4, 6, 8, 10, 12 },
            { 0, 2, 4, 7, 8, 10, 12, 14 },
            { 0, 2, 4, 6, 8, 10, 12, 14, 15 },
        };

        // Row order is part of the logic: the selector below names rows 0 and 6 directly and
        // scales its draw by seven, so adding, removing or moving a row means changing it too.
        const std::vector<std::vector<int>> kickRows {
            { 0, 6, 10 },
            { 0, 3, 8, 10 },
            { 0, 6, 8, 14 },
            { 0, 7, 10, 14 },
            { 0, 3, 10, 15 },
            { 0, 8, 10 },
            { 0, 6, 10, 14, 15 },
        };
        // clang-format on

        void shapeEastCoastHiHat (LaneTrack& track, const RapShaperCall& call)
        {
            const auto d = call.density;
            RapStepTableLane lane;
            lane.laneType = LaneType::HiHat;
            lane.rows = &hatRows;
            lane.boostScale = 8;
            // Scales the draw to a row index, so 0.45 gives 2, and the modulo keeps a product of 6
            // inside the table. The lambda holds call by reference, which is fine while the lane
            // is used within this function.
            lane.row = [&call, d] (int b)
            {
                auto t = (int) (6.0f * call.unit (b, 0, 1201)) % 6;

                // In thin patterns draws 2 to 5 all become row 2, leaving only rows without odd
                // steps. A dense last bar takes row 5 instead, which closes on 14 and 15.
                if (d < 0.36f)
                    t = std::min (t, 2);
                else if (d > 0.68f && b == call.lastBar)
                    t = 5;

                return t;
            };
            // Below 0.62 the odd hits, 7 in row 4 and 15 in row 5, are dropped after the row is
            // chosen.
            lane.skip = [d] (int, int v)
            { return v % 2 == 1 && d < 0.62f; };
            lane.base = [] (int v)
            { return rapIsAnyOf (v, { 0, 8 }) ? 26 : rapIsAnyOf (v, { 4, 12 }) ? 21
                                                 : v % 2 == 0                  ? 15
                                                                               : 7; };
            lane.jitterScale = 5;
            lane.jitterSalt = 1203;
            lane.velocityLo = call.record.hatVelocityMin;
            lane.velocityHi = call.record.hatVelocityMax;
            // Row 5 has nine hits, so at density 0.65 it fits the last bar but exceeds the cap of
            // 8 elsewhere. Step 15 then has the weakest position bonus in the row.
            lane.cap = 8 + (d > 0.68f ? 1 : 0);
            lane.lastCap = 8 + (d > 0.55f ? 1 : 0);
            rapShapeStepTableLane (track, call, lane);
        }

        void shapeEastCoastKick (LaneTrack& track, const RapShaperCall& call)
        {
            const auto d = call.density;
            RapStepTableLane lane;
            lane.laneType = LaneType::Kick;
            lane.rows = &kickRows;
            lane.boostScale = 10;
            // Sparse patterns stay on row 0 and skip the draw. Above 0.70 the last bar takes the
            // five-hit row 6, which the last-bar cap of 5 lets through whole.
            lane.row = [&call, d] (int b)
            {
                if (d < 0.34f)
                    return 0;

                const auto t = (int) (7.0f * call.unit (b, 0, 1211)) % 7;
                return d > 0.70f && b == call.lastBar ? 6 : t;
            };
            // Matters from density 0.34 up to 0.52, because row 0, used below that, has no step
            // 15. The last bar keeps the hit as a lead into the repeat.
            lane.skip = [&call, d] (int b, int v)
            { return v == 15 && d < 0.52f && b != call.lastBar; };
            lane.base = [] (int v)
            { return v == 0 ? 24 : rapIsAnyOf (v, { 8, 10 }) ? 18
                                                             : 10; };
            lane.velocityLo = call.record.kickVelocityMin;
            lane.velocityHi = call.record.kickVelocityMax;
            lane.cap = 4 + (d > 0.68f ? 1 : 0);
            lane.lastCap = 4 + (d > 0.5f ? 1 : 0);
            rapShapeStepTableLane (track, call, lane);
        }

        // The initializer is positional, so its values must stay in the order of the struct's
        // fields. The lambda turns a draw into a ghost step: 0.2 gives 11, 0.5 gives 3 and 0.8
        // gives 15, the same steps that the scoring and timing rules single out for the snare.
        void shapeEastCoastSnare (LaneTrack& track, const RapShaperCall& call)
        {
            // Boost, bases on 4 and 12, ghost chance (density, base, humanize, bounds, last-bar bonus),
            // ghost position, ghost velocity offset and spread, salts, fallback.
            const RapBackbeatSnare snare { 9, 13, 17, 0.16f, 0.10f, 0.08f, 0.08f, 0.28f, 0.26f, [] (float u)
                                           { return u < 0.34f ? 11 : (u < 0.58f ? 3 : 15); },
                                           4,
                                           9,
                                           1221,
                                           1223,
                                           true,
                                           6 };
            rapShapeBackbeatSnare (track, call, snare);
        }

        // Keeps a few late support notes in place and lets the rest go.
        void shapeEastCoastOtherLane (LaneTrack& track, const RapShaperCall& call)
        {
            const auto& r = call.record;
            const auto type = track.type;
            std::vector<NoteEvent> kept;

            // Iterates over copies, so the edits below reach the track only through kept.
            for (auto note : track.notes)
            {
                // Must come before the clap branch clears isGhost: the timing rule sees the flag
                // the note arrived with, and a ghost on 12 is timed differently from a full hit.
                note.microOffset = eastCoastMicroOffset (type, note, call.project, call.swingOffset);
                const auto s = rapStepInBar (note.step);
                // With 16 steps to a bar, step 44 lies in bar 2. The max puts notes with a
                // negative step into bar 0.
                const auto inLastBar = std::max (0, note.step / stepsPerBar) == call.lastBar;

                if (type == LaneType::ClapGhost && inLastBar && s == 12)
                {
                    note.isGhost = false;
                    // With a snare maximum of 82 or more, a velocity of 110 drops to 86 and is
                    // then held at 82, which keeps the clap below a loud snare.
                    note.velocity = rapClampInt (note.velocity - 24, r.ghostVelocityMin, std::min (r.snareVelocityMax, 82));
                }
                else if (type == LaneType::GhostKick && inLastBar && rapIsAnyOf (s, { 7, 11, 15 }))
                {
                    note.velocity = rapClampInt (note.velocity - 16, r.ghostVelocityMin, r.ghostVelocityMax);
                }
                else if (type == LaneType::Perc && rapIsAnyOf (s, { 7, 11, 15 }))
                {
                    // Unlike the two branches above, this one has no last-bar test, so percussion
                    // may survive in any bar.
                    note.velocity = rapClampInt (note.velocity - 14, r.percVelocityMin, r.percVelocityMax);
                }
                else
                {
                    // Open hat, ride, cymbal and 808 lanes match no branch, so each of their notes
                    // ends here and the lane comes out empty.
                    continue;
                }

                kept.push_back (note);
            }

            track.notes = std::move (kept);

            // The filter can leave ghost kicks on 7, 11 and 15 of the last bar, and the cap of 1
            // reduces them to one. All three steps carry the same bonus, so velocity separates
            // them.
            if (type == LaneType::ClapGhost || type == LaneType::GhostKick)
                capEastCoastNotesPerBar (track, call.bars, 0, 1);
            else if (type == LaneType::Perc)
                capEastCoastNotesPerBar (track, call.bars, 1, 2);
            else
                RapEngine::sortAndDedupeNotes (track.notes);
        }
    } // namespace

    void RapEngine::shapeEastCoast (PatternProject& project, const RapSubstyleProfile& record, const RapLaneTypes& touched) const
    {
        const RapShaperCall call (project, record, eastCoast);

        if (auto* track = rapShapeableLane (project, LaneType::HiHat, touched))
            shapeEastCoastHiHat (*track, call);

        if (auto* track = rapShapeableLane (project, LaneType::Kick, touched))
            shapeEastCoastKick (*track, call);

        if (auto* track = rapShapeableLane (project, LaneType::Snare, touched))
            shapeEastCoastSnare (*track, call);

        // Hats, kick and snare fall to the default because they were shaped above; lane types not
        // listed keep their notes.
        for (auto& track : project.tracks)
        {
            if (track.locked || touched.count (track.type) == 0)
                continue;

            switch (track.type)
            {
                case LaneType::ClapGhost:
                case LaneType::OpenHat:
                case LaneType::GhostKick:
                case LaneType::Ride:
                case LaneType::Cymbal:
                case LaneType::Perc:
                case LaneType::Sub808:
                    shapeEastCoastOtherLane (track, call);
                    break;
                default:
                    break;
            }
        }
    }
} // namespace dsg
