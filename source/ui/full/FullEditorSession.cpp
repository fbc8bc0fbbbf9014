/*
 * Connects the full editor to the processor's project: edits, undo, refresh, timer, keyboard focus
 * and hotkeys. An edit is taken between two snapshots, goes to the history and ends in
 * refreshFromProject, which brings the views up to date from one snapshot. Changes made elsewhere
 * are found by the timer, which compares the project with the history's current one when the
 * processor's change counter has moved. The members laneDisplayOrder and editorContext are shared
 * state: the refresh updates them before the list, grid and roll read them.
 */
#include "ui/full/FullEditor.h"

#include "processor/ParameterIds.h"
#include "processor/ParameterLayout.h"

namespace dsg
{
    //==============================================================================
    // Snapshots and the edit funnel

    PatternProject DustGGeneratorAudioProcessorEditor::takeSnapshot() const { return processor.getProjectSnapshot(); }

    // Undo and redo hand a stored project back. The bar count is a parameter that setProject would
    // re-apply over the snapshot, so it is restored first (the host hears of it); the editor's copy then
    // becomes what the processor holds, so the timer finds nothing new to record.
    PatternProject DustGGeneratorAudioProcessorEditor::restoreSnapshot (const PatternProject& snapshot)
    {
        // The parameter is set by choice index, so the bar count is converted first.
        processor.setParameterValue (ParamIDs::bars, (float) barsToChoiceIndex (snapshot.settings.bars));
        processor.setProject (snapshot);
        return takeSnapshot();
    }

    // The edit works directly on the processor, and the snapshots on either side of it show what
    // it changed. Pass true for rebuildLanes when lanes may have been added, removed, renamed or
    // moved, as the list rows are otherwise left alone.
    void DustGGeneratorAudioProcessorEditor::applyEdit (const std::function<void()>& edit, bool rebuildLanes)
    {
        jassert (edit != nullptr);
        const auto before = takeSnapshot();

        if (edit)
            edit();

        const auto after = takeSnapshot();

        // During a gesture the history's current project just follows along and no edit is
        // recorded here. Keeping it current also stops the timer from seeing the gesture's steps
        // as a change from outside.
        if (history.isEditGestureActive())
            history.setCurrentProject (after);
        else
            history.recordProjectEdit (before, after);

        refreshFromProject (rebuildLanes);
    }

    void DustGGeneratorAudioProcessorEditor::recordProjectEdit (const PatternProject& before, const PatternProject& after)
    {
        history.recordProjectEdit (before, after);
    }

    // For callers that have built the new project themselves, where applyEdit runs a function on
    // the processor. An equivalent project leaves the processor, the history and the views as they
    // were.
    void DustGGeneratorAudioProcessorEditor::applyEditedProject (const PatternProject& before, const PatternProject& after)
    {
        if (projectsAreEquivalent (before, after))
            return;

        processor.setProject (after);
        // Records what the processor holds after setProject and not the project passed in, since
        // setProject may re-apply parameters such as the bar count over it.
        history.recordProjectEdit (before, takeSnapshot());
        refreshFromProject (true);
    }

    // Returns false without a refresh when the history has nothing to undo. After a step the lane
    // rows are rebuilt, because the restored project may have other lanes.
    bool DustGGeneratorAudioProcessorEditor::performUndo()
    {
        if (! history.performUndo())
            return false;

        refreshFromProject (true);
        return true;
    }

    bool DustGGeneratorAudioProcessorEditor::performRedo()
    {
        if (! history.performRedo())
            return false;

        refreshFromProject (true);
        return true;
    }

    void DustGGeneratorAudioProcessorEditor::beginEditGesture() { history.beginEditGesture(); }

    void DustGGeneratorAudioProcessorEditor::endEditGesture() { history.endEditGesture(); }

    //==============================================================================
    // Refresh

    void DustGGeneratorAudioProcessorEditor::syncLaneOrder (const PatternProject& snapshot)
    {
        const auto hasTrack = [&snapshot] (const juce::String& id)
        { return std::any_of (snapshot.tracks.begin(), snapshot.tracks.end(), [&id] (const LaneTrack& t)
                              { return t.laneId == id; }); };

        // Merges the order shown so far with the lanes that exist now. An order of A, B, C with
        // tracks C, A, D becomes A, C, D: B is gone, A and C keep their places and D joins at the
        // end.
        std::vector<juce::String> order;

        for (const auto& id : laneDisplayOrder)
            if (hasTrack (id) && std::find (order.begin(), order.end(), id) == order.end())
                order.push_back (id);

        // New lanes follow in track order. Tracks without a lane id are skipped, and a lane id
        // shared by two tracks is entered once.
        for (const auto& track : snapshot.tracks)
            if (track.laneId.isNotEmpty() && std::find (order.begin(), order.end(), track.laneId) == order.end())
                order.push_back (track.laneId);

        laneDisplayOrder = std::move (order);
    }

