#pragma once

#include <juce_core/juce_core.h>

namespace dsg::platform
{
    // Opens a folder in the system's file browser. The path goes to the opener as one argument and
    // never through a shell, so no character of a folder name can change what runs. False when the
    // folder does not exist or the opener could not be started. [message thread]
    bool openFolderInFileBrowser (const juce::File& folder);
} // namespace dsg::platform
