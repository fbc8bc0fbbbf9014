#pragma once

#include "platform/ExclusiveFile.h"

#include <juce_core/juce_core.h>

// Writing files so that they are whole or not there. The bytes go into a new hidden temporary file
// beside the target; every write's result is checked and the file is flushed to the disk; only then is
// it put in place with one rename. A full disk, a folder that refuses the file or a write that fails
// part-way leaves the previous file as it was and no partial file behind.
namespace dsg::platform
{
    class AtomicFileWriter
    {
    public:
        // Creates the temporary file beside `target` (in its folder, which must exist).
        explicit AtomicFileWriter (const juce::File& target);

        // Removes the temporary file unless it was put in place.
        ~AtomicFileWriter();

        // False once anything failed: the temporary file could not be made, or a write fell short.
        bool isOk() const noexcept { return descriptor >= 0 && ! failed; }

        // Writes every byte or fails (and stays failed).
        bool write (const void* data, size_t size);

        // Writes the next numBytes bytes of the stream; fails when a read fails or the stream ends first.
        bool writeFrom (juce::InputStream& source, juce::int64 numBytes);

        // Flushes and closes the temporary file, then renames it over the target (a file of that name is
        // replaced, a link in its place is replaced rather than followed).
        bool replaceTarget();

        // Flushes and closes the temporary file, then gives it the name `newFile` (in the same folder)
        // only when nothing holds that name; alreadyExists leaves the written file ready for another name.
        ExclusiveCreateResult publishAsNewFile (const juce::File& newFile);

    private:
        bool finishWriting();
        void discard();

        juce::File target, temporary;
        int descriptor = -1;
        bool failed = false, closed = false, placed = false;

        JUCE_DECLARE_NON_COPYABLE (AtomicFileWriter)
    };

    // Copies the regular file `source` whole (see AtomicFileWriter) and gives the copy the first of the
    // names nameFor (1), nameFor (2), ... that nothing holds, all in one folder (see takeFirstFreeName):
    // the name it took, or an empty File when a read failed, the file ended before the size it had when
    // it was opened, it changed while it was read (another file took its path, or its size or its times
    // moved), a write failed or every name was held; then no copy is left behind.
    juce::File copyFileToFreeName (const juce::File& source, int maxAttempts, const std::function<juce::File (int)>& nameFor);

    // The whole of `data` as the target's new content (see AtomicFileWriter::replaceTarget).
    bool replaceFileWithData (const juce::File& target, const void* data, size_t size);

    // Text as UTF-8 without byte-order mark.
    bool replaceFileWithText (const juce::File& target, const juce::String& text);

    // Appends the bytes with one write in append mode, so that lines of several threads or processes
    // never interleave or overwrite each other. A symbolic link in the file's place is not followed.
    // The file is created when missing. False when it cannot be opened or the write fell short.
    bool appendToFile (const juce::File& file, const void* data, size_t size);

    // Renames the folder `from` to `to` (in the same file system) only when nothing holds that name, so
    // that two processes racing for one name never both get it.
    ExclusiveCreateResult moveFolderToFreeName (const juce::File& from, const juce::File& to);

    // Creates the folder and its missing parents; a folder created meanwhile by someone else counts as
    // created. False when the path is not (or cannot become) a folder.
    bool createFolderTolerantly (const juce::File& folder);

    // For tests: the bytes that writes through this file may still put on the disk, as a full disk
    // would allow them (a write past them is cut short with "no space left"); a negative value lifts
    // the limit. Writes that fit are made as usual. [any thread]
    void setWritableBytesForTesting (juce::int64 bytes);
} // namespace dsg::platform
