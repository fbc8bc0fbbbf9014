#include "platform/ShellOpen.h"

namespace dsg::platform
{
    bool openFolderInFileBrowser (const juce::File& folder)
    {
        if (! folder.isDirectory())
            return false;

#if JUCE_LINUX || JUCE_BSD
        // JUCE's own opener on Linux hands the path to /bin/sh inside a command line.
        juce::ChildProcess opener;
        return opener.start (juce::StringArray { "xdg-open", folder.getFullPathName() }, 0);
#else
        return folder.startAsProcess();
#endif
    }
} // namespace dsg::platform
