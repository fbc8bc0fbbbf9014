/*
 * Turns pointer positions into note edits: strokes that paint or erase, a marquee that becomes a
 * selection, and heights that become velocities. The stroke functions map two pointer positions to
 * grid coordinates and walk the line between them, so a fast drag leaves no gaps; paintAt or
 * eraseAt then handles each point. paintedCells and erasedCells remember what has been tried, and
 * strokeChangedLanes collects the lanes whose notes changed.
 */
#include "ui/editors/GridEditorComponent.h"

#include "ui/editors/GridSnap.h"

#include <cmath>

// The cells of paint and erase strokes, the marquee, and velocities set by the pointer's height.
namespace dsg
{
    namespace
    {
        // Calls the function for every cell of the straight line between two cells, both ends included.
        template <typename Visit>
        void walkLine (int x0, int y0, int x1, int y1, Visit&& visit)
        {
            // With dx never negative and dy never positive, one error term decides both axes, and
            // a step can be diagonal. From (0, 0) to (3, 1) the error starts at 2 and the visits
            // are (0, 0), (1, 0), (2, 1) and (3, 1).
            const auto dx = std::abs (x1 - x0);
            const auto dy = -std::abs (y1 - y0);
            const auto sx = x0 < x1 ? 1 : -1;
            const auto sy = y0 < y1 ? 1 : -1;
            auto error = dx + dy;

            for (;;)
            {
                visit (x0, y0);

                if (x0 == x1 && y0 == y1)
                    return;

                // Both tests below need the error from before either step, so it is doubled into a
                // copy first.
                const auto twice = 2 * error;

                if (twice >= dy)
                {
                    error += dy;
                    x0 += sx;
                }

                if (twice <= dx)
                {
                    error += dx;
                    y0 += sy;
                }
            }
        }
    } // namespace

    //==============================================================================
    int GridEditorComponent::cellKey (const juce::String& laneId, int tick) const
    {
        // The shift binds before the XOR, so tick 240 becomes 960 and is then mixed with the
        // lane's hash. The final mask clears the top bits, which keeps the key from being
        // negative.
        return ((tick & 0xfffff) << 2 ^ laneId.hashCode()) & 0x0fffffff;
    }

    bool GridEditorComponent::paintAt (const juce::String& laneId, int tick)
    {
        // The cell is recorded before the insert is tried, so a cell that refuses a note is not
        // tried again while its key stays in the set.
        if (! paintedCells.insert (cellKey (laneId, tick)).second)
            return false;

        if (! insertNoteAt (laneId, tick))
            return false;

        strokeChangedLanes.insert (laneId);
        return true;
    }

    bool GridEditorComponent::eraseAt (const juce::String& laneId, int tick)
    {
        if (! erasedCells.insert (cellKey (laneId, tick)).second || ! isLaneEditable (laneId))
            return false;

        const auto covering = findNoteAtTick (laneId, tick);
        return covering.has_value() && eraseNote (*covering);
    }

    bool GridEditorComponent::eraseNote (const NoteRef& ref)
    {
        const auto* note = noteFor (ref);

        if (note == nullptr)
            return false;

        // A copy is needed, since the erase below removes the element that note points to.
        const auto erasedNote = *note;
        auto erased = false;

        remapSelectionAfter ([&]
                             { erased = gridedit::eraseSelectedNotes (project, { ref }, nullptr); });

        if (! erased)
            return false;

        if (dragMode == GridDragMode::EraseStroke)
            strokeEdits.push_back ({ ref.laneId, erasedNote, false });

        pruneSelection();
        strokeChangedLanes.insert (ref.laneId);
        return true;
    }

    bool GridEditorComponent::strokeLine (juce::Point<int> from, juce::Point<int> to, bool erase, const std::optional<juce::String>& lockedLane)
    {
        const auto laneIds = getDisplayLaneIds();

        if (laneIds.empty())
            return false;

        // With a snap unit of 240 and 3840 pattern ticks, the last column is 3839 / 240 = 15. The
        // lower bound of 1 keeps the divisions valid.
        const auto unit = std::max (1, getSnapTicks());
        const auto lastColumn = (getPatternTicks() - 1) / unit;
        // jlimit needs a lower bound that is not above its upper one, so lowestY is held at the
        // ruler's height even when the component is very small.
        const auto lowestY = std::max (rulerHeight, getHeight() - 1);

        const auto rowFor = [&] (int y)
        {
            if (lockedLane.has_value())
                return getLaneRowIndex (*lockedLane);

            return getStrokeRowAtY (juce::jlimit (rulerHeight, lowestY, y));
        };

        const auto columnFor = [&] (int x)
        {
            return juce::jlimit (0, lastColumn, pixelToTick (std::max (0, x)) / unit);
        };

        const auto row0 = rowFor (from.y);
        const auto row1 = rowFor (to.y);

        if (row0 < 0 || row1 < 0)
            return false;

        auto changed = false;

        walkLine (columnFor (from.x), row0, columnFor (to.x), row1, [&] (int column, int row)
                  {
                      const auto& laneId = laneIds[static_cast<size_t> (row)];
                      const auto tick = clampTick (column * unit);
                      // The call stands left of the ||, so it still runs for the remaining cells
                      // after one has changed.
                      changed = (erase ? eraseAt (laneId, tick) : paintAt (laneId, tick)) || changed; });

        return changed;
    }

