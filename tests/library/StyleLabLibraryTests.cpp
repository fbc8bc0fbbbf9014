/*
 * Checks how Style Lab references are named, saved, scanned and annotated. Most tests that save
 * build a TemporaryLibrary first and look below its root, so they start from an empty library and
 * can count what a save leaves behind; one test instead points the app folder at nothing. The
 * remaining tests work in memory: they compare designer lanes with a project's runtime lanes to
 * get the expected notes, or turn a project into a value tree and then into JSON.
 */
#include "library/StyleLabTestSupport.h"

#include "library/PatternJson.h"
#include "library/ReferenceMetadataReader.h"
#include "model/CustomLanes.h"
#include "model/ProjectTree.h"

#include <juce_audio_basics/juce_audio_basics.h>

using namespace dsg;
using stylelabtest::TemporaryLibrary;

// Spaces, dashes and underscores each become one underscore without merging, so "Dark - Trap" gets
// three in a row. Other punctuation is dropped, which is why "../../etc" cannot climb out of its
// folder, and letters outside ASCII stay. Underscores at the ends are trimmed, and a word with
// nothing left becomes "Unsorted". The limit is 64 characters: 63 x's plus " y" are cut after the
// underscore, which is then trimmed too, leaving 63.
TEST (StyleLabLibrary, FolderWords)
{
    const std::pair<juce::String, juce::String> cases[] = {
        { "Dust Groove", "Dust_Groove" },
        { "Classic", "Classic" },
        { "  !?.  ", "Unsorted" },
        { "", "Unsorted" },
        { "   ", "Unsorted" },
        { "__Lo-Fi  Rap__", "Lo_Fi__Rap" },
        { "Dark - Trap", "Dark___Trap" },
        { "../../etc", "etc" },
        { juce::CharPointer_UTF8 ("Caf\xc3\xa9 \xd0\xa0\xd1\x8d\xd0\xbf 808"), juce::CharPointer_UTF8 ("Caf\xc3\xa9_\xd0\xa0\xd1\x8d\xd0\xbf_808") },
        { juce::CharPointer_UTF8 ("\xc3\x80 \xc2\xb5 \xc2\xaa"), juce::CharPointer_UTF8 ("\xc3\x80_\xc2\xb5_\xc2\xaa") }, // the first code points of their letter ranges
        { "a/b\\c:d", "abcd" },
        { juce::String::repeatedString ("x", 70), juce::String::repeatedString ("x", 64) },
        { juce::String::repeatedString ("x", 63) + " y", juce::String::repeatedString ("x", 63) },
    };

    for (const auto& [word, folder] : cases)
        EXPECT_EQ (sanitiseReferenceFolderWord (word), folder) << word;
}

TEST (StyleLabLibrary, ReferenceFolderNameHoldsStampBarsAndTempo)
{
    StyleLabState state;
    state.bars = 2;
    state.tempoMin = 84;
    state.tempoMax = 96;
    // juce::Time counts months from 0, so 11 is written as 12 and, below, 0 as 01. Tempos go in as
    // they are: -5 keeps its sign next to the separating dash.
    EXPECT_EQ (referenceFolderName (state, juce::Time (2026, 11, 15, 5, 57, 13, 0, true)), "20261215_055713_bars2_bpm84-96");

    state.tempoMin = -5;
    EXPECT_EQ (referenceFolderName (state, juce::Time (2026, 0, 2, 0, 0, 0, 0, true)), "20260102_000000_bars2_bpm-5-96");
}

TEST (StyleLabLibrary, SaveWritesThreeFilesIntoTheGenreAndSubstyleFolders)
{
    TemporaryLibrary library;
    const auto project = stylelabtest::projectWithGroove();
    const auto state = stylelabtest::stateFor ("Dust Groove", "Classic");

    const auto result = saveStyleLabReference (project, state);
    ASSERT_TRUE (result.ok) << result.error;
    EXPECT_EQ (result.error, "");
    EXPECT_EQ (result.folder.getParentDirectory(), library.root().getChildFile ("Dust_Groove").getChildFile ("Classic"));
    // Only the end of the name is compared, because the stamp before it comes from the clock. In
    // an empty library no counter follows the tempo range.
    EXPECT_TRUE (result.folder.getFileName().endsWith ("_bars2_bpm84-96"));

    for (const auto& file : { result.patternJsonPath, result.metadataJsonPath, result.patternMidPath })
    {
        EXPECT_EQ (file.getParentDirectory(), result.folder);
        EXPECT_GT (file.getSize(), 0) << file.getFileName();
    }

    // Single-line UTF-8 JSON without a byte-order mark, and nothing else left in the library.
    const auto metadata = result.metadataJsonPath.loadFileAsString();
    EXPECT_FALSE (metadata.containsChar ('\n'));
    EXPECT_EQ ((juce::uint8) metadata.toRawUTF8()[0], '{');
    // Hidden files are left out of this count, but the directory count after it includes hidden
    // folders, so a hidden staging folder would show up there.
    EXPECT_EQ (library.root().findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false).size(), 1);
    EXPECT_EQ (library.root().findChildFiles (juce::File::findDirectories, false).size(), 1); // no staging folder left

    juce::MidiFile midi;
    juce::FileInputStream in (result.patternMidPath);
    EXPECT_TRUE (midi.readFrom (in));
}

