/*
 * Reduces note lists by weight and puts them in order. The per-bar cap collects the notes of one
 * bar, ranks them by importance, cuts the tail and then sorts the survivors back into step order
 * before they join the rebuilt lane. Importance combines velocity with bonuses for role, position
 * and ghost notes. The two sorting functions also work alone on a plain note list; both sort first
 * and then drop neighbours that count as equal.
 */
#include "generation/NotePruning.h"

#include <algorithm>
#include <numeric>

namespace dsg
{
    namespace
    {
        constexpr float importanceTolerance = 0.001f; // importances this close rank alike
        constexpr int latePositionStart = 12; // the last four sixteenths of a bar

        // Orders a bar's notes most important first. Importances within the tolerance of their
        // neighbour in descending order share one rank, so the ranking stays a strict weak ordering
        // (a plain "differ by at most 0.001" comparison is not transitive); ties go to the earlier
        // step, then the lower pitch.
        std::vector<NoteEvent> rankByImportance (const std::vector<NoteEvent>& notes, int laneType)
        {
            const auto count = notes.size();
            std::vector<float> importance (count);

            for (size_t i = 0; i < count; ++i)
                importance[i] = noteImportance (laneType, notes[i]);

            std::vector<size_t> byImportance (count);
            std::iota (byImportance.begin(), byImportance.end(), size_t { 0 });
            // Indices are sorted instead of notes, so that each weight is computed once and stays
            // paired with its note.
            std::stable_sort (byImportance.begin(), byImportance.end(), [&] (size_t a, size_t b)
                              { return importance[a] > importance[b]; });

            std::vector<int> rank (count, 0);

            for (size_t k = 1; k < count; ++k)
            {
                const auto previous = byImportance[k - 1];
                const auto current = byImportance[k];
                const auto gap = importance[previous] - importance[current];
                // Each note is compared with its direct neighbour, so small gaps chain: 1.0000,
                // 0.9995 and 0.9988 all get rank 0 although the outer two differ by 0.0012. A
                // following 0.95 starts rank 1.
                rank[current] = rank[previous] + (gap > importanceTolerance ? 1 : 0);
            }

            std::vector<size_t> order (count);
            std::iota (order.begin(), order.end(), size_t { 0 });
            std::stable_sort (order.begin(), order.end(), [&] (size_t a, size_t b)
                              {
                                  if (rank[a] != rank[b])
                                      return rank[a] < rank[b];
                                  if (notes[a].step != notes[b].step)
                                      return notes[a].step < notes[b].step;
                                  return notes[a].pitch < notes[b].pitch; });

            std::vector<NoteEvent> ranked;
            ranked.reserve (count);

            for (auto index : order)
                ranked.push_back (notes[index]);

            return ranked;
        }
    } // namespace

    void keepLoudestNotePerStep (std::vector<NoteEvent>& notes)
    {
        std::stable_sort (notes.begin(), notes.end(), [] (const NoteEvent& a, const NoteEvent& b)
                          {
                              if (a.step != b.step)
                                  return a.step < b.step;

                              return a.velocity > b.velocity; });

        // std::unique compares neighbours and keeps the first of a run, so it relies on the sort
        // above having put equal steps together with the loudest in front.
        notes.erase (std::unique (notes.begin(), notes.end(), [] (const NoteEvent& a, const NoteEvent& b)
                                  { return a.step == b.step; }),
                     notes.end());
    }

    void sortAndDeduplicate (std::vector<NoteEvent>& notes)
    {
        std::stable_sort (notes.begin(), notes.end(), [] (const NoteEvent& a, const NoteEvent& b)
                          {
                              if (a.step != b.step)
                                  return a.step < b.step;
                              if (a.pitch != b.pitch)
                                  return a.pitch < b.pitch;
                              return a.velocity > b.velocity; });

        // Notes on one step with different pitches both stay here, unlike in the per-step version;
        // of two equal pitches the louder one remains.
        notes.erase (std::unique (notes.begin(), notes.end(), [] (const NoteEvent& a, const NoteEvent& b)
                                  { return a.step == b.step && a.pitch == b.pitch; }),
                     notes.end());
    }

    float noteImportance (int laneType, const NoteEvent& note)
    {
        constexpr float anchorBonus = 1.8f;
        constexpr float sampleCopyBonus = 1.1f;
        constexpr float latePositionBonus = 0.2f;
        constexpr float ghostBonus = 0.15f;

        // A plain note of velocity 100 on position 13 weighs 0.787 + 0.2 = 0.987. An anchor note
        // weighs at least 1.8, more than the 1.35 that a note without a role bonus can reach at
        // velocity 127.
        auto w = static_cast<float> (note.velocity) / 127.0f;

        if (note.semanticRole.contains ("backbone") || note.semanticRole.contains ("anchor"))
            w += anchorBonus;

        if (note.semanticRole.contains ("sample_copy"))
            w += sampleCopyBonus;

        // The remainder is wrapped twice because % keeps the sign in C++: step -2 becomes position
        // 14 and counts as late.
        if (((note.step % stepsPerBar) + stepsPerBar) % stepsPerBar >= latePositionStart)
            w += latePositionBonus;

        if ((laneType == LaneType::ClapGhost || laneType == LaneType::GhostKick) && note.isGhost)
            w += ghostBonus;

        return w;
    }

    int pruneNotesPerBar (LaneTrack& lane, int bars, int maxPerBar)
    {
        std::vector<NoteEvent> result;
        int removed = 0;
        // A negative cap acts like 0; cast directly it would become a huge size and cut nothing.
        const auto keep = static_cast<size_t> (std::max (maxPerBar, 0));

        // With bars at 0 or below the loop does not run and the lane ends up empty, so callers
        // must pass at least 1 to keep notes.
        for (int bar = 0; bar < bars; ++bar)
        {
            std::vector<NoteEvent> barNotes;

            for (const auto& note : lane.notes)
                if (note.step / stepsPerBar == bar)
                    barNotes.push_back (note);

            auto ranked = rankByImportance (barNotes, lane.type);

            if (ranked.size() > keep)
            {
                // The cut is counted before duplicates are dropped, so two notes of the same step
                // and pitch each use up a place under the cap.
                removed += static_cast<int> (ranked.size() - keep);
                ranked.resize (keep);
            }

            sortAndDeduplicate (ranked);
            result.insert (result.end(), ranked.begin(), ranked.end());
        }

        sortAndDeduplicate (result);
        lane.notes = std::move (result);
        return removed;
    }
} // namespace dsg
