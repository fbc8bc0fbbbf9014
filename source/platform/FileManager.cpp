#include "platform/FileManager.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace dsg::platform
{
    namespace
    {
        bool isAbsoluteExisting (const juce::File& file)
        {
            const auto path = file.getFullPathName();
            return path.isNotEmpty() && juce::File::isAbsolutePath (path) && file.exists();
        }

#if JUCE_LINUX || JUCE_BSD
        // Runs "xdg-open <folder>" directly (no shell). Finished launchers are reaped on the next call,
        // so none stays behind as a zombie for long.
        bool launchFileManager (const juce::File& folder)
        {
            static std::vector<std::unique_ptr<juce::ChildProcess>> launched;

            launched.erase (std::remove_if (launched.begin(), launched.end(), [] (const auto& p)
                                            { return ! p->isRunning(); }),
                            launched.end());

            auto process = std::make_unique<juce::ChildProcess>();

            if (! process->start (juce::StringArray { "xdg-open", folder.getFullPathName() }, 0))
                return false;

            launched.push_back (std::move (process));
            return true;
        }
#endif
    } // namespace

    bool isRevealableFile (const juce::File& file)
    {
        return isAbsoluteExisting (file) && file.existsAsFile();
    }

    bool isOpenableFolder (const juce::File& folder)
    {
        return isAbsoluteExisting (folder) && folder.isDirectory();
    }

    bool revealFileInFileManager (const juce::File& file)
    {
        if (! isRevealableFile (file))
            return false;

#if JUCE_LINUX || JUCE_BSD
        return launchFileManager (file.getParentDirectory());
#else
        // The framework asks the shell's own interface (Explorer, Finder) to select the file.
        file.revealToUser();
        return true;
#endif
    }

    bool openFolderInFileManager (const juce::File& folder)
    {
        if (! isOpenableFolder (folder))
            return false;

#if JUCE_LINUX || JUCE_BSD
        return launchFileManager (folder);
#else
        return folder.startAsProcess();
#endif
    }
} // namespace dsg::platform
