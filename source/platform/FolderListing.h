#pragma once

#include <juce_core/juce_core.h>

// Listing a folder by the bytes of its entries' names. The framework's listing builds the text of a
// name by counting the characters it decodes and then copies the name's bytes into that room: a name
// that is not UTF-8 (an overlong or cut sequence, as names from other systems hold) can decode to
// fewer bytes than it has, and its copy then runs past the memory counted for it.
namespace dsg::platform
{
    enum class FolderEntries
    {
        files, // everything that is not a folder (through symbolic links), hidden entries included
        folders // folders (through symbolic links), hidden ones included
    };

    // The entries of the folder (not of its subfolders) of that kind, in no particular order; nothing
    // for a path that is not a readable folder.
    juce::Array<juce::File> listFolder (const juce::File& folder, FolderEntries what);
} // namespace dsg::platform
