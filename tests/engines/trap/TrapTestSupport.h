/*
 * Builds small Trap projects and note lists for tests and answers simple questions about notes.
 * The functions are inline because the header may be included by several test sources.
 */
#pragma once

#include "TrackLookup.h"
#include "engines/EngineTestSupport.h"
#include "engines/dustgroove/DustgrooveTestSupport.h" // readable notes in failures
#include "engines/trap/TrapEngine.h"
#include "generation/PassTestHelpers.h"

#include <string>

namespace dsg::traptest
{
    // A default project set to Trap with the substyle, seed and length.
    inline PatternProject makeTrapProject (int substyleIndex, int seed = 1, int bars = 2)
    {
        auto project = makeDefaultPatternProject();
        project.settings.genre = genreTrap;
        project.settings.trapSubstyle = substyleIndex;
        project.settings.seed = seed;
        project.settings.bars = bars;
        return project;
    }

    inline std::string nameOf (int substyleIndex)
    {
        return trapSubstyleProfile (substyleIndex).name.toStdString();
    }

    inline std::vector<NoteEvent> notesAt (std::initializer_list<int> steps, int pitch, int velocity = 100)
    {
        std::vector<NoteEvent> notes;

        for (auto step : steps)
            notes.push_back (testing::note (step, pitch, velocity));

        return notes;
    }

    using testing::note;

    // Only the step is compared: micro offset, pitch and velocity play no part, and an empty list
    // gives false.
    inline bool hasStep (const std::vector<NoteEvent>& notes, int step)
    {
        for (const auto& n : notes)
            if (n.step == step)
                return true;

        return false;
    }

    inline int tickOf (const NoteEvent& n) { return n.step * ticksPerStep + n.microOffset; }

    // Dropping the low 8 bits leaves 24, which a float holds exactly, so the result stays in [0,
    // 1) and never rounds up to 1. For example 0x80000000 becomes 8388608 / 16777216 = 0.5.
    inline float uniformOf (std::uint32_t x) { return (float) (x >> 8) * (1.0f / 16777216.0f); }
} // namespace dsg::traptest