    // Brings the header, lane list, grid, sound module, roll and analysis panel up to date from a
    // single snapshot, so that they agree with each other. The order matters, because later steps
    // read members that earlier ones set.
    void DustGGeneratorAudioProcessorEditor::refreshFromProject (bool rebuildLanes)
    {
        // Read before the copy: a change made in between only brings one more copy next time.
        const auto changeCounter = processor.getProjectChangeCounter();
        const auto snapshot = takeSnapshot();

        // The first refresh gives the history its baseline, which the timer needs before it can
        // skip comparisons.
        if (! history.getCurrentProject().has_value())
            history.setCurrentProject (snapshot);

        // Must come before refreshLaneList and setLaneOrder, which both use the merged order.
        syncLaneOrder (snapshot);

        const auto host = processor.getHostPosition();
        // Stored before the lane list is rebuilt, as refreshLaneList passes these members on to
        // it.
        hatAccentDensity = processor.getHatAccentDensity();
        hatAccentDensityLocked = processor.isHatAccentDensityLocked();

        const auto* sync = processor.parameters.getRawParameterValue (ParamIDs::syncDawTempo);
        // The tempo is locked when syncing to the host is on and the host reports a tempo, or when
        // the processor's own lock is set. Syncing to a host without a tempo leaves the slider
        // free.
        const auto bpmLocked = ((sync != nullptr && sync->load() > 0.5f) && host.hasBpm) || processor.isBpmLocked();
        header.setBpmSliderLocked (bpmLocked);

        if (rebuildLanes)
            refreshLaneList (snapshot);

        gridEditor.setLaneOrder (laneDisplayOrder);

        // The sound targets are left alone while a gesture runs and are brought up to date by a
        // refresh after it.
        if (! history.isEditGestureActive())
            soundModuleController.refreshSoundTargets (snapshot);

        soundModule.setSpectrumSnapshot (processor.getSpectrumSnapshot());

        header.setPlayState (processor.isPreviewPlaying());
        header.setPlayWithHost (processor.isPlayWithHost());
        header.setPlaybackModeId (snapshot.previewPlaybackMode == 1 ? 2 : 1);
        header.setMaximisedState (isWindowMaximised());

        const auto& ref = snapshot.styleControls.sourceInfo;
        // Stays empty when no reference is present, which clears the text of an earlier one.
        juce::String referenceText;
        if (ref.present)
        {
            referenceText = "Brooklyn Hat Ref: " + ref.primaryName;
            if (ref.blend && ref.secondaryName.isNotEmpty())
                referenceText << " + " << ref.secondaryName;
            referenceText << " | Sim " << juce::String (ref.similarity, 2) << " | Pool " << juce::String (ref.poolSize);
        }
        header.setReferenceStatusText (referenceText);

        // A step of -1 stands for no playhead while the preview is stopped.
        gridEditor.setPlayheadStep (processor.isPreviewPlaying() ? processor.getPlayheadStep() : -1.0f);

        std::optional<LoopRegion> loop;
        if (const auto range = processor.getPreviewLoopRange())
            loop = LoopRegion { range->startTick, range->endTick };

        const auto gridLoop = gridEditor.getLoopRegion();
        // The region is set only when it differs, so an unchanged loop does not disturb the grid.
        // The ticks are read only once both sides are known to hold a region.
        if (gridLoop.has_value() != loop.has_value() || (loop.has_value() && (gridLoop->startTick != loop->startTick || gridLoop->endTick != loop->endTick)))
            gridEditor.setLoopRegion (loop);

        // The grid edits its own copy, so it takes every change of the project, however it was made
        // (a restored state may change notes only); an idle editor copies nothing.
        if (rebuildLanes || gridChangeCounter != changeCounter)
        {
            gridEditor.setProject (snapshot);
            gridProjectShown = snapshot;
            gridChangeCounter = changeCounter;
        }

        juce::String currentLane;
        // The stored index may lie outside the track list, so it is clamped: index 7 with three
        // tracks selects the last one. A project without tracks leaves the lane id empty.
        if (! snapshot.tracks.empty())
            currentLane = snapshot.tracks[(size_t) juce::jlimit (0, (int) snapshot.tracks.size() - 1, snapshot.selectedTrackIndex)].laneId;

        gridEditor.setSelectedLane (currentLane);
        // Must precede refreshRoll, which finds its track through the editor context.
        setEditorContextForLane (snapshot, currentLane);

        refreshRoll (snapshot);

        lastRegionState = gridEditor.getRegionState();
        updateContentSizes();
        header.setHatAccentDensity (hatAccentDensity, hatAccentDensityLocked);
        laneList.setHatFxDensity (hatAccentDensity, hatAccentDensityLocked);
        refreshAnalysisPanel();
    }

