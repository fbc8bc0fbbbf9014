/*
 * Holds the editable note list of a pitched roll with its selection, clipboard, snap, scale guide
 * and lane settings, and applies edits to them. The owner's notes enter through setNotes and
 * edited lists leave through onNotesPublished, while onStateChanged asks for a refresh. Notes are
 * addressed by index, so the selection is remapped or cleared when a sort or removal moves them.
 * Commands such as paste or transpose publish at once through afterEdit; painting, erasing and
 * dragging change the list bit by bit and publish when finishGesture runs. Drags start from
 * captureOrigins and must not reorder the list before they end.
 */
#include "ui/editors/Sub808EditModel.h"

#include "ui/editors/GridNoteEdits.h"
#include "ui/editors/GridSnap.h"

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <numeric>

namespace dsg
{
    namespace
    {
        using Note = Sub808EditModel::PitchedNoteEvent;

        // The row index is the scale number and the entries are semitones above the key root.
        // isInScale bounds its row by guideScaleCount, so that count may not exceed the rows here.
        constexpr std::array<std::array<int, 7>, 4> scaleIntervals { {
            { 0, 2, 3, 5, 7, 8, 10 }, // Minor
            { 0, 2, 4, 5, 7, 9, 11 }, // Major
            { 0, 2, 3, 5, 7, 8, 11 }, // Harmonic minor
            { 0, 1, 3, 5, 7, 8, 10 } // Phrygian
        } };

        // Indexed by snapMode, in the order cycleSnap walks through. Entries are ticks, and
        // snapModeCount must not exceed the table's size.
        constexpr std::array<int, 5> snapTable { 1, 240, 480, 960, 80 }; // Free, 1/16, 1/8, 1/4, Triplet
        constexpr std::array<int, 7> rollDivisors { 2, 3, 4, 6, 8, 12, 16 };
        constexpr int scaleSearchRange = 12; // semitones either way
        constexpr int octaveSemitones = 12;

        // Whole steps that cover the ticks, at least one.
        int stepsCovering (int ticks) noexcept
        {
            // Adding one tick less than a step before dividing rounds up: 241 ticks give 480 / 240
            // = 2 steps, 240 give 1, and zero or less still gives 1.
            return std::max (1, (ticks + ticksPerStep - 1) / ticksPerStep);
        }

        int clampPitch (int pitch) noexcept
        {
            return juce::jlimit (Sub808EditModel::lowestPitch, Sub808EditModel::highestPitch, pitch);
        }

        int pitchClass (int pitch) noexcept
        {
            // The % operator keeps the sign of its left side, so 12 is added for negative values:
            // -1 gives (-1 + 12) % 12 = 11.
            return ((pitch % 12) + 12) % 12;
        }

        // The roll's note order: start step, then micro-offset, then pitch.
        bool rollOrderLess (const Note& a, const Note& b) noexcept
        {
            // Steps are compared before offsets, so this order can differ from the order of start
            // ticks: step 1 with offset 200 (tick 440) comes before step 2 with offset -60 (tick
            // 420).
            if (a.step != b.step)
                return a.step < b.step;
            if (a.microOffset != b.microOffset)
                return a.microOffset < b.microOffset;
            return a.pitch < b.pitch;
        }

        // The same note wherever its start is split between step and offset: the owner's copy may
        // place a start late in a step as an early start of the next one.
        bool isSameNote (const Note& a, const Note& b) noexcept
        {
            return a.pitch == b.pitch && Sub808EditModel::startTickOf (a) == Sub808EditModel::startTickOf (b)
                   && a.length == b.length && a.velocity == b.velocity && a.semanticRole == b.semanticRole
                   && a.isSlide == b.isSlide && a.isLegato == b.isLegato && a.glideToNext == b.glideToNext;
        }
    } // namespace

    //==============================================================================
    bool Sub808EditModel::setNotes (const std::vector<Sub808NoteEvent>& ownerNotes)
    {
        // The owner's copy comes back sorted its own way (by step and pitch): compare in the roll's
        // order, so its own published list is recognised and the selection survives the round trip.
        auto incoming = sortedInRollOrder (toNoteEvents (ownerNotes));

        if (incoming == notes)
            return false;

        notes = std::move (incoming);
        // The indices belong to the replaced list and could point at other notes now. The stroke
        // records are kept, so replayStrokes can put an unfinished stroke back on the new list.
        selectedIndices.clear();
        anchorIndex = -1;
        // Publishing here would send the owner the list it has just delivered, so the state
        // callback alone runs.
        changed();
        return true;
    }

