/*
 * Claims a free file name by trying to take it, rather than by looking first whether it exists.
 * takeFirstFreeName drives the search: nameFor makes a candidate, take tries to claim it, and the
 * three-way result decides between stopping with the name, going on and giving up.
 * createFileExclusively has the signature that take needs; numberedFileName can build the
 * candidates, with maxFileNameBytes supplying its length limit. The calls share no state except
 * the atomic limit that tests set.
 */
#include "platform/ExclusiveFile.h"

#include "platform/FileNames.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <string>
#include <fcntl.h>

#if JUCE_WINDOWS
    #include <io.h>
    #include <sys/stat.h>
#else
    #include <unistd.h>
#endif

namespace dsg::platform
{
    ExclusiveCreateResult createFileExclusively (const juce::File& file)
    {
        if (file.getFullPathName().isEmpty())
            return ExclusiveCreateResult::failed;

#if JUCE_WINDOWS
        const auto handle = _wopen (file.getFullPathName().toWideCharPointer(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);

        // errno is read before another call can change it. The distinction matters to
        // takeFirstFreeName: a held name leads to the next attempt, while any other error ends the
        // search.
        if (handle < 0)
            return errno == EEXIST ? ExclusiveCreateResult::alreadyExists : ExclusiveCreateResult::failed;

        _close (handle);
#else
        const auto handle = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);

        if (handle < 0)
            return errno == EEXIST ? ExclusiveCreateResult::alreadyExists : ExclusiveCreateResult::failed;

        ::close (handle);
#endif
        return ExclusiveCreateResult::created;
    }

    namespace
    {
        constexpr int defaultMaxNameBytes = 255; // what the common file systems take

        std::atomic<int> maxNameBytesForTesting { 0 }; // a limit that tests set in place of the file system's

        bool isAsciiDigit (char c) noexcept { return c >= '0' && c <= '9'; }
        bool isAsciiSpace (char c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }

        // The stem cut to leave room for `ending` within maxNameBytes, at the start of a character. A
        // stem that would vanish stays whole (the name is then too long, and taking it fails).
        std::string_view stemBefore (std::string_view stem, const std::string& ending, int maxNameBytes)
        {
            // The subtraction is signed because an ending longer than the limit would wrap around
            // as size_t. Clamped to 0, it gives an empty cut, and the stem comes back whole.
            const auto room = std::max<juce::int64> ((juce::int64) maxNameBytes - (juce::int64) ending.size(), 0);
            const auto cut = leadingCharacters (stem, (size_t) room);
            return cut.empty() ? stem : cut;
        }
    } // namespace

    // Without brackets, "take" at attempt 3 gives "take3" and "take7" at attempt 2 gives
    // "take7_2". "take (4)" at attempt 3 keeps "take " as its prefix and counts 4 + 2, giving
    // "take (6)".
    juce::String numberedFileName (const juce::String& stemText, const juce::String& extensionText, int attempt, bool numbersInBrackets, int maxNameBytes)
    {
        // Longer bracketed numbers are kept as part of the stem, so the count cannot overflow.
        constexpr size_t maxBracketedDigits = 9;

        const auto stem = bytesOf (stemText);
        const auto extension = bytesOf (extensionText);

        if (attempt <= 1)
            return textOfBytes (std::string (stemBefore (stem, extension, maxNameBytes)) + extension);

        std::string_view prefix = stem;
        int number = 1;
        auto trimmedEnd = stem.size();

        while (trimmedEnd > 0 && isAsciiSpace (stem[trimmedEnd - 1]))
            --trimmedEnd;

        // A closing bracket switches to bracketed numbers whatever the brackets hold: "mix (old)"
        // at attempt 2 becomes "mix (old)(2)".
        if (trimmedEnd > 0 && stem[trimmedEnd - 1] == ')')
        {
            numbersInBrackets = true;
            const auto open = stem.rfind ('(');
            const auto close = stem.rfind (')');

            // Requiring open > 0 keeps the prefix from becoming empty, so "(3)" at attempt 2 gives
            // "(3)(2)". Empty brackets pass the digit test and read as 0, so "mix ()" at attempt 2
            // gives "mix (1)".
            if (open != std::string::npos && open > 0 && close > open && close - open - 1 <= maxBracketedDigits
                && std::all_of (stem.begin() + (std::ptrdiff_t) open + 1, stem.begin() + (std::ptrdiff_t) close, isAsciiDigit))
            {
                number = std::atoi (stem.substr (open + 1, close - open - 1).c_str());
                prefix = prefix.substr (0, open);
            }
        }

        number += attempt - 1;
        auto ending = (numbersInBrackets ? "(" + std::to_string (number) + ")" : std::to_string (number)) + extension;
        auto shortened = stemBefore (prefix, ending, maxNameBytes);

        // An underscore keeps the number apart from a digit that ends the stem as it is written.
        if (! numbersInBrackets && ! shortened.empty() && isAsciiDigit (shortened.back()))
        {
            ending = "_" + ending;
            // The underscore takes one more byte, so the stem is cut again from the full prefix.
            // The digit test looks at the shortened stem, since a cut can expose a digit that was
            // not at the end before.
            shortened = stemBefore (prefix, ending, maxNameBytes);
        }

        return textOfBytes (std::string (shortened) + ending);
    }

    int maxFileNameBytes (const juce::File& folder)
    {
        if (const auto limit = maxNameBytesForTesting.load(); limit > 0)
            return limit;

#if JUCE_WINDOWS
        juce::ignoreUnused (folder);
        return defaultMaxNameBytes;
#else
        const auto limit = ::pathconf (folder.getFullPathName().toRawUTF8(), _PC_NAME_MAX);
        // pathconf gives -1 both on an error and when there is no fixed limit; either way the
        // default applies, as it does for a value too large for int.
        return limit > 0 && limit < std::numeric_limits<int>::max() ? (int) limit : defaultMaxNameBytes;
#endif
    }

    void setMaxFileNameBytesForTesting (int bytes)
    {
        maxNameBytesForTesting.store (std::max (bytes, 0));
    }

    juce::File takeFirstFreeName (int maxAttempts,
                                  const std::function<juce::File (int)>& nameFor,
                                  const std::function<ExclusiveCreateResult (const juce::File&)>& take)
    {
        for (int attempt = 1; attempt <= maxAttempts; ++attempt)
        {
            const auto candidate = nameFor (attempt);

            if (candidate == juce::File())
                return {};

            switch (take (candidate))
            {
                case ExclusiveCreateResult::created:
                    return candidate;
                case ExclusiveCreateResult::alreadyExists:
                    // This continues the loop, not the switch, and so moves on to the next
                    // attempt.
                    continue;
                case ExclusiveCreateResult::failed:
                    return {};
            }
        }

        return {};
    }
} // namespace dsg::platform
