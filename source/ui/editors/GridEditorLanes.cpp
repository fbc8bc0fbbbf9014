/*
 * Decides which lanes the grid shows, in what order and at what height, and derives row lookups,
 * note rectangles and hit tests from that. Row questions go through rows(), which builds a table
 * of lane ids, tops and heights on demand and keeps it until invalidateRows() marks it stale. It
 * doesn't compare its inputs, so a change to lane order, slots, lane height or profile needs an
 * invalidation. Pinned, muted and collapsed lanes are sets of ids, with one optional focused lane
 * beside them. Pin and collapse changes end in laneViewChanged(), while mute and focus changes
 * redraw without touching the rows.
 */
#include "ui/editors/GridEditorComponent.h"

#include "model/RuntimeLaneLayout.h"
#include "ui/editors/GridSnap.h"

#include <cmath>

// The grid's lane rows, note geometry and hit tests, and its lane view state.
namespace dsg
{
    namespace
    {
        constexpr int hitSlopPixels = 3; // notes are hit this far outside their bounds

        bool containsId (const std::vector<juce::String>& ids, const juce::String& id)
        {
            return std::find (ids.begin(), ids.end(), id) != ids.end();
        }
    } // namespace

    //==============================================================================
    std::vector<juce::String> GridEditorComponent::getVisibleLaneIds() const
    {
        std::vector<juce::String> ids;
        const auto& layout = project.runtimeLaneProfile;

        // Keeps the first occurrence of an id and drops lanes that are hidden or have no profile
        // entry, so the order of the passes below decides the order of the lanes.
        const auto take = [&] (const juce::String& id)
        {
            const auto* entry = layout.findLane (id);

            if (entry != nullptr && entry->isVisibleInEditor && ! containsId (ids, id))
                ids.push_back (id);
        };

        // The component's own order wins, then the project's, then the profile's for lanes neither
        // one lists. With B here, A and B in the project order and A, B, C in the profile, the
        // result is B, A, C.
        for (const auto& id : laneOrder)
            take (id);

        for (const auto& id : project.runtimeLaneOrder)
            take (id);

        for (const auto& entry : layout.lanes)
            take (entry.laneId);

        ids.erase (std::remove_if (ids.begin(), ids.end(), [this] (const juce::String& id)
                                   { return ! isLaneEditable (id); }),
                   ids.end());
        return ids;
    }

    // The reference points at the cached member, and the next rebuild replaces its contents. Don't
    // hold it, or an id list taken from it, across an invalidation.
    const GridEditorComponent::RowLayout& GridEditorComponent::rows() const
    {
        if (rowLayout.valid)
            return rowLayout;

        RowLayout layout;
        const auto visible = getVisibleLaneIds();
        auto y = rulerHeight;

        // Places a row at the current y but leaves y alone, because the two modes below advance it
        // by different amounts.
        const auto addRow = [&] (const juce::String& id)
        {
            layout.laneIds.push_back (id);
            layout.tops.push_back (y);
            layout.heights.push_back (getLaneRowHeight (id));
        };

        if (rowSlots.empty())
        {
            // Pinned lanes first, each row as high as it is.
            for (const auto pinned : { true, false })
            {
                // Two passes over the same list keep the relative order within each group: A, B, C
                // with only B pinned becomes B, A, C.
                for (const auto& id : visible)
                {
                    if (isLanePinned (id) == pinned)
                    {
                        addRow (id);
                        y += layout.heights.back();
                    }
                }
            }
        }
        else
        {
            // One lane height per slot, whether the grid shows its lane or not; a collapsed row keeps
            // its short height at the top of its slot. Shown lanes without a slot follow the slots.
            std::vector<juce::String> slotted;

            // An id seen before takes no second slot. A hidden lane gets no row but still uses up
            // its height: with slots A, X, B, X hidden and a lane height of 30, B starts 60 below
            // A and leaves a gap of 30.
            const auto takeSlot = [&] (const juce::String& id)
            {
                if (containsId (slotted, id))
                    return;

                slotted.push_back (id);

                if (containsId (visible, id))
                    addRow (id);

                y += laneHeight;
            };

            for (const auto& id : rowSlots)
                takeSlot (id);

            for (const auto& id : visible)
                takeSlot (id);
        }

        // In slot mode this is the end of the last slot, which can lie below the last row when
        // that lane is hidden or collapsed.
        layout.bottom = y;
        layout.valid = true;
        rowLayout = std::move (layout);
        return rowLayout;
    }

