/*
 * Saves a pattern and its Style Lab state as one reference folder, and builds the notes that tell
 * how the designer lanes differ from the runtime lanes. A save first settles the wished-for folder
 * name, then fills a staging folder with the three files, and last renames it to that name or a
 * numbered variant. The result object travels through these steps: its error is set where a step
 * fails, its file paths only after the rename. Saving a draft adds one check and then takes the
 * same path.
 */
#include "library/ReferenceLibrary.h"

#include "io/midi/TempMidiFiles.h"
#include "library/PatternJson.h"
#include "library/ReferenceJson.h"
#include "library/ReferenceMetadataWriter.h"
#include "library/UnicodeAlphanumeric.h"
#include "model/ProjectTree.h"
#include "platform/AppFolder.h"
#include "platform/AtomicFileWrite.h"
#include "platform/RegularFile.h"

namespace dsg
{
    namespace
    {
        constexpr int maxFolderWordLength = 64;
        constexpr int maxFolderNameAttempts = 10000; // "_2" .. before giving up on one name
        constexpr const char* unsortedFolderWord = "Unsorted";
        // The sanitiser keeps only alphanumerics and '_', so no genre folder beside the staging
        // folders can start with this dot.
        constexpr const char* stagingPrefix = ".staging-";
        constexpr juce::int64 maxCopiedMidiBytes = 64 * 1024 * 1024; // far above any pattern's MIDI

        constexpr const char* captureFirst = "Capture the current pattern into the Style Lab draft before saving a reference.";
        constexpr const char* directoryFailed = "Failed to create Style Lab reference directory.";
        constexpr const char* patternJsonFailed = "Failed to write pattern JSON.";
        constexpr const char* metadataJsonFailed = "Failed to write metadata JSON.";
        constexpr const char* midiExportFailed = "Failed to export MIDI reference file.";
        constexpr const char* midiCopyFailed = "Failed to copy MIDI reference file.";

        // The first two notes are joined by buildReferenceConflictNotes; the last two are
        // alternatives, of which buildDesignerReferenceNotes returns at most one.
        constexpr const char* editorNote = "[EDITOR NOTE] Style Lab designer layout differs from the current runtime lane model. Reference export stores runtime lane state from PatternProject; designer layout is kept only as secondary metadata.";
        constexpr const char* runtimeNote = "[RUNTIME NOTE] Custom runtime lanes are exported as unbacked layout entries. No generator-backed lane params are synthesized for them.";
        constexpr const char* referenceOnlyNote = "[REFERENCE NOTE] This designer layout includes reference-only lanes or unbound edits. They do not change the current runtime lane model until explicitly applied.";
        constexpr const char* renamedLaneNote = "[REFERENCE NOTE] Renaming a runtime-linked lane here changes designer metadata only until the runtime project itself is updated.";

        // Whole runs go at both ends while inner ones stay: "__a__b_" becomes "a__b".
        juce::String stripUnderscores (const juce::String& text)
        {
            return text.trimCharactersAtStart ("_").trimCharactersAtEnd ("_");
        }

        // A new hidden folder directly below the root. A scan looks three levels deep for folders, so a
        // half-written reference in it is never listed, and an interrupted save leaves it unlisted.
        juce::File createStagingFolder (const juce::File& root)
        {
            // The random id gives saves running at the same time a folder each.
            const auto folder = root.getChildFile (stagingPrefix + juce::Uuid().toString());

            // A folder that already exists is refused, not shared, because a failed save deletes
            // its staging folder with everything in it.
            if (folder.exists() || ! folder.createDirectory())
                return {};

            return folder;
        }

        // Renames the staging folder to the reference folder, in one step that never replaces anything:
        // when another save (of this or another process) took the name meanwhile, the next free name.
        bool moveIntoPlace (const juce::File& staging, StyleLabReferenceSaveResult& result)
        {
            // Until the move succeeds, result.folder is only the wished-for name. It is split here
            // so that a suffix lands on the last part and the candidates stay in the same substyle
            // folder.
            const auto parent = result.folder.getParentDirectory();
            const auto name = result.folder.getFileName();

            // name, name_2, name_3, ...
            const auto placed = platform::takeFirstFreeName (
                maxFolderNameAttempts,
                [&] (int n)
                { return parent.getChildFile (n == 1 ? name : name + "_" + juce::String (n)); },
                [&] (const juce::File& candidate)
                { return platform::moveFolderToFreeName (staging, candidate); });

            // No candidate could be taken. The staging folder is still there, and the caller
            // deletes it.
            if (placed == juce::File())
                return false;

            result.folder = placed;
            return true;
        }

