#pragma once

#include "model/GenerationSettings.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

namespace dsg
{
    // One lane of a substyle: the factors that the engines and the built-in style defaults read.
    struct SubstyleLaneProfile
    {
        bool enabled = true;
        float volume = 0.85f;
        float density = 1.0f;
        float timing = 1.0f;
        float humanize = 1.0f;
        std::array<juce::String, 3> roleTags;
        float noteProbability = 1.0f;
        float phraseEndingProbability = 0.35f;
        float mutationScale = 1.0f;
        float variationKeep = 1.0f;
        float hatFxIntensity = 0.0f;
        float sub808Activity = 0.0f;
    };

    // Slots of SubstyleDefinition::lanes; the slot order differs from the lane-type order.
    enum SubstyleLaneSlot
    {
        slotHiHat = 0,
        slotHatFX,
        slotOpenHat,
        slotSnare,
        slotClapGhost,
        slotKick,
        slotGhostKick,
        slotSub808,
        slotRide,
        slotCymbal,
        slotPerc,
        numSubstyleLaneSlots
    };

    // One substyle of a genre: tempo range, groove defaults and one lane profile per slot.
    struct SubstyleDefinition
    {
        int genre = 0;
        juce::String name;
        float defaultBpm = 90.0f;
        int bpmMin = 88;
        int bpmMax = 92;
        float swingPercent = 56.0f;
        float velocityAmount = 0.5f;
        float timingAmount = 0.4f;
        float humanizeAmount = 0.3f;
        float densityAmount = 0.5f;
        std::array<SubstyleLaneProfile, numSubstyleLaneSlots> lanes;
    };

    // The constant catalogue of each genre, in substyle index order; built once on first use
    // (thread-safe) and read without locks afterwards. Callers index them with a clamped index.
    const std::vector<SubstyleDefinition>& dustgrooveSubstyleCatalogue();
    const std::vector<SubstyleDefinition>& rapSubstyleCatalogue();
    const std::vector<SubstyleDefinition>& trapSubstyleCatalogue();
    const std::vector<SubstyleDefinition>& drillSubstyleCatalogue();

    // The catalogue of a genre code: 1 Rap, 2 Trap, 3 Drill, any other value Dustgroove.
    const std::vector<SubstyleDefinition>& substyleCatalogueOf (int genre);

    // Index of the first substyle name of the genre's list equal to the name ignoring case, else 0.
    int substyleIndexFromName (int genre, const juce::String& substyleName);

    // The entry of a genre and substyle index; the index is clamped into the catalogue.
    const SubstyleDefinition& getSubstyle (int genre, int index);

    // The substyle index that the settings store for a genre code (1 Rap, 2 Trap, 3 Drill, any other
    // value Dustgroove), as stored: getSubstyle clamps it.
    int substyleIndexOf (const GenerationSettings& settings, int genre) noexcept;

    // The slot of a lane type; every type outside 1..10 (custom lanes included) gives the HiHat slot.
    int laneSlotOf (int laneType) noexcept;

    // The lane profile of a lane type inside an entry, by laneSlotOf.
    const SubstyleLaneProfile& laneProfileForKind (const SubstyleDefinition& definition, int laneType);

    // Substyle names of each genre, one per catalogue entry in catalogue order; a choice index of the
    // matching substyle parameter is an index into this list.
    juce::StringArray dustgrooveSubstyleNames();
    juce::StringArray rapSubstyleNames();
    juce::StringArray trapSubstyleNames();
    juce::StringArray drillSubstyleNames();
} // namespace dsg
