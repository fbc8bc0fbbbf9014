#include "ui/editors/GridEditorComponent.h"

#include "model/RuntimeLaneLayout.h"
#include "ui/editors/GridSnap.h"

namespace dsg
{
    namespace
    {
        constexpr int microNudgeTicks = 30;
        constexpr int newNotePitch = 36;
        constexpr int newNoteVelocity = 100;

        juce::String normaliseRole (const juce::String& role)
        {
            return role.trim().toLowerCase();
        }
    } // namespace

    //==============================================================================
    void GridEditorComponent::setSelection (std::vector<NoteRef> refs)
    {
        selection = std::move (refs);
        selectionLookup.clear();
        selectionLookup.insert (selection.begin(), selection.end());
    }

    void GridEditorComponent::appendToSelection (const NoteRef& ref)
    {
        selection.push_back (ref);
        selectionLookup.insert (ref);
    }

    gridedit::LaneSet GridEditorComponent::lanesOfSelection() const
    {
        gridedit::LaneSet lanes;

        for (const auto& ref : selection)
            if (isUsable (ref))
                lanes.insert (ref.laneId);

        return lanes;
    }

    void GridEditorComponent::notifyLanes (const gridedit::LaneSet& laneIds)
    {
        if (! onLaneNotesChanged)
            return;

        // Every list is taken before the first report: an owner that hands a fresh copy back from
        // inside the callback must not change what the later lanes report.
        std::vector<std::pair<juce::String, std::vector<NoteEvent>>> reports;

        for (const auto& laneId : laneIds)
            if (const auto* track = project.findTrackForLane (laneId))
                reports.emplace_back (laneId, track->notes);

        for (auto& report : reports)
            if (onLaneNotesChanged)
                onLaneNotesChanged (report.first, std::move (report.second));
    }

    GridEditorComponent::HeldNotes GridEditorComponent::captureHeldNotes() const
    {
        HeldNotes held;
        held.selection = gridedit::captureNoteValues (project, selection);

        for (const auto& ref : selection)
            if (isUsable (ref))
                held.selectionHints.push_back (ref.noteIndex);

        if (anchorNote.has_value())
            held.anchor = gridedit::captureNoteValues (project, { *anchorNote });

        if (hoverNote.has_value())
            held.hover = gridedit::captureNoteValues (project, { *hoverNote });

        return held;
    }

    std::optional<NoteRef> GridEditorComponent::findHeldNote (const std::vector<gridedit::NoteValue>& value) const
    {
        const auto found = gridedit::findNotesByValue (project, value);
        return found.empty() ? std::nullopt : std::optional<NoteRef> (found.front());
    }

    void GridEditorComponent::remapSelectionAfter (const std::function<void()>& edit)
    {
        // Whatever the edit replaced itself is left as the edit made it.
        const auto selectionBefore = selection;
        const auto anchorBefore = anchorNote;
        const auto hoverBefore = hoverNote;
        const auto held = captureHeldNotes();

        edit();

        if (selection == selectionBefore)
            setSelection (gridedit::findNotesByValue (project, held.selection, false, &held.selectionHints));

        if (anchorNote == anchorBefore)
            anchorNote = findHeldNote (held.anchor);

        if (hoverNote == hoverBefore)
            hoverNote = findHeldNote (held.hover);
    }

    void GridEditorComponent::takeSelectionFromRefs (const std::vector<NoteRef>& refs)
    {
        setSelection (refs);
        anchorNote = refs.empty() ? std::nullopt : std::optional<NoteRef> (refs.front());
    }

    //==============================================================================
    bool GridEditorComponent::insertNoteAt (const juce::String& laneId, int tick)
    {
        if (! isLaneEditable (laneId))
            return false;

        auto* track = project.findTrackForLane (laneId);

        if (track == nullptr)
            return false;

        NoteEvent note;
        note.pitch = newNotePitch;
        note.velocity = newNoteVelocity;
        note.length = getDefaultNoteLengthSteps();

        if (tick < 0)
        {
            note.step = 0;
            note.microOffset = 0;
        }
        else
        {
            gridedit::setNoteTick (note, tick, gridedit::patternBars (project));
        }

        if (hasNoteAtTick (laneId, gridsnap::noteStartTick (note)) || ! hasRoomForNotes (track->notes, 1))
            return false;

        const auto held = captureHeldNotes();

        track->notes.push_back (note);
        gridedit::sortLaneNotes (track->notes);

        if (dragMode == GridDragMode::PaintStroke || dragMode == GridDragMode::LanePaint)
            strokeEdits.push_back ({ laneId, note, true });

        hoverNote = findHeldNote (held.hover);
        clearSelection();
        return true;
    }