    void GridEditorComponent::invalidateRows()
    {
        rowLayout.valid = false;
    }

    // The rows are invalidated before the callback runs, so a listener that asks for row positions
    // gets the new layout.
    void GridEditorComponent::laneViewChanged()
    {
        invalidateRows();
        markBackgroundDirty();
        repaint();

        if (onLaneViewChanged)
            onLaneViewChanged();
    }

    void GridEditorComponent::markBackgroundDirty()
    {
        backgroundDirty = true;
    }

    const std::vector<juce::String>& GridEditorComponent::getDisplayLaneIds() const
    {
        return rows().laneIds;
    }

    int GridEditorComponent::getLaneRowHeight (const juce::String& laneId) const
    {
        // A third of the lane height, held between 10 and 16: a height of 24 gives 10, 36 gives 12
        // and 60 gives 16.
        if (isLaneCollapsed (laneId))
            return juce::jlimit (10, 16, laneHeight / 3);

        return laneHeight;
    }

    juce::Rectangle<int> GridEditorComponent::getLaneRowBounds (int row) const
    {
        const auto& layout = rows();

        // An index out of range, including the -1 of a failed lookup, gives an empty rectangle,
        // which noteBoundsInRow() turns into no bounds.
        if (row < 0 || row >= static_cast<int> (layout.laneIds.size()))
            return {};

        return { 0, layout.tops[static_cast<size_t> (row)], getWidth(), layout.heights[static_cast<size_t> (row)] };
    }

    int GridEditorComponent::getLaneRowAtY (int y) const
    {
        if (y < rulerHeight)
            return -1;

        const auto& layout = rows();

        // Tops only grow, so the first row that ends below y settles it. With rows at 20 to 50 and
        // 80 to 110, y = 60 passes the first, lies above the second and gives -1.
        for (size_t i = 0; i < layout.laneIds.size(); ++i)
            if (y < layout.tops[i] + layout.heights[i])
                return y >= layout.tops[i] ? static_cast<int> (i) : -1; // above it: an empty slot

        return -1;
    }

    // Like getLaneRowAtY(), except that a y at or past the bottom of the layout maps to the last
    // row. The ruler and empty slots still give -1, and so does a grid without rows, since its
    // size minus one is -1.
    int GridEditorComponent::getStrokeRowAtY (int y) const
    {
        const auto row = getLaneRowAtY (y);
        const auto& layout = rows();

        if (row < 0 && y >= layout.bottom)
            return static_cast<int> (layout.laneIds.size()) - 1;

        return row;
    }

    juce::String GridEditorComponent::getLaneIdAtRow (int row) const
    {
        const auto& ids = getDisplayLaneIds();

        if (row < 0 || row >= static_cast<int> (ids.size()))
            return {};

        return ids[static_cast<size_t> (row)];
    }

    juce::String GridEditorComponent::getLaneIdAtY (int y) const
    {
        return getLaneIdAtRow (getLaneRowAtY (y));
    }

    int GridEditorComponent::getLaneRowIndex (const juce::String& laneId) const
    {
        const auto& ids = getDisplayLaneIds();
        const auto found = std::find (ids.begin(), ids.end(), laneId);
        return found == ids.end() ? -1 : static_cast<int> (found - ids.begin());
    }

    // A lane without a profile entry counts as editable here, while isLaneShown() also demands an
    // entry. Callers that need a visible lane must use that one.
    bool GridEditorComponent::isLaneEditable (const juce::String& laneId) const
    {
        const auto* entry = project.runtimeLaneProfile.findLane (laneId);
        return entry == nullptr || entry->capabilities.editorKind == LaneEditorKind::DrumGrid;
    }