    void DustGGeneratorAudioProcessorEditor::refreshLaneList (const PatternProject& snapshot)
    {
        // The lanes pinned in the grid come first in both, so that every list row stays beside its
        // grid row; the grid leaves the slot of a lane it does not show (Sub808) empty.
        auto order = effectiveLaneOrder (snapshot, laneDisplayOrder);
        // The stable partition keeps the order within both groups: A, B, C, D with C pinned
        // becomes C, A, B, D. It changes a local order and leaves laneDisplayOrder as it is.
        std::stable_partition (order.begin(), order.end(), [this] (const juce::String& id)
                               { return gridEditor.isLanePinned (id); });

        laneList.setHatFxDensity (hatAccentDensity, hatAccentDensityLocked);
        laneList.setLaneOrder (order);
        laneList.updateLaneRows (snapshot.runtimeLaneProfile.lanes, snapshot.tracks, processor.getKeyRoot(), processor.getScaleMode());
        // Comes last because the slots are taken from the rows that updateLaneRows has just built.
        gridEditor.setRowSlots (laneList.getRowLaneIds());
    }

    void DustGGeneratorAudioProcessorEditor::refreshRoll (const PatternProject& snapshot)
    {
        sub808Roll.setBars (juce::jmax (1, snapshot.settings.bars));
        sub808Roll.setPixelsPerStep (fullzoom::rollPixelsPerStep (zoomFactor));
        sub808Roll.setLaneScale (juce::jlimit (0, 11, processor.getKeyRoot()), juce::jlimit (0, 2, processor.getScaleMode()));

        // The guide hits come from the enabled tracks other than Sub808 ones, so the roll shows
        // the rest of the pattern behind its own notes.
        std::vector<Sub808GuideHit> hits;
        for (const auto& track : snapshot.tracks)
        {
            if (! track.enabled || track.type == LaneType::Sub808)
                continue;

            const auto* entry = snapshot.runtimeLaneProfile.findLane (track.laneId);
            // The lane profile decides whether a hit is a ghost. The track type is consulted only
            // for a lane that the profile does not list.
            const auto ghost = entry != nullptr ? entry->isGhostTrack : (track.type == LaneType::GhostKick || track.type == LaneType::ClapGhost);

            // Converts steps to ticks at 240 a step. Step 4 with a micro offset of 30 starts at
            // tick 990, and a length of 2 lasts 480 ticks. A length of 0 or less counts as one
            // step.
            for (const auto& note : track.notes)
                hits.push_back ({ track.type, note.step * 240 + note.microOffset, juce::jmax (1, note.length) * 240, note.velocity, ghost });
        }
        sub808Roll.setKickGuideTicks (std::move (hits));

        // Without a matching track the roll gets default settings and no notes, so nothing of the
        // previous lane stays visible.
        const auto* track = rollTrackIn (snapshot);
        sub808Roll.setLaneSettings (track != nullptr ? track->sub808Settings : Sub808LaneSettings {});
        rollNotesShown = rollNotesIn (snapshot);
        sub808Roll.setNotes (rollNotesShown);
    }

    // A lane id in the context decides alone: if that lane is missing, no other track is used in
    // its place. Without an id, the first track of the context's type is taken, or of type Sub808
    // if the context has none. The result can be null.
    const LaneTrack* DustGGeneratorAudioProcessorEditor::rollTrackIn (const PatternProject& project) const
    {
        if (editorContext.laneId.isNotEmpty())
            return project.findTrackForLane (editorContext.laneId);

        return project.firstTrackOfType (editorContext.runtimeTrackType.value_or (LaneType::Sub808));
    }

    std::vector<Sub808NoteEvent> DustGGeneratorAudioProcessorEditor::rollNotesIn (const PatternProject& project) const
    {
        const auto* track = rollTrackIn (project);

        if (track == nullptr)
            return {};

        // The track's own Sub808 notes win. Only when there are none are its ordinary notes
        // converted for the roll.
        return track->sub808Notes.empty() ? toSub808Notes (track->notes) : track->sub808Notes;
    }

