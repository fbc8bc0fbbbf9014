#pragma once

#include "model/NoteEvent.h"

#include <ostream>
#include <vector>

namespace dsg
{
    // Readable notes in test failures.
    inline void PrintTo (const NoteEvent& n, std::ostream* os)
    {
        *os << "{step " << n.step << " pitch " << n.pitch << " vel " << n.velocity << " micro " << n.microOffset << " len " << n.length
            << (n.isGhost ? " ghost" : "") << "}";
    }

    // The steps of a note list, in list order.
    inline std::vector<int> stepsOf (const std::vector<NoteEvent>& notes)
    {
        std::vector<int> steps;

        for (const auto& n : notes)
            steps.push_back (n.step);

        return steps;
    }
} // namespace dsg
