/*
 * Connects the editor's header, grid, 808 roll and sound module to the processor, and holds the
 * handlers behind those callbacks. Pattern changes go through applyEdit() or recordDirectEdit(),
 * while preview and view changes act directly and then refresh or resize. Grid, lane list, roll
 * and header sliders share zoomFactor and laneHeight, so a zoom handler sets the scale on the
 * components first and calls updateContentSizes() before it scrolls. The 808 roll lives in one
 * viewport that moves between the editor and a separate window; sub808View holds the chosen mode,
 * and updateSub808View() brings the components in line with it.
 */
#include "ui/full/FullEditor.h"

#include <cmath>

namespace dsg
{
    namespace
    {
        // The header's snap ids: 1 Adaptive, 2 Micro, 10..19 the fixed snaps; anything else 1/16.
        SnapMode snapModeForHeaderId (int id) noexcept
        {
            if (id == 1)
                return snapmodes::adaptive;
            if (id == 2)
                return snapmodes::micro;
            // The fixed snaps map by a constant offset: id 10 gives mode 2 and id 19 gives mode
            // 11. Adding a snap to the header means keeping both numberings in step.
            if (id >= 10 && id <= 19)
                return id - 8;
            return snapmodes::sixteenth;
        }
    } // namespace

    //==============================================================================
    void DustGGeneratorAudioProcessorEditor::wireHeader()
    {
        // The callbacks below keep using the processor through this reference long after
        // wireHeader() has returned, so the processor must outlive the header.
        auto& p = processor;

        // The flag after the edit is applyEdit()'s rebuildLanes. Edits that change the pattern's
        // content pass true; the playback mode and host settings further down pass false, as the
        // lane rows stay as they are.
        header.onGenerate = [this, &p]
        { applyEdit ([&p]
                     { p.generatePattern(); },
                     true); };
        header.onMutate = [this, &p]
        { applyEdit ([&p]
                     { p.mutatePattern(); },
                     true); };
        header.onClearAll = [this]
        {
            commandController.clearAllNotes ([this] (const PatternProject& before, const PatternProject& after)
                                             { applyEditedProject (before, after); },
                                             [this]
                                             {
                                                 gridEditor.deselectAll();
                                                 gridEditor.repaint();
                                             });
        };
        header.onPlayToggled = [this] (bool play)
        { setPreviewPlaying (play); };
        header.onExportFull = [this]
        { commandController.exportFullPatternMidi(); };
        header.onExportLoopWav = [this]
        { commandController.exportLoopWav (appendDragLog); };
        header.onDragFullClicked = [this]
        { commandController.dragFullPatternTempMidi (appendDragLog); };
        header.onDragFullGesture = [this]
        { commandController.dragFullPatternExternal (appendDragLog); };
        header.onJumpToStart = [this]
        { setPreviewStartStep (0); };
        header.onStepBackward = [this]
        { nudgePreviewStart (-1); };
        header.onStepForward = [this]
        { nudgePreviewStart (1); };
        // Steps count from 0, so the last one is the length minus one: a pattern of 4 bars has 64
        // steps and this jumps to step 63.
        header.onJumpToEnd = [this]
        { setPreviewStartStep (patternLengthSteps() - 1); };
        header.onToggleMaximise = [this]
        { toggleWindowMaximised(); };
        header.onViewScaleChanged = [this] (float zoom, float height)
        { onZoomChanged (zoom, height); };
        header.onSnapChanged = [this] (int id)
        { onSnapChanged (id); };
        // Header id 2 becomes the processor's mode 1, and every other id becomes mode 0.
        header.onPlaybackModeChanged = [this, &p] (int id)
        { applyEdit ([&p, id]
                     { p.setPreviewPlaybackMode (id == 2 ? 1 : 0); },
                     false); };
        header.onHeaderControlsModeChanged = [this] (MainHeaderComponent::HeaderControlsMode mode)
        {
            layout.headerControlsMode = (int) mode;
            saveLayoutProperties();
            resized();
        };
        header.onPlayWithHostChanged = [this, &p] (bool on)
        { applyEdit ([&p, on]
                     { p.setPlayWithHost (on); },
                     false); };

        header.barsBox.onChange = [this]
        { onBarsChanged(); };
        header.hatAccentKnob.onValueChange = [this]
        { applyHatAccentDensity ((float) header.hatAccentKnob.getValue()); };
        // While the lock is on, the knob only changes hatAccentDensity in the editor, so this
        // click sends value and lock together. A knob moved from 0.5 to 1.5 under the lock reaches
        // the processor as 1.5 at the next click here.
        header.hatAccentLockToggle.onClick = [this, &p]
        {
            hatAccentDensityLocked = header.hatAccentLockToggle.getToggleState();
            applyEdit ([this, &p]
                       { p.setHatAccentDensity (hatAccentDensity, hatAccentDensityLocked); },
                       true);
        };
    }

