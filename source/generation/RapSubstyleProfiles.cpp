/*
 * Holds the fixed tuning data of the Rap substyles and looks it up. Substyle records are found by
 * their position in the table, lane shapes by the id stored inside a record, so a caller goes from
 * index to record and then from the record's id to the shape. The two numbers differ for
 * HardcoreRap, at index 6 with id 7. Each lookup has a fallback instead of an error.
 */
#include "generation/RapSubstyleProfiles.h"

#include <array>
#include <vector>

namespace dsg
{
    namespace
    {
        // clang-format off
        // Fields: name, id, swing, support, ghost snare, accent push, ride, perc, looseness; then the
        // kick, snare, hat, ghost and perc velocity ranges (min, max).
        const std::vector<RapSubstyleProfile>& profileTable()
        {
            // Row order is the public index, and the first row doubles as the fallback, so
            // inserting or moving a row changes what stored indices mean. Values fill the struct
            // in declaration order: EastCoast gets swing 54, support 0.035 and kick velocities 88
            // to 118.
            static const std::vector<RapSubstyleProfile> table {
                { "EastCoast", 0, 54.0f, 0.035f, 0.035f, 0.18f, 0.0f, 0.06f, 0.08f,
                  88, 118, 98, 124, 50, 86, 28, 48, 42, 70 },
                { "WestCoast", 1, 55.5f, 0.16f, 0.06f, 0.5f, 0.0f, 0.12f, 0.3f,
                  88, 114, 92, 118, 54, 88, 30, 52, 44, 74 },
                { "DirtySouthClassic", 2, 54.5f, 0.22f, 0.045f, 0.78f, 0.0f, 0.2f, 0.22f,
                  88, 118, 94, 120, 56, 94, 32, 58, 48, 82 },
                { "GermanStreetRap", 3, 51.5f, 0.025f, 0.025f, 0.34f, 0.0f, 0.025f, 0.025f,
                  92, 118, 100, 124, 54, 84, 30, 52, 42, 68 },
                { "RussianRap", 4, 50.5f, 0.06f, 0.05f, 0.52f, 0.01f, 0.06f, 0.04f,
                  90, 112, 104, 124, 54, 84, 30, 50, 42, 68 },
                { "RnBRap", 5, 54.5f, 0.14f, 0.1f, 0.56f, 0.05f, 0.08f, 0.3f,
                  86, 106, 92, 114, 54, 88, 32, 56, 42, 70 },
                { "HardcoreRap", 7, 52.5f, 0.1f, 0.05f, 0.74f, 0.02f, 0.12f, 0.1f,
                  96, 122, 104, 126, 62, 100, 34, 56, 48, 82 },
            };
            return table;
        }

        // Pairs a shape with its id, because the shape itself carries none.
        struct ShapeRow
        {
            int id;
            RapLaneShapeProfile shape;
        };

        // Ranges (min, max) of swing ratio, velocity jitter, kick, hat, kick ghost, snare ghost,
        // open hat, perc and 808 densities; then the seven switches. The last row (id -1) serves
        // every id without a row of its own.
        const std::vector<ShapeRow>& shapeTable()
        {
            // The flat values after each id fill the shape in declaration order, 18 floats and
            // then seven switches, so reordering the struct's fields would silently shift them.
            // Row 1, for example, ends with sub808Always on, sub808Leaps off and sub808Busy on.
            // The -1 row must stay last, since the fallback takes whatever row is at the end.
            static const std::vector<ShapeRow> table {
                { 0,
                  0.52f, 0.57f, 0.32f, 0.54f, 0.34f, 0.52f, 0.42f, 0.6f, 0.01f, 0.08f, 0.01f, 0.08f, 0.0f, 0.04f, 0.01f, 0.08f, 0.0f, 0.03f,
                  false, true, true, true, false, false, false },
                { 1,
                  0.54f, 0.6f, 0.26f, 0.48f, 0.32f, 0.56f, 0.42f, 0.64f, 0.02f, 0.12f, 0.06f, 0.2f, 0.05f, 0.18f, 0.04f, 0.16f, 0.05f, 0.18f,
                  true, true, true, true, true, false, true },
                { 2,
                  0.53f, 0.58f, 0.3f, 0.56f, 0.4f, 0.62f, 0.46f, 0.68f, 0.04f, 0.14f, 0.1f, 0.26f, 0.08f, 0.24f, 0.05f, 0.18f, 0.0f, 0.0f,
                  true, true, true, true, false, false, false },
                { 3,
                  0.505f, 0.545f, 0.34f, 0.56f, 0.34f, 0.54f, 0.4f, 0.58f, 0.0f, 0.06f, 0.01f, 0.08f, 0.0f, 0.035f, 0.0f, 0.035f, 0.0f, 0.0f,
                  false, false, true, true, false, false, false },
                { 4,
                  0.5f, 0.56f, 0.28f, 0.5f, 0.3f, 0.52f, 0.36f, 0.58f, 0.04f, 0.16f, 0.04f, 0.2f, 0.01f, 0.1f, 0.02f, 0.1f, 0.04f, 0.18f,
                  false, true, true, true, false, false, false },
                { 5,
                  0.52f, 0.58f, 0.28f, 0.5f, 0.28f, 0.46f, 0.4f, 0.6f, 0.04f, 0.16f, 0.04f, 0.2f, 0.06f, 0.22f, 0.06f, 0.2f, 0.06f, 0.22f,
                  true, true, true, true, true, true, false },
                { 7,
                  0.5f, 0.54f, 0.28f, 0.5f, 0.42f, 0.68f, 0.36f, 0.58f, 0.04f, 0.16f, 0.04f, 0.2f, 0.01f, 0.08f, 0.0f, 0.08f, 0.0f, 0.12f,
                  false, true, true, true, false, false, false },
                { -1,
                  0.5f, 0.56f, 0.28f, 0.5f, 0.3f, 0.5f, 0.38f, 0.58f, 0.04f, 0.16f, 0.04f, 0.2f, 0.02f, 0.1f, 0.02f, 0.12f, 0.0f, 0.12f,
                  false, true, true, true, false, false, false },
            };
            return table;
        }
        // clang-format on
    } // namespace

    const RapSubstyleProfile& rapSubstyleProfile (int index)
    {
        // The table is a function-local static, so the returned reference stays valid after the
        // call.
        const auto& table = profileTable();

        // Negative values are rejected before the cast to size_t below, which would turn them into
        // huge indices.
        if (index < 0 || index >= static_cast<int> (table.size()))
            return table.front();

        return table[(size_t) index];
    }

    // Expects the id from a record, not its index: 7 finds the HardcoreRap row, while 6 matches
    // none and gets the common one.
    RapLaneShapeProfile rapLaneShapeProfile (int id)
    {
        const auto& table = shapeTable();

        for (const auto& row : table)
            if (row.id == id)
                return row.shape;

        return table.back().shape;
    }

    juce::String rapLaneRoleName (int laneType)
    {
        // Lane types 0..8; HatFX (9), Sub808 (10) and everything else read "lane".
        static const std::array<const char*, 9> names { "carrier", "accent", "backbeat", "support", "core_pulse", "support", "support", "crash", "texture" };

        // The bound follows the array size, so adding a tenth name would also change what type 9
        // returns. As it stands, type 2 gives "backbeat" and 9 gives "lane".
        if (laneType < 0 || laneType >= static_cast<int> (names.size()))
            return "lane";

        return names[(size_t) laneType];
    }
} // namespace dsg
