/*
 * Turns text and codes from outside into values the Style Lab can work with: integers, a reference
 * limit from the environment, genre and lane type codes, and a status line. The functions share no
 * state and answer unusable input with a default or an empty result. Only styleLabTopN builds on
 * another of them, parseLeadingInt.
 */
#include "library/StyleReferenceLookups.h"

#include "model/GenerationSettings.h"
#include "model/LaneTypes.h"
#include "platform/Environment.h"

#include <algorithm>
#include <limits>

namespace dsg
{
    namespace
    {
        bool isCSpace (juce::juce_wchar c) noexcept
        {
            return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
        }
    } // namespace

    int parseLeadingInt (const juce::String& text) noexcept
    {
        // The terminating zero is neither white space, sign nor digit, so each loop stops at the
        // end of the text without a length check.
        auto p = text.getCharPointer();

        while (isCSpace (*p))
            ++p;

        bool negative = false;

        if (*p == '-' || *p == '+')
        {
            negative = (*p == '-');
            ++p;
        }

        // Accumulate toward the sign's end of the range so that the most negative value fits.
        constexpr auto limit = static_cast<long long> (std::numeric_limits<int>::max()) + 1;
        long long magnitude = 0;

        while (*p >= '0' && *p <= '9')
        {
            // Clamping after each digit keeps the next product within long long however many
            // digits follow: "2147483648" ends as 2147483647, while "-2147483648" keeps its full
            // value.
            magnitude = std::min (magnitude * 10 + static_cast<long long> (*p - '0'), limit);
            ++p;
        }

        if (negative)
            return static_cast<int> (-magnitude);

        return static_cast<int> (std::min (magnitude, limit - 1));
    }

    int styleLabTopN()
    {
        const auto value = platform::getEnvironmentVariable ("Vork_STYLELAB_TOP_N").value_or (juce::String());

        if (value.trim().isEmpty())
            return 0;

        // Text without a leading number parses to 0 and so means no limit, as a negative number
        // does; "5 refs" gives 5.
        const auto n = parseLeadingInt (value);
        return n < 1 ? 0 : n;
    }

    int genreIndexFromName (const juce::String& genreName)
    {
        if (genreName.equalsIgnoreCase ("Drill"))
            return genreDrill;

        if (genreName.equalsIgnoreCase ("Rap"))
            return genreRap;

        if (genreName.equalsIgnoreCase ("Trap"))
            return genreTrap;

        return genreDustgroove;
    }

    std::optional<int> laneTypeFromName (const juce::String& name)
    {
        const auto trimmed = name.trim();

        if (trimmed.isEmpty())
            return std::nullopt;

        for (const auto& row : laneTypeTable())
            if (laneKindName (row.type) == trimmed)
                return row.type;

        return std::nullopt;
    }

    juce::String referenceInputMessage (int inputKind, int selectedCount, int unreadableCount, int withoutNotesCount)
    {
        const juce::String word = inputKind == 0 ? "hat" : "kick";
        juce::StringArray sentences;

        // Both sentences can appear: 3 selected, 1 unreadable and 2 without notes give "1/3 ..."
        // followed by "2/3 ...".
        if (unreadableCount > 0)
            sentences.add (juce::String (unreadableCount) + "/" + juce::String (selectedCount)
                           + " selected refs could not be parsed into " + word + " input.");

        if (withoutNotesCount > 0)
            sentences.add (juce::String (withoutNotesCount) + "/" + juce::String (selectedCount)
                           + " selected refs had no " + word + " lane note data in referenceProject.tracks[].laneParams.notes.");

        return sentences.joinIntoString (" ");
    }
} // namespace dsg
