/*
 * Tests the reference browser at two levels. The first group calls the filter, status, summary and
 * lane detail functions on records built in memory. The second group saves real references into a
 * temporary library, opens the component on it and drives its controls. The component scans the
 * library while it is being constructed, so in those tests the library and its references have to
 * exist before the browser does. Filter results are indices into the record list, and the tests
 * turn them back into names or records before comparing.
 */
#include "library/StyleLabTestSupport.h"
#include "ui/UiTestSupport.h"
#include "ui/stylelab/ReferenceBrowserTexts.h"
#include "ui/stylelab/StyleLabReferenceBrowserComponent.h"

#include <gtest/gtest.h>

namespace dsg
{
    using namespace stylelabtest;

    namespace
    {
        // Builds a record purely in memory. The folder is a path that is never opened here; what
        // the tests use is its last part, the folder name, which also breaks ties in the priority
        // sort. Arguments left out stay empty, which the summary test relies on to get its dashes.
        StyleLabReferenceRecord record (const juce::String& folderName, int priority, juce::StringArray tags = {}, juce::String mood = {}, juce::String density = {})
        {
            StyleLabReferenceRecord r;
            r.folder = juce::File ("/library/Dust_Groove/Classic").getChildFile (folderName);
            r.genre = "Dust Groove";
            r.substyle = "Classic";
            r.referencePriority = priority;
            r.tags = std::move (tags);
            r.mood = std::move (mood);
            r.densityProfile = std::move (density);
            return r;
        }

        // Translates filter results into folder names in the same order, so a comparison checks
        // both the choice and the sequence, and a failed test prints names instead of bare
        // indices. The indices must belong to the same records vector, since the lookup is not
        // range checked.
        std::vector<juce::String> folderNames (const std::vector<StyleLabReferenceRecord>& records, const std::vector<int>& indices)
        {
            std::vector<juce::String> names;
            for (const auto i : indices)
                names.push_back (records[(size_t) i].folder.getFileName());
            return names;
        }

        // Saves a reference of the groove project with the given metadata; returns its folder.
        juce::File saveFixture (const juce::String& substyle, int priority, juce::StringArray tags, const juce::String& mood, const juce::String& density)
        {
            auto state = stateFor ("Dust Groove", substyle, priority);
            state.tags = std::move (tags);
            state.mood = mood;
            state.densityProfile = density;
            state.authoringNotes = "Fixture " + substyle;
            const auto project = projectWithGroove();
            // The summary is computed from the same project that is saved, so the metadata and the
            // notes agree.
            state.notesSummary = summariseReferenceNotes (project);
            const auto result = saveStyleLabReference (project, state);
            // An ASSERT cannot be used in a function that returns a value, so a failed save is
            // recorded with its error text and the caller carries on with the returned folder.
            EXPECT_TRUE (result.ok) << result.error;
            return result.folder;
        }
    } // namespace

    TEST (StyleLabBrowserTexts, FilterByTagMoodAndDensity)
    {
        // The two records differ in tags, in density and in the case of the mood, so a filter on
        // one field can pick out exactly one of them.
        const std::vector<StyleLabReferenceRecord> records {
            record ("20250102_000000_bars2_bpm84-96", 50, { "Dusty", "warm" }, "Dark", "Sparse"),
            record ("20250101_000000_bars2_bpm84-96", 50, { "clean" }, "dark", "Dense"),
        };

        struct Case
        {
            // The initialisers below fill this in the order tag, mood, density, then the priority
            // sort flag, which stays off throughout this test.
            ReferenceBrowserFilter filter;
            std::vector<juce::String> expected;
        };

        // The tag is trimmed and matched without regard to case anywhere inside a tag: " dus "
        // finds "Dusty", and "an" finds "clean" but neither "Dusty" nor "warm". For mood and
        // density, both an empty text and "All" let everything through. The last row filters
        // nothing and expects the input order back.
        const Case cases[] = {
            { { " dus ", {}, {}, false }, { "20250102_000000_bars2_bpm84-96" } },
            { { "DUSTY", "All", "All", false }, { "20250102_000000_bars2_bpm84-96" } },
            { { "", "Dark", "", false }, { "20250102_000000_bars2_bpm84-96" } }, // mood compared exactly
            { { "", "dark", "", false }, { "20250101_000000_bars2_bpm84-96" } },
            { { "", "All", "Dense", false }, { "20250101_000000_bars2_bpm84-96" } },
            { { "an", "", "", false }, { "20250101_000000_bars2_bpm84-96" } },
            { { "x", "", "", false }, {} },
            { { "", "", "", false }, { "20250102_000000_bars2_bpm84-96", "20250101_000000_bars2_bpm84-96" } },
        };

        for (const auto& c : cases)
            EXPECT_EQ (folderNames (records, filterAndSortReferences (records, c.filter)), c.expected) << c.filter.tag << " " << c.filter.mood << " " << c.filter.density;
    }

