#pragma once

#include "model/LaneTrack.h"

namespace dsg
{
    // The pruning weight of a note: its velocity share plus bonuses for "backbone"/"anchor" and
    // "sample_copy" roles, late positions in the bar and (on ClapGhost and GhostKick) ghost notes.
    float noteImportance (int laneType, const NoteEvent& note);

    // Keeps at most maxPerBar notes in each bar 0..bars-1, the most important first, and rebuilds the
    // lane's notes from them sorted by step and pitch with one note per step and pitch. Returns the
    // number of notes cut by the cap; notes outside the bars and duplicates go without being counted.
    int pruneNotesPerBar (LaneTrack& lane, int bars, int maxPerBar);

    // Sorts by step ascending, louder first (stable), and keeps the first (loudest) note of each step
    // whatever its pitch.
    void keepLoudestNotePerStep (std::vector<NoteEvent>& notes);

    // Sorts by step and pitch ascending, louder first, and keeps the first (loudest) note of each
    // step and pitch.
    void sortAndDeduplicate (std::vector<NoteEvent>& notes);
} // namespace dsg
