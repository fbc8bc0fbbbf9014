/*
 * Writes one lane or the whole pattern as MIDI, either to a temporary file for dragging or to a
 * file the caller names, with log lines before and after the work. The id forms first resolve a
 * type and then use the form taking a type. Each path gets its data from getProjectSnapshot, which
 * locks internally, so none of them may be called with projectMutex held.
 */
#include "processor/DustgrooveGeneratorAudioProcessor.h"

#include "io/DragLog.h"
#include "io/midi/TempMidiFiles.h"

// MIDI files for export and drag-and-drop. The project is copied under the lock and the lock released
// before any file is written or any log line appended.
namespace dsg
{
    juce::File DustgrooveGeneratorAudioProcessor::createTemporaryLaneMidiFile (const juce::String& laneId)
    {
        if (const auto type = getRuntimeTrackType (laneId))
            return createTemporaryTrackMidiFile (*type);

        // An unknown lane yields a default File, the same result as a failed export, so callers
        // have one case to check.
        return {};
    }

    juce::File DustgrooveGeneratorAudioProcessor::createTemporaryTrackMidiFile (int laneType)
    {
        // Built outside the try block so the handler can use it too.
        const auto track = " track=" + juce::String (laneType);

        try
        {
            // Logged before the snapshot is taken, so the last line written shows which stage a
            // failed call had reached.
            appendDragLogLine ("createTemporaryTrackMidiFile begin" + track);
            const auto snapshot = getProjectSnapshot();
            appendDragLogLine ("createTemporaryTrackMidiFile snapshot tracks=" + juce::String ((int) snapshot.tracks.size()) + track);

            const auto file = exportTempTrackMidi (snapshot, laneType);
            appendDragLogLine ("createTemporaryTrackMidiFile done exists=" + logFlag (isExistingFile (file)) + track + " path=" + file.getFullPathName());
            return file;
        }
        catch (...)
        {
            // Any exception ends here and becomes an empty File, so it does not travel into the
            // drag code that called.
            appendDragLogLine ("createTemporaryTrackMidiFile exception" + track);
            return {};
        }
    }

    juce::File DustgrooveGeneratorAudioProcessor::createTemporaryFullPatternMidiFile()
    {
        try
        {
            appendDragLogLine ("createTemporaryFullPatternMidiFile begin");
            const auto snapshot = getProjectSnapshot();
            appendDragLogLine ("createTemporaryFullPatternMidiFile snapshot tracks=" + juce::String ((int) snapshot.tracks.size()));

            // Works on the snapshot alone, so edits made during the write do not reach the file.
            const auto file = exportTempPatternMidi (snapshot);
            appendDragLogLine ("createTemporaryFullPatternMidiFile done exists=" + logFlag (isExistingFile (file)) + " path=" + file.getFullPathName());
            return file;
        }
        catch (...)
        {
            appendDragLogLine ("createTemporaryFullPatternMidiFile exception");
            return {};
        }
    }

    bool DustgrooveGeneratorAudioProcessor::exportLaneToFile (const juce::String& laneId, const juce::File& file)
    {
        if (const auto type = getRuntimeTrackType (laneId))
            return exportTrackToFile (*type, file);

        return false;
    }

    bool DustgrooveGeneratorAudioProcessor::exportTrackToFile (int laneType, const juce::File& file)
    {
        appendDragLogLine ("exportTrackToFile begin track=" + juce::String (laneType) + " file=" + file.getFullPathName());
        // The temporary snapshot lives until the end of this full expression, so it outlasts the
        // write. Failure is reported through the result, and there is no catch here as in the
        // temporary-file methods.
        const auto ok = exportSequenceMidi (getProjectSnapshot(), file, { laneType, true });
        appendDragLogLine ("exportTrackToFile done ok=" + logFlag (ok) + " track=" + juce::String (laneType));
        return ok;
    }

    bool DustgrooveGeneratorAudioProcessor::exportFullPatternToFile (const juce::File& file)
    {
        appendDragLogLine ("exportFullPatternToFile begin file=" + file.getFullPathName());
        // Takes its own snapshot, so the file shows the project as it stood at this call, whatever
        // was exported before.
        const auto ok = exportPatternMidi (getProjectSnapshot(), file);
        appendDragLogLine ("exportFullPatternToFile done ok=" + logFlag (ok));
        return ok;
    }

    void DustgrooveGeneratorAudioProcessor::appendDragLogLine (const juce::String& message) const
    {
        // Adds the processor's tag in one place, so these lines can be told apart from others in
        // the log.
        appendLogLine (processorLogTag, message);
    }

    juce::File DustgrooveGeneratorAudioProcessor::dragLogFile() const
    {
        return dragLogPath();
    }
} // namespace dsg
