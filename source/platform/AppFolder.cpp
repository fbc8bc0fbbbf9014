/*
 * Resolves the application's folders, each derived from the one above: Documents, then the
 * application folder, then a named subfolder. An override replaces the lookup at its own level and
 * so moves what is derived below it. An empty File passes down the chain and means there is no
 * folder.
 */
#include "platform/AppFolder.h"

#include <mutex>

namespace dsg::platform
{
    namespace
    {
        std::mutex overrideMutex;
        std::optional<juce::File> appFolderOverride; // guarded by overrideMutex
        std::optional<juce::File> documentsFolderOverride; // guarded by overrideMutex
    } // namespace

    juce::File getDocumentsFolder()
    {
        {
            const std::lock_guard<std::mutex> lock (overrideMutex);
            // An override holding an empty File still counts as set, so it can stand for a system
            // without a Documents folder.
            if (documentsFolderOverride.has_value())
                return *documentsFolderOverride;
        }

        const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);

        // A default File has an empty path; anything that is not an absolute path is no folder.
        if (documents.getFullPathName().isEmpty() || ! juce::File::isAbsolutePath (documents.getFullPathName()))
            return {};

        return documents;
    }

    juce::File getAppFolder()
    {
        {
            // The inner scope ends the lock before getDocumentsFolder() takes the same
            // non-recursive mutex; holding it until then would deadlock.
            const std::lock_guard<std::mutex> lock (overrideMutex);
            if (appFolderOverride.has_value())
                return *appFolderOverride;
        }

        const auto documents = getDocumentsFolder();
        if (documents == juce::File())
            return {};

        return documents.getChildFile (appFolderName);
    }

    juce::File getAppSubfolder (const juce::String& name, bool createIfMissing)
    {
        const auto root = getAppFolder();
        if (root == juce::File())
            return {};

        const auto folder = root.getChildFile (name);
        if (createIfMissing && ! folder.isDirectory())
            folder.createDirectory();

        // Without createIfMissing this path may name a folder that does not exist.
        return folder;
    }

    void setAppFolderOverride (std::optional<juce::File> folder)
    {
        const std::lock_guard<std::mutex> lock (overrideMutex);
        appFolderOverride = std::move (folder);
    }

    void setDocumentsFolderOverride (std::optional<juce::File> folder)
    {
        const std::lock_guard<std::mutex> lock (overrideMutex);
        documentsFolderOverride = std::move (folder);
    }
} // namespace dsg::platform