    bool GridEditorComponent::isLaneShown (const juce::String& laneId) const
    {
        const auto* entry = project.runtimeLaneProfile.findLane (laneId);
        return entry != nullptr && entry->isVisibleInEditor && isLaneEditable (laneId);
    }

    // Falls back to the top displayed lane when the id is empty or not shown, and to an empty
    // string when there are no rows.
    juce::String GridEditorComponent::resolveLaneId (const juce::String& laneId) const
    {
        if (laneId.isNotEmpty() && isLaneShown (laneId))
            return laneId;

        const auto& ids = getDisplayLaneIds();
        return ids.empty() ? juce::String() : ids.front();
    }

    // The track type is checked first, then lower-cased text, so a lane with no type still counts
    // if its name contains "ghost". applyAutoCollapse() collapses whatever matches, so a wider
    // match here folds more lanes.
    bool GridEditorComponent::isHelperLane (const juce::String& laneId) const
    {
        const auto* entry = project.runtimeLaneProfile.findLane (laneId);

        if (entry == nullptr)
            return false;

        if (entry->runtimeTrackType.has_value())
        {
            const auto type = *entry->runtimeTrackType;
            if (type == LaneType::ClapGhost || type == LaneType::GhostKick || type == LaneType::HatFX)
                return true;
        }

        const auto id = entry->laneId.toLowerCase();
        const auto name = entry->laneName.toLowerCase();
        const auto group = entry->groupName.toLowerCase();

        return id.contains ("ghost") || id.contains ("hatfx") || name.contains ("ghost") || name.contains ("helper")
               || name.contains ("hatfx") || group.contains ("helper");
    }

    juce::Colour GridEditorComponent::getLaneTint (const juce::String& laneId) const
    {
        // The first byte of each colour is its alpha. The tints stay between 0x12 and 0x1a, about
        // 7 to 10 percent, so they only shade what lies beneath.
        if (! groupTint)
            return juce::Colours::transparentBlack;

        const auto* entry = project.runtimeLaneProfile.findLane (laneId);

        if (entry == nullptr || ! entry->runtimeTrackType.has_value())
            return juce::Colour (0x12849cc4);

        switch (*entry->runtimeTrackType)
        {
            case LaneType::HiHat:
            case LaneType::OpenHat:
            case LaneType::HatFX:
                return juce::Colour (0x1868ceff);
            case LaneType::Snare:
            case LaneType::ClapGhost:
                return juce::Colour (0x16ffb27c);
            case LaneType::Kick:
            case LaneType::GhostKick:
            case LaneType::Sub808:
                return juce::Colour (0x1aff8460);
            case LaneType::Ride:
            case LaneType::Cymbal:
                return juce::Colour (0x168abcff);
            case LaneType::Perc:
                return juce::Colour (0x1680dcb0);
            default:
                return juce::Colour (0x12849cc4);
        }
    }

    //==============================================================================
    const NoteEvent* GridEditorComponent::noteFor (const NoteRef& ref) const
    {
        // A reference is a lane id plus an index, and only the range is checked: after an insert
        // or erase the same reference may name another note. The pointer leads into the track's
        // vector and is good only until that vector changes.
        if (const auto* track = project.findTrackForLane (ref.laneId))
            if (ref.noteIndex >= 0 && ref.noteIndex < static_cast<int> (track->notes.size()))
                return &track->notes[static_cast<size_t> (ref.noteIndex)];

        return nullptr;
    }

    bool GridEditorComponent::isUsable (const NoteRef& ref) const
    {
        return noteFor (ref) != nullptr;
    }

