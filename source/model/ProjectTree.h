#pragma once

#include "model/PatternProject.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>

namespace dsg
{
    //==============================================================================
    // Typed property readers. Each returns the fallback when the tree is invalid, the property is
    // missing or its value is void; otherwise it converts the stored value, whatever its kind (the XML
    // form of a tree delivers every value as text). Numbers read from text saturate at the limits of
    // the result type; a number that is not finite reads as the fallback.
    int readIntProperty (const juce::ValueTree& tree, const juce::Identifier& name, int fallback);
    std::int64_t readInt64Property (const juce::ValueTree& tree, const juce::Identifier& name, std::int64_t fallback);
    float readFloatProperty (const juce::ValueTree& tree, const juce::Identifier& name, float fallback);
    bool readBoolProperty (const juce::ValueTree& tree, const juce::Identifier& name, bool fallback);
    juce::String readStringProperty (const juce::ValueTree& tree, const juce::Identifier& name, const juce::String& fallback);

    // The tree holds the property with a value that is not void.
    bool hasStoredProperty (const juce::ValueTree& tree, const juce::Identifier& name);

    // A number read from text the way the variant converts it (leading white space, sign, digits, one
    // point, exponent; anything after is ignored), except that an exponent too long for the
    // framework's integer reads as the largest one it takes, so the result saturates to infinity or
    // zero instead of the conversion overflowing.
    double readDecimalText (const juce::String& text);

    // Clamps the groove, bar, genre and substyle fields into their ranges; seed, key, scale and the
    // two flags stay as they are.
    void clampGenerationSettings (GenerationSettings& settings);

    //==============================================================================
    // Limits of what a stored project may make a reader build. A stored tree can hold anything; these
    // keep a corrupt or hostile one from growing the repaired project without bound (the lane repair
    // can copy one track onto many lanes). Real projects stay far below them.
    // A note list holds at most maxLaneNotes (LaneTrack.h), as everywhere else.
    constexpr int maxStoredLanes = 256;

    //==============================================================================
    // The project tree "PATTERN_PROJECT": root properties, global sound keys, lane profile, lane order,
    // authoring block and one "TRACK" per track, in this fixed order.
    juce::ValueTree writePatternProject (const PatternProject& project);

    // Reads the first "PATTERN_PROJECT" child of the parent into the output project, which is replaced
    // in every case, and repairs it. False when there is no such child; the output then holds the
    // repaired default project. The project's settings are not stored: they are the defaults.
    bool readPatternProject (const juce::ValueTree& parent, PatternProject& output);

    // As above, with the settings the project will be used with: the repair fits phrase blocks and the
    // preview loop into their bar count instead of the default one.
    bool readPatternProject (const juce::ValueTree& parent, PatternProject& output, const GenerationSettings& settings);

    juce::ValueTree writeTrackTree (const LaneTrack& track);
    juce::ValueTree writeNoteTree (const juce::Identifier& tag, const NoteEvent& note);
    void writePerformanceBase (juce::ValueTree& trackTree, const LaneTrack& track);
    void readPerformanceBase (const juce::ValueTree& trackTree, LaneTrack& track);

    //==============================================================================
    // The authoring block "AUTHORING". The reader takes values as stored; the repair clamps them.
    juce::ValueTree writeAuthoringTree (const AuthoringData& authoring);
    AuthoringData readAuthoringTree (const juce::ValueTree& projectTree);

    //==============================================================================
    // The lane layout "RUNTIME_LANE_PROFILE" and the lane order "RUNTIME_LANE_ORDER". The readers keep
    // empty and repeated ids for the repair to mend.
    juce::ValueTree writeRuntimeLaneProfile (const RuntimeLaneProfile& profile);
    juce::ValueTree writeRuntimeLaneEntry (const RuntimeLaneLayoutEntry& entry);
    juce::ValueTree writeRuntimeLaneOrder (const std::vector<juce::String>& order);
    RuntimeLaneProfile readRuntimeLaneProfile (const juce::ValueTree& projectTree);
    std::vector<juce::String> readRuntimeLaneOrder (const juce::ValueTree& projectTree);

    //==============================================================================
    // A sound layer as a flat run of properties named prefix + suffix. The writer stores a sanitised
    // copy; the reader takes missing values from the layer passed in and rebuilds the detail blocks of
    // older states that stored only the macros.
    void writeSoundSettings (juce::ValueTree& node, const SoundLayerState& layer, const juce::String& prefix);
    void readSoundSettings (const juce::ValueTree& node, SoundLayerState& layer, const juce::String& prefix);
} // namespace dsg
