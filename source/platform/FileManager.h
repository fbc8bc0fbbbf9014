#pragma once

#include <juce_core/juce_core.h>

// Showing a file or a folder in the system's file manager. Paths are handed over as one argument of
// a launched program, never inside a shell command line, so no character of a path is interpreted.
namespace dsg::platform
{
    // An existing file (not a folder), given by an absolute path.
    bool isRevealableFile (const juce::File& file);

    // An existing folder, given by an absolute path.
    bool isOpenableFolder (const juce::File& folder);

    // Opens the file's folder in the file manager (with the file selected where the system can).
    // False, and nothing launched, for anything isRevealableFile refuses or when nothing could be
    // launched. [message thread]
    bool revealFileInFileManager (const juce::File& file);

    // Opens the folder in the file manager. False, and nothing launched, for anything isOpenableFolder
    // refuses or when nothing could be launched. [message thread]
    bool openFolderInFileManager (const juce::File& folder);
} // namespace dsg::platform
