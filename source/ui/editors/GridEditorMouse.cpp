/*
 * Turns mouse input on the note grid into edits, selections, loop regions, zoom requests and
 * scrolling. A press picks one drag mode from the held modifiers, the button, the hovered zone and
 * the tool; drag events then act on that mode, and the release closes it and reports the changed
 * lanes to the owner. Presses in the ruler run beside this with flags of their own and leave the
 * drag mode at None. Edits of existing notes start from a snapshot taken at the press, so a drag
 * passes its total distance and not the step since the last event. Wheel input tries note edits
 * first, then zoom, then scrolling.
 */
#include "ui/editors/GridEditorComponent.h"

#include "ui/editors/GridSnap.h"

#include <cmath>

namespace dsg
{
    namespace
    {
        constexpr float rulerZoomFactor = 2.5f; // middle-button double click in the ruler
        constexpr float laneZoomFactor = 1.5f; // middle-button double click over the rows
        // A drag of 10 pixels asks for 50 ticks, before the limit of maxMicroOffset.
        constexpr int microTicksPerPixel = 5;
        // The wheel factors multiply the JUCE wheel delta: a delta of 0.5 gives 12 ticks of
        // microtiming, 11 velocity units, or 110 pixels of scrolling on a stepped wheel and 60 on
        // a smooth one.
        constexpr float wheelMicroTicks = 24.0f;
        constexpr float wheelVelocitySteps = 22.0f;
        constexpr float smoothWheelPixels = 120.0f;
        constexpr float stepWheelPixels = 220.0f;
        // Half a step either way; further out, a note would lie closer to the neighbouring step
        // than to its own.
        constexpr int maxMicroOffset = ticksPerStep / 2;

    } // namespace

    //==============================================================================
    void GridEditorComponent::mouseMove (const juce::MouseEvent& e)
    {
        updateHover (e.getPosition());
    }

    void GridEditorComponent::mouseExit (const juce::MouseEvent&)
    {
        hoverNote.reset();
        hoverLaneId.reset();
        // -1 stands for no hovered tick, since 0 is a valid position.
        hoverTick = -1;
        hoverZone = noZone;
        updateToolCursor();
        repaint();
    }

    // Works out afresh what lies under the pointer. A note sets hoverNote and a zone; an empty
    // cell sets the lane and tick, and only for the tools that paint. mouseDown calls this before
    // it reads hoverZone, so a press sees the zone at its own position.
    void GridEditorComponent::updateHover (juce::Point<int> point)
    {
        hoverNote.reset();
        hoverLaneId.reset();
        hoverTick = -1;
        hoverZone = noZone;

        const auto laneId = getLaneIdAtRow (getLaneRowAtY (point.y));

        if (laneId.isEmpty())
        {
            updateToolCursor();
            return;
        }

        if (const auto hit = hitTestNoteInLane (point, laneId))
        {
            hoverNote = hit;
            hoverZone = bodyZone;

            if (isStretchResizeHeld())
            {
                if (const auto bounds = getNoteBounds (*hit))
                {
                    // Each handle is a quarter of the note's width, held between 9 and 18 pixels:
                    // 10 for a 40 pixel note, 9 for a 20 pixel one, 18 for a 100 pixel one. On
                    // very narrow notes the handles overlap, and the left one wins because it is
                    // tested first.
                    const auto handle = juce::jlimit (9, 18, bounds->getWidth() / 4);

                    if (point.x <= bounds->getX() + handle)
                        hoverZone = leftEdgeZone;
                    else if (point.x >= bounds->getRight() - handle)
                        hoverZone = rightEdgeZone;
                }
            }
        }
        else if (tool == EditorTool::Pencil || tool == EditorTool::Brush)
        {
            hoverLaneId = laneId;
            hoverTick = pixelToTick (point.x);
        }

        updateToolCursor();
        repaint();
    }