    TEST (StyleLabBrowserTexts, PrioritySortIsStableWithTiesByFolderNameDescending)
    {
        // Scan order is newest first; the two 80s keep the later time stamp first.
        const std::vector<StyleLabReferenceRecord> records {
            record ("20250103_000000_bars2_bpm84-96", 50),
            record ("20250101_000000_bars2_bpm84-96", 80),
            record ("20250102_000000_bars2_bpm84-96", 80),
        };

        // The priorities are 50, 80, 80 and the older of the two 80s comes first in the input.
        // Merely keeping input order for ties would give the indices 1, 2, 0; the expected names
        // correspond to 2, 1, 0, so the descending folder name has to decide.
        ReferenceBrowserFilter byPriority;
        byPriority.byPriority = true;
        EXPECT_EQ (folderNames (records, filterAndSortReferences (records, byPriority)),
                   (std::vector<juce::String> { "20250102_000000_bars2_bpm84-96", "20250101_000000_bars2_bpm84-96", "20250103_000000_bars2_bpm84-96" }));
        // A default filter does no sorting at all: these names are not in descending order, yet
        // the indices come back as 0, 1, 2. Newest first is therefore the job of the scan.
        EXPECT_EQ (filterAndSortReferences (records, {}), (std::vector<int> { 0, 1, 2 }));
    }

    TEST (StyleLabBrowserTexts, StatusTexts)
    {
        struct Case
        {
            // The load text depends on records and warnings, the filter text on records and shown.
            int records, warnings, shown;
            const char* load;
            const char* filter;
        };

        // Warnings take precedence over the count in the load text, even with no records at all,
        // as the last row shows. In the filter text an empty library is told apart from a filter
        // that hides everything: 0 of 0 gives "No references found.", 0 of 3 gives the "match"
        // message.
        const Case cases[] = {
            { 0, 0, 0, "No references found.", "No references found." },
            { 3, 0, 0, "Loaded 3 references.", "No references match current filters." },
            { 3, 0, 2, "Loaded 3 references.", "Showing 2 of 3 references." },
            { 3, 2, 3, "Loaded with warnings: 2", "Showing 3 of 3 references." },
            { 0, 1, 0, "Loaded with warnings: 1", "No references found." },
        };

        for (const auto& c : cases)
        {
            EXPECT_EQ (buildReferenceLoadStatus (c.records, c.warnings), c.load);
            EXPECT_EQ (buildReferenceFilterStatus (c.records, c.shown), c.filter);
        }
    }

    TEST (StyleLabBrowserTexts, SummaryHasTwelveLinesWhenEveryFieldIsSet)
    {
        // Sets every field that has a line of its own, so no optional line drops out. The whole
        // text is compared at once, which also fixes the line order and the absence of a trailing
        // line break.
        auto r = record ("20250101_101010_bars4_bpm84-96", 70, { "dusty", "swing" }, "Warm", "Balanced");
        r.bars = 4;
        r.tempoMin = 84;
        r.tempoMax = 96;
        r.notesSummary = "46 notes, 12 tagged, 11 lanes";
        r.authoringNotes = "late snare";
        r.totalRuntimeLaneCount = 12;
        r.backedLaneCount = 11;
        r.unbackedLaneCount = 1;
        r.totalNotes = 46;
        r.taggedNotes = 12;
        r.selectedTrackLaneId = "kick";
        r.soundModuleTrackLaneId = "snare";
        r.hasDesignerLaneLayout = true;
        r.designerLaneCount = 11;

        EXPECT_EQ (buildReferenceSummaryText (r),
                   "Folder: 20250101_101010_bars4_bpm84-96\n"
                   "Genre/Substyle: Dust Groove / Classic\n"
                   "Bars/BPM Range: 4 / 84-96\n"
                   "Mood/Density/Priority: Warm / Balanced / 70\n"
                   "Tags: dusty, swing\n"
                   "Notes Summary: 46 notes, 12 tagged, 11 lanes\n"
                   "Authoring Notes: late snare\n"
                   "Runtime Lanes: 12 total, 11 backed, 1 unbacked\n"
                   "Notes: 46 total, 12 tagged\n"
                   "Selected Lane: kick\n"
                   "Sound Target: snare\n"
                   "Designer Metadata: secondary only (11 lanes)");

        // The counterpart with nearly nothing set gives nine lines. The notes summary, authoring
        // notes and designer lines disappear, while an empty mood, density, tag list or lane id is
        // shown as a dash and numbers are shown as 0.
        const auto bare = record ("x", 50);
        EXPECT_EQ (buildReferenceSummaryText (bare),
                   "Folder: x\nGenre/Substyle: Dust Groove / Classic\nBars/BPM Range: 0 / 0-0\nMood/Density/Priority: - / - / 50\nTags: -\n"
                   "Runtime Lanes: 0 total, 0 backed, 0 unbacked\nNotes: 0 total, 0 tagged\nSelected Lane: -\nSound Target: -");
    }

