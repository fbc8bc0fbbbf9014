/*
 * Tests saving a reference to disk and reading it back under trouble: a disk that fills up, text
 * that strains JSON and Unicode, files in other encodings, and several threads and processes
 * saving at once. Most tests set up a temporary library, save one state, then scan the library
 * root and compare the record with what was saved. A small JSON checker, itself under test here,
 * judges the written files independently of the parser that reads them back. For the concurrent
 * case the same saving helper runs in this process and in a second one started by the test, both
 * on one library folder.
 */
#include "TestText.h"
#include "TrackLookup.h"
#include "library/StyleLabTestSupport.h"

#include "io/DragLog.h"
#include "library/ReferenceJson.h"
#include "library/ReferenceMetadataReader.h"
#include "model/RuntimeLaneLayout.h"
#include "model/UnicodeText.h"
#include "platform/FileWriteFaults.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

using namespace dsg;
using stylelabtest::TemporaryLibrary;
using test::units;
using test::utf8;

namespace
{
    // Saves from several threads at once, all of one state (so all in one folder of one stamp); the
    // number of saves that failed.
    int saveFromThreads (int threads, int savesPerThread)
    {
        // The workers report through this counter and the caller makes the one assertion after
        // they have ended.
        std::atomic<int> failed { 0 };
        std::vector<std::thread> workers;

        for (int t = 0; t < threads; ++t)
            workers.emplace_back ([&failed, savesPerThread]
                                  {
                                      // Each thread builds its own project and state, so the
                                      // threads share nothing of the test but the counter, and
                                      // compete for the library on disk.
                                      const auto project = stylelabtest::projectWithGroove();
                                      const auto state = stylelabtest::stateFor ("Trap", "DarkTrap");

                                      for (int i = 0; i < savesPerThread; ++i)
                                          if (! saveStyleLabReference (project, state).ok)
                                              ++failed; });

        // The workers hold a reference to the local counter, so they must end before it is read
        // and goes out of scope.
        for (auto& worker : workers)
            worker.join();

        return failed.load();
    }

    constexpr int savingThreads = 2;
    constexpr int savesPerThread = 40;

    // A JSON text as the strictest readers take it (RFC 8259 with I-JSON's Unicode rules): one value,
    // strict UTF-8, no raw control character in a string, only the JSON escapes, no unpaired surrogate
    // escape. Empty when the text passes, else what is wrong and where.
    class StrictJsonCheck
    {
    public:
        // Keeps pointers into the block without copying it, so the block must outlive the check.
        // The members are initialised in the order of their declaration, and begin and end are
        // both computed from p, which must therefore stay first.
        explicit StrictJsonCheck (const juce::MemoryBlock& data)
            : p (static_cast<const unsigned char*> (data.getData()))
            , begin (p)
            , end (p + data.getSize())
        {
        }

        std::string check()
        {
            // Done for the whole text first, so that string() can pass over bytes from 0x80 up
            // without a look. A surrogate encoded as the bytes ED A0 80 is caught here.
            if (! isStrictUtf8 (reinterpret_cast<const char*> (begin), (size_t) (end - begin)))
                return "not UTF-8";

            skipSpace();

            // The parse functions leave p where they stopped, which gives the position for the
            // message.
            if (! value (0))
                return problem + " at byte " + std::to_string (p - begin);

            skipSpace();
            // One value must use up the whole text: {"a":1} x stops before the x and is refused.
            return p == end ? std::string() : "text after the value at byte " + std::to_string (p - begin);
        }

    private:
        // The read position, shared by the parse functions. Each starts at the first byte of its
        // part and on success leaves p just behind it.
        const unsigned char* p;
        const unsigned char* const begin;
        const unsigned char* const end;
        std::string problem;

        // Returns false so that a caller can report and leave in one statement. A later call
        // replaces the text, so for a faulty member name the message of members() stands and not
        // that of string().
        bool fail (const char* what)
        {
            problem = what;
            return false;
        }

        // False at the end of the text, so callers may ask for a character without a bounds check
        // of their own. The cast matches the unsigned bytes of the data.
        bool at (char c) const { return p < end && *p == (unsigned char) c; }
        bool isDigit() const { return p < end && *p >= '0' && *p <= '9'; }