    void GridEditorComponent::updateToolCursor()
    {
        // The key is checked again because hoverZone may date from before it was released;
        // refreshInteractionState comes here without a new hover test.
        if ((hoverZone == leftEdgeZone || hoverZone == rightEdgeZone) && isStretchResizeHeld())
        {
            setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
            return;
        }

        switch (tool)
        {
            case EditorTool::Select:
                setMouseCursor (juce::MouseCursor::CrosshairCursor);
                break;
            case EditorTool::Pencil:
                setMouseCursor (makeToolCursor (0));
                break;
            case EditorTool::Brush:
                setMouseCursor (makeToolCursor (1));
                break;
            case EditorTool::Cut:
                setMouseCursor (makeToolCursor (2));
                break;
            case EditorTool::Erase:
                setMouseCursor (makeToolCursor (3));
                break;
        }
    }

    void GridEditorComponent::refreshInteractionState()
    {
        updateToolCursor();
        updateRegionState();
        repaint();
    }

    //==============================================================================
    void GridEditorComponent::mouseDown (const juce::MouseEvent& e)
    {
        const auto position = e.getPosition();
        const auto& mods = e.mods;

        // State left by an earlier gesture must go first, since the branches below set only the
        // fields that they need.
        resetGesture();
        strokeLastPoint = position;
        updateHover (position);

        // Reports the lane of the press before anything happens to it; false when it cannot be edited.
        const auto selectLaneAt = [this] (const juce::String& laneId)
        {
            currentLaneId = laneId;

            if (onLaneSelected)
                onLaneSelected (laneId);

            return isLaneEditable (laneId);
        };

        const auto optionalLane = [] (const juce::String& laneId)
        {
            return laneId.isEmpty() ? std::nullopt : std::optional<juce::String> (laneId);
        };

        if (isVelocityEditHeld() && position.y >= rulerHeight
            && (mods.isLeftButtonDown() || mods.isRightButtonDown()))
        {
            const auto laneId = getLaneIdAtY (position.y);

            if (laneId.isNotEmpty() && ! selectLaneAt (laneId))
                return;

            // The right button keeps its menu while the velocity key is held.
            if (mods.isRightButtonDown())
            {
                buildGridContextMenu (position, optionalLane (laneId));
                return;
            }

            const auto hit = laneId.isNotEmpty() ? hitTestNoteInLane (position, laneId) : std::nullopt;

            if (hit.has_value() && isUsable (*hit))
            {
                // The snapshot is taken in beginGestureOn, before the first velocity change, so it
                // holds the values from before the press. The press itself already sets a velocity
                // from its height, without waiting for a drag.
                beginGestureOn (*hit, GridDragMode::Velocity, position);
                lastGestureValue = velocityFromY (position.y, hit->laneId);
                gestureChanged = setSelectedVelocity (lastGestureValue);
            }

            repaint();
            return;
        }

        if (mods.isRightButtonDown())
        {
            if (position.y < rulerHeight)
            {
                juce::Component::SafePointer<GridEditorComponent> safeThis (this);
                presentMenu (buildLoopMenu(), [safeThis] (int result)
                             {
                                 if (safeThis != nullptr)
                                     safeThis->handleLoopMenuResult (result); });
                return;
            }

            const auto laneId = getLaneIdAtY (position.y);

            if (laneId.isNotEmpty() && ! selectLaneAt (laneId))
                return;

            const auto hit = laneId.isNotEmpty() ? hitTestNoteInLane (position, laneId) : std::nullopt;

            if (hit.has_value() && isStretchResizeHeld() && (hoverZone == leftEdgeZone || hoverZone == rightEdgeZone))
            {
                dragStartTick = pixelToTick (position.x);
                resizeFromLeft = hoverZone == leftEdgeZone;
                beginGestureOn (*hit, GridDragMode::Resize, position);
                repaint();
                return;
            }

            buildGridContextMenu (position, optionalLane (laneId));
            return;
        }

        if (position.y < rulerHeight)
        {
            // Whether this is a click or a loop drag is still open: mouseDrag decides by distance,
            // and finishRulerGesture moves the cursor if no drag came of it.
            rulerPressTick = pixelToTick (position.x);
            rulerGestureActive = true;
            rulerLoopDrag = false;
            return;
        }

        if (isModifierBindingActive (mouseBindings.panViewModifiers, mods.getRawFlags()) && mods.isLeftButtonDown())
        {
            // Without an enclosing viewport there is nothing to pan, and the press goes on to the
            // tool.
            if (auto* viewport = findViewport())
            {
                dragMode = GridDragMode::Pan;
                // Screen coordinates here, unlike the other modes, because mouseDrag compares them
                // with the screen position.
                dragStartPoint = e.getScreenPosition();
                panStartViewPosition = viewport->getViewPosition();
                return;
            }
        }

        const auto laneId = getLaneIdAtY (position.y);

        if (laneId.isEmpty() || ! selectLaneAt (laneId))
            return;

        const auto hit = hitTestNoteInLane (position, laneId);

        if (isModifierBindingActive (mouseBindings.microtimingModifiers, mods.getRawFlags()) && hit.has_value())
        {
            beginGestureOn (*hit, GridDragMode::MicroTiming, position);
            repaint();
            return;
        }

        // The snapped tick says where a new note goes or a cut falls; the raw tick says which
        // note's span the pointer is in.
        const auto tick = pixelToTick (position.x);
        const auto rawTick = pixelToRawTick (position.x);

        switch (tool)
        {
            case EditorTool::Pencil:
                // A press on a note erases that note, and so does a press inside a note's span; the
                // snapped tick could lie in the next note.
                if (hit.has_value() || hasNoteAtTick (laneId, rawTick))
                {
                    dragMode = GridDragMode::EraseStroke;
                    erasedCells.insert (cellKey (laneId, rawTick));
                    eraseNote (hit.has_value() ? *hit : *findNoteAtTick (laneId, rawTick));
                }
                else
                {
                    dragMode = GridDragMode::PaintStroke;
                    paintAt (laneId, tick);
                }
                repaint();
                break;

            case EditorTool::Brush:
                // The stroke is tied to the lane of the press, so drifting up or down while
                // dragging does not paint into other lanes.
                strokeLaneId = laneId;
                dragMode = GridDragMode::LanePaint;
                paintAt (laneId, tick);
                repaint();
                break;

            case EditorTool::Select:
                if (! hit.has_value())
                {
                    // Copied before clearSelection below, so it still holds what was selected at
                    // the press.
                    marqueeBaseSelection = selection;
                    marqueeAdditive = mods.isShiftDown() || mods.isCtrlDown();

                    if (! marqueeAdditive)
                        clearSelection();

                    marqueeAnchor = position;
                    marqueeRect = { position.x, position.y, 0, 0 };
                    dragMode = GridDragMode::Marquee;
                }
                else if (mods.isShiftDown() || mods.isCtrlDown())
                {
                    // The drag mode stays None, so a following drag moves nothing and mouseUp
                    // returns early.
                    toggleNoteSelection (*hit);
                    repaint();
                }
                else
                {
                    dragStartTick = tick;
                    resizeFromLeft = false;
                    beginGestureOn (*hit, GridDragMode::Move, position);
                    repaint();
                }
                break;

            case EditorTool::Cut:
                // The cut happens at the press and its lane is reported at once. The mode makes
                // later drag events leave the notes alone, and endGesture has nothing to add for
                // it.
                dragMode = GridDragMode::Cut;

                if (hit.has_value() && splitNoteAt (*hit, tick))
                {
                    notifyLaneChanged (laneId);
                    repaint();
                }
                break;

            case EditorTool::Erase:
                dragMode = GridDragMode::EraseStroke;
                erasedCells.insert (cellKey (laneId, rawTick));

                if (hit.has_value())
                    eraseNote (*hit);
                else if (const auto covering = findNoteAtTick (laneId, rawTick))
                    eraseNote (*covering);

                repaint();
                break;
        }
    }

