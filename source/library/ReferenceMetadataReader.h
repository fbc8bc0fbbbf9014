#pragma once

#include "library/StyleReferenceLookups.h"
#include "model/SoundLayerState.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// Reading the reference library: listing the saved references and reading one metadata.json into a
// record. This is the one reader of metadata.json; the reference browser, applying a reference and the
// generation's reference selection all go through it.
namespace dsg
{
    // The lane parameters of a backed lane ("laneParams").
    struct StyleLabReferenceLaneParams
    {
        bool present = false; // a "laneParams" object was read
        bool enabled = true;
        bool muted = false;
        bool solo = false;
        bool locked = false;
        juce::String laneRole;
        float laneVolume = 0.85f;
        int selectedSampleIndex = 0;
        juce::String selectedSampleName; // a display name; any folder part of the file's text is dropped
        SoundLayerState sound;
        int noteCount = 0;
        int taggedNoteCount = 0;
    };

    // One runtime lane of a reference, as written in its lane layout.
    struct StyleLabReferenceLane
    {
        int orderIndex = -1;
        int generationPriority = 50;
        juce::String laneId;
        juce::String laneName;
        juce::String groupName;
        juce::String dependencyName;
        juce::String bindingKind; // "backed" or "unbacked" in files the Style Lab writes
        juce::String runtimeTrackType; // lane-type tokens
        juce::String trackType;
        bool hasBackingTrack = false;
        bool laneParamsAvailable = false;
        bool isRuntimeRegistryLane = false;
        bool isCore = true;
        bool isVisibleInEditor = true;
        bool enabledByDefault = true;
        bool supportsDragExport = true;
        bool isGhostTrack = false;
        int defaultMidiNote = 36;
        StyleLabReferenceLaneParams params;
    };

    // One readable reference.
    struct StyleLabReferenceRecord
    {
        juce::File folder;
        juce::File metadataJsonPath;
        juce::File patternJsonPath;
        juce::File patternMidPath;
        juce::String genre;
        juce::String substyle;
        int bars = 0;
        int tempoMin = 0;
        int tempoMax = 0;
        juce::StringArray tags;
        juce::String mood;
        juce::String densityProfile;
        int referencePriority = 50;
        juce::String notesSummary;
        juce::String authoringNotes;
        juce::String exportedAt;
        juce::String conflictMessage;
        juce::String selectedTrackLaneId;
        juce::String soundModuleTrackLaneId;
        int totalRuntimeLaneCount = 0;
        int backedLaneCount = 0;
        int unbackedLaneCount = 0;
        int totalNotes = 0;
        int taggedNotes = 0;
        bool hasDesignerLaneLayout = false;
        int designerLaneCount = 0;
        std::vector<StyleLabReferenceLane> lanes;
    };

    struct StyleLabReferenceScan
    {
        std::vector<StyleLabReferenceRecord> records; // newest folder name first
        juce::StringArray warnings; // "<folder name>: <error>" per reference that could not be read
    };

    // Every reference three folder levels below the root (genre, substyle, reference folder) that holds
    // a metadata.json file, newest first. An empty or missing root gives an empty scan.
    StyleLabReferenceScan scanStyleLabReferences (const juce::File& root);

    // The record of one metadata.json text, or nothing with the error text in `error` (when given).
    std::optional<StyleLabReferenceRecord> loadReferenceMetadataFile (const juce::String& text, const juce::File& folder, juce::String* error);

    // The record of a parsed metadata.json root; nothing, with the error, when its shape is wrong.
    std::optional<StyleLabReferenceRecord> parseStyleLabReference (const juce::var& root, const juce::File& folder, juce::String* error);

    StyleLabReferenceLane parseRuntimeLaneEntry (const juce::var& element);
    StyleLabReferenceLaneParams parseLaneParams (const juce::var& value);
    SoundLayerState parseSoundSettings (const juce::var& value);
    EqSettings parseEqSettings (const juce::var& value, float tone);

    // The lane type of a token ("HiHat", "Clap/GhostSnare", ...), trimmed and case-sensitive.
    inline std::optional<int> trackTypeFromName (const juce::String& token) { return laneTypeFromName (token); }

    bool compareFolderNamesDescending (const juce::File& a, const juce::File& b);
    bool orderIndexThenLaneIdLess (const StyleLabReferenceLane& a, const StyleLabReferenceLane& b);

    // Reads a metadata.json file as text (see metadataTextFromData). Only a regular file of at most
    // 8 MiB is read; a larger one, a FIFO, a device, a folder or a link that leads nowhere is refused
    // without reading, false with the error text.
    bool readMetadataFileText (const juce::File& file, juce::String& text, juce::String& error);

    // The text of metadata.json bytes, whichever tool wrote them: UTF-8 with or without a byte-order
    // mark, or UTF-16 of either byte order with one (its surrogate pairs joined into their characters).
    // What is no character becomes U+FFFD (see withValidCodePoints), one for each stray byte or broken
    // sequence, and the rest of the text is read as written.
    juce::String metadataTextFromData (const void* data, size_t size);
} // namespace dsg