TEST (StyleLabLibrary, SavesInOneSecondGetTheirOwnFolders)
{
    TemporaryLibrary library;
    const auto project = stylelabtest::projectWithGroove();
    const auto state = stylelabtest::stateFor ("Trap", "DarkTrap");

    const auto first = saveStyleLabReference (project, state);
    const auto second = saveStyleLabReference (project, state);
    const auto third = saveStyleLabReference (project, state);
    ASSERT_TRUE (first.ok && second.ok && third.ok);

    // Three saves take well under a second; any that share a stamp get the next suffix.
    EXPECT_NE (first.folder, second.folder);
    EXPECT_NE (second.folder, third.folder);
    EXPECT_EQ (scanStyleLabReferences (library.root()).records.size(), 3u);

    // Cutting at the last underscore removes a counter: "S_bars2_bpm84-96_2" becomes the first
    // folder's name, and the suffix is checked. If the clock ticked over between the saves, the
    // cut removes the tempo part instead, the names differ and the check is skipped.
    if (first.folder.getFileName() == second.folder.getFileName().upToLastOccurrenceOf ("_", false, false))
    {
        EXPECT_TRUE (second.folder.getFileName().endsWith ("_2"));
    }
}

TEST (StyleLabLibrary, FailedSaveLeavesNothingToList)
{
    TemporaryLibrary library;

    // "TempMidi" held by a file: the MIDI export fails after both JSON files were written.
    library.folder.getChildFile (platform::tempMidiFolderName).replaceWithText ("not a folder");

    const auto result = saveStyleLabReference (stylelabtest::projectWithGroove(), stylelabtest::stateFor ("Rap", "EastCoast"));
    EXPECT_FALSE (result.ok);
    EXPECT_EQ (result.error, "Failed to export MIDI reference file.");
    EXPECT_FALSE (result.folder.exists());
    // A failed save hands back empty paths, so a caller cannot pick up a file that was rolled
    // back.
    EXPECT_EQ (result.metadataJsonPath, juce::File());
    EXPECT_TRUE (scanStyleLabReferences (library.root()).records.empty());
    EXPECT_EQ (library.root().findChildFiles (juce::File::findDirectories, false).size(), 1); // the genre folder only
}

TEST (StyleLabLibrary, NoDocumentsFolderWritesNothing)
{
    const auto cwdBefore = juce::File::getCurrentWorkingDirectory().findChildFiles (juce::File::findFilesAndDirectories, false).size();
    const auto previousAppFolder = platform::getAppFolder();
    // The override is shared state that outlasts this test, so the earlier folder is put back
    // before the checks. The scan must run while the override is in place, since it asks for the
    // root at that moment. The working directory is counted because paths built on an empty root
    // could end up there.
    platform::setAppFolderOverride (juce::File());

    const auto result = saveStyleLabReference (stylelabtest::projectWithGroove(), stylelabtest::stateFor ("Rap", "EastCoast"));
    const auto scan = scanStyleLabReferences (getStyleLabReferenceRoot());
    platform::setAppFolderOverride (previousAppFolder);

    EXPECT_FALSE (result.ok);
    EXPECT_EQ (result.error, "Failed to create Style Lab reference directory.");
    EXPECT_EQ (result.folder, juce::File());
    EXPECT_TRUE (scan.records.empty() && scan.warnings.isEmpty());
    EXPECT_EQ (juce::File::getCurrentWorkingDirectory().findChildFiles (juce::File::findFilesAndDirectories, false).size(), cwdBefore);
}

