#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace dsg::platform
{
    enum class ExclusiveCreateResult
    {
        created, // the file did not exist and is now an empty file of this process
        alreadyExists, // something (a file, a folder or a link) holds the name; nothing was touched
        failed // no such folder, no permission, ...
    };

    // Creates an empty file only when nothing holds its name, in one step of the file system, so two
    // processes racing for one name never both get it. A symbolic link counts as holding the name and
    // is not followed.
    ExclusiveCreateResult createFileExclusively (const juce::File& file);

    // Name number `attempt` of the sequence the framework's getNonexistentChildFile walks through: 1 is
    // the stem and extension as given; then the stem with 2, 3, ... appended, in brackets when
    // numbersInBrackets is set, else after an underscore when the stem ends in a digit; a stem that
    // ends in a bracketed number goes on counting inside the brackets. Counted by attempt rather than
    // by what exists, so that a name held by a link that leads nowhere is passed over too. A name
    // longer than maxNameBytes has its stem shortened to fit, never inside a character, and keeps its
    // number and extension; one that cannot fit with a stem left is returned whole. Worked out on the
    // bytes of the texts, so a name that is not UTF-8 keeps its bytes (see FileNames.h).
    juce::String numberedFileName (const juce::String& stem, const juce::String& extension, int attempt, bool numbersInBrackets, int maxNameBytes);

    // The longest file name, in bytes, that the file system of the folder takes (255 where it does not
    // say).
    int maxFileNameBytes (const juce::File& folder);

    // For tests: a limit that maxFileNameBytes gives for every folder, as a file system with shorter
    // names would; 0 gives the file system's own again. [any thread]
    void setMaxFileNameBytesForTesting (int bytes);

    // Offers the names nameFor (1), nameFor (2), ... to `take` until it gets one (created): the name
    // taken. An empty File when `take` fails, a name is empty, or no name was free within maxAttempts.
    juce::File takeFirstFreeName (int maxAttempts,
                                  const std::function<juce::File (int attempt)>& nameFor,
                                  const std::function<ExclusiveCreateResult (const juce::File&)>& take);
} // namespace dsg::platform
