/*
 * Turns mouse, wheel and key input on the piano roll into edits of the model. A press is routed by
 * area to the header, the velocity lane or the notes, and may begin a gesture by setting dragMode
 * and recording the starting state. Each drag step goes through applyDrag to the handler of that
 * mode; move, resize and velocity drags work from the recorded origins, not from the previous
 * step, so rounding and clamping do not build up. endGesture clears the shared gesture state and
 * then lets the model finish. Wheel and key input act at once, without a gesture.
 */
#include "ui/editors/Sub808PianoRollComponent.h"

#include "ui/editors/GridSnap.h"

#include <cmath>

namespace dsg
{
    namespace
    {
        constexpr int rampThresholdPixels = 8; // sideways travel that turns a velocity drag into a ramp
        constexpr int eraseSampleSpacing = 4; // pixels between the samples of an erase stroke
        // Pixels scrolled for a wheel delta of 1.0, with a smaller value for devices that report
        // smooth scrolling.
        constexpr double smoothWheelPixels = 120.0;
        constexpr double stepWheelPixels = 220.0;

        // Rounded average, with 0 for an empty set in place of a division by zero. A sum of 10
        // over 3 items gives 3.
        int mean (long long sum, size_t count)
        {
            return count == 0 ? 0 : gridsnap::nearestInt (static_cast<double> (sum) / static_cast<double> (count));
        }
    } // namespace

    //==============================================================================
    void Sub808PianoRollComponent::updateHover (juce::Point<int> point)
    {
        // Cleared first, so that each early return leaves nothing hovered.
        hoverIndex = -1;
        hoverPart = HoverPart::None;

        if (! geometry().isInNoteArea (point))
            return;

        const auto hit = hitTestNote (point);

        if (hit < 0)
            return;

        const auto bounds = geometry().noteBounds (model.getNotes()[static_cast<size_t> (hit)]);
        const auto edge = Sub808RollGeometry::edgeZoneWidth (bounds.getWidth());

        hoverIndex = hit;
        // The left edge is tested first and wins where the two zones of a narrow note overlap. For
        // a note at x 100 that is 40 wide with an edge zone of 6, x up to 106 is the left edge, x
        // from 134 the right edge, and the rest the body.
        hoverPart = point.x <= bounds.getX() + edge                       ? HoverPart::LeftEdge
                    : point.x >= bounds.getX() + bounds.getWidth() - edge ? HoverPart::RightEdge
                                                                          : HoverPart::Body;
    }

    void Sub808PianoRollComponent::mouseMove (const juce::MouseEvent& e)
    {
        const auto point = e.getPosition();
        updateHover (point);

        const auto geo = geometry();
        const auto control = geo.isInHeader (point) ? geo.headerControlAt (point) : std::nullopt;
        // An empty string removes the tooltip once the pointer leaves the header controls.
        setTooltip (control.has_value() ? Sub808RollGeometry::headerTooltip (*control) : juce::String());
        updateCursor();
    }

    void Sub808PianoRollComponent::mouseDown (const juce::MouseEvent& e)
    {
        const auto point = e.getPosition();
        // Has to come before the press is handled, because pressNoteArea reads hoverPart to choose
        // between resizing and moving.
        updateHover (point);

        // A second button pressed during a drag must not start another gesture over the running
        // one, as that would replace its origins.
        if (dragMode != DragMode::None)
            return;

        const auto geo = geometry();

        if (geo.isInHeader (point))
            pressHeader (e);
        else if (geo.isInVelocityLane (point))
            pressVelocityLane (point);
        else if (geo.isInNoteArea (point))
            pressNoteArea (e);

        updateCursor();
    }