    TEST (StyleLabBrowserTexts, LaneDetails)
    {
        auto r = record ("x", 50);
        r.authoringNotes = "ride light";
        // Both ids name the same lane, so its heading has to carry the [selected] and the [sound]
        // mark together.
        r.selectedTrackLaneId = "kick";
        r.soundModuleTrackLaneId = "kick";

        // A backed lane with parameters, which gets the long form. Its registry, core, visible,
        // drag and ghost flags are left at their defaults, printed below as no, yes, yes, yes and
        // no.
        StyleLabReferenceLane kick;
        kick.orderIndex = 0;
        kick.laneId = "kick";
        kick.laneName = "Kick";
        kick.bindingKind = "backed";
        kick.runtimeTrackType = "Kick";
        kick.trackType = "Kick";
        kick.groupName = "Kick";
        kick.hasBackingTrack = true;
        kick.laneParamsAvailable = true;
        kick.defaultMidiNote = 36;
        kick.params.present = true;
        kick.params.laneVolume = 0.8f;
        kick.params.selectedSampleIndex = 2;
        kick.params.selectedSampleName = "Boom";
        kick.params.noteCount = 6;
        kick.params.taggedNoteCount = 1;

        // A lane without a backing track or parameters. One "unavailable" line replaces its
        // parameter, sample, note count and sound lines, and its missing track types print as
        // dashes. It has a dependency but no group, the reverse of the kick, so both sides of that
        // line are seen filled, in quotes, and empty.
        StyleLabReferenceLane custom;
        custom.orderIndex = 1;
        custom.laneId = "c1";
        custom.laneName = "Shaker";
        custom.bindingKind = "unbacked";
        custom.dependencyName = "Kick";
        custom.isRuntimeRegistryLane = false;
        custom.isCore = false;
        custom.defaultMidiNote = 70;
        r.lanes = { kick, custom };

        // The sound values are read from the untouched defaults and formatted with two decimals
        // like the real text. The test thus fixes the layout and order of the sound line without
        // depending on what the defaults are.
        const auto sound = kick.params.sound;
        const auto a = [] (float v)
        { return juce::String (v, 2); };

        EXPECT_EQ (buildLaneDetailsText (r),
                   "Authoring Notes: ride light\n\n"
                   "[0] Kick  <backed>  [selected]  [sound]\n"
                   "  laneId: kick\n"
                   "  runtimeTrackType: Kick | trackType: Kick\n"
                   "  group/dependency: \"Kick\" / -\n"
                   "  registry/core/visible/drag/ghost: no / yes / yes / yes / no\n"
                   "  defaultMidiNote: 36 | enabledByDefault: yes | hasBackingTrack: yes\n"
                   "  laneParams: enabled=yes, muted=no, solo=no, locked=no, volume=0.80\n"
                   "  sample: idx=2 name=\"Boom\" | laneRole=-\n"
                   "  notes/tagged: 6 / 1\n"
                       + juce::String ("  sound: pan=") + a (sound.pan) + ", width=" + a (sound.width) + ", eq=" + a (sound.eqTone) + ", comp=" + a (sound.compression)
                       + ", rev=" + a (sound.reverb) + ", gate=" + a (sound.gate) + ", trans=" + a (sound.transient) + ", drive=" + a (sound.drive) + "\n\n"
                       + "[1] Shaker  <unbacked>\n"
                         "  laneId: c1\n"
                         "  runtimeTrackType: - | trackType: -\n"
                         "  group/dependency: - / \"Kick\"\n"
                         "  registry/core/visible/drag/ghost: no / no / yes / yes / no\n"
                         "  defaultMidiNote: 70 | enabledByDefault: yes | hasBackingTrack: no\n"
                         "  laneParams: unavailable for this lane metadata entry\n\n");

        // With no lanes left the fallback sentence takes their place, and the notes heading with
        // its blank line goes away as well once the notes are empty.
        r.lanes.clear();
        EXPECT_EQ (buildLaneDetailsText (r), "Authoring Notes: ride light\n\nNo runtime lane metadata available.");
        r.authoringNotes = {};
        EXPECT_EQ (buildLaneDetailsText (r), "No runtime lane metadata available.");
    }

