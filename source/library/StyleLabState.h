#pragma once

#include "model/PatternProject.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace dsg
{
    // One lane of the Style Lab's lane layout designer. Its field names are also the keys of a designer
    // lane in metadata.json.
    struct StyleLabDesignerLane
    {
        juce::String id; // lanes made by the Style Lab get a fresh 32-digit hexadecimal id
        juce::String laneName;
        juce::String groupName;
        juce::String dependencyName; // the lane this lane follows; empty for none
        int generationPriority = 50;
        bool isCore = true;
        bool enabled = true; // shown by the designer, never edited there
        bool isRuntimeRegistryLane = false;
        std::optional<int> runtimeTrackType; // none for reference-only lanes
    };

    // The descriptive metadata of a reference about to be saved, and the designer's lane layout.
    struct StyleLabState
    {
        juce::String genre;
        juce::String substyle;
        int bars = 4;
        int tempoMin = 88;
        int tempoMax = 100;
        juce::StringArray tags;
        juce::String mood; // empty for "Unspecified"
        juce::String densityProfile; // empty for "Unspecified"
        int referencePriority = 50;
        juce::String notesSummary;
        juce::String authoringNotes;
        std::vector<StyleLabDesignerLane> designerLanes;
    };

    // The captured pattern a reference is saved from.
    struct StyleLabDraftState
    {
        PatternProject project;
        bool hasUnsavedChanges = false; // from a capture until the next successful save
        bool hasCapture = false; // never cleared once set
    };

    // A fresh lane id: a random UUID as 32 lower-case hexadecimal digits.
    juce::String newStyleLabLaneId();

    // The project's layout entries in runtime order: the lane order's ids first (each once, unknown
    // ids skipped), then the entries the order does not name, in layout order. The pointers are valid
    // while the project is unchanged.
    std::vector<const RuntimeLaneLayoutEntry*> orderedRuntimeLanes (const PatternProject& project);

    // "<notes> notes, <tagged> tagged, <lanes> lanes" over all tracks (a Sub808 track counts its 808
    // list, or its drum notes when that list is empty).
    juce::String summariseReferenceNotes (const PatternProject& project);

    // A designer lane mirroring a layout entry; `enabled` comes from the track with the entry's id.
    StyleLabDesignerLane designerLaneFromRuntimeEntry (const PatternProject& project, const RuntimeLaneLayoutEntry& entry);

    // The designer lane a lane type starts as: table name, group, dependency, priority and core flag of
    // the type, a fresh id, enabled and bound to the registry.
    StyleLabDesignerLane defaultDesignerLaneForType (int laneType);

    // A new state for the project and the values of the editor's genre, substyle, bars and tempo
    // controls. Empty names give "Dust Groove" and "Classic"; bars fall back to the phrase length and
    // stay in 1..16; the tempo range is the tempo +- 6 inside 60..180.
    StyleLabState initStyleLabState (const PatternProject& project, const juce::String& genre, const juce::String& substyle, int bars, int bpm);

    // Copies the project into the draft and marks it captured and unsaved.
    void captureStyleLabDraft (StyleLabDraftState& draft, const PatternProject& project);
} // namespace dsg