        // A copy that is whole or not there (the framework's copy does not check what it wrote).
        bool copyWholeFile (const juce::File& source, const juce::File& target)
        {
            // The source is read completely before the target is touched, so a failed or oversized
            // read writes nothing.
            juce::MemoryBlock data;

            return platform::readRegularFile (source, maxCopiedMidiBytes, data) == platform::RegularFileStatus::ok
                   && platform::replaceFileWithData (target, data.getData(), data.getSize());
        }

        // Stops at the first step that fails and puts that step's text in error. Files already
        // written stay in the staging folder; the caller removes the folder as a whole.
        bool writeReferenceFiles (const PatternProject& project, const StyleLabState& state, const juce::File& staging, juce::String& error)
        {
            if (! stylelab::writeJsonFile (staging.getChildFile ("pattern.json"), stylelab::toJsonText (valueTreeToJson (writePatternProject (project)))))
            {
                error = patternJsonFailed;
                return false;
            }

            if (! stylelab::writeJsonFile (staging.getChildFile ("metadata.json"), writeReferenceMetadataText (project, state, nullptr)))
            {
                error = metadataJsonFailed;
                return false;
            }

            const auto midi = exportTemp (project, {}, tempPatternPrefix);

            // Whether the file exists is the test for a successful export.
            if (! isExistingFile (midi))
            {
                error = midiExportFailed;
                return false;
            }

            if (! copyWholeFile (midi, staging.getChildFile ("pattern.mid")))
            {
                error = midiCopyFailed;
                return false;
            }

            return true;
        }

        // Two absent types are equal, an absent and a present one are not; the values are read
        // only when both are there.
        bool sameOptionalType (const std::optional<int>& a, const std::optional<int>& b)
        {
            return a.has_value() == b.has_value() && (! a.has_value() || *a == *b);
        }
    } // namespace

    juce::File getStyleLabReferenceRoot()
    {
        // The path may not exist yet; a save creates it together with the genre and substyle
        // folders.
        return platform::getAppSubfolder (platform::styleLabFolderName, false);
    }

    // Each separator becomes its own '_' and runs are not merged: "Boom Bap / 90s" gives
    // "Boom_Bap__90s", the '/' being dropped.
    juce::String sanitiseReferenceFolderWord (const juce::String& word)
    {
        juce::String result;

        for (const auto c : word.trim())
        {
            if (isUnicodeAlphanumeric (c))
                result += juce::String::charToString (c);
            else if (c == ' ' || c == '-' || c == '_')
                result += "_";
        }

        // The inner strip keeps leading '_' from using up the 64 characters; the outer one removes
        // a '_' that the cut leaves at the end, as when character 64 is a separator.
        result = stripUnderscores (stripUnderscores (result).substring (0, maxFolderWordLength));
        // A word such as "!!!" ends up empty here, and an empty name would drop a folder level
        // from the path.
        return result.isNotEmpty() ? result : juce::String (unsortedFolderWord);
    }

    juce::String referenceFolderName (const StyleLabState& state, juce::Time when)
    {
        // Bars 4 and tempo 90 to 100 end the name in "_bars4_bpm90-100". The time has whole
        // seconds, so two equal saves within one second ask for the same name and moveIntoPlace
        // numbers the later one. The fixed-width time in front makes name order follow time order.
        return when.formatted ("%Y%m%d_%H%M%S") + "_bars" + juce::String (state.bars) + "_bpm" + juce::String (state.tempoMin) + "-"
               + juce::String (state.tempoMax);
    }