    void Sub808PianoRollComponent::pressHeader (const juce::MouseEvent& e)
    {
        const auto control = geometry().headerControlAt (e.getPosition());

        if (! control.has_value())
            return;

        // Switches the tool before telling the listener, so a callback that looks at the component
        // finds the new tool in place.
        const auto pickTool = [this] (EditorTool picked)
        {
            setTool (picked);

            if (onToolChanged)
                onToolChanged (picked);
        };

        switch (*control)
        {
            case HeaderControl::octaveDown:
                model.shiftOctave (-1);
                break;
            case HeaderControl::octaveUp:
                model.shiftOctave (1);
                break;
            case HeaderControl::pencil:
                pickTool (EditorTool::Pencil);
                break;
            case HeaderControl::brush:
                pickTool (EditorTool::Brush);
                break;
            case HeaderControl::select:
                pickTool (EditorTool::Select);
                break;
            case HeaderControl::cut:
                pickTool (EditorTool::Cut);
                break;
            case HeaderControl::erase:
                pickTool (EditorTool::Erase);
                break;
            case HeaderControl::keyRoot:
            case HeaderControl::scale:
                showHeaderMenu (*control);
                break;
            case HeaderControl::lock:
                model.toggleScaleLock();
                break;
            case HeaderControl::kick:
                kickGuidesVisible = ! kickGuidesVisible;
                repaint();
                break;
            case HeaderControl::keys:
                if (onShowHotkeys)
                    onShowHotkeys();
                break;
            case HeaderControl::snap:
                // A right press steps through the snap modes in the opposite direction to a left
                // press.
                model.cycleSnap (! e.mods.isRightButtonDown());
                break;
            case HeaderControl::octaveNumber:
            case HeaderControl::summary:
                break;
        }
    }

    void Sub808PianoRollComponent::pressVelocityLane (juce::Point<int> point)
    {
        const auto hit = hitTestVelocityBar (point);

        if (hit < 0)
            return;

        // Pressing the bar of a selected note keeps the whole selection, so the drag changes all
        // of its notes together, and passes the pressed note as the anchor. An unselected bar
        // becomes the only selection.
        if (model.isSelected (hit))
            model.setSelection (model.getSelectedIndices(), hit);
        else
            model.selectOnly (hit);

        beginVelocityGesture (hit, point);
        repaint();
    }

    void Sub808PianoRollComponent::beginVelocityGesture (int index, juce::Point<int> point)
    {
        beginGesture (DragMode::Velocity, point);
        velocityRamp = false;
        // Shows a percentage before the first movement. Integer division cuts off the fraction, so
        // velocity 100 gives 10000 / 127 = 78.
        hudVelocityPercent = model.getNotes()[static_cast<size_t> (index)].velocity * 100 / 127;
        hudVelocityDelta = 0;
    }

    // Records what the drag handlers measure against. Callers settle the selection first, since
    // the origins are captured here and are not refreshed by later drag steps.
    void Sub808PianoRollComponent::beginGesture (DragMode mode, juce::Point<int> point)
    {
        dragMode = mode;
        dragStartPoint = point;
        lastDragPoint = point;
        lastDragAlt = false;
        dragOrigins = model.captureOrigins();
        gestureBaseNotes = model.getNotes();
    }