    bool Sub808EditModel::setLaneSettings (const Sub808LaneSettings& settings)
    {
        const auto clamped = clampSub808LaneSettings (settings);

        if (clamped.mono == laneSettings.mono && clamped.cutItself == laneSettings.cutItself
            && clamped.glideTimeMs == laneSettings.glideTimeMs && clamped.overlapMode == laneSettings.overlapMode
            && clamped.scaleSnapPolicy == laneSettings.scaleSnapPolicy)
            return false;

        laneSettings = clamped;

        // After toggleScaleLock has run, the user's choice stands and the lane policy no longer
        // moves the lock.
        if (! lockChosenByUser)
            scaleLock = laneSettings.scaleSnapPolicy == ScaleSnapPolicy::ForceToScale;

        changed();
        return true;
    }

    bool Sub808EditModel::setLaneScale (int keyRoot, int scale)
    {
        keyRoot = juce::jlimit (0, keyCount - 1, keyRoot);
        scale = juce::jlimit (0, laneScaleCount - 1, scale);

        if (keyRoot == laneKeyRoot && scale == laneScale)
            return false;

        laneKeyRoot = keyRoot;
        laneScale = scale;

        // The guide follows the lane until chooseGuideKeyRoot or chooseGuideScale is used; either
        // one detaches both key and scale.
        if (! guideChosenByUser)
        {
            guideKeyRoot = keyRoot;
            guideScale = scale;
        }

        changed();
        return true;
    }

    void Sub808EditModel::setBars (int newBars)
    {
        // At least one bar is needed: with none, getTotalTicks would be 0 and clampTick would turn
        // tick 5 into -1.
        bars = std::max (1, newBars);
        changed();
    }

    void Sub808EditModel::chooseGuideKeyRoot (int keyRoot)
    {
        guideChosenByUser = true;
        guideKeyRoot = juce::jlimit (0, keyCount - 1, keyRoot);
        changed();
    }

    void Sub808EditModel::chooseGuideScale (int scale)
    {
        guideChosenByUser = true;
        guideScale = juce::jlimit (0, guideScaleCount - 1, scale);
        changed();
    }

    void Sub808EditModel::toggleScaleLock()
    {
        lockChosenByUser = true;
        scaleLock = ! scaleLock;
        changed();
    }

    void Sub808EditModel::cycleSnap (bool forward)
    {
        const auto current = juce::jlimit (0, snapModeCount - 1, snapMode);
        // Going back adds snapModeCount - 1 instead of subtracting, so the remainder never turns
        // negative: with five modes, 0 goes to (0 + 4) % 5 = 4.
        snapMode = (current + (forward ? 1 : snapModeCount - 1)) % snapModeCount;
        changed();
    }

    void Sub808EditModel::chooseLaneSettings (const Sub808LaneSettings& settings)
    {
        laneSettings = clampSub808LaneSettings (settings);
        changed();
    }

    //==============================================================================
    int Sub808EditModel::startTickOf (const PitchedNoteEvent& note) noexcept
    {
        return gridsnap::noteStartTick (note);
    }

    int Sub808EditModel::endTickOf (const PitchedNoteEvent& note) noexcept
    {
        return gridedit::fullEndTick (note);
    }

    bool Sub808EditModel::isInScale (int pitch, int keyRoot, int scale) noexcept
    {
        // The distance above the root within one octave: pitch 60 over root 9 gives (0 - 9 + 12) %
        // 12 = 3, a member of row 0 but not of row 1.
        const auto distance = (pitchClass (pitch) - pitchClass (keyRoot) + 12) % 12;
        // A scale number outside the range falls back to row 0 instead of reading past the table.
        const auto& intervals = scaleIntervals[static_cast<size_t> (scale >= 0 && scale < guideScaleCount ? scale : 0)];
        return std::find (intervals.begin(), intervals.end(), distance) != intervals.end();
    }

    std::vector<Sub808EditModel::PitchedNoteEvent> Sub808EditModel::sortedInRollOrder (std::vector<PitchedNoteEvent> list)
    {
        std::stable_sort (list.begin(), list.end(), rollOrderLess);
        return list;
    }

    int Sub808EditModel::snapGridTicks (int mode) noexcept
    {
        if (mode < 0 || mode >= snapModeCount)
            return ticksPerStep;

        return snapTable[static_cast<size_t> (mode)];
    }

    int Sub808EditModel::getTotalTicks() const noexcept { return bars * ticksPerBar; }
    int Sub808EditModel::getLastStep() const noexcept { return bars * stepsPerBar - 1; }

