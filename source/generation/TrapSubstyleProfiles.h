#pragma once

#include "generation/BarRolePlan.h"
#include "generation/VelocityRange.h"

#include <juce_core/juce_core.h>

namespace dsg
{
    // The Trap engine's record of one substyle: densities, chances and velocity ranges that the lane
    // generators start from.
    struct TrapSubstyleProfile
    {
        juce::String name;
        int id = 0; // 0..5, equal to the row index
        float kickDensity = 0.0f;
        float hatDensity = 0.0f;
        float hatFxDensity = 0.0f;
        float openHatChance = 0.0f;
        float clapLayerChance = 0.0f;
        float ghostKickChance = 0.0f;
        float percChance = 0.0f;
        float sub808Emphasis = 0.0f;
        VelocityRange kickVelocity;
        VelocityRange snareVelocity;
        VelocityRange hatVelocity;
        VelocityRange sub808Velocity;
    };

    // Clamps, weights, flags and modes that shape the Trap lanes of one substyle id.
    struct TrapLaneShapeProfile
    {
        float hatDensityMin = 0.0f;
        float hatDensityMax = 0.0f;
        float hatFxDensityMin = 0.0f;
        float hatFxDensityMax = 0.0f;
        float ghostKickDensityLow = 0.0f;
        float ghostKickDensityHigh = 0.0f;
        float sub808AnchorWeight = 0.0f;
        float sub808LengthBias = 0.0f;
        float sub808SyncopationWeight = 0.0f;
        float sub808PickupWeight = 0.0f;
        float bouncePush = 0.0f;
        float bounceBase = 0.0f;
        bool hatFxFullChance = false;
        bool hatFxFollowsKick = false;
        bool openHatBoost = false;
        bool cymbalBoost = false;
        bool sub808LongTails = false;
        int sub808SlideLevel = 0; // 0, 1 or 2
        int hatGridMode = 0; // 0, 1 or 2
        int hatFxLevel = 0; // 0..3
    };

    // The row of index 0..5 (ATLClassic, DarkTrap, CloudTrap, RageTrap, MemphisTrap, LuxuryTrap); any
    // other index gives ATLClassic. Built once on first use, thread-safe.
    const TrapSubstyleProfile& trapSubstyleProfile (int index);

    // A fresh lane-shape record of a substyle id; ids outside 0..5 keep the common defaults.
    TrapLaneShapeProfile trapLaneShapeProfile (int id);

    // The bar roles of a Trap pattern of max (bars, 1) bars: each bar between the first and the last is
    // a variation bar with chance 0.22 + 0.24 * density.
    BarRolePlan buildTrapBarRolePlan (int bars, float density, RandomSource& rng);

    // The lane role text that a Trap generation writes; "trap_lane" for any type outside 0..10.
    juce::String trapLaneRoleTag (int laneType);
} // namespace dsg