    void Sub808PianoRollComponent::pressNoteArea (const juce::MouseEvent& e)
    {
        const auto point = e.getPosition();
        const auto geo = geometry();
        // A full copy, since auto drops the reference. It holds the notes as they were before this
        // press adds or erases one.
        const auto notesBefore = model.getNotes();

        // Set on every press in the note area, so the first stroke of dragErase starts here and
        // not where an earlier one ended.
        lastErasePoint = point;
        model.setPasteTick (geo.tickAtX (point.x));
        model.clearStrokes();

        const auto hit = hitTestNote (point);

        if (e.mods.isRightButtonDown())
        {
            // The right button opens the menu only if something is selected and the press lands on
            // empty space or on a selected note. Otherwise it starts an erase stroke, whichever
            // tool is active, so pressing an unselected note erases it.
            if (! model.getSelectedIndices().empty() && (hit < 0 || model.isSelected (hit)))
            {
                showSub808NoteMenu (point);
                return;
            }

            beginGesture (DragMode::Erase, point);
            gestureBaseNotes = notesBefore;
            rightButtonErase = true;
            eraseAt (point);
            repaint();
            return;
        }

        if (tool == EditorTool::Cut)
        {
            // The Cut tool starts no gesture, so a successful split is published at once. Alt is
            // handed to snapTick as the override of the snap. A press that hits no note ends here
            // too, without starting a marquee.
            if (hit >= 0 && model.splitNoteAt (hit, model.snapTick (geo.tickAtX (point.x), e.mods.isAltDown())))
                model.publishNotes();

            return;
        }

        if (hit >= 0)
        {
            // A plain press on a note that is already selected changes nothing, so a group can be
            // dragged by any of its notes.
            if (e.mods.isShiftDown() || e.mods.isCtrlDown())
                model.toggleSelected (hit);
            else if (! model.isSelected (hit))
                model.selectOnly (hit);

            const auto& note = model.getNotes()[static_cast<size_t> (hit)];

            // The length counts steps and the preview expects ticks. A length of 0 is raised to
            // one step so that the preview still has a duration.
            if (onNotePreview)
                onNotePreview (note.pitch, note.velocity, std::max (1, note.length) * ticksPerStep);

            // Shift or Ctrl may just have deselected the last selected note, which leaves nothing
            // to drag.
            if (model.getSelectedIndices().empty())
                return;

            model.setSelection (model.getSelectedIndices(), hit);

            // The velocity modifier is checked before the edges, so holding it edits velocity
            // wherever on the note the press lands.
            if (isVelocityEditHeld())
                beginVelocityGesture (hit, point);
            else if (hoverPart == HoverPart::LeftEdge || hoverPart == HoverPart::RightEdge)
            {
                beginGesture (DragMode::Resize, point);
                resizeFromLeft = hoverPart == HoverPart::LeftEdge;
                // Snapped in the same way as the later drag points, so a pointer that stays within
                // the same snap position gives a change of 0.
                resizeStartTick = model.snapTick (geo.tickAtX (point.x), e.mods.isAltDown());
            }
            else
                beginGesture (DragMode::Move, point);

            repaint();
            return;
        }

        // If the note cannot be added, the condition fails and the press goes on to start a
        // marquee.
        if ((tool == EditorTool::Pencil || tool == EditorTool::Brush) && addNoteAt (point))
        {
            if (tool == EditorTool::Pencil)
            {
                // One pencil press is a complete edit and is published now. The brush opens a
                // Paint gesture instead, and its notes are finished in endGesture.
                model.publishNotes();
            }
            else
            {
                beginGesture (DragMode::Paint, point);
                // beginGesture has just stored the notes with the first painted one among them.
                // The earlier copy is put back so that the base is the state before the press.
                gestureBaseNotes = notesBefore;
            }

            repaint();
            return;
        }

        beginMarquee (point, e.mods.isShiftDown() || e.mods.isCtrlDown());
        repaint();
    }

    void Sub808PianoRollComponent::beginMarquee (juce::Point<int> point, bool additive)
    {
        // The selection and copies of its notes are saved before deselectAll can empty it. An
        // additive marquee adds to these saved indices on every drag step.
        marqueeBaseSelection = model.getSelectedIndices();
        marqueeBaseValues.clear();

        for (const auto index : model.validSelection())
            marqueeBaseValues.push_back (model.getNotes()[static_cast<size_t> (index)]);

        marqueeAdditive = additive;

        if (! additive)
            model.deselectAll();

        marqueeStart = point;
        marqueeRect = { point.x, point.y, 0, 0 };
        beginGesture (DragMode::Marquee, point);
    }

    bool Sub808PianoRollComponent::addNoteAt (juce::Point<int> point)
    {
        const auto geo = geometry();

        // A paint drag can leave the note area, where a position gives no usable tick or pitch.
        if (! geo.isInNoteArea (point))
            return false;

        return model.addNote (geo.tickAtX (point.x), geo.pitchAtY (point.y));
    }

    // Returns true only if a note was under the point and the model erased it. Each call runs its
    // own hit test, so a stroke holds no index across an erase.
    bool Sub808PianoRollComponent::eraseAt (juce::Point<int> point)
    {
        const auto hit = hitTestNote (point);
        return hit >= 0 && model.eraseNote (hit);
    }