    void GridEditorComponent::beginGestureOn (const NoteRef& hit, GridDragMode mode, juce::Point<int> position)
    {
        // A note of the selection anchors it; any other note becomes the selection.
        if (isNoteSelected (hit))
            anchorNote = hit;
        else
            selectOnly (hit);

        dragStartPoint = position;
        // Taken once the selection is settled and before the caller edits anything; mouseDrag will
        // not move or resize while the snapshot is empty.
        captureGestureSnapshot();
        dragMode = mode;
    }

    void GridEditorComponent::mouseDrag (const juce::MouseEvent& e)
    {
        const auto position = e.getPosition();

        if (rulerGestureActive)
        {
            const auto tick = pixelToTick (position.x);

            if (! rulerLoopDrag)
            {
                // Below one unit the press still counts as a click. With a unit of 24 and a press
                // at tick 96, tick 110 changes nothing, while tick 120 starts a loop from 96 to
                // 120. Micro snapping uses the grid line spacing instead of the snap step.
                const auto unit = snapMode == snapmodes::micro ? getGridLineTicks() : getSnapTicks();

                if (std::abs (tick - rulerPressTick) < unit)
                    return;

                // Stays set until the release, so coming back close to the start still adjusts the
                // loop and does not turn into a click again.
                rulerLoopDrag = true;
            }

            const auto start = std::min (tick, rulerPressTick);
            const auto end = std::max (tick, rulerPressTick);

            // A drag back onto the starting tick is skipped, and the last region that had a length
            // stays in force.
            if (start < end)
            {
                loopEnabled = true;
                loopRegion = { start, end };
                updateRegionState();

                if (onLoopRegionChanged)
                    onLoopRegionChanged (loopRegion);

                repaint();
            }
            return;
        }

        switch (dragMode)
        {
            case GridDragMode::Pan:
                if (auto* viewport = findViewport())
                {
                    // Measured on the screen: the grid's own coordinates move with the view.
                    const auto moved = e.getScreenPosition() - dragStartPoint;
                    viewport->setViewPosition (std::max (0, panStartViewPosition.x - moved.x), std::max (0, panStartViewPosition.y - moved.y));
                }
                break;

            case GridDragMode::Velocity:
            {
                // The height is read against the anchor note's lane, so the pointer may leave that
                // row during the drag.
                const auto laneId = anchorNote.has_value() ? anchorNote->laneId : currentLaneId;
                lastGestureValue = velocityFromY (position.y, laneId);

                if (setSelectedVelocity (lastGestureValue))
                    gestureChanged = true;

                repaint();
                break;
            }

            case GridDragMode::PaintStroke:
                // Drag events can lie many pixels apart. Painting along the line from the last
                // point fills the cells between them, and the erase stroke works the same way.
                strokeLine (strokeLastPoint, position, false, std::nullopt);
                strokeLastPoint = position;
                gestureChanged = true;
                repaint();
                break;

            case GridDragMode::LanePaint:
                paintAt (strokeLaneId, pixelToTick (position.x));
                strokeLastPoint = position;
                gestureChanged = true;
                repaint();
                break;

            case GridDragMode::EraseStroke:
                eraseAlongLine (strokeLastPoint, position);
                strokeLastPoint = position;
                gestureChanged = true;
                repaint();
                break;

            case GridDragMode::MicroTiming:
                // Measured from the press and not from the last event, so moving the pointer back
                // to its start gives an offset of 0.
                lastGestureValue = juce::jlimit (-maxMicroOffset, maxMicroOffset, (position.x - dragStartPoint.x) * microTicksPerPixel);

                if (applyMicroOffsetDelta (lastGestureValue))
                    gestureChanged = true;

                repaint();
                break;

            case GridDragMode::Marquee:
            {
                const auto bottom = std::max (rulerHeight, getHeight());
                // Sorting the corners lets the drag go in any direction: from (100, 80) to (40,
                // 200) gives left 40, top 80, width 60 and height 120.
                auto rect = juce::Rectangle<int>::leftTopRightBottom (std::min (marqueeAnchor.x, position.x),
                                                                      std::min (marqueeAnchor.y, position.y),
                                                                      std::max (marqueeAnchor.x, position.x),
                                                                      std::max (marqueeAnchor.y, position.y));
                const auto left = std::max (0, rect.getX());
                const auto right = std::min (getWidth(), rect.getRight());
                const auto top = std::max (rulerHeight, rect.getY());
                const auto lower = std::min (bottom, rect.getBottom());

                // The limits can cross when both corners lie beyond the same edge, for example
                // both above the ruler's lower border. The rectangle is then empty instead of
                // having a negative size.
                marqueeRect = (right - left < 0 || lower - top < 0) ? juce::Rectangle<int>() : juce::Rectangle<int> (left, top, right - left, lower - top);
                commitMarqueeSelection();
                gestureChanged = true;
                repaint();
                break;
            }

            case GridDragMode::Move:
            case GridDragMode::Resize:
            case GridDragMode::None:
            case GridDragMode::Cut:
            {
                if (selection.empty())
                    break;

                // Pruning may empty the selection, hence the second check; selection.front() below
                // needs at least one entry.
                pruneSelection();

                if (selection.empty())
                    break;

                const auto pivot = anchorNote.value_or (selection.front());

                if (! isUsable (pivot) || gestureSnapshot.empty())
                    break;

                if (dragMode == GridDragMode::Resize)
                {
                    // The full distance since the press goes in together with the snapshot, so
                    // successive events do not add up.
                    lastGestureValue = pixelToTick (position.x) - dragStartTick;

                    if (gridedit::resizeNotes (project, gestureSnapshot, lastGestureValue, resizeFromLeft))
                        gestureChanged = true;

                    repaint();
                }
                else if (dragMode == GridDragMode::Move)
                {
                    dragMove (position);
                }
                break;
            }
        }
    }