    void DustGGeneratorAudioProcessorEditor::wireGrid()
    {
        gridEditor.onLaneSelected = [this] (const juce::String& laneId)
        {
            const auto snapshot = takeSnapshot();
            processor.selectLane (laneId);
            gridEditor.setSelectedLane (laneId);
            setEditorContextForLane (snapshot, laneId);
        };
        // Goes straight to the processor, unlike the header's jump buttons: a playing preview is
        // not stopped and restarted when the cursor moves in the grid.
        gridEditor.onCursorStepChanged = [this] (int step)
        {
            processor.setPreviewStartStep (step);
            refreshFromProject (false);
        };
        gridEditor.onLaneNotesChanged = [this] (const juce::String& laneId, std::vector<NoteEvent> notes)
        { onLaneNotesChanged (laneId, notes); };
        gridEditor.onHorizontalZoomRequested = [this] (float amount, juce::Point<int> anchor)
        { zoomHorizontallyAt (amount, anchor.x); };
        gridEditor.onLaneHeightZoomRequested = [this] (float amount, juce::Point<int> anchor)
        { zoomLaneHeightAt (amount, juce::jmax (0, anchor.y)); };
        gridEditor.onLoopRegionChanged = [this] (std::optional<LoopRegion> range)
        { onLoopRegionChanged (range); };
        gridEditor.onStatusText = [this] (const juce::String& text)
        { header.setSnapStatusText (text); };
        // Only stored here; zoomToSelection() later reads its tick range and lane ids from this
        // copy.
        gridEditor.onRegionStateChanged = [this] (const GridEditorComponent::EditorRegionState& state)
        { lastRegionState = state; };
        gridEditor.onLaneViewChanged = [this]
        {
            // A density chosen in the grid's menu sets its lane height: the list and the header follow,
            // so that the rows stay side by side.
            if (gridEditor.getLaneHeight() != laneList.getRowHeight())
            {
                laneHeight = gridEditor.getLaneHeight();
                header.laneHeightSlider.setValue (laneHeight, juce::dontSendNotification);
                resized();
            }

            // The list has to be refreshed first, because updateContentSizes() takes the height of
            // the rows from it.
            refreshLaneList (takeSnapshot());
            updateContentSizes();
        };
    }

    void DustGGeneratorAudioProcessorEditor::wireRoll()
    {
        sub808Roll.onNotesChanged = [this] (const std::vector<Sub808NoteEvent>& notes)
        { applySub808Notes (notes); };
        sub808Roll.onLaneSettingsChanged = [this] (const Sub808LaneSettings& settings)
        { applyRollLaneSettings (settings); };
        sub808Roll.onNotePreview = [this] (int pitch, int velocity, int duration)
        { processor.previewSub808Note (pitch, velocity, duration); };
        sub808Roll.onShowHotkeys = [this]
        { showHotkeysManager(); };
    }

    void DustGGeneratorAudioProcessorEditor::wireSoundModule()
    {
        // The controller receives its callbacks by position: run an edit, refresh, begin a
        // gesture, end a gesture. The first two carry the same rebuildLanes flag as the rest of
        // the editor.
        soundModuleController.setCallbacks ([this] (std::function<void()> edit, bool rebuildLanes)
                                            { applyEdit (edit, rebuildLanes); },
                                            [this] (bool rebuildLanes)
                                            { refreshFromProject (rebuildLanes); },
                                            [this]
                                            { beginEditGesture(); },
                                            [this]
                                            { endEditGesture(); });
    }

