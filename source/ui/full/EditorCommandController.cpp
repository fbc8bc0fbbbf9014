/*
 * Carries out the editor's MIDI file commands through the processor, which writes the files, and a
 * set of ports, which reach dialogs, the shell and the host's drag and drop. An export picks a
 * file, asks before replacing one, and then writes. The click and drag commands first have a
 * temporary file created, then reveal it or start a drag, with revealing as the fallback. Answers
 * from dialogs can arrive late, so their callbacks check a weak reference before touching the
 * controller. Two free functions at the end write a drag log line and work out the lane order.
 */
#include "ui/full/EditorCommandController.h"

#include "io/DragLog.h"
#include "io/midi/TempMidiFiles.h"
#include "platform/AppFolder.h"

#include <algorithm>

// The controller itself and its file commands: exports through a save dialog, the loop-WAV button,
// and temporary MIDI files offered to the host by a click (shown in the file manager) or a drag.
namespace dsg
{
    namespace
    {
        const juce::String exportTitle ("Export MIDI");
        const juce::String dragTitle ("Drag MIDI");

        // Empty for the whole-pattern commands, which pass no lane id, so one log line format
        // serves both kinds of drag.
        juce::String laneSuffix (const juce::String& laneId)
        {
            return laneId.isEmpty() ? juce::String() : " lane=" + laneId;
        }
    } // namespace

    EditorCommandController::EditorCommandController (EditorCommandProcessor& p, EditorPorts editorPorts)
        : processor (p)
        , ports (editorPorts)
    {
    }

    EditorCommandController::~EditorCommandController()
    {
        // From here on, dialog callbacks that are still waiting see a null reference and do
        // nothing.
        masterReference.clear();
    }

    void EditorCommandController::setOwnerComponent (juce::Component* newOwner)
    {
        owner = newOwner;
    }

    //==============================================================================
    juce::File EditorCommandController::proposeExportFile (const juce::File& folder, const juce::String& prefix, const juce::String& suffix)
    {
        // Without a folder there is nothing to build a name on, so the dialog gets an empty
        // proposal.
        if (folder.getFullPathName().isEmpty())
            return {};

        // Proposes a name that is not taken yet: the prefix and suffix alone if free, otherwise
        // with a number in brackets. The replace question therefore comes up only if the user
        // picks an existing file.
        return folder.getNonexistentChildFile (prefix, suffix, true);
    }

    void EditorCommandController::exportFullPatternMidi()
    {
        // The lambda captures the processor itself, not this local name or the controller, so it
        // stays valid after the function returns for as long as the processor lives.
        auto& p = processor;
        chooseExportFile ("Export full pattern MIDI", "Vork_Full", [&p] (const juce::File& file)
                          { return p.exportFullPatternToFile (file); });
    }

    void EditorCommandController::exportTrackMidi (const juce::String& laneId)
    {
        // Checked before the dialog opens, so the user is not asked for a file name for a lane
        // that has nothing to write.
        if (! laneHasInstrumentTrack (laneId))
        {
            showWarning (exportTitle, "This lane is not backed by an instrument track, so it has no MIDI to export.", owner.getComponent());
            return;
        }

        auto& p = processor;
        // The lane id is captured by value because the caller's string may be gone by the time a
        // file is chosen.
        chooseExportFile ("Export track MIDI", "Vork_Track", [&p, laneId] (const juce::File& file)
                          { return p.exportLaneToFile (laneId, file); });
    }

    void EditorCommandController::chooseExportFile (const juce::String& title, const juce::String& prefix, std::function<bool (const juce::File&)> write)
    {
        juce::WeakReference<EditorCommandController> weak (this);
        const FileChooserPort::Request request { title, proposeExportFile (platform::getDocumentsFolder(), prefix, ".mid"), "*.mid", true };

        // The write runs only while the controller (and with it the editor and the processor) exists.
        ports.fileChoosers.chooseFile (request, [weak, write = std::move (write)] (const juce::File& chosen)
                                       {
                                           // An empty file means that nothing was chosen, and the
                                           // export ends without a message.
                                           if (weak != nullptr && chosen != juce::File())
                                               weak->writeExport (chosen, write); });
    }