    // Turns the pointer's distance from the press into whole steps, leftover ticks and a lane
    // change, and applies them only when they differ from the last ones. The distance is rounded
    // and not the resulting position, so a note that sits off the grid keeps its offset.
    void GridEditorComponent::dragMove (juce::Point<int> position)
    {
        const auto pixels = static_cast<double> (position.x - dragStartPoint.x);
        // The lower bound of one pixel per step keeps the division away from zero.
        const auto ticks = gridsnap::nearestInt (pixels * ticksPerStep / std::max (pixelsPerStep, 1.0f));
        const auto unit = std::max (1, snapMode == snapmodes::micro ? getGridLineTicks() : getSnapTicks());
        const auto quantised = unit * gridsnap::nearestInt (static_cast<double> (ticks) / unit);
        // Division truncates towards zero, so both parts share a sign. If a step had 240 ticks,
        // -300 would split into -1 step and -60 ticks.
        const auto stepDelta = quantised / ticksPerStep;
        const auto tickDelta = quantised - ticksPerStep * stepDelta;

        const auto pivot = anchorNote.value_or (selection.front());
        auto pressRow = getLaneRowAtY (dragStartPoint.y);
        // A press outside the rows counts as one in the pivot's row, and a pointer outside them as
        // one in the press row, which means no lane change.
        if (pressRow < 0)
            pressRow = getLaneRowIndex (pivot.laneId);

        auto currentRow = getLaneRowAtY (juce::jlimit (rulerHeight, std::max (rulerHeight, getHeight() - 1), position.y));
        if (currentRow < 0)
            currentRow = pressRow;

        // Only a single note can change lanes; larger selections move in time alone.
        const auto laneDelta = selection.size() == 1 ? currentRow - pressRow : 0;

        gestureChanged = true;

        // Many pointer positions round to the same move, so repeats are dropped. The stored deltas
        // mean something only while a move is applied, hence the check of moveApplied.
        if (moveApplied && lastMoveDeltas == juce::Point<int> (stepDelta, tickDelta) && lastMoveRowDelta == laneDelta)
            return;

        // Back at the start after having moved, the notes are put back even though none "moves".
        if (moveSelection (stepDelta, laneDelta, tickDelta, &strokeChangedLanes, moveApplied))
        {
            lastMoveDeltas = { stepDelta, tickDelta };
            lastMoveRowDelta = laneDelta;
            // False again once the notes are back at the start, so the next event there is no
            // longer forced through.
            moveApplied = stepDelta != 0 || tickDelta != 0 || laneDelta != 0;
        }

        repaint();
    }

