/*
 * Reshapes the lanes of a project into a dirty south pattern. shapeDirtySouthClassic builds one
 * RapShaperCall and passes it to a shaper for each lane that may be changed. Most shapers only
 * fill a descriptor with steps, chances, velocities and caps, and leave the writing to shared
 * rapShape functions. Two rule functions, one scoring notes and one giving timing offsets, travel
 * with the call through the dirtySouth family. Choices come from call.unit, keyed by bar, step and
 * salt, so each decision needs its own salt to stay independent.
 */
#include "engines/rap/RapShaperMachinery.h"

#include <algorithm>

namespace dsg
{
    namespace
    {
        // Scores a note for the per-bar cap by adding a bonus for its step to its velocity. The
        // bonuses are large so that position usually outweighs loudness. A hi-hat on step 8 at
        // velocity 70 scores 70 + 145 + 36 = 251, while one on step 7 at velocity 90 scores 118.
        // Lane types without a case are ranked by velocity alone.
        int dirtySouthNoteImportance (int laneType, const NoteEvent& note)
        {
            const auto s = rapStepInBar (note.step);
            auto value = note.velocity;

            switch (laneType)
            {
                case LaneType::HiHat:
                    // These tests are not exclusive, so steps 0 and 8 earn both the even-step
                    // bonus and the extra 36.
                    if (s % 2 == 0)
                        value += 145;
                    if (rapIsAnyOf (s, { 0, 8 }))
                        value += 36;
                    if (rapIsAnyOf (s, { 7, 11, 15 }))
                        value += 28;
                    break;
                case LaneType::OpenHat:
                    if (rapIsAnyOf (s, { 6, 14, 15 }))
                        value += 145;
                    break;
                case LaneType::Snare:
                    // A ghost on 4 or 12 matches neither branch and keeps only its velocity, so a
                    // real backbeat outranks it.
                    if (! note.isGhost && rapIsAnyOf (s, { 4, 12 }))
                        value += 285;
                    else if (rapIsAnyOf (s, { 3, 11, 15 }))
                        value += 75;
                    break;
                case LaneType::ClapGhost:
                    if (rapIsAnyOf (s, { 4, 12 }))
                        value += 245;
                    break;
                case LaneType::Kick:
                    if (s == 0)
                        value += 280;
                    else if (rapIsAnyOf (s, { 8, 10 }))
                        value += 170;
                    else if (rapIsAnyOf (s, { 3, 6, 14, 15 }))
                        value += 110;
                    break;
                // Both lanes favour the same odd steps, which lie between the main kick and snare
                // hits.
                case LaneType::GhostKick:
                case LaneType::Perc:
                    if (rapIsAnyOf (s, { 5, 7, 11, 13, 15 }))
                        value += 90;
                    break;
                case LaneType::Cymbal:
                    if (rapIsAnyOf (s, { 0, 15 }))
                        value += 120;
                    break;
                default:
                    break;
            }

            return value;
        }

        // Returns the timing offset for a note on step s of its bar. The first matching test wins,
        // so the order of the tests is part of the rule. Each result is clamped to a range of its
        // own, which bounds the offset whatever the inputs are.
        int dirtySouthOffsetRule (int laneType, int s, bool isGhost, int j1, int j2, int swing)
        {
            switch (laneType)
            {
                case LaneType::HiHat:
                    // The swing amount reaches only the off-eighths here. A j1 of 5 with a swing
                    // of 30 gives 35, and small sums are raised to 14.
                    if (rapIsAnyOf (s, { 2, 6, 10, 14 }))
                        return rapClampInt (j1 + swing, 14, 58);
                    if (s % 2 == 1)
                        return rapClampInt (j1 + 6, -6, 28);
                    if (rapIsAnyOf (s, { 4, 12 }))
                        return rapClampInt (j2 + 4, -2, 14);
                    // Only steps 0 and 8 get this far, and they stay closest to the grid.
                    return rapClampInt (j2 + 1, -6, 10);
                case LaneType::OpenHat:
                    // Open hats swing 2 further than the closed hats on the same steps, with a
                    // higher ceiling to match.
                    if (rapIsAnyOf (s, { 2, 6, 10, 14 }))
                        return rapClampInt (j1 + swing + 2, 18, 64);
                    return rapClampInt (j1 + 8, -2, 30);
                case LaneType::Snare:
                case LaneType::ClapGhost:
                    // Real backbeats always come out between 6 and 26. With j2 at 0, step 4 gets
                    // 11 and step 12 gets 15; with j2 at 12 they get 23 and 26, the second one
                    // clamped. Ghosts on these steps fall through to the general case below.
                    if (! isGhost && s == 4)
                        return rapClampInt (j2 + 11, 6, 26);
                    if (! isGhost && s == 12)
                        return rapClampInt (j2 + 15, 6, 26);
                    if (rapIsAnyOf (s, { 3, 11, 15 }))
                        return rapClampInt (j1 - 2, -12, 12);
                    return rapClampInt (j1 + 5, -6, 20);
                case LaneType::Kick:
                    if (s == 0)
                        return rapClampInt (j2 - 2, -10, 6);
                    if (rapIsAnyOf (s, { 8, 10 }))
                        return rapClampInt (j1 + 3, -6, 18);
                    // The weaker kick steps lean earlier than steps 8 and 10, by 6 for the same j1
                    // before clamping.
                    if (rapIsAnyOf (s, { 3, 6, 14, 15 }))
                        return rapClampInt (j1 - 3, -14, 12);
                    return rapClampInt (j1, -10, 16);
                case LaneType::Cymbal:
                    return rapClampInt (j2 + 2, -6, 12);
                case LaneType::Perc:
                    if (s % 2 == 1)
                        return rapClampInt (j1 + 4, -8, 22);
                    // Percussion takes half the swing, rounded down by integer division when it is
                    // positive. A swing of 41 with j1 at 3 gives 23.
                    if (rapIsAnyOf (s, { 2, 6, 10, 14 }))
                        return rapClampInt (swing / 2 + j1, 4, 34);
                    return rapClampInt (j2, -8, 12);
                // Lane types without a rule, such as GhostKick, stay at zero offset.
                default:
                    return 0;
            }
        }

