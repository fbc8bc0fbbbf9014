/*
 * Builds the heaviest sixteen-bar pattern for the benchmarks, varying velocity, timing and ghost
 * flags by step number alone, so that each run measures identical notes.
 */
#pragma once

#include "model/PatternProject.h"

namespace dsg::bench
{
    // Sixteen bars with a note on every step of every lane.
    inline PatternProject denseSixteenBars()
    {
        auto project = makeDefaultPatternProject();
        project.settings.bars = 16;

        for (auto& track : project.tracks)
        {
            track.enabled = true;
            track.notes.clear();

            for (int step = 0; step < 16 * 16; ++step)
            {
                NoteEvent note;
                note.step = step;
                note.pitch = 36 + track.type;
                note.velocity = 50 + step % 70;
                // Cycles through -14, -7, 0, 7 and 14, so notes fall before, on and after the
                // grid.
                note.microOffset = (step % 5) * 7 - 14;
                note.isGhost = step % 4 == 3;
                track.notes.push_back (note);
            }
        }

        return project;
    }
} // namespace dsg::bench