    //==============================================================================
    void DustGGeneratorAudioProcessorEditor::onLaneNotesChanged (const juce::String& laneId, const std::vector<NoteEvent>& notes)
    {
        // Returns a copy, so the notes outlive the project passed in. A lane that isn't found
        // reads as an empty list, which makes a lane absent from both projects compare as equal.
        const auto notesOf = [&laneId] (const PatternProject& project)
        {
            const auto* track = project.findTrackForLane (laneId);
            return track != nullptr ? track->notes : std::vector<NoteEvent>();
        };

        // The grid edited the lane it was handed; when the lane has changed since (a restored state),
        // writing its list would bring the old notes back: the grid takes the project instead, at the
        // end of the turn like after every grid edit.
        if (notesOf (takeSnapshot()) != notesOf (gridProjectShown))
        {
            requestCoalescedRefresh (true);
            return;
        }

        // The refresh is put off to the end of the turn, so the grid isn't handed a new project
        // while it is still inside its own callback.
        const auto edit = recordDirectEdit ([this, &laneId, &notes]
                                            { processor.setLaneNotes (laneId, notes); },
                                            true);

        // The grid's next report of this lane, before the refresh hands it the project, builds on this edit.
        if (auto* shown = gridProjectShown.findTrackForLane (laneId))
            shown->notes = notesOf (edit.after);

        const auto* before = edit.before.findTrackForLane (laneId);
        const auto* after = edit.after.findTrackForLane (laneId);

        // An edit counts as refused only if the lane exists on both sides, its notes are the same
        // after the call, and the grid's list differed from them. A partly accepted edit changes
        // the notes and so shows no notice.
        if (before == nullptr || after == nullptr || after->notes != before->notes || notes == before->notes)
            return;

        const auto row = gridEditor.getLaneRowBounds (gridEditor.getLaneRowIndex (laneId));
        // The row bounds are in grid coordinates; taking off the scroll position turns them into
        // coordinates of the visible viewport, where the notice is placed.
        showRefusedEdit (edit.before, *before, laneId, gridViewport, row - gridViewport.getViewPosition());
    }

    // Runs the change between two snapshots and records the pair as one edit. Both are returned,
    // so the caller can see what the processor really did with the request.
    DustGGeneratorAudioProcessorEditor::DirectEdit DustGGeneratorAudioProcessorEditor::recordDirectEdit (const std::function<void()>& change, bool coalesceRefresh)
    {
        DirectEdit edit;
        edit.before = takeSnapshot();
        change();
        edit.after = takeSnapshot();
        recordProjectEdit (edit.before, edit.after);

        if (coalesceRefresh)
            requestCoalescedRefresh (true);
        else
            refreshFromProject (true);

        return edit;
    }

    // Shows why an edit had no effect, next to the given area of the view. The lane's id stands in
    // when the profile has no entry for it, and an empty text means there is nothing to show.
    void DustGGeneratorAudioProcessorEditor::showRefusedEdit (const PatternProject& project, const LaneTrack& track, const juce::String& laneId, juce::Component& view, juce::Rectangle<int> near)
    {
        const auto* entry = project.runtimeLaneProfile.findLane (laneId);
        const auto text = refusedNoteEditText (track, entry != nullptr ? entry->laneName : laneId);

        if (text.isNotEmpty())
            editNotice.show (view, text, near);
    }

    void DustGGeneratorAudioProcessorEditor::requestCoalescedRefresh (bool rebuildLanes)
    {
        // Requests merge: one that needs the lanes rebuilt is not weakened by a later one that
        // doesn't. Several triggers before the message loop gets to them lead to a single
        // handleAsyncUpdate().
        pendingRefreshRebuild = pendingRefreshRebuild || rebuildLanes;
        triggerAsyncUpdate();
    }

    void DustGGeneratorAudioProcessorEditor::handleAsyncUpdate()
    {
        // The flag is cleared before the refresh runs, so a request made during the refresh is
        // kept for the next round instead of being wiped afterwards.
        const auto rebuild = std::exchange (pendingRefreshRebuild, false);
        refreshFromProject (rebuild);
    }

