/*
 * Answers trap lookups from constant tables: a density and velocity profile and a lane-shape
 * profile per substyle, and a role tag per lane type. Each table is built on first use and only
 * read afterwards, and each lookup checks its index, so an unknown value yields a fallback instead
 * of a read past the end. The bar role plan uses no table: it scales density and hands the work to
 * buildBarRolePlan.
 */
#include "generation/TrapSubstyleProfiles.h"

#include <array>
#include <vector>

namespace dsg
{
    namespace
    {
        // clang-format off
        // Fields: name, id, kick, hat and hat-FX densities, open-hat, clap-layer, ghost-kick and perc
        // chances, 808 emphasis; kick, snare, hat and 808 velocity ranges.
        const std::vector<TrapSubstyleProfile>& profileTable()
        {
            // Rows must stay in id order, because trapSubstyleProfile picks by position and does
            // not look at the id field.
            static const std::vector<TrapSubstyleProfile> table {
                { "ATLClassic", 0, 1.00f, 1.06f, 0.76f, 0.18f, 0.66f, 0.08f, 0.18f, 0.88f,
                  { 92, 122 }, { 98, 124 }, { 58, 104 }, { 92, 123 } },
                { "DarkTrap", 1, 0.86f, 0.80f, 0.58f, 0.12f, 0.60f, 0.06f, 0.10f, 0.96f,
                  { 96, 124 }, { 100, 126 }, { 54, 92 }, { 96, 124 } },
                { "CloudTrap", 2, 0.84f, 0.92f, 0.68f, 0.24f, 0.56f, 0.06f, 0.14f, 0.78f,
                  { 88, 112 }, { 94, 116 }, { 52, 92 }, { 84, 112 } },
                { "RageTrap", 3, 1.22f, 1.24f, 1.08f, 0.20f, 0.72f, 0.10f, 0.20f, 0.92f,
                  { 100, 127 }, { 106, 127 }, { 64, 118 }, { 96, 126 } },
                { "MemphisTrap", 4, 0.88f, 0.88f, 0.52f, 0.14f, 0.62f, 0.07f, 0.12f, 0.84f,
                  { 94, 122 }, { 98, 124 }, { 56, 98 }, { 92, 122 } },
                { "LuxuryTrap", 5, 0.96f, 1.00f, 0.74f, 0.20f, 0.66f, 0.08f, 0.14f, 0.86f,
                  { 92, 118 }, { 98, 122 }, { 58, 104 }, { 90, 120 } },
            };
            return table;
        }

        // Row 0 holds the common defaults, rows 1..6 the substyle ids 0..5. Fields: hat and hat-FX
        // density clamps, ghost-kick density low and high, 808 anchor weight, length bias,
        // syncopation and pickup weights, bounce push and base; the five flags; 808 slide level,
        // hat grid mode, hat-FX level.
        const std::vector<TrapLaneShapeProfile>& shapeTable()
        {
            // A substyle added to profileTable needs its row here too, at id + 1; without it
            // trapLaneShapeProfile answers with row 0.
            static const std::vector<TrapLaneShapeProfile> table {
                { 0.22f, 0.82f, 0.12f, 0.58f, 0.02f, 0.20f, 0.68f, 0.50f, 0.20f, 0.58f, 2.2f, 1.00f,
                  true, true, true, false, false,
                  1, 1, 2 },
                { 0.42f, 0.78f, 0.20f, 0.56f, 0.03f, 0.16f, 0.72f, 0.50f, 0.20f, 0.62f, 2.4f, 1.10f,
                  true, true, true, false, false,
                  1, 1, 2 },
                { 0.26f, 0.60f, 0.12f, 0.34f, 0.02f, 0.12f, 0.58f, 0.68f, 0.10f, 0.72f, 1.5f, 1.16f,
                  false, false, false, false, true,
                  0, 0, 1 },
                { 0.32f, 0.72f, 0.18f, 0.42f, 0.03f, 0.14f, 0.64f, 0.56f, 0.16f, 0.58f, 2.0f, 0.96f,
                  false, false, true, false, false,
                  1, 1, 2 },
                { 0.58f, 0.92f, 0.34f, 0.80f, 0.04f, 0.24f, 0.82f, 0.38f, 0.30f, 0.56f, 3.4f, 1.24f,
                  true, true, true, true, false,
                  2, 2, 3 },
                { 0.38f, 0.74f, 0.20f, 0.50f, 0.03f, 0.16f, 0.68f, 0.52f, 0.18f, 0.66f, 2.2f, 1.12f,
                  true, true, true, false, false,
                  1, 1, 2 },
                { 0.34f, 0.68f, 0.16f, 0.42f, 0.02f, 0.12f, 0.66f, 0.56f, 0.14f, 0.62f, 1.8f, 1.00f,
                  false, false, true, true, false,
                  1, 1, 1 },
            };
            return table;
        }
        // clang-format on
    } // namespace

    // An index outside the table gives the first row, ATLClassic, so the caller cannot tell a bad
    // index from substyle 0.
    const TrapSubstyleProfile& trapSubstyleProfile (int index)
    {
        const auto& table = profileTable();

        if (index < 0 || index >= static_cast<int> (table.size()))
            return table.front();

        return table[(size_t) index];
    }

    // Unlike trapSubstyleProfile, an unknown id gets the common defaults rather than a substyle's
    // row. The result is a copy, so changing it leaves the table untouched.
    TrapLaneShapeProfile trapLaneShapeProfile (int id)
    {
        const auto& table = shapeTable();
        // Row 0 is not a substyle: 7 rows leave 6 valid ids, and id 5 reads row 6.
        const auto substyles = static_cast<int> (table.size()) - 1;

        if (id < 0 || id >= substyles)
            return table.front();

        return table[(size_t) id + 1];
    }

    BarRolePlan buildTrapBarRolePlan (int bars, float density, RandomSource& rng)
    {
        // Density 0 gives 0.22, 0.5 gives 0.34 and 1 gives 0.46; density is not clamped here.
        return buildBarRolePlan (bars, 0.22f + 0.24f * density, rng);
    }

    juce::String trapLaneRoleTag (int laneType)
    {
        // The position is the lane type number, not a SubstyleLaneSlot: trap_hat_fx stands at 9,
        // while slotHatFX is 1. Types outside 0..10 get the generic tag below.
        static const std::array<const char*, 11> tags { "trap_hat", "trap_open", "trap_backbeat", "trap_layer", "trap_kick", "trap_support", "trap_ride", "trap_marker", "trap_texture", "trap_hat_fx", "trap_sub" };

        if (laneType < 0 || laneType >= static_cast<int> (tags.size()))
            return "trap_lane";

        return tags[(size_t) laneType];
    }
} // namespace dsg
