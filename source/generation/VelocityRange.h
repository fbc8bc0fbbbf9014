#pragma once

namespace dsg
{
    // A closed velocity range, minimum first.
    struct VelocityRange
    {
        int min = 1;
        int max = 127;
    };
} // namespace dsg
