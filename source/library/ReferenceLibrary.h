#pragma once

#include "library/StyleLabState.h"

#include <juce_core/juce_core.h>

// The Style Lab reference library on disk: "StyleLabReferences" in the application folder, then a
// genre folder, a substyle folder and one folder per saved reference holding pattern.json,
// metadata.json and pattern.mid.
namespace dsg
{
    struct StyleLabReferenceSaveResult
    {
        bool ok = false; // true only once the reference folder holds all three files
        juce::String error;
        juce::String notes; // the conflict notes of the save
        juce::File folder; // the reference folder, once its name is known
        juce::File patternJsonPath; // the three files, set when the save succeeded
        juce::File patternMidPath;
        juce::File metadataJsonPath;
    };

    // The library root. Nothing is created; an empty File when there is no Documents folder.
    juce::File getStyleLabReferenceRoot();

    // The folder name of a genre or substyle: letters and digits of any script kept, spaces, '-' and
    // '_' made '_', everything else dropped, no '_' at either end, at most 64 characters; "Unsorted"
    // when nothing is left.
    juce::String sanitiseReferenceFolderWord (const juce::String& word);

    // The reference folder name: "<yyyymmdd_hhmmss>_bars<bars>_bpm<min>-<max>" of the local time.
    juce::String referenceFolderName (const StyleLabState& state, juce::Time when);

    // Writes one reference of the project and state into its own new folder below the root. The files
    // are written into a hidden staging folder that is renamed into place only when all three are
    // complete, so a failed save leaves nothing a scan could list. A folder name already taken gets
    // "_2", "_3", ... Never throws; the project and state are not changed.
    StyleLabReferenceSaveResult saveStyleLabReference (const PatternProject& project, const StyleLabState& state);

    // As above with the draft's pattern; a draft without a capture writes nothing and fails with
    // "Capture the current pattern into the Style Lab draft before saving a reference.". The draft is
    // not changed.
    StyleLabReferenceSaveResult saveDraftAsStyleLabReference (const StyleLabDraftState& draft, const StyleLabState& state);

    // Up to two notes joined with a space: the designer layout differs from the runtime lanes, and
    // custom lanes are written without lane parameters.
    juce::String buildReferenceConflictNotes (const PatternProject& project, const StyleLabState& state);

    // Whether the state's designer lanes describe the project's ordered runtime lanes unchanged.
    bool designerLayoutMatchesRuntime (const StyleLabState& state, const PatternProject& project);

    // The note the Style Lab panel shows under its lane designer; empty when there is nothing to say.
    juce::String buildDesignerReferenceNotes (const StyleLabState& state);
} // namespace dsg
