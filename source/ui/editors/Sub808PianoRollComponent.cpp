/*
 * Ties the edit model to the owner's callbacks, answers which note or velocity bar lies under a
 * point, and picks the cursor and menu position. Notes from the owner go straight to the model
 * while no gesture runs. During one they are compared with gestureBaseNotes, and only a real
 * difference leads to rebaseGesture, which swaps the notes in, finds the gesture's own notes again
 * by value and reapplies its effect. Indices held by a gesture are valid only for the list they
 * were taken from, so they must be renewed whenever that list is replaced.
 */
#include "ui/editors/Sub808PianoRollComponent.h"

#include "platform/KeyState.h"
#include "ui/editors/GridEditorComponent.h"

namespace dsg
{
    namespace
    {
        constexpr float minPixelsPerStep = 8.0f;
        constexpr float maxPixelsPerStep = 160.0f;
        constexpr int noteHitSlop = 2; // pixels around a note that still hit it
    } // namespace

    Sub808PianoRollComponent::Sub808PianoRollComponent()
    {
        // The callback member is looked up at each call, not captured here, so the owner may set
        // or replace it after construction.
        model.onNotesPublished = [this] (const std::vector<Sub808NoteEvent>& notes)
        {
            if (onNotesChanged)
                onNotesChanged (notes);
        };

        model.onNotePreview = [this] (int pitch, int velocity, int durationTicks)
        {
            if (onNotePreview)
                onNotePreview (pitch, velocity, durationTicks);
        };

        model.onStateChanged = [this]
        { repaint(); };

        // An opaque component promises JUCE that paint covers its whole area; a gap would show
        // stale pixels.
        setOpaque (true);
        setWantsKeyboardFocus (true);
        setMouseClickGrabsKeyboardFocus (true);
        updateCursor();
    }

    Sub808PianoRollComponent::~Sub808PianoRollComponent() = default;

    //==============================================================================
    void Sub808PianoRollComponent::setNotes (const std::vector<Sub808NoteEvent>& notes)
    {
        if (dragMode == DragMode::None)
        {
            model.setNotes (notes);
            return;
        }

        // A refresh during a gesture brings the notes the gesture began from, unless the project
        // changed meanwhile (an undo, a generation, a host state): then the gesture carries on over
        // the fresh notes, so its release neither loses that change nor reports old notes.
        auto fresh = Sub808EditModel::sortedInRollOrder (toNoteEvents (notes));

        // The comparison goes element by element, so both lists must be in roll order. When they
        // match, returning here leaves the gesture's unpublished edits on screen.
        if (fresh == gestureBaseNotes)
            return;

        // Copied before the list is moved away below. The same refresh arriving again then stops
        // at the comparison above.
        gestureBaseNotes = fresh;
        rebaseGesture (std::move (fresh));
    }

    void Sub808PianoRollComponent::rebaseGesture (std::vector<NoteEvent> fresh)
    {
        model.replaceNotes (std::move (fresh));
        const auto dragged = lastDragPoint != dragStartPoint;

        switch (dragMode)
        {
            case DragMode::Move:
            case DragMode::Resize:
            case DragMode::Velocity:
            {
                // replaceNotes leaves the anchor alone, so this is still an index into the old
                // list and can be compared with origin.index.
                const auto oldAnchor = model.getAnchorIndex();
                // Shared by the whole loop so that two identical notes are matched to two
                // different indices, not both to the first.
                std::vector<bool> taken;
                std::vector<Sub808EditModel::Origin> kept;
                std::vector<int> selection;
                auto anchor = -1;

                for (auto origin : dragOrigins)
                {
                    const auto index = model.findNote (origin.note, origin.index, taken);

                    // A note that the fresh list no longer holds drops out of the gesture; if it
                    // was the anchor, the anchor stays -1.
                    if (index < 0)
                        continue;

                    if (origin.index == oldAnchor)
                        anchor = index;

                    // Only the index is renewed. The start values stay, since the drag applies its
                    // whole distance to them.
                    origin.index = index;
                    kept.push_back (origin);
                    selection.push_back (index);
                }

                dragOrigins = std::move (kept);
                model.setSelection (std::move (selection), anchor);

                // The fresh notes lie at their undragged places, so the full drag is applied
                // again, after the renewed origins and selection are set.
                if (dragged)
                    applyDrag (lastDragPoint, lastDragAlt);
                break;
            }

            case DragMode::Paint:
            case DragMode::Erase:
                // The fresh list lacks what the stroke has done so far, as strokes are not
                // published while they run.
                model.replayStrokes();
                break;

            case DragMode::Marquee:
            {
                std::vector<bool> taken;
                std::vector<int> base;

                // No index is stored with these values, hence the hint of -1. Notes that are gone
                // leave the base selection.
                for (const auto& value : marqueeBaseValues)
                    if (const auto index = model.findNote (value, -1, taken); index >= 0)
                        base.push_back (index);

                marqueeBaseSelection = std::move (base);
                dragMarquee (lastDragPoint);
                break;
            }

            case DragMode::None:
                break;
        }

        repaint();
    }

