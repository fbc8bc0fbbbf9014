#pragma once

#include "model/PatternProject.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <optional>
#include <vector>

namespace dsg
{
    // Whether two projects store the same thing: their project trees are equal once the generation
    // counter is ignored and every note list is put in one total order (the editors and the model sort
    // notes by different keys, so the same notes can stand in a different order).
    bool projectsAreEquivalent (const PatternProject& a, const PatternProject& b);

    // Whether the lane list shows the two projects differently: their lane layouts (lanes, names,
    // custom lanes), their lane order or anything of a track but its notes (sample, volume, the
    // toggles, the 808 settings).
    bool laneRowsDiffer (const PatternProject& a, const PatternProject& b);

    // The full editor's undo and redo history of whole-project snapshots. Every edit ends in
    // recordProjectEdit; the edits of one message-loop turn merge into one step, committed by a posted
    // call (or earlier, by a flush). At most 128 steps are kept. It lives in memory only.
    class EditHistory
    {
    public:
        static constexpr size_t maxSteps = 128;

        // takeSnapshot copies the processor's project; restore hands a stored project back to the
        // processor and returns the processor's project as it then stands.
        EditHistory (std::function<PatternProject()> takeSnapshot, std::function<PatternProject (const PatternProject&)> restore);
        ~EditHistory();

        // Queues a step from before to after (nothing when they are equivalent); after becomes the
        // current project in every case.
        void recordProjectEdit (const PatternProject& before, const PatternProject& after);

        // Commits the queued step, if any (a burst that returned to its start leaves none).
        void commitPendingUndoStep();

        // Restore the newest undo (redo) state; false, with nothing changed, when there is none.
        bool performUndo();
        bool performRedo();

        // A continuous edit: the changes in between only move the current project; its end records one
        // step from the state at its beginning.
        void beginEditGesture();
        void endEditGesture();
        bool isEditGestureActive() const noexcept { return editGestureActive; }

        // The project as the editor last knew it: the baseline of the timer's reconciliation.
        const std::optional<PatternProject>& getCurrentProject() const noexcept { return currentProject; }
        void setCurrentProject (const PatternProject& project) { currentProject = project; }

        // The timer's step: a change of the stored project between baseline and now that did not pass
        // an edit becomes a step; without a current project now becomes it. True when they differ.
        bool reconcile (const PatternProject& baseline, const PatternProject& now);

        size_t getUndoCount() const noexcept { return undoStack.size(); }
        size_t getRedoCount() const noexcept { return redoStack.size(); }
        bool isCommitScheduled() const noexcept { return undoCommitScheduled; }
        bool hasPendingStep() const noexcept { return pendingUndoBefore.has_value(); }

    private:
        bool step (std::vector<PatternProject>& from, std::vector<PatternProject>& to);

        std::function<PatternProject()> takeSnapshot;
        std::function<PatternProject (const PatternProject&)> restore;

        std::vector<PatternProject> undoStack; // oldest first
        std::vector<PatternProject> redoStack; // the one to redo first last
        std::optional<PatternProject> pendingUndoBefore;
        std::optional<PatternProject> pendingUndoAfter;
        std::optional<PatternProject> currentProject;
        bool undoCommitScheduled = false;
        bool suppressUndoRecording = false;
        bool editGestureActive = false;
        std::optional<PatternProject> gestureStartProject;

        JUCE_DECLARE_WEAK_REFERENCEABLE (EditHistory)
        JUCE_DECLARE_NON_COPYABLE (EditHistory)
    };
} // namespace dsg
