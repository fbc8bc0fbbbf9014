#pragma once

#include "generation/SubstyleCatalogue.h"
#include "model/SoundLayerState.h"
#include "model/StyleControls.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace dsg
{
    // One lane of a style profile: the layout fields of a runtime lane, the lane parameters a Style
    // Lab reference carries, and the lane's feature keys.
    struct StyleProfileLane
    {
        // Layout fields, as in RuntimeLaneLayoutEntry.
        juce::String laneId;
        juce::String laneName;
        juce::String groupName;
        juce::String dependencyName;
        int generationPriority = 50;
        bool isCore = true;
        bool isVisibleInEditor = true;
        bool enabledByDefault = true;
        bool supportsDragExport = true;
        bool isGhostTrack = false;
        int defaultMidiNote = 36;
        bool isRuntimeRegistryLane = false;
        std::optional<int> runtimeTrackType; // absent for custom lanes without a type

        // Lane parameters; meaningful only when laneParamsAvailable.
        bool laneParamsAvailable = false;
        bool enabled = true;
        bool muted = false;
        bool solo = false;
        bool locked = false;
        juce::String laneRole;
        float laneVolume = 0.85f;
        int selectedSampleIndex = 0;
        juce::String selectedSampleName;
        SoundLayerState sound;
        int noteCount = 0;
        int taggedNoteCount = 0;

        juce::NamedValueSet laneFeatures;      // the nine "lane." keys
        juce::NamedValueSet laneGrooveWeights; // at most one "groove." weight
    };

    // The resolved style of one generation: named feature values, one lane per runtime lane and the
    // optional reference inputs. Built for one engine operation and discarded.
    struct StyleLabProfile
    {
        int genre = 0;
        juce::String genreName;
        juce::String substyleName;
        juce::String sourceLabel;
        bool usesReferences = false;
        int referenceCount = 0;
        juce::String primaryReference;
        juce::String mode; // "fallback", "single-best-reference", "ranked-reference-top-n", "ranked-reference-all"
        std::vector<StyleProfileLane> lanes;
        juce::NamedValueSet features;
        std::optional<HatReferenceInput> hatReference;
        std::optional<HatReferenceSet> hatReferenceSet;
        std::optional<KickReferenceSet> kickReferenceSet;
        std::optional<StyleControlSnapshot> controlSnapshot; // no builder fills it
        ReferenceSelectionReport selectionReport;
    };

    // The built-in profile of a genre and substyle, from the catalogue and the engines' own tables.
    StyleLabProfile buildStyleDefaultsProfile (int genre, int substyleIndex);

    // "groove.swing", "groove.timing", "groove.humanize" and "groove.density" from the entry's defaults.
    void writeGrooveFeatures (StyleLabProfile& profile, const SubstyleDefinition& definition);

    // The genre's own keys ("dust_groove.", "rap.", "trap." or "drill."); nothing for other codes.
    void writeGenreStyleFeatures (StyleLabProfile& profile, int genre, int substyleIndex);

    // The nine "lane." keys of a lane profile and, for some lane types, one groove weight.
    void writeLaneFeatures (StyleProfileLane& lane, const SubstyleLaneProfile& laneProfile, int laneType);

    // "Rap", "Trap", "Drill", and "Dust Groove" for any other code.
    juce::String genreDisplayName (int genre);

    // The index clamped into the genre's substyle name list (0 for a negative index).
    int clampSubstyleIndex (int genre, int index);

    juce::String substyleNameForIndex (int genre, int index);

    // The default role text of a lane type; "lane" for any type outside 0..10.
    juce::String laneRoleKindName (int laneType);
} // namespace dsg
