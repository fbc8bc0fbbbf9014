/*
 * Changes the note lists of a PatternProject: splits, divides, moves, erases, pastes and resizes
 * notes and sets their velocities and micro-offsets. Notes are addressed by lane and index, and an
 * index can go stale once its list is inserted into, erased from or sorted, so moving, dividing
 * and pasting can hand back fresh refs found by content. Edits that take a snapshot compute from
 * its recorded values, not from the result of the previous call. Those that add notes sort the
 * lane again, while resizing, velocity and micro-offset edits write in place and leave the order
 * alone.
 */
#include "ui/editors/GridNoteEdits.h"

#include "ui/editors/GridSnap.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <unordered_map>

namespace dsg::gridedit
{
    namespace
    {
        // Half a step: the largest micro-offset an edit leaves on a note.
        constexpr int maxEditedMicroOffset = ticksPerStep / 2;

        // Ceiling of a / b for b > 0, correct for negative a too.
        int ceilDiv (int a, int b) noexcept
        {
            // Integer division truncates toward zero, which is already the ceiling for negative a;
            // only a positive a with a remainder needs one more. 250 / 240 gives 2, and -250 / 240
            // gives -1.
            const auto quotient = a / b;
            return (a % b != 0 && a > 0) ? quotient + 1 : quotient;
        }

        std::vector<NoteEvent>* notesOf (PatternProject& project, const juce::String& laneId)
        {
            if (auto* track = project.findTrackForLane (laneId))
                return &track->notes;

            return nullptr;
        }

        const NoteEvent* noteAt (const PatternProject& project, const NoteRef& ref)
        {
            if (const auto* track = project.findTrackForLane (ref.laneId))
                if (ref.noteIndex >= 0 && ref.noteIndex < static_cast<int> (track->notes.size()))
                    return &track->notes[static_cast<size_t> (ref.noteIndex)];

            return nullptr;
        }

        NoteEvent* noteAt (PatternProject& project, const NoteRef& ref)
        {
            // as_const picks the const overload; without it this function would call itself.
            // Casting const away is valid because the project passed in is not const.
            return const_cast<NoteEvent*> (noteAt (std::as_const (project), ref));
        }

        int rowOf (const std::vector<juce::String>& laneIds, const juce::String& laneId)
        {
            const auto found = std::find (laneIds.begin(), laneIds.end(), laneId);
            return found == laneIds.end() ? -1 : static_cast<int> (found - laneIds.begin());
        }

        void addChanged (LaneSet* changed, const juce::String& laneId)
        {
            if (changed != nullptr)
                changed->insert (laneId);
        }

        // The fields that recognise a note by content when a move re-finds its notes; the slide,
        // legato and glide flags take no part.
        using NoteKey = std::tuple<int, int, int, int, int, bool, juce::String>;

        NoteKey keyOf (const NoteEvent& note)
        {
            return { note.pitch, note.step, note.length, note.velocity, note.microOffset, note.isGhost, note.semanticRole };
        }

        using KeyCounts = std::map<NoteKey, int>;

        // Treats the counts as a multiset: each success uses up one occurrence, so three equal
        // notes can be claimed three times and no more.
        bool takeCount (KeyCounts& counts, const NoteKey& key)
        {
            const auto found = counts.find (key);

            if (found == counts.end() || found->second <= 0)
                return false;

            --found->second;
            return true;
        }
    } // namespace

    int patternBars (const PatternProject& project) noexcept
    {
        return std::max (1, project.settings.bars);
    }

    int patternTicks (const PatternProject& project) noexcept
    {
        return patternBars (project) * ticksPerBar;
    }

    void sortLaneNotes (std::vector<NoteEvent>& notes)
    {
        // Notes equal in step and micro-offset keep their order, so one just appended ends up
        // behind its equals; insertClipboardNotes relies on that when it searches from the back.
        // The step decides before the actual tick does: step 0 with offset 200 comes before step 1
        // with offset -100, although their ticks are 200 and 140.
        std::stable_sort (notes.begin(), notes.end(), [] (const NoteEvent& a, const NoteEvent& b)
                          {
                              if (a.step != b.step)
                                  return a.step < b.step;

                              return a.microOffset < b.microOffset; });
    }

