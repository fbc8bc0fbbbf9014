/*
 * Pins down the lookups that turn text into numbers and indexes for generation, and the messages
 * built from reference counts. Unusable text gives 0 or an empty optional rather than an error.
 * The last test differs in that its input travels through a shared environment override, which it
 * sets, reads back through styleLabTopN and clears at the end.
 */
#include "generation/SubstyleCatalogue.h"
#include "library/StyleReferenceLookups.h"
#include "platform/Environment.h"

#include <gtest/gtest.h>

#include <climits>

using namespace dsg;

TEST (GenerationLookups, LeadingIntegerParseSaturates)
{
    struct Case
    {
        const char* text;
        int expected;
    };

    // Leading blanks are skipped, one sign may touch the digits, and parsing stops at the first
    // other character. "- 3" gives 0 because a space comes before the digit. 2147483648 is one
    // above INT_MAX, so it saturates.
    for (const auto& c : { Case { "2x", 2 },
                           Case { "abc", 0 },
                           Case { "", 0 },
                           Case { "  \t42", 42 },
                           Case { "+7", 7 },
                           Case { "-3", -3 },
                           Case { "- 3", 0 },
                           Case { "2147483647", INT_MAX },
                           Case { "2147483648", INT_MAX },
                           Case { "99999999999", INT_MAX },
                           Case { "-2147483648", INT_MIN },
                           Case { "-99999999999999999999", INT_MIN } })
        EXPECT_EQ (parseLeadingInt (c.text), c.expected) << c.text;
}

TEST (GenerationLookups, GenreAndSubstyleNames)
{
    EXPECT_EQ (genreIndexFromName ("drill"), 3);
    EXPECT_EQ (genreIndexFromName ("RAP"), 1);
    EXPECT_EQ (genreIndexFromName ("Trap"), 2);
    EXPECT_EQ (genreIndexFromName ("Dust Groove"), 0);
    EXPECT_EQ (genreIndexFromName ("Polka"), 0);

    // Genre 9 is not an index that the genre names above return, yet a substyle is still found for
    // it.
    EXPECT_EQ (substyleIndexFromName (1, "westcoast"), 1);
    EXPECT_EQ (substyleIndexFromName (2, "RageTrap"), 3);
    EXPECT_EQ (substyleIndexFromName (9, "LOFIRAP"), 5);
    EXPECT_EQ (substyleIndexFromName (1, "Jazzy"), 0);
}

TEST (GenerationLookups, LaneTypeNamesAreExactAfterTrimming)
{
    EXPECT_EQ (laneTypeFromName (" Kick\t"), std::optional<int> (4));
    EXPECT_EQ (laneTypeFromName ("Clap/GhostSnare"), std::optional<int> (3));
    EXPECT_EQ (laneTypeFromName ("HatFX"), std::optional<int> (9));
    EXPECT_FALSE (laneTypeFromName ("kick").has_value());
    EXPECT_FALSE (laneTypeFromName ("  ").has_value());
    EXPECT_FALSE (laneTypeFromName ("Unknown").has_value());
}

TEST (GenerationLookups, ReferenceInputMessages)
{
    // After the lane selector come the selected refs, the parse failures and the refs without
    // notes; a zero failure count adds no sentence.
    EXPECT_EQ (referenceInputMessage (0, 3, 0, 0), "");
    EXPECT_EQ (referenceInputMessage (0, 3, 1, 0), "1/3 selected refs could not be parsed into hat input.");
    EXPECT_EQ (referenceInputMessage (1, 4, 2, 1),
               "2/4 selected refs could not be parsed into kick input. "
               "1/4 selected refs had no kick lane note data in referenceProject.tracks[].laneParams.notes.");
}

TEST (GenerationLookups, TopNReadsTheEnvironmentThroughThePlatform)
{
    struct Case
    {
        std::optional<juce::String> value;
        int expected;
    };

    for (const auto& c : { Case { "2x", 2 },
                           Case { " 5", 5 },
                           Case { "0", 0 },
                           Case { "-4", 0 },
                           Case { "abc", 0 },
                           Case { "   ", 0 },
                           Case { std::nullopt, 0 },
                           Case { "99999999999", INT_MAX } })
    {
        platform::setEnvironmentOverride ("Vork_STYLELAB_TOP_N", c.value);
        EXPECT_EQ (styleLabTopN(), c.expected) << c.value.value_or ("<unset>");
    }

    // styleLabTopN takes no argument, so a leftover override would reach later tests in the same
    // process.
    platform::clearEnvironmentOverrides();
}