        // JSON has just these four space characters; others, such as a form feed, count as
        // content.
        void skipSpace()
        {
            while (at (' ') || at ('\t') || at ('\n') || at ('\r'))
                ++p;
        }

        // Does not look behind the word: in truex the x is left for the caller, which then misses
        // its comma, bracket or end of text.
        bool literal (const char* word)
        {
            for (; *word != 0; ++word, ++p)
                if (! at (*word))
                    return fail ("not a JSON value");

            return true;
        }

        bool value (int depth)
        {
            // The root has depth 0 and each container adds one, which bounds the recursion on
            // deeply nested text.
            if (depth > 64)
                return fail ("nested too deeply");

            if (at ('{'))
                return members (depth, '}', true);

            if (at ('['))
                return members (depth, ']', false);

            if (at ('"'))
                return string();

            if (at ('t'))
                return literal ("true");

            if (at ('f'))
                return literal ("false");

            if (at ('n'))
                return literal ("null");

            // What starts with none of the characters above ends up here, an empty text included,
            // and number() refuses it unless it begins with a digit or a minus.
            return number();
        }

        // Reads an object when named is true, else an array; p stands on the opening bracket.
        bool members (int depth, char close, bool named)
        {
            ++p;
            skipSpace();

            // The empty container is handled before the loop, because after a comma the loop
            // demands another value. A trailing comma as in {"a":1,} therefore fails.
            if (at (close))
            {
                ++p;
                return true;
            }

            for (;;)
            {
                if (named)
                {
                    if (! at ('"') || ! string())
                        return fail ("an object member without a string name");

                    skipSpace();

                    if (! at (':'))
                        return fail ("no colon after a member name");

                    ++p;
                    skipSpace();
                }

                if (! value (depth + 1))
                    return false;

                skipSpace();

                if (at (close))
                {
                    ++p;
                    return true;
                }

                if (! at (','))
                    return fail ("no comma between values");

                ++p;
                skipSpace();
            }
        }

        // Gives the value of four hexadecimal digits, 0 to 0xffff, or -1 when one is missing or
        // the text ends. Digits of either case count, as JSON allows.
        int hexUnit()
        {
            int unit = 0;

            for (int i = 0; i < 4; ++i, ++p)
            {
                const auto digit = p < end ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) *p) : -1;

                if (digit < 0)
                    return -1;

                unit = unit * 16 + digit;
            }