        // The entries are matched by position, so two swapped numbers would still compile. The
        // last two hand this style's scoring and offset rules to the shared shaper code.
        const RapShaperFamily dirtySouth {
            { 0.5f, 51.0f, 59.0f, 0.5f, 53.0f, 58.0f, 14, 50 },
            { 5.0f, 4.0f, 2, 2, 10, 1501, 271, 1523, 283 },
            dirtySouthNoteImportance,
            dirtySouthOffsetRule,
        };

        void capDirtySouthNotesPerBar (LaneTrack& track, int bars, int cap, int lastCap)
        {
            rapShaperCapNotesPerBar (track, bars, cap, lastCap, dirtySouthNoteImportance);
        }

        // clang-format off
        const std::vector<std::vector<int>> hatRows {
            { 0, 2, 4, 6, 8, 10, 12, 14 },
            { 0, 2, 3, 4, 6, 8, 10, 12, 14 },
            { 0, 2, 4, 6, 7, 8, 10, 12, 14 },
            { 0, 2, 4, 6, 8, 9, 10, 12, 14 },
            { 0, 2, 4, 5, 6, 8, 10, 12, 14, 15 },
            { 0, 2, 4, 6, 8, 10, 11, 12, 14 },
            { 0, 2, 4, 6, 7, 8, 10, 12, 13, 14 },
            { 0, 2, 4, 6, 8, 10, 12, 13, 14, 15 },
        };

        // Must keep eight rows, because dirtySouthRow can return any index from 0 to 7. Row 0
        // serves low densities and row 7, the longest, serves a busy last bar. Every row starts on
        // step 0, so the downbeat is always offered.
        const std::vector<std::vector<int>> kickRows {
            { 0, 6, 8, 10 },
            { 0, 3, 8, 10, 14 },
            { 0, 6, 10, 14 },
            { 0, 3, 6, 8, 14 },
            { 0, 8, 10, 11, 15 },
            { 0, 6, 8, 10, 14, 15 },
            { 0, 3, 6, 10, 14, 15 },
            { 0, 6, 8, 10, 11, 14, 15 },
        };
        // clang-format on

        // Rows 0..7 by a hash, row 0 below density 0.34, the busiest row in the last bar above `busyLast`.
        std::function<int (int)> dirtySouthRow (const RapShaperCall& call, int salt, float busyLast)
        {
            // Holds the call by reference, so the returned function must not outlive it. The salt
            // and threshold are copied.
            return [&call, salt, busyLast] (int b)
            {
                const auto d = call.density;

                if (d < 0.34f)
                    return 0;

                // A unit value of 0.6 gives 4.8 and so row 4. The modulo turns a value of exactly
                // 1.0 into row 0 instead of an index past the table.
                const auto t = (int) (8.0f * call.unit (b, 0, salt)) % 8;
                return d > busyLast && b == call.lastBar ? 7 : t;
            };
        }