    void Sub808PianoRollComponent::setTool (EditorTool newTool)
    {
        // Choosing the current tool again must not end a running gesture.
        if (newTool == tool)
            return;

        tool = newTool;

        // A gesture cut short by a tool change keeps what it did and reports it, as a release would,
        // so the roll never shows notes the project does not have.
        endGesture();
    }

    void Sub808PianoRollComponent::setPixelsPerStep (float pixels)
    {
        // Out-of-range zoom is clamped, not refused: 4 becomes 8 and 200 becomes 160.
        pixelsPerStep = juce::jlimit (minPixelsPerStep, maxPixelsPerStep, pixels);
        repaint();
    }

    void Sub808PianoRollComponent::setKickGuideTicks (std::vector<Sub808GuideHit> hits)
    {
        guideHits = std::move (hits);
        repaint();
    }

    void Sub808PianoRollComponent::refreshHoverState()
    {
        setTooltip ({});
        updateCursor();
        repaint();
    }

    // Built anew on each call from the current zoom, width and bar count, so there is no cached
    // layout to invalidate.
    Sub808RollGeometry Sub808PianoRollComponent::geometry() const noexcept
    {
        Sub808RollGeometry geo;
        geo.pixelsPerStep = pixelsPerStep;
        geo.rowHeight = rowHeight;
        geo.width = getWidth();
        geo.bars = model.getBars();
        return geo;
    }

    //==============================================================================
    int Sub808PianoRollComponent::hitTestNote (juce::Point<int> point) const
    {
        const auto geo = geometry();
        const auto& notes = model.getNotes();

        // Runs backwards so that the later of two overlapping notes wins. The size is cast before
        // subtracting: an empty list starts at -1 and skips the loop, where an unsigned size would
        // wrap around.
        for (auto i = static_cast<int> (notes.size()) - 1; i >= 0; --i)
            if (geo.noteBounds (notes[static_cast<size_t> (i)]).expanded (noteHitSlop).contains (point))
                return i;

        return -1;
    }

    int Sub808PianoRollComponent::hitTestVelocityBar (juce::Point<int> point) const
    {
        const auto geo = geometry();
        const auto& notes = model.getNotes();

        for (auto i = static_cast<int> (notes.size()) - 1; i >= 0; --i)
            if (geo.velocityBarBounds (notes[static_cast<size_t> (i)]).expanded (2, 1).contains (point))
                return i;

        return -1;
    }

    bool Sub808PianoRollComponent::isVelocityEditHeld() const
    {
        return platform::isKeyBindingHeld (mouseBindings.velocityEditKey);
    }

    bool Sub808PianoRollComponent::isVelocityViewOn() const
    {
        return dragMode == DragMode::Velocity || velocityRamp || isVelocityEditHeld();
    }

    void Sub808PianoRollComponent::updateCursor()
    {
        // The resize cursor goes before the tool's own, both during a resize and while hovering
        // over a note's edge.
        if (dragMode == DragMode::Resize || hoverPart == HoverPart::LeftEdge || hoverPart == HoverPart::RightEdge)
        {
            setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
            return;
        }

        // A right-button erase shows the eraser without changing the chosen tool.
        const auto shown = (dragMode == DragMode::Erase && rightButtonErase) ? EditorTool::Erase : tool;

        // The drawn cursors are shared with the drum grid: 0 Pencil, 1 Brush, 2 Cut, 3 Erase.
        switch (shown)
        {
            case EditorTool::Pencil:
                setMouseCursor (GridEditorComponent::makeToolCursor (0));
                break;
            case EditorTool::Brush:
                setMouseCursor (GridEditorComponent::makeToolCursor (1));
                break;
            case EditorTool::Cut:
                setMouseCursor (GridEditorComponent::makeToolCursor (2));
                break;
            case EditorTool::Erase:
                setMouseCursor (GridEditorComponent::makeToolCursor (3));
                break;
            case EditorTool::Select:
            default:
                setMouseCursor (juce::MouseCursor::CrosshairCursor);
                break;
        }
    }

    void Sub808PianoRollComponent::presentMenu (juce::PopupMenu menu, std::optional<juce::Rectangle<int>> targetArea, std::function<void (int)> onResult)
    {
        auto options = juce::PopupMenu::Options().withTargetComponent (this);
        // Must follow withTargetComponent, which sets the target to the whole component; this
        // narrows it to the given area, converted from local to screen coordinates, or to the
        // mouse.
        options = targetArea.has_value() ? options.withTargetScreenArea (localAreaToGlobal (*targetArea)) : options.withMousePosition();
        // Returns at once; the choice reaches onResult later, so callers must continue their work
        // there.
        menu.showMenuAsync (options, std::move (onResult));
    }
} // namespace dsg