            return unit;
        }

        bool string()
        {
            // Steps over the opening quote first. An escaped quote never reaches the loop
            // condition, since the body consumes a backslash together with what follows it.
            for (++p; p < end && *p != '"';)
            {
                // Only bytes below 0x20 must be escaped in JSON, so a raw 0x7f passes.
                if (*p < 0x20)
                    return fail ("a raw control character in a string");

                // Consumes the byte in either case; an ordinary one needs nothing more.
                if (*p++ != '\\')
                    continue;

                // strchr also finds the zero that ends its own list, so without the last test a
                // zero byte after a backslash would pass as an escape.
                if (p < end && std::strchr ("\"\\/bfnrt", (char) *p) != nullptr && *p != 0)
                {
                    ++p;
                    continue;
                }

                if (! at ('u'))
                    return fail ("an escape that JSON does not have");

                ++p;
                const auto unit = hexUnit();

                if (unit < 0)
                    return fail ("a \\u escape without four hexadecimal digits");

                // A low half is consumed together with its high half further down, so one met here
                // stands alone.
                if (unit >= 0xdc00 && unit <= 0xdfff)
                    return fail ("a low surrogate escape without its high one");

                if (unit >= 0xd800 && unit <= 0xdbff)
                {
                    // The next escape must follow at once: a backslash, then a u. The increment
                    // sits between the two tests and moves p from one to the other.
                    if (! at ('\\') || ++p == end || ! at ('u'))
                        return fail ("a high surrogate escape without its low one");

                    ++p;
                    const auto low = hexUnit();

                    // The -1 of a malformed escape is below 0xdc00 too, so this one test covers
                    // bad digits as well as a unit that is no low surrogate.
                    if (low < 0xdc00 || low > 0xdfff)
                        return fail ("a high surrogate escape without its low one");
                }
            }

            // The loop ends at a closing quote or at the end of the text, and only the quote may
            // be stepped over.
            if (p == end)
                return fail ("an unterminated string");

            ++p;
            return true;
        }

        bool number()
        {
            if (at ('-'))
                ++p;

            // A leading zero stands alone. In 01 the zero is taken as the number, and the 1 left
            // over makes the caller report a missing comma.
            if (at ('0'))
                ++p;
            else if (isDigit())
                while (isDigit())
                    ++p;
            else
                return fail ("not a JSON value");

            if (at ('.'))
            {
                ++p;

                if (! isDigit())
                    return fail ("a fraction without digits");

                while (isDigit())
                    ++p;
            }

            if (at ('e') || at ('E'))
            {
                ++p;

                if (at ('+') || at ('-'))
                    ++p;

                if (! isDigit())
                    return fail ("an exponent without digits");

                while (isDigit())
                    ++p;
            }

            return true;
        }
    };

    // Reads the library's one reference into `record` and checks that its texts are the state's.
    void expectTextsAsSaved (const juce::File& root, const StyleLabState& state, StyleLabReferenceRecord& record)
    {
        // The scan is local, so the record is copied out through the parameter; gtest's fatal
        // assertions need a function that returns void. When one fails, the caller goes on with
        // the record it passed in.
        const auto scan = scanStyleLabReferences (root);
        ASSERT_EQ (scan.records.size(), 1u) << scan.warnings.joinIntoString ("\n");
        record = scan.records.front();
        EXPECT_EQ (record.tags, state.tags);
        EXPECT_EQ (record.mood, state.mood);
        EXPECT_EQ (record.notesSummary, state.notesSummary);
        EXPECT_EQ (record.authoringNotes, state.authoringNotes);
    }

    std::string strictJsonProblem (const juce::File& file)
    {
        juce::MemoryBlock data;

        // A file that cannot be read gives a text of its own, because an empty result means that
        // the JSON passed.
        if (! file.loadFileAsData (data))
            return "unreadable";

        return StrictJsonCheck (data).check();
    }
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
    // Clears the measured save and its temporary MIDI files, so that each case starts from an
    // empty library.
    library.root().deleteRecursively();
    library.folder.getChildFile (platform::tempMidiFolderName).deleteRecursively();

    // The rooms add up in the order of writing, each with half of the file that is to fail. If the
    // pattern took 1000 bytes and the metadata 600, the second case would leave 1300: the pattern
    // fits and the metadata runs out after 300. The MIDI size counts twice in the last case, for
    // the export and for the copy.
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
        // The log must start empty, since the rooms count the log lines of a single export.
        dragLogPath().deleteFile();
        // The limit lasts as long as this object. It is gone at the end of each round, and so
        // before the last save.
        const test::DiskWithRoomFor disk (c.room);
        const auto result = saveStyleLabReference (project, state);

        EXPECT_FALSE (result.ok) << c.error;
        EXPECT_EQ (result.error, c.error);
        EXPECT_EQ (result.patternMidPath, juce::File());
        EXPECT_EQ (test::filesBelow (library.root()), juce::StringArray()) << c.error << ": no partial file, no staging folder";
        EXPECT_TRUE (scanStyleLabReferences (library.root()).records.empty());
    }

    // With room again the same state saves normally, and the MIDI size matches the first
    // measurement.
    const auto saved = saveStyleLabReference (project, state);
    ASSERT_TRUE (saved.ok) << saved.error;
    EXPECT_EQ (saved.patternMidPath.getSize(), midi);
}

