#include "platform/FolderListing.h"

#include "platform/FileNames.h"

#include <memory>

#if ! JUCE_WINDOWS
    #include <dirent.h>
    #include <sys/stat.h>
#endif

namespace dsg::platform
{
    juce::Array<juce::File> listFolder (const juce::File& folder, FolderEntries what)
    {
        juce::Array<juce::File> entries;

        if (folder.getFullPathName().isEmpty() || ! folder.isDirectory())
            return entries;

#if JUCE_WINDOWS
        // Names there are UTF-16, which the framework's text holds whole.
        entries = folder.findChildFiles (what == FolderEntries::folders ? juce::File::findDirectories : juce::File::findFiles, false, "*");
#else
        const std::unique_ptr<DIR, int (*) (DIR*)> listing (::opendir (folder.getFullPathName().toRawUTF8()), ::closedir);

        if (listing == nullptr)
            return entries;

        const auto prefix = bytesOf (folder.getFullPathName()) + "/";

        while (const auto* entry = ::readdir (listing.get()))
        {
            const std::string name (entry->d_name);

            if (name == "." || name == "..")
                continue;

            // The kind of what the entry leads to, as the framework tells it: a link that leads
            // nowhere is no folder.
            const auto path = prefix + name;
            struct stat info;
            const auto isFolder = ::stat (path.c_str(), &info) == 0 && S_ISDIR (info.st_mode);

            if (isFolder == (what == FolderEntries::folders))
                entries.add (folder.getChildFile (textOfBytes (name)));
        }
#endif
        return entries;
    }
} // namespace dsg::platform
