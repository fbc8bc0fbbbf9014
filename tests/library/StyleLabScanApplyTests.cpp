/*
 * Checks the round trip of a reference on disk: saving a project, scanning the library folder into
 * records and warnings, and applying a record to a project. The scan tests write metadata.json
 * files into a temporary library and compare the order of the records and the wording of the
 * warnings. The apply tests mostly skip the disk and build records in memory from the small lane
 * helpers, so a single field can be made wrong at a time. An apply either refuses, returning false
 * with an error in the message, or succeeds and puts its warnings, if it has some, in that same
 * message.
 */
#include "TestText.h"
#include "library/StyleLabTestSupport.h"

#include "library/ReferenceApply.h"
#include "library/ReferenceJson.h"
#include "library/ReferenceMetadataReader.h"
#include "model/CustomLanes.h"
#include "model/ProjectNormalisation.h"
#include "model/ProjectTree.h"
#include "platform/FileNames.h"
#include "platform/FileWriteFaults.h"

#include <fstream>
#include <sys/stat.h>

using namespace dsg;
using stylelabtest::TemporaryLibrary;

namespace
{
    // Sets the availability flag and params.present together, so a lane never claims params it
    // lacks. The params themselves keep their default values, and runtimeTrackType stays unset
    // unless a test fills it in.
    StyleLabReferenceLane lane (const juce::String& id, const juce::String& binding, const juce::String& type, bool hasTrack, bool withParams)
    {
        StyleLabReferenceLane l;
        l.laneId = id;
        l.bindingKind = binding;
        l.trackType = type;
        l.hasBackingTrack = hasTrack;
        l.laneParamsAvailable = withParams;
        l.params.present = withParams;
        return l;
    }

    StyleLabReferenceRecord recordOf (std::vector<StyleLabReferenceLane> lanes)
    {
        StyleLabReferenceRecord record;
        record.lanes = std::move (lanes);
        return record;
    }

    // Comparing the whole serialised project catches a change to a saved field that a test did not
    // think to check by name.
    juce::String stateXml (const PatternProject& project)
    {
        return writePatternProject (project).toXmlString();
    }

    // The expected messages below spell this id out as 'registry:Kick'.
    const juce::String kickId = registryLaneId (LaneType::Kick);
} // namespace

// Order comes from the reference folder's name, not from its genre: the 2025 Trap folder must
// precede the 2024 Dust_Groove one, although sorting by genre would give the reverse.
TEST (StyleLabScan, ListsEveryGenreNewestFirstAndWarnsForUnreadableFiles)
{
    TemporaryLibrary library;
    const auto valid = "{\"genre\": \"Trap\", \"runtimeLaneOrder\": [], \"laneLayout\": []}";
    library.writeMetadata ("Dust_Groove", "Classic", "20240101_000000_bars2_bpm84-96", valid);
    library.writeMetadata ("Trap", "DarkTrap", "20250101_000000_bars2_bpm84-96", valid);
    // This text is well-formed JSON but not an object, and the next file is empty. Both must end
    // in the same parse warning rather than in a record.
    library.writeMetadata ("Trap", "DarkTrap", "20230101_000000_bars2_bpm84-96", "null");
    library.writeMetadata ("Rap", "EastCoast", "20220101_000000_bars2_bpm84-96", "");

    // A level-3 folder without metadata.json, a metadata.json folder, and a reference one level too high.
    library.root().getChildFile ("Rap/EastCoast/empty").createDirectory();
    // A folder that bears the file's name must count as no metadata at all: it yields neither a
    // record nor a warning.
    library.root().getChildFile ("Rap/EastCoast/dir/metadata.json").createDirectory();
    library.root().getChildFile ("Trap/loose").createDirectory();
    library.root().getChildFile ("Trap/loose/metadata.json").replaceWithText (valid);

    const auto scan = scanStyleLabReferences (library.root());
    ASSERT_EQ (scan.records.size(), 2u);
    EXPECT_EQ (scan.records[0].folder.getFileName(), "20250101_000000_bars2_bpm84-96");
    EXPECT_EQ (scan.records[1].folder.getFileName(), "20240101_000000_bars2_bpm84-96");
    EXPECT_EQ (scan.records[0].metadataJsonPath, scan.records[0].folder.getChildFile ("metadata.json"));
    // Warnings follow the newest-first order too, 2023 before 2022. The exact comparison also
    // proves that the three stray folders made above add no warning.
    EXPECT_EQ (scan.warnings, juce::StringArray ({ "20230101_000000_bars2_bpm84-96: metadata.json parse failed.", "20220101_000000_bars2_bpm84-96: metadata.json parse failed." }));

    // A library folder that does not exist is an empty result, not a failure.
    EXPECT_TRUE (scanStyleLabReferences (library.root().getChildFile ("missing")).records.empty());
}

