#pragma once

#include "model/LaneTrack.h"
#include "model/NoteEvent.h"

#include <functional>
#include <set>
#include <utility>
#include <vector>

namespace dsg
{
    // The 808 piano roll's edit state and every edit it makes to its own copy of the Sub808 lane's
    // notes, in ticks, pitches and note indices (the roll turns pixels into these). The notes stay
    // sorted by start step, micro-offset and pitch; the selection and the anchor follow their notes
    // through every sort. Finished edits go to onNotesPublished as the whole list; the model never
    // sees the project.
    class Sub808EditModel
    {
    public:
        // One pitched note: the drum note record, whose fields and defaults it shares.
        using PitchedNoteEvent = NoteEvent;

        struct ClipboardEntry
        {
            PitchedNoteEvent note;
            int offsetTicks = 0; // start relative to the earliest copied start
        };

        // A selected note as it was when a gesture began; the gesture applies its deltas to these
        // values, so a drag can go back and forth without drift.
        struct Origin
        {
            int index = -1;
            int startTick = 0;
            int pitch = 36;
            int length = 1; // at least 1
            int velocity = 100;
            PitchedNoteEvent note; // the whole note, to find it again in a fresh copy
        };

        // Time snap modes in the order the header cycles through them.
        enum SnapMode : int
        {
            snapFree = 0,
            snapSixteenth = 1,
            snapEighth = 2,
            snapQuarter = 3,
            snapTriplet = 4,
            snapModeCount = 5
        };

        static constexpr int lowestPitch = 24;
        static constexpr int highestPitch = 84;
        static constexpr int pitchRowCount = highestPitch - lowestPitch + 1;
        static constexpr int newNoteVelocity = 100;
        static constexpr int keyCount = 12;
        static constexpr int guideScaleCount = 4; // Minor, Major, Harm Min, Phryg
        static constexpr int laneScaleCount = 3; // the owner's scales: the first three
        static constexpr int minOctave = 1;
        static constexpr int maxOctave = 7;

        //==============================================================================
        // Callbacks; each is skipped while empty.
        std::function<void (const std::vector<Sub808NoteEvent>&)> onNotesPublished;
        std::function<void (int pitch, int velocity, int durationTicks)> onNotePreview;
        std::function<void()> onStateChanged; // anything shown changed: the roll repaints

        //==============================================================================
        // The owner's state. Each returns whether it changed anything.
        // Replaces the notes (clearing the selection) unless they equal the roll's own once sorted.
        bool setNotes (const std::vector<Sub808NoteEvent>& ownerNotes);
        // Scale Lock follows a changed "Force To Scale" policy until the user picks the lock.
        bool setLaneSettings (const Sub808LaneSettings& settings);
        bool setLaneScale (int keyRoot, int scale);
        void setBars (int newBars);

        // The header's choices.
        void chooseGuideKeyRoot (int keyRoot);
        void chooseGuideScale (int scale);
        void toggleScaleLock();
        void cycleSnap (bool forward);
        // The lane-settings menu's choice: stored without touching Scale Lock.
        void chooseLaneSettings (const Sub808LaneSettings& settings);

        //==============================================================================
        // Ticks, steps and pitches.
        static int startTickOf (const PitchedNoteEvent& note) noexcept;
        static int endTickOf (const PitchedNoteEvent& note) noexcept; // by its length, at least one step
        static bool isInScale (int pitch, int keyRoot, int scale) noexcept;
        // The notes in the roll's order: by start step, then micro-offset, then pitch (stable).
        static std::vector<PitchedNoteEvent> sortedInRollOrder (std::vector<PitchedNoteEvent> list);
        static int snapGridTicks (int snapMode) noexcept; // 1 for Free; 240 for a value outside the table

        int getTotalTicks() const noexcept;
        int getLastStep() const noexcept;
        int clampTick (int tick) const noexcept;
        int getSnapTicks() const noexcept { return snapGridTicks (snapMode); }
        int snapTick (int tick, bool free) const noexcept;
        // Where a new note starts: the snapped tick, at most the last grid place the project keeps as
        // it is (past the middle of the last step it would pull the note a step back).
        int snapNewNoteTick (int tick) const noexcept;
        void setNoteStartTick (PitchedNoteEvent& note, int tick) const;
        int snapPitchToScale (int pitch, bool bypass) const noexcept;
        int nextNoteIndex (int index) const;
        std::vector<int> nextNoteIndices() const; // nextNoteIndex of every note, in one pass

        //==============================================================================
        // Edits. Each returns whether it changed or did something.
        // A new note at the snapped tick and pitch of the paint stroke, selected alone; not published.
        bool addNote (int rawTick, int rawPitch);
        bool splitNoteAt (int index, int tick); // sorted, not published
        std::vector<int> getRollDivisors() const;
        bool divideSelectedNotes (int n);
        bool copySelection (bool cut);
        bool pasteClipboard();
        bool duplicateSelection();
        bool deleteSelectedNotes();
        // One sample of an erase stroke on the note at the index; not published.
        bool eraseNote (int index);
        bool transposeSelection (int semitones);
        bool shiftOctave (int direction);
        bool moveSelectionByTicks (int deltaTicks);
        bool toggleSlide() { return toggleFlag (&PitchedNoteEvent::isSlide); }
        bool toggleLegato() { return toggleFlag (&PitchedNoteEvent::isLegato); }
        bool toggleGlideToNext() { return toggleFlag (&PitchedNoteEvent::glideToNext); }
        bool setSlide (bool on) { return setFlag (&PitchedNoteEvent::isSlide, on); }
        bool setLegato (bool on) { return setFlag (&PitchedNoteEvent::isLegato, on); }
        bool setGlideToNext (bool on) { return setFlag (&PitchedNoteEvent::glideToNext, on); }
        bool makeLegatoToNext();
        bool clearLinkFlags();

