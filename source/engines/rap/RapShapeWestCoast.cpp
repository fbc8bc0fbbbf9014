/*
 * Reshapes a pattern's drum lanes into a laid-back West Coast groove with strongly swung offbeats,
 * late backbeats, syncopated kicks and an 808 that copies selected kicks. One RapShaperCall, built
 * from the project, the record and the westCoast family, is shared by the seven lane shapers. Hats
 * and kick go through row tables, snare and clap through backbeat helpers, and open hat and
 * percussion through one-hit lanes with a second hit. The 808 shaper reads the finished kick lane,
 * so the kick has to be shaped before it. Ride and cymbal lanes are emptied at the end.
 */
#include "engines/rap/RapShaperMachinery.h"

#include <algorithm>

namespace dsg
{
    namespace
    {
        // Velocity plus a position bonus, used to rank notes when a bar exceeds its cap. Clap hits
        // on 4 and 12 earn their bonus even as ghosts, whereas a snare there must be a full hit.
        int westCoastNoteImportance (int laneType, const NoteEvent& note)
        {
            const auto s = rapStepInBar (note.step);
            auto value = note.velocity;

            switch (laneType)
            {
                case LaneType::HiHat:
                    // Even steps gain at least 140, and 174 on 0, 4, 8 and 12. Steps 7 and 15 gain
                    // 30, so they outrank other odd fills of similar velocity but rarely an even
                    // hit.
                    if (s % 2 == 0)
                        value += 140;
                    if (rapIsAnyOf (s, { 0, 4, 8, 12 }))
                        value += 34;
                    if (rapIsAnyOf (s, { 7, 15 }))
                        value += 30;
                    break;
                case LaneType::OpenHat:
                    if (rapIsAnyOf (s, { 6, 14, 15 }))
                        value += 130;
                    break;
                case LaneType::Snare:
                    if (! note.isGhost && rapIsAnyOf (s, { 4, 12 }))
                        value += 270;
                    else if (rapIsAnyOf (s, { 3, 11, 15 }))
                        value += 80;
                    break;
                case LaneType::ClapGhost:
                    if (rapIsAnyOf (s, { 4, 12 }))
                        value += 220;
                    break;
                case LaneType::Kick:
                    if (s == 0)
                        value += 260;
                    else if (rapIsAnyOf (s, { 8, 10 }))
                        value += 150;
                    else if (rapIsAnyOf (s, { 5, 7, 13, 15 }))
                        value += 105;
                    break;
                case LaneType::Perc:
                    if (rapIsAnyOf (s, { 7, 11, 13, 15 }))
                        value += 90;
                    break;
                case LaneType::Sub808:
                    // The 808 shaper writes these three steps alone, so there the bonus is the
                    // same for each note.
                    if (rapIsAnyOf (s, { 0, 8, 10 }))
                        value += 180;
                    break;
                default:
                    break;
            }

            return value;
        }

        // Picks a jitter value, adds the lean for lane and step and clamps it. An offbeat hat with
        // j1 = 4 and swing = 40 moves by 44; with j1 = 0 and swing = 10 it is raised to 18, so
        // these offbeats keep a clear delay even at low swing.
        int westCoastOffsetRule (int laneType, int s, bool isGhost, int j1, int j2, int swing)
        {
            switch (laneType)
            {
                case LaneType::HiHat:
                    if (rapIsAnyOf (s, { 2, 6, 10, 14 }))
                        return rapClampInt (j1 + swing, 18, 66);
                    if (s % 2 == 1)
                        return rapClampInt (j1 + 8, -4, 28);
                    if (rapIsAnyOf (s, { 4, 12 }))
                        return rapClampInt (j2 + 6, 0, 16);
                    return rapClampInt (j2 + 2, -5, 12);
                case LaneType::OpenHat:
                    // Offbeat open hats sit 4 units later than closed hats given the same jitter
                    // and swing, with a window that is 6 higher at both ends.
                    if (rapIsAnyOf (s, { 2, 6, 10, 14 }))
                        return rapClampInt (j1 + swing + 4, 24, 72);
                    return rapClampInt (j1 + 12, 0, 34);
                case LaneType::Snare:
                case LaneType::ClapGhost:
                    // With no jitter the backbeats land 12 and 16 units late. The lower bound of 7
                    // means jitter can never pull them onto or ahead of the grid.
                    if (! isGhost && s == 4)
                        return rapClampInt (j2 + 12, 7, 26);
                    if (! isGhost && s == 12)
                        return rapClampInt (j2 + 16, 7, 26);
                    if (rapIsAnyOf (s, { 3, 11, 15 }))
                        return rapClampInt (j1 - 3, -14, 10);
                    return rapClampInt (j1 + 5, -6, 20);
                case LaneType::Kick:
                    if (s == 0)
                        return rapClampInt (j2 - 1, -8, 8);
                    // The kicks on 5, 7, 13 and 15 lean early while 8 and 10 lean late, so a pair
                    // such as 7 and 8 is spread apart.
                    if (rapIsAnyOf (s, { 5, 7, 13, 15 }))
                        return rapClampInt (j1 - 3, -14, 10);
                    if (rapIsAnyOf (s, { 8, 10 }))
                        return rapClampInt (j1 + 5, -4, 20);
                    return rapClampInt (j1 + 2, -9, 18);
                case LaneType::Perc:
                    if (rapIsAnyOf (s, { 2, 6, 10, 14 }))
                        return rapClampInt (swing / 2 + 4 + j1, 8, 38);
                    return rapClampInt (j1 + 3, -8, 20);
                case LaneType::Sub808:
                    // Uses the calmer-windowed j2 branch for each step, so 808 notes get one rule
                    // wherever they fall.
                    return rapClampInt (j2 + 1, -6, 12);
                default:
                    return 0;
            }
        }