// Reference folders copied from another system whose names are not UTF-8 (an overlong NUL, a cut
// character, Windows-1252): the scan lists them, newest first by their bytes, and names them in its
// warnings with U+FFFD for what is no character.
TEST (StyleLabScan, FoldersNamedInAnotherEncodingAreScanned)
{
    TemporaryLibrary library;
    // Declared after the library, so it is destroyed first: this removal runs before the library's
    // destructor makes its own attempt on the same folder.
    const juce::ScopeGuard removeLibrary { [&library] { test::removeFolder (library.folder); } };
    // The root has to exist before writeReference runs, because mkdir makes one level only and the
    // lambda creates just the levels below the root.
    ASSERT_TRUE (library.root().createDirectory());
    const auto root = platform::bytesOf (library.root().getFullPathName());

    // Made by their bytes: the framework's own folder making reads a path by another count than it cuts it.
    const auto writeReference = [&root] (const std::string& path, const std::string& text)
    {
        std::string made = root;

        for (size_t from = 0; from < path.size();)
        {
            // Takes one path component per round: for a/b/c it makes root/a, root/a/b and
            // root/a/b/c. At the last component find returns npos, which min turns into the path's
            // length, so from ends up past the end and the loop stops.
            const auto slash = std::min (path.find ('/', from), path.size());
            // The result of mkdir below is not checked, since the later references share their two
            // upper folders with the first and mkdir then fails because they exist.
            made += "/" + path.substr (from, slash - from);
            ::mkdir (made.c_str(), 0755);
            from = slash + 1;
        }

        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the scan can open the file.
        std::ofstream (made + "/metadata.json") << text;
        return juce::File (test::bytes (made));
    };

    const std::string valid = "{\"genre\": \"Trap\", \"runtimeLaneOrder\": [], \"laneLayout\": []}";
    // A hex escape swallows every hex digit that follows it, so a character such as p, t, / or _
    // has to come after the last byte of each escaped run. Changing these names to put a digit or
    // a letter from a to f there would alter the bytes.
    const auto newest = writeReference ("Tr\xc0\x80p/Dark\xf0\x9f\xa5/20250101_\xc0\x80", valid);
    const auto older = writeReference ("Tr\xc0\x80p/Dark\xf0\x9f\xa5/20240101_\xe9t\xe9", valid);
    writeReference ("Tr\xc0\x80p/Dark\xf0\x9f\xa5/20230101_\xc0\x80", "null");

    const auto scan = scanStyleLabReferences (library.root());
    ASSERT_EQ (scan.records.size(), 2u);
    EXPECT_EQ (scan.records[0].folder, newest);
    EXPECT_EQ (scan.records[1].folder, older);
    // The two bytes of the overlong NUL are replaced together by one U+FFFD, not by one each.
    EXPECT_EQ (scan.warnings, juce::StringArray (test::utf8 ("20230101_\xef\xbf\xbd: metadata.json parse failed.")));
}

TEST (StyleLabScan, OversizedFileBecomesAWarningWithoutBeingRead)
{
    TemporaryLibrary library;
    const auto folder = library.writeMetadata ("Rap", "EastCoast", "big", "{}");
    {
        // JUCE opens an existing file for appending, so the position is reset and the old "{}" cut
        // off to make the size exactly one byte over the limit. The inner block closes the stream
        // before the scan looks at the file.
        juce::FileOutputStream out (folder.getChildFile ("metadata.json"));
        out.setPosition (0);
        out.truncate();
        out.writeRepeatedByte (' ', stylelab::maxMetadataBytes + 1);
    }

    const auto scan = scanStyleLabReferences (library.root());
    // A file of nothing but spaces would otherwise give the parse warning, so the size warning
    // shows that the size is tested first.
    EXPECT_EQ (scan.warnings, juce::StringArray ({ "big: metadata.json is larger than 8 MiB." }));
}

