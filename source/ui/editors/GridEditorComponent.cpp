/*
 * Keeps the grid's view state (zoom, lane height, tool, loop, playhead, current lane) and its own
 * copy of the project, and converts between pixels and ticks. The setters store a value, drop the
 * cached rows or background that depended on it, and ask for a repaint. A fresh project copy goes
 * through setProject, which finds the held notes again by value and then applies a running gesture
 * to the new copy. Row invalidation comes before lane ids are resolved, because the cached layout
 * belongs to the old lanes. Selection, loop and current lane end up in one region state that
 * updateRegionState rebuilds and sends to the owner.
 */
#include "ui/editors/GridEditorComponent.h"

#include "model/RuntimeLaneLayout.h"
#include "platform/KeyState.h"
#include "ui/editors/GridSnap.h"

#include <cmath>

namespace dsg
{
    namespace
    {
        constexpr float minPixelsPerStep = 4.0f;
        constexpr float maxPixelsPerStep = 160.0f;
        constexpr int minLaneHeight = 22;
        constexpr int maxLaneHeight = 80;
        // The three preset heights lie within the limits above and in separate bands of
        // setLaneHeight, so 24, 30 and 42 map back to densities 0, 1 and 2.
        constexpr int compactLaneHeight = 24;
        constexpr int normalLaneHeight = 30;
        constexpr int largeLaneHeight = 42;
    } // namespace

    GridEditorComponent::GridEditorComponent()
        : project (makeDefaultPatternProject())
    {
        setWantsKeyboardFocus (false);
        // An opaque component gets nothing painted behind it, so paint has to cover the whole
        // area.
        setOpaque (true);
    }

    GridEditorComponent::~GridEditorComponent() = default;

    //==============================================================================
    void GridEditorComponent::setProject (const PatternProject& newProject)
    {
        // The selection, the anchor and the hovered note are found again by value in the new copy:
        // its note order may differ from this one's (the processor sorts by step and pitch).
        const auto held = captureHeldNotes();
        // The marquee's base refs are indices into the old copy, so their values must be read
        // before the project is replaced.
        const auto marqueeValues = gridedit::captureNoteValues (project, marqueeBaseSelection);

        project = newProject;
        invalidateRows();
        pruneLaneViewState();
        currentLaneId = resolveLaneId (currentLaneId);
        cursorStep = std::max (0, project.previewStartStep);
        cursorTick = cursorStep * ticksPerStep;

        // The old indices go along as hints next to the values.
        setSelection (gridedit::findNotesByValue (project, held.selection, false, &held.selectionHints));
        anchorNote = findHeldNote (held.anchor);
        hoverNote = findHeldNote (held.hover);
        marqueeBaseSelection = gridedit::findNotesByValue (project, marqueeValues);

        // Comes after the refs above were found again, since a stroke remaps the selection and a
        // marquee starts from its base selection.
        if (dragMode != GridDragMode::None)
            rebaseGesture();

        pruneSelection();
        publishSnapStatus();
        repaint();
    }

