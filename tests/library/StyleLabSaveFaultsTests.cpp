#include "library/StyleLabTestSupport.h"

#include "io/DragLog.h"
#include "library/ReferenceJson.h"
#include "library/ReferenceMetadataReader.h"
#include "platform/FileWriteFaults.h"

#include <atomic>
#include <set>
#include <thread>
#include <vector>

using namespace dsg;
using stylelabtest::TemporaryLibrary;

namespace
{
    juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

    // Saves from several threads at once, all of one state (so all in one folder of one stamp); the
    // number of saves that failed.
    int saveFromThreads (int threads, int savesPerThread)
    {
        std::atomic<int> failed { 0 };
        std::vector<std::thread> workers;

        for (int t = 0; t < threads; ++t)
            workers.emplace_back ([&failed, savesPerThread]
                                  {
                                      const auto project = stylelabtest::projectWithGroove();
                                      const auto state = stylelabtest::stateFor ("Trap", "DarkTrap");

                                      for (int i = 0; i < savesPerThread; ++i)
                                          if (! saveStyleLabReference (project, state).ok)
                                              ++failed; });

        for (auto& worker : workers)
            worker.join();

        return failed.load();
    }

    constexpr int savingThreads = 2;
    constexpr int savesPerThread = 40;
} // namespace

TEST (StyleLabSaveFaults, AFullDiskFailsTheSaveWithItsMessageAndLeavesNothing)
{
    TemporaryLibrary library;
    const auto project = stylelabtest::projectWithGroove();
    const auto state = stylelabtest::stateFor ("Rap", "EastCoast");

    // The sizes a save writes: the two JSON files, the MIDI file twice (the temporary export and its
    // copy) and the log lines of the export.
    const auto sizes = saveStyleLabReference (project, state);
    ASSERT_TRUE (sizes.ok) << sizes.error;
    const auto patternJson = sizes.patternJsonPath.getSize();
    const auto metadataJson = sizes.metadataJsonPath.getSize();
    const auto midi = sizes.patternMidPath.getSize();
    const auto log = dragLogPath().getSize();
    library.root().deleteRecursively();
    library.folder.getChildFile (platform::tempMidiFolderName).deleteRecursively();

    const struct
    {
        juce::int64 room;
        const char* error;
    } cases[] = {
        { patternJson / 2, "Failed to write pattern JSON." },
        { patternJson + metadataJson / 2, "Failed to write metadata JSON." },
        { patternJson + metadataJson + log + midi / 2, "Failed to export MIDI reference file." },
        { patternJson + metadataJson + log + midi + midi / 2, "Failed to copy MIDI reference file." },
    };

    for (const auto& c : cases)
    {
        dragLogPath().deleteFile();
        const test::DiskWithRoomFor disk (c.room);
        const auto result = saveStyleLabReference (project, state);

        EXPECT_FALSE (result.ok) << c.error;
        EXPECT_EQ (result.error, c.error);
        EXPECT_EQ (result.patternMidPath, juce::File());
        EXPECT_EQ (test::filesBelow (library.root()), juce::StringArray()) << c.error << ": no partial file, no staging folder";
        EXPECT_TRUE (scanStyleLabReferences (library.root()).records.empty());
    }

    const auto saved = saveStyleLabReference (project, state);
    ASSERT_TRUE (saved.ok) << saved.error;
    EXPECT_EQ (saved.patternMidPath.getSize(), midi);
}