    int Sub808EditModel::clampTick (int tick) const noexcept
    {
        // The last allowed tick is one before the pattern's length, since a note starting at the
        // end would lie outside.
        return tick < 0 ? 0 : std::min (tick, getTotalTicks() - 1);
    }

    int Sub808EditModel::snapTick (int tick, bool free) const noexcept
    {
        if (free || snapMode == snapFree)
            return clampTick (tick);

        // Clamping comes after rounding, so a tick that rounds up to the pattern's end lands on
        // its last tick, which need not lie on the grid; snapNewNoteTick handles that case for new
        // notes.
        return clampTick (gridsnap::roundToMultiple (tick, getSnapTicks()));
    }

    int Sub808EditModel::snapNewNoteTick (int tick) const noexcept
    {
        // The project keeps a start as a step inside the pattern and an offset of at most half a step:
        // a start in the second half of the last step would come back a whole step earlier, off the
        // grid and beside the place where a further click looks for it. Such a click takes the last
        // grid place before that instead.
        const auto snapped = snapTick (tick, false);
        const auto lastKeptStart = getLastStep() * ticksPerStep + ticksPerStep / 2;

        if (snapped <= lastKeptStart)
            return snapped;

        const auto grid = getSnapTicks();
        // Integer division takes the grid place at or below the limit. With 15 as the last step
        // the limit is 3720: a grid of 80 gives 46 * 80 = 3680, a grid of 240 gives 15 * 240 =
        // 3600.
        return lastKeptStart / grid * grid;
    }

    void Sub808EditModel::setNoteStartTick (PitchedNoteEvent& note, int tick) const
    {
        // Start ticks are clamped and split against the model's own bars, so callers may pass
        // ticks outside the pattern. Tick 200 becomes step 1 with offset -40.
        gridedit::setNoteTick (note, tick, bars);
    }

    int Sub808EditModel::snapPitchToScale (int pitch, bool bypass) const noexcept
    {
        const auto p = clampPitch (pitch);

        if (bypass || ! scaleLock)
            return p;

        // Widens the search one semitone at a time and tries the lower candidate first, so ties go
        // down: in C minor, 61 becomes 60 although 62 is just as near.
        for (int distance = 0; distance <= scaleSearchRange; ++distance)
        {
            for (const auto candidate : { p - distance, p + distance })
            {
                const auto clamped = clampPitch (candidate);

                if (isInScale (clamped, guideKeyRoot, guideScale))
                    return clamped;
            }
        }

        return p;
    }

    int Sub808EditModel::nextNoteIndex (int index) const
    {
        if (! isValidIndex (index))
            return -1;

        const auto start = startTickOf (notes[static_cast<size_t> (index)]);
        auto best = -1;

        // Does not stop at the first later start, because roll order is not strictly the order of
        // start ticks; the strict comparison keeps the first of equal starts.
        for (auto j = index + 1; j < static_cast<int> (notes.size()); ++j)
        {
            const auto candidate = startTickOf (notes[static_cast<size_t> (j)]);

            if (candidate > start && (best < 0 || candidate < startTickOf (notes[static_cast<size_t> (best)])))
                best = j;
        }

        return best;
    }

    std::vector<int> Sub808EditModel::nextNoteIndices() const
    {
        // Walking back from the end, the map holds for each start tick of the later notes the first
        // note that starts there; the next note is the first entry past this note's start.
        std::vector<int> next (notes.size(), -1);
        std::map<int, int> laterStarts;

        for (auto i = static_cast<int> (notes.size()) - 1; i >= 0; --i)
        {
            const auto start = startTickOf (notes[static_cast<size_t> (i)]);
            // upper_bound skips the entry at this note's own start, so notes of one chord do not
            // count as each other's next.
            const auto found = laterStarts.upper_bound (start);

            if (found != laterStarts.end())
                next[static_cast<size_t> (i)] = found->second;

            // Written after the lookup and over any later index, so for equal starts the lowest
            // index remains, matching nextNoteIndex.
            laterStarts[start] = i;
        }

        return next;
    }