    //==============================================================================
    // Timer

    void DustGGeneratorAudioProcessorEditor::timerCallback() { runTimerTick(); }

    void DustGGeneratorAudioProcessorEditor::runTimerTick()
    {
        if (shuttingDown)
            return;

        // Both calls run before the change counter is read, so a project change they cause is
        // picked up in this same tick.
        syncHeaderChoices();
        processor.syncGenreSubstyle (false);

        // The project is copied and compared only when the processor says it changed.
        const auto counter = processor.getProjectChangeCounter();
        auto changed = false;
        auto rebuildLanes = false;

        if (timerNeedsProjectComparison (counter, lastComparedChangeCounter, history.getCurrentProject().has_value()))
        {
            // The history's current project is what the editor last knew. Without one, a fresh
            // snapshot serves as the baseline.
            const auto baseline = history.getCurrentProject().has_value() ? *history.getCurrentProject() : takeSnapshot();
            const auto now = takeSnapshot();
            changed = history.reconcile (baseline, now);

            // A change made outside the editor (a restored host state, a generation) may bring other
            // lanes, samples, names or order: the rows and the grid then take the new project.
            rebuildLanes = changed && laneRowsDiffer (baseline, now);
            // Stores the counter read before the copies. If the project changes while it is being
            // copied, the counter has moved past this value and the next tick compares again.
            lastComparedChangeCounter = counter;
            hasComparedChangeCounter = true;
        }

        RefreshTimerTick tick;
        tick.projectChanged = changed;
        tick.previewPlaying = processor.isPreviewPlaying();
        tick.hostPlaying = processor.getHostPosition().isPlaying;
        tick.playheadStep = processor.getPlayheadStep();

        const auto decision = decideRefreshTimerTick (timerState, tick);

        if (decision.restartTimer)
            startTimer (decision.intervalMs);

        // A changed project makes the decision a refresh, so a rebuild found necessary above is
        // not lost. On other ticks rebuildLanes is false and the rows stay.
        if (decision.refresh)
            refreshFromProject (rebuildLanes);
    }

    //==============================================================================
    // Keys

    bool DustGGeneratorAudioProcessorEditor::keyPressed (const juce::KeyPress& key, juce::Component*)
    {
        const auto* focused = juce::Component::getCurrentlyFocusedComponent();

        KeyDispatchContext context;
        context.fullGridMode = fullGridMode;
        context.sub808Detached = sub808Detached || isDetachedWindowShowing();
        // With the roll detached into the editor it gets the keys wherever the focus is. Otherwise
        // the focused component must belong to the roll's view, and in Hide mode the roll gets
        // none.
        context.rollHasFocus = isSub808ContextActive() && sub808View.mode != fulllayout::sub808Hide && (sub808Detached || rollViewHolds (focused));
        // With nothing focused the cast gets a null pointer and yields null, so this reads as
        // false.
        context.textFieldFocused = dynamic_cast<const juce::TextEditor*> (focused) != nullptr;

        return dispatchEditorKey (key, context, hotkeys, *this);
    }

    // A dialog takes the keyboard focus, and the window system need not hand it back when the dialog
    // closes; without it the editor's keys would do nothing until the next click.
    void DustGGeneratorAudioProcessorEditor::openDialogKeepingKeys (const std::function<void()>& open)
    {
        // Both values are read before the dialog opens, since it changes them. The count tells
        // afterwards whether a modal dialog was really opened. If not, no callback is attached and
        // the focus stays as it is.
        const auto dialogsBefore = juce::Component::getNumCurrentlyModalComponents();
        auto* focusedBefore = juce::Component::getCurrentlyFocusedComponent();
        open();

        if (juce::Component::getNumCurrentlyModalComponents() > dialogsBefore)
            if (auto* dialog = juce::Component::getCurrentlyModalComponent (0))
                takeKeyboardFocusBackAfter (*dialog, focusedBefore);
    }

    // Either component may be deleted before the dialog closes, so both are held by safe pointers.
    // If the editor is gone nothing happens, and if the earlier component is gone the editor is
    // told so with a null pointer.
    void DustGGeneratorAudioProcessorEditor::takeKeyboardFocusBackAfter (juce::Component& dialog, juce::Component* focusedBefore)
    {
        // The dialog is deleted after its modal callbacks have run, so the focus moves on the next turn.
        const auto giveBack = [safe = juce::Component::SafePointer<DustGGeneratorAudioProcessorEditor> (this),
                               previous = juce::Component::SafePointer<juce::Component> (focusedBefore)] (int)
        {
            juce::MessageManager::callAsync ([safe, previous]
                                             {
                                                 if (auto* editor = safe.getComponent())
                                                     editor->takeKeyboardFocusBack (previous.getComponent()); });
        };

        juce::ModalComponentManager::getInstance()->attachCallback (&dialog, juce::ModalCallbackFunction::create (giveBack));
    }