    // Brings the running gesture onto the copy that setProject just stored. Note edits are applied
    // again from their snapshot, strokes are replayed edit by edit, and a marquee is evaluated
    // again; panning and cutting have nothing to redo here.
    void GridEditorComponent::rebaseGesture()
    {
        switch (dragMode)
        {
            case GridDragMode::Move:
            case GridDragMode::Resize:
            case GridDragMode::Velocity:
            case GridDragMode::MicroTiming:
            {
                // The new copy holds the notes as they were before the gesture (nothing is committed
                // until the release): find the snapshot's notes there and apply the gesture again.
                std::vector<gridedit::NoteValue> values;
                std::vector<int> hints;
                for (const auto& entry : gestureSnapshot)
                {
                    values.push_back ({ entry.ref.laneId, entry.note });
                    hints.push_back (entry.ref.noteIndex);
                }

                // The result runs parallel to the snapshot: matches[i] belongs to
                // gestureSnapshot[i], and is empty when that note is not in the new copy.
                const auto matches = gridedit::matchNotesByValue (project, values, false, &hints);
                std::vector<GestureNoteSnapshot> rebased;
                std::vector<NoteRef> refs;

                for (size_t i = 0; i < matches.size(); ++i)
                {
                    if (! matches[i].has_value())
                        continue;

                    // Only the ref changes; the entry keeps the note values from before the
                    // gesture, which the deltas are measured from. Unmatched notes drop out of the
                    // gesture.
                    auto entry = gestureSnapshot[i];
                    entry.ref = *matches[i];
                    rebased.push_back (entry);
                    refs.push_back (entry.ref);
                }

                gestureSnapshot = std::move (rebased);
                setSelection (refs);
                // The first note that was found becomes the anchor, or there is none if the whole
                // snapshot is gone.
                anchorNote = refs.empty() ? std::nullopt : std::optional<NoteRef> (refs.front());

                // The last values are totals since the gesture began, not increments, so one
                // application restores the picture. Velocity is an absolute value, hence the
                // gestureChanged test: without it, a press that has not changed anything yet would
                // overwrite the notes' velocities.
                if (dragMode == GridDragMode::Move && moveApplied)
                    moveSelection (lastMoveDeltas.x, lastMoveRowDelta, lastMoveDeltas.y, &strokeChangedLanes, true);
                else if (dragMode == GridDragMode::Resize)
                    gridedit::resizeNotes (project, gestureSnapshot, lastGestureValue, resizeFromLeft);
                else if (dragMode == GridDragMode::Velocity && gestureChanged)
                    setSelectedVelocity (lastGestureValue);
                else if (dragMode == GridDragMode::MicroTiming)
                    applyMicroOffsetDelta (lastGestureValue);
                break;
            }

            case GridDragMode::PaintStroke:
            case GridDragMode::LanePaint:
            case GridDragMode::EraseStroke:
                // Inserting and erasing shift the note indices, so the replay runs inside the
                // remapping that finds the selected notes again.
                remapSelectionAfter ([this]
                                     { replayStroke(); });
                break;

            case GridDragMode::Marquee:
                commitMarqueeSelection();
                break;

            case GridDragMode::None:
            case GridDragMode::Pan:
            case GridDragMode::Cut:
                break;
        }
    }

    // Repeats the stroke's edits in their original order, which matters when a stroke touches the
    // same place twice. Edits for a lane that no longer has a track are skipped.
    void GridEditorComponent::replayStroke()
    {
        for (const auto& edit : strokeEdits)
        {
            auto* track = project.findTrackForLane (edit.laneId);

            if (track == nullptr)
                continue;

            auto& notes = track->notes;

            if (! edit.inserted)
            {
                // Erases the first note equal in value, as an index from the old copy could point
                // at another note. If it is already gone, nothing happens.
                const auto found = std::find (notes.begin(), notes.end(), edit.note);

                if (found != notes.end())
                    notes.erase (found);
            }
            else if (! hasNoteAtTick (edit.laneId, gridsnap::noteStartTick (edit.note)))
            {
                // Reached only when the lane has no note at that tick, so a copy that already
                // contains the painted note does not get it twice.
                notes.push_back (edit.note);
                gridedit::sortLaneNotes (notes);
            }
        }
    }

    void GridEditorComponent::setLaneOrder (std::vector<juce::String> order)
    {
        laneOrder = std::move (order);
        invalidateRows();
        pruneLaneViewState();
        currentLaneId = resolveLaneId (currentLaneId);
        updateRegionState();
        markBackgroundDirty();
        repaint();
    }

    void GridEditorComponent::setRowSlots (std::vector<juce::String> laneIds)
    {
        if (laneIds == rowSlots)
            return;

        rowSlots = std::move (laneIds);
        invalidateRows();
        markBackgroundDirty();
        repaint();
    }

    void GridEditorComponent::setSelectedLane (const juce::String& laneId)
    {
        // Resolved before comparing, so that an id which resolves to the current lane causes no
        // redraw. onLaneSelected is not called from here; the owner hears of the change through
        // the region state.
        const auto resolved = resolveLaneId (laneId);

        if (resolved == currentLaneId)
            return;

        currentLaneId = resolved;
        updateRegionState();
        markBackgroundDirty();
        repaint();
    }

    void GridEditorComponent::setSnapMode (SnapMode mode)
    {
        if (mode == snapMode)
            return;

        snapMode = mode;
        markBackgroundDirty();
        publishSnapStatus();
        repaint();
    }

    void GridEditorComponent::setPixelsPerStep (float pixels)
    {
        pixels = juce::jlimit (minPixelsPerStep, maxPixelsPerStep, pixels);

        if (std::abs (pixels - pixelsPerStep) < 0.001f)
            return;

        pixelsPerStep = pixels;
        markBackgroundDirty();
        // The snap text is computed from the zoom as well as the mode, so it is sent again after a
        // zoom.
        publishSnapStatus();
        repaint();
    }