    void EditorCommandController::writeExport (const juce::File& file, const std::function<bool (const juce::File&)>& write)
    {
        // Holds its own copies of the file and the write function, because the answer to the
        // replace question may come after this call has returned. It also holds a plain this, so
        // whoever runs it later must first check that the controller still exists.
        const auto finish = [this, file, write]
        {
            if (! write (file))
                showWarning (exportTitle, "The MIDI file could not be written:\n" + file.getFullPathName(), owner.getComponent());
        };

        // A new file needs no question and is written at once.
        if (! file.exists())
        {
            finish();
            return;
        }

        juce::WeakReference<EditorCommandController> weak (this);
        ports.messageBoxes.confirm (juce::MessageBoxIconType::WarningIcon,
                                    exportTitle,
                                    "\"" + file.getFileName() + "\" already exists. Do you want to replace it?",
                                    "Replace",
                                    "Cancel",
                                    owner.getComponent(),
                                    [weak, finish] (bool replace)
                                    {
                                        // The weak reference is tested before finish runs, since
                                        // finish uses the controller for its warning.
                                        if (replace && weak != nullptr)
                                            finish();
                                    });
    }

    void EditorCommandController::exportLoopWav (const LogCallback& log)
    {
        log ("exportLoopWav not available");
        ports.messageBoxes.showMessage (juce::MessageBoxIconType::InfoIcon, "Export Loop WAV", "Loop WAV export is not available yet.", owner.getComponent());
    }

    //==============================================================================
    juce::File EditorCommandController::temporaryMidiFile (const juce::String& laneId, bool wholePattern)
    {
        const auto file = wholePattern ? processor.createTemporaryFullPatternMidiFile() : processor.createTemporaryLaneMidiFile (laneId);
        // A path that does not lead to an existing file is turned into an empty one, so the four
        // callers have a single failure value to test for.
        return isExistingFile (file) ? file : juce::File();
    }

    void EditorCommandController::reportMissingDragFile (const juce::String& laneId, bool wholePattern)
    {
        // Runs after a file could not be made and picks the likelier reason. The lane is looked up
        // only for a lane command; the whole-pattern commands pass an empty id, which would say
        // nothing about the cause.
        if (! wholePattern && ! laneHasInstrumentTrack (laneId))
            showWarning (dragTitle, "This lane is not backed by an instrument track, so it has no MIDI to drag.", owner.getComponent());
        else
            showWarning (dragTitle, "The temporary MIDI file could not be written.", owner.getComponent());
    }

    // The click version: it creates the file and shows it in the file manager, from where the user
    // can drag it on. The log gets a line at the start and one for the outcome.
    void EditorCommandController::dragFullPatternTempMidi (const LogCallback& log)
    {
        log ("dragFullPatternTempMidi click");
        const auto file = temporaryMidiFile ({}, true);

        if (file == juce::File())
        {
            log ("dragFullPatternTempMidi no file");
            reportMissingDragFile ({}, true);
            return;
        }

        log ("dragFullPatternTempMidi reveal " + file.getFullPathName());
        revealOrTell (file);
    }

    void EditorCommandController::dragTrackTempMidi (const juce::String& laneId, const LogCallback& log)
    {
        log ("dragTrackTempMidi click lane=" + laneId);
        // The file is created anew through the processor for each click, so it is not a leftover
        // path from an earlier command.
        const auto file = temporaryMidiFile (laneId, false);

        if (file == juce::File())
        {
            log ("dragTrackTempMidi no file lane=" + laneId);
            reportMissingDragFile (laneId, false);
            return;
        }

        log ("dragTrackTempMidi reveal " + file.getFullPathName());
        revealOrTell (file);
    }

