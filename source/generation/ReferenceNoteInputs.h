#pragma once

#include "library/ReferenceMetadataReader.h"
#include "model/StyleReferenceRecords.h"

#include <juce_core/juce_core.h>

#include <vector>

// The note inputs a saved Style Lab reference gives the engines, read from the notes its metadata.json
// holds under "referenceProject" -> "tracks" -> "laneParams" -> "notes": per-bar hat descriptions,
// per-bar kick step maps, their sets over several references, the status of each input for the
// selection report, and the Drill hi-hat rhythm measures.
namespace dsg
{
    // A reference's notes stand for at most this many bars: a file cannot make the inputs grow without
    // bound (the Style Lab saves references of 1 to 16 bars).
    constexpr int maxReferenceBars = 64;

    // The notes of one reference, each list sorted by tick (from the pattern start), one note per tick.
    struct ReferenceProjectNotes
    {
        int barCount = 0; // at least 1 when valid
        std::vector<ReferenceNote> hatNotes; // HiHat
        std::vector<ReferenceNote> kickNotes; // Kick and GhostKick
        std::vector<ReferenceNote> snareNotes; // Snare and Clap/GhostSnare
        bool valid = false;
    };

    // How the hats of a Drill reference move; every measure is 0..1 (all 0 when not valid).
    struct DrillHatRhythm
    {
        bool valid = false;
        float rollLength = 0.0f;
        float densityVariation = 0.0f;
        float accentAlternation = 0.0f;
        float gapIntent = 0.0f;
        float burst = 0.0f;
        float triplet = 0.0f;
    };

    // The notes of the record's metadata.json; not valid when the file is missing, unreadable, or has
    // no "referenceProject" object with a "tracks" array. The bar count is the record's bars when at
    // least 1, else the bars the notes reach, kept in 1..maxReferenceBars.
    ReferenceProjectNotes readReferenceProjectTracks (const StyleLabReferenceRecord& record);

    // The three note lists of a parsed metadata.json root (bar count 0); not valid without the
    // "referenceProject" object and its "tracks" array.
    ReferenceProjectNotes readReferenceNotesFromJson (const juce::var& root);

    // Sets the bar count of valid notes: the record's bars when at least 1, else the bars the notes
    // reach, kept in 1..maxReferenceBars.
    void fitReferenceBarCount (ReferenceProjectNotes& notes, int recordBars);

    // The notes of every track object that matches one of the lane types, sorted by tick with the
    // loudest note of each tick kept.
    std::vector<ReferenceNote> readReferenceLaneNotes (const juce::var& tracks, const std::vector<int>& laneTypes);

    // The track's "runtimeTrackType" or "trackType" token, trimmed, names the lane type exactly.
    bool trackMatchesLaneType (const juce::var& track, int laneType);

    // 1.0, 0.72 or 0.44 for the nearest kick within 120, 240 or 480 ticks; 0 for none.
    double kickProximity (int tick, const std::vector<int>& kicks);

    HatReferenceInput buildHatReferenceInput (const StyleLabReferenceRecord& record);
    HatReferenceInput buildHatReferenceInput (const ReferenceProjectNotes& notes);
    KickReferenceInput buildKickReferenceInput (const StyleLabReferenceRecord& record);
    KickReferenceInput buildKickReferenceInput (const ReferenceProjectNotes& notes);

    // The usable inputs of the records in order; hat inputs are named after their reference folders.
    HatReferenceSet buildHatReferenceSet (const std::vector<StyleLabReferenceRecord>& records);
    KickReferenceSet buildKickReferenceSet (const std::vector<StyleLabReferenceRecord>& records);

    // How many of the records give a usable input of the kind (0 hat, 1 kick), and why none did.
    ReferenceInputStatus checkReferenceInput (const std::vector<StyleLabReferenceRecord>& records, int inputKind);

    // Population standard deviation over max(mean, floor), in 0..1; 0 for no values.
    float variationCoefficient (const std::vector<float>& values, float floor);

    // The rhythm of a Drill reference's hats; not valid for other genres or without hats.
    DrillHatRhythm analyseDrillHatRhythm (const StyleLabReferenceRecord& record);
    DrillHatRhythm analyseDrillHatNotes (const ReferenceProjectNotes& notes);

    // The weighted mean of the valid rhythms of the records (weights by rank).
    DrillHatRhythm analyseDrillReferenceHats (const std::vector<StyleLabReferenceRecord>& records, const std::vector<float>& weights);
} // namespace dsg
