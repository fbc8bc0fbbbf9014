/*
 * Holds the fixed numbers of the Dustgroove substyles and a few small lookups around them. Callers
 * pick a record by table index and read its fields directly; the record also carries an id, which
 * is a different number for the later entries. The tempo helper works on such a record, while the
 * role text depends on the lane type alone. The companion multipliers read the user's style
 * controls instead of the table and clamp what they find.
 */
#include "generation/DustgrooveSubstyleProfiles.h"

#include <algorithm>
#include <vector>

namespace dsg
{
    namespace
    {
        // Fields per record: name, id, swing; kick, hat, ghost-kick, open-hat and perc densities;
        // ghost-kick bias, open-hat accent, perc accent, clap layer, snare ghost bias; base energy,
        // tempo reference, busy energy, groove-mode weights; clap micro max, kick, hat and accent micro
        // spreads; kick, snare, clap, hat, open-hat, perc and ghost velocity ranges; swing feel offset;
        // ghost-kick, open-hat, perc, ride, clap/ghost and cymbal activations.
        // clang-format off
        const std::vector<DustgrooveSubstyleProfile>& profileTable()
        {
            // The values are matched to the struct's fields by position, so a field added, removed
            // or moved in the struct needs the same change in each record here. Record order is
            // the lookup index: the fourth record has index 3 but id 5, so the two numbers must
            // not be swapped for each other.
            static const std::vector<DustgrooveSubstyleProfile> table {
                { "Classic", 0, 57.0f,
                  0.92f, 0.96f, 0.34f, 0.48f, 0.42f,
                  0.08f, 0.08f, 0.08f, 0.28f, 0.015f,
                  0.14f, 90, 0.00f, { 0.94f, 0.01f, 0.05f },
                  14, 6, 6, 8,
                  { 88, 112 }, { 94, 114 }, { 72, 96 }, { 56, 96 }, { 78, 100 }, { 44, 74 }, { 22, 38 },
                  0.00f,
                  0.18f, 0.16f, 0.14f, 0.02f, 0.18f, 0.08f },
                { "Dusty", 1, 59.0f,
                  0.76f, 0.86f, 0.50f, 0.45f, 0.48f,
                  0.10f, 0.08f, 0.14f, 0.54f, 0.03f,
                  0.26f, 172, 0.72f, { 0.70f, 0.16f, 0.22f },
                  24, 6, 10, 14,
                  { 82, 104 }, { 84, 106 }, { 76, 94 }, { 50, 88 }, { 70, 92 }, { 38, 70 }, { 30, 50 },
                  0.04f,
                  0.24f, 0.18f, 0.24f, 0.32f, 0.42f, 0.05f },
                { "Jazzy", 2, 63.0f,
                  0.64f, 0.70f, 0.96f, 0.62f, 0.86f,
                  0.14f, 0.10f, 0.22f, 0.68f, 0.10f,
                  0.52f, 188, 0.88f, { 0.12f, 0.72f, 0.16f },
                  16, 6, 7, 18,
                  { 48, 92 }, { 72, 104 }, { 58, 86 }, { 54, 92 }, { 66, 92 }, { 42, 82 }, { 32, 58 },
                  0.08f,
                  0.28f, 0.20f, 0.54f, 0.92f, 0.58f, 0.22f },
                { "DustgrooveGold", 5, 58.5f,
                  1.06f, 1.02f, 0.52f, 0.30f, 0.38f,
                  0.06f, 0.05f, 0.08f, 0.74f, 0.035f,
                  0.18f, 92, 0.02f, { 0.92f, 0.02f, 0.06f },
                  14, 6, 7, 10,
                  { 92, 116 }, { 98, 122 }, { 82, 106 }, { 54, 96 }, { 70, 92 }, { 38, 70 }, { 28, 46 },
                  0.02f,
                  0.16f, 0.10f, 0.22f, 0.03f, 0.24f, 0.05f },
                { "RussianUnderground", 6, 56.5f,
                  0.88f, 0.72f, 0.36f, 0.20f, 0.30f,
                  0.06f, 0.035f, 0.07f, 0.18f, 0.018f,
                  0.14f, 164, 0.86f, { 0.92f, 0.00f, 0.06f },
                  22, 7, 5, 9,
                  { 92, 116 }, { 101, 124 }, { 70, 92 }, { 46, 86 }, { 62, 82 }, { 36, 62 }, { 26, 42 },
                  -0.01f,
                  0.10f, 0.03f, 0.14f, 0.00f, 0.04f, 0.02f },
                { "LofiRap", 7, 57.0f,
                  0.62f, 0.66f, 0.50f, 0.18f, 0.28f,
                  0.04f, 0.025f, 0.06f, 0.20f, 0.025f,
                  0.10f, 156, 0.72f, { 0.94f, 0.00f, 0.08f },
                  20, 10, 9, 18,
                  { 70, 100 }, { 78, 108 }, { 58, 84 }, { 44, 78 }, { 60, 82 }, { 34, 62 }, { 24, 44 },
                  0.02f,
                  0.08f, 0.025f, 0.10f, 0.00f, 0.05f, 0.015f },
            };
            return table;
        }
        // clang-format on
    } // namespace

