/*
 * Connects a lane with files on disk: WAV samples in the lane's folder and notes from a MIDI file.
 * Sample changes are made by the processor itself, so the hook receives the snapshots from before
 * and after the call; a MIDI import instead edits a copy of the snapshot and commits the pair.
 * Menu and file choices arrive later, through a weak reference to the controller and a safe
 * pointer to the parent component. Failures with a text to show are reported as warnings over that
 * parent.
 */
#include "ui/full/EditorCommandController.h"

#include "io/midi/MidiFileImport.h"
#include "platform/AppFolder.h"

#include <algorithm>

// The lane commands that work with files: the lane sample menu (load a WAV into the lane's folder,
// delete the selected sample, open the folder) and MIDI import into a lane.
namespace dsg
{
    namespace
    {
        const juce::String sampleTitle ("Lane Sample");
        const juce::String importTitle ("Lane Import");
    } // namespace

    juce::PopupMenu EditorCommandController::buildLaneSampleMenu()
    {
        juce::PopupMenu menu;
        // The ids must agree with the branches in handleLaneSampleMenuResult().
        menu.addItem (1, "Load new sample (.wav)");
        menu.addItem (2, "Delete selected sample");
        menu.addSeparator();
        menu.addItem (3, "Open lane sample folder");
        return menu;
    }

    void EditorCommandController::showLaneSampleMenu (const juce::String& laneId, juce::Component* parent, CommitHook writeBack, LogCallback log)
    {
        juce::WeakReference<EditorCommandController> weak (this);
        juce::Component::SafePointer<juce::Component> safeParent (parent);

        buildLaneSampleMenu().showMenuAsync (popupAtMousePointer (parent),
                                             [weak, safeParent, laneId, writeBack = std::move (writeBack), log = std::move (log)] (int itemId)
                                             {
                                                 // The controller is checked before use. The parent
                                                 // may be gone on its own, in which case
                                                 // getComponent() gives null.
                                                 if (weak != nullptr)
                                                     weak->handleLaneSampleMenuResult (itemId, laneId, safeParent.getComponent(), writeBack, log);
                                             });
    }

    // Carries out the chosen item; id 0, a menu closed without a choice, matches no branch. The
    // two hooks are taken by value so that the load branch can move them into the file chooser's
    // callback, which outlives this call.
    void EditorCommandController::handleLaneSampleMenuResult (int itemId, const juce::String& laneId, juce::Component* parent, CommitHook writeBack, LogCallback log)
    {
        if (itemId == 1)
        {
            juce::WeakReference<EditorCommandController> weak (this);
            juce::Component::SafePointer<juce::Component> safeParent (parent);
            const FileChooserPort::Request request { "Select WAV sample", platform::getDocumentsFolder(), "*.wav", false };

            ports.fileChoosers.chooseFile (request, [weak, safeParent, laneId, writeBack = std::move (writeBack), log = std::move (log)] (const juce::File& chosen)
                                           {
                                               // A default-constructed File means that nothing was
                                               // chosen.
                                               if (weak != nullptr && chosen != juce::File())
                                                   weak->loadLaneSample (laneId, chosen, safeParent.getComponent(), writeBack, log); });
        }
        else if (itemId == 2)
        {
            deleteLaneSample (laneId, parent, writeBack, log);
        }
        else if (itemId == 3)
        {
            openLaneSampleFolder (laneId, parent);
        }
    }

    void EditorCommandController::loadLaneSample (const juce::String& laneId, const juce::File& sampleFile, juce::Component* parent, const CommitHook& writeBack, const LogCallback& log)
    {
        // Has to be taken before the import, which changes the processor's own state; afterwards
        // the old state could no longer be handed to the hook.
        const auto before = processor.getProjectSnapshot();
        juce::String error;
        const auto ok = processor.importLaneSample (laneId, sampleFile, &error);
        // Runs whether or not the import succeeded, and before the warning, so the hook sees the
        // processor's state as the call left it.
        writeBack (before, processor.getProjectSnapshot());

        if (! ok && error.isNotEmpty())
        {
            log ("importLaneSample error: " + error);
            showWarning (sampleTitle, error, parent);
        }
    }

    // Follows the same order as loadLaneSample(): snapshot, processor call, write-back in either
    // case, then the log entry and warning if there is an error text.
    void EditorCommandController::deleteLaneSample (const juce::String& laneId, juce::Component* parent, const CommitHook& writeBack, const LogCallback& log)
    {
        const auto before = processor.getProjectSnapshot();
        juce::String error;
        const auto ok = processor.deleteSelectedLaneSample (laneId, &error);
        writeBack (before, processor.getProjectSnapshot());

        if (! ok && error.isNotEmpty())
        {
            log ("deleteSelectedLaneSample error: " + error);
            showWarning (sampleTitle, error, parent);
        }
    }