    // An empty range removes the loop: the processor is then given an empty optional as well.
    void DustGGeneratorAudioProcessorEditor::onLoopRegionChanged (std::optional<LoopRegion> range)
    {
        std::optional<PreviewLoopRange> loop;

        if (range.has_value())
            loop = PreviewLoopRange { range->startTick, range->endTick };

        processor.setPreviewLoopRange (loop);
        refreshFromProject (false);
    }

    void DustGGeneratorAudioProcessorEditor::onSnapChanged (int id)
    {
        const auto mode = snapModeForHeaderId (id);

        if (mode != gridEditor.getSnapMode())
            gridEditor.setSnapMode (mode);
    }

    // The values come from the header itself, so its sliders are not written back here as they are
    // in the other zoom handlers. The height arrives as a float and loses its fraction.
    void DustGGeneratorAudioProcessorEditor::onZoomChanged (float zoom, float laneHeightValue)
    {
        zoomFactor = zoom;
        laneHeight = (int) laneHeightValue;
        laneList.setRowHeight (laneHeight);
        gridEditor.setLaneHeight (laneHeight);
        gridEditor.setPixelsPerStep (zoomFactor * fullzoom::pixelsPerStepAtOne);
        sub808Roll.setPixelsPerStep (zoomFactor * fullzoom::pixelsPerStepAtOne);
        updateContentSizes();
    }

    void DustGGeneratorAudioProcessorEditor::onBarsChanged()
    {
        // Text without a leading number reads as 0 and is raised to 1. The number only decides
        // whether anything changed; syncBarsFromParameter() is given no value and gets the bar
        // count on its own side. The comparison keeps an unchanged box from creating an edit.
        const auto bars = juce::jmax (1, header.barsBox.getText().getIntValue());

        if (bars != takeSnapshot().settings.bars)
            applyEdit ([this]
                       { processor.syncBarsFromParameter(); },
                       true);
    }

    void DustGGeneratorAudioProcessorEditor::applyHatAccentDensity (float density)
    {
        // The value is stored even under the lock, so that the lock button has the current one to
        // send. Only the unlocked path makes an edit.
        hatAccentDensity = juce::jlimit (0.0f, 2.0f, density);

        if (hatAccentDensityLocked)
            return;

        applyEdit ([this]
                   { processor.setHatAccentDensity (hatAccentDensity, hatAccentDensityLocked); },
                   true);
    }

    //==============================================================================
    int DustGGeneratorAudioProcessorEditor::patternLengthSteps() const
    {
        // Counts 16 steps per bar, so 2 bars give 32. The result is at least 1, which keeps
        // "length - 1" a valid step even for a pattern with no bars.
        const auto steps = takeSnapshot().settings.bars * 16;
        return steps > 0 ? steps : 1;
    }

    void DustGGeneratorAudioProcessorEditor::setPreviewStartStep (int step)
    {
        const auto length = patternLengthSteps();
        // A running preview is stopped and started again after the new step is set, so that
        // playback picks it up; a stopped preview stays stopped. Steps out of range are clamped,
        // so stepping back from 0 stays at 0.
        const auto wasPlaying = processor.isPreviewPlaying();
        processor.setPreviewStartStep (juce::jlimit (0, juce::jmax (length - 1, 0), step));

        if (wasPlaying)
        {
            processor.stopPreview();
            processor.startPreview();
        }

        refreshFromProject (false);
    }

    void DustGGeneratorAudioProcessorEditor::nudgePreviewStart (int delta) { setPreviewStartStep (takeSnapshot().previewStartStep + delta); }

    void DustGGeneratorAudioProcessorEditor::setPreviewPlaying (bool shouldPlay)
    {
        if (shouldPlay)
            processor.startPreview();
        else
            processor.stopPreview();

        refreshFromProject (false);
    }

    void DustGGeneratorAudioProcessorEditor::togglePreview() { setPreviewPlaying (! processor.isPreviewPlaying()); }