    void setNoteTick (NoteEvent& note, int tick, int bars)
    {
        bars = std::max (1, bars);
        const auto lastTick = bars * ticksPerBar - 1;
        tick = juce::jlimit (0, lastTick, tick);

        // The nearer step takes the note, so the offset stays within half a step either way. With
        // 240 ticks per step, tick 350 becomes step 1 with offset 110, while tick 370 has
        // remainder 130 and becomes step 2 with offset -110. A remainder of exactly 120 stays with
        // the earlier step.
        const auto quotient = tick / ticksPerStep;
        const auto remainder = tick % ticksPerStep;

        auto step = quotient;
        auto offset = remainder;

        if (remainder > maxEditedMicroOffset)
        {
            step = quotient + 1;
            offset = remainder - ticksPerStep;
        }

        note.step = juce::jlimit (0, bars * stepsPerBar - 1, step);
        note.microOffset = juce::jlimit (-ticksPerStep, ticksPerStep, offset);
    }

    int fullEndTick (const NoteEvent& note) noexcept
    {
        // A length below 1 counts as one step. Step 2, length 3 and offset -20 end at 5 * 240 - 20
        // = 1180.
        return (note.step + std::max (1, note.length)) * ticksPerStep + note.microOffset;
    }

    bool splitNoteAtTick (PatternProject& project, const juce::String& laneId, int noteIndex, int tick)
    {
        auto* notes = notesOf (project, laneId);

        if (notes == nullptr || noteIndex < 0 || noteIndex >= static_cast<int> (notes->size()))
            return false;

        auto& first = (*notes)[static_cast<size_t> (noteIndex)];
        const auto start = gridsnap::noteStartTick (first);
        const auto end = fullEndTick (first);

        // The cut has to leave more than one step on both sides, so a tick exactly one step from
        // either end is refused.
        if (! (start + ticksPerStep < tick && tick < end - ticksPerStep) || ! hasRoomForNotes (*notes, 1))
            return false;

        // first refers into the vector, so it is copied and shortened before push_back, which may
        // move the elements. Lengths are whole steps and round up: a note from 0 to 960 cut at 500
        // gives a first part of 3 steps and a second of 2.
        auto second = first;
        setNoteTick (second, tick, patternBars (project));
        second.length = std::max (1, ceilDiv (end - tick, ticksPerStep));
        first.length = std::max (1, ceilDiv (tick - start, ticksPerStep));

        notes->push_back (second);
        sortLaneNotes (*notes);
        return true;
    }