    void GridEditorComponent::mouseUp (const juce::MouseEvent& e)
    {
        // Tested before the drag mode, which is None during a ruler gesture and would end the
        // function early.
        if (rulerGestureActive)
        {
            finishRulerGesture (e.getPosition().x);
            return;
        }

        if (dragMode == GridDragMode::None)
            return;

        notifyLanes (endGesture());
        repaint();
    }

    // Closes the current gesture and returns the lanes to report, without reporting them itself.
    // Panning, cutting and the marquee return an empty set: the first and last change no notes,
    // and a cut was reported at the press.
    gridedit::LaneSet GridEditorComponent::endGesture()
    {
        gridedit::LaneSet toNotify;

        switch (dragMode)
        {
            case GridDragMode::Move:
            case GridDragMode::Resize:
            case GridDragMode::Velocity:
            case GridDragMode::MicroTiming:
                if (gestureChanged)
                {
                    toNotify = lanesOfSelection();

                    // With an empty selection the anchor's lane is the only trace of where the
                    // edit took place.
                    if (toNotify.empty() && anchorNote.has_value())
                        toNotify.insert (anchorNote->laneId);

                    // lanesOfSelection knows just the lanes where the notes are now. The lanes
                    // gathered by moveSelection are added because a note may have left its lane on
                    // the way.
                    if (dragMode == GridDragMode::Move)
                        toNotify.insert (strokeChangedLanes.begin(), strokeChangedLanes.end());
                }
                break;

            case GridDragMode::PaintStroke:
            case GridDragMode::LanePaint:
            case GridDragMode::EraseStroke:
                toNotify = strokeChangedLanes;
                break;

            case GridDragMode::Marquee:
                if (marqueeRect.getWidth() > 0 && marqueeRect.getHeight() > 0)
                    commitMarqueeSelection();

                marqueeRect = {};
                marqueeBaseSelection.clear();
                break;

            case GridDragMode::None:
            case GridDragMode::Pan:
            case GridDragMode::Cut:
                break;
        }

        // The gesture ends before the owner hears of it, so a fresh copy that it hands back at once
        // is taken as it is.
        resetGesture();
        return toNotify;
    }