        // Takes its steps from hatRows, drops some by density and leaves the rest to the shared
        // table shaper.
        void shapeDirtySouthHiHat (LaneTrack& track, const RapShaperCall& call)
        {
            const auto d = call.density;
            RapStepTableLane lane;
            lane.laneType = LaneType::HiHat;
            lane.rows = &hatRows;
            lane.boostScale = 8;
            lane.row = dirtySouthRow (call, 1531, 0.68f);
            // Every hat row contains all eight even steps, so below density 0.46 the choice of row
            // makes no difference and a plain eighth pulse remains.
            lane.skip = [d] (int, int v)
            { return v % 2 == 1 && d < 0.46f; };
            // Accent ladder for the velocities: 25 on steps 0 and 8, 18 on 4 and 12, 14 on other
            // even steps and 6 on odd ones.
            lane.base = [] (int v)
            { return rapIsAnyOf (v, { 0, 8 }) ? 25 : rapIsAnyOf (v, { 4, 12 }) ? 18
                                                 : v % 2 == 0                  ? 14
                                                                               : 6; };
            lane.jitterScale = 5;
            lane.jitterSalt = 1533;
            lane.velocityLo = call.record.hatVelocityMin;
            lane.velocityHi = call.record.hatVelocityMax;
            // The two caps rise at different densities, so 0.55 gives 9 here and 10 for lastCap.
            // Some rows hold ten steps, and there the importance score decides what stays.
            lane.cap = 9 + (d > 0.58f ? 1 : 0);
            lane.lastCap = 9 + (d > 0.5f ? 1 : 0);
            lane.ghostOddCeiling = call.record.hatVelocityMin + 18;
            rapShapeStepTableLane (track, call, lane);
        }

        void shapeDirtySouthKick (LaneTrack& track, const RapShaperCall& call)
        {
            const auto d = call.density;
            RapStepTableLane lane;
            lane.laneType = LaneType::Kick;
            lane.rows = &kickRows;
            lane.boostScale = 10;
            // A salt different from the hi-hat's lets the two lanes pick their rows independently.
            lane.row = dirtySouthRow (call, 1541, 0.70f);
            // Step 15 needs density 0.44 or more, except in the last bar, where it may lead out of
            // the pattern.
            lane.skip = [&call, d] (int b, int v)
            { return v == 15 && d < 0.44f && b != call.lastBar; };
            lane.base = [] (int v)
            { return v == 0 ? 24 : rapIsAnyOf (v, { 8, 10 }) ? 18
                               : rapIsAnyOf (v, { 14, 15 })  ? 13
                                                             : 9; };
            lane.velocityLo = call.record.kickVelocityMin;
            lane.velocityHi = call.record.kickVelocityMax;
            // Rows hold up to seven steps, so this cap often bites. In the row 0, 6, 8, 10, 14, 15
            // at equal velocities, steps 0, 8 and 10 score above the rest.
            lane.cap = 4 + (d > 0.62f ? 1 : 0);
            lane.lastCap = 5 + (d > 0.5f ? 1 : 0);
            rapShapeStepTableLane (track, call, lane);
        }

        // The ghost goes to step 11 for a unit value below 0.42 and to step 3 otherwise. Both
        // steps come right before a backbeat and have their own entry in the scoring and offset
        // rules.
        void shapeDirtySouthSnare (LaneTrack& track, const RapShaperCall& call)
        {
            // Boost, bases on 4 and 12, ghost chance (density, base, humanize, bounds, last-bar bonus),
            // ghost position, ghost velocity offset and spread, salts, fallback.
            const RapBackbeatSnare snare { 8, 10, 14, 0.08f, 0.05f, 0.06f, 0.04f, 0.18f, 0.16f, [] (float u)
                                           { return u < 0.42f ? 11 : 3; },
                                           5,
                                           9,
                                           1551,
                                           1553,
                                           true,
                                           6 };
            rapShapeBackbeatSnare (track, call, snare);
        }

        void shapeDirtySouthClap (LaneTrack& track, const RapShaperCall& call)
        {
            // Only the fields that differ for this style are set, and the others keep their
            // default state.
            RapClapLayer clap;
            clap.offset4 = -8;
            clap.offset12 = -5;
            clap.topDrop = 6;
            rapShapeClapLayer (track, call, clap);
        }

        void shapeDirtySouthOpenHat (LaneTrack& track, const RapShaperCall& call)
        {
            const auto& r = call.record;
            const auto d = call.density;
            // Open hats may exceed the hat maximum by 10, but not pass 104. With a range of 60..95
            // and density 0.5 the result is 60 + 22 + 4 = 86, as the cast drops the fraction.
            const auto velocity = rapClampInt (r.hatVelocityMin + 22 + (int) (9.0f * d), r.hatVelocityMin, std::min (r.hatVelocityMax + 10, 104));
            auto lane = rapWithSecondHit (rapOneHitLane (LaneType::OpenHat, rapClamp (0.28f + 0.30f * d, 0.22f, 0.56f), 0.82f, 14, 1561, velocity), 0.54f, 9, r.hatVelocityMin);
            // Both candidate steps are the off-eighths that the offset rule swings and the score
            // favours, so changing them means changing those rules too.
            lane.position = [&call] (int b)
            { return call.unit (b, 6, 1563) < 0.48f ? 6 : 14; };
            rapShapeOneHitLane (track, call, lane);
        }