    bool GridEditorComponent::eraseAlongLine (juce::Point<int> from, juce::Point<int> to)
    {
        // Erasing follows the pointer pixel by pixel at its raw tick, so only the notes it passes over
        // go (a snapped tick can lie in the neighbouring note).
        const auto laneIds = getDisplayLaneIds();

        if (laneIds.empty())
            return false;

        const auto lowestY = std::max (rulerHeight, getHeight() - 1);
        const auto row0 = getStrokeRowAtY (juce::jlimit (rulerHeight, lowestY, from.y));
        const auto row1 = getStrokeRowAtY (juce::jlimit (rulerHeight, lowestY, to.y));

        if (row0 < 0 || row1 < 0)
            return false;

        auto changed = false;

        // x is walked in pixels but y in rows, so a change of row is spread over the pixels
        // between the two points.
        walkLine (std::max (0, from.x), row0, std::max (0, to.x), row1, [&] (int x, int row)
                  { changed = eraseAt (laneIds[static_cast<size_t> (row)], pixelToRawTick (x)) || changed; });

        return changed;
    }

    void GridEditorComponent::commitMarqueeSelection()
    {
        // An additive marquee starts from the earlier selection, and present keeps a note already
        // in it from being added twice.
        std::vector<NoteRef> refs = marqueeAdditive ? marqueeBaseSelection : std::vector<NoteRef> {};
        std::unordered_set<NoteRef, NoteRefHash> present (refs.begin(), refs.end());
        const auto& laneIds = getDisplayLaneIds();

        for (size_t row = 0; row < laneIds.size(); ++row)
        {
            const auto rowBounds = getLaneRowBounds (static_cast<int> (row));

            if (! rowBounds.intersects (marqueeRect))
                continue;

            if (const auto* track = project.findTrackForLane (laneIds[row]))
            {
                for (size_t i = 0; i < track->notes.size(); ++i)
                {
                    const auto bounds = noteBoundsInRow (track->notes[i], rowBounds);

                    if (bounds.has_value() && bounds->intersects (marqueeRect))
                    {
                        const NoteRef ref { laneIds[row], static_cast<int> (i) };
                        if (present.insert (ref).second)
                            refs.push_back (ref);
                    }
                }
            }
        }

        setSelection (std::move (refs));
        pruneSelection();
    }

    int GridEditorComponent::velocityFromY (int y, const juce::String& laneId) const
    {
        const auto row = getLaneRowIndex (laneId);

        if (row < 0)
            return 100;

        // The row's top pixel gives 127 and its bottom pixel 1. In a row 30 pixels high, 10 pixels
        // below the top is 1 - 10/29 = 0.655, which becomes 83.55 before rounding. Positions
        // outside the row are held at its edges.
        const auto bounds = getLaneRowBounds (row);
        const auto top = bounds.getY();
        const auto height = bounds.getHeight();
        const auto clamped = juce::jlimit (top, top + height - 1, y);
        const auto proportion = 1.0 - static_cast<double> (clamped - top) / std::max (height - 1, 1);
        return juce::jlimit (1, 127, gridsnap::nearestInt (proportion * 126.0 + 1.0));
    }

    bool GridEditorComponent::setSelectedVelocity (int velocity)
    {
        // The snapshot only names the notes here: its stored velocities are not read, and the
        // notes it names all get the same value.
        if (gestureSnapshot.empty())
            captureGestureSnapshot();

        velocity = juce::jlimit (1, 127, velocity);
        auto changed = false;

        for (const auto& entry : gestureSnapshot)
        {
            if (auto* note = const_cast<NoteEvent*> (noteFor (entry.ref)))
            {
                changed = changed || note->velocity != velocity;
                note->velocity = velocity;
            }
        }

        return changed;
    }
} // namespace dsg