    void GridEditorComponent::setLaneHeight (int height)
    {
        height = juce::jlimit (minLaneHeight, maxLaneHeight, height);

        if (height == laneHeight)
            return;

        laneHeight = height;
        // Density follows from the height: up to 26 is 0, 27 to 37 is 1, and 38 or more is 2.
        laneDensity = height <= 26 ? 0 : (height < 38 ? 1 : 2);
        invalidateRows();
        markBackgroundDirty();
        repaint();
    }

    void GridEditorComponent::setLaneDensity (LaneDensity density)
    {
        laneDensity = density;
        // A density other than 0 or 2 gets the normal height.
        laneHeight = density == 0 ? compactLaneHeight : (density == 2 ? largeLaneHeight : normalLaneHeight);
        laneViewChanged();
    }

    void GridEditorComponent::setTool (EditorTool newTool)
    {
        // Choosing the current tool again returns here and leaves a running gesture alone.
        if (newTool == tool)
            return;

        tool = newTool;

        // A gesture cut short by a tool change reports what it already changed, as a release would.
        notifyLanes (endGesture());
        updateToolCursor();
        repaint();
    }

    void GridEditorComponent::setMouseBindings (const GridMouseBindings& bindings)
    {
        mouseBindings = bindings;
    }

    void GridEditorComponent::setLoopRegion (std::optional<LoopRegion> region)
    {
        const auto current = getLoopRegion();

        if (current == region)
            return;

        loopEnabled = region.has_value();
        // Switching the loop off keeps the last range, so the region state still carries its ticks
        // with loopEnabled false.
        if (region.has_value())
            loopRegion = *region;

        updateRegionState();
        repaint();
    }

    // Moves the playhead and repaints just two narrow columns below the ruler, the old place and
    // the new one, which keeps playback cheap. At 20 pixels per step, step 2.5 gives x 50 and
    // repaints pixels 48 to 52. A negative step hides the playhead, so only the old column is
    // repainted.
    void GridEditorComponent::setPlayheadStep (float step)
    {
        const auto oldX = playheadX;
        playheadStep = step < 0.0f ? -1.0f : step;
        playheadX = step < 0.0f ? -1 : gridsnap::nearestInt (step * pixelsPerStep);

        const auto repaintColumn = [this] (int x)
        {
            repaint (x - 2, rulerHeight, 5, std::max (0, getHeight() - rulerHeight));
        };

        if (oldX >= 0)
            repaintColumn (oldX);

        if (playheadX >= 0)
            repaintColumn (playheadX);
    }

    int GridEditorComponent::getContentWidth() const
    {
        // Rounded up so that a fractional width does not cut off the last pixel column.
        return static_cast<int> (std::ceil (gridedit::patternBars (project) * stepsPerBar * pixelsPerStep));
    }

    int GridEditorComponent::getContentHeight() const
    {
        return rows().bottom;
    }

    //==============================================================================
    int GridEditorComponent::getSnapTicks() const noexcept { return gridsnap::snapTicks (snapMode, pixelsPerStep); }
    int GridEditorComponent::getGridLineTicks() const noexcept { return gridsnap::gridLineTicks (snapMode, pixelsPerStep); }
    int GridEditorComponent::getEditStepTicks() const noexcept { return gridsnap::editStepTicks (snapMode, pixelsPerStep); }
    int GridEditorComponent::getDefaultNoteLengthSteps() const noexcept { return gridsnap::defaultNoteLengthSteps (snapMode, pixelsPerStep); }
    int GridEditorComponent::getNoteEndTick (const NoteEvent& note) const noexcept { return gridsnap::effectiveEndTick (note, snapMode, pixelsPerStep); }
    int GridEditorComponent::getPatternTicks() const noexcept { return gridedit::patternTicks (project); }
    bool GridEditorComponent::isSnapEnabled() const noexcept { return snapMode != snapmodes::micro; }
    juce::String GridEditorComponent::getSnapLabel() const { return gridsnap::snapLabel (snapMode, pixelsPerStep); }
    juce::String GridEditorComponent::getSnapStatusText() const { return gridsnap::snapStatusText (snapMode, pixelsPerStep); }

    int GridEditorComponent::clampTick (int tick) const noexcept
    {
        // The last valid tick is one before the pattern's end, so the pattern must be at least one
        // tick long.
        return juce::jlimit (0, getPatternTicks() - 1, tick);
    }