    //==============================================================================
    bool Sub808EditModel::addNote (int rawTick, int rawPitch)
    {
        const auto pitch = snapPitchToScale (rawPitch, false);
        const auto tick = snapNewNoteTick (rawTick);

        // The room check comes first, so a refused note does not mark its place. The insert fails
        // when this stroke has been at the place before, which stops a drag from retrying it.
        if (! hasRoomForNotes (notes, 1) || ! paintStroke.insert ({ tick, pitch }).second)
            return false;

        for (const auto& note : notes)
            if (note.pitch == pitch && startTickOf (note) == tick)
                return false;

        PitchedNoteEvent note;
        note.pitch = pitch;
        // Splits by rounding down, so tick 200 becomes step 0 with offset 200, while
        // setNoteStartTick would give step 1 with offset -40; isSameNote treats the two as equal.
        note.step = std::min (tick / ticksPerStep, getLastStep());
        note.microOffset = tick - note.step * ticksPerStep;
        note.length = 1;
        note.velocity = newNoteVelocity;

        appendAndSelect ({ note });
        // Kept until clearStrokes, so replayStrokes can add the note again if the owner's list
        // replaces this one. Publishing waits for finishGesture.
        strokeAdded.push_back (note);

        if (onNotePreview)
            onNotePreview (pitch, newNoteVelocity, ticksPerStep);

        changed();
        return true;
    }

    bool Sub808EditModel::splitNoteAt (int index, int tick)
    {
        if (! isValidIndex (index))
            return false;

        // A reference into the vector: push_back can move the storage, so this note has to be
        // shortened before the second one is appended.
        auto& first = notes[static_cast<size_t> (index)];
        const auto start = startTickOf (first);
        const auto end = endTickOf (first);

        // At least one step must remain on each side.
        if (start + ticksPerStep >= tick || tick >= end - ticksPerStep || ! hasRoomForNotes (notes, 1))
            return false;

        auto second = first;
        setNoteStartTick (second, tick);
        // Rounding up can make the halves overlap: a four-step note from tick 0 split at 300 keeps
        // 2 steps in front, and the 660 ticks behind become 3 steps.
        second.length = stepsCovering (end - tick);
        first.length = stepsCovering (tick - start);

        notes.push_back (second);
        sortNotesKeepingSelection();
        changed();
        return true;
    }

    std::vector<int> Sub808EditModel::getRollDivisors() const
    {
        const auto selected = validSelection();
        std::vector<int> divisors;

        if (selected.empty())
            return divisors;

        for (const auto n : rollDivisors)
        {
            const auto fits = std::all_of (selected.begin(), selected.end(), [this, n] (int index)
                                           {
                                               const auto length = std::max (1, notes[static_cast<size_t> (index)].length);
                                               // A divisor is offered when it fits the whole
                                               // selection: lengths 12 and 8 share 2 and 4, while 3
                                               // fails on 8 and 8 fails on 12.
                                               return length >= n && length % n == 0; });
            if (fits)
                divisors.push_back (n);
        }

        return divisors;
    }

    bool Sub808EditModel::divideSelectedNotes (int n)
    {
        // Asking getRollDivisors again refuses a value that does not fit the current selection, so
        // the division below has no remainder.
        const auto divisors = getRollDivisors();

        if (n < 2 || std::find (divisors.begin(), divisors.end(), n) == divisors.end())
            return false;

        auto indices = validSelection();
        // Highest index first, so each erase leaves the indices still to come valid; duplicates
        // go, or a neighbour would be divided as well.
        std::sort (indices.begin(), indices.end(), std::greater<>());
        indices.erase (std::unique (indices.begin(), indices.end()), indices.end());

        std::vector<PitchedNoteEvent> pieces;

        for (const auto index : indices)
        {
            const auto divided = notes[static_cast<size_t> (index)];
            const auto pieceLength = std::max (1, divided.length) / n;

            for (int k = 0; k < n; ++k)
            {
                auto piece = divided;
                piece.length = pieceLength;
                // Each piece starts where the previous one ends: 4 steps in 2 parts give pieces of
                // 2 steps, at the start and 480 ticks later.
                setNoteStartTick (piece, startTickOf (divided) + k * pieceLength * ticksPerStep);
                pieces.push_back (piece);
            }

            notes.erase (notes.begin() + index);
        }

        if (pieces.empty())
            return false;

        selectedIndices.clear();
        anchorIndex = -1;
        appendAndSelect (pieces);
        afterEdit (false);
        return true;
    }

