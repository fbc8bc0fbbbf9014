#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace dsg
{
    // Hash of the inputs of the deterministic tempo draw: the seed (clamped to 1..999999), the
    // stored genre code, the stored substyle index (negative as 0) and the UTF-8 bytes of the name.
    std::uint32_t tempoHash (int seed, int genre, int substyleIndex, const juce::String& substyleName);

    // The tempo drawn from the range of the substyle that getSubstyle (genre, substyleIndex) selects;
    // always a whole number inside that range. Uses no random generator and no state.
    float substyleTempoFor (int genre, int substyleIndex, int seed);
} // namespace dsg