TEST (StyleLabText, EmojiSupplementaryCharactersAndCombiningMarksComeBackAsTyped)
{
    TemporaryLibrary library;
    auto state = stylelabtest::stateFor ("Rap", "EastCoast");
    const auto drums = utf8 ("\xf0\x9f\xa5\x81\xf0\x9f\x92\xa5"); // U+1F941 U+1F4A5
    // The last tag holds a typed backslash and the letters of an escape. It must come back as that
    // text and not be taken for half of a surrogate pair.
    state.tags = juce::StringArray { drums,
                                      utf8 ("\xf0\x9d\x84\x9e clef"), // U+1D11E
                                      utf8 ("\xf0\xa0\x80\x80"), // U+20000, a CJK ideograph beyond the basic plane
                                      utf8 ("e\xcc\x81 n\xcc\x83 a\xcc\x8a\xcc\x81"), // combining marks, one stacked
                                      juce::String ("typed \\ud83e, \"quoted\"") };
    state.mood = drums + " " + utf8 ("caf\xc3\xa9");
    // Each of the 70 drums takes 4 bytes in UTF-8 and two units in UTF-16, 280 bytes or 140 units
    // together, while length() counts characters and gives 70.
    state.notesSummary = juce::String::repeatedString (utf8 ("\xf0\x9f\xa5\x81"), 70);
    state.authoringNotes = utf8 ("\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x8e\xa4 \xf0\x9f\x87\xaf\xf0\x9f\x87\xb5"); // a joined sequence, a flag

    const auto saved = saveStyleLabReference (stylelabtest::projectWithGroove(), state);
    ASSERT_TRUE (saved.ok) << saved.error;

    // Written as the characters themselves: readers that do not join escaped surrogates read them too.
    EXPECT_TRUE (saved.metadataJsonPath.loadFileAsString().contains (drums));

    StyleLabReferenceRecord record;
    expectTextsAsSaved (library.root(), state, record);
    EXPECT_EQ (record.notesSummary.length(), 70);
}

TEST (StyleLabText, StrictJsonCheckRefusesWhatStrictReadersRefuse)
{
    // The flag says whether the text should pass. Raw string literals carry escapes as they would
    // stand in a file; the ordinary ones put the bytes themselves into the text. The length comes
    // from strlen, so no case may hold a zero byte.
    const std::pair<const char*, bool> cases[] = {
        { R"({"a":["x\u0007y",1.5e-3,-0,true,null,{}]})", true },
        { "{\"a\":\"\xf0\x9f\xa5\x81\"}", true },
        { R"({"a":"\ud83e\udd41"})", true },
        { R"({"a":"\a"})", false },
        { "{\"a\":\"\x07\"}", false },
        { R"({"a":"\ud83e"})", false },
        { R"({"a":"\udd41"})", false },
        { "{\"a\":\"\xed\xa0\x80\"}", false },
        { R"({"a":01})", false },
        { R"({"a":1,})", false },
        { R"({"a":1} x)", false },
    };

    for (const auto& [text, strict] : cases)
        EXPECT_EQ (StrictJsonCheck (juce::MemoryBlock (text, std::strlen (text))).check().empty(), strict) << text;
}

TEST (StyleLabText, ControlCharactersAreStrictJsonAndComeBackAsTyped)
{
    TemporaryLibrary library;
    auto state = stylelabtest::stateFor ("Rap", "EastCoast");

    juce::String everyControl ("a");
    // Starts at 1 because a zero would end the string. The letters at both ends keep the tab and
    // line feeds inside the tag, as the reader trims tags.
    for (juce::juce_wchar c = 1; c < 0x20; ++c)
        everyControl += juce::String::charToString (c);
    everyControl += juce::String::charToString (0x7f) + "z";

    state.tags = juce::StringArray { "bell\abell", "esc\x1b[0m", everyControl };
    state.mood = "\a mood \x1b";
    state.notesSummary = "summary\a";
    state.authoringNotes = "notes \x1b\a\b\f";

    // A project text with a BEL and a lone surrogate, as a restored older state may hold.
    auto project = stylelabtest::projectWithGroove();
    // The name goes straight into the profile, past any cleaning of typed text, so it is up to the
    // writer to make valid JSON of it.
    project.runtimeLaneProfile.findLane (registryLaneId (LaneType::Kick))->laneName = "Kick\a" + units ({ 0xd800 });

    const auto saved = saveStyleLabReference (project, state);
    ASSERT_TRUE (saved.ok) << saved.error;
    EXPECT_EQ (strictJsonProblem (saved.metadataJsonPath), std::string());
    EXPECT_EQ (strictJsonProblem (saved.patternJsonPath), std::string());
    // JSON has no short escape for a BEL, so it is written with its four digits.
    EXPECT_TRUE (saved.metadataJsonPath.loadFileAsString().contains ("bell\\u0007bell"));

    StyleLabReferenceRecord record;
    expectTextsAsSaved (library.root(), state, record);

    // Looked up by id, so the test does not depend on the place of the Kick lane in the order.
    const auto lane = std::find_if (record.lanes.begin(), record.lanes.end(), [] (const auto& l) { return l.laneId == registryLaneId (LaneType::Kick); });
    ASSERT_NE (lane, record.lanes.end());
    // The BEL is a character and comes back; the lone surrogate is none and becomes one U+FFFD.
    EXPECT_EQ (lane->laneName, "Kick\a" + utf8 ("\xef\xbf\xbd"));
}

