#pragma once

#include "ui/full/HotkeyController.h"

namespace dsg
{
    // What the full editor's keys act on. The editor implements it over its grid, roll, history and
    // zoom; each bool result says whether the action did something (the key is then consumed).
    class EditorKeyActions
    {
    public:
        virtual ~EditorKeyActions() = default;

        virtual void openStyleLab() = 0;
        virtual void toggleFullGrid() = 0;
        virtual void toggleSub808Detach() = 0;
        virtual bool performUndo() = 0;
        virtual bool performRedo() = 0;

        // The 808 roll (tools 0..4: Pencil, Brush, Select, Cut, Erase).
        virtual void setRollTool (int tool) = 0;
        virtual bool rollDeleteSelected() = 0;
        virtual bool rollCopy (bool cut) = 0;
        virtual bool rollPaste() = 0;
        virtual bool rollDuplicate() = 0;
        virtual bool rollSelectAll() = 0;
        virtual void rollDeselectAll() = 0;
        virtual bool rollMoveSelected (int ticks) = 0;
        virtual bool rollTranspose (int semitones) = 0;

        // The drum grid.
        virtual void setGridTool (int tool) = 0;
        virtual bool gridDeleteSelected() = 0;
        virtual bool gridCopy (bool cut) = 0;
        virtual bool gridPaste() = 0;
        virtual bool gridDuplicate() = 0;
        virtual bool gridSelectCurrentLane() = 0;
        virtual void gridDeselectAll() = 0;
        virtual bool gridSetRole (const juce::String& role) = 0;
        virtual bool gridNudge (int direction, bool microTiming) = 0;
        virtual bool zoomToSelection() = 0;
        virtual void zoomToPattern() = 0;
        virtual void togglePreview() = 0;
    };

    // Where the keys go at the moment of the press.
    struct KeyDispatchContext
    {
        bool fullGridMode = false;
        bool sub808Detached = false; // detached, or its window exists and is visible
        bool rollHasFocus = false; // the roll is shown and detached or holds the keyboard focus
        bool textFieldFocused = false;
    };

    // The full editor's key dispatch: the fixed keys, then the hotkeys routed to the roll or the grid.
    // True when the key was consumed.
    bool dispatchEditorKey (const juce::KeyPress& key, const KeyDispatchContext& context, const HotkeyController& hotkeys, EditorKeyActions& actions);
} // namespace dsg