    bool divideNotes (PatternProject& project, std::vector<NoteRef> refs, int n, std::vector<NoteRef>* newRefs, LaneSet* changed)
    {
        if (n < 2)
            return false;

        // Highest index first within a lane, so dividing one note leaves the lower indices alone.
        std::sort (refs.begin(), refs.end(), [] (const NoteRef& a, const NoteRef& b)
                   {
                       if (a.laneId != b.laneId)
                           return a.laneId > b.laneId;

                       return a.noteIndex > b.noteIndex; });
        refs.erase (std::unique (refs.begin(), refs.end()), refs.end());

        const auto bars = patternBars (project);
        std::vector<NoteValue> parts;
        auto divided = false;

        for (const auto& ref : refs)
        {
            const auto* original = noteAt (std::as_const (project), ref);

            // Only lengths that split into whole steps qualify: with n = 2 a length of 4 gives two
            // parts of 2, while a length of 3 is skipped and the loop goes on with the other
            // notes.
            if (original == nullptr || original->length < n || original->length % n != 0)
                continue;

            auto& notes = *notesOf (project, ref.laneId);

            // One note goes and n parts come, so the list grows by n - 1.
            if (! hasRoomForNotes (notes, n - 1))
                continue;
            const auto note = *original;
            const auto start = gridsnap::noteStartTick (note);
            const auto partLength = note.length / n;

            notes.erase (notes.begin() + ref.noteIndex);

            // The parts keep the note's other fields. A note at tick 480 with length 4 and n = 2
            // yields parts at 480 and 960.
            for (int i = 0; i < n; ++i)
            {
                auto part = note;
                part.length = partLength;
                setNoteTick (part, start + i * partLength * ticksPerStep, bars);
                notes.push_back (part);
            }

            sortLaneNotes (notes);

            const auto spanEnd = start + note.length * ticksPerStep;

            for (auto i = static_cast<int> (notes.size()) - 1; i >= 0; --i)
            {
                const auto partStart = gridsnap::noteStartTick (notes[static_cast<size_t> (i)]);

                if (partStart >= start && partStart < spanEnd)
                    parts.push_back ({ ref.laneId, notes[static_cast<size_t> (i)] });
            }

            addChanged (changed, ref.laneId);
            divided = true;
        }

        // Dividing a lower note shifts the parts of a higher one: find them by value once all are in.
        if (newRefs != nullptr)
            *newRefs = findNotesByValue (project, parts);

        return divided;
    }

    // Computes the new places from the snapshot first, and only then erases the selected notes and
    // appends the placed copies. selection says what to take out and snapshot what to put back, so
    // during a drag the refs must name the notes where they are now, while the snapshot keeps
    // where they began. A false result leaves the project untouched.
    bool moveSelectedNotes (PatternProject& project,
                            const std::vector<NoteRef>& selection,
                            const std::vector<GestureNoteSnapshot>& snapshot,
                            const std::vector<juce::String>& displayLaneIds,
                            int stepDelta,
                            int rowDelta,
                            int tickDelta,
                            std::vector<NoteRef>* newRefs,
                            LaneSet* changed,
                            bool force)
    {
        if (snapshot.empty() || displayLaneIds.empty())
            return false;

        if (stepDelta == 0 && rowDelta == 0 && tickDelta == 0 && ! force)
            return false;

        const auto rows = static_cast<int> (displayLaneIds.size());
        const auto lastTick = patternTicks (project) - 1;
        const auto bars = patternBars (project);

        struct Placement
        {
            juce::String laneId;
            NoteEvent note;
        };

        std::vector<Placement> placements;
        auto anyMoved = false;

        for (const auto& entry : snapshot)
        {
            const auto row = rowOf (displayLaneIds, entry.ref.laneId);

            if (row < 0)
                continue;

            // Rows are clamped note by note, so at the grid's edge notes from different rows can
            // end up in the same lane.
            auto target = displayLaneIds[static_cast<size_t> (juce::jlimit (0, rows - 1, row + rowDelta))];

            // A row without a track (a custom lane) cannot take the note: it stays in its own lane.
            if (project.findTrackForLane (target) == nullptr)
                target = entry.ref.laneId;

            auto placed = entry.note;
            // Steps and ticks are added up before the split: start 500, one step back and 30 ticks
            // forward give 290, stored as step 1 with offset 50.
            setNoteTick (placed, juce::jlimit (0, lastTick, stepDelta * ticksPerStep + entry.startTick + tickDelta), bars);

            anyMoved = anyMoved || target != entry.ref.laneId || placed.step != entry.note.step || placed.microOffset != entry.note.microOffset;
            placements.push_back ({ target, placed });
        }

        // The comparison is with the snapshot, not with the project. A drag that returns to its
        // starting place therefore counts as not moved, and force is what gets the notes written
        // back there.
        if (! anyMoved && ! force)
            return false;

        // Only notes of displayed lanes are taken up; a selected note of a hidden lane stays put.
        std::vector<NoteRef> toErase;
        for (const auto& ref : selection)
            if (rowOf (displayLaneIds, ref.laneId) >= 0)
                toErase.push_back (ref);

        // The old notes must go before any placement is appended and sorted in, because the refs
        // are indices into the lists as they stand now.
        eraseSelectedNotes (project, toErase, changed);

        std::map<juce::String, KeyCounts> remaining;
        std::map<juce::String, KeyCounts> moved;

        for (const auto& placement : placements)
        {
            auto* notes = notesOf (project, placement.laneId);

            if (notes == nullptr)
                continue;

            // Counted once per lane, before its first placement goes in, so remaining holds only
            // the notes that were there without the move.
            if (remaining.count (placement.laneId) == 0)
            {
                auto& counts = remaining[placement.laneId];
                for (const auto& note : *notes)
                    ++counts[keyOf (note)];
            }

            notes->push_back (placement.note);
            ++moved[placement.laneId][keyOf (placement.note)];
            addChanged (changed, placement.laneId);
        }

        for (const auto& laneMoves : moved)
            sortLaneNotes (*notesOf (project, laneMoves.first));

        if (newRefs != nullptr)
        {
            newRefs->clear();

            // The notes that were already there are matched first, so identical notes do not steal
            // the selection from the moved ones.
            for (const auto& laneId : displayLaneIds)
            {
                const auto found = moved.find (laneId);

                if (found == moved.end())
                    continue;

                auto& stayed = remaining[laneId];
                const auto& notes = *notesOf (project, laneId);

                for (size_t i = 0; i < notes.size(); ++i)
                {
                    const auto key = keyOf (notes[i]);

                    // With one note that stayed and one equal moved note, the first index uses up
                    // the stayed count and the second is reported. That is the moved one, since
                    // the stable sort keeps appended notes behind their equals.
                    if (takeCount (stayed, key))
                        continue;

                    if (takeCount (found->second, key))
                        newRefs->push_back ({ laneId, static_cast<int> (i) });
                }
            }
        }

        return true;
    }

