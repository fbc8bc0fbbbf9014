/*
 * Reserves a uniquely named empty file in the temporary MIDI folder, has the exporter write into
 * it, and hands the file back, or an empty File on failure. Both public shortcuts only choose the
 * options and the prefix and pass through exportTemp, which calls createTempFile first. The
 * counter is shared by all threads of the process, so it is atomic.
 */
#include "io/midi/TempMidiFiles.h"

#include "io/DragLog.h"
#include "platform/AppFolder.h"
#include "platform/ExclusiveFile.h"

#include <atomic>

namespace dsg
{
    namespace
    {
        constexpr const char* tempMidiExtension = ".mid";
        constexpr int maxNameAttempts = 10000; // "_2" .. before giving up on a folder full of one name

        std::atomic<std::uint32_t> tempFileCounter { 0 }; // one per host process

    } // namespace

    bool isExistingFile (const juce::File& file)
    {
        return file.getFullPathName().isNotEmpty() && file.existsAsFile();
    }

    juce::File createTempFile (const juce::String& prefix)
    {
        const auto folder = platform::getAppSubfolder (platform::tempMidiFolderName, true);

        // Without a usable folder nothing is created and no counter value is spent.
        if (folder == juce::File() || ! folder.isDirectory())
            return {};

        const auto millis = exportClockMillis();
        // fetch_add returns the value before the increment, so calls within one millisecond still
        // get different numbers.
        const auto number = tempFileCounter.fetch_add (1);

        // The prefix comes from code, but it names a file: it must never reach another folder.
        const auto base = juce::File::createLegalFileName (prefix) + "_" + juce::String (millis) + "_" + juce::String (number);

        // With base "A_1000_0", attempt 1 tries "A_1000_0.mid" and attempt 2 tries
        // "A_1000_0_2.mid".
        return platform::takeFirstFreeName (
            maxNameAttempts,
            [&] (int attempt)
            { return folder.getChildFile ((attempt == 1 ? base : base + "_" + juce::String (attempt)) + tempMidiExtension); },
            platform::createFileExclusively);
    }

    juce::File exportTemp (const PatternProject& project, MidiExportOptions options, const juce::String& prefix)
    {
        try
        {
            appendServiceLog ("exportTemp pre-createTempFile prefix=" + prefix);
            const auto file = createTempFile (prefix);
            appendServiceLog ("exportTemp post-createTempFile prefix=" + prefix + " file=" + file.getFullPathName());

            // Stays false when no file could be created, which skips both the export and the
            // deletion.
            auto ok = false;

            if (file != juce::File())
                ok = options.singleTrack ? exportSequenceMidi (project, file, options) : exportPatternMidi (project, file);

            // The empty file that held the name is ours: a failed export leaves nothing behind.
            if (! ok && file != juce::File())
                file.deleteFile();

            // Logged after the deletion above, so fileExists shows whether a failed export's file
            // is really gone.
            appendServiceLog ("exportTemp done ok=" + logFlag (ok) + " fileExists=" + logFlag (isExistingFile (file)));
            return ok ? file : juce::File();
        }
        catch (...)
        {
            appendServiceLog ("exportTemp exception prefix=" + prefix);
            return {};
        }
    }

    juce::File exportTempTrackMidi (const PatternProject& project, int laneType)
    {
        return exportTemp (project, { laneType, true }, tempTrackPrefix);
    }

    juce::File exportTempPatternMidi (const PatternProject& project)
    {
        return exportTemp (project, {}, tempPatternPrefix);
    }

    void setTempFileCounterForTesting (std::uint32_t next)
    {
        // After a store of 7, the next name created carries "_7".
        tempFileCounter.store (next);
    }
} // namespace dsg