        //==============================================================================
        // Selection.
        void selectOnly (int index);
        bool selectAll();
        void deselectAll();
        // Shift or Ctrl on a note: out of the selection when in it, else appended.
        void toggleSelected (int index);
        void setSelection (std::vector<int> indices, int anchor);
        bool isSelected (int index) const;
        std::vector<bool> selectionMask() const; // one flag per note, built in one pass
        std::vector<int> validSelection() const; // the usable selected indices, in selection order

        //==============================================================================
        // Gestures of the roll.
        std::vector<Origin> captureOrigins() const;
        // Places every origin note at its start plus dt and its pitch plus dp (scale-snapped unless
        // `exactPitch`).
        void moveOrigins (const std::vector<Origin>& origins, int deltaTicks, int deltaPitch, bool exactPitch);
        void resizeOrigins (const std::vector<Origin>& origins, int deltaTicks, bool fromLeft);
        void setVelocity (int index, int velocity);
        // Replaces the notes by a fresh copy without touching selection, strokes or gesture (the roll
        // then finds its gesture's notes again there).
        void replaceNotes (std::vector<PitchedNoteEvent> newNotes);
        // The first note that is the value (the same start tick, pitch, length, velocity, role and
        // flags) and is not taken yet, trying the hint first; -1 for none.
        int findNote (const PitchedNoteEvent& value, int hint, std::vector<bool>& taken) const;
        // Does again, on the current notes, what the running strokes did: re-adds the notes the
        // paint stroke added where their place is free, removes the notes the erase stroke removed.
        void replayStrokes();
        // The notes the running paint stroke added and the erase stroke removed, in order.
        const std::vector<PitchedNoteEvent>& getStrokeAdded() const noexcept { return strokeAdded; }
        const std::vector<PitchedNoteEvent>& getStrokeErased() const noexcept { return strokeErased; }
        void clearStrokes();
        // The end of a gesture: sorted and published.
        void finishGesture();

        void sortNotesKeepingSelection();
        void publishNotes() const;

        //==============================================================================
        const std::vector<PitchedNoteEvent>& getNotes() const noexcept { return notes; }
        const std::vector<int>& getSelectedIndices() const noexcept { return selectedIndices; }
        int getAnchorIndex() const noexcept { return anchorIndex; }
        const std::vector<ClipboardEntry>& getClipboard() const noexcept { return clipboard; }
        int getClipboardStartTick() const noexcept { return clipboardStartTick; }
        int getClipboardSpanTicks() const noexcept { return clipboardSpanTicks; }
        int getPasteTick() const noexcept { return pasteTick; }
        void setPasteTick (int tick) noexcept { pasteTick = tick; }
        int getBars() const noexcept { return bars; }
        int getSnapMode() const noexcept { return snapMode; }
        int getLaneKeyRoot() const noexcept { return laneKeyRoot; }
        int getLaneScale() const noexcept { return laneScale; }
        int getGuideKeyRoot() const noexcept { return guideKeyRoot; }
        int getGuideScale() const noexcept { return guideScale; }
        bool isGuideChosenByUser() const noexcept { return guideChosenByUser; }
        bool isScaleLockOn() const noexcept { return scaleLock; }
        bool isLockChosenByUser() const noexcept { return lockChosenByUser; }
        const Sub808LaneSettings& getLaneSettings() const noexcept { return laneSettings; }
        int getOctave() const noexcept { return octave; }

    private:
        bool isValidIndex (int index) const noexcept;
        void changed() const;
        // Stable sort by start step, micro-offset and pitch; the new index of each old index.
        std::vector<int> sortNotes();
        // Appends the notes, sorts, and makes them the selection (the anchor the last of them).
        void appendAndSelect (const std::vector<PitchedNoteEvent>& added);
        void removeNotes (std::vector<int> indices); // valid ones, each once
        bool toggleFlag (bool PitchedNoteEvent::*flag);
        bool setFlag (bool PitchedNoteEvent::*flag, bool on);
        void afterEdit (bool sort); // publish and repaint, sorting first when asked

        std::vector<PitchedNoteEvent> notes;
        std::vector<int> selectedIndices; // in the order of selection
        int anchorIndex = -1;
        std::vector<ClipboardEntry> clipboard;
        int clipboardStartTick = 0;
        int clipboardSpanTicks = 0;
        int pasteTick = 0;
        int bars = 8;
        int snapMode = snapSixteenth;
        int laneKeyRoot = 0;
        int laneScale = 0;
        int guideKeyRoot = 0;
        int guideScale = 0;
        bool guideChosenByUser = false;
        bool scaleLock = false;
        bool lockChosenByUser = false;
        Sub808LaneSettings laneSettings;
        int octave = 3;

        // Visited (start tick, pitch) places of the running paint and erase strokes, and what they did.
        std::set<std::pair<int, int>> paintStroke;
        std::set<std::pair<int, int>> eraseStroke;
        std::vector<PitchedNoteEvent> strokeAdded;
        std::vector<PitchedNoteEvent> strokeErased;
    };
} // namespace dsg
