/*
 * Keeps undo and redo as stacks of whole projects and decides when two projects count as
 * different. An edit first lands in a pending before/after pair, and a call posted to the message
 * loop later moves the pair's before state onto the undo stack. Undo and redo share one routine
 * that flushes the pending pair, then swaps the present project with the top of a stack. Gestures
 * and the reconciliation feed the same recording path, so equivalent projects leave no step
 * whichever way they arrive.
 */
#include "ui/full/EditHistory.h"

#include "model/ProjectTree.h"

#include <algorithm>
#include <tuple>

namespace dsg
{
    namespace
    {
        // One total order over every field of a note, so equal lists sort alike whatever order they
        // came in.
        template <typename Note>
        bool totalNoteOrderLess (const Note& a, const Note& b)
        {
            const auto key = [] (const Note& n)
            { return std::make_tuple (n.step, n.microOffset, n.pitch, n.length, n.velocity, n.isSlide, n.isLegato, n.glideToNext); };

            if (key (a) != key (b))
                return key (a) < key (b);

            // The ghost flag is compared only for NoteEvent, at compile time, so the template also
            // accepts a note type without that field. When the flags differ, the note that is no
            // ghost sorts first.
            if constexpr (std::is_same_v<Note, NoteEvent>)
                if (a.isGhost != b.isGhost)
                    return b.isGhost;

            return a.semanticRole < b.semanticRole;
        }

        template <typename Note>
        void sortTotally (std::vector<Note>& notes)
        {
            std::stable_sort (notes.begin(), notes.end(), totalNoteOrderLess<Note>);
        }

        // Takes the project by value, because the counter and the note lists are changed before
        // writing and the caller's project must stay as it is.
        juce::ValueTree canonicalTree (PatternProject project)
        {
            project.generationCounter = 0;

            for (auto& track : project.tracks)
            {
                sortTotally (track.notes);
                sortTotally (track.baseNotes);
                sortTotally (track.sub808Notes);
                sortTotally (track.sub808BaseNotes);
            }

            return writePatternProject (project);
        }
    } // namespace

    bool projectsAreEquivalent (const PatternProject& a, const PatternProject& b)
    {
        return canonicalTree (a).isEquivalentTo (canonicalTree (b));
    }

    bool laneRowsDiffer (const PatternProject& a, const PatternProject& b)
    {
        const auto rowsTree = [] (const PatternProject& project)
        {
            // Starts from a default project and copies in only what the lane rows depend on, so
            // whatever is left at its default is equal on both sides and cannot count as a
            // difference.
            PatternProject rows;
            rows.runtimeLaneProfile = project.runtimeLaneProfile;
            rows.runtimeLaneOrder = project.runtimeLaneOrder;
            rows.tracks = project.tracks;

            for (auto& track : rows.tracks)
            {
                track.notes.clear();
                track.baseNotes.clear();
                track.sub808Notes.clear();
                track.sub808BaseNotes.clear();
                // The performance base is dropped along with the notes, so a change to it alone
                // does not make the rows differ.
                track.performanceBase = {};
                track.hasPerformanceBase = false;
            }

            return writePatternProject (rows);
        };

        return ! rowsTree (a).isEquivalentTo (rowsTree (b));
    }

    //==============================================================================
    EditHistory::EditHistory (std::function<PatternProject()> snapshot, std::function<PatternProject (const PatternProject&)> restoreProject)
        : takeSnapshot (std::move (snapshot))
        , restore (std::move (restoreProject))
    {
    }

    // A posted commit may still be waiting in the message queue. Clearing the weak reference makes
    // it find null and do nothing.
    EditHistory::~EditHistory() { masterReference.clear(); }