    // The drag version: the same file as for a click, but handed to the host as an external drag.
    // The file has to exist before the drag starts, since only its path is passed on.
    void EditorCommandController::dragFullPatternExternal (const LogCallback& log)
    {
        log ("dragFullPatternExternal gesture start");
        const auto file = temporaryMidiFile ({}, true);

        if (file == juce::File())
        {
            log ("dragFullPatternExternal no file");
            reportMissingDragFile ({}, true);
            return;
        }

        startExternalDrag (file, "dragFullPatternExternal", {}, log);
    }

    void EditorCommandController::dragTrackExternal (const juce::String& laneId, const LogCallback& log)
    {
        log ("dragTrackExternal gesture start lane=" + laneId);
        const auto file = temporaryMidiFile (laneId, false);

        if (file == juce::File())
        {
            log ("dragTrackExternal no file lane=" + laneId);
            reportMissingDragFile (laneId, false);
            return;
        }

        // The lane id travels along only for the log; the drag itself needs just the file.
        startExternalDrag (file, "dragTrackExternal", laneId, log);
    }

    void EditorCommandController::startExternalDrag (const juce::File& file, const juce::String& logName, const juce::String& laneId, const LogCallback& log)
    {
        // The file is already written at this point, so both a drag that does not start and an
        // exception end in revealing it, and the user can still get at it.
        try
        {
            // The drag may end after the editor has gone: its callback holds only its own copy of the log.
            auto finished = [log, logName]
            { log (logName + " callback end"); };

            // The owner component is passed as the source of the drag, and the finished callback
            // is moved in because nothing here uses it afterwards.
            const auto started = ports.externalDrag.dragFiles (juce::StringArray { file.getFullPathName() }, false, owner.getComponent(), std::move (finished));
            log (logName + " performExternalDragDropOfFiles started=" + logFlag (started) + laneSuffix (laneId));

            if (! started)
                revealOrTell (file);
        }
        catch (...)
        {
            // Reached when something in the block above throws, for example the drag port. The log
            // line differs from the refused case, so the two can be told apart.
            log (logName + " exception fallback reveal" + laneSuffix (laneId));
            revealOrTell (file);
        }
    }

    void EditorCommandController::revealOrTell (const juce::File& file)
    {
        // The message appears only when the file manager did not open. It gives the full path, so
        // the user can find the file by hand.
        if (! ports.shell.revealFile (file))
            ports.messageBoxes.showMessage (juce::MessageBoxIconType::InfoIcon, dragTitle, "The MIDI file was written, but the file manager could not be opened:\n" + file.getFullPathName(), owner.getComponent());
    }

    //==============================================================================
    void EditorCommandController::showWarning (const juce::String& title, const juce::String& message, juce::Component* parent)
    {
        ports.messageBoxes.showMessage (juce::MessageBoxIconType::WarningIcon, title, message, parent);
    }

    bool EditorCommandController::laneHasInstrumentTrack (const juce::String& laneId) const
    {
        // Asks a fresh project snapshot, so the answer fits the lanes as they are now. A lane
        // without a track type has no instrument track behind it.
        return processor.getProjectSnapshot().getRuntimeTrackType (laneId).has_value();
    }

    //==============================================================================
    void appendDragLog (const juce::String& message)
    {
        appendLogLine (" | ", message);
    }

    // Merges a stored order with the lanes that exist: for the order B, X, A and the lanes A, B, C
    // the result is B, A, C. Unknown ids drop out, and lanes the order does not mention follow at
    // the end in profile order.
    std::vector<juce::String> effectiveLaneOrder (const PatternProject& project, const std::vector<juce::String>& order)
    {
        const auto& lanes = project.runtimeLaneProfile.lanes;
        std::vector<juce::String> result;

        for (const auto& id : order)
            if (project.runtimeLaneProfile.findLane (id) != nullptr)
                result.push_back (id);

        // Searches the result being built, so a lane already placed by the order is not added a
        // second time. An empty order therefore yields the profile's own order.
        for (const auto& lane : lanes)
            if (std::find (result.begin(), result.end(), lane.laneId) == result.end())
                result.push_back (lane.laneId);

        return result;
    }
} // namespace dsg