    // Opens the lane's folder and creates it when it does not exist yet. Each step that fails
    // shows its own warning and ends the method.
    void EditorCommandController::openLaneSampleFolder (const juce::String& laneId, juce::Component* parent)
    {
        const auto folder = processor.getLaneSampleDirectory (laneId);

        // An empty path is how the processor's answer marks a lane without a folder; it has to be
        // caught before the code below tries to create one.
        if (folder.getFullPathName().isEmpty())
        {
            showWarning (sampleTitle, "This lane is not backed by an instrument track, so it has no sample folder.", parent);
            return;
        }

        // The directory is created only if the first test finds none, so an existing folder goes
        // straight on to being opened.
        if (! folder.isDirectory() && ! folder.createDirectory().wasOk())
        {
            showWarning (sampleTitle, "The lane sample folder could not be created:\n" + folder.getFullPathName(), parent);
            return;
        }

        if (! ports.shell.openFolder (folder))
            showWarning (sampleTitle, "The file manager could not be opened for:\n" + folder.getFullPathName(), parent);
    }

    //==============================================================================
    void EditorCommandController::importMidiToLane (const juce::String& laneId, juce::Component* parent, CommitHook commit)
    {
        // The lane is not examined here. importMidiFileToLane() checks it after the choice,
        // against the project as it is by then.
        juce::WeakReference<EditorCommandController> weak (this);
        juce::Component::SafePointer<juce::Component> safeParent (parent);
        const FileChooserPort::Request request { "Import MIDI to lane", platform::getDocumentsFolder(), "*.mid;*.midi", false };

        ports.fileChoosers.chooseFile (request, [weak, safeParent, laneId, commit = std::move (commit)] (const juce::File& chosen)
                                       {
                                           if (weak != nullptr && chosen != juce::File())
                                               weak->importMidiFileToLane (laneId, chosen, safeParent.getComponent(), commit); });
    }

    void EditorCommandController::importMidiFileToLane (const juce::String& laneId, const juce::File& midiFile, juce::Component* parent, const CommitHook& commit)
    {
        const auto before = processor.getProjectSnapshot();
        const auto* entry = before.runtimeLaneProfile.findLane (laneId);

        // The importer needs a track type, so a lane that is unknown or has none stops here,
        // before the file is read.
        if (entry == nullptr || ! entry->runtimeTrackType.has_value())
        {
            showWarning (importTitle, "This lane is not backed by an instrument track, so MIDI import is unavailable.", parent);
            return;
        }

        const auto laneType = *entry->runtimeTrackType;
        // At least one bar is passed on: a stored value of 0 counts as 1, both for the importer
        // and for the length comparison at the end.
        const auto bars = std::max (1, before.settings.bars);
        const auto result = importMidiFile (midiFile, laneType, bars);

        if (! result.ok)
        {
            // An importer error text takes precedence; the general sentence stands in when it is
            // empty.
            showWarning (importTitle, result.error.isNotEmpty() ? result.error : "Failed to import MIDI into this lane.", parent);
            return;
        }

        auto after = before;
        auto track = std::find_if (after.tracks.begin(), after.tracks.end(), [&laneId] (const LaneTrack& t)
                                   { return t.laneId == laneId; });

        // The track with the lane's own id is preferred. Only if no track carries that id does the
        // first one of the same type receive the notes.
        if (track == after.tracks.end())
            track = std::find_if (after.tracks.begin(), after.tracks.end(), [laneType] (const LaneTrack& t)
                                  { return t.type == laneType; });

        if (track == after.tracks.end())
        {
            showWarning (importTitle, "Lane track state could not be resolved for MIDI import.", parent);
            return;
        }

        // The import replaces the lane's notes instead of adding to them. The baseline gets the
        // same notes, so the two lists start out equal.
        track->notes = result.notes;
        track->baseNotes = result.notes;

        // This type keeps a second note list in its own format, which has to follow the import or
        // it would still hold the former notes. Its baseline is copied from the converted list.
        // Other types leave both 808 lists untouched.
        if (track->type == LaneType::Sub808)
        {
            track->sub808Notes = toSub808Notes (result.notes);
            track->sub808BaseNotes = track->sub808Notes;
        }

        // The import stands before any message appears. At most one follows: with 4 bars in the
        // pattern and 6 in the file, the first one asks for at least 6 Bars and already includes
        // the importer's own message, so the second is needed only when the length fits.
        commit (before, after);

        // An import that fits the pattern and left nothing out says nothing; otherwise the message
        // says what was left out, and what Bars value shows the whole lane.
        if (result.bars > bars)
            ports.messageBoxes.showMessage (juce::MessageBoxIconType::InfoIcon,
                                            importTitle,
                                            result.message + "\n\nImported MIDI is longer than the current pattern. Increase Bars to at least " + juce::String (result.bars) + " to view the full lane.",
                                            parent);
        else if (result.notesOverLaneLimit > 0 || result.notesPastLongestPattern > 0)
            ports.messageBoxes.showMessage (juce::MessageBoxIconType::InfoIcon, importTitle, result.message, parent);
    }
} // namespace dsg
