#include "platform/Trash.h"

#include "platform/AtomicFileWrite.h"
#include "platform/ExclusiveFile.h"
#include "platform/FileNames.h"
#include "platform/FileStamp.h"

#include <cerrno>

#if ! (JUCE_WINDOWS || JUCE_MAC)
    #include <unistd.h>
#endif

namespace dsg::platform
{
#if JUCE_WINDOWS || JUCE_MAC
    // The system's own trash (the shell's recycle bin, the Finder's trash) moves the file itself.
    TrashResult moveFileToTrash (const juce::File& file)
    {
        return file.moveToTrash() ? TrashResult::moved : TrashResult::failed;
    }
#else
    namespace
    {
        constexpr int maxTrashNameAttempts = 10000;

        // The folders the framework looks for, in its order.
        juce::File findTrashFolder()
        {
            for (const auto* path : { "~/.Trash", "~/.local/share/Trash/files" })
                if (const juce::File folder (path); folder.isDirectory())
                    return folder;

            return {};
        }

        const char* pathOf (const juce::File& file) { return file.getFullPathName().toRawUTF8(); }
    } // namespace

    TrashResult moveFileToTrash (const juce::File& file)
    {
        const auto trash = findTrashFolder();

        if (trash == juce::File())
            return TrashResult::noTrash;

        // "kick.wav", then "kick(2).wav", ... as the framework names them, the stem shortened where the
        // number would make the name too long for the trash's file system; split on the name's bytes,
        // so that a name that is not UTF-8 keeps them.
        const auto name = splitFileName (file);
        const auto maxNameBytes = maxFileNameBytes (trash);
        const auto nameFor = [&] (int attempt)
        { return trash.getChildFile (numberedFileName (name.stem, name.extension, attempt, true, maxNameBytes)); };

        // What the path names before anything is done: the file the delete is meant for.
        const auto before = stampOfFile (file);

        // Within one file system a hard link gives the file its name in the trash, only when nothing
        // holds that name.
        bool canLink = true;
        auto placed = takeFirstFreeName (maxTrashNameAttempts, nameFor, [&] (const juce::File& target)
                                         {
                                             if (::link (pathOf (file), pathOf (target)) == 0)
                                                 return ExclusiveCreateResult::created;

                                             if (errno == EEXIST)
                                                 return ExclusiveCreateResult::alreadyExists;

                                             canLink = false; // another file system, or no hard links there
                                             return ExclusiveCreateResult::failed; });

        // Another file system: a whole copy.
        const auto copied = placed == juce::File() && ! canLink;

        if (copied)
            placed = copyFileToFreeName (file, maxTrashNameAttempts, nameFor);

        if (placed == juce::File())
            return TrashResult::failed;

        // The name in its folder goes only once the trash holds the file, and only while it still names
        // that file: the same file as the link in the trash, or, for a copy, the file unchanged since
        // before it was copied. A file that another program wrote to or saved anew meanwhile stays,
        // and the trash's name goes.
        const auto now = stampOfFile (file);
        const auto stillTheFileTrashed = copied ? now == before : now.isFile && now.isSameFileAs (stampOfFile (placed));

        if (stillTheFileTrashed && ::unlink (pathOf (file)) == 0)
            return TrashResult::moved;

        ::unlink (pathOf (placed));
        return TrashResult::failed;
    }
#endif
} // namespace dsg::platform