    //==============================================================================
    void Sub808PianoRollComponent::mouseDrag (const juce::MouseEvent& e)
    {
        const auto point = e.getPosition();
        updateHover (point);

        if (dragMode == DragMode::None)
            return;

        lastDragPoint = point;
        lastDragAlt = e.mods.isAltDown();
        applyDrag (point, lastDragAlt);
        repaint();
    }

    // Takes the point and the Alt state instead of a mouse event, so a drag step depends on
    // nothing else from the event.
    void Sub808PianoRollComponent::applyDrag (juce::Point<int> point, bool altHeld)
    {
        switch (dragMode)
        {
            case DragMode::Paint:
                addNoteAt (point);
                break;
            case DragMode::Erase:
                dragErase (point);
                break;
            case DragMode::Marquee:
                dragMarquee (point);
                break;
            case DragMode::Velocity:
                dragVelocity (point);
                break;
            case DragMode::Move:
                dragMove (point, altHeld);
                break;
            case DragMode::Resize:
                dragResize (point, altHeld);
                break;
            case DragMode::None:
                break;
        }
    }

    void Sub808PianoRollComponent::dragErase (juce::Point<int> point)
    {
        const auto from = lastErasePoint.toDouble();
        const auto to = point.toDouble();
        // Samples the line from the last point, because drag events can lie far apart and would
        // skip short notes. A stroke of 30 pixels gives ceil (30 / 4) = 8 segments and 9 samples,
        // 3.75 pixels apart. At least one segment is used, which avoids a division by zero when
        // the pointer has not moved.
        const auto length = std::floor (from.getDistanceFrom (to));
        const auto segments = std::max (1, static_cast<int> (std::ceil (length / eraseSampleSpacing)));

        for (int i = 0; i <= segments; ++i)
        {
            const auto sample = from + (to - from) * (static_cast<double> (i) / segments);
            eraseAt ({ gridsnap::nearestInt (sample.x), gridsnap::nearestInt (sample.y) });
        }

        lastErasePoint = point;
    }

    void Sub808PianoRollComponent::dragMarquee (juce::Point<int> point)
    {
        const auto geo = geometry();
        // Taking the smaller and larger coordinates lets the marquee be drawn in any direction
        // from its start. Clipping keeps it inside the note area.
        const auto spanned = juce::Rectangle<int>::leftTopRightBottom (std::min (marqueeStart.x, point.x),
                                                                       std::min (marqueeStart.y, point.y),
                                                                       std::max (marqueeStart.x, point.x),
                                                                       std::max (marqueeStart.y, point.y));
        const auto clipped = spanned.getIntersection (geo.noteArea());
        marqueeRect = clipped.isEmpty() ? juce::Rectangle<int>() : clipped;

        const auto& notes = model.getNotes();
        // One flag per note removes duplicates and gives the indices in ascending order. The flags
        // are rebuilt on every step, so notes are released again when the marquee shrinks.
        std::vector<bool> chosen (notes.size(), false);

        if (marqueeAdditive)
            for (const auto index : marqueeBaseSelection)
                if (index >= 0 && index < static_cast<int> (notes.size()))
                    chosen[static_cast<size_t> (index)] = true;

        if (! marqueeRect.isEmpty())
            for (size_t i = 0; i < notes.size(); ++i)
                if (marqueeRect.intersects (geo.noteBounds (notes[i])))
                    chosen[i] = true;

        std::vector<int> selection;

        for (size_t i = 0; i < chosen.size(); ++i)
            if (chosen[i])
                selection.push_back (static_cast<int> (i));

        // Read before the move below, which leaves the vector without dependable contents. The
        // note with the highest index becomes the anchor, or -1 if none is chosen.
        const auto anchor = selection.empty() ? -1 : selection.back();
        model.setSelection (std::move (selection), anchor);
    }