    bool eraseSelectedNotes (PatternProject& project, const std::vector<NoteRef>& refs, LaneSet* changed)
    {
        std::map<juce::String, std::vector<int>> byLane;

        for (const auto& ref : refs)
            if (ref.noteIndex >= 0)
                byLane[ref.laneId].push_back (ref.noteIndex);

        auto erased = false;

        for (auto& lane : byLane)
        {
            auto* notes = notesOf (project, lane.first);

            if (notes == nullptr)
                continue;

            auto& indices = lane.second;
            // From the highest index down, an erase shifts only notes already dealt with: for 1
            // and 3, 3 goes first and 1 still names its note. A repeated index must be dropped, or
            // the second erase would take the neighbour that moved into the gap.
            std::sort (indices.begin(), indices.end(), std::greater<>());
            indices.erase (std::unique (indices.begin(), indices.end()), indices.end());

            auto laneErased = false;

            for (const auto index : indices)
            {
                if (index < static_cast<int> (notes->size()))
                {
                    notes->erase (notes->begin() + index);
                    laneErased = true;
                }
            }

            if (laneErased)
            {
                addChanged (changed, lane.first);
                erased = true;
            }
        }

        return erased;
    }

    bool insertClipboardNotes (PatternProject& project,
                               const std::vector<ClipboardNote>& clipboard,
                               int pasteTick,
                               const std::vector<juce::String>& displayLaneIds,
                               const std::optional<juce::String>& targetLaneId,
                               std::vector<NoteRef>* newRefs,
                               LaneSet* changed)
    {
        // Without a target lane, or with one that is not displayed, this is -1 and the notes go to
        // the lanes they were copied from.
        const auto targetRow = (targetLaneId.has_value() && ! displayLaneIds.empty()) ? rowOf (displayLaneIds, *targetLaneId) : -1;
        const auto ticks = patternTicks (project);
        const auto bars = patternBars (project);
        std::vector<NoteValue> inserted;

        for (const auto& item : clipboard)
        {
            auto destination = item.laneId;

            if (targetRow >= 0)
            {
                // laneOffset keeps the copied rows' arrangement around the target row; notes that
                // would land above or below the grid are left out.
                const auto row = targetRow + item.laneOffset;

                if (row < 0 || row >= static_cast<int> (displayLaneIds.size()))
                    continue;

                destination = displayLaneIds[static_cast<size_t> (row)];
            }

            auto* notes = notesOf (project, destination);
            const auto tick = pasteTick + item.offsetTicks;

            // A note whose place lies past the pattern's end is dropped rather than piled up on the
            // last step.
            if (notes == nullptr || tick >= ticks || ! hasRoomForNotes (*notes, 1))
                continue;

            // setNoteTick raises a negative tick to 0, so a note that would start before the
            // pattern is kept at its beginning.
            auto placed = item.note;
            setNoteTick (placed, tick, bars);
            notes->push_back (placed);
            sortLaneNotes (*notes);

            inserted.push_back ({ destination, placed });
            addChanged (changed, destination);
        }

        // Found once all are in: a later note inserted before an earlier one shifts its index.
        if (newRefs != nullptr)
            *newRefs = findNotesByValue (project, inserted, true);

        return ! inserted.empty();
    }