    std::optional<juce::Rectangle<int>> GridEditorComponent::noteBoundsInRow (const NoteEvent& note, juce::Rectangle<int> row) const
    {
        if (row.isEmpty())
            return std::nullopt;

        const auto p = pixelsPerStep;
        // The offset is held just short of one step either way. At 20 pixels per step, half a step
        // moves the note 10 pixels, and two steps are cut to 19.6.
        const auto microPixels = juce::jlimit (-0.98f * p, 0.98f * p, static_cast<float> (note.microOffset) / ticksPerStep * p);
        // Floor rounds towards the left for negative positions too, where a plain cast would round
        // towards zero: -4.5 becomes -5, not -4. The added pixel keeps the note off the left edge
        // of its step.
        const auto x = static_cast<int> (std::floor (static_cast<float> (note.step) * p + microPixels + 1.0f));
        const auto h = row.getHeight();
        const auto y = row.getY() + (h > 14 ? 2 : 1);

        const auto unitTicks = snapMode == snapmodes::micro ? getGridLineTicks() : getSnapTicks();
        // The grid unit rounded up to whole steps. A note of that length is drawn as wide as the
        // unit itself, others by their own length. With a half-step unit at 20 pixels per step, a
        // one-step note is 10 - 1 - 2 = 7 pixels wide and a two-step note 38.
        const auto defaultLength = std::max (1, (unitTicks + ticksPerStep - 1) / ticksPerStep);
        const auto width = std::max (1, note.length) == defaultLength
                               ? std::max (static_cast<float> (unitTicks) / ticksPerStep * p - 1.0f, 2.0f) - 2.0f
                               : static_cast<float> (note.length) * p - 2.0f;
        // Matches the vertical inset above: a row of 30 holds a note 26 high, 2 pixels down, and a
        // row of 10 one 8 high, 1 pixel down.
        const auto height = h > 14 ? std::max (6, h - 4) : std::max (5, h - 2);

        return juce::Rectangle<int> (x, y, static_cast<int> (std::ceil (std::max (width, 2.0f))), height);
    }

    std::optional<juce::Rectangle<int>> GridEditorComponent::getNoteBounds (const NoteRef& ref) const
    {
        const auto* note = noteFor (ref);

        if (note == nullptr)
            return std::nullopt;

        return noteBoundsInRow (*note, getLaneRowBounds (getLaneRowIndex (ref.laneId)));
    }

    std::optional<NoteRef> GridEditorComponent::hitTestNoteInLane (juce::Point<int> point, const juce::String& laneId) const
    {
        const auto row = getLaneRowIndex (laneId);

        if (row < 0 || ! isLaneEditable (laneId))
            return std::nullopt;

        const auto* track = project.findTrackForLane (laneId);

        if (track == nullptr)
            return std::nullopt;

        const auto rowBounds = getLaneRowBounds (row);

        // The lowest index wins where notes or their margins overlap, not the nearest note.
        for (size_t i = 0; i < track->notes.size(); ++i)
            if (const auto bounds = noteBoundsInRow (track->notes[i], rowBounds))
                if (bounds->expanded (hitSlopPixels).contains (point))
                    return NoteRef { laneId, static_cast<int> (i) };

        return std::nullopt;
    }

    // Rows are tried from the top without first checking which one contains the point. The margin
    // can reach into the next row, so near a border the upper lane's note wins.
    std::optional<NoteRef> GridEditorComponent::hitTestNote (juce::Point<int> point) const
    {
        for (const auto& laneId : getDisplayLaneIds())
            if (auto hit = hitTestNoteInLane (point, laneId))
                return hit;

        return std::nullopt;
    }

    // Works on ticks alone, so the lane needs no displayed row. The end tick is excluded, so where
    // one note ends and the next begins, the later one is found.
    std::optional<NoteRef> GridEditorComponent::findNoteAtTick (const juce::String& laneId, int tick) const
    {
        if (! isLaneEditable (laneId))
            return std::nullopt;

        const auto* track = project.findTrackForLane (laneId);

        if (track == nullptr)
            return std::nullopt;

        for (size_t i = 0; i < track->notes.size(); ++i)
        {
            const auto& note = track->notes[i];
            if (gridsnap::noteStartTick (note) <= tick && tick < getNoteEndTick (note))
                return NoteRef { laneId, static_cast<int> (i) };
        }

        return std::nullopt;
    }

    void GridEditorComponent::notifyLaneChanged (const juce::String& laneId)
    {
        if (! onLaneNotesChanged)
            return;

        if (const auto* track = project.findTrackForLane (laneId))
            onLaneNotesChanged (laneId, track->notes);
    }