    void Sub808PianoRollComponent::dragVelocity (juce::Point<int> point)
    {
        // Screen y grows downwards, so the difference is taken this way round to make an upward
        // drag raise the velocity.
        const auto delta = dragStartPoint.y - point.y;
        const auto sideways = point.x - dragStartPoint.x;
        // Decided anew on each step: bringing the pointer back within 8 pixels of the press turns
        // the ramp into an even change again. A single note has nothing to ramp across.
        velocityRamp = std::abs (sideways) >= rampThresholdPixels && dragOrigins.size() >= 2;

        const auto left = std::min (point.x, dragStartPoint.x);
        // At least 1, so that a straight vertical drag cannot lead to a division by zero.
        const auto span = static_cast<double> (std::max (1, std::abs (sideways)));
        long long newSum = 0;
        long long changeSum = 0;

        for (const auto& origin : dragOrigins)
        {
            auto change = delta;

            if (velocityRamp)
            {
                // The ramp grows from the press towards the pointer: the note under the press changes
                // least, the note under the pointer by the whole drag.
                const auto noteX = Sub808RollGeometry::keyboardWidth + gridsnap::nearestInt (origin.startTick / static_cast<double> (ticksPerStep) * pixelsPerStep);
                // Press at x 200, pointer at 300 and delta 40: a note at 250 gives t = 0.5 and
                // changes by 20, one past 300 by the full 40, one before 200 by 0. When dragging
                // to the left, t counts from the pointer, so 1 - t is used to keep the full change
                // there.
                const auto t = juce::jlimit (0.0, 1.0, (noteX - left) / span);
                change = gridsnap::nearestInt (delta * (point.x < dragStartPoint.x ? 1.0 - t : t));
            }

            // Held within 1 to 127, so a drag cannot bring a note down to velocity 0.
            const auto velocity = juce::jlimit (1, 127, origin.velocity + change);
            model.setVelocity (origin.index, velocity);
            newSum += velocity;
            // Counts the change left after clamping: 120 raised by 20 stops at 127 and adds 7, so
            // the display shows what really happened.
            changeSum += velocity - origin.velocity;
        }

        // The average velocity as a percentage of 127. Velocities 64 and 127 sum to 191, which
        // gives 75. Without origins the last value stays.
        hudVelocityPercent = dragOrigins.empty() ? hudVelocityPercent
                                                 : gridsnap::nearestInt (static_cast<double> (newSum) * 100.0 / 127.0 / static_cast<double> (dragOrigins.size()));
        hudVelocityDelta = mean (changeSum, dragOrigins.size());
    }

    void Sub808PianoRollComponent::dragMove (juce::Point<int> point, bool altHeld)
    {
        if (model.getSelectedIndices().empty())
            return;

        const auto geo = geometry();
        // Measured from the press and not from the last step. The divisor is at least 1, which
        // protects the result at very small zoom levels.
        auto deltaTicks = gridsnap::nearestInt ((point.x - dragStartPoint.x) * static_cast<double> (ticksPerStep) / std::max (pixelsPerStep, 1.0f));

        // Rounds the distance, not the position, so notes that lie off the grid keep their offset
        // from it. With a snap of 120, a drag of 130 ticks becomes 120. Alt or the free mode
        // leaves the distance as it is.
        if (model.getSnapMode() != Sub808EditModel::snapFree && ! altHeld)
            deltaTicks = gridsnap::roundToMultiple (deltaTicks, model.getSnapTicks());

        const auto deltaPitch = geo.pitchAtY (point.y) - geo.pitchAtY (dragStartPoint.y);
        model.moveOrigins (dragOrigins, deltaTicks, deltaPitch, altHeld);
    }

    void Sub808PianoRollComponent::dragResize (juce::Point<int> point, bool altHeld)
    {
        if (model.getSelectedIndices().empty())
            return;

        // Both ends are snapped ticks: a press at 480 and a pointer at 600 give a change of 120,
        // applied to the side chosen at the press.
        const auto delta = model.snapTick (geometry().tickAtX (point.x), altHeld) - resizeStartTick;
        model.resizeOrigins (dragOrigins, delta, resizeFromLeft);
    }

    //==============================================================================
    void Sub808PianoRollComponent::mouseUp (const juce::MouseEvent&)
    {
        endGesture();
    }