TEST (StyleLabScanApply, SavedReferenceAppliesToItsProjectWithoutWarnings)
{
    TemporaryLibrary library;
    auto project = stylelabtest::projectWithGroove();
    ASSERT_TRUE (project.addLane (makeCustomLaneEntry (project, "Shaker"))); // unbacked, no params
    auto& snare = *project.findTrackByLaneId (registryLaneId (LaneType::Snare));
    snare.laneVolume = 1.3f;
    snare.muted = true;
    snare.sound.pan = -0.4f;
    // Brings the project into its normalised form before it is saved, so that the final comparison
    // is not upset by values that would be adjusted on the way.
    normalisePatternProject (project);

    // No folder is passed in: the file lands in library.root() because TemporaryLibrary has
    // redirected the application folder.
    const auto saved = saveStyleLabReference (project, stylelabtest::stateFor ("Dust Groove", "Classic"));
    ASSERT_TRUE (saved.ok) << saved.error;

    const auto scan = scanStyleLabReferences (library.root());
    ASSERT_EQ (scan.records.size(), 1u);
    ASSERT_TRUE (scan.warnings.isEmpty());

    // Applied to a fresh copy of the same layout, the lane settings come back.
    auto target = project;
    auto& targetSnare = *target.findTrackByLaneId (registryLaneId (LaneType::Snare));
    targetSnare.laneVolume = 0.2f;
    targetSnare.muted = false;
    targetSnare.sound = {};

    // Starts with text in it to prove that a clean apply empties the message instead of leaving it
    // untouched.
    juce::String message = "unset";
    ASSERT_TRUE (applyStyleLabReference (scan.records[0], target, &message));
    EXPECT_EQ (message, "");
    EXPECT_EQ (stateXml (target), stateXml (project));
}

TEST (StyleLabApply, RefusalsLeaveTheProjectUnchanged)
{
    struct Case
    {
        std::vector<StyleLabReferenceLane> lanes;
        const char* error;
    };

    // Lane ids are trimmed before they are checked, so "  " counts as missing and " a " duplicates
    // "a". The binding kind is neither trimmed nor matched without regard to case. In the last
    // case a valid Kick lane comes before the bad one, so applying lanes while still validating
    // them would already have changed the Kick.
    const Case cases[] = {
        { {}, "Reference has no runtime lane metadata to apply." },
        { { lane ("  ", "backed", "Kick", true, true) }, "Reference runtime lane is missing laneId." },
        { { lane ("a", "backed", "Kick", true, true), lane (" a ", "backed", "Snare", true, true) }, "Reference contains duplicate runtime laneId: a" },
        { { lane ("a", "Backed", "Kick", true, true) }, "Reference lane 'a' has invalid bindingKind 'Backed'." },
        { { lane ("a", " backed", "Kick", true, true) }, "Reference lane 'a' has invalid bindingKind ' backed'." },
        { { lane ("a", "unbacked", "", true, false) }, "Unbacked runtime lane 'a' contains contradictory backing metadata." },
        { { lane ("a", "backed", "kick", true, true) }, "Backed runtime lane 'a' is missing a valid runtimeTrackType/trackType token." },
        { { lane ("a", "backed", "Kick", true, true), lane ("b", "backed", "Unknown", true, true) }, "Backed runtime lane 'b' is missing a valid runtimeTrackType/trackType token." },
    };

    for (const auto& c : cases)
    {
        auto project = stylelabtest::projectWithGroove();
        // A volume unlike the default makes a stray write of the lane's default params visible in
        // the XML.
        project.firstTrackOfType (LaneType::Kick)->laneVolume = 0.33f;
        const auto before = stateXml (project);

        juce::String message;
        EXPECT_FALSE (applyStyleLabReference (recordOf (c.lanes), project, &message)) << c.error;
        EXPECT_EQ (message, c.error);
        EXPECT_EQ (stateXml (project), before) << c.error;
    }
}