    bool Sub808EditModel::copySelection (bool cut)
    {
        const auto selected = validSelection();

        if (selectedIndices.empty())
            return false;

        clipboard.clear();

        if (! selected.empty())
        {
            auto earliest = std::numeric_limits<int>::max();
            auto latestEnd = std::numeric_limits<int>::min();

            for (const auto index : selected)
            {
                const auto& note = notes[static_cast<size_t> (index)];
                earliest = std::min (earliest, startTickOf (note));
                latestEnd = std::max (latestEnd, endTickOf (note));
            }

            for (const auto index : selected)
            {
                const auto& note = notes[static_cast<size_t> (index)];
                // Stores offsets from the earliest start, so pasting can shift the group as a
                // whole: notes at ticks 480 and 960 get offsets 0 and 480.
                clipboard.push_back ({ note, startTickOf (note) - earliest });
            }

            clipboardStartTick = earliest;
            // Reaches to the latest end, not the last start. For one-step notes at 480 and 960 it
            // is 1200 - 480 = 720, and duplicateSelection aims the copy at 1200.
            clipboardSpanTicks = std::max (ticksPerStep, latestEnd - earliest);
        }

        if (cut)
            deleteSelectedNotes();

        return true;
    }

    bool Sub808EditModel::pasteClipboard()
    {
        if (clipboard.empty())
            return false;

        // Snapping applies to the base alone; the offsets are added unrounded, which keeps the
        // rhythm between the notes.
        const auto base = snapTick (pasteTick, false);
        std::vector<PitchedNoteEvent> pasted;

        for (const auto& entry : clipboard)
        {
            // The clipboard is in selection order, not in time order, so a note left out below
            // does not end the loop.
            const auto tick = base + entry.offsetTicks;

            // A note whose place lies past the pattern's end is left out rather than piled up on
            // the last tick; so is what the lane has no room for.
            if (tick >= getTotalTicks() || ! hasRoomForNotes (notes, (int) pasted.size() + 1))
                continue;

            auto note = entry.note;
            setNoteStartTick (note, clampTick (tick));
            pasted.push_back (note);
        }

        if (pasted.empty())
            return false;

        selectedIndices.clear();
        anchorIndex = -1;
        appendAndSelect (pasted);
        afterEdit (false);
        return true;
    }

    bool Sub808EditModel::duplicateSelection()
    {
        // Replaces the clipboard, and pasteTick changes further down, so a later paste works with
        // this copy.
        if (! copySelection (false))
            return false;

        const auto target = clipboardStartTick + clipboardSpanTicks;

        // A copy that would start past the pattern's end is left out, as the drum grid does.
        if (target >= getTotalTicks())
            return false;

        pasteTick = snapTick (target, false);
        return pasteClipboard();
    }

    bool Sub808EditModel::deleteSelectedNotes()
    {
        const auto before = notes.size();
        removeNotes (selectedIndices);
        selectedIndices.clear();
        anchorIndex = -1;

        const auto removed = notes.size() != before;

        // The owner hears about a real removal alone, but changed() runs in either case because
        // the selection was cleared.
        if (removed)
            publishNotes();

        changed();
        return removed;
    }

    bool Sub808EditModel::eraseNote (int index)
    {
        if (! isValidIndex (index))
            return false;

        const auto& hit = notes[static_cast<size_t> (index)];

        // One erase per start and pitch in a stroke: a second note stacked on the same place
        // survives a drag that lingers there.
        if (! eraseStroke.insert ({ startTickOf (hit), hit.pitch }).second)
            return false;

        std::vector<int> victims { index };

        if (isSelected (index) && selectedIndices.size() >= 2)
            victims = selectedIndices;

        // Recorded before removal, while the indices still match; replayStrokes finds the notes
        // again by these values.
        for (const auto victim : victims)
            if (isValidIndex (victim))
                strokeErased.push_back (notes[static_cast<size_t> (victim)]);

        removeNotes (victims);
        selectedIndices.clear();
        anchorIndex = -1;
        changed();
        return true;
    }

    bool Sub808EditModel::transposeSelection (int semitones)
    {
        auto anyChanged = false;

        for (const auto index : validSelection())
        {
            auto& note = notes[static_cast<size_t> (index)];
            const auto pitch = clampPitch (note.pitch + semitones);
            anyChanged = anyChanged || pitch != note.pitch;
            note.pitch = pitch;
        }

        // Sorting waits until the loop is done, since it would move the notes the remaining
        // indices stand for.
        if (anyChanged)
            afterEdit (true);

        return anyChanged;
    }

    bool Sub808EditModel::shiftOctave (int direction)
    {
        const auto anyChanged = transposeSelection (octaveSemitones * direction);
        const auto newOctave = juce::jlimit (minOctave, maxOctave, octave + direction);
        const auto octaveChanged = newOctave != octave;
        octave = newOctave;
        changed();
        return anyChanged || octaveChanged;
    }