TEST (StyleLabText, EscapesTheParserWouldMisreadReadAsTheirCharacters)
{
    const std::pair<const char*, juce::String> cases[] = {
        { "\\ud83e\\udd41\\ud83d\\udca5", utf8 ("\xf0\x9f\xa5\x81\xf0\x9f\x92\xa5") },
        { "\\uD834\\uDD1E", utf8 ("\xf0\x9d\x84\x9e") }, // upper-case hexadecimal
        { "a\\u00e9b", utf8 ("a\xc3\xa9" "b") }, // a basic-plane escape, as the parser reads it anyway
        { "lone \\ud83e end", utf8 ("lone \xef\xbf\xbd end") }, // a high surrogate without its partner
        { "\\udd41\\ud83e", utf8 ("\xef\xbf\xbd\xef\xbf\xbd") }, // the pair in the wrong order
        { "\\\\ud83e\\\\udd41", "\\ud83e\\udd41" }, // escaped backslashes: text, not escapes
        { "\\ud83e\\u0041", utf8 ("\xef\xbf\xbd" "A") },
        { "a\\u0000b", utf8 ("a\xef\xbf\xbd" "b") }, // a NUL, as python's json writes it
        { "\\u0000", utf8 ("\xef\xbf\xbd") },
        { "\\\\u0000", "\\u0000" },
    };

    for (const auto& [escaped, expected] : cases)
    {
        juce::var root;
        juce::String error;
        ASSERT_TRUE (stylelab::parseMetadataJson ("{\"mood\":\"" + juce::String (escaped) + "\",\"bars\":2}", root, error)) << escaped << ": " << error;
        EXPECT_EQ (stylelab::readText (root, "mood"), expected) << escaped;
        // A member behind the text shows that the rest of the object is still parsed.
        EXPECT_EQ (stylelab::readInt (root, "bars", 0), 2);
    }
}

