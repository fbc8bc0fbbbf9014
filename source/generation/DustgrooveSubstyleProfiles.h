#pragma once

#include "generation/VelocityRange.h"
#include "model/StyleControls.h"

#include <juce_core/juce_core.h>

#include <array>

namespace dsg
{
    // The Dustgroove engine's own numbers for one substyle: swing, lane densities and accents,
    // energies, groove-mode weights, micro-timing spreads, velocity ranges and lane activations.
    struct DustgrooveSubstyleProfile
    {
        juce::String name;
        int id = 0; // tested by every pass that varies by substyle: 0, 1, 2, 5, 6, 7
        float swingPercent = 57.0f;

        float kickDensity = 0.0f;
        float hatLaneDensity = 0.0f;
        float ghostKickDensity = 0.0f;
        float openHatDensity = 0.0f;
        float percussionDensity = 0.0f;

        float ghostKickBias = 0.0f;
        float openHatAccentScale = 0.0f;
        float percAccentScale = 0.0f;
        float clapLayerScale = 0.0f;
        float snareGhostBias = 0.0f;

        float baseEnergy = 0.0f;
        int tempoReference = 90;
        float busyEnergy = 0.0f;
        std::array<float, 3> grooveModeWeights {};

        int clapMicroMax = 0;
        int kickMicroSpread = 0;
        int hatMicroSpread = 0;
        int accentMicroSpread = 0;

        VelocityRange kickVelocity;
        VelocityRange snareVelocity;
        VelocityRange clapVelocity;
        VelocityRange hatVelocity;
        VelocityRange openHatVelocity;
        VelocityRange percVelocity;
        VelocityRange ghostVelocity;

        float swingFeelOffset = 0.0f;

        float ghostKickActivation = 0.0f;
        float openHatActivation = 0.0f;
        float percActivation = 0.0f;
        float rideActivation = 0.0f;
        float clapGhostActivation = 0.0f;
        float cymbalActivation = 0.0f;
    };

    // Ids of the Dustgroove substyles (they differ from the table index for the last three).
    enum DustgrooveSubstyleId
    {
        dustgrooveClassicId = 0,
        dustgrooveDustyId = 1,
        dustgrooveJazzyId = 2,
        dustgrooveGoldId = 5,
        dustgrooveRussianUndergroundId = 6,
        dustgrooveLofiRapId = 7
    };

    // The record of table index 0..5 (Classic, Dusty, Jazzy, DustgrooveGold, RussianUnderground,
    // LofiRap); any other index gives Classic. Built once on first use, thread-safe.
    const DustgrooveSubstyleProfile& dustgrooveSubstyleProfile (int index);

    // The tempo reference as a float, halved when it is 150 or more.
    float effectiveTempoReference (const DustgrooveSubstyleProfile& profile) noexcept;

    // The lane role text that the Dustgroove lane stamp writes; "lane" for HatFX, Sub808 and any
    // type outside 0..10.
    juce::String dustgrooveLaneRoleTag (int laneType);

    // Style multipliers as the companion lanes read them, each clamped to its own range:
    // multiplier 22 to 0.65..1.5, multiplier 7 to 0.5..1.6, and multiplier 2i to 0.5..1.6
    // (i = 1, 4 and 8 read multipliers 2, 8 and 16; i is kept inside the table).
    float companionSupportMultiplier (const StyleControls& controls) noexcept;
    float companionClapMultiplier (const StyleControls& controls) noexcept;
    float companionLaneMultiplier (const StyleControls& controls, int i) noexcept;
} // namespace dsg