        // Groups the numeric settings with the two functions above, so the helpers reached through
        // the call and the wrappers below agree on ranking and timing.
        const RapShaperFamily westCoast {
            { 0.46f, 52.0f, 61.0f, 0.54f, 54.0f, 60.0f, 18, 58 },
            { 6.0f, 4.0f, 2, 2, 10, 1301, 241, 1327, 257 },
            westCoastNoteImportance,
            westCoastOffsetRule,
        };

        void capWestCoastNotesPerBar (LaneTrack& track, int bars, int cap, int lastCap)
        {
            rapShaperCapNotesPerBar (track, bars, cap, lastCap, westCoastNoteImportance);
        }

        // The 808 shaper writes its notes itself instead of going through a lane helper, so it
        // needs this direct way to the family's timing rule.
        int westCoastMicroOffset (int laneType, const NoteEvent& note, const PatternProject& project, int swing)
        {
            return rapShaperMicroOffset (westCoast, laneType, note, project, swing);
        }

        // clang-format off
        const std::vector<std::vector<int>> hatRows {
            { 0, 2, 4, 6, 8, 10, 12, 14 },
            { 0, 2, 4, 6, 7, 8, 10, 12, 14 },
            { 0, 2, 4, 6, 8, 10, 12, 14, 15 },
            { 0, 2, 4, 6, 8, 10, 12, 13, 14 },
            { 0, 2, 4, 5, 6, 8, 10, 12, 14 },
            { 0, 2, 4, 6, 8, 10, 11, 12, 14, 15 },
            { 0, 2, 4, 6, 7, 8, 10, 12, 14, 15 },
        };

        // Step 0 opens each row, so a bar has a downbeat kick before any capping. The selector
        // names rows 0 and 6, the latter being the fullest with six hits.
        const std::vector<std::vector<int>> kickRows {
            { 0, 5, 8, 13 },
            { 0, 5, 8, 10, 15 },
            { 0, 7, 10, 13 },
            { 0, 5, 8, 10 },
            { 0, 3, 8, 13, 15 },
            { 0, 5, 10, 15 },
            { 0, 5, 8, 10, 13, 15 },
        };
        // clang-format on

        void shapeWestCoastHiHat (LaneTrack& track, const RapShaperCall& call)
        {
            const auto d = call.density;
            RapStepTableLane lane;
            lane.laneType = LaneType::HiHat;
            lane.rows = &hatRows;
            lane.boostScale = 7;
            lane.row = [&call, d] (int b)
            {
                auto t = (int) (7.0f * call.unit (b, 0, 1331)) % 7;

                // Thin patterns use the plain eighths of row 0. In a dense last bar a second draw
                // chooses between the two ten-hit rows: 0.3 gives row 5 and 0.7 gives row 6. There
                // is no modulo here, so the index relies on that draw staying below 1.
                if (d < 0.34f)
                    t = 0;
                else if (d > 0.68f && b == call.lastBar)
                    t = 5 + (int) (2.0f * call.unit (b, 15, 1333));

                return t;
            };
            // Rows 1 to 6 are the eight even steps plus one or two odd ones, so below 0.48 each of
            // them plays the same hits as row 0.
            lane.skip = [d] (int, int v)
            { return v % 2 == 1 && d < 0.48f; };
            // Base value by metric weight: 24 on 0 and 8, 19 on 4 and 12, 14 on the offbeats and 7
            // on odd fills.
            lane.base = [] (int v)
            { return rapIsAnyOf (v, { 0, 8 }) ? 24 : rapIsAnyOf (v, { 4, 12 }) ? 19
                                                 : v % 2 == 0                  ? 14
                                                                               : 7; };
            lane.jitterScale = 5;
            lane.jitterSalt = 1335;
            lane.velocityLo = call.record.hatVelocityMin;
            lane.velocityHi = call.record.hatVelocityMax;
            // At density 0.55 an ordinary bar keeps 8 hits and the last bar 10, enough for rows 5
            // and 6 in full. A nine-hit row in an ordinary bar needs a density above 0.60 to stay
            // whole.
            lane.cap = 8 + (d > 0.60f ? 1 : 0);
            lane.lastCap = 9 + (d > 0.52f ? 1 : 0);
            rapShapeStepTableLane (track, call, lane);
        }