    //==============================================================================
    void DustGGeneratorAudioProcessorEditor::setEditorContext (bool valid, int kind, std::optional<int> runtimeTrackType, const juce::String& laneId)
    {
        EditorContext next;

        if (valid)
            next = { true, kind, runtimeTrackType, laneId };

        // Selecting the same lane again must not leave full grid mode, move the keyboard focus or
        // lay the editor out again.
        if (next == editorContext)
            return;

        editorContext = next;
        fullGridMode = false;

        // Clearing the flag doesn't hide the window. setSub808Detached() below looks at whether
        // the window is showing, not at this flag, and so still closes it.
        if (! editorContext.valid)
            sub808Detached = false;

        fullGridButton.setToggleState (false, juce::dontSendNotification);

        if (! isSub808ContextActive())
            setSub808Detached (false);

        updateSub808View();

        // A component can take the keyboard only while it is showing, so this waits until
        // updateSub808View() has docked or detached the roll.
        if (isSub808ContextActive() && sub808View.mode != fulllayout::sub808Hide && sub808Roll.isShowing())
            sub808Roll.grabKeyboardFocus();

        resized();
    }

    void DustGGeneratorAudioProcessorEditor::setEditorContextForLane (const PatternProject& project, const juce::String& laneId)
    {
        // A lane gets an editor context only if it is in the profile, has a runtime track type and
        // has an editor kind other than 0. Any other lane, including an empty id, clears the
        // context.
        if (laneId.isNotEmpty())
            if (const auto* entry = project.runtimeLaneProfile.findLane (laneId))
                if (entry->runtimeTrackType.has_value() && entry->capabilities.editorKind != 0)
                {
                    setEditorContext (true, entry->capabilities.editorKind, entry->runtimeTrackType, laneId);
                    return;
                }

        setEditorContext (false, 0, std::nullopt, {});
    }

    //==============================================================================
    void DustGGeneratorAudioProcessorEditor::zoomToPattern()
    {
        const auto bars = takeSnapshot().settings.bars;
        zoomFactor = fullzoom::zoomToFit (bars, gridViewport.getWidth());
        laneHeight = fullzoom::laneHeightToFit (gridViewport.getHeight(), gridEditor.getRulerHeight(), laneList.getNumRows());

        // The sliders are set without notification, or each would report the new value as a change
        // of its own while the other parts are still on the old scale.
        header.zoomSlider.setValue (zoomFactor, juce::dontSendNotification);
        header.laneHeightSlider.setValue (laneHeight, juce::dontSendNotification);
        laneList.setRowHeight (laneHeight);
        gridEditor.setLaneHeight (laneHeight);
        gridEditor.setPixelsPerStep (zoomFactor * fullzoom::pixelsPerStepAtOne);
        sub808Roll.setPixelsPerStep (fullzoom::rollPixelsPerStep (zoomFactor));
        updateContentSizes();
        gridViewport.setViewPosition (0, 0);
    }