    bool GridEditorComponent::fillLane (const juce::String& laneId, int startTick, int endTick, int intervalTicks)
    {
        if (const auto* entry = project.runtimeLaneProfile.findLane (laneId))
            if (entry->capabilities.editorKind != LaneEditorKind::DrumGrid)
                return false;

        const auto ticks = getPatternTicks();
        const auto first = juce::jlimit (0, ticks - 1, startTick);
        const auto stop = endTick >= first + 1 ? std::min (ticks, endTick) : first + 1;
        const auto interval = std::max (1, intervalTicks);
        auto added = false;

        for (auto tick = first; tick < stop; tick += interval)
            added = insertNoteAt (laneId, tick) || added;

        if (added)
        {
            notifyLaneChanged (laneId);
            repaint();
        }

        return added;
    }

    bool GridEditorComponent::splitNoteAt (const NoteRef& ref, int tick)
    {
        if (! isLaneEditable (ref.laneId))
            return false;

        auto split = false;
        remapSelectionAfter ([&]
                             { split = gridedit::splitNoteAtTick (project, ref.laneId, ref.noteIndex, tick); });
        return split;
    }

    std::vector<int> GridEditorComponent::getRollDivisors() const
    {
        std::vector<int> lengths;

        for (const auto& ref : selection)
            if (const auto* note = noteFor (ref))
                if (isLaneEditable (ref.laneId))
                    lengths.push_back (note->length);

        std::vector<int> divisors;

        if (lengths.empty())
            return divisors;

        for (const auto n : { 2, 3, 4, 6, 8, 12, 16 })
            if (std::all_of (lengths.begin(), lengths.end(), [n] (int length)
                             { return length >= n && length % n == 0; }))
                divisors.push_back (n);

        return divisors;
    }

    bool GridEditorComponent::hasRollDivisor() const
    {
        const auto divisors = getRollDivisors();
        return std::find (divisors.begin(), divisors.end(), 2) != divisors.end();
    }

    bool GridEditorComponent::divideSelectedNotes (int n)
    {
        pruneSelection();

        if (selection.empty() || n < 2)
            return false;

        const auto divisors = getRollDivisors();

        if (std::find (divisors.begin(), divisors.end(), n) == divisors.end())
            return false;

        std::vector<NoteRef> parts;
        gridedit::LaneSet changed;
        const auto divided = gridedit::divideNotes (project, selection, n, &parts, &changed);

        clearSelection();
        takeSelectionFromRefs (parts);
        updateRegionState();
        notifyLanes (changed);
        repaint();
        return divided;
    }

    bool GridEditorComponent::copySelection (bool cut)
    {
        pruneSelection();

        if (selection.empty())
            return false;

        clipboard.clear();

        auto anchorRow = -1;

        if (anchorNote.has_value())
            anchorRow = getLaneRowIndex (anchorNote->laneId);

        if (anchorRow < 0 && currentLaneId.isNotEmpty())
            anchorRow = getLaneRowIndex (currentLaneId);

        auto earliest = std::numeric_limits<int>::max();
        auto latest = std::numeric_limits<int>::min();

        for (const auto& ref : selection)
        {
            const auto* note = noteFor (ref);
            const auto row = getLaneRowIndex (ref.laneId);

            if (note == nullptr || row < 0)
                continue;

            if (anchorRow < 0)
                anchorRow = row;

            clipboard.push_back ({ ref.laneId, *note, 0, row - anchorRow });
            earliest = std::min (earliest, gridsnap::noteStartTick (*note));
            latest = std::max (latest, getNoteEndTick (*note));
        }

        if (clipboard.empty())
            return false;

        for (auto& item : clipboard)
            item.offsetTicks = gridsnap::noteStartTick (item.note) - earliest;

        clipboardStartTick = earliest;
        clipboardSpanTicks = latest - earliest <= ticksPerStep ? ticksPerStep : latest - earliest;

        return cut ? deleteSelectedNotes() : true;
    }

    //==============================================================================
    void GridEditorComponent::pruneSelection()
    {
        std::vector<NoteRef> kept;
        std::unordered_set<NoteRef, NoteRefHash> seen;

        for (const auto& ref : selection)
            if (isUsable (ref) && isLaneEditable (ref.laneId) && seen.insert (ref).second)
                kept.push_back (ref);

        setSelection (std::move (kept));

        if (selection.empty())
            anchorNote.reset();
        else if (! anchorNote.has_value() || ! isNoteSelected (*anchorNote))
            anchorNote = selection.front();

        updateRegionState();
    }

    void GridEditorComponent::clearSelection()
    {
        setSelection ({});
        anchorNote.reset();
        updateRegionState();
    }

    void GridEditorComponent::deselectAll()
    {
        clearSelection();
        repaint();
    }