        void shapeWestCoastKick (LaneTrack& track, const RapShaperCall& call)
        {
            const auto d = call.density;
            RapStepTableLane lane;
            lane.laneType = LaneType::Kick;
            lane.rows = &kickRows;
            lane.boostScale = 8;
            // Below 0.34 each bar repeats row 0, with kicks on 0, 5, 8 and 13. Above 0.70 the last
            // bar takes row 6, whatever was drawn.
            lane.row = [&call, d] (int b)
            {
                if (d < 0.34f)
                    return 0;

                const auto t = (int) (7.0f * call.unit (b, 0, 1341)) % 7;
                return d > 0.70f && b == call.lastBar ? 6 : t;
            };
            // Has an effect only from density 0.34 up to 0.42, since row 0 has no step 15 to drop.
            lane.skip = [&call, d] (int b, int v)
            { return v == 15 && d < 0.42f && b != call.lastBar; };
            lane.base = [] (int v)
            { return v == 0 ? 21 : rapIsAnyOf (v, { 8, 10 }) ? 15
                                                             : 8; };
            lane.velocityLo = call.record.kickVelocityMin;
            lane.velocityHi = call.record.kickVelocityMax;
            // Row 6 has six kicks and fits the last bar once density passes 0.48, but an ordinary
            // bar keeps at most five, so a draw of row 6 there loses at least one.
            lane.cap = 4 + (d > 0.64f ? 1 : 0);
            lane.lastCap = 5 + (d > 0.48f ? 1 : 0);
            rapShapeStepTableLane (track, call, lane);
        }

        // The ghost step comes from a draw: 0.3 gives 11, 0.5 gives 3 and 0.7 gives 15, the pickup
        // steps that the timing rule pulls early. That sets them against the late backbeats. The
        // fields are positional, so keep their order.
        void shapeWestCoastSnare (LaneTrack& track, const RapShaperCall& call)
        {
            // Boost, bases on 4 and 12, ghost chance (density, base, humanize, bounds, last-bar bonus),
            // ghost position, ghost velocity offset and spread, salts, fallback.
            const RapBackbeatSnare snare { 7, 10, 14, 0.12f, 0.08f, 0.10f, 0.08f, 0.26f, 0.20f, [] (float u)
                                           { return u < 0.34f ? 11 : (u < 0.62f ? 3 : 15); },
                                           5,
                                           10,
                                           1351,
                                           1353,
                                           true,
                                           7 };
            rapShapeBackbeatSnare (track, call, snare);
        }

        void shapeWestCoastClap (LaneTrack& track, const RapShaperCall& call)
        {
            RapClapLayer clap;
            clap.offset4 = -14;
            clap.offset12 = -11;
            clap.topDrop = 10;
            // True when the bar's draw is below 0.18, so a draw of 0.10 skips the clap on 4. Step
            // 12 has no such test.
            clap.skipStepFour = [&call] (int b)
            { return call.unit (b, 4, 1361) < 0.18f; };
            rapShapeClapLayer (track, call, clap);
        }

        void shapeWestCoastOpenHat (LaneTrack& track, const RapShaperCall& call)
        {
            const auto& r = call.record;
            const auto d = call.density;
            // The upper limit may exceed the record's hat maximum by 8 so that the open hat can
            // stand out, but never passes 96. At density 0.5 the value before clamping is the hat
            // minimum plus 24.
            const auto velocity = rapClampInt (r.hatVelocityMin + 20 + (int) (8.0f * d), r.hatVelocityMin, std::min (r.hatVelocityMax + 8, 96));
            // The first density-based value is 0.36 at density 0.5, while the second stays at 0.72
            // whatever the density. The wrapper then adds the settings for a second hit, with the
            // hat minimum as its last argument.
            auto lane = rapWithSecondHit (rapOneHitLane (LaneType::OpenHat, rapClamp (0.22f + 0.28f * d, 0.18f, 0.48f), 0.72f, 14, 1371, velocity), 0.55f, 8, r.hatVelocityMin);
            lane.position = [&call] (int b)
            { return call.unit (b, 6, 1373) < 0.42f ? 6 : 14; };
            rapShapeOneHitLane (track, call, lane);
        }