// A metadata.json from another tool: UTF-16 with a byte-order mark of either order (as PowerShell
// writes it), UTF-8 with one, UTF-8 with a stray byte in a text, and a NUL escaped in a text. The whole
// file is read, its characters whole, and a byte that is no UTF-8 is one U+FFFD in the text it stands in.
TEST (StyleLabText, FilesOfOtherToolsReadWhole)
{
    TemporaryLibrary library;
    const auto drum = utf8 ("\xf0\x9f\xa5\x81");
    const auto fffd = utf8 ("\xef\xbf\xbd");
    const auto cafe = utf8 ("caf\xc3\xa9 ");

    enum class Encoding
    {
        utf16LittleEndian,
        utf16BigEndian,
        utf8WithMark,
        utf8WithStrayByte
    };

    for (const auto encoding : { Encoding::utf16LittleEndian, Encoding::utf16BigEndian, Encoding::utf8WithMark, Encoding::utf8WithStrayByte })
    {
        // Builds one and the same file around a mood, with a drum in a tag and in a lane name, so
        // that damage outside the mood would show as well.
        const auto json = [&] (const juce::String& mood)
        {
            return "{\"genre\": \"Rap\", \"substyle\": \"EastCoast\", \"mood\": \"" + mood + "\", \"tags\": [\"a\\u0000b\", \"" + drum
                   + "\"], \"bars\": 2, \"runtimeLaneOrder\": [\"k\"], \"laneLayout\": [{\"laneId\": \"k\", \"laneName\": \"" + drum + "\"}]}";
        };

        juce::MemoryOutputStream bytes;
        auto expectedMood = cafe + drum + " kit";

        if (encoding == Encoding::utf8WithMark)
        {
            bytes.write ("\xef\xbb\xbf", 3);
            bytes << json (cafe + drum + " kit");
        }
        else if (encoding == Encoding::utf8WithStrayByte)
        {
            // One byte of another encoding in the mood: the rest of the file is still UTF-8.
            const auto text = json (cafe + drum + "@kit");
            // The @ occurs nowhere else in the text and marks the place of the stray byte. Its
            // index counts characters, as substring does, so the bytes of the drum before it do
            // not shift the cut.
            const auto at = text.indexOf ("@");
            bytes << text.substring (0, at);
            bytes.write ("\xff", 1);
            bytes << text.substring (at + 1);
            expectedMood = cafe + drum + fffd + "kit";
        }
        else
        {
            const auto bigEndian = encoding == Encoding::utf16BigEndian;
            bytes.writeShort ((short) (bigEndian ? 0xfffe : 0xfeff)); // written little-endian: FE FF or FF FE

            // Kept in a variable because toUTF16 gives a pointer into the string's own storage,
            // which has to live through the loop below.
            const auto text = json (cafe + drum + " kit");

            for (auto unit = text.toUTF16().getAddress(); *unit != 0; ++unit)
                bigEndian ? bytes.writeShortBigEndian ((short) *unit) : bytes.writeShort ((short) *unit);
        }

        // Sets up the reference folder; its metadata.json is then replaced by the raw bytes. The
        // folder's name is the same in each round, so the scan finds one record.
        const auto folder = library.writeMetadata ("Rap", "EastCoast", "ref", {});
        ASSERT_TRUE (folder.getChildFile ("metadata.json").replaceWithData (bytes.getData(), bytes.getDataSize()));

        const auto scan = scanStyleLabReferences (library.root());
        ASSERT_EQ (scan.records.size(), 1u) << (int) encoding << ": " << scan.warnings.joinIntoString ("\n");
        const auto& record = scan.records.front();
        EXPECT_EQ (record.genre, "Rap") << (int) encoding;
        EXPECT_EQ (record.mood, expectedMood) << (int) encoding;
        EXPECT_EQ (record.tags, juce::StringArray ("a" + fffd + "b", drum)) << (int) encoding;
        EXPECT_EQ (record.bars, 2);
        ASSERT_EQ (record.lanes.size(), 1u);
        EXPECT_EQ (record.lanes.front().laneName, drum);
    }

    // A surrogate without its partner in a UTF-16 file reads as U+FFFD.
    const auto loneUnit = metadataTextFromData ("\xff\xfe" "{\0\"\0\x3e\xd8\"\0:\0 \0\"\0x\0\"\0}\0", 22);
    EXPECT_EQ (loneUnit, "{\"" + fffd + "\": \"x\"}");

    // UTF-8 bytes: one U+FFFD for each stray byte or broken sequence, the characters around it as written.
    const std::pair<std::string, juce::String> utf8Cases[] = {
        { "caf\xc3\xa9 \xff", cafe + fffd },
        { "\xe9t\xe9", fffd + "t" + fffd }, // Windows-1252 "été"
        { "a\xf0\x9f\xa5z", "a" + fffd + "z" }, // a character cut short
        { "\xc0\x80", fffd }, // an overlong NUL
        { "\x80\x80", fffd + fffd },
        { "\xef\xbb\xbf" "a\xff", "a" + fffd },
        { "\xef\xbb\xbf", "" },
        { "\xff", fffd },
    };

    // The size goes with the bytes, and expectations differ by sequence: C0 80 is one broken
    // sequence and gives one U+FFFD, whereas 80 80 are two stray bytes and give two.
    for (const auto& [raw, expected] : utf8Cases)
        EXPECT_EQ (metadataTextFromData (raw.data(), raw.size()), expected) << raw;
}