    void Sub808PianoRollComponent::endGesture()
    {
        // Remembered here because the mode is reset before it is needed below.
        const auto wasRunning = dragMode != DragMode::None;

        // The gesture is over before its notes are reported: an owner that answers the report with
        // setNotes at once must not find a gesture to carry on.
        dragMode = DragMode::None;
        marqueeRect = {};
        marqueeBaseSelection.clear();
        marqueeBaseValues.clear();
        dragOrigins.clear();
        gestureBaseNotes.clear();
        velocityRamp = false;
        hudVelocityDelta = 0;
        rightButtonErase = false;

        // A press that opened no gesture, such as a cut or a single pencil note, has nothing to
        // finish, so just its stroke data is dropped.
        if (wasRunning)
            model.finishGesture();
        else
            model.clearStrokes();

        updateCursor();
        repaint();
    }

    //==============================================================================
    void Sub808PianoRollComponent::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
    {
        if (geometry().isInHeader (e.getPosition()))
        {
            model.cycleSnap (wheel.deltaY >= 0.0f);
            return;
        }

        // Without an enclosing viewport the event goes to the base class, which passes it on to
        // the parent. This check also guards scrollEnclosingViewport, which uses the viewport
        // without testing it for null.
        if (findParentComponentOfClass<juce::Viewport>() == nullptr)
        {
            juce::Component::mouseWheelMove (e, wheel);
            return;
        }

        scrollEnclosingViewport (e, wheel);
    }

    // Needs an enclosing viewport, which the caller has to make sure of. A wheel delta of 0.5 in
    // steps moves the view 110 pixels up, and isReversed turns the direction round.
    void Sub808PianoRollComponent::scrollEnclosingViewport (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
    {
        auto* viewport = findParentComponentOfClass<juce::Viewport>();
        const auto speed = wheel.isSmooth ? smoothWheelPixels : stepWheelPixels;
        const auto direction = wheel.isReversed ? -1.0 : 1.0;
        const auto dx = gridsnap::nearestInt (-wheel.deltaX * speed * direction);
        const auto dy = gridsnap::nearestInt (-wheel.deltaY * speed * direction);
        const auto view = viewport->getViewPosition();

        // The view stays between 0 and the width that does not fit: 2000 pixels in a view of 800
        // allow 0 to 1200. The inner maximum keeps the upper limit from going negative when the
        // roll is smaller than the view.
        viewport->setViewPosition (juce::jlimit (0, std::max (0, getWidth() - viewport->getViewWidth()), view.x + dx),
                                   juce::jlimit (0, std::max (0, getHeight() - viewport->getViewHeight()), view.y + dy));
    }

    //==============================================================================
    bool Sub808PianoRollComponent::keyPressed (const juce::KeyPress& key)
    {
        const auto code = key.getKeyCode();
        const auto mods = key.getModifiers();

        if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
            return model.deleteSelectedNotes();

        // The shortcuts below all act on selected notes, so without a selection their keys are
        // left to others.
        if (model.getSelectedIndices().empty())
            return false;

        const auto letter = juce::CharacterFunctions::toLowerCase (static_cast<juce::juce_wchar> (code));
        // Masks out the mouse button flags so that they cannot spoil the exact comparison. Ctrl
        // must be the sole modifier here, so Ctrl+Shift+D does not duplicate.
        const auto keyboardMods = mods.getRawFlags() & juce::ModifierKeys::allKeyboardModifiers;

        if (keyboardMods == juce::ModifierKeys::ctrlModifier && letter == 'd')
            return model.duplicateSelection();

        if (mods.isAltDown() && ! mods.isCtrlDown() && (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey))
        {
            // At least one tick, so the arrow keys still move the notes if the snap size is 0.
            const auto grid = std::max (1, model.getSnapTicks());
            return model.moveSelectionByTicks (code == juce::KeyPress::leftKey ? -grid : grid);
        }

        // Shift is not ruled out, and the letter was lowered above, so Shift+S toggles the slide
        // just as S does.
        if (! mods.isCtrlDown() && ! mods.isAltDown())
        {
            if (letter == 's')
                return model.toggleSlide();
            if (letter == 'l')
                return model.toggleLegato();
            if (letter == 'g')
                return model.toggleGlideToNext();
        }

        return false;
    }
} // namespace dsg