    StyleLabReferenceSaveResult saveStyleLabReference (const PatternProject& project, const StyleLabState& state)
    {
        StyleLabReferenceSaveResult result;
        // Filled before anything can fail, so a failed save carries its notes too.
        result.notes = buildReferenceConflictNotes (project, state);

        // Without a Documents folder there is no library: nothing is written anywhere else.
        const auto root = getStyleLabReferenceRoot();

        if (root.getFullPathName().isEmpty())
        {
            result.error = directoryFailed;
            return result;
        }

        // Sanitising drops dots and slashes, so a genre such as "../x" becomes the plain folder
        // "x" below the root.
        const auto substyleFolder = root.getChildFile (sanitiseReferenceFolderWord (state.genre)).getChildFile (sanitiseReferenceFolderWord (state.substyle));
        // This folder is not created here, only its parent is: the rename of the staging folder
        // brings it into being.
        result.folder = substyleFolder.getChildFile (referenceFolderName (state, juce::Time::getCurrentTime()));

        // Another save may create the genre and substyle folders at the same moment.
        if (! result.folder.isAChildOf (root) || ! platform::createFolderTolerantly (substyleFolder))
        {
            result.error = directoryFailed;
            return result;
        }

        const auto staging = createStagingFolder (root);

        if (staging == juce::File())
        {
            result.error = directoryFailed;
            return result;
        }

        if (! writeReferenceFiles (project, state, staging, result.error))
        {
            staging.deleteRecursively();
            return result;
        }

        if (! moveIntoPlace (staging, result))
        {
            staging.deleteRecursively();
            result.error = directoryFailed;
            return result;
        }

        // The paths are built after the move, since the folder may by then be called "_2" or
        // higher.
        result.patternJsonPath = result.folder.getChildFile ("pattern.json");
        result.metadataJsonPath = result.folder.getChildFile ("metadata.json");
        result.patternMidPath = result.folder.getChildFile ("pattern.mid");
        result.ok = true;
        return result;
    }

    StyleLabReferenceSaveResult saveDraftAsStyleLabReference (const StyleLabDraftState& draft, const StyleLabState& state)
    {
        // Without a capture the result has an error only: no notes and no folder.
        if (! draft.hasCapture)
        {
            StyleLabReferenceSaveResult result;
            result.error = captureFirst;
            return result;
        }

        const auto project = draft.project;
        return saveStyleLabReference (project, state);
    }

    juce::String buildReferenceConflictNotes (const PatternProject& project, const StyleLabState& state)
    {
        juce::StringArray notes;

        // An empty designer list means there is no layout to compare, so it gives no note,
        // although designerLayoutMatchesRuntime would call it a mismatch for a project with lanes.
        if (! state.designerLanes.empty() && ! designerLayoutMatchesRuntime (state, project))
            notes.add (editorNote);

        for (const auto* entry : orderedRuntimeLanes (project))
        {
            if (! entry->runtimeTrackType.has_value())
            {
                // One note covers any number of custom lanes, hence the break.
                notes.add (runtimeNote);
                break;
            }
        }

        return notes.joinIntoString (" ");
    }

    bool designerLayoutMatchesRuntime (const StyleLabState& state, const PatternProject& project)
    {
        const auto entries = orderedRuntimeLanes (project);
        const auto& designer = state.designerLanes;

        // Equal sizes are needed before the loop uses one index for both lists. Lanes are compared
        // by position, so the same lanes in another order do not match.
        if (entries.size() != designer.size())
            return false;

        for (size_t i = 0; i < entries.size(); ++i)
        {
            // The designer lane of an entry carries what the writer would give it; only the id differs.
            const auto expected = designerLaneFromRuntimeEntry (project, *entries[i]);
            const auto& d = designer[i];

            if (d.laneName != expected.laneName || d.groupName != expected.groupName || d.dependencyName != expected.dependencyName
                || d.generationPriority != expected.generationPriority || d.isCore != expected.isCore || d.enabled != expected.enabled
                || d.isRuntimeRegistryLane != expected.isRuntimeRegistryLane || ! sameOptionalType (d.runtimeTrackType, expected.runtimeTrackType))
                return false;
        }

        return true;
    }

    // The first lane that is unbound or renamed decides the note, and later lanes are not looked
    // at.
    juce::String buildDesignerReferenceNotes (const StyleLabState& state)
    {
        for (const auto& lane : state.designerLanes)
        {
            // Returning here for a lane without a type is also what allows the type to be
            // dereferenced below.
            if (! lane.runtimeTrackType.has_value() || ! lane.isRuntimeRegistryLane)
                return referenceOnlyNote;

            // A type without a table row has no standard name to compare with, so its lane counts
            // as unchanged.
            if (const auto* row = getLaneTypeInfo (*lane.runtimeTrackType))
                if (lane.laneName != row->displayName)
                    return renamedLaneNote;
        }

        return {};
    }
} // namespace dsg
