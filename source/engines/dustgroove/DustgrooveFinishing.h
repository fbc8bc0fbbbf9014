#pragma once

#include "engines/dustgroove/DustgrooveEngine.h"

#include <cstdint>
#include <initializer_list>

namespace dsg
{
    //==============================================================================
    // The substyle finish that closes every Dustgroove operation. Every choice that looks random is a
    // stateless hash of the project seed, the bar, the 16th position and a fixed salt, so the finish
    // depends only on the project, the profile and the touched lane types, never on earlier draws.

    // A float in [0, 1) from seed, bar, position and salt (wrapping unsigned 32-bit arithmetic).
    float unitHash (std::uint32_t seed, int bar, int position, std::uint32_t salt) noexcept;

    // An int in 0..n-1 from a seed, bar, position and lane type, each already offset by its rule.
    int microDraw (std::uint32_t seed, int bar, int position, std::uint32_t laneType, int n) noexcept;

    // hi when v > hi, else lo when v < lo, else v (also when lo > hi).
    int finishClamp (int v, int lo, int hi) noexcept;

    // Bar of a step for the hashes, never below 0.
    int finishBar (int step) noexcept;

    // A set of 16th positions as bits, for the position tests of the rules.
    using PositionSet = std::uint32_t;

    constexpr PositionSet positionSet (std::initializer_list<int> positions) noexcept
    {
        PositionSet bits = 0;

        for (const auto p : positions)
            bits |= PositionSet (1) << p;

        return bits;
    }

    constexpr bool inPositionSet (PositionSet set, int position) noexcept
    {
        return position >= 0 && position < stepsPerBar && (set & (PositionSet (1) << position)) != 0;
    }

    constexpr PositionSet quarterPositions = positionSet ({ 0, 4, 8, 12 });
    constexpr PositionSet offEighthPositions = positionSet ({ 2, 6, 10, 14 });
    constexpr PositionSet eighthPositions = quarterPositions | offEighthPositions;
    constexpr PositionSet everyPosition = 0xFFFF;

    // Upsert by step: the first note on the step takes pitch, velocity, offset and ghost flag (and a
    // length of at least 1); otherwise a new one-step note is appended.
    void setNoteAtStep (LaneTrack& lane, int pitch, int step, int velocity, int microOffset, bool isGhost);

    // The note's velocity plus the substyle's bonus for its lane type and position; the ranking of
    // every per-bar cap of the shapers. Classic has no bonuses.
    int finishPositionScore (int substyleId, int laneType, const NoteEvent& note);

    // Per bar, keeps the perBar best-scored notes (lastBar in the last bar; equal scores keep the
    // earlier step), drops notes outside the bars, then sorts and de-duplicates the lane.
    void keepStrongestPerBar (LaneTrack& lane, int bars, int perBar, int lastBar, int substyleId);

    // Swing delay in ticks of LofiRap, RussianUnderground, DustgrooveGold and Dusty; 0 for the others.
    int finishSwingTicks (const PatternProject& project, const DustgrooveSubstyleProfile& profile);

    // Jazzy's swing delay: a tempo-dependent long-to-short ratio turned into the off-beat delay.
    int jazzySwingTicks (const PatternProject& project, const DustgrooveSubstyleProfile& profile);

    // The micro offset the substyle's timing rules give the note of a lane type; lane types above
    // Perc, and the rules marked to keep, return the note's own offset.
    int dustgrooveMicroOffset (int substyleId, int laneType, const NoteEvent& note, int swingTicks, std::uint32_t seed);

    //==============================================================================
    // The Classic steps.

    // Velocity plus a bonus for the downbeat and the syncopations Classic likes.
    int classicKickScore (const NoteEvent& note);

    void capClassicSnareGhosts (LaneTrack& snareLane, int bars);

    // Drops backbeat positions and the steps of the snare's plain hits, keeps one note per four bars.
    void capClassicCompanionLane (LaneTrack& lane, int bars, const LaneTrack* snareLane);

    // No kicks on the backbeats; the four best per bar (five in the last).
    void capClassicKicks (LaneTrack& kickLane, int bars);

    // Every eighth position without a note gets a hat.
    void fillClassicHatEighths (LaneTrack& hatLane, int bars, const DustgrooveSubstyleProfile& profile);

    //==============================================================================
    // The finishing shapers of the other substyles. Main lanes (the first track of a type) are
    // shaped when enabled, unlocked and touched; companion passes visit every unlocked track of a
    // touched, listed type.

    void shapeLofiRapLanes (PatternProject& project, const DustgrooveSubstyleProfile& profile, const DustgrooveLaneTypes& touched);
    void shapeRussianUndergroundLanes (PatternProject& project, const DustgrooveSubstyleProfile& profile, const DustgrooveLaneTypes& touched);
    void shapeDustgrooveGoldLanes (PatternProject& project, const DustgrooveSubstyleProfile& profile, const DustgrooveLaneTypes& touched);
    void shapeJazzyLanes (PatternProject& project, const DustgrooveSubstyleProfile& profile, const DustgrooveLaneTypes& touched);
    void shapeDustyLanes (PatternProject& project, const DustgrooveSubstyleProfile& profile, const DustgrooveLaneTypes& touched);

    //==============================================================================
    // The companion filter of the shapers: every note is re-timed by the substyle's rules, then kept
    // only on the listed positions (and, where asked, in the last bar), re-weighted, and capped per bar.
    struct FinishCompanionFilter
    {
        enum class Ghost
        {
            keep, // the flag stays
            offBackbeat, // ghost everywhere but on position 12
            always
        };

        int laneType = 0;
        bool removeAll = false;
        PositionSet keepPositions = everyPosition;
        bool lastBarOnly = false;
        int velocityDrop = 0;
        int velocityLo = 1, velocityHi = 127;
        Ghost ghost = Ghost::keep;
        int perBar = 0, lastBar = 0;
    };

    // Kept on the positions, re-weighted into lo..hi, capped per bar.
    FinishCompanionFilter finishCompanionFilter (int laneType, PositionSet positions, int velocityDrop, int lo, int hi, int perBar, int lastBar);

    // The companion pass: every unlocked track of a touched type that has a filter in the list.
    void filterFinishCompanions (PatternProject& project,
                                 const std::vector<FinishCompanionFilter>& filters,
                                 int substyleId,
                                 int swingTicks,
                                 const DustgrooveLaneTypes& touched);

    //==============================================================================
    // Lane selection shared by the shapers.

    // The first track of the type when it is enabled, unlocked and its type touched; else nullptr.
    LaneTrack* finishMainLane (PatternProject& project, int laneType, const DustgrooveLaneTypes& touched);

    // The first track of the type when it is unlocked and its type touched (enabled not tested).
    LaneTrack* finishUnlockedLane (PatternProject& project, int laneType, const DustgrooveLaneTypes& touched);
} // namespace dsg
