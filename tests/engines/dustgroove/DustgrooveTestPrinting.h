#pragma once

#include "model/NoteEvent.h"

#include <ostream>

namespace dsg
{
    // Readable notes in test failures.
    inline void PrintTo (const NoteEvent& n, std::ostream* os)
    {
        *os << "{step " << n.step << " pitch " << n.pitch << " vel " << n.velocity << " micro " << n.microOffset << " len " << n.length
            << (n.isGhost ? " ghost" : "") << "}";
    }
} // namespace dsg