TEST (StyleLabText, EmojiSupplementaryCharactersAndCombiningMarksComeBackAsTyped)
{
    TemporaryLibrary library;
    auto state = stylelabtest::stateFor ("Rap", "EastCoast");
    const auto drums = utf8 ("\xf0\x9f\xa5\x81\xf0\x9f\x92\xa5"); // U+1F941 U+1F4A5
    state.tags = juce::StringArray { drums,
                                      utf8 ("\xf0\x9d\x84\x9e clef"), // U+1D11E
                                      utf8 ("\xf0\xa0\x80\x80"), // U+20000, a CJK ideograph beyond the basic plane
                                      utf8 ("e\xcc\x81 n\xcc\x83 a\xcc\x8a\xcc\x81"), // combining marks, one stacked
                                      juce::String ("typed \\ud83e, \"quoted\"") };
    state.mood = drums + " " + utf8 ("caf\xc3\xa9");
    state.notesSummary = juce::String::repeatedString (utf8 ("\xf0\x9f\xa5\x81"), 70);
    state.authoringNotes = utf8 ("\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x8e\xa4 \xf0\x9f\x87\xaf\xf0\x9f\x87\xb5"); // a joined sequence, a flag

    const auto saved = saveStyleLabReference (stylelabtest::projectWithGroove(), state);
    ASSERT_TRUE (saved.ok) << saved.error;

    // Written as the characters themselves: readers that do not join escaped surrogates read them too.
    EXPECT_TRUE (saved.metadataJsonPath.loadFileAsString().contains (drums));

    const auto scan = scanStyleLabReferences (library.root());
    ASSERT_EQ (scan.records.size(), 1u) << scan.warnings.joinIntoString ("\n");
    const auto& record = scan.records.front();
    EXPECT_EQ (record.tags, state.tags);
    EXPECT_EQ (record.mood, state.mood);
    EXPECT_EQ (record.notesSummary, state.notesSummary);
    EXPECT_EQ (record.notesSummary.length(), 70);
    EXPECT_EQ (record.authoringNotes, state.authoringNotes);
}

TEST (StyleLabText, EscapedSurrogatesOfOlderFilesReadAsTheirCharacters)
{
    const std::pair<const char*, juce::String> cases[] = {
        { "\\ud83e\\udd41\\ud83d\\udca5", utf8 ("\xf0\x9f\xa5\x81\xf0\x9f\x92\xa5") },
        { "\\uD834\\uDD1E", utf8 ("\xf0\x9d\x84\x9e") }, // upper-case hexadecimal
        { "a\\u00e9b", utf8 ("a\xc3\xa9" "b") }, // a basic-plane escape, as the parser reads it anyway
        { "lone \\ud83e end", utf8 ("lone \xef\xbf\xbd end") }, // a high surrogate without its partner
        { "\\udd41\\ud83e", utf8 ("\xef\xbf\xbd\xef\xbf\xbd") }, // the pair in the wrong order
        { "\\\\ud83e\\\\udd41", "\\ud83e\\udd41" }, // escaped backslashes: text, not escapes
        { "\\ud83e\\u0041", utf8 ("\xef\xbf\xbd" "A") },
    };

    for (const auto& [escaped, expected] : cases)
    {
        juce::var root;
        juce::String error;
        ASSERT_TRUE (stylelab::parseMetadataJson ("{\"mood\":\"" + juce::String (escaped) + "\",\"bars\":2}", root, error)) << escaped << ": " << error;
        EXPECT_EQ (stylelab::readText (root, "mood"), expected) << escaped;
        EXPECT_EQ (stylelab::readInt (root, "bars", 0), 2);
    }
}

// Run by StyleLabConcurrentSaves.TwoProcessesSavingTheSameStateInOneSecondAllSucceed in a second process.
TEST (StyleLabConcurrentSaves, DISABLED_SecondProcessSaver)
{
    const auto folder = test::workerFolder();

    if (folder == juce::File())
        GTEST_SKIP() << "runs only as the second process";

    platform::setAppFolderOverride (folder);
    EXPECT_EQ (saveFromThreads (savingThreads, savesPerThread), 0);
}

TEST (StyleLabConcurrentSaves, TwoProcessesSavingTheSameStateInOneSecondAllSucceed)
{
    TemporaryLibrary library;
    test::SecondProcess second ("StyleLabConcurrentSaves.DISABLED_SecondProcessSaver", library.folder);
    EXPECT_EQ (saveFromThreads (savingThreads, savesPerThread), 0);
    ASSERT_TRUE (second.finish()) << second.output;

    // Every save is whole and under its own name.
    const auto scan = scanStyleLabReferences (library.root());
    EXPECT_TRUE (scan.warnings.isEmpty()) << scan.warnings.joinIntoString ("\n");
    ASSERT_EQ (scan.records.size(), (size_t) (2 * savingThreads * savesPerThread));

    std::set<juce::String> folders;

    for (const auto& record : scan.records)
    {
        folders.insert (record.folder.getFullPathName());

        for (const auto& file : { record.patternJsonPath, record.metadataJsonPath, record.patternMidPath })
            EXPECT_GT (file.getSize(), 0) << file.getFullPathName();
    }

    EXPECT_EQ (folders.size(), scan.records.size());
    EXPECT_EQ (library.root().findChildFiles (juce::File::findDirectories, false).size(), 1) << "no staging folder left";
}