    // Starts and ends come from the snapshot, while the results are written in place. The list is
    // not sorted here, so the snapshot's indices still fit when the next delta arrives.
    bool resizeNotes (PatternProject& project, const std::vector<GestureNoteSnapshot>& snapshot, int tickDelta, bool fromStart)
    {
        const auto ticks = patternTicks (project);
        const auto bars = patternBars (project);
        const auto maxLength = bars * stepsPerBar;
        auto anyChanged = false;

        for (const auto& entry : snapshot)
        {
            auto* note = noteAt (project, entry.ref);

            if (note == nullptr)
                continue;

            auto resized = *note;

            if (fromStart)
            {
                // The start stops one step before the end on the right and at 0 on the left. From
                // 480 to 1440, delta 100 moves the start to 580 and the remaining 860 ticks round
                // up to 4 steps; delta 240 leaves 720 ticks, which are 3 steps.
                const auto newStart = std::max (0, std::min (entry.startTick + tickDelta, entry.endTick - ticksPerStep));
                resized.length = juce::jlimit (1, maxLength, ceilDiv (entry.endTick - newStart, ticksPerStep));
                setNoteTick (resized, newStart, bars);
            }
            else
            {
                // The inner max keeps the limits in order for a note that starts less than a step
                // before the pattern's end. With start 480 and end 1440, delta 100 gives 1060
                // ticks, rounded up to 5 steps.
                const auto newEnd = juce::jlimit (entry.startTick + ticksPerStep, std::max (entry.startTick + ticksPerStep, ticks), entry.endTick + tickDelta);
                resized.length = juce::jlimit (1, maxLength, ceilDiv (newEnd - entry.startTick, ticksPerStep));
            }

            if (resized.length != note->length || resized.step != note->step || resized.microOffset != note->microOffset)
            {
                *note = resized;
                anyChanged = true;
            }
        }

        return anyChanged;
    }

    bool setVelocitiesFromSnapshot (PatternProject& project, const std::vector<GestureNoteSnapshot>& snapshot, int delta, VelocitySums* sums)
    {
        VelocitySums totals;
        auto anyChanged = false;

        for (const auto& entry : snapshot)
        {
            auto* note = noteAt (project, entry.ref);

            if (note == nullptr)
                continue;

            // Adding to the original velocity lets a drag come back from the limit: 120 with delta
            // 20 is held at 127, and a later delta of 5 gives 125.
            const auto velocity = juce::jlimit (1, 127, entry.originalVelocity + delta);
            anyChanged = anyChanged || velocity != note->velocity;
            note->velocity = velocity;

            // newSum adds the limited values, so it can differ from snapshotSum by less than delta
            // times count.
            totals.newSum += velocity;
            totals.snapshotSum += entry.originalVelocity;
            ++totals.count;
        }

        if (sums != nullptr)
            *sums = totals;

        return anyChanged;
    }

