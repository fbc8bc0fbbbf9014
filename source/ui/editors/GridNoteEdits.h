#pragma once

#include "model/PatternProject.h"
#include "ui/editors/GridEditorTypes.h"

#include <optional>
#include <set>
#include <vector>

namespace dsg::gridedit
{
    // Note-list kernels of the drum grid. Each works on a project copy, finds lanes through
    // PatternProject::findTrackForLane, skips lane ids without a track and indices outside their
    // lane, and reports the lanes it changed in `changed` (optional). Lane note lists stay sorted by
    // (step, microOffset), stably; NoteRefs index that order.

    using LaneSet = std::set<juce::String>;

    // Bars of the project, at least 1, and its length in ticks.
    int patternBars (const PatternProject& project) noexcept;
    int patternTicks (const PatternProject& project) noexcept;

    // Step then micro-offset; equal notes keep their order.
    void sortLaneNotes (std::vector<NoteEvent>& notes);

    // Places the note at a tick of a pattern of `bars` bars: the tick is clamped into the pattern and
    // split into the nearest step and an offset (a tick past the middle of a step goes to the next
    // step with a negative offset).
    void setNoteTick (NoteEvent& note, int tick, int bars);

    // The note's start tick and its end tick by its length in steps (at least 1).
    int fullEndTick (const NoteEvent& note) noexcept;

    // Splits the note in two at the tick; refused unless the tick lies more than one step inside both
    // ends. Both halves are rounded up to whole steps.
    bool splitNoteAtTick (PatternProject& project, const juce::String& laneId, int noteIndex, int tick);

    // Divides every referenced note whose length is a multiple of n (at least n) into n equal parts.
    // `newRefs` receives the notes that start inside each divided note's span.
    bool divideNotes (PatternProject& project, std::vector<NoteRef> refs, int n, std::vector<NoteRef>* newRefs, LaneSet* changed);

    // Moves the snapshot notes by steps, rows of the display order and ticks: the selection is
    // removed and a copy of each snapshot note is placed at its snapshot start plus the deltas.
    // Refused when nothing would move, unless `force` is set (a drag returning to its start).
    bool moveSelectedNotes (PatternProject& project,
                            const std::vector<NoteRef>& selection,
                            const std::vector<GestureNoteSnapshot>& snapshot,
                            const std::vector<juce::String>& displayLaneIds,
                            int stepDelta,
                            int rowDelta,
                            int tickDelta,
                            std::vector<NoteRef>* newRefs,
                            LaneSet* changed,
                            bool force = false);

    // Removes the referenced notes; a note referenced twice is removed once.
    bool eraseSelectedNotes (PatternProject& project, const std::vector<NoteRef>& refs, LaneSet* changed);

    // Inserts the clipboard at the tick: with a displayed target lane each note goes to the row its
    // lane offset points at, otherwise back to its own lane. Notes that would start past the pattern's
    // end are dropped.
    bool insertClipboardNotes (PatternProject& project,
                               const std::vector<ClipboardNote>& clipboard,
                               int pasteTick,
                               const std::vector<juce::String>& displayLaneIds,
                               const std::optional<juce::String>& targetLaneId,
                               std::vector<NoteRef>* newRefs,
                               LaneSet* changed);

    // Moves the end (or the start) of every snapshot note by the delta; at least one step remains.
    bool resizeNotes (PatternProject& project, const std::vector<GestureNoteSnapshot>& snapshot, int tickDelta, bool fromStart);

    struct VelocitySums
    {
        int newSum = 0;
        int snapshotSum = 0;
        int count = 0;
    };

    // velocity = snapshot velocity + delta, within 1..127.
    bool setVelocitiesFromSnapshot (PatternProject& project, const std::vector<GestureNoteSnapshot>& snapshot, int delta, VelocitySums* sums = nullptr);

    // microOffset = snapshot offset + delta, within -120..120.
    bool setMicroOffsetsFromSnapshot (PatternProject& project, const std::vector<GestureNoteSnapshot>& snapshot, int delta);

    //==============================================================================
    // Finding notes again after their indices moved (a note inserted or removed before them, a
    // fresh project copy). A note is recognised by its lane and its whole value.

    struct NoteValue
    {
        juce::String laneId;
        NoteEvent note;
    };

    // The values of the usable refs, in order.
    std::vector<NoteValue> captureNoteValues (const PatternProject& project, const std::vector<NoteRef>& refs);

    // The note of each value, or nothing where none is left; no note is given twice. Each value
    // first tries its hint (the index it had, when hints are given), then scans its lane from the
    // start, or from the end with `preferLast`.
    std::vector<std::optional<NoteRef>> matchNotesByValue (const PatternProject& project,
                                                           const std::vector<NoteValue>& values,
                                                           bool preferLast = false,
                                                           const std::vector<int>* hints = nullptr);

    // The refs that matchNotesByValue found, in order.
    std::vector<NoteRef> findNotesByValue (const PatternProject& project,
                                           const std::vector<NoteValue>& values,
                                           bool preferLast = false,
                                           const std::vector<int>* hints = nullptr);
} // namespace dsg::gridedit