    void GridEditorComponent::selectOnly (const NoteRef& ref)
    {
        setSelection ({ ref });
        anchorNote = ref;
        updateRegionState();
    }

    void GridEditorComponent::toggleNoteSelection (const NoteRef& ref)
    {
        if (isNoteSelected (ref))
        {
            auto refs = selection;
            refs.erase (std::remove (refs.begin(), refs.end(), ref), refs.end());
            setSelection (std::move (refs));
        }
        else
        {
            appendToSelection (ref);
        }

        anchorNote = selection.empty() ? std::nullopt : std::optional<NoteRef> (selection.back());
        updateRegionState();
    }

    bool GridEditorComponent::selectNotesOfLanes (const std::vector<juce::String>& laneIds)
    {
        clearSelection();

        std::vector<NoteRef> refs;

        for (const auto& laneId : laneIds)
            if (const auto* track = project.findTrackForLane (laneId))
                for (size_t i = 0; i < track->notes.size(); ++i)
                    refs.push_back ({ laneId, static_cast<int> (i) });

        takeSelectionFromRefs (refs);
        updateRegionState();
        repaint();
        return ! selection.empty();
    }

    bool GridEditorComponent::selectAllNotes()
    {
        return selectNotesOfLanes (getDisplayLaneIds());
    }

    bool GridEditorComponent::selectLaneNotes (const juce::String& laneId)
    {
        if (! isLaneEditable (laneId) || project.findTrackForLane (laneId) == nullptr)
            return false;

        return selectNotesOfLanes ({ laneId });
    }

    bool GridEditorComponent::selectByRole (const juce::String& role)
    {
        const auto wanted = normaliseRole (role);

        if (wanted.isEmpty())
            return false;

        std::vector<NoteRef> refs;

        for (const auto& laneId : getDisplayLaneIds())
            if (const auto* track = project.findTrackForLane (laneId))
                for (size_t i = 0; i < track->notes.size(); ++i)
                    if (normaliseRole (track->notes[i].semanticRole) == wanted)
                        refs.push_back ({ laneId, static_cast<int> (i) });

        setSelection (std::move (refs));
        anchorNote.reset();
        pruneSelection();
        repaint();
        return ! selection.empty();
    }

    void GridEditorComponent::captureGestureSnapshot()
    {
        pruneSelection();
        gestureSnapshot.clear();

        for (const auto& ref : selection)
        {
            const auto* note = noteFor (ref);

            if (note == nullptr)
                continue;

            GestureNoteSnapshot entry;
            entry.ref = ref;
            entry.note = *note;
            entry.startTick = gridsnap::noteStartTick (*note);
            entry.lengthSteps = std::max (1, note->length);
            entry.endTick = (note->step + entry.lengthSteps) * ticksPerStep + note->microOffset;
            entry.originalVelocity = note->velocity;
            entry.originalMicroOffset = note->microOffset;
            entry.pitch = note->pitch;
            gestureSnapshot.push_back (entry);
        }
    }

    bool GridEditorComponent::applyVelocityDelta (int delta)
    {
        if (gestureSnapshot.empty())
            captureGestureSnapshot();

        return gridedit::setVelocitiesFromSnapshot (project, gestureSnapshot, delta);
    }

    bool GridEditorComponent::applyMicroOffsetDelta (int delta)
    {
        if (gestureSnapshot.empty())
            captureGestureSnapshot();

        return gridedit::setMicroOffsetsFromSnapshot (project, gestureSnapshot, delta);
    }

    bool GridEditorComponent::editSelectionFromSnapshot (const std::function<bool()>& apply)
    {
        pruneSelection();

        if (selection.empty())
            return false;

        captureGestureSnapshot();

        if (! apply())
            return false;

        notifyLanes (lanesOfSelection());
        repaint();
        return true;
    }

    bool GridEditorComponent::adjustSelectedVelocity (int delta)
    {
        return editSelectionFromSnapshot ([this, delta]
                                          { return applyVelocityDelta (delta); });
    }

    bool GridEditorComponent::nudgeSelectionMicro (int direction)
    {
        return editSelectionFromSnapshot ([this, direction]
                                          { return applyMicroOffsetDelta (direction * microNudgeTicks); });
    }

    bool GridEditorComponent::nudgeSelection (int direction)
    {
        pruneSelection();

        if (selection.empty())
            return false;

        captureGestureSnapshot();

        if (gestureSnapshot.empty())
            return false;

        const auto ticks = direction * getEditStepTicks();
        gridedit::LaneSet changed;

        if (! moveSelection (ticks / ticksPerStep, 0, ticks % ticksPerStep, &changed))
            return false;

        for (const auto& laneId : lanesOfSelection())
            changed.insert (laneId);

        notifyLanes (changed);
        repaint();
        return true;
    }