    void EditHistory::recordProjectEdit (const PatternProject& before, const PatternProject& after)
    {
        // Set before the early return, so the current project also follows edits that are
        // suppressed or change nothing.
        currentProject = after;

        if (suppressUndoRecording || projectsAreEquivalent (before, after))
            return;

        // Only the first before state of a burst is kept, while the after state is replaced each
        // time: A to B and then B to C become one step from A to C.
        if (! pendingUndoBefore.has_value())
            pendingUndoBefore = before;

        pendingUndoAfter = after;

        // One posted call serves the whole burst; later edits only update the pending pair it will
        // read.
        if (undoCommitScheduled)
            return;

        undoCommitScheduled = true;
        juce::MessageManager::callAsync ([weak = juce::WeakReference<EditHistory> (this)]
                                         {
                                             if (auto* history = weak.get())
                                                 history->commitPendingUndoStep(); });
    }

    void EditHistory::commitPendingUndoStep()
    {
        // Cleared even when nothing is pending. After an early flush the posted call still
        // arrives, finds no pair and returns.
        undoCommitScheduled = false;

        if (! pendingUndoBefore.has_value() || ! pendingUndoAfter.has_value())
            return;

        auto before = std::move (*pendingUndoBefore);
        auto after = std::move (*pendingUndoAfter);
        pendingUndoBefore.reset();
        pendingUndoAfter.reset();

        // Compared again because the merged pair can cancel out: A to B and back to A passes the
        // check in recordProjectEdit twice, yet leaves nothing to undo.
        if (suppressUndoRecording || projectsAreEquivalent (before, after))
            return;

        undoStack.push_back (std::move (before));
        // A new edit starts from the present state, so the states that could be redone no longer
        // follow from it.
        redoStack.clear();

        // Drops the oldest entries from the front: with 129 steps the first one goes and 128
        // remain.
        if (undoStack.size() > maxSteps)
            undoStack.erase (undoStack.begin(), undoStack.end() - (std::ptrdiff_t) maxSteps);
    }

    bool EditHistory::step (std::vector<PatternProject>& from, std::vector<PatternProject>& to)
    {
        // The flush comes first so that an edit still pending is the one undone. For a redo, a
        // real pending edit empties the redo stack, and the step then returns false.
        commitPendingUndoStep();
        auto now = takeSnapshot();

        if (from.empty())
            return false;

        auto target = std::move (from.back());
        from.pop_back();
        // The state being left goes to the other stack, which is what lets the opposite command
        // return to it.
        to.push_back (std::move (now));

        // The processor's project after the restore becomes the editor's copy, so that what the
        // processor adjusts while taking it back is no new step at the next timer tick.
        suppressUndoRecording = true;
        currentProject = restore (target);
        suppressUndoRecording = false;
        return true;
    }

    bool EditHistory::performUndo() { return step (undoStack, redoStack); }

    bool EditHistory::performRedo() { return step (redoStack, undoStack); }

    void EditHistory::beginEditGesture()
    {
        if (editGestureActive)
            return;

        // Edits made before the gesture are committed as their own step, so they do not merge with
        // it.
        commitPendingUndoStep();
        gestureStartProject = takeSnapshot();
        editGestureActive = true;
    }

    void EditHistory::endEditGesture()
    {
        if (! editGestureActive)
            return;

        const auto now = takeSnapshot();

        if (gestureStartProject.has_value())
        {
            const auto start = std::move (*gestureStartProject);
            // The gesture state is reset before recording, so the history is already out of the
            // gesture when the step is queued.
            gestureStartProject.reset();
            editGestureActive = false;
            recordProjectEdit (start, now);
            return;
        }

        editGestureActive = false;
    }

    bool EditHistory::reconcile (const PatternProject& baseline, const PatternProject& now)
    {
        if (projectsAreEquivalent (baseline, now))
        {
            if (! currentProject.has_value())
                currentProject = now;

            return false;
        }

        // The difference is recorded only when a current project is known. The first project seen
        // is taken as the starting point, not as an edit.
        if (currentProject.has_value())
            recordProjectEdit (baseline, now);
        else
            currentProject = now;

        return true;
    }
} // namespace dsg
