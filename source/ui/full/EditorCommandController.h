#pragma once

#include "processor/EditorCommandProcessor.h"
#include "ui/full/EditorPorts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace dsg
{
    // The file and lane commands that both editors run: MIDI export, dragging MIDI to the host, and the
    // lane commands (clear, rename, delete, add, lane samples, MIDI import into a lane). Each editor owns
    // one controller for its whole life.
    //
    // Commands take a snapshot of the processor's project, edit a copy and hand the pair (before, after)
    // to the editor's commit hook, which writes it back its own way. Menus, choosers, dialogs and boxes
    // never block: the answer arrives in a callback that holds a weak reference to the controller and
    // does nothing once it is gone. Failures the user must know about are shown in a message box
    // associated with the owner component. [message thread]
    class EditorCommandController
    {
    public:
        using LogCallback = std::function<void (const juce::String&)>;
        using CommitHook = std::function<void (const PatternProject& before, const PatternProject& after)>;
        using AfterClearHook = std::function<void()>;

        EditorCommandController (EditorCommandProcessor& processor, EditorPorts ports);
        ~EditorCommandController();

        // The component that message boxes of the export and drag commands are associated with, and
        // that external drags start from (the editor). May be null.
        void setOwnerComponent (juce::Component* owner);

        //==============================================================================
        // Export and drag to the host (the log callback receives each step)

        // Save dialogs proposing "Vork_Full.mid" / "Vork_Track.mid" in the Documents folder (numbered
        // when taken); an existing file is replaced only after the user agrees; a failed write is shown.
        void exportFullPatternMidi();
        void exportTrackMidi (const juce::String& laneId);

        // Writes nothing: tells the user that loop WAV export is not available.
        void exportLoopWav (const LogCallback& log);

        // A click: writes a temporary MIDI file and shows it in the file manager.
        void dragFullPatternTempMidi (const LogCallback& log);
        void dragTrackTempMidi (const juce::String& laneId, const LogCallback& log);

        // A drag gesture: writes a temporary MIDI file and drags it to the host (copy only); when the
        // drag does not start, the file is shown in the file manager instead.
        void dragFullPatternExternal (const LogCallback& log);
        void dragTrackExternal (const juce::String& laneId, const LogCallback& log);

        //==============================================================================
        // Lane commands

        // Empties the lane's notes and 808 notes (not its baselines); true when there were any. The
        // after-clear hook runs only then.
        bool clearLaneNotes (const juce::String& laneId, const CommitHook& commit, const AfterClearHook& afterClear = {});

        // Empties every lane; true when any lane had notes. The after-clear hook runs in every case.
        bool clearAllNotes (const CommitHook& commit, const AfterClearHook& afterClear = {});

        // A "Rename Lane" dialog holding the lane's name; its OK renames through renameLane.
        void showRenameLaneDialog (const juce::String& laneId, juce::Component* parent, CommitHook commit) const;

        // Asks "Delete lane '<name>'?"; OK deletes through deleteLane.
        void confirmDeleteLane (const juce::String& laneId, juce::Component* parent, CommitHook commit);

        // The add-lane menu at the mouse pointer; the chosen item goes to addLaneFromMenu.
        void showAddLaneMenu (juce::Component* parent, CommitHook commit);

        // The lane sample menu at the mouse pointer; the chosen item goes to handleLaneSampleMenuResult.
        // writeBack receives the project before and after a sample operation of the processor.
        void showLaneSampleMenu (const juce::String& laneId, juce::Component* parent, CommitHook writeBack, LogCallback log);

        // A chooser for a MIDI file; the chosen file goes to importMidiFileToLane.
        void importMidiToLane (const juce::String& laneId, juce::Component* parent, CommitHook commit);

        //==============================================================================
        // What the menus, choosers, dialogs and questions do with the user's answer.

        // Renames to the cleaned name (see cleanLaneName); a refused rename shows why. True when renamed.
        bool renameLane (const juce::String& laneId, const juce::String& enteredText, juce::Component* parent, const CommitHook& commit);

        // Removes the lane; true when it was there.
        bool deleteLane (const juce::String& laneId, const CommitHook& commit);

        // Item 1 adds a custom lane; 100 + k the k-th offered built-in lane type. True when one was added.
        bool addLaneFromMenu (int itemId, const std::vector<int>& offeredTypes, const CommitHook& commit);

        // Item 1 asks for a WAV file (then loadLaneSample), 2 deletes the selected sample, 3 opens the
        // lane's sample folder; anything else does nothing.
        void handleLaneSampleMenuResult (int itemId, const juce::String& laneId, juce::Component* parent, CommitHook writeBack, LogCallback log);
        void loadLaneSample (const juce::String& laneId, const juce::File& sampleFile, juce::Component* parent, const CommitHook& writeBack, const LogCallback& log);
        void deleteLaneSample (const juce::String& laneId, juce::Component* parent, const CommitHook& writeBack, const LogCallback& log);
        void openLaneSampleFolder (const juce::String& laneId, juce::Component* parent);

        // Replaces the lane's notes and baselines with the file's notes; shows why when it cannot.
        void importMidiFileToLane (const juce::String& laneId, const juce::File& midiFile, juce::Component* parent, const CommitHook& commit);

        //==============================================================================
        // Menus and names, for the commands and their tests.

        // 1 "Add Custom Lane", then (after a separator) 100 + k "Add <name>" for the k-th missing type.
        static juce::PopupMenu buildAddLaneMenu (const std::vector<int>& missingTypes);

        // 1 "Load new sample (.wav)", 2 "Delete selected sample", a separator, 3 "Open lane sample folder".
        static juce::PopupMenu buildLaneSampleMenu();

        // The first name in the folder that is not taken: prefix + suffix, then prefix(2) + suffix, ...
        // An empty File when there is no folder.
        static juce::File proposeExportFile (const juce::File& folder, const juce::String& prefix, const juce::String& suffix);

        // A lane name as stored: surrogate pairs joined and lone surrogates as U+FFFD, control characters
        // removed, trimmed, at most 64 characters.
        static juce::String cleanLaneName (const juce::String& enteredText);
        static constexpr int maxLaneNameLength = 64;

    private:
        static juce::PopupMenu::Options popupAtMousePointer (juce::Component* parent);
        void chooseExportFile (const juce::String& title, const juce::String& prefix, std::function<bool (const juce::File&)> write);
        void writeExport (const juce::File& file, const std::function<bool (const juce::File&)>& write);
        juce::File temporaryMidiFile (const juce::String& laneId, bool wholePattern);
        void reportMissingDragFile (const juce::String& laneId, bool wholePattern);
        void startExternalDrag (const juce::File& file, const juce::String& logName, const juce::String& laneId, const LogCallback& log);
        void revealOrTell (const juce::File& file);
        void showWarning (const juce::String& title, const juce::String& message, juce::Component* parent);
        bool laneHasInstrumentTrack (const juce::String& laneId) const;

        EditorCommandProcessor& processor;
        EditorPorts ports;
        juce::Component::SafePointer<juce::Component> owner;

        JUCE_DECLARE_WEAK_REFERENCEABLE (EditorCommandController)
        JUCE_DECLARE_NON_COPYABLE (EditorCommandController)
    };

    // The full editor's log callback: one untagged line in "drag.log" ("<ms> | <message>").
    void appendDragLog (const juce::String& message);

    // The full editor's display order of lanes: the ids of `order` that the layout has (repeats kept),
    // then the layout's other lanes in layout order.
    std::vector<juce::String> effectiveLaneOrder (const PatternProject& project, const std::vector<juce::String>& order);
} // namespace dsg
