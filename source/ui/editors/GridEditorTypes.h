#pragma once

#include "model/NoteEvent.h"

#include <functional>
#include <vector>

namespace dsg
{
    // The editing tools of the drum grid and the 808 piano roll (and of the editor's tool buttons).
    enum class GridEditorTool : int
    {
        Pencil = 0,
        Brush = 1,
        Select = 2,
        Cut = 3,
        Erase = 4
    };

    // Snap choices in the order of the header's snap list; see GridSnap.h for their sizes.
    using SnapMode = int;

    namespace snapmodes
    {
        constexpr SnapMode adaptive = 0;
        constexpr SnapMode micro = 1;
        constexpr SnapMode quarter = 2;
        constexpr SnapMode quarterTriplet = 3;
        constexpr SnapMode eighth = 4;
        constexpr SnapMode eighthTriplet = 5;
        constexpr SnapMode sixteenth = 6;
        constexpr SnapMode sixteenthTriplet = 7;
        constexpr SnapMode thirtySecond = 8;
        constexpr SnapMode thirtySecondTriplet = 9;
        constexpr SnapMode sixtyFourth = 10;
        constexpr SnapMode sixtyFourthTriplet = 11;
    } // namespace snapmodes

    // Row height presets: 0 Compact (24 px), 1 Normal (30 px), 2 Large (42 px).
    using LaneDensity = int;

    // One note of an editor's project copy: a lane and an index into that lane's note list. Usable
    // while the lane exists and the index lies inside its notes.
    struct NoteRef
    {
        juce::String laneId;
        int noteIndex = -1;

        bool operator== (const NoteRef& other) const noexcept { return noteIndex == other.noteIndex && laneId == other.laneId; }
        bool operator!= (const NoteRef& other) const noexcept { return ! (*this == other); }
    };

    struct NoteRefHash
    {
        size_t operator() (const NoteRef& ref) const noexcept
        {
            return static_cast<size_t> (ref.laneId.hashCode64()) * 31u + static_cast<size_t> (ref.noteIndex);
        }
    };

    // A region of the pattern in ticks from its start.
    struct LoopRegion
    {
        int startTick = 0;
        int endTick = 0;

        bool operator== (const LoopRegion& other) const noexcept { return startTick == other.startTick && endTick == other.endTick; }
        bool operator!= (const LoopRegion& other) const noexcept { return ! (*this == other); }
    };

    // One copied note: its lane, the note itself, its start relative to the clipboard's start and its
    // row relative to the anchor row at copy time.
    struct ClipboardNote
    {
        juce::String laneId;
        NoteEvent note;
        int offsetTicks = 0;
        int laneOffset = 0;
    };

    // A selected note as it was when a gesture or a stepwise edit began; edits that take a delta
    // apply it to these values, so a drag can go back and forth without drift.
    struct GestureNoteSnapshot
    {
        NoteRef ref;
        NoteEvent note;
        int startTick = 0; // step * 240 + microOffset
        int lengthSteps = 1; // at least 1
        int endTick = 0; // (step + lengthSteps) * 240 + microOffset
        int originalVelocity = 100;
        int originalMicroOffset = 0;
        int pitch = 36;
    };

    // Which keys and modifiers choose the editors' mouse gestures. Keys are JUCE key codes (characters
    // as such); modifiers are juce::ModifierKeys flags (1 Shift, 2 Ctrl, 4 Alt).
    struct GridMouseBindings
    {
        int drawModeModifiers = 1; // stored only; no gesture reads it
        int velocityEditKey = 'V';
        int stretchResizeKey = 'R';
        int stretchResizeModifiers = 1;
        int panViewModifiers = 2;
        int horizontalZoomModifiers = 2;
        int laneHeightZoomModifiers = 1;
        int microtimingModifiers = 4;
    };

    // What the grid publishes to its owner about selection, loop, current lane and cursor.
    struct GridEditorRegionState
    {
        int selectionStartTick = 0;
        int selectionEndTick = 0;
        bool hasSelection = false;
        int loopStartTick = 0;
        int loopEndTick = 0;
        bool loopEnabled = false;
        std::vector<juce::String> selectedLaneIds; // in row order
        juce::String currentLaneId;
        int cursorTick = 0;
    };

    // A modifier binding is active for an event when its mask shares a bit with the event's modifiers.
    inline bool isModifierBindingActive (int bindingMask, int eventModifierFlags) noexcept
    {
        return bindingMask != 0 && (bindingMask & eventModifierFlags) != 0;
    }
} // namespace dsg
