#pragma once

#include "engines/trap/TrapEngine.h"

#include <array>
#include <optional>
#include <vector>

namespace dsg
{
    //==============================================================================
    // The hat-effects lane of a Trap pattern: short figures of fast hi-hat hits.

    // Event kinds; tier 0 figures are light, tier 2 ones heavy and replace the hi-hats under them.
    enum TrapHatFxKind : int
    {
        trapFxPickup32 = 0,
        trapFxRoll32,
        trapFxRoll64,
        trapFxFlam,
        trapFxTriple64,
        trapFxBurst64,
        trapFxTripletRoll,
        trapFxTripletAccent,
        trapFxSpeedUp,
        trapFxFade,
        trapFxEndingFill,
        trapFxSnareLeadIn,
        trapFxKickAnswer,
        trapFxAccentDouble,
        trapFxKindCount
    };

    // Where an event may start.
    enum TrapHatFxSlotType : int
    {
        trapSlotBarEnd = 0, // step 14 of every bar
        trapSlotMidBar, // step 7 of every bar
        trapSlotBeforeSnare, // one step before a snare hit
        trapSlotAfterKick, // half a step after an off-beat kick
        trapSlotEndingBarLastStep, // step 15 of the ending bar
        trapSlotVariationBarEnd, // step 14 of a variation bar
        trapSlotTypeCount
    };

    // Per-substyle kind weights, tier caps and slot switches.
    struct TrapHatFxProfile
    {
        std::array<int, trapFxKindCount> kindWeights {}; // 0 or less excludes the kind
        int maxTier0PerBar = 1;
        int maxTier1PerBar = 1;
        int maxTier2PerBar = 1;
        int maxTier2PerBarPair = 2; // tier 2 is no longer offered in a bar pair holding this many
        std::array<bool, trapSlotTypeCount> slotEnabled {};
    };

    struct TrapHatFxHit
    {
        int offsetTicks = 0; // after the slot tick
        int velocity = 0;
        bool replacesHat = false;
    };

    // One hit figure of a kind.
    struct TrapHatFxPattern
    {
        int id = 0;
        int kind = trapFxPickup32;
        int tier = 0;
        std::vector<int> allowedSlots;
        std::vector<TrapHatFxHit> hits;
    };

    struct TrapHatFxSlot
    {
        int tick = 0;
        int bar = 0;
        int type = trapSlotBarEnd;
        float weight = 0.0f; // the slot type's base weight
    };

    // The lanes around a slot that steer the kind of event placed there.
    struct TrapHatFxContext
    {
        int hatCount = 0; // hi-hats within 240 ticks
        bool openHatAccent = false;
        bool kickAccent = false;
        bool sub808Accent = false;
        bool recentTier2 = false; // a heavy event placed less than 480 ticks before
        float barRoleWeight = 0.2f;
    };

    // 0, 1 or 2; 1 for any value outside the kinds.
    int trapHatFxKindTier (int kind) noexcept;

    // Whether the slot type allows the kind, for the substyle.
    bool trapHatFxSlotAllows (int slotType, int kind, int substyleId) noexcept;

    // The record of substyle id 0..4; any other id gets the LuxuryTrap record.
    TrapHatFxProfile trapHatFxProfile (int substyleId);

    // The 32 hit figures, built once and shared read-only.
    const std::vector<TrapHatFxPattern>& trapHatFxPatterns();

    // The weight of a figure for a substyle in the figure draw (1.0 where the substyle has no taste).
    float trapHatFxPatternPreference (int substyleId, int patternId) noexcept;

    // The slot list sorted by tick (higher weight first on a tick), without near repeats of a slot.
    std::vector<TrapHatFxSlot> buildTrapHatFxSlots (const LaneTrack* kick, const LaneTrack* snare, const BarRolePlan& plan, int barCount, bool followKick);

    // The slot gate: switched off slot types are closed; a few substyles open some types by chance.
    bool trapHatFxSlotOpen (const TrapHatFxProfile& fxProfile, int substyleId, int slotType, RandomSource& rng);

    float scoreTrapHatFxSlot (const TrapHatFxSlot& slot,
                              int substyleId,
                              int barRole,
                              const LaneTrack* hiHat,
                              const LaneTrack* openHat,
                              const LaneTrack* kick,
                              const LaneTrack* sub808);

    // How much events swell over the pattern: 0.62..1.32.
    float trapHatFxBarCurve (int bar, int barCount, int barRole, int substyleId) noexcept;

    // A kind of tier at most `tierLimit` that the slot allows, by weighted draw; none when no kind is left.
    std::optional<int> chooseTrapHatFxKind (int substyleId, int slotType, int tierLimit, const TrapHatFxContext& context, const TrapHatFxProfile& fxProfile, RandomSource& rng);

    // A figure of the kind that the slot type allows, by the substyle's preferences; none when no figure fits.
    const TrapHatFxPattern* chooseTrapHatFxPattern (int kind, int substyleId, int slotType, RandomSource& rng);

    // Rewrites the hat-effects notes and may remove hi-hats under heavy figures (only when
    // `hiHatWritable`). Kick, snare, open hat and 808 may be null.
    void generateTrapHatFxLane (LaneTrack& hatFx,
                                LaneTrack& hiHat,
                                bool hiHatWritable,
                                const LaneTrack* kick,
                                const LaneTrack* snare,
                                const LaneTrack* openHat,
                                const LaneTrack* sub808,
                                const TrapSubstyleProfile& profile,
                                float density,
                                const BarRolePlan& plan,
                                RandomSource& rng);
} // namespace dsg
