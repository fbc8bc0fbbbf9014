/*
 * Turns the notes of reference projects into per-bar hat and kick inputs, and into a handful of 0
 * to 1 measures of drill hat rhythm. JSON tracks first become lists sorted by tick with one note
 * per tick, and the window searches, the run finding and the gap measures all rely on that order.
 * Functions that take a record fetch its notes through the metadata cache and fit the bar count
 * before they pass them on, while those that take notes use the bar count they are given, raised
 * to at least 1. The set builders and the status check apply the same usability test to each
 * record.
 */
#include "generation/ReferenceNoteInputs.h"

#include "generation/ReferenceMetadataCache.h"
#include "generation/ReferenceProfileBuilder.h"
#include "library/ReferenceJson.h"
#include "model/LaneTypes.h"
#include "model/NoteEvent.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace dsg
{
    namespace
    {
        constexpr int ticksPerSlot = 120; // a 32nd note
        constexpr int slotsPerBar = 32;
        // Wide enough for both the 120 and the 160 tick gap, with 8 ticks to spare for loose
        // timing.
        constexpr int rollGapLimit = 168;
        constexpr int tripletGap = 160;
        constexpr int straightGap = 120;
        constexpr int tripletBias = 4; // a gap counts as triplet when nearer 160 than 120 by more than this
        constexpr int gridTolerance = 60;
        constexpr int downbeatWindow = 120;
        constexpr int nearSnareWindow = 240;
        constexpr int preSnareWindow = 480;
        // The middle score of kickProximity, reached by a kick at most 240 ticks away. The two
        // values are compared directly, so they must change together.
        constexpr double nearKickProximity = 0.72;
        constexpr int lastEdgeSlot = 24; // slots from here on sit at the bar's end
        constexpr int defaultVelocity = 96;
        constexpr int drillNeighbourWindow = 240;
        constexpr int drillVelocityStep = 10;
        constexpr float drillVariationFloor = 3.0f;
        constexpr float drillGapDivisor = 1920.0f;
        constexpr float drillBurstDivisor = 1.6f;
        constexpr float drillRunScale = 0.25f;
        constexpr float drillRunBase = 2.0f;

        float clamp01 (float v) noexcept { return std::min (std::max (v, 0.0f), 1.0f); }

        int roundedDivision (int value, int divisor) noexcept
        {
            return (int) std::lround ((double) value / (double) divisor);
        }

        // The change comes between 142 and 143: a gap of 142 compares 18 + 4 with 22 and is
        // straight, 143 compares 17 + 4 with 23 and is triplet.
        bool isTripletGap (int gap) noexcept
        {
            return std::abs (gap - tripletGap) + tripletBias < std::abs (gap - straightGap);
        }

        void sortUnique (std::vector<int>& values)
        {
            std::sort (values.begin(), values.end());
            values.erase (std::unique (values.begin(), values.end()), values.end());
        }

        // Sorted by the key (a tick or a step), keeping the loudest item of each key.
        template <typename Item, typename Key>
        void keepLoudestPer (std::vector<Item>& items, Key key)
        {
            // The louder item comes first within a key, because unique keeps the first of each
            // group.
            std::sort (items.begin(), items.end(), [&key] (const Item& a, const Item& b)
                       { return key (a) != key (b) ? key (a) < key (b) : a.velocity > b.velocity; });
            items.erase (std::unique (items.begin(), items.end(), [&key] (const Item& a, const Item& b)
                                      { return key (a) == key (b); }),
                         items.end());
        }

        void sortLoudestPerTick (std::vector<ReferenceNote>& notes)
        {
            keepLoudestPer (notes, [] (const ReferenceNote& n)
                            { return n.tick; });
        }

        // An explicit startTick wins, and step plus micro offset is used without one. The result
        // is never negative, so callers can divide it into a bar index without checking for a
        // value below 0.
        int noteTick (const juce::var& note)
        {
            const auto step = (juce::int64) stylelab::readInt (note, "step", 0);
            const auto micro = (juce::int64) stylelab::readInt (note, "microOffsetTicks", 0);
            const auto fromStep = step * ticksPerStep + micro; // cannot overflow 64 bits from two ints
            const auto fallback = (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(), (juce::int64) std::numeric_limits<int>::max(), fromStep);
            return std::max (0, stylelab::readInt (note, "startTick", fallback));
        }

        // The notes of [start, end) of a list sorted by tick.
        template <typename Note>
        std::pair<typename std::vector<Note>::const_iterator, typename std::vector<Note>::const_iterator>
            notesInWindow (const std::vector<Note>& notes, int start, int end)
        {
            const auto byTick = [] (const Note& n, int tick)
            { return n.tick < tick; };
            // The second search starts where the first ended, so end must not lie before start. A
            // window without notes gives two equal iterators.
            const auto first = std::lower_bound (notes.begin(), notes.end(), start, byTick);
            const auto last = std::lower_bound (first, notes.end(), end, byTick);
            return { first, last };
        }

        std::vector<int> ticksInWindow (const std::vector<ReferenceNote>& notes, int start, int end)
        {
            const auto [first, last] = notesInWindow (notes, start, end);
            std::vector<int> ticks;

            for (auto it = first; it != last; ++it)
                ticks.push_back (it->tick);

            return ticks;
        }

        int barStart (int bar) noexcept { return bar * ticksPerBar; }

        // Fills one bar, whose barIndex must already be set, from the hats inside it. Each hat is
        // rounded to a slot and a step and then added to the lists it qualifies for. Slots and
        // steps may be added repeatedly and out of order on the way, which the sorting at the end
        // puts right. A bar without hats keeps its lists empty.
        void describeHatBar (HatReferenceBar& bar, const ReferenceProjectNotes& notes)
        {
            const auto start = barStart (bar.barIndex);
            const auto end = start + ticksPerBar;
            const auto [first, last] = notesInWindow (notes.hatNotes, start, end);

            if (first == last)
                return;

            // Only kicks and snares of this same bar are considered, so one just across the bar
            // line has no effect on a hat beside it.
            const auto kicks = ticksInWindow (notes.kickNotes, start, end);
            const auto snares = ticksInWindow (notes.snareNotes, start, end);

            double velocitySum = 0.0;

            for (auto it = first; it != last; ++it)
                velocitySum += it->velocity;

            // The bar's own average decides what is loud. Velocities 60, 90 and 90 average 80, so
            // two hats are loud, and in a bar of equal velocities every hat is.
            const auto mean = velocitySum / (double) std::distance (first, last);

            for (auto it = first; it != last; ++it)
            {
                const auto rel = it->tick - start;
                // Rounds to the nearest slot and holds the result inside the bar: 60 ticks round
                // up to slot 1, and 3800 ticks round to slot 32 and are held at 31 instead of
                // spilling into the next bar.
                const auto slot = juce::jlimit (0, slotsPerBar - 1, roundedDivision (rel, ticksPerSlot));
                const auto step = juce::jlimit (0, stepsPerBar - 1, roundedDivision (rel, ticksPerStep));
                const auto offset = std::abs (rel - step * ticksPerStep);

                const auto onEighth = slot % 4 == 0;
                const auto edge = slot == 0 || slot >= lastEdgeSlot;
                const auto nearKick = kickProximity (it->tick, kicks) >= nearKickProximity;
                const auto loud = (double) it->velocity >= mean;

                bar.notes.push_back ({ juce::jlimit (0, ticksPerBar - 1, rel), it->velocity });

                if (rel <= downbeatWindow)
                    bar.hasDownbeatHat = true;

                // Lying close to a step is not enough. A quiet hat between eighths, away from
                // kicks and from the bar's edges, goes to the off-grid slots even when its timing
                // is exact.
                if (offset <= gridTolerance && (onEighth || nearKick || edge || loud))
                    bar.gridSteps.push_back (step);
                else
                    bar.offGridSlots.push_back (slot);

                if (nearKick || edge || rel <= downbeatWindow)
                    bar.anchorSlots.push_back (slot);

                // Every snare of the bar is tested, and only hats strictly before it count. A hat
                // 200 ticks ahead of a snare is added to both lists here, one 400 ticks ahead to
                // the pre-snare slots alone.
                for (const auto snare : snares)
                {
                    const auto d = snare - it->tick;

                    if (d > 0 && d <= preSnareWindow)
                        bar.preSnareSlots.push_back (slot);

                    if (d > 0 && d <= nearSnareWindow)
                        bar.anchorSlots.push_back (slot);
                }
            }

            // A hat a little after the bar line stands for the downbeat as well. One at 100 ticks
            // rounds to slot 1, and slot 0 and step 0 are added beside whatever it gave above.
            if (bar.hasDownbeatHat)
            {
                bar.gridSteps.push_back (0);
                bar.anchorSlots.push_back (0);
            }

            // Guarantees that a bar with hats has at least one grid step, by taking the first
            // hat's nearest step however far away it is.
            if (bar.gridSteps.empty())
                bar.gridSteps.push_back (juce::jlimit (0, stepsPerBar - 1, roundedDivision (first->tick - start, ticksPerStep)));

            sortUnique (bar.gridSteps);
            sortUnique (bar.offGridSlots);
            sortUnique (bar.anchorSlots);
            sortUnique (bar.preSnareSlots);
            sortLoudestPerTick (bar.notes);
        }

        // Runs of hats at most 168 ticks apart, over the whole reference; runs of three or more are rolls.
        void findHatRolls (HatReferenceInput& input, const std::vector<ReferenceNote>& hats)
        {
            const auto n = hats.size();
            size_t i = 0;

            while (i < n)
            {
                // The run is the half-open range from i to j. Hats at 0, 160, 320 and 720 give one
                // run of three with two triplet gaps, because the gap of 400 ends it, and the
                // search goes on from 720. Bar lines do not end a run.
                auto j = i + 1;
                int gaps = 0;
                int tripletGaps = 0;

                while (j < n && hats[j].tick - hats[j - 1].tick <= rollGapLimit)
                {
                    ++gaps;
                    tripletGaps += isTripletGap (hats[j].tick - hats[j - 1].tick) ? 1 : 0;
                    ++j;
                }

                if (j - i >= 3)
                {
                    HatRoll roll;
                    roll.bar = std::max (0, hats[i].tick / ticksPerBar);
                    // Slots are rounded down here, while describeHatBar rounds to the nearest: 230
                    // ticks into a bar is slot 1 here and slot 2 there.
                    roll.startSlot = std::max (0, (hats[i].tick % ticksPerBar) / ticksPerSlot);
                    roll.endSlot = std::max (0, (hats[j - 1].tick % ticksPerBar) / ticksPerSlot);
                    roll.noteCount = (int) (j - i);
                    // Half of the gaps are enough. Of three gaps, two triplet ones pass with 4
                    // against 3, and a single one fails with 2 against 3.
                    roll.triplet = gaps > 0 && 2 * tripletGaps >= gaps;

                    input.rolls.push_back (roll);

                    if (roll.triplet)
                        input.tripletRolls.push_back (roll);

                    // There are exactly barCount bars, so a roll that starts after the last one is
                    // still listed but marks no slots.
                    if (roll.bar < input.barCount)
                    {
                        auto& slots = input.bars[(size_t) roll.bar].offGridSlots;

                        for (int s = roll.startSlot; s <= roll.endSlot; ++s)
                            slots.push_back (s);

                        // describeHatBar left this list sorted and free of duplicates, and the
                        // added slots may break both.
                        sortUnique (slots);
                    }
                }

                i = j;
            }
        }

        juce::String folderNameOf (const StyleLabReferenceRecord& record)
        {
            return record.folder.getFileName();
        }

        bool isUsable (const HatReferenceInput& input) noexcept { return input.valid && ! input.bars.empty(); }
        bool isUsable (const KickReferenceInput& input) noexcept { return input.valid && ! input.bars.empty(); }

        // A track without a laneParams object or without a notes array gives an empty list, and
        // entries that are not objects are skipped. The notes come back in file order, so callers
        // must sort them.
        std::vector<ReferenceNote> readNotesOf (const juce::var& track)
        {
            std::vector<ReferenceNote> notes;
            const auto* list = stylelab::isJsonObject (track.getProperty ("laneParams", {}))
                                   ? track.getProperty ("laneParams", {}).getProperty ("notes", {}).getArray()
                                   : nullptr;

            if (list == nullptr)
                return notes;

            for (const auto& note : *list)
            {
                if (! stylelab::isJsonObject (note))
                    continue;

                // A missing velocity becomes 96, and one of 0 is raised to 1, so the note is kept.
                const auto velocity = juce::jlimit (1, 127, stylelab::readInt (note, "velocity", defaultVelocity));
                notes.push_back ({ noteTick (note), velocity });
            }

            return notes;
        }

        // The number of bars needed to reach the last note, which must be the latest one: a last
        // note in bar index 3 gives 4, and an empty list gives 0.
        int lastBarOf (const std::vector<ReferenceNote>& notes) noexcept
        {
            return notes.empty() ? 0 : notes.back().tick / ticksPerBar + 1;
        }
    } // namespace

    //==============================================================================
    bool trackMatchesLaneType (const juce::var& track, int laneType)
    {
        const auto& name = laneKindName (laneType);
        // Either field may name the lane. Spaces around the text are ignored, but upper and lower
        // case must match.
        return stylelab::readText (track, "runtimeTrackType").trim() == name || stylelab::readText (track, "trackType").trim() == name;
    }

    std::vector<ReferenceNote> readReferenceLaneNotes (const juce::var& tracks, const std::vector<int>& laneTypes)
    {
        std::vector<ReferenceNote> notes;

        if (const auto* array = tracks.getArray())
        {
            for (const auto& track : *array)
            {
                if (! stylelab::isJsonObject (track))
                    continue;

                const auto matches = std::any_of (laneTypes.begin(), laneTypes.end(), [&track] (int type)
                                                  { return trackMatchesLaneType (track, type); });

                if (matches)
                {
                    const auto trackNotes = readNotesOf (track);
                    notes.insert (notes.end(), trackNotes.begin(), trackNotes.end());
                }
            }
        }

        // Several lanes may have been joined, so the list is out of order and may hold a tick
        // twice. A kick of velocity 100 and a ghost kick of 40 on the same tick become one note of
        // 100.
        sortLoudestPerTick (notes);
        return notes;
    }

    ReferenceProjectNotes readReferenceNotesFromJson (const juce::var& root)
    {
        ReferenceProjectNotes notes;
        const auto project = root.getProperty ("referenceProject", {});

        if (! stylelab::isJsonObject (root) || ! stylelab::isJsonObject (project))
            return notes;

        const auto tracks = project.getProperty ("tracks", {});

        if (! tracks.isArray())
            return notes;

        notes.hatNotes = readReferenceLaneNotes (tracks, { LaneType::HiHat });
        notes.kickNotes = readReferenceLaneNotes (tracks, { LaneType::Kick, LaneType::GhostKick });
        notes.snareNotes = readReferenceLaneNotes (tracks, { LaneType::Snare, LaneType::ClapGhost });
        // Valid means that a track list was found, even if none of the lanes holds a note.
        // checkReferenceInput uses this to tell unreadable references from those without notes.
        notes.valid = true;
        return notes;
    }

    ReferenceProjectNotes readReferenceProjectTracks (const StyleLabReferenceRecord& record)
    {
        const auto& file = record.metadataJsonPath;

        if (file.getFullPathName().isEmpty())
            return {};

        // This is a copy, because the cached entry is const and shared, while the bar count
        // depends on the record that asks.
        auto notes = readCachedReferenceMetadata (file)->notes;
        fitReferenceBarCount (notes, record.bars);
        return notes;
    }

    void fitReferenceBarCount (ReferenceProjectNotes& notes, int recordBars)
    {
        if (! notes.valid)
        {
            notes = {};
            return;
        }

        const auto reached = std::max ({ lastBarOf (notes.hatNotes), lastBarOf (notes.kickNotes), lastBarOf (notes.snareNotes) });
        // The record's own count wins, and only without one does the last note of any lane decide.
        // A project without notes and without a count still gets 1 bar. Notes past the resulting
        // count stay in the lists.
        notes.barCount = juce::jlimit (1, maxReferenceBars, recordBars >= 1 ? recordBars : reached);
    }

    // Scores the closest kick on either side in three levels. With kicks at 0 and 900, tick 300 is
    // 300 and 600 ticks away, so the result is 0.44. Without a kick within 480 ticks it is 0.
    double kickProximity (int tick, const std::vector<int>& kicks)
    {
        double best = 0.0;

        for (const auto kick : kicks)
        {
            // Subtracted in 64 bits, since the difference of two ints may not fit an int.
            const auto distance = std::abs ((juce::int64) kick - tick);

            if (distance <= 120)
                best = std::max (best, 1.0);
            else if (distance <= 240)
                best = std::max (best, 0.72);
            else if (distance <= 480)
                best = std::max (best, 0.44);
        }

        return best;
    }

    //==============================================================================
    KickReferenceInput buildKickReferenceInput (const ReferenceProjectNotes& notes)
    {
        KickReferenceInput input;

        if (! notes.valid || notes.kickNotes.empty())
            return input;

        input.valid = true;
        input.barCount = std::max (1, notes.barCount);

        // Bars without kicks get an entry too, so that a bar's position in the list equals its bar
        // number.
        for (int b = 0; b < input.barCount; ++b)
            input.bars.push_back ({ b, {} });

        for (const auto& note : notes.kickNotes)
        {
            // Kicks after the last bar are folded into it at their own step instead of being
            // dropped. A kick that rounds past the end of its bar stays on that bar's last step.
            const auto bar = juce::jlimit (0, input.barCount - 1, note.tick / ticksPerBar);
            const auto step = juce::jlimit (0, stepsPerBar - 1, roundedDivision (note.tick % ticksPerBar, ticksPerStep));
            input.bars[(size_t) bar].hits.push_back ({ step, note.velocity });
        }

        // Different ticks can round to the same step, and then the loudest hit stands for it.
        for (auto& bar : input.bars)
            keepLoudestPer (bar.hits, [] (const KickStepHit& hit)
                            { return hit.step; });

        return input;
    }

    KickReferenceInput buildKickReferenceInput (const StyleLabReferenceRecord& record)
    {
        return buildKickReferenceInput (readReferenceProjectTracks (record));
    }

    HatReferenceInput buildHatReferenceInput (const ReferenceProjectNotes& notes)
    {
        HatReferenceInput input;

        if (! notes.valid || notes.hatNotes.empty())
            return input;

        input.valid = true;
        input.barCount = std::max (1, notes.barCount);

        for (int b = 0; b < input.barCount; ++b)
        {
            HatReferenceBar bar;
            bar.barIndex = b;
            describeHatBar (bar, notes);
            input.bars.push_back (std::move (bar));
        }

        // Must follow the loop above, since rolls add slots to bars that have to exist already. It
        // gets the whole list, so hats after the last bar can still form rolls although no bar
        // describes them.
        findHatRolls (input, notes.hatNotes);
        return input;
    }

    HatReferenceInput buildHatReferenceInput (const StyleLabReferenceRecord& record)
    {
        return buildHatReferenceInput (readReferenceProjectTracks (record));
    }

    HatReferenceSet buildHatReferenceSet (const std::vector<StyleLabReferenceRecord>& records)
    {
        HatReferenceSet set;

        for (const auto& record : records)
        {
            auto input = buildHatReferenceInput (record);

            if (isUsable (input))
            {
                // Unusable records are left out, so an input's position may differ from that of
                // its record. The folder name keeps the link.
                input.referenceName = folderNameOf (record);
                set.inputs.push_back (std::move (input));
            }
        }

        set.count = (int) set.inputs.size();
        set.valid = set.count > 0;
        return set;
    }

    KickReferenceSet buildKickReferenceSet (const std::vector<StyleLabReferenceRecord>& records)
    {
        KickReferenceSet set;

        for (const auto& record : records)
        {
            auto input = buildKickReferenceInput (record);

            // The same filter as for hats, so the count covers usable inputs and not selected
            // records.
            if (isUsable (input))
                set.inputs.push_back (std::move (input));
        }

        set.count = (int) set.inputs.size();
        set.valid = set.count > 0;
        return set;
    }

    // Builds each record's input just as the sets do and sorts the records into unreadable, usable
    // and without notes. Kind 0 checks hats, any other kind checks kicks. Code and message are
    // filled in only when no record is usable.
    ReferenceInputStatus checkReferenceInput (const std::vector<StyleLabReferenceRecord>& records, int inputKind)
    {
        ReferenceInputStatus status;
        status.selectedCount = (int) records.size();
        int unreadable = 0;
        int withoutNotes = 0;

        for (const auto& record : records)
        {
            const auto notes = readReferenceProjectTracks (record);

            if (! notes.valid)
                ++unreadable;
            else if (inputKind == 0 ? isUsable (buildHatReferenceInput (notes)) : isUsable (buildKickReferenceInput (notes)))
                ++status.usableCount;
            else
                ++withoutNotes;
        }

        if (status.usableCount == 0)
        {
            // Needs strictly more records without notes than unreadable ones for 3. A tie gives 6,
            // and so does an empty selection, where both counts are 0.
            status.code = withoutNotes > unreadable ? 3 : 6;
            status.message = referenceInputMessage (inputKind, status.selectedCount, unreadable, withoutNotes);
        }

        return status;
    }

    //==============================================================================
    float variationCoefficient (const std::vector<float>& values, float floor)
    {
        if (values.empty())
            return 0.0f;

        const auto n = (float) values.size();
        float sum = 0.0f;

        for (const auto v : values)
            sum += v;

        const auto mean = sum / n;
        float squares = 0.0f;

        for (const auto v : values)
            squares += (v - mean) * (v - mean);

        const auto sd = std::sqrt (squares / n);
        return clamp01 (sd / std::max (mean, floor));
    }

    DrillHatRhythm analyseDrillHatRhythm (const StyleLabReferenceRecord& record)
    {
        // Other genres give a default result, which analyseDrillReferenceHats skips because it is
        // not valid.
        if (! record.genre.equalsIgnoreCase ("Drill"))
            return {};

        return analyseDrillHatNotes (readReferenceProjectTracks (record));
    }

    DrillHatRhythm analyseDrillHatNotes (const ReferenceProjectNotes& notes)
    {
        if (! notes.valid || notes.hatNotes.empty())
            return {};

        const auto& hats = notes.hatNotes;
        const auto n = hats.size();
        const auto bars = std::max (1, notes.barCount);

        std::vector<float> hatsPerBar ((size_t) bars, 0.0f);

        // Hats after the last bar are counted in it, which also keeps the index in range.
        for (const auto& hat : hats)
            hatsPerBar[(size_t) juce::jlimit (0, bars - 1, hat.tick / ticksPerBar)] += 1.0f;

        int shortGaps = 0, tripletGaps = 0, runCount = 0, runLengthSum = 0;

        // Forms runs as findHatRolls does, but counts the gaps of pairs as well. The triplet share
        // therefore covers every short gap, while the run count and length cover only runs of
        // three or more.
        for (size_t i = 0; i < n;)
        {
            auto j = i + 1;

            while (j < n && hats[j].tick - hats[j - 1].tick <= rollGapLimit)
            {
                ++shortGaps;
                tripletGaps += isTripletGap (hats[j].tick - hats[j - 1].tick) ? 1 : 0;
                ++j;
            }

            if (j - i >= 3)
            {
                ++runCount;
                runLengthSum += (int) (j - i);
            }

            i = j;
        }

        int eligible = 0, alternating = 0;

        // Takes each hat that has both neighbours within 240 ticks. Both velocity changes must be
        // at least 10, and they alternate when their directions differ: 100, 70, 100 does, while
        // 70, 85, 100 is eligible but does not.
        for (size_t i = 1; i + 1 < n; ++i)
        {
            if (hats[i].tick - hats[i - 1].tick > drillNeighbourWindow || hats[i + 1].tick - hats[i].tick > drillNeighbourWindow)
                continue;

            const auto d1 = hats[i].velocity - hats[i - 1].velocity;
            const auto d2 = hats[i + 1].velocity - hats[i].velocity;

            if (std::abs (d1) >= drillVelocityStep && std::abs (d2) >= drillVelocityStep)
            {
                ++eligible;
                alternating += (d1 > 0) != (d2 > 0) ? 1 : 0;
            }
        }

        float largestGapSum = 0.0f;

        for (int b = 0; b < bars; ++b)
        {
            const auto start = barStart (b);
            const auto [first, last] = notesInWindow (hats, start, start + ticksPerBar);
            // The longest silence of the bar, counting the stretch before its first hat and the
            // one after its last. A bar without hats counts as silent throughout.
            auto largest = ticksPerBar;

            if (first != last)
            {
                largest = first->tick - start;

                for (auto it = std::next (first); it != last; ++it)
                    largest = std::max (largest, it->tick - std::prev (it)->tick);

                largest = std::max (largest, start + ticksPerBar - std::prev (last)->tick);
            }

            largestGapSum += (float) largest;
        }

        DrillHatRhythm rhythm;
        const auto meanRun = runCount > 0 ? (float) runLengthSum / (float) runCount : 0.0f;
        // An average run of 3 hats gives 0.25 and one of 6 or more gives 1. Without runs the value
        // would be negative, and the clamp makes it 0.
        rhythm.rollLength = clamp01 ((meanRun - drillRunBase) * drillRunScale);
        rhythm.densityVariation = variationCoefficient (hatsPerBar, drillVariationFloor);
        rhythm.accentAlternation = eligible > 0 ? clamp01 ((float) alternating / (float) eligible) : 0.0f;
        // The average longest silence per bar, full at 1920 ticks, so 960 gives 0.5.
        rhythm.gapIntent = clamp01 (largestGapSum / (float) bars / drillGapDivisor);
        // Runs per bar, full at 1.6: four runs over five bars are 0.8 per bar and give 0.5.
        rhythm.burst = clamp01 ((float) runCount / (float) bars / drillBurstDivisor);
        rhythm.triplet = shortGaps > 0 ? clamp01 ((float) tripletGaps / (float) shortGaps) : 0.0f;
        rhythm.valid = true;
        return rhythm;
    }

    DrillHatRhythm analyseDrillReferenceHats (const std::vector<StyleLabReferenceRecord>& records, const std::vector<float>& weights)
    {
        std::vector<float> used, roll, variation, alternation, gap, burst, triplet;

        // Records and weights are paired by index, and whatever the longer list has beyond the
        // shorter is ignored.
        for (size_t i = 0; i < records.size() && i < weights.size(); ++i)
        {
            const auto r = analyseDrillHatRhythm (records[i]);

            if (! r.valid)
                continue;

            // The weight is stored together with the values, so a skipped record takes its weight
            // with it and all the lists stay aligned for the weighted means.
            used.push_back (weights[i]);
            roll.push_back (r.rollLength);
            variation.push_back (r.densityVariation);
            alternation.push_back (r.accentAlternation);
            gap.push_back (r.gapIntent);
            burst.push_back (r.burst);
            triplet.push_back (r.triplet);
        }

        DrillHatRhythm rhythm;

        if (used.empty())
            return rhythm;

        rhythm.rollLength = weightedMean (roll, used);
        rhythm.densityVariation = weightedMean (variation, used);
        rhythm.accentAlternation = weightedMean (alternation, used);
        rhythm.gapIntent = weightedMean (gap, used);
        rhythm.burst = weightedMean (burst, used);
        rhythm.triplet = weightedMean (triplet, used);
        rhythm.valid = true;
        return rhythm;
    }
} // namespace dsg