    bool Sub808EditModel::moveSelectionByTicks (int deltaTicks)
    {
        if (selectedIndices.empty() || deltaTicks == 0)
            return false;

        for (const auto index : validSelection())
        {
            auto& note = notes[static_cast<size_t> (index)];
            setNoteStartTick (note, startTickOf (note) + deltaTicks);
        }

        afterEdit (true);
        return true;
    }

    bool Sub808EditModel::makeLegatoToNext()
    {
        const auto next = nextNoteIndices();
        auto anyChanged = false;

        for (const auto index : validSelection())
        {
            const auto nextIndex = next[static_cast<size_t> (index)];

            if (nextIndex < 0)
                continue;

            auto& note = notes[static_cast<size_t> (index)];
            // Rounded up, so the note touches or overlaps the next start: a distance of 600 ticks
            // gives 3 steps, 120 ticks past it.
            const auto length = stepsCovering (startTickOf (notes[static_cast<size_t> (nextIndex)]) - startTickOf (note));

            if (length != note.length || ! note.isLegato)
            {
                note.length = length;
                note.isLegato = true;
                anyChanged = true;
            }
        }

        if (anyChanged)
            afterEdit (true);

        return anyChanged;
    }

    bool Sub808EditModel::clearLinkFlags()
    {
        auto anyChanged = false;

        for (const auto index : validSelection())
        {
            auto& note = notes[static_cast<size_t> (index)];
            anyChanged = anyChanged || note.isSlide || note.isLegato || note.glideToNext;
            note.isSlide = note.isLegato = note.glideToNext = false;
        }

        // Flags play no part in roll order, so no sort is needed.
        if (anyChanged)
            afterEdit (false);

        return anyChanged;
    }

    bool Sub808EditModel::toggleFlag (bool PitchedNoteEvent::*flag)
    {
        const auto selected = validSelection();

        if (selected.empty())
            return false;

        const auto allHaveIt = std::all_of (selected.begin(), selected.end(), [this, flag] (int index)
                                            { return notes[static_cast<size_t> (index)].*flag; });
        // A mixed selection is switched on first and off by the next call.
        return setFlag (flag, ! allHaveIt);
    }

    bool Sub808EditModel::setFlag (bool PitchedNoteEvent::*flag, bool on)
    {
        auto anyChanged = false;

        for (const auto index : validSelection())
        {
            auto& note = notes[static_cast<size_t> (index)];
            anyChanged = anyChanged || note.*flag != on;
            note.*flag = on;
        }

        if (anyChanged)
            afterEdit (false);

        return anyChanged;
    }

    //==============================================================================
    void Sub808EditModel::selectOnly (int index)
    {
        selectedIndices = { index };
        anchorIndex = index;
        changed();
    }

    bool Sub808EditModel::selectAll()
    {
        selectedIndices.resize (notes.size());
        std::iota (selectedIndices.begin(), selectedIndices.end(), 0);
        anchorIndex = notes.empty() ? -1 : 0;
        changed();
        return ! selectedIndices.empty();
    }

    void Sub808EditModel::deselectAll()
    {
        selectedIndices.clear();
        anchorIndex = -1;
        changed();
    }

    void Sub808EditModel::toggleSelected (int index)
    {
        if (isSelected (index))
            selectedIndices.erase (std::remove (selectedIndices.begin(), selectedIndices.end(), index), selectedIndices.end());
        else
            selectedIndices.push_back (index);

        anchorIndex = selectedIndices.empty() ? -1 : index;
        changed();
    }

    void Sub808EditModel::setSelection (std::vector<int> indices, int anchor)
    {
        // Stored unchecked, so indices may be out of range; validSelection and isValidIndex filter
        // them where notes are read.
        selectedIndices = std::move (indices);
        anchorIndex = anchor;
        changed();
    }

    bool Sub808EditModel::isSelected (int index) const
    {
        return std::find (selectedIndices.begin(), selectedIndices.end(), index) != selectedIndices.end();
    }

    std::vector<bool> Sub808EditModel::selectionMask() const
    {
        std::vector<bool> mask (notes.size(), false);

        for (const auto index : selectedIndices)
            if (isValidIndex (index))
                mask[static_cast<size_t> (index)] = true;

        return mask;
    }

    std::vector<int> Sub808EditModel::validSelection() const
    {
        std::vector<int> valid;
        valid.reserve (selectedIndices.size());

        for (const auto index : selectedIndices)
            if (isValidIndex (index))
                valid.push_back (index);

        return valid;
    }