    // A press without a drag places the cursor. After a loop drag the region has already been
    // reported by mouseDrag, so only a loop shorter than one tick needs handling here, by
    // switching it off.
    void GridEditorComponent::finishRulerGesture (int x)
    {
        const auto tick = pixelToTick (x);

        if (! rulerLoopDrag)
        {
            cursorTick = tick;
            // The step is limited to the pattern: with 2 bars of 16 steps, the last one is 31.
            // cursorTick keeps the tick as it was read.
            cursorStep = juce::jlimit (0, gridedit::patternBars (project) * stepsPerBar - 1, tick / ticksPerStep);
            updateRegionState();

            if (onCursorStepChanged)
                onCursorStepChanged (cursorStep);
        }
        else if (loopEnabled && loopRegion.endTick - loopRegion.startTick < 1)
        {
            loopEnabled = false;
            updateRegionState();

            if (onLoopRegionChanged)
                onLoopRegionChanged (std::nullopt);
        }

        rulerGestureActive = false;
        rulerLoopDrag = false;
        repaint();
    }

    // Called at the start of a press and at the end of a gesture. Callers must copy what they
    // still need, such as strokeChangedLanes, beforehand. The selection, anchorNote and the ruler
    // flags are left as they are.
    void GridEditorComponent::resetGesture()
    {
        dragMode = GridDragMode::None;
        strokeChangedLanes.clear();
        paintedCells.clear();
        erasedCells.clear();
        strokeEdits.clear();
        gestureSnapshot.clear();
        gestureChanged = false;
        moveApplied = false;
        lastMoveDeltas = {};
        lastMoveRowDelta = 0;
        lastGestureValue = 0;
    }

    void GridEditorComponent::mouseDoubleClick (const juce::MouseEvent& e)
    {
        if (! e.mods.isMiddleButtonDown())
            return;

        if (e.getPosition().y < rulerHeight)
        {
            // The same callbacks receive the raw wheel delta from mouseWheelMove, while a double
            // click passes a fixed factor.
            if (onHorizontalZoomRequested)
                onHorizontalZoomRequested (rulerZoomFactor, e.getPosition());
        }
        else if (onLaneHeightZoomRequested)
        {
            onLaneHeightZoomRequested (laneZoomFactor, e.getPosition());
        }
    }

