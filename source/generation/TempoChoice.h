#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

namespace dsg
{
    struct GenerationSettings;

    // Hash of the inputs of the deterministic tempo draw: the seed (clamped to 1..999999), the
    // stored genre code, the stored substyle index (negative as 0) and the UTF-8 bytes of the name.
    std::uint32_t tempoHash (int seed, int genre, int substyleIndex, const juce::String& substyleName);

    // The tempo drawn from the range of the substyle that getSubstyle (genre, substyleIndex) selects;
    // always a whole number inside that range. Uses no random generator and no state.
    float substyleTempoFor (int genre, int substyleIndex, int seed);

    // The tempo drawn for the settings' genre, active substyle index and seed.
    float substyleTempo (const GenerationSettings& settings);

    // The tempo of a new pattern: the host's when the settings follow it and it reports one above 0,
    // else the current tempo when locked, else the substyle draw.
    float resolveBpm (const GenerationSettings& settings, float currentTempo, bool tempoLocked, std::optional<double> hostTempo);
} // namespace dsg
