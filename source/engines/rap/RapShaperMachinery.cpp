/*
 * Builds drum lanes without a random generator: chance, jitter and ghost placement are hashed from
 * the seed, the bar and fixed salts, so a repeat call with the same inputs gives the same notes. A
 * RapShaperCall gathers the clamped settings of one call and holds project, record and family by
 * reference, so all three must outlive it. Each lane template empties its track, walks the bars,
 * writes through RapShaperCall::write, which adds the micro-offset and upserts by step, and
 * finishes with the per-bar cap. The cap comes last because it ranks whole bars.
 */
#include "engines/rap/RapShaperMachinery.h"

#include <algorithm>
#include <cmath>

namespace dsg
{
    namespace
    {
        std::uint32_t u32 (int value) noexcept { return static_cast<std::uint32_t> (value); }

        int roundHalfAway (float x) noexcept { return (int) std::lround (x); }

        int pitchOf (int laneType) { return laneDefaultNote (laneType, 36); }
    } // namespace

    float rapShaperUnitHash (std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t e) noexcept
    {
        auto x = a * 0x165667B1u + b * 0x27D4EB2Fu + c * 0x85EBCA77u + e * 0xC2B2AE3Du;
        x ^= x >> 13;
        x *= 0x4BF19F61u;
        x ^= x >> 16;
        // The low 24 bits fit a float exactly, so the largest result is 16777215 / 16777216 and 1
        // is never reached.
        return (float) (x & 0xFFFFFFu) * (1.0f / 16777216.0f);
    }

    int rapShaperJitter (std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t e, int w) noexcept
    {
        if (w <= 0)
            return 0;

        auto x = a * 0x9E3779B1u + b * 0x85EBCA77u + c * 0xC2B2AE3Du + e * 0x27D4EB2Fu;
        x ^= x >> 15;
        x *= 0x85EBCA77u;
        x ^= x >> 13;
        // Shifting the 2w + 1 remainders down by w centres them on zero: with w = 3, 0..6 becomes
        // -3..3. The early return keeps a negative w from turning into a huge unsigned modulus.
        return (int) (x % (2u * (std::uint32_t) w + 1u)) - w;
    }

    void upsertNoteAtStep (LaneTrack& track, int pitch, int step, int velocity, int microOffset, bool isGhost)
    {
        auto& notes = track.notes;
        const auto found = std::find_if (notes.begin(), notes.end(), [step] (const NoteEvent& n)
                                         { return n.step == step; });

        if (found == notes.end())
        {
            notes.push_back (makeNote (pitch, step, 1, velocity, microOffset, isGhost));
            return;
        }

        found->pitch = pitch;
        found->velocity = velocity;
        found->microOffset = microOffset;
        found->isGhost = isGhost;
        found->length = std::max (1, found->length);

        // The rewritten note may now repeat the step and pitch of a later one.
        const auto index = found - notes.begin();
        // The scan starts one past the rewritten note, because that note itself now has this step
        // and pitch and would be erased too.
        notes.erase (std::remove_if (notes.begin() + index + 1, notes.end(), [step, pitch] (const NoteEvent& n)
                                     { return n.step == step && n.pitch == pitch; }),
                     notes.end());
    }

    int rapShaperSwingOffset (const RapShaperSwingRow& row, float projectSwing, float recordSwing) noexcept
    {
        const auto mix = row.projectWeight * rapClamp (projectSwing, row.projectLo, row.projectHi) + row.recordWeight * rapClamp (recordSwing, row.recordLo, row.recordHi);
        // A mix of 50 is straight and gives 0; a mix of 54 gives 0.04 * 480 = 19.2, rounded to 19
        // ticks before the row's limits apply.
        return rapClampInt (roundHalfAway ((mix / 100.0f - 0.5f) * 480.0f), row.offsetLo, row.offsetHi);
    }

