#pragma once

#include "engines/rap/RapEngine.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

namespace dsg
{
    // What the four substyle shapers share. A shaper draws nothing from the operation's generator: its
    // decisions come from stateless hashes of (seed, bar, c, salt), so a shaped lane depends on the seed
    // and the settings only, never on the operation counters.

    // A unit float in [0, 1) from four keys, in wrapping unsigned arithmetic.
    float rapShaperUnitHash (std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t e) noexcept;

    // An integer in -w..w from four keys (unsigned modulo); 0 for a window of 0 or less.
    int rapShaperJitter (std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t e, int w) noexcept;

    // Rewrites the first note on the step (keeping its length, at least 1, its role and its flags) or
    // appends a fresh one; a later note with the same step and the new pitch is dropped.
    void upsertNoteAtStep (LaneTrack& track, int pitch, int step, int velocity, int microOffset, bool isGhost);

    // Position of a step inside its bar, 0..15 also for negative steps.
    inline int rapStepInBar (int step) noexcept
    {
        return ((step % stepsPerBar) + stepsPerBar) % stepsPerBar;
    }

    // Whether the step in the bar is one of the listed steps.
    inline bool rapIsAnyOf (int stepInBar, std::initializer_list<int> steps) noexcept
    {
        for (const auto s : steps)
            if (s == stepInBar)
                return true;

        return false;
    }

    // How a family mixes the project's and the record's swing into its offset S (ticks).
    struct RapShaperSwingRow
    {
        float projectWeight, projectLo, projectHi;
        float recordWeight, recordLo, recordHi;
        int offsetLo, offsetHi;
    };

    int rapShaperSwingOffset (const RapShaperSwingRow& row, float projectSwing, float recordSwing) noexcept;

    // The jitter window of a family's micro-offsets and the keys of its two jitters.
    struct RapShaperMicroRow
    {
        float humanizeScale, timingScale;
        int windowBase, windowLo, windowHi;
        std::uint32_t seedSalt1, laneSalt1, seedSalt2, laneSalt2;
    };

    // Ranks notes for the per-bar cap: velocity plus bonuses by lane type and step in the bar.
    using RapNoteImportance = int (*) (int laneType, const NoteEvent& note);

    // A family's offset by lane type and step in the bar, from the two jitters and S.
    using RapOffsetRule = int (*) (int laneType, int stepInBar, bool isGhost, int j1, int j2, int swingOffset);

    struct RapShaperFamily
    {
        RapShaperSwingRow swing;
        RapShaperMicroRow micro;
        RapNoteImportance importance;
        RapOffsetRule offsetRule;
    };

    // The family's micro-offset of a note (the jitter keys are the note's bar and step in the bar).
    int rapShaperMicroOffset (const RapShaperFamily& family, int laneType, const NoteEvent& note, const PatternProject& project, int swingOffset);

    // Keeps per bar 0..bars-1 the `cap` most important notes (`lastCap` in the last bar; ties: the
    // lower step), drops notes outside those bars, then sorts and de-duplicates.
    void rapShaperCapNotesPerBar (LaneTrack& track, int bars, int cap, int lastCap, RapNoteImportance importance);

    //==============================================================================
    // The quantities of one shaper call and the note writing they share.
    struct RapShaperCall
    {
        RapShaperCall (const PatternProject& project, const RapSubstyleProfile& record, const RapShaperFamily& family);

        const PatternProject& project;
        const RapSubstyleProfile& record;
        const RapShaperFamily& family;
        int bars; // B
        int lastBar; // L
        float density; // d
        int swingOffset; // S

        float unit (int bar, int c, int salt) const noexcept;

        // clamp (round (velocityAmount * scale), 0, scale).
        int velocityBoost (int scale) const noexcept;

        // Writes a note of the lane type (the provisional note is never a ghost while its offset is
        // worked out); `microAdjust` is added after the family's rule.
        void write (LaneTrack& track, int laneType, int step, int velocity, bool isGhost, int swing, int microAdjust = 0) const;

        void cap (LaneTrack& track, int cap, int lastCap) const;
    };

    // The first track of the type when a shaper may rewrite it: enabled, unlocked and touched.
    LaneTrack* rapShapeableLane (PatternProject& project, int laneType, const RapLaneTypes& touched);

    // Disables an 808 lane and empties its four note lists.
    void rapSwitchOffSub808Lane (LaneTrack& track);

    //==============================================================================
    // Lane templates.

    // A: one row of a step table per bar.
    struct RapStepTableLane
    {
        int laneType = LaneType::HiHat;
        const std::vector<std::vector<int>>* rows = nullptr;
        int boostScale = 0;
        std::function<int (int bar)> row;
        std::function<bool (int bar, int step)> skip; // may be empty: nothing is skipped
        int (*base) (int step) = nullptr;
        int jitterScale = 0; // 0: no jitter (kicks)
        int jitterSalt = 0;
        int velocityLo = 1, velocityHi = 127;
        int cap = 0, lastCap = 0;
        int ghostOddCeiling = 0; // above 0: odd steps become ghosts no louder than this
    };

    void rapShapeStepTableLane (LaneTrack& track, const RapShaperCall& call, const RapStepTableLane& lane);

    // B: backbeats on 4 and 12 and at most one ghost per bar.
    struct RapBackbeatSnare
    {
        int boostScale = 0;
        int base4 = 0, base12 = 0;
        float densityScale = 0.0f, chanceBase = 0.0f, humanizeScale = 0.0f, chanceLo = 0.0f, chanceHi = 0.0f, lastBarBonus = 0.0f;
        int (*ghostPosition) (float u) = nullptr;
        int ghostOffset = 0, ghostSpread = 0;
        int chanceSalt = 0, velocitySalt = 0;
        bool hasFallback = false;
        int fallbackOffset = 0;
    };

    void rapShapeBackbeatSnare (LaneTrack& track, const RapShaperCall& call, const RapBackbeatSnare& snare);

    // C: at most one hit per bar, optionally a second one at the end of the last bar.
    struct RapOneHitLane
    {
        int laneType = LaneType::OpenHat;
        bool ghost = false;
        float chance = 0.0f, lastBarChance = 0.0f;
        int chanceKey = 0, chanceSalt = 0;
        std::function<int (int bar)> position;
        int velocity = 0;
        int velocityLo = 1;
        int microAdjust = 0;
        bool secondHit = false;
        float secondHitDensity = 0.0f;
        int secondHitDrop = 0;
        int cap = 1, lastCap = 1;
    };

    void rapShapeOneHitLane (LaneTrack& track, const RapShaperCall& call, const RapOneHitLane& lane);

    // A one-hit lane with caps (1, 1) and no second hit; the position is the caller's.
    RapOneHitLane rapOneHitLane (int laneType, float chance, float lastBarChance, int chanceKey, int chanceSalt, int velocity);

    // Adds the last bar's second hit on step 15 (above the density, `drop` quieter, not below `lo`)
    // and lets the last bar keep both.
    RapOneHitLane rapWithSecondHit (RapOneHitLane lane, float density, int drop, int lo);

    // D: a clap under the backbeat; `skipStepFour` may be empty.
    struct RapClapLayer
    {
        int offset4 = 0, offset12 = 0;
        int topDrop = 0;
        std::function<bool (int bar)> skipStepFour;
    };

    void rapShapeClapLayer (LaneTrack& track, const RapShaperCall& call, const RapClapLayer& clap);
} // namespace dsg