    bool GridEditorComponent::moveSelection (int stepDelta, int laneDelta, int tickDelta, gridedit::LaneSet* changedLanes, bool force)
    {
        std::vector<NoteRef> moved;
        gridedit::LaneSet changed;

        if (! gridedit::moveSelectedNotes (project, selection, gestureSnapshot, getDisplayLaneIds(), stepDelta, laneDelta, tickDelta, &moved, &changed, force))
            return false;

        setSelection (std::move (moved));
        pruneSelection();

        if (anchorNote.has_value())
            currentLaneId = anchorNote->laneId;

        if (changedLanes != nullptr)
            changedLanes->insert (changed.begin(), changed.end());

        return true;
    }

    bool GridEditorComponent::setSelectionRole (const juce::String& role)
    {
        pruneSelection();

        if (selection.empty())
            return false;

        const auto wanted = normaliseRole (role);
        gridedit::LaneSet changed;

        for (const auto& ref : selection)
        {
            auto* note = const_cast<NoteEvent*> (noteFor (ref));

            if (note != nullptr && normaliseRole (note->semanticRole) != wanted)
            {
                note->semanticRole = wanted;
                changed.insert (ref.laneId);
            }
        }

        if (changed.empty())
            return false;

        notifyLanes (changed);
        repaint();
        return true;
    }

    bool GridEditorComponent::deleteSelectedNotes()
    {
        pruneSelection();

        if (selection.empty())
            return false;

        gridedit::LaneSet changed;
        const auto erased = gridedit::eraseSelectedNotes (project, selection, &changed);

        clearSelection();
        notifyLanes (changed);
        repaint();
        return erased;
    }

    bool GridEditorComponent::pasteClipboard()
    {
        if (clipboard.empty())
            return false;

        std::optional<juce::String> target;

        if (hoverLaneId.has_value() && isLaneEditable (*hoverLaneId))
            target = hoverLaneId;
        else if (hoverNote.has_value() && isLaneEditable (hoverNote->laneId))
            target = hoverNote->laneId;
        else if (anchorNote.has_value() && isLaneEditable (anchorNote->laneId))
            target = anchorNote->laneId;
        else if (currentLaneId.isNotEmpty() && isLaneEditable (currentLaneId))
            target = currentLaneId;

        auto tick = cursorTick;

        if (hoverTick >= 0)
            tick = hoverTick;
        else if (const auto* note = hoverNote.has_value() ? noteFor (*hoverNote) : nullptr)
            tick = gridsnap::noteStartTick (*note);

        return pasteAt (snapTick (tick), target, nullptr, true);
    }

    bool GridEditorComponent::pasteAt (int tick, const std::optional<juce::String>& laneId, std::vector<NoteRef>* pasted, bool clearFirst)
    {
        if (clipboard.empty())
            return false;

        if (clearFirst)
            clearSelection();

        std::vector<NoteRef> inserted;
        gridedit::LaneSet changed;

        if (! gridedit::insertClipboardNotes (project, clipboard, tick, getDisplayLaneIds(), laneId, &inserted, &changed))
            return false;

        takeSelectionFromRefs (inserted);

        if (anchorNote.has_value())
            currentLaneId = anchorNote->laneId;

        notifyLanes (changed);

        if (pasted != nullptr)
            *pasted = inserted;

        updateRegionState();
        repaint();
        return true;
    }

    bool GridEditorComponent::duplicateSelection (int count)
    {
        if (! copySelection (false))
            return false;

        // Found again by value at the end: a later copy could shift the indices of an earlier one.
        std::vector<gridedit::NoteValue> copies;

        for (int i = 1; i <= count; ++i)
        {
            const auto target = clipboardStartTick + i * clipboardSpanTicks;

            // A copy that would start past the pattern's end is left out instead of piled up on the
            // last step.
            if (target >= getPatternTicks())
                break;

            std::vector<NoteRef> refs;

            if (pasteAt (snapTick (target), std::nullopt, &refs, i == 1))
            {
                const auto values = gridedit::captureNoteValues (project, refs);
                copies.insert (copies.end(), values.begin(), values.end());
            }
        }

        if (copies.empty())
            return false;

        const auto refs = gridedit::findNotesByValue (project, copies, true);
        setSelection (refs);
        anchorNote = refs.empty() ? std::nullopt : std::optional<NoteRef> (refs.back());
        // Right behind the last copy, which starts count spans after the original.
        cursorTick = snapTick (clipboardStartTick + (count + 1) * clipboardSpanTicks);
        cursorStep = std::max (0, cursorTick / ticksPerStep);
        updateRegionState();
        repaint();
        return true;
    }
} // namespace dsg