    //==============================================================================
    std::vector<Sub808EditModel::Origin> Sub808EditModel::captureOrigins() const
    {
        std::vector<Origin> origins;

        for (const auto index : validSelection())
        {
            const auto& note = notes[static_cast<size_t> (index)];
            // Start, pitch and length as they were when the drag began, so each move is worked out
            // from these values and not from the last one.
            origins.push_back ({ index, startTickOf (note), note.pitch, std::max (1, note.length), note.velocity, note });
        }

        return origins;
    }

    void Sub808EditModel::moveOrigins (const std::vector<Origin>& origins, int deltaTicks, int deltaPitch, bool exactPitch)
    {
        for (const auto& origin : origins)
        {
            if (! isValidIndex (origin.index))
                continue;

            auto& note = notes[static_cast<size_t> (origin.index)];
            // The delta is the total since the origins were taken. Nothing is sorted here, as
            // origin.index must keep pointing at the same note until finishGesture.
            setNoteStartTick (note, origin.startTick + deltaTicks);
            note.pitch = snapPitchToScale (origin.pitch + deltaPitch, exactPitch);
        }

        changed();
    }

    void Sub808EditModel::resizeOrigins (const std::vector<Origin>& origins, int deltaTicks, bool fromLeft)
    {
        for (const auto& origin : origins)
        {
            if (! isValidIndex (origin.index))
                continue;

            auto& note = notes[static_cast<size_t> (origin.index)];
            const auto end = origin.startTick + origin.length * ticksPerStep;

            if (fromLeft)
            {
                auto newStart = origin.startTick + deltaTicks;
                // Leaves at least one step before the old end: for start 480 and two steps the end
                // is 960, so a delta of 700 stops at 720.
                newStart = newStart < 0 ? 0 : std::min (newStart, end > ticksPerStep ? end - ticksPerStep : 0);
                setNoteStartTick (note, newStart);
                note.length = stepsCovering (end - newStart);
            }
            else
            {
                auto newEnd = end + deltaTicks;
                // The end stays at least one step after the start and otherwise no later than the
                // pattern's end. As lengths round up, a two-step note from tick 0 dragged by 100
                // gets 3 steps, and by -100 still has 2.
                newEnd = newEnd >= origin.startTick + ticksPerStep ? std::min (newEnd, getTotalTicks())
                                                                   : origin.startTick + ticksPerStep;
                note.length = stepsCovering (newEnd - origin.startTick);
            }
        }

        changed();
    }

    void Sub808EditModel::setVelocity (int index, int velocity)
    {
        // Runs no callback; a caller has to follow with something that does, such as
        // finishGesture.
        if (isValidIndex (index))
            notes[static_cast<size_t> (index)].velocity = juce::jlimit (1, 127, velocity);
    }

    void Sub808EditModel::replaceNotes (std::vector<PitchedNoteEvent> newNotes)
    {
        notes = std::move (newNotes);
        // The index map is not used here: selection and anchor still hold the old numbers, so the
        // caller has to set them for the new list.
        sortNotes();
    }

    int Sub808EditModel::findNote (const PitchedNoteEvent& value, int hint, std::vector<bool>& taken) const
    {
        // Shared between calls for one list, so two equal values receive two different notes.
        taken.resize (notes.size(), false);

        const auto isFree = [&] (int i)
        { return ! taken[static_cast<size_t> (i)] && isSameNote (notes[static_cast<size_t> (i)], value); };

        // The hinted index wins, which keeps equal notes apart by place; the scan runs when the
        // hint is out of range, taken or another note.
        auto match = isValidIndex (hint) && isFree (hint) ? hint : -1;

        for (int i = 0; match < 0 && i < static_cast<int> (notes.size()); ++i)
            if (isFree (i))
                match = i;

        if (match >= 0)
            taken[static_cast<size_t> (match)] = true;

        return match;
    }

    void Sub808EditModel::replayStrokes()
    {
        std::vector<PitchedNoteEvent> readded;

        for (const auto& added : strokeAdded)
        {
            // Compares pitch and start alone, the same test as in addNote, so a note the new list
            // already has at that place is not doubled.
            const auto taken = std::any_of (notes.begin(), notes.end(), [&added] (const PitchedNoteEvent& note)
                                            { return note.pitch == added.pitch && startTickOf (note) == startTickOf (added); });
            if (! taken)
                readded.push_back (added);
        }

        for (const auto& erased : strokeErased)
        {
            const auto found = std::find_if (notes.begin(), notes.end(), [&erased] (const PitchedNoteEvent& note)
                                             { return isSameNote (note, erased); });
            if (found != notes.end())
                notes.erase (found);
        }

        selectedIndices.clear();
        anchorIndex = -1;

        if (! readded.empty())
        {
            // The stroke's last note is selected, as the press that added it left it.
            const auto last = readded.back();
            readded.pop_back();
            notes.insert (notes.end(), readded.begin(), readded.end());
            appendAndSelect ({ last });
        }
        else
        {
            sortNotes();
        }

        changed();
    }