TEST (StyleLabLibrary, DraftWithoutCaptureWritesNothing)
{
    TemporaryLibrary library;
    StyleLabDraftState draft;
    const auto state = stylelabtest::stateFor ("Rap", "EastCoast");

    const auto refused = saveDraftAsStyleLabReference (draft, state);
    EXPECT_FALSE (refused.ok);
    EXPECT_EQ (refused.error, "Capture the current pattern into the Style Lab draft before saving a reference.");
    // This must come before the second save: a refused draft may not even create the root folder.
    EXPECT_FALSE (library.root().exists());

    captureStyleLabDraft (draft, stylelabtest::projectWithGroove());
    const auto saved = saveDraftAsStyleLabReference (draft, state);
    EXPECT_TRUE (saved.ok) << saved.error;
    EXPECT_TRUE (draft.hasUnsavedChanges); // clearing it is the caller's business
}

TEST (StyleLabLibrary, ConflictNotes)
{
    const auto editorNote = "[EDITOR NOTE] Style Lab designer layout differs from the current runtime lane model. Reference export stores runtime lane state from PatternProject; designer layout is kept only as secondary metadata.";
    const auto runtimeNote = "[RUNTIME NOTE] Custom runtime lanes are exported as unbacked layout entries. No generator-backed lane params are synthesized for them.";

    auto project = makeDefaultPatternProject();
    auto state = initStyleLabState (project, {}, {}, 2, 90);
    EXPECT_TRUE (designerLayoutMatchesRuntime (state, project));
    EXPECT_EQ (buildReferenceConflictNotes (project, state), "");

    // One changed field in one lane is enough to make the layouts differ.
    state.designerLanes[3].generationPriority = 1;
    EXPECT_FALSE (designerLayoutMatchesRuntime (state, project));
    EXPECT_EQ (buildReferenceConflictNotes (project, state), editorNote);

    state.designerLanes.clear(); // no designer lanes: never the editor note
    ASSERT_TRUE (project.addLane (makeCustomLaneEntry (project, "One")));
    ASSERT_TRUE (project.addLane (makeCustomLaneEntry (project, "Two")));
    EXPECT_EQ (buildReferenceConflictNotes (project, state), runtimeNote);

    // The state is rebuilt so that it has designer lanes again and matches the project with its
    // two custom lanes. Disabling the snare in the project alone then brings the editor note back,
    // placed before the runtime note with one space between. Two custom lanes still give a single
    // runtime note.
    state = initStyleLabState (project, {}, {}, 2, 90);
    project.findTrackByLaneId (registryLaneId (LaneType::Snare))->enabled = false;
    EXPECT_EQ (buildReferenceConflictNotes (project, state), juce::String (editorNote) + " " + runtimeNote);
}

TEST (StyleLabLibrary, DesignerNotes)
{
    auto state = initStyleLabState (makeDefaultPatternProject(), {}, {}, 2, 90);
    EXPECT_EQ (buildDesignerReferenceNotes (state), "");

    state.designerLanes[2].laneName = "Open";
    EXPECT_TRUE (buildDesignerReferenceNotes (state).contains ("Renaming a runtime-linked lane"));

    state.designerLanes[1].isRuntimeRegistryLane = false; // an earlier lane decides
    EXPECT_TRUE (buildDesignerReferenceNotes (state).contains ("reference-only lanes"));
}

TEST (StyleLabLibrary, PatternJsonMirrorsTheProjectTree)
{
    auto project = makeDefaultPatternProject();
    // The line break inside the value has to come out as a backslash and an n, or the JSON would
    // no longer fit on one line.
    project.phraseRoleSummary = "A\nB";
    const auto json = valueTreeToJson (writePatternProject (project));
    const auto text = juce::JSON::toString (json, true);

    EXPECT_FALSE (text.containsChar ('\n'));
    EXPECT_TRUE (text.contains ("A\\nB"));
    EXPECT_EQ (json["type"].toString(), "PATTERN_PROJECT");
    EXPECT_EQ (json["properties"].getDynamicObject()->getProperties().getName (0).toString(), "schema_version");

    // Without this flag the checks in the loop would pass unnoticed if no track were written.
    bool sawTrack = false;

    for (const auto& child : *json["children"].getArray())
    {
        if (child["type"].toString() == "TRACK")
        {
            sawTrack = true;
            EXPECT_TRUE (child["properties"].getDynamicObject()->getProperties().size() > 0);
            EXPECT_EQ (child["children"].size(), 0); // no notes
        }
    }

    EXPECT_TRUE (sawTrack);

    // An invalid tree still gives an object with an empty type and no children.
    const auto empty = valueTreeToJson ({});
    EXPECT_EQ (empty["type"].toString(), "");
    EXPECT_EQ (empty["children"].size(), 0);
}