    // Zooms and scrolls to the selected notes as last reported by the grid. Returns false when
    // there is no selection or when none of its lanes has a row.
    bool DustGGeneratorAudioProcessorEditor::zoomToSelection()
    {
        if (! lastRegionState.hasSelection || lastRegionState.selectedLaneIds.empty())
            return false;

        const auto start = lastRegionState.selectionStartTick;
        const auto end = lastRegionState.selectionEndTick;
        zoomFactor = fullzoom::zoomToSelection (start, end, gridViewport.getWidth());
        header.zoomSlider.setValue (zoomFactor, juce::dontSendNotification);
        gridEditor.setPixelsPerStep (zoomFactor * fullzoom::pixelsPerStepAtOne);
        sub808Roll.setPixelsPerStep (fullzoom::rollPixelsPerStep (zoomFactor));

        // Rows by their place beside the lane list, where the grid draws them.
        const auto& slots = gridEditor.getRowSlots();
        // Finds the span of rows from the topmost to the lowest selected lane, whatever order the
        // ids come in. With rows A, B, C, D and the ids D, B, first goes 3, 1 and last stays 3, so
        // 3 rows are fitted, with the unselected C among them.
        int first = -1, last = -1;
        for (const auto& id : lastRegionState.selectedLaneIds)
        {
            const auto it = std::find (slots.begin(), slots.end(), id);
            if (it == slots.end())
                continue;

            const auto index = (int) std::distance (slots.begin(), it);
            first = first < 0 ? index : juce::jmin (first, index);
            last = juce::jmax (last, index);
        }

        if (first < 0)
            return false;

        laneHeight = fullzoom::laneHeightToFit (gridViewport.getHeight(), gridEditor.getRulerHeight(), last - first + 1);
        header.laneHeightSlider.setValue (laneHeight, juce::dontSendNotification);
        laneList.setRowHeight (laneHeight);
        gridEditor.setLaneHeight (laneHeight);
        updateContentSizes();

        const auto target = fullzoom::selectionScrollTarget (start, end, gridEditor.getPixelsPerStep(), gridEditor.getRulerHeight(), first, gridEditor.getLaneHeight());
        // Read only after updateContentSizes(), because the scroll limits depend on the grid's new
        // size. Content smaller than the view gives a limit of 0.
        const auto maxX = juce::jmax (0, gridEditor.getWidth() - gridViewport.getViewWidth());
        const auto maxY = juce::jmax (0, gridEditor.getHeight() - gridViewport.getViewHeight());
        gridViewport.setViewPosition (juce::jlimit (0, maxX, target.x), juce::jlimit (0, maxY, target.y));
        return true;
    }

    void DustGGeneratorAudioProcessorEditor::zoomHorizontallyAt (float delta, int anchorX)
    {
        const auto width = gridViewport.getWidth();

        if (width <= 0)
            return;

        const auto anchor = juce::jlimit (0, width - 1, anchorX);
        // The position under the pointer in steps, with its fraction, taken before the scale
        // changes. With the view at 300, the pointer at 100 and 20 pixels per step, this is step
        // 20.
        const auto step = (float) (gridViewport.getViewPositionX() + anchor) / juce::jmax (1.0f, gridEditor.getPixelsPerStep());

        zoomFactor = fullzoom::wheelZoom (zoomFactor, delta);
        header.zoomSlider.setValue (zoomFactor, juce::dontSendNotification);
        gridEditor.setPixelsPerStep (zoomFactor * fullzoom::pixelsPerStepAtOne);
        sub808Roll.setPixelsPerStep (fullzoom::rollPixelsPerStep (zoomFactor));
        updateContentSizes();

        const auto maxX = juce::jmax (0, gridEditor.getWidth() - gridViewport.getViewWidth());
        // Scrolls so that the same step is under the pointer again. Following the example, at 30
        // pixels per step, step 20 lies at 600, and 600 - 100 gives a view position of 500.
        const auto x = (int) std::lround (fullzoom::pixelsPerStepAtOne * zoomFactor * step - (float) anchor);
        gridViewport.setViewPosition (juce::jlimit (0, maxX, x), gridViewport.getViewPositionY());
    }

    void DustGGeneratorAudioProcessorEditor::zoomLaneHeightAt (float delta, int anchorY)
    {
        const auto height = gridViewport.getHeight();

        if (height <= 0)
            return;

        const auto anchor = juce::jlimit (0, height - 1, anchorY);
        const auto ruler = gridEditor.getRulerHeight();
        std::optional<float> lanePosition;

        // The ruler keeps its height, so it is taken out before dividing into rows. With a ruler
        // of 24, the pointer at 124, the view at 60 and rows of 20, this is (124 + 60 - 24) / 20 =
        // 8 rows. Over the ruler there is no row to hold on to, and the scroll position is not
        // adjusted.
        if (anchor > ruler)
            lanePosition = (float) (anchor + gridViewport.getViewPositionY() - ruler) / (float) juce::jmax (1, gridEditor.getLaneHeight());

        laneHeight = fullzoom::wheelLaneHeight (laneHeight, delta);
        header.laneHeightSlider.setValue (laneHeight, juce::dontSendNotification);
        laneList.setRowHeight (laneHeight);
        gridEditor.setLaneHeight (laneHeight);
        updateContentSizes();

        if (lanePosition.has_value())
        {
            const auto maxY = juce::jmax (0, gridEditor.getHeight() - gridViewport.getViewHeight());
            // The reverse of the calculation above: with rows now 30 high, 8 * 30 + 24 - 124 gives
            // 140, which puts the start of row 8 back at 124 in the view.
            const auto y = (int) std::lround ((float) laneHeight * *lanePosition + (float) ruler - (float) anchor);
            gridViewport.setViewPosition (gridViewport.getViewPositionX(), juce::jlimit (0, maxY, y));
        }
    }

