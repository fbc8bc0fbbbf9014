/*
 * Settles a pattern's tempo. resolveBpm tries the host's tempo, then a locked one, and only then
 * falls through to a draw from the substyle's BPM range. That draw holds no state: it hashes seed,
 * genre, substyle index and name, so equal inputs give the same tempo each time.
 */
#include "generation/TempoChoice.h"

#include "generation/Random.h"
#include "generation/SubstyleCatalogue.h"
#include "model/GenerationSettings.h"

#include <algorithm>

namespace dsg
{
    namespace
    {
        constexpr int seedMin = 1;
        constexpr int seedMax = 999999;
    } // namespace

    std::uint32_t tempoHash (int seed, int genre, int substyleIndex, const juce::String& substyleName)
    {
        const auto clampedSeed = static_cast<std::uint32_t> (std::clamp (seed, seedMin, seedMax));

        auto h = hashStart (clampedSeed);
        h = hashCombine (h, static_cast<std::uint32_t> (genre));
        h = hashCombine (h, static_cast<std::uint32_t> (std::max (substyleIndex, 0)));

        // Going through unsigned char keeps bytes above 127 from sign-extending where char is
        // signed, so non-ASCII names hash alike on either kind of platform.
        for (auto* byte = substyleName.toRawUTF8(); *byte != 0; ++byte)
            h = hashCombine (h, static_cast<std::uint32_t> (static_cast<unsigned char> (*byte)));

        return h;
    }

    float substyleTempoFor (int genre, int substyleIndex, int seed)
    {
        const auto& entry = getSubstyle (genre, substyleIndex);
        const auto lo = std::min (entry.bpmMin, entry.bpmMax);
        const auto hi = std::max (entry.bpmMin, entry.bpmMax);

        if (hi <= lo)
            return static_cast<float> (lo);

        // Both ends can be drawn: for 88 to 92 the span is 5, and a hash of 13 leaves 3, giving
        // 91.
        const auto span = static_cast<std::uint32_t> (hi - lo) + 1u;
        const auto h = tempoHash (seed, genre, substyleIndex, entry.name);
        return static_cast<float> (lo + static_cast<int> (h % span));
    }

    float substyleTempo (const GenerationSettings& settings)
    {
        return substyleTempoFor (settings.genre, settings.activeSubstyleIndex(), settings.seed);
    }

    float resolveBpm (const GenerationSettings& settings, float currentTempo, bool tempoLocked, std::optional<double> hostTempo)
    {
        if (settings.syncDawTempo && hostTempo.has_value() && *hostTempo > 0.0)
            return static_cast<float> (*hostTempo);

        if (tempoLocked)
            return currentTempo;

        return substyleTempo (settings);
    }
} // namespace dsg
