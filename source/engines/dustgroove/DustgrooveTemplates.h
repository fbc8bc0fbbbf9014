#pragma once

#include "generation/Random.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

namespace dsg
{
    // The constant rhythm libraries of the Dustgroove lanes. Each is built once on first use
    // (thread-safe) and read without locks; callers get read-only references and copy nothing.
    // A template's substyleMask ORs substyle bits (substyleMaskBit); 255 means every substyle.

    constexpr int kickTemplateSlots = 8;

    enum DustgrooveKickHitKind : int
    {
        kickHitAnchor = 0,
        kickHitSupport = 1,
        kickHitPickup = 2
    };

    struct DustgrooveHatTemplate
    {
        juce::String name;
        std::array<int, 16> hits {}; // 1 where the bar position has a hit
        std::array<int, 16> velocities {}; // 0 where there is no hit
        std::array<int, 16> endingSteps {}; // -1, or where the hit may move in an ending bar
        int substyleMask = 0;
        float minEnergy = 0.0f;
        float maxEnergy = 1.0f;
    };

    struct DustgrooveFeelTemplate
    {
        juce::String name;
        int beatTwoOffset = 0; // ticks late, centre
        int beatFourOffset = 0;
        int beatTwoSpread = 0; // ticks, half-width around the centre
        int beatFourSpread = 0;
        float clapLayerWeight = 0.0f;
        float ghostChance = 0.0f;
        float ghostBeforeTwoChance = 0.0f;
        float ghostBeforeFourChance = 0.0f;
        float dragChance = 0.0f;
        float pickupChance = 0.0f;
        bool keepBeatsApart = false;
        bool soft = false;
    };

    struct DustgrooveKickTemplate
    {
        std::array<int, kickTemplateSlots> positions {}; // bar positions, -1 for an empty slot
        std::array<int, kickTemplateSlots> kinds {}; // DustgrooveKickHitKind; empty slots hold pickup
        int substyleMask = 0;
        float minEnergy = 0.0f;
        float maxEnergy = 1.0f;
        int roleMask = 0; // phrase-role bits
    };

    struct DustgroovePercTemplate
    {
        juce::String name;
        float chance = 0.0f;
        int maxPerBar = 0;
        bool lastBarBoost = false;
        int substyleMask = 0;
    };

    struct DustgrooveAccentTemplate
    {
        juce::String name;
        float chance = 0.0f;
        bool liftBarEnd = false;
        bool afterKick = false;
        int substyleMask = 0;
    };

    struct DustgrooveGhostKickTemplate
    {
        juce::String name;
        float chance = 0.0f;
        int maxPerBar = 0;
        bool latePickup = false;
        int substyleMask = 0;
    };

    const std::vector<DustgrooveHatTemplate>& dustgrooveHatTemplates();
    const std::vector<DustgrooveFeelTemplate>& dustgrooveFeelTemplates();
    const std::vector<DustgrooveKickTemplate>& dustgrooveKickTemplates();
    const std::vector<DustgroovePercTemplate>& dustgroovePercTemplates();
    const std::vector<DustgrooveAccentTemplate>& dustgrooveAccentTemplates();
    const std::vector<DustgrooveGhostKickTemplate>& dustgrooveGhostKickTemplates();

    // 1 << id for ids 1..7; 1 for Classic and for every other value.
    int substyleMaskBit (int substyleId) noexcept;

    // 2 variation, 4 support, 8 ending, 1 statement and anything else.
    int phraseRoleBit (int phraseRole) noexcept;

    // The pools of the feel and hat choices: library indices in pool order, an index standing as many
    // times as its weight. Never empty.
    std::vector<int> dustgrooveFeelTemplatePool (int substyleId, float energy);
    std::vector<int> dustgrooveHatTemplatePool (int substyleId, float energy, int phraseRole);

    // Each choice builds a small pool of entries and makes one uniform index draw into it.
    const DustgrooveFeelTemplate& chooseDustgrooveFeelTemplate (int substyleId, float energy, RandomSource& rng);
    const DustgroovePercTemplate& chooseDustgroovePercTemplate (int substyleId, RandomSource& rng);
    const DustgrooveAccentTemplate& chooseDustgrooveAccentTemplate (int substyleId, RandomSource& rng);
    const DustgrooveGhostKickTemplate& chooseDustgrooveGhostKickTemplate (int substyleId, RandomSource& rng);
    const DustgrooveHatTemplate& chooseDustgrooveHatTemplate (int substyleId, float energy, int phraseRole, RandomSource& rng);
    const DustgrooveKickTemplate& chooseDustgrooveKickTemplate (int substyleId, float energy, int phraseRole, RandomSource& rng);

    // Templates of the substyle whose phrase roles and energy window fit, in library order; falls back
    // to the substyle's templates, then to the whole library, so it is never empty. No draw.
    std::vector<const DustgrooveKickTemplate*> kickTemplateCandidates (int substyleId, float energy, int phraseRole);
} // namespace dsg