    // Sizes grid, lane list and roll from the current scales, so the scales must be set before the
    // call. The bar count comes from the project the grid is showing, which keeps the size in line
    // with what it draws even while a refresh is pending.
    void DustGGeneratorAudioProcessorEditor::updateContentSizes()
    {
        const auto rowsHeight = laneList.getContentHeight();
        const auto size = fullzoom::gridContentSize (gridEditor.getProject().settings.bars, gridEditor.getPixelsPerStep(), gridViewport.getHeight(), rowsHeight);
        gridEditor.setSize (size.x, size.y);

        // The list is as tall as the grid, so that both scroll over the same range.
        laneList.setSize (laneListViewport.getWidth(), juce::jmax (laneListViewport.getHeight(), rowsHeight));
        laneListViewport.setViewPosition (0, gridViewport.getViewPositionY());

        if (isSub808ContextActive())
        {
            const auto roll = fullzoom::rollContentSize (gridEditor.getProject().settings.bars,
                                                         fullzoom::rollPixelsPerStep (zoomFactor),
                                                         sub808Roll.getRowHeight(),
                                                         { sub808Viewport.getWidth(), sub808Viewport.getHeight() });
            sub808Roll.setSize (roll.x, roll.y);
        }
    }

    //==============================================================================
    bool DustGGeneratorAudioProcessorEditor::isDetachedWindowShowing() const
    {
        // The window is kept after closing, so having one doesn't mean that it is visible: both
        // have to be checked.
        return detachedSub808Window != nullptr && detachedSub808Window->isVisible();
    }

    // Applies sub808View to the components. It can be called repeatedly, as setSub808Detached()
    // returns at once when the window is already in the wanted state.
    void DustGGeneratorAudioProcessorEditor::updateSub808View()
    {
        if (isSub808ContextActive() && sub808View.mode == fulllayout::sub808Detach)
        {
            setSub808Detached (true);
        }
        else
        {
            setSub808Detached (false);
            // Needed although setSub808Detached() docks too: it returns early when no window was
            // showing, and a change between docked and hidden would then leave the viewport's
            // visibility as it was.
            dockRollViewport();
        }

        sub808ViewButton.setTooltip (sub808view::viewButtonTooltip (sub808View.mode));
        sub808WindowButton.setTooltip (sub808view::windowButtonTooltip (sub808View.mode));
    }

