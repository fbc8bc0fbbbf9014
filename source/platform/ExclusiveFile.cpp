#include "platform/ExclusiveFile.h"

#include <cerrno>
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

    juce::String numberedFileName (const juce::String& stem, const juce::String& extension, int attempt, bool numbersInBrackets)
    {
        // Longer bracketed numbers are kept as part of the stem, so the count cannot overflow.
        constexpr int maxBracketedDigits = 9;

        if (attempt <= 1)
            return stem + extension;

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

        if (numbersInBrackets)
            prefix << '(' << number << ')';
        else
            prefix << (juce::CharacterFunctions::isDigit (prefix.getLastCharacter()) ? "_" : "") << number;

        return prefix + extension;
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