    void DustGGeneratorAudioProcessorEditor::takeKeyboardFocusBack (juce::Component* focusedBefore)
    {
        if (shuttingDown)
            return;

        // A dialog that the closed one led to (a warning after a refused rename) gives it back instead.
        if (juce::Component::getNumCurrentlyModalComponents() > 0)
        {
            // Waits for the next dialog with the same earlier component, so a chain of dialogs
            // still ends at the place where the focus began.
            if (auto* dialog = juce::Component::getCurrentlyModalComponent (0))
                takeKeyboardFocusBackAfter (*dialog, focusedBefore);
            return;
        }

        // The earlier component gets the focus back only if it belongs to the editor or its
        // detached roll window, is showing and wants the keyboard. In other cases the editor takes
        // the focus itself, provided it is showing.
        const auto insideEditor = [this] (const juce::Component* c)
        { return c == this || isParentOf (c) || (detachedSub808Window != nullptr && detachedSub808Window->isParentOf (c)); };

        // The window system may activate the editor's window only after this, and the framework then
        // focuses what it remembers there, often the window itself: the focus is given back again then.
        if (focusedBefore != nullptr && insideEditor (focusedBefore) && focusedBefore->isShowing() && focusedBefore->getWantsKeyboardFocus())
            focusReturn.giveFocusTo (*focusedBefore);
        else if (isShowing())
            focusReturn.giveFocusTo (*this);
    }

    // A key press or release can change what the pointer would do, so the grid is told to look
    // again, and the roll too unless it is hidden.
    bool DustGGeneratorAudioProcessorEditor::keyStateChanged (bool, juce::Component*)
    {
        gridEditor.refreshInteractionState();

        if (isSub808ContextActive() && sub808View.mode != fulllayout::sub808Hide)
            sub808Roll.refreshHoverState();

        // Returning false leaves the key event unconsumed, so other listeners still receive it.
        return false;
    }

    // The number is cast to EditorTool unchecked, so it has to be one of that enum's values. The
    // roll and the grid each keep their own tool but share one row of buttons, which shows the
    // tool set last.
    void DustGGeneratorAudioProcessorEditor::setRollTool (int tool)
    {
        sub808Roll.setTool ((GridEditorComponent::EditorTool) tool);
        updateToolButtons (tool);
    }

    void DustGGeneratorAudioProcessorEditor::setGridTool (int tool)
    {
        gridEditor.setTool ((GridEditorComponent::EditorTool) tool);
        updateToolButtons (tool);
    }

    bool DustGGeneratorAudioProcessorEditor::gridSelectCurrentLane()
    {
        const auto snapshot = takeSnapshot();

        if (snapshot.tracks.empty())
            return false;

        const auto& laneId = snapshot.tracks[(size_t) juce::jlimit (0, (int) snapshot.tracks.size() - 1, snapshot.selectedTrackIndex)].laneId;

        // The grid selects in its own copy of the project, so the lane must exist there as well as
        // in the snapshot.
        if (! gridEditor.isLaneEditable (laneId) || gridEditor.getProject().findTrackForLane (laneId) == nullptr)
            return false;

        // A lane without notes ends with an empty selection and returns false, so the caller can
        // tell that nothing was selected.
        return gridEditor.selectLaneNotes (laneId) && ! gridEditor.getSelection().empty();
    }

    bool DustGGeneratorAudioProcessorEditor::gridNudge (int direction, bool micro)
    {
        return micro ? gridEditor.nudgeSelectionMicro (direction) : gridEditor.nudgeSelection (direction);
    }

    //==============================================================================
    // Hotkeys

    void DustGGeneratorAudioProcessorEditor::saveHotkeyBindings() { hotkeys.saveHotkeyBindings (processor.parameters.state); }

    // The grid and the roll receive the same set of bindings, made from the current hotkeys, so
    // that the mouse behaves alike in both.
    void DustGGeneratorAudioProcessorEditor::applyInteractionBindings()
    {
        const auto bindings = hotkeys.makeMouseBindings();
        gridEditor.setMouseBindings (bindings);
        sub808Roll.setMouseBindings (bindings);
    }
} // namespace dsg