    int GridEditorComponent::pixelToRawTick (int x) const noexcept
    {
        // Floor gives the tick that the pixel lies in: at 20 pixels per step, x 50 is two and a
        // half steps. The division is done in double and limited before the cast, because
        // converting an out-of-range value to int is undefined.
        const auto tick = std::floor (static_cast<double> (x) * ticksPerStep / std::max (pixelsPerStep, 1.0f));
        return clampTick (static_cast<int> (juce::jlimit (-1.0e9, 1.0e9, tick)));
    }

    int GridEditorComponent::pixelToTick (int x) const noexcept
    {
        const auto raw = pixelToRawTick (x);
        // Clamped a second time because rounding can move a tick near the end out of the pattern.
        return isSnapEnabled() ? clampTick (gridsnap::roundToMultiple (raw, getSnapTicks())) : raw;
    }

    int GridEditorComponent::roundTickToGrid (int tick) const noexcept
    {
        // Micro has no snap, so the visible grid lines serve as the raster there. The result is
        // not clamped; snapTick adds that. Both therefore round in Micro too, while pixelToTick
        // returns the raw tick.
        return gridsnap::roundToMultiple (tick, isSnapEnabled() ? getSnapTicks() : getGridLineTicks());
    }

    int GridEditorComponent::snapTick (int tick) const noexcept
    {
        return clampTick (roundTickToGrid (tick));
    }

    void GridEditorComponent::publishSnapStatus()
    {
        if (onStatusText)
            onStatusText (getSnapStatusText());
    }

    //==============================================================================
    void GridEditorComponent::updateRegionState()
    {
        currentLaneId = resolveLaneId (currentLaneId);

        // The limits start crossed over, so the first usable note sets both. Two notes covering
        // ticks 0 to 240 and 480 to 720 give a region from 0 to 720.
        auto minTick = std::numeric_limits<int>::max();
        auto maxTick = std::numeric_limits<int>::min();
        std::set<juce::String> lanes;

        for (const auto& ref : selection)
        {
            if (const auto* note = noteFor (ref))
            {
                minTick = std::min (minTick, gridsnap::noteStartTick (*note));
                maxTick = std::max (maxTick, getNoteEndTick (*note));
                lanes.insert (ref.laneId);
            }
        }

        EditorRegionState state;
        // A selection whose refs no longer lead to notes, or whose span is empty, counts as no
        // selection.
        state.hasSelection = ! lanes.empty() && minTick < maxTick;

        if (state.hasSelection)
        {
            state.selectionStartTick = minTick;
            state.selectionEndTick = maxTick;
        }

        state.loopStartTick = loopRegion.startTick;
        state.loopEndTick = loopRegion.endTick;
        state.loopEnabled = loopEnabled;
        state.cursorTick = cursorTick;

        // Goes through the displayed lanes rather than the set, so the ids come out in row order
        // instead of sorted by text, and lanes without a row are left out.
        for (const auto& laneId : getDisplayLaneIds())
            if (lanes.count (laneId) > 0)
                state.selectedLaneIds.push_back (laneId);

        // With no selected note, the current lane stands in as the selected one.
        if (lanes.empty() && currentLaneId.isNotEmpty())
            state.selectedLaneIds.push_back (currentLaneId);

        if (currentLaneId.isEmpty() && ! state.selectedLaneIds.empty())
            currentLaneId = state.selectedLaneIds.front();

        state.currentLaneId = currentLaneId;
        // Stored before the callback runs, so an owner that calls getRegionState from inside it
        // sees the same state. The callback fires on each call, even if nothing changed.
        regionState = std::move (state);

        if (onRegionStateChanged)
            onRegionStateChanged (regionState);
    }

    bool GridEditorComponent::isVelocityEditHeld() const
    {
        return platform::isKeyBindingHeld (mouseBindings.velocityEditKey);
    }

    bool GridEditorComponent::isStretchResizeHeld() const
    {
        return platform::isKeyBindingHeld (mouseBindings.stretchResizeKey)
               && platform::areModifiersHeld (mouseBindings.stretchResizeModifiers);
    }

    void GridEditorComponent::presentMenu (juce::PopupMenu menu, std::function<void (int)> onResult)
    {
        // Returns before a choice is made. The project copy may have been replaced by the time
        // onResult runs, so note refs taken beforehand may be out of date.
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition(), std::move (onResult));
    }
} // namespace dsg