    //==============================================================================
    TEST (StyleLabBrowser, EmptyLibrary)
    {
        // Declared before the browser so that the scan finds this empty library, and so that the
        // library outlives the browser.
        TemporaryLibrary library;
        StyleLabReferenceBrowserComponent browser;

        EXPECT_EQ (browser.statusLabel.getText(), "No references found.");
        EXPECT_EQ (browser.getFilteredIndices().size(), 0u);
        EXPECT_EQ (browser.summaryLabel.getText(), "Select a saved reference to inspect runtime lane metadata.");
        EXPECT_FALSE (browser.openFolderButton.isEnabled());
        EXPECT_FALSE (browser.applyButton.isEnabled());

        // The click reaches the handler although the button is disabled, so this checks the
        // handler's own guard against a missing selection.
        test::click (browser.applyButton);
        EXPECT_EQ (browser.statusLabel.getText(), "Select a reference first.");
    }

    TEST (StyleLabBrowser, FiltersSortsAndKeepsChoicesAcrossReloads)
    {
        TemporaryLibrary library;
        // Two references share priority 80 and the mood "Dark"; the third has 50 and "Warm". Tag,
        // mood and sort checks below each have one known answer because of that split.
        saveFixture ("Classic", 80, { "Dusty", "warm" }, "Dark", "Sparse");
        saveFixture ("Jazzy", 50, { "clean" }, "Warm", "Dense");
        saveFixture ("Boom", 80, { "punchy" }, "Dark", "Dense");

        StyleLabReferenceBrowserComponent browser;
        ASSERT_EQ (browser.getRecords().size(), 3u);
        EXPECT_EQ (browser.statusLabel.getText(), "Loaded 3 references.");
        EXPECT_EQ (browser.moodFilter.getText(), "All");
        // Three references but two distinct moods: "Dark" is listed once although it occurs twice.
        EXPECT_EQ (browser.moodFilter.getNumItems(), 3); // All, Dark, Warm
        // Loading selects the first row by itself, which is why Apply is enabled and the summary
        // already describes record 0.
        EXPECT_TRUE (browser.applyButton.isEnabled());
        EXPECT_TRUE (browser.summaryLabel.getText().startsWith ("Folder: " + browser.getRecords()[0].folder.getFileName()));

        const auto typeTag = [&browser] (const juce::String& text)
        {
            browser.tagFilter.setText (text, true);
            test::pumpMessages (20); // the editor reports its text change asynchronously
        };

        typeTag (" DUS ");
        EXPECT_EQ (browser.getFilteredIndices().size(), 1u);
        EXPECT_EQ (browser.statusLabel.getText(), "Showing 1 of 3 references.");

        typeTag ("zzz");
        EXPECT_EQ (browser.statusLabel.getText(), "No references match current filters.");
        // With no row left there is nothing selected, so Apply has to go back to disabled.
        EXPECT_FALSE (browser.applyButton.isEnabled());
        // Clears the tag again; otherwise the sort below would work on an empty list.
        typeTag ({});

        // Id 2 is the priority order. The references with 80 come first and their mutual order
        // hangs on the folder names, so the check is limited to the last place, where the one with
        // 50 must be.
        browser.sortBox.setSelectedId (2, juce::sendNotificationSync);
        const auto& shown = browser.getFilteredIndices();
        ASSERT_EQ (shown.size(), 3u);
        EXPECT_EQ (browser.getRecords()[(size_t) shown[2]].substyle, "Jazzy");

        // A mood that still occurs is kept; one that no longer does returns the filter to "All".
        browser.moodFilter.setText ("Dark", juce::sendNotificationSync);
        EXPECT_EQ (browser.getFilteredIndices().size(), 2u);
        browser.reloadReferences();
        EXPECT_EQ (browser.moodFilter.getText(), "Dark");

        // Removes the folders on disk while the browser still holds its old records, so the loop
        // can walk them undisturbed. The change is noticed at the next reload.
        for (const auto& r : browser.getRecords())
            if (r.mood == "Dark")
                r.folder.deleteRecursively();

        browser.reloadReferences();
        // Had "Dark" been kept, the remaining "Warm" reference would be hidden and the list would
        // look empty.
        EXPECT_EQ (browser.moodFilter.getText(), "All");
        EXPECT_EQ (browser.getFilteredIndices().size(), 1u);
    }