    void Sub808EditModel::clearStrokes()
    {
        // Has to run between strokes: left-over places would make addNote and eraseNote refuse a
        // click there.
        paintStroke.clear();
        eraseStroke.clear();
        strokeAdded.clear();
        strokeErased.clear();
    }

    void Sub808EditModel::finishGesture()
    {
        // Cleared before publishing, so the owner's callback runs with no stroke on record.
        clearStrokes();
        afterEdit (true);
    }

    //==============================================================================
    void Sub808EditModel::sortNotesKeepingSelection()
    {
        // The sort reports where each note went, so the selection and the anchor follow their own
        // notes exactly, even among equal ones.
        const auto newIndexOf = sortNotes();
        const auto follow = [&newIndexOf] (int index)
        { return index >= 0 && index < static_cast<int> (newIndexOf.size()) ? newIndexOf[static_cast<size_t> (index)] : -1; };

        std::vector<int> selection;
        selection.reserve (selectedIndices.size());

        for (const auto index : selectedIndices)
            if (const auto moved = follow (index); moved >= 0)
                selection.push_back (moved);

        selectedIndices = std::move (selection);
        anchorIndex = follow (anchorIndex);
    }

    std::vector<int> Sub808EditModel::sortNotes()
    {
        std::vector<int> order (notes.size());
        std::iota (order.begin(), order.end(), 0);
        // Sorts indices instead of notes, which shows where each note came from; the notes are
        // moved after all comparisons are done.
        std::stable_sort (order.begin(), order.end(), [this] (int a, int b)
                          { return rollOrderLess (notes[static_cast<size_t> (a)], notes[static_cast<size_t> (b)]); });

        std::vector<PitchedNoteEvent> sorted;
        sorted.reserve (notes.size());
        std::vector<int> newIndexOf (notes.size(), -1);

        for (size_t position = 0; position < order.size(); ++position)
        {
            sorted.push_back (std::move (notes[static_cast<size_t> (order[position])]));
            // Inverts the order: {2, 0, 1} means old note 2 is now first, giving newIndexOf {1, 2,
            // 0}.
            newIndexOf[static_cast<size_t> (order[position])] = static_cast<int> (position);
        }

        notes = std::move (sorted);
        return newIndexOf;
    }

    void Sub808EditModel::appendAndSelect (const std::vector<PitchedNoteEvent>& added)
    {
        // New notes take the unsorted indices from here on, and the map turns these into their
        // sorted places.
        const auto firstAdded = notes.size();
        notes.insert (notes.end(), added.begin(), added.end());
        const auto newIndexOf = sortNotes();

        selectedIndices.clear();

        for (auto i = firstAdded; i < newIndexOf.size(); ++i)
            selectedIndices.push_back (newIndexOf[i]);

        anchorIndex = selectedIndices.empty() ? -1 : selectedIndices.back();
    }

    void Sub808EditModel::removeNotes (std::vector<int> indices)
    {
        // Erasing from the back keeps lower indices valid, and a duplicate would otherwise remove
        // the note that moved into the gap.
        std::sort (indices.begin(), indices.end(), std::greater<>());
        indices.erase (std::unique (indices.begin(), indices.end()), indices.end());

        for (const auto index : indices)
            if (isValidIndex (index))
                notes.erase (notes.begin() + index);
    }

    void Sub808EditModel::afterEdit (bool sort)
    {
        // Sorting comes before publishing because setNotes compares a returning list with notes in
        // roll order. Callers pass false when the list is already sorted or the edit cannot change
        // its order.
        if (sort)
            sortNotesKeepingSelection();

        publishNotes();
        changed();
    }

    void Sub808EditModel::publishNotes() const
    {
        if (onNotesPublished)
            onNotesPublished (toSub808Notes (notes));
    }

    bool Sub808EditModel::isValidIndex (int index) const noexcept
    {
        return index >= 0 && index < static_cast<int> (notes.size());
    }

    void Sub808EditModel::changed() const
    {
        if (onStateChanged)
            onStateChanged();
    }
} // namespace dsg
