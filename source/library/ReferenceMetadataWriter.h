#pragma once

#include "library/StyleLabState.h"

#include <juce_core/juce_core.h>

// The metadata.json of a saved reference: the Style Lab state, the project's runtime lane layout with
// the binding of each lane to a track, the designer layout and a readable copy of the project with
// every lane's parameters, sound and notes.
namespace dsg
{
    // The conflict notes of the project and state (stored in `notesOut` when given) and the file's
    // single-line JSON text.
    juce::String writeReferenceMetadataText (const PatternProject& project, const StyleLabState& state, juce::String* notesOut);

    // The root object, keys in file order.
    juce::var buildReferenceMetadataJson (const StyleLabState& state, const PatternProject& project, const juce::String& conflictNotes);

    // The ids of the ordered runtime lanes: each layout lane once, in runtime order, so that every id
    // written has its layout entry and the file always reads back.
    juce::var runtimeLaneOrderToJson (const PatternProject& project);

    // One lane layout entry per ordered runtime lane, bound to the first track with its lane id.
    juce::var runtimeLaneLayoutToJson (const PatternProject& project);
    juce::var laneLayoutEntryToJson (const RuntimeLaneLayoutEntry& entry, int orderIndex, const LaneTrack* track);

    juce::var designerLaneToJson (const StyleLabDesignerLane& lane);
    juce::var tagsToJson (const juce::StringArray& tags);

    // The "referenceProject" object and its parts.
    juce::var buildReferenceProjectJson (const PatternProject& project);
    juce::var trackToJson (const LaneTrack& track, const RuntimeLaneLayoutEntry* entry);
    juce::var laneParamsToJson (const LaneTrack& track);
    juce::var noteEventToJson (const NoteEvent& note);
    juce::var soundSettingsToJson (const SoundLayerState& sound);
    juce::var eqSettingsToJson (const EqSettings& eq);

    // The lane-type token of a type ("HiHat", ..., "Unknown" outside 0..10), or the empty text.
    juce::String laneTypeToken (std::optional<int> laneType);
} // namespace dsg