    const DustgrooveSubstyleProfile& dustgrooveSubstyleProfile (int index)
    {
        const auto& table = profileTable();

        // The signed index is checked before the cast to size_t, since a negative one would turn
        // into a huge unsigned value. Both -1 and 6 lead to the first record.
        if (index < 0 || index >= static_cast<int> (table.size()))
            return table.front();

        // The reference points into a static table, so callers may keep it without copying the
        // record.
        return table[(size_t) index];
    }

    float effectiveTempoReference (const DustgrooveSubstyleProfile& profile) noexcept
    {
        constexpr int doubleTimeReference = 150; // references this fast describe a half-time feel

        const auto reference = static_cast<float> (profile.tempoReference);
        // Dusty's 172 becomes 86 and Jazzy's 188 becomes 94, while Classic's 90 stays as it is.
        // The halving brings the six records into a common span of 78 to 94, so their tempos can
        // be compared.
        return profile.tempoReference >= doubleTimeReference ? reference * 0.5f : reference;
    }

    juce::String dustgrooveLaneRoleTag (int laneType)
    {
        // Lane types 0..8; HatFX (9), Sub808 (10) and everything else read "lane".
        static const std::array<const char*, 9> tags { "carrier", "phrase_air", "backbeat", "backbeat_layer", "foundation", "support_ghost", "carrier_support", "ending_mark", "punctuation" };

        // The type is used directly as the array index, so the order of the texts has to follow
        // the lane type numbers.
        if (laneType < 0 || laneType >= static_cast<int> (tags.size()))
            return "lane";

        return tags[(size_t) laneType];
    }

    float companionSupportMultiplier (const StyleControls& controls) noexcept
    {
        // The lower bound is applied first, then the upper: 0.2 reads as 0.65, 1.0 stays and 3.0
        // reads as 1.5.
        return std::min (std::max (controls.styleMultipliers[22], 0.65f), 1.5f);
    }

    float companionClapMultiplier (const StyleControls& controls) noexcept
    {
        return std::min (std::max (controls.styleMultipliers[7], 0.5f), 1.6f);
    }

    float companionLaneMultiplier (const StyleControls& controls, int i) noexcept
    {
        // The integer division rounds down, which keeps twice the clamped value at or below the
        // last valid index for odd and even table sizes alike. A negative i reads multiplier 0.
        const auto index = 2 * std::clamp (i, 0, (styleMultiplierCount - 1) / 2);
        return std::min (std::max (controls.styleMultipliers[(size_t) index], 0.5f), 1.6f);
    }
} // namespace dsg