    void DustGGeneratorAudioProcessorEditor::setSub808Detached (bool detach)
    {
        if (isDetachedWindowShowing() == detach)
            return;

        // Has to be read before the window is hidden, which takes the focus away. The pointer is
        // valid here: when docking, the check above has passed only because the window exists and
        // is visible.
        const auto rollHadKeys = ! detach && detachedSub808Window->hasKeyboardFocus (true);

        if (detach)
        {
            if (! isSub808ContextActive())
                return;

            if (detachedSub808Window == nullptr)
            {
                detachedSub808Window = std::make_unique<DetachedSub808Window>();

                // Keys the roll leaves there (undo, redo, the tools) reach the editor's dispatch, as
                // they do while the roll is docked.
                detachedSub808Window->addKeyListener (this);
                // The weak reference becomes null when the editor is deleted, so a late close does
                // nothing. Closing changes the stored view state first and lets updateSub808View()
                // hide the window, so both stay in agreement.
                detachedSub808Window->onClose = [weak = juce::WeakReference<DustGGeneratorAudioProcessorEditor> (this)]
                {
                    if (auto* editor = weak.get())
                    {
                        editor->sub808View = sub808view::closeWindow (editor->sub808View);
                        editor->updateSub808View();
                        editor->resized();
                    }
                };
            }

            focusReturn.cancel();
            sub808Detached = true;
            sub808WindowButton.setToggleState (true, juce::dontSendNotification);

            if (auto* parent = sub808Viewport.getParentComponent())
                parent->removeChildComponent (&sub808Viewport);

            // Resets the viewport to the identity transform, so that no scaling applied to it
            // inside the editor carries over into the window.
            sub808Viewport.setTransform ({});

            if (detachedSub808Window->getContentComponent() != &sub808Viewport)
            {
                detachedSub808Window->clearContentComponent();
                // Non-owned, because the viewport is a member of the editor and must not be
                // deleted by the window. The false keeps the window from resizing itself to the
                // content.
                detachedSub808Window->setContentNonOwned (&sub808Viewport, false);
            }

            // Reuses the bounds saved at the last docking. Without any, the window is centred on
            // the editor and a little smaller, but at least 720 by 520: an editor of 1000 by 700
            // gives 920 by 640, one of 700 by 500 gives the minimum.
            if (detachedWindowBounds.getWidth() >= 1 && detachedWindowBounds.getHeight() >= 1)
                detachedSub808Window->setBounds (detachedWindowBounds);
            else
                detachedSub808Window->centreAroundComponent (this, juce::jmax (getWidth() - 80, 720), juce::jmax (getHeight() - 60, 520));

            detachedSub808Window->setVisible (true);
            detachedSub808Window->toFront (true);
            sub808Viewport.setVisible (true);
        }
        else
        {
            sub808Detached = false;
            sub808WindowButton.setToggleState (false, juce::dontSendNotification);

            if (detachedSub808Window != nullptr)
            {
                // The bounds are saved for the next detach, and the viewport is released from the
                // window before dockRollViewport() adds it to the editor.
                detachedWindowBounds = detachedSub808Window->getBounds();
                detachedSub808Window->clearContentComponent();
                detachedSub808Window->setVisible (false);
            }

            dockRollViewport();
        }

        resized();

        // The roll's keys (scrolling with Page Down or Home among them) stay with it when its window closes.
        if (rollHadKeys && sub808Roll.isShowing())
            focusReturn.giveFocusTo (sub808Roll);
    }

    void DustGGeneratorAudioProcessorEditor::dockRollViewport()
    {
        // Back at its place in the editor's stack: under the panels and buttons that were added after
        // it, never over the "808" and "Window" buttons.
        if (sub808Viewport.getParentComponent() != this)
            addChildComponent (sub808Viewport, getIndexOfChildComponent (&analysisPanel));

        sub808Viewport.setVisible (isSub808ContextActive() && sub808view::isDocked (sub808View.mode));
    }

    void DustGGeneratorAudioProcessorEditor::setSub808ViewMode (int mode)
    {
        // The state is changed first, then applied to the components, and the layout comes last,
        // since it has to see where the viewport ended up. The other 808 view handlers keep the
        // same order.
        sub808View = sub808view::withMode (sub808View, mode);
        updateSub808View();
        resized();
    }

    void DustGGeneratorAudioProcessorEditor::showSub808ViewMenu()
    {
        sub808view::buildViewMenu (sub808View.mode)
            .showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&sub808ViewButton),
                            [weak = juce::WeakReference<DustGGeneratorAudioProcessorEditor> (this)] (int result)
                            {
                                if (auto* editor = weak.get())
                                    editor->handleSub808ViewMenuResult (result);
                            });
    }

    void DustGGeneratorAudioProcessorEditor::handleSub808ViewMenuResult (int result)
    {
        const auto next = sub808view::applyViewMenuResult (sub808View, result);

        // A dismissed menu reports 0 and changes nothing, so the layout is left alone. A real
        // choice is applied again even if it matches the current state.
        if (next == sub808View && result <= 0)
            return;

        sub808View = next;
        updateSub808View();
        resized();
    }

    void DustGGeneratorAudioProcessorEditor::toggleSub808Detach()
    {
        // Without an active 808 context there is no roll to move, so the stored view mode is not
        // touched either.
        if (! isSub808ContextActive())
            return;

        sub808View = sub808view::toggleDetach (sub808View);
        updateSub808View();
        resized();
    }
} // namespace dsg