// Sample file names that are not UTF-8 keep the framework's text of their bytes, which its JSON writer
// would cut at a stray byte or turn into other characters; what is no character is written as U+FFFD.
TEST (StyleLabText, SampleNamesThatAreNotUtf8AreWrittenWithReplacementCharacters)
{
    const auto fffd = utf8 ("\xef\xbf\xbd");

    const std::pair<std::string, juce::String> cases[] = {
        { "k\x80x", "k" + fffd + "x" }, // a Windows-1252 name
        { "k\xff\xbf\xbf\xbf", "k" + fffd },
        { "k\xed\xa0\x80", "k" + fffd }, // a lone surrogate, as a name from a UTF-16 system may hold
        { "kick \xc3\xa9", utf8 ("kick \xc3\xa9") },
    };

    for (const auto& [name, expected] : cases)
    {
        // A new library for each name, so the scan below finds just the one save.
        TemporaryLibrary library;
        auto project = stylelabtest::projectWithGroove();
        // The same bytes go into the sample name and the lane name, which are written to different
        // members, the lane's params and its layout entry.
        test::requireTrack (project, LaneType::Kick).selectedSampleName = test::bytes (name);
        project.runtimeLaneProfile.findLane (registryLaneId (LaneType::Kick))->laneName = test::bytes (name);

        const auto saved = saveStyleLabReference (project, stylelabtest::stateFor ("Rap", "EastCoast"));
        ASSERT_TRUE (saved.ok) << saved.error;
        EXPECT_EQ (strictJsonProblem (saved.metadataJsonPath), std::string()) << expected;
        EXPECT_EQ (strictJsonProblem (saved.patternJsonPath), std::string()) << expected;

        const auto scan = scanStyleLabReferences (library.root());
        ASSERT_EQ (scan.records.size(), 1u) << scan.warnings.joinIntoString ("\n");
        const auto& lanes = scan.records.front().lanes;
        const auto kick = std::find_if (lanes.begin(), lanes.end(), [] (const auto& l) { return l.laneId == registryLaneId (LaneType::Kick); });
        ASSERT_NE (kick, lanes.end());
        EXPECT_EQ (kick->laneName, expected);
        EXPECT_EQ (kick->params.selectedSampleName, expected);
    }
}

// Run by StyleLabConcurrentSaves.TwoProcessesSavingTheSameStateInOneSecondAllSucceed in a second process.
TEST (StyleLabConcurrentSaves, DISABLED_SecondProcessSaver)
{
    // The folder is empty unless the process was started as the worker, so running disabled tests
    // by hand skips this one.
    const auto folder = test::workerFolder();

    if (folder == juce::File())
        GTEST_SKIP() << "runs only as the second process";

    // Must come before the saves, so that they land in the library of the first process.
    platform::setAppFolderOverride (folder);
    EXPECT_EQ (saveFromThreads (savingThreads, savesPerThread), 0);
}

TEST (StyleLabConcurrentSaves, TwoProcessesSavingTheSameStateInOneSecondAllSucceed)
{
    TemporaryLibrary library;
    // Started before this process makes its own saves, so that the two can overlap.
    test::SecondProcess second ("StyleLabConcurrentSaves.DISABLED_SecondProcessSaver", library.folder);
    EXPECT_EQ (saveFromThreads (savingThreads, savesPerThread), 0);
    // Waits for the other process, whose saves must be complete before the scan counts them.
    ASSERT_TRUE (second.finish()) << second.output;

    // Every save is whole and under its own name.
    const auto scan = scanStyleLabReferences (library.root());
    EXPECT_TRUE (scan.warnings.isEmpty()) << scan.warnings.joinIntoString ("\n");
    // 2 processes with 2 threads of 40 saves each make 160 records.
    ASSERT_EQ (scan.records.size(), (size_t) (2 * savingThreads * savesPerThread));

    std::set<juce::String> folders;

    for (const auto& record : scan.records)
    {
        folders.insert (record.folder.getFullPathName());

        // A missing file has size 0 as well, so this covers both absent and empty files.
        for (const auto& file : { record.patternJsonPath, record.metadataJsonPath, record.patternMidPath })
            EXPECT_GT (file.getSize(), 0) << file.getFullPathName();
    }

    // The set drops equal paths, so the sizes match only if no two records share a folder.
    EXPECT_EQ (folders.size(), scan.records.size());
    // All saves are of one state and share one directory directly below the root; the search does
    // not descend, so a second one would be a leftover.
    EXPECT_EQ (library.root().findChildFiles (juce::File::findDirectories, false).size(), 1) << "no staging folder left";
}