    int rapShaperMicroOffset (const RapShaperFamily& family, int laneType, const NoteEvent& note, const PatternProject& project, int swingOffset)
    {
        const auto& m = family.micro;
        const auto s = rapStepInBar (note.step);
        const auto hb = std::max (0, note.step / stepsPerBar);
        const auto h = rapClamp (project.settings.humanizeAmount, 0.0f, 1.0f);
        const auto t = rapClamp (project.settings.timingAmount, 0.0f, 1.0f);
        const auto w = rapClampInt (roundHalfAway (m.humanizeScale * h + m.timingScale * t) + m.windowBase, m.windowLo, m.windowHi);
        // The second jitter has half the window but at least 1, so it can still move a note by a
        // tick when the first window is 0.
        const auto w2 = std::max (1, w / 2);
        const auto seed = u32 (project.settings.seed);
        const auto j1 = rapShaperJitter (seed + m.seedSalt1, u32 (hb), u32 (s), u32 (laneType) + m.laneSalt1, w);
        const auto j2 = rapShaperJitter (seed + m.seedSalt2, u32 (hb), u32 (s), u32 (laneType) + m.laneSalt2, w2);
        return family.offsetRule (laneType, s, note.isGhost, j1, j2, swingOffset);
    }

    void rapShaperCapNotesPerBar (LaneTrack& track, int bars, int cap, int lastCap, RapNoteImportance importance)
    {
        const auto type = track.type;
        std::vector<NoteEvent> kept;
        std::vector<NoteEvent> bar;

        for (int b = 0; b < bars; ++b)
        {
            bar.clear();

            for (const auto& note : track.notes)
                if (note.step / stepsPerBar == b)
                    bar.push_back (note);

            // The most important notes come first and equal ranks go to the earlier step; the
            // stable sort leaves notes equal in both in their track order, so the cut below is
            // repeatable.
            std::stable_sort (bar.begin(), bar.end(), [type, importance] (const NoteEvent& x, const NoteEvent& y)
                              {
                                  const auto ix = importance (type, x);
                                  const auto iy = importance (type, y);

                                  if (ix != iy)
                                      return ix > iy;

                                  return x.step < y.step; });

            // With a single bar, bar 0 is also the last one, so lastCap applies and cap goes
            // unused. A cap of 0 or less empties the bar.
            const auto limit = std::min ((int) bar.size(), std::max (0, b == bars - 1 ? lastCap : cap));
            kept.insert (kept.end(), bar.begin(), bar.begin() + limit);
        }

        track.notes = std::move (kept);
        RapEngine::sortAndDedupeNotes (track.notes);
    }

    //==============================================================================
    RapShaperCall::RapShaperCall (const PatternProject& p, const RapSubstyleProfile& r, const RapShaperFamily& f)
        : project (p)
        , record (r)
        , family (f)
        , bars (std::max (1, p.settings.bars))
        , lastBar (bars - 1)
        , density (rapClamp (p.settings.densityAmount, 0.0f, 1.0f))
        , swingOffset (rapShaperSwingOffset (f.swing, p.settings.swingPercent, r.swingPercent))
    {
    }

    // Two decisions that share bar, c and salt get the same number, so a decision that should vary
    // on its own needs its own salt.
    float RapShaperCall::unit (int bar, int c, int salt) const noexcept
    {
        return rapShaperUnitHash (u32 (project.settings.seed), u32 (bar), u32 (c), u32 (salt));
    }

    int RapShaperCall::velocityBoost (int scale) const noexcept
    {
        return rapClampInt (roundHalfAway (project.settings.velocityAmount * (float) scale), 0, scale);
    }

    void RapShaperCall::write (LaneTrack& track, int laneType, int step, int velocity, bool isGhost, int swing, int microAdjust) const
    {
        const auto pitch = pitchOf (laneType);
        const auto provisional = makeNote (pitch, step, 1, velocity, 0, false);
        const auto micro = rapShaperMicroOffset (family, laneType, provisional, project, swing) + microAdjust;
        upsertNoteAtStep (track, pitch, step, velocity, micro, isGhost);
    }

