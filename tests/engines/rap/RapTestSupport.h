#pragma once

#include "TrackLookup.h"
#include "engines/dustgroove/DustgrooveTestSupport.h" // readable notes in failures
#include "engines/rap/RapEngine.h"

#include <string>

namespace dsg::raptest
{
    // A default project set to Rap with the substyle, seed and length.
    inline PatternProject makeRapProject (int substyleIndex, int seed = 1, int bars = 2)
    {
        auto project = makeDefaultPatternProject();
        project.settings.genre = genreRap;
        project.settings.rapSubstyle = substyleIndex;
        project.settings.seed = seed;
        project.settings.bars = bars;
        return project;
    }

    inline std::string nameOf (int substyleIndex)
    {
        return rapSubstyleProfile (substyleIndex).name.toStdString();
    }

    inline bool hasStep (const std::vector<NoteEvent>& notes, int step)
    {
        for (const auto& n : notes)
            if (n.step == step)
                return true;

        return false;
    }
} // namespace dsg::raptest