    bool setMicroOffsetsFromSnapshot (PatternProject& project, const std::vector<GestureNoteSnapshot>& snapshot, int delta)
    {
        auto anyChanged = false;

        for (const auto& entry : snapshot)
        {
            auto* note = noteAt (project, entry.ref);

            if (note == nullptr)
                continue;

            // The step is left alone, so 90 with delta 50 stops at 120 rather than crossing to the
            // next step. An original of 200 comes down to 120 even with delta 0.
            const auto offset = juce::jlimit (-maxEditedMicroOffset, maxEditedMicroOffset, entry.originalMicroOffset + delta);
            anyChanged = anyChanged || offset != note->microOffset;
            note->microOffset = offset;
        }

        return anyChanged;
    }

    // Takes copies, which outlast the sorting and erasing that make refs stale. Refs that name no
    // note are skipped, so the result can be shorter than refs and its positions need not line up
    // with them.
    std::vector<NoteValue> captureNoteValues (const PatternProject& project, const std::vector<NoteRef>& refs)
    {
        std::vector<NoteValue> values;
        values.reserve (refs.size());

        for (const auto& ref : refs)
            if (const auto* note = noteAt (project, ref))
                values.push_back ({ ref.laneId, *note });

        return values;
    }

    // Returns one entry per value, in the same order, and an empty one where the lane has no track
    // or no free equal note is left. A note is given out once, so two equal values get two
    // different notes. Values are served in turn, so an earlier one can take the note that a later
    // hint points at; the later one then falls back to the scan.
    std::vector<std::optional<NoteRef>> matchNotesByValue (const PatternProject& project,
                                                           const std::vector<NoteValue>& values,
                                                           bool preferLast,
                                                           const std::vector<int>* hints)
    {
        std::vector<std::optional<NoteRef>> result;
        result.reserve (values.size());

        std::unordered_map<juce::String, std::vector<bool>> taken;

        for (size_t v = 0; v < values.size(); ++v)
        {
            const auto& value = values[v];
            const auto* track = project.findTrackForLane (value.laneId);

            if (track == nullptr)
            {
                result.emplace_back();
                continue;
            }

            const auto& notes = track->notes;
            auto& used = taken[value.laneId];
            used.resize (notes.size(), false);

            const auto isFree = [&] (int i)
            { return ! used[static_cast<size_t> (i)] && notes[static_cast<size_t> (i)] == value.note; };
            const auto count = static_cast<int> (notes.size());
            auto match = -1;

            // A hint is an index to try first, accepted only if it is in range, still free and
            // equal in content. It settles which of several equal notes is meant.
            if (hints != nullptr && v < hints->size())
            {
                const auto hint = (*hints)[v];
                if (hint >= 0 && hint < count && isFree (hint))
                    match = hint;
            }

            for (int n = 0; match < 0 && n < count; ++n)
            {
                const auto i = preferLast ? count - 1 - n : n;
                if (isFree (i))
                    match = i;
            }

            if (match < 0)
            {
                result.emplace_back();
                continue;
            }

            used[static_cast<size_t> (match)] = true;
            result.emplace_back (NoteRef { value.laneId, match });
        }

        return result;
    }

    // Drops the values without a match, so positions in the result do not tell which value they
    // belong to; matchNotesByValue keeps that link.
    std::vector<NoteRef> findNotesByValue (const PatternProject& project, const std::vector<NoteValue>& values, bool preferLast, const std::vector<int>* hints)
    {
        std::vector<NoteRef> refs;

        for (const auto& match : matchNotesByValue (project, values, preferLast, hints))
            if (match.has_value())
                refs.push_back (*match);

        return refs;
    }
} // namespace dsg::gridedit