    void RapShaperCall::cap (LaneTrack& track, int cap, int lastCap) const
    {
        rapShaperCapNotesPerBar (track, bars, cap, lastCap, family.importance);
    }

    LaneTrack* rapShapeableLane (PatternProject& project, int laneType, const RapLaneTypes& touched)
    {
        // Only the first track of the type is considered: if it is disabled or locked the result
        // is null, even when a second track of that type is free.
        auto* track = project.firstTrackOfType (laneType);
        return track != nullptr && track->enabled && ! track->locked && touched.count (laneType) != 0 ? track : nullptr;
    }

    //==============================================================================
    void rapShapeStepTableLane (LaneTrack& track, const RapShaperCall& call, const RapStepTableLane& lane)
    {
        track.notes.clear();
        const auto boost = call.velocityBoost (lane.boostScale);
        // The table needs at least one row; an index from row() outside it is clamped below to the
        // nearest row.
        const auto& rows = *lane.rows;

        for (int b = 0; b <= call.lastBar; ++b)
        {
            const auto t = rapClampInt (lane.row (b), 0, (int) rows.size() - 1);

            for (const auto v : rows[(size_t) t])
            {
                if (v < 0 || (lane.skip && lane.skip (b, v)))
                    continue;

                // The cast truncates, so a scale of 6 adds 0..5, and keying on the step gives each
                // step of the bar its own draw.
                const auto jitter = lane.jitterScale > 0 ? (int) ((float) lane.jitterScale * call.unit (b, v, lane.jitterSalt)) : 0;
                auto velocity = rapClampInt (lane.velocityLo + lane.base (v) + jitter + boost, lane.velocityLo, lane.velocityHi);
                auto ghost = false;

                if (lane.ghostOddCeiling > 0 && v % 2 == 1)
                {
                    ghost = true;
                    velocity = std::min (velocity, lane.ghostOddCeiling);
                }

                call.write (track, lane.laneType, b * stepsPerBar + v, velocity, ghost, call.swingOffset);
            }
        }

        // The caps of RapStepTableLane default to 0, which would empty the lane here, so a lane
        // description has to set both.
        call.cap (track, lane.cap, lane.lastCap);
    }

    void rapShapeBackbeatSnare (LaneTrack& track, const RapShaperCall& call, const RapBackbeatSnare& snare)
    {
        track.notes.clear();
        const auto& r = call.record;
        const auto boost = call.velocityBoost (snare.boostScale);
        const auto chance = rapClamp (snare.densityScale * call.density + snare.chanceBase + snare.humanizeScale * call.project.settings.humanizeAmount, snare.chanceLo, snare.chanceHi);
        int count = 0;

        for (int b = 0; b <= call.lastBar; ++b)
        {
            // The snare passes 0 instead of the call's swing, so the offset rule sees a straight
            // lane whatever the swing settings are.
            for (const auto& [offset, base] : { std::pair { 4, snare.base4 }, std::pair { 12, snare.base12 } })
                call.write (track, LaneType::Snare, b * stepsPerBar + offset, rapClampInt (r.snareVelocityMin + base + boost, r.snareVelocityMin, r.snareVelocityMax), false, 0);

            // One number decides both whether the bar gets a ghost and where it goes, so
            // ghostPosition only sees values below the chance that was met. With chance 0.3 and a
            // bonus of 0.2, a u of 0.4 passes in the last bar alone.
            const auto u = call.unit (b, 0, snare.chanceSalt);

            if (chance > u || (b == call.lastBar && chance + snare.lastBarBonus > u))
            {
                // ghostPosition must stay off steps 4 and 12, because a ghost written there would
                // replace the backbeat.
                const auto g = snare.ghostPosition (u);
                const auto velocity = rapClampInt (r.ghostVelocityMin + snare.ghostOffset + (int) ((float) snare.ghostSpread * call.unit (b, g, snare.velocitySalt)), r.ghostVelocityMin, r.ghostVelocityMax);
                call.write (track, LaneType::Snare, b * stepsPerBar + g, velocity, true, 0);
                ++count;
            }
        }

        // This is step 11 of the last bar: with two bars, 2 * 16 - 5 = 27. A one-bar pattern goes
        // without the fallback.
        if (snare.hasFallback && count == 0 && call.bars > 1)
            call.write (track, LaneType::Snare, call.bars * stepsPerBar - 5, rapClampInt (r.ghostVelocityMin + snare.fallbackOffset, r.ghostVelocityMin, r.ghostVelocityMax), true, 0);

        call.cap (track, 3, 3);
    }

