#include "platform/ExclusiveFile.h"

#include <cerrno>
#include <cstring>
#include <limits>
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

        // Counted in the bytes the text holds, which are the bytes of the name on the disk.
        size_t byteLength (const juce::String& text) { return std::strlen (text.toRawUTF8()); }

        bool isContinuationByte (char byte) noexcept { return (static_cast<unsigned char> (byte) & 0xc0) == 0x80; }

        // The stem cut to leave room for `ending` within maxNameBytes, at the start of a character. A
        // stem that would vanish stays whole (the name is then too long, and taking it fails).
        juce::String stemBefore (const juce::String& stem, const juce::String& ending, int maxNameBytes)
        {
            const auto* bytes = stem.toRawUTF8();
            const auto size = byteLength (stem);
            const auto room = (juce::int64) maxNameBytes - (juce::int64) byteLength (ending);

            if ((juce::int64) size <= room)
                return stem;

            auto cut = (size_t) std::max<juce::int64> (room, 0);

            while (cut > 0 && isContinuationByte (bytes[cut]))
                --cut;

            return cut == 0 ? stem : juce::String (juce::CharPointer_UTF8 (bytes), juce::CharPointer_UTF8 (bytes + cut));
        }

        bool endsWithDigit (const juce::String& text)
        {
            const auto size = byteLength (text);
            return size > 0 && juce::CharacterFunctions::isDigit (text.toRawUTF8()[size - 1]);
        }
    } // namespace

    juce::String numberedFileName (const juce::String& stem, const juce::String& extension, int attempt, bool numbersInBrackets, int maxNameBytes)
    {
        // Longer bracketed numbers are kept as part of the stem, so the count cannot overflow.
        constexpr int maxBracketedDigits = 9;

        if (attempt <= 1)
            return stemBefore (stem, extension, maxNameBytes) + extension;

        auto prefix = stem;
        int number = 1;

        if (prefix.trim().endsWithChar (')'))
        {
            numbersInBrackets = true;
            const auto open = prefix.lastIndexOfChar ('(');
            const auto close = prefix.lastIndexOfChar (')');

            if (open > 0 && close > open && close - open - 1 <= maxBracketedDigits
                && prefix.substring (open + 1, close).containsOnly ("0123456789"))
            {
                number = prefix.substring (open + 1, close).getIntValue();
                prefix = prefix.substring (0, open);
            }
        }

        number += attempt - 1;
        auto ending = (numbersInBrackets ? "(" + juce::String (number) + ")" : juce::String (number)) + extension;
        auto shortened = stemBefore (prefix, ending, maxNameBytes);

        // An underscore keeps the number apart from a digit that ends the stem as it is written.
        if (! numbersInBrackets && endsWithDigit (shortened))
        {
            ending = "_" + ending;
            shortened = stemBefore (prefix, ending, maxNameBytes);
        }

        return shortened + ending;
    }

    int maxFileNameBytes (const juce::File& folder)
    {
#if JUCE_WINDOWS
        juce::ignoreUnused (folder);
        return defaultMaxNameBytes;
#else
        const auto limit = ::pathconf (folder.getFullPathName().toRawUTF8(), _PC_NAME_MAX);
        return limit > 0 && limit < std::numeric_limits<int>::max() ? (int) limit : defaultMaxNameBytes;
#endif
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
                    continue;
                case ExclusiveCreateResult::failed:
                    return {};
            }
        }

        return {};
    }
} // namespace dsg::platform