        void shapeDirtySouthPerc (LaneTrack& track, const RapShaperCall& call)
        {
            const auto& r = call.record;
            const auto d = call.density;
            const auto velocity = rapClampInt (r.percVelocityMin + 10 + (int) (7.0f * d), r.percVelocityMin, r.percVelocityMax);
            // The second chance is 0.18 above the first. Density 0.5 gives 0.33 and 0.51, and at
            // density 1 the second reaches its limit of 0.62.
            auto lane = rapWithSecondHit (rapOneHitLane (LaneType::Perc, rapClamp (0.22f + 0.22f * d, 0.16f, 0.62f), rapClamp (0.22f + 0.22f * d + 0.18f, 0.16f, 0.62f), 13, 1571, velocity),
                                          0.62f,
                                          6,
                                          r.percVelocityMin);
            // Both positions are odd, so they take the odd-step offset and earn the percussion
            // bonus.
            lane.position = [&call] (int b)
            { return call.unit (b, 5, 1573) < 0.45f ? 5 : 13; };
            rapShapeOneHitLane (track, call, lane);
        }

        // A crash may open the pattern and another may close it; nothing in a one-bar pattern.
        void shapeDirtySouthCymbal (LaneTrack& track, const RapShaperCall& call)
        {
            const auto& r = call.record;
            // Clearing comes before the early return, so a one-bar pattern also loses any cymbals
            // it had.
            track.notes.clear();

            if (call.bars == 1)
                return;

            if (call.unit (0, 0, 1581) < 0.22f)
                call.write (track, LaneType::Cymbal, 0, rapClampInt (r.snareVelocityMin - 18, 58, 96), false, call.swingOffset);

            // Targets the very last step, which is 63 for four bars of sixteen steps. The bar and
            // step given to call.unit name that same place.
            if (call.unit (call.lastBar, 15, 1583) < 0.44f)
                call.write (track, LaneType::Cymbal, call.bars * stepsPerBar - 1, rapClampInt (r.snareVelocityMin - 14, 62, 100), false, call.swingOffset);

            // One-bar patterns have already returned, so the two crashes lie in different bars and
            // both fit a limit of one per bar.
            capDirtySouthNotesPerBar (track, call.bars, 1, 1);
        }
    } // namespace

    // Empties the base lists along with the played ones, so enabling the lane again brings back no
    // old notes.
    void rapSwitchOffSub808Lane (LaneTrack& track)
    {
        track.enabled = false;
        track.notes.clear();
        track.baseNotes.clear();
        track.sub808Notes.clear();
        track.sub808BaseNotes.clear();
    }

    // Changes only the project, not the engine. The shapers borrow the call by reference, and it
    // lives until the end of this method, past the last of them.
    void RapEngine::shapeDirtySouthClassic (PatternProject& project, const RapSubstyleProfile& record, const RapLaneTypes& touched) const
    {
        const RapShaperCall call (project, record, dirtySouth);

        // A null result means the lane is not to be shaped, and its notes stay as they are. The
        // same holds for the lanes below.
        if (auto* track = rapShapeableLane (project, LaneType::HiHat, touched))
            shapeDirtySouthHiHat (*track, call);

        if (auto* track = rapShapeableLane (project, LaneType::Kick, touched))
            shapeDirtySouthKick (*track, call);

        if (auto* track = rapShapeableLane (project, LaneType::Snare, touched))
            shapeDirtySouthSnare (*track, call);

        if (auto* track = rapShapeableLane (project, LaneType::ClapGhost, touched))
            shapeDirtySouthClap (*track, call);

        if (auto* track = rapShapeableLane (project, LaneType::OpenHat, touched))
            shapeDirtySouthOpenHat (*track, call);

        if (auto* track = rapShapeableLane (project, LaneType::Perc, touched))
            shapeDirtySouthPerc (*track, call);

        if (auto* track = rapShapeableLane (project, LaneType::Cymbal, touched))
            shapeDirtySouthCymbal (*track, call);

        // Handles the lane types that have no shaper of their own. It does not go through
        // rapShapeableLane, so it has to test the lock and the touched set itself.
        for (auto& track : project.tracks)
        {
            if (track.locked || touched.count (track.type) == 0)
                continue;

            // Ride and hat effects have no part in this style, so their notes are removed while
            // the lanes stay enabled.
            if (track.type == LaneType::Ride || track.type == LaneType::HatFX)
                track.notes.clear();
            else if (track.type == LaneType::Sub808)
                rapSwitchOffSub808Lane (track);
            else if (track.type == LaneType::GhostKick)
                capDirtySouthNotesPerBar (track, call.bars, 1, 1);
        }
    }
} // namespace dsg