TEST (StyleLabApply, WarningsForLanesItSkips)
{
    auto noTrack = lane ("custom:gone", "backed", "Kick", true, true);

    struct Case
    {
        std::vector<StyleLabReferenceLane> lanes;
        const char* warning;
    };

    // In the first case bindingKind decides and the hasBackingTrack flag only leads to a warning.
    // Messages are compared whole, so each case must produce its one warning and nothing else.
    const Case cases[] = {
        { { lane (kickId, "backed", "Kick", false, true) }, "Lane 'registry:Kick' applied as backed from bindingKind, but hasBackingTrack=false in metadata." },
        { { lane ("x", "unbacked", "", false, true) }, "Skipped lane params for unbacked lane 'x'." },
        { { lane (kickId, "backed", "Kick", true, false) }, "No lane params found for backed lane 'registry:Kick'; existing params were preserved." },
        { { lane ("lost", "unbacked", "Kick", false, false) }, "Skipped unbacked runtime lane 'lost' of type 'Kick' because the reference has no backing track for it." },
    };

    for (const auto& c : cases)
    {
        auto project = makeDefaultPatternProject();
        juce::String message;
        EXPECT_TRUE (applyStyleLabReference (recordOf (c.lanes), project, &message));
        EXPECT_EQ (message, c.warning);
    }

    // A type no project track has: skipped with its own warning.
    PatternProject bare;
    juce::String message;
    // Skipping the only lane still counts as success: the call returns true and reports the skip
    // as a warning.
    EXPECT_TRUE (applyStyleLabReference (recordOf ({ noTrack }), bare, &message));
    EXPECT_EQ (message, "Skipped reference lane 'custom:gone' because no matching project lane exists.");
}

TEST (StyleLabApply, MatchesByLaneIdThenByTypeAndLaterLanesWin)
{
    auto byId = lane (kickId, "backed", "Kick", true, true);
    byId.params.laneVolume = 0.5f;
    // This id belongs to no lane of the project and trackType is empty, so only the
    // runtimeTrackType token can lead to the Kick track.
    auto byType = lane ("custom:other-kick", "backed", "", true, true);
    byType.runtimeTrackType = "Kick";
    byType.params.laneVolume = 3.0f; // beyond the lane volume range
    byType.params.sound.pan = -7.0f;
    byType.params.sound.monstaFx.chaosReseed = true;
    byType.params.selectedSampleName = "kick.wav";

    auto project = makeDefaultPatternProject();
    // Applying a reference changes lane settings only, so the notes and the lane's own id must
    // come through unchanged.
    const auto notesBefore = project.firstTrackOfType (LaneType::Kick)->notes;
    juce::String message;
    ASSERT_TRUE (applyStyleLabReference (recordOf ({ byId, byType }), project, &message));
    EXPECT_EQ (message, "Reference duplicates backed runtime track type 'Kick'; applying first matching lane only.");

    const auto& kick = *project.firstTrackOfType (LaneType::Kick);
    // Both lanes reach the same track and the second one's values remain, limited to their ranges:
    // volume 0.5 is replaced by 3.0, held to 1.5, and pan -7.0 becomes -1.0. The chaosReseed
    // request is not carried over.
    EXPECT_FLOAT_EQ (kick.laneVolume, 1.5f);
    EXPECT_FLOAT_EQ (kick.sound.pan, -1.0f);
    EXPECT_FALSE (kick.sound.monstaFx.chaosReseed);
    EXPECT_EQ (kick.selectedSampleName, "kick.wav");
    EXPECT_EQ (kick.laneId, kickId);
    EXPECT_EQ (kick.notes, notesBefore);

    // With only the by-id lane, that lane's volume stays.
    auto second = makeDefaultPatternProject();
    // The message pointer is optional, so null must be accepted.
    ASSERT_TRUE (applyStyleLabReference (recordOf ({ byId }), second, nullptr));
    EXPECT_FLOAT_EQ (second.firstTrackOfType (LaneType::Kick)->laneVolume, 0.5f);
}

TEST (StyleLabApply, ReferenceOfAProjectMissingATrackStillApplies)
{
    TemporaryLibrary library;
    auto project = makeDefaultPatternProject();
    // Changes the track but not the lane profile, so the Ride entry is saved as an unbacked lane
    // that still knows its type.
    project.findTrackByLaneId (registryLaneId (LaneType::Ride))->laneId = "elsewhere"; // the Ride entry has no track with its id
    project.findTrackByLaneId (kickId)->laneVolume = 1.1f;

    const auto saved = saveStyleLabReference (project, stylelabtest::stateFor ("Rap", "EastCoast"));
    ASSERT_TRUE (saved.ok);
    const auto scan = scanStyleLabReferences (library.root());
    ASSERT_EQ (scan.records.size(), 1u);

    auto target = makeDefaultPatternProject();
    juce::String message;
    ASSERT_TRUE (applyStyleLabReference (scan.records[0], target, &message));
    // Only the start is compared, which leaves the rest of the message open.
    EXPECT_TRUE (message.startsWith ("Skipped unbacked runtime lane 'registry:Ride' of type 'Ride'")) << message;
    EXPECT_FLOAT_EQ (target.firstTrackOfType (LaneType::Kick)->laneVolume, 1.1f);
}