    //==============================================================================
    namespace
    {
        // Adds (true), removes (false) or toggles (nothing) the id; true when the set changed.
        bool applyMembership (std::set<juce::String>& set, const juce::String& id, std::optional<bool> member)
        {
            const auto isMember = set.count (id) > 0;
            const auto wanted = member.value_or (! isMember);

            // Reporting no change lets the setters skip the redraw and the callback.
            if (wanted == isMember)
                return false;

            if (wanted)
                set.insert (id);
            else
                set.erase (id);

            return true;
        }
    } // namespace

    bool GridEditorComponent::setLanePinned (const juce::String& laneId, std::optional<bool> pinned)
    {
        // applyMembership() must stay last in this test, because it alters the set and may only
        // run once the lane has been accepted.
        if (laneId.isEmpty() || ! isLaneShown (laneId) || ! applyMembership (pinnedLanes, laneId, pinned))
            return false;

        laneViewChanged();
        return true;
    }

    bool GridEditorComponent::setLaneEditorMuted (const juce::String& laneId, std::optional<bool> muted)
    {
        if (laneId.isEmpty() || ! isLaneShown (laneId) || ! applyMembership (editorMutedLanes, laneId, muted))
            return false;

        // Muting moves no row, so the row table stays valid and onLaneViewChanged isn't called.
        markBackgroundDirty();
        repaint();
        return true;
    }

    bool GridEditorComponent::setLaneCollapsed (const juce::String& laneId, std::optional<bool> collapsed)
    {
        // Unlike pinning and muting, this accepts a lane that isn't shown. pruneLaneViewState()
        // later drops such an id.
        if (laneId.isEmpty() || ! applyMembership (collapsedLanes, laneId, collapsed))
            return false;

        laneViewChanged();
        return true;
    }

    // Passing nothing clears the focus. An unknown or hidden lane is refused and leaves the
    // current focus in place.
    bool GridEditorComponent::setFocusedLane (std::optional<juce::String> laneId)
    {
        if (laneId.has_value() && (laneId->isEmpty() || ! isLaneShown (*laneId)))
            return false;

        if (laneId == focusedLane)
            return false;

        focusedLane = std::move (laneId);
        markBackgroundDirty();
        repaint();
        return true;
    }

    void GridEditorComponent::clearPinnedLanes()
    {
        if (pinnedLanes.empty())
            return;

        pinnedLanes.clear();
        laneViewChanged();
    }

    void GridEditorComponent::clearEditorMutes()
    {
        if (editorMutedLanes.empty())
            return;

        editorMutedLanes.clear();
        markBackgroundDirty();
        repaint();
    }

    void GridEditorComponent::expandAllLanes()
    {
        if (collapsedLanes.empty())
            return;

        collapsedLanes.clear();
        laneViewChanged();
    }

    bool GridEditorComponent::applyAutoCollapse()
    {
        auto changed = false;

        // Lanes already collapsed don't count as changes, so a second call in a row returns false.
        // The view update comes once, after the loop, however many lanes were folded. A helper
        // lane expanded in between is collapsed again.
        for (const auto& laneId : std::vector<juce::String> (getDisplayLaneIds()))
            if (isHelperLane (laneId) && collapsedLanes.insert (laneId).second)
                changed = true;

        if (changed)
            laneViewChanged();

        return changed;
    }

    void GridEditorComponent::pruneLaneViewState()
    {
        // Asks for the visible lanes afresh instead of reading the cached rows, which may predate
        // the change that made pruning necessary.
        const auto visible = getVisibleLaneIds();
        auto changed = false;

        for (auto* set : { &pinnedLanes, &editorMutedLanes, &collapsedLanes })
        {
            for (auto it = set->begin(); it != set->end();)
            {
                if (containsId (visible, *it))
                {
                    ++it;
                    continue;
                }

                // Erasing invalidates the iterator, so the loop goes on from the one erase()
                // returns.
                it = set->erase (it);
                changed = true;
            }
        }

        if (focusedLane.has_value() && ! containsId (visible, *focusedLane))
        {
            focusedLane.reset();
            changed = true;
        }

        // Only marks the rows and background as stale. Repainting and telling listeners are left
        // to the caller.
        if (changed)
        {
            invalidateRows();
            markBackgroundDirty();
        }
    }

} // namespace dsg