        void shapeWestCoastPerc (LaneTrack& track, const RapShaperCall& call)
        {
            const auto& r = call.record;
            const auto d = call.density;
            const auto velocity = rapClampInt (r.percVelocityMin + 9 + (int) (7.0f * d), r.percVelocityMin, r.percVelocityMax);
            // At density 0.5 the two values are 0.30 and 0.48, the 0.18 between them being the
            // fixed extra in the second.
            auto lane = rapWithSecondHit (rapOneHitLane (LaneType::Perc, rapClamp (0.18f + 0.24f * d, 0.14f, 0.62f), rapClamp (0.18f + 0.24f * d + 0.18f, 0.14f, 0.62f), 13, 1381, velocity),
                                          0.62f,
                                          6,
                                          r.percVelocityMin);
            // Draws below 0.52 choose 13 and the rest 7, so the two halves of the bar are nearly
            // balanced.
            lane.position = [&call] (int b)
            { return call.unit (b, 5, 1383) < 0.52f ? 13 : 7; };
            rapShapeOneHitLane (track, call, lane);
        }

        // The 808 follows the kicks on 0, 8 and 10, a whole step down under the kick on 10.
        void shapeWestCoastSub808 (LaneTrack& track, const RapShaperCall& call, const LaneTrack* kick)
        {
            const auto& settings = call.project.settings;
            // A keyRoot of 9 gives pitch 45, and 43 for the kick on 10. The clamp comes before
            // that drop of two semitones, so the lowest pitch this can write is 22.
            const auto root = rapClampInt (settings.keyRoot + 36, 24, 84);
            // Cleared before the null check, so a project without a kick lane ends up with a
            // silent 808 rather than its old notes.
            track.notes.clear();

            if (kick == nullptr)
                return;

            // One level for the whole lane: a kick minimum of 90 and a velocityAmount of 0.5 give
            // 90 + 5 - 16 = 79. It does not follow the velocities of single kicks.
            const auto velocity = rapClampInt (call.record.kickVelocityMin + (int) (10.0f * settings.velocityAmount) - 16, 58, 94);

            for (const auto& note : kick->notes)
            {
                const auto s = rapStepInBar (note.step);

                if (! rapIsAnyOf (s, { 0, 8, 10 }))
                    continue;

                const auto pitch = s == 10 ? root - 2 : root;
                // The temporary note only carries the step and flags into the timing rule. The
                // shift is worked out for the 808 and not copied from the kick, so the two can
                // differ slightly.
                const auto micro = westCoastMicroOffset (LaneType::Sub808, makeNote (pitch, note.step, 1, velocity, 0, false), call.project, call.swingOffset);
                upsertNoteAtStep (track, pitch, note.step, velocity, micro, false);
            }

            // A bar with kicks on 0, 8 and 10 yields three notes and keeps two. Their velocity and
            // bonus are equal, so the score does not separate them and the helper's handling of
            // ties decides.
            capWestCoastNotesPerBar (track, call.bars, 2, 2);
        }
    } // namespace

    void RapEngine::shapeWestCoast (PatternProject& project, const RapSubstyleProfile& record, const RapLaneTypes& touched) const
    {
        const RapShaperCall call (project, record, westCoast);

        if (auto* track = rapShapeableLane (project, LaneType::HiHat, touched))
            shapeWestCoastHiHat (*track, call);

        if (auto* track = rapShapeableLane (project, LaneType::Kick, touched))
            shapeWestCoastKick (*track, call);

        if (auto* track = rapShapeableLane (project, LaneType::Snare, touched))
            shapeWestCoastSnare (*track, call);

        if (auto* track = rapShapeableLane (project, LaneType::ClapGhost, touched))
            shapeWestCoastClap (*track, call);

        if (auto* track = rapShapeableLane (project, LaneType::OpenHat, touched))
            shapeWestCoastOpenHat (*track, call);

        if (auto* track = rapShapeableLane (project, LaneType::Perc, touched))
            shapeWestCoastPerc (*track, call);

        // The kick lane is looked up without regard to touched, so a kick that was not reshaped in
        // this run still drives the 808 with the notes it has.
        if (auto* track = rapShapeableLane (project, LaneType::Sub808, touched))
            shapeWestCoastSub808 (*track, call, project.firstTrackOfType (LaneType::Kick));

        // Lane types with no branch in this method, such as GhostKick, keep their notes.
        for (auto& track : project.tracks)
            if (! track.locked && touched.count (track.type) != 0 && (track.type == LaneType::Ride || track.type == LaneType::Cymbal))
                track.notes.clear();
    }
} // namespace dsg
