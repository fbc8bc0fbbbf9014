#include "engines/dustgroove/DustgrooveEngine.h"

#include <algorithm>

namespace dsg
{
    bool dustgrooveNoteOrderLess (const NoteEvent& a, const NoteEvent& b) noexcept
    {
        if (a.step != b.step)
            return a.step < b.step;

        if (a.isGhost != b.isGhost)
            return ! a.isGhost;

        return a.velocity > b.velocity;
    }

    void sortAndDedupeLaneNotes (std::vector<NoteEvent>& notes)
    {
        // Stable, so notes equal in step, ghost flag and velocity keep their input order and the same
        // note survives on every standard library.
        std::stable_sort (notes.begin(), notes.end(), dustgrooveNoteOrderLess);

        // A repeated step and pitch is dropped even when a note of another pitch stands between the
        // two: the first kept on a step is the non-ghost one, else the loudest.
        std::vector<NoteEvent> kept;
        kept.reserve (notes.size());
        size_t stepStart = 0;

        for (auto& note : notes)
        {
            if (! kept.empty() && kept.back().step != note.step)
                stepStart = kept.size();

            const auto repeated = std::any_of (kept.begin() + (std::ptrdiff_t) stepStart, kept.end(), [&note] (const NoteEvent& k)
                                               { return k.step == note.step && k.pitch == note.pitch; });

            if (! repeated)
                kept.push_back (std::move (note));
        }

        notes = std::move (kept);
    }

    int laneBarCap (int, const DustgrooveBarContext&, int, float)
    {
        return 16;
    }

    void capLaneNotesPerBar (LaneTrack&, const std::vector<DustgrooveBarContext>&, int, float)
    {
    }
} // namespace dsg