    void rapShapeOneHitLane (LaneTrack& track, const RapShaperCall& call, const RapOneHitLane& lane)
    {
        track.notes.clear();

        for (int b = 0; b <= call.lastBar; ++b)
        {
            const auto last = b == call.lastBar;

            if (call.unit (b, lane.chanceKey, lane.chanceSalt) > (last ? lane.lastBarChance : lane.chance))
                continue;

            // The caller must set position, since rapOneHitLane leaves it empty and calling an
            // empty std::function throws.
            call.write (track, lane.laneType, b * stepsPerBar + lane.position (b), lane.velocity, lane.ghost, call.swingOffset, lane.microAdjust);

            // Reached only if the last bar's first hit played. If position() already returned 15,
            // this write replaces that hit instead of adding a second.
            if (last && lane.secondHit && call.density > lane.secondHitDensity)
                call.write (track, lane.laneType, b * stepsPerBar + 15, std::max (lane.velocityLo, lane.velocity - lane.secondHitDrop), lane.ghost, call.swingOffset, lane.microAdjust);
        }

        call.cap (track, lane.cap, lane.lastCap);
    }

    RapOneHitLane rapOneHitLane (int laneType, float chance, float lastBarChance, int chanceKey, int chanceSalt, int velocity)
    {
        RapOneHitLane lane;
        lane.laneType = laneType;
        lane.chance = chance;
        lane.lastBarChance = lastBarChance;
        lane.chanceKey = chanceKey;
        lane.chanceSalt = chanceSalt;
        lane.velocity = velocity;
        lane.cap = 1;
        lane.lastCap = 1;
        return lane;
    }

    RapOneHitLane rapWithSecondHit (RapOneHitLane lane, float density, int drop, int lo)
    {
        // Works on its own copy, so it can wrap the result of rapOneHitLane directly. lastCap has
        // to rise to 2 as well, or the cap would drop one of the two hits.
        lane.secondHit = true;
        lane.secondHitDensity = density;
        lane.secondHitDrop = drop;
        lane.velocityLo = lo;
        lane.lastCap = 2;
        return lane;
    }

    void rapShapeClapLayer (LaneTrack& track, const RapShaperCall& call, const RapClapLayer& clap)
    {
        track.notes.clear();
        const auto& r = call.record;

        for (int b = 0; b <= call.lastBar; ++b)
        {
            for (const auto& [step, offset] : { std::pair { 4, clap.offset4 }, std::pair { 12, clap.offset12 } })
            {
                if (step == 4 && clap.skipStepFour && clap.skipStepFour (b))
                    continue;

                // The floor is the ghost minimum, not the snare minimum, so a negative offset can
                // set the clap below the snare: 90 - 20 gives 70 if the ghost range starts no
                // higher.
                const auto velocity = rapClampInt (r.snareVelocityMin + offset, r.ghostVelocityMin, r.snareVelocityMax - clap.topDrop);
                call.write (track, LaneType::ClapGhost, b * stepsPerBar + step, velocity, false, call.swingOffset, 2);
            }
        }

        call.cap (track, 2, 2);
    }
} // namespace dsg