    void GridEditorComponent::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
    {
        if (handleWheelEdit (e, wheel))
            return;

        const auto modifierFlags = e.mods.getRawFlags();

        if (isModifierBindingActive (mouseBindings.horizontalZoomModifiers, modifierFlags))
        {
            if (onHorizontalZoomRequested)
                onHorizontalZoomRequested (wheel.deltaY, e.getPosition());
            // The event is used up even without a listener, so a zoom modifier does not scroll the
            // view.
            return;
        }

        if (isModifierBindingActive (mouseBindings.laneHeightZoomModifiers, modifierFlags))
        {
            if (onLaneHeightZoomRequested)
                onLaneHeightZoomRequested (wheel.deltaY, e.getPosition());
            return;
        }

        // scrollEnclosingViewport uses the viewport without a check and relies on this one. The
        // base class passes the event on to the parent component.
        if (findViewport() == nullptr)
        {
            juce::Component::mouseWheelMove (e, wheel);
            return;
        }

        scrollEnclosingViewport (e, wheel);
    }

    // Returns true only if a note was edited; otherwise mouseWheelMove goes on to zoom or scroll
    // with the same event. A microtiming attempt that changes nothing still lets the velocity edit
    // have its turn.
    bool GridEditorComponent::handleWheelEdit (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
    {
        // Both axes count, because a held modifier can make the system report the wheel as
        // sideways movement.
        const auto amount = static_cast<double> (wheel.deltaX) + wheel.deltaY;

        if (isModifierBindingActive (mouseBindings.microtimingModifiers, e.mods.getRawFlags()))
        {
            const auto delta = gridsnap::nearestInt (amount * wheelMicroTicks);

            if (delta != 0 && editSelectionFromSnapshot ([this, delta]
                                                         { return applyMicroOffsetDelta (delta); }))
                return true;
        }

        if (isVelocityEditHeld())
        {
            const auto delta = gridsnap::nearestInt (amount * wheelVelocitySteps);

            // A selection takes precedence over the note under the pointer, which is edited only
            // when nothing is selected.
            if (! selection.empty())
            {
                if (editSelectionFromSnapshot ([this, delta]
                                               { return applyVelocityDelta (delta); }))
                    return true;
            }
            else
            {
                const auto laneId = getLaneIdAtY (e.getPosition().y);
                const auto hit = laneId.isNotEmpty() ? hitTestNoteInLane (e.getPosition(), laneId) : std::nullopt;

                if (hit.has_value())
                {
                    auto* note = const_cast<NoteEvent*> (noteFor (*hit));
                    // Limited to the MIDI range without 0, which a note-on message uses for note
                    // off. A velocity of 120 raised by 11 ends at 127.
                    note->velocity = juce::jlimit (1, 127, note->velocity + delta);
                    selectOnly (*hit);
                    notifyLaneChanged (hit->laneId);
                    repaint();
                    return true;
                }
            }
        }

        return false;
    }

    void GridEditorComponent::scrollEnclosingViewport (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
    {
        auto* viewport = findViewport();
        const auto speed = wheel.isSmooth ? smoothWheelPixels : stepWheelPixels;
        // The sign is turned because a positive wheel delta moves the content down or right, which
        // means a smaller view position.
        auto dx = gridsnap::nearestInt (-wheel.deltaX * speed);
        auto dy = gridsnap::nearestInt (-wheel.deltaY * speed);

        if (wheel.isReversed)
        {
            dx = -dx;
            dy = -dy;
        }

        const auto view = viewport->getViewPosition();
        const auto canScrollVertically = getHeight() > viewport->getViewHeight();
        const auto canScrollHorizontally = getWidth() > viewport->getViewWidth();

        auto x = view.x + dx;

        // With only sideways scrolling possible, a plain wheel scrolls sideways.
        if (! canScrollVertically && canScrollHorizontally && dx == 0)
            x = view.x + dy;

        // The inner maximum covers a grid smaller than the view, where the difference is negative;
        // the position then stays at 0. This also holds y still when dy has been used for sideways
        // scrolling.
        x = juce::jlimit (0, std::max (0, getWidth() - viewport->getViewWidth()), x);
        const auto y = juce::jlimit (0, std::max (0, getHeight() - viewport->getViewHeight()), view.y + dy);
        viewport->setViewPosition (x, y);
    }

    // Null when the grid is not inside a viewport. The lookup runs at each use, so it follows a
    // change of parent.
    juce::Viewport* GridEditorComponent::findViewport() const
    {
        return findParentComponentOfClass<juce::Viewport>();
    }

} // namespace dsg
