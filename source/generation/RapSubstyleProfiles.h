#pragma once

#include <juce_core/juce_core.h>

namespace dsg
{
    // The Rap engine's record of one substyle: swing, a few amounts and five velocity ranges.
    struct RapSubstyleProfile
    {
        juce::String name;
        int id = 0; // the rules of the passes are keyed by it; HardcoreRap carries 7
        float swingPercent = 54.0f;
        float supportAmount = 0.0f;
        float ghostSnareAmount = 0.0f;
        float accentPush = 0.0f;
        float rideAmount = 0.0f;
        float percAmount = 0.0f;
        float grooveLooseness = 0.0f;
        int kickVelocityMin = 1;
        int kickVelocityMax = 127;
        int snareVelocityMin = 1;
        int snareVelocityMax = 127;
        int hatVelocityMin = 1;
        int hatVelocityMax = 127;
        int ghostVelocityMin = 1;
        int ghostVelocityMax = 127;
        int percVelocityMin = 1;
        int percVelocityMax = 127;
    };

    // Density ranges per lane that the Rap passes interpolate, swing and velocity-jitter ranges and
    // the switches of the support-lane behaviours, for one substyle id.
    struct RapLaneShapeProfile
    {
        float swingRatioMin = 0.0f;
        float swingRatioMax = 0.0f;
        float velocityJitterMin = 0.0f;
        float velocityJitterMax = 0.0f;
        float kickDensityMin = 0.0f;
        float kickDensityMax = 0.0f;
        float hatDensityMin = 0.0f;
        float hatDensityMax = 0.0f;
        float kickGhostChanceMin = 0.0f;
        float kickGhostChanceMax = 0.0f;
        float snareGhostDensityMin = 0.0f;
        float snareGhostDensityMax = 0.0f;
        float openHatDensityMin = 0.0f;
        float openHatDensityMax = 0.0f;
        float percDensityMin = 0.0f;
        float percDensityMax = 0.0f;
        float sub808DensityMin = 0.0f;
        float sub808DensityMax = 0.0f;
        bool openHatFromHats = false;
        bool percFromReference = false;
        bool rideOff = false;
        bool cymbalOff = false;
        bool sub808Always = false;
        bool sub808Leaps = false;
        bool sub808Busy = false;
    };

    // The record at index 0..6 (EastCoast, WestCoast, DirtySouthClassic, GermanStreetRap, RussianRap,
    // RnBRap, HardcoreRap); any other index gives EastCoast. Built once on first use, thread-safe.
    const RapSubstyleProfile& rapSubstyleProfile (int index);

    // The lane-shape rules of a substyle id; ids without a row (6 included) get the common row.
    RapLaneShapeProfile rapLaneShapeProfile (int id);

    // The default lane role that Rap writes into an empty lane role; "lane" for HatFX, Sub808 and
    // any type outside 0..10.
    juce::String rapLaneRoleName (int laneType);
} // namespace dsg