    TEST (StyleLabBrowser, ApplyAndOpenFolderGoThroughTheOwner)
    {
        TemporaryLibrary library;
        const auto folder = saveFixture ("Classic", 50, {}, {}, {});
        StyleLabReferenceBrowserComponent browser;

        // The single reference is already selected, so the click passes the selection check and
        // reaches the missing callback.
        test::click (browser.applyButton);
        EXPECT_EQ (browser.statusLabel.getText(), "Apply callback is not connected.");

        struct Case
        {
            // What the owner's callback returns, the message it leaves, and the status expected
            // from the two. A message that is not empty is shown as it is; otherwise the result
            // picks one of the two standard texts.
            bool result;
            const char* ownerMessage;
            const char* status;
        };

        for (const auto& c : { Case { false, "", "Failed to apply reference." }, Case { true, "", "Reference applied." }, Case { false, "Refused: bad lane.", "Refused: bad lane." } })
        {
            juce::File applied;
            // The callback is replaced on each turn and refers to locals of that turn, so Apply
            // must not be clicked once the loop is over.
            browser.onApply = [&] (const StyleLabReferenceRecord& r, juce::String& message)
            {
                applied = r.folder;
                message = c.ownerMessage;
                return c.result;
            };
            test::click (browser.applyButton);
            EXPECT_EQ (applied, folder);
            EXPECT_EQ (browser.statusLabel.getText(), c.status);
            // Applying must not filter or reload the list, whatever the owner answers.
            EXPECT_EQ (browser.getFilteredIndices().size(), 1u);
        }

        std::vector<juce::File> opened;
        // Takes the place of the real action, so no file manager opens, and records which folders
        // were asked for.
        browser.openFolder = [&opened] (const juce::File& f)
        {
            opened.push_back (f);
            return true;
        };
        test::click (browser.openFolderButton);
        // The browser is not reloaded, so its record still points at the deleted folder and the
        // button has to look at the disk itself. The list of opened folders then holds the entry
        // from the first click alone.
        folder.deleteRecursively();
        test::click (browser.openFolderButton); // gone since the scan: nothing happens
        EXPECT_EQ (opened, (std::vector<juce::File> { folder }));
    }

    TEST (StyleLabBrowser, UnreadableReferenceIsCountedAsAWarning)
    {
        TemporaryLibrary library;
        saveFixture ("Classic", 50, {}, {}, {});
        // The text is valid JSON but an array where an object is needed, so the reference is left
        // out of the records and counted as a warning.
        library.writeMetadata ("Dust_Groove", "Classic", "20000101_000000_bars2_bpm84-96", "[1, 2]");

        StyleLabReferenceBrowserComponent browser;
        EXPECT_EQ (browser.getRecords().size(), 1u);
        EXPECT_EQ (browser.statusLabel.getText(), "Loaded with warnings: 1");
    }

    TEST (StyleLabBrowserSnapshot, ThreeReferences)
    {
        TemporaryLibrary library;
        saveFixture ("Classic", 80, { "dusty", "warm" }, "Dark", "Sparse");
        saveFixture ("Jazzy", 50, { "clean" }, "Warm", "Dense");
        saveFixture ("Boom", 65, { "punchy" }, {}, "Dense");

        StyleLabReferenceBrowserComponent browser;
        // The pixel checks use fixed coordinates, so the size must be fixed too; x 640 is the
        // middle of this width.
        browser.setSize (1280, 760);
        const auto image = test::renderSnapshot (browser, "stylelab_reference_browser");

        EXPECT_TRUE (test::pixelNear (image, 4, 4, juce::Colour (0xff0e1116)));
        EXPECT_TRUE (test::pixelNear (image, 640, 14, juce::Colour (0xff161b22)));
        // The first row is selected; the third is a plain row.
        const auto list = browser.referenceList.getBounds();
        // Rows are 42 pixels high. An offset of 40 lies near the bottom of the first row, and 2 *
        // 42 + 40 = 124 lies at the same height in the third. Staying 8 pixels from the right edge
        // keeps the probe away from the row's text.
        EXPECT_TRUE (test::pixelNear (image, list.getRight() - 8, list.getY() + 40, juce::Colour (0xff30405c)));
        EXPECT_TRUE (test::pixelNear (image, list.getRight() - 8, list.getY() + 2 * 42 + 40, juce::Colour (0xff15191f)));
    }
} // namespace dsg
