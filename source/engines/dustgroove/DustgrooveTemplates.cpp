/*
 * Holds the pattern libraries of the groove engine and picks entries from them by substyle, energy
 * and phrase role. Each library is a constant table built on its first use, and the choosers
 * return references into it, so a result outlives the temporary pool it was drawn from. Hats and
 * feels are chosen through weighted pools of library indices, kicks through a list of matching
 * rows, and percussion, accents and ghost kicks by substyle mask alone. Where the conditions leave
 * nothing, the selection widens, at the latest to the whole library, so that the single index draw
 * at the end has something to pick from.
 */
#include "engines/dustgroove/DustgrooveTemplates.h"

#include <initializer_list>
#include <utility>

namespace dsg
{
    namespace
    {
        // Bits 0 to 7 all set, which covers every value substyleMaskBit can return.
        constexpr int everySubstyle = 255;

        // A hat row as written: the velocity of each bar position (0 = no hit) and the positions whose
        // hit may move in an ending bar, as (from, to) pairs.
        DustgrooveHatTemplate hatRow (const char* name,
                                      int mask,
                                      float minEnergy,
                                      float maxEnergy,
                                      const std::array<int, 16>& velocities,
                                      std::initializer_list<std::pair<int, int>> endingMoves = {})
        {
            DustgrooveHatTemplate t;
            t.name = name;
            t.velocities = velocities;
            // A value of -1 means that the hit at this position stays put in an ending bar; only
            // the listed moves overwrite it.
            t.endingSteps.fill (-1);
            t.substyleMask = mask;
            t.minEnergy = minEnergy;
            t.maxEnergy = maxEnergy;

            // The hit flags are derived from the velocities, so a row is edited in one place: 90
            // gives a hit, 0 gives none.
            for (int i = 0; i < 16; ++i)
                t.hits[(size_t) i] = velocities[(size_t) i] > 0 ? 1 : 0;

            // The pair { 7, 6 } stores 6 at index 7. The index is not range-checked, so the first
            // number of a pair must lie in 0..15.
            for (const auto& move : endingMoves)
                t.endingSteps[(size_t) move.first] = move.second;

            return t;
        }

        // A kick row as written: the figure lists the used slots as position and kind letter
        // ("0A 3S 10P": A anchor, S support, P pickup); unused slots hold position -1, kind pickup.
        DustgrooveKickTemplate kickRow (const char* figure, int mask, float minEnergy, float maxEnergy, int roleMask)
        {
            DustgrooveKickTemplate t;
            // Both arrays are filled before parsing because a figure may use fewer slots than the
            // template has. A reader of the template tells an unused slot by its position of -1,
            // not by its kind.
            t.positions.fill (-1);
            t.kinds.fill (kickHitPickup);
            t.substyleMask = mask;
            t.minEnergy = minEnergy;
            t.maxEnergy = maxEnergy;
            t.roleMask = roleMask;

            const auto slots = juce::StringArray::fromTokens (figure, " ", "");

            // Tokens beyond the last template slot are dropped without notice, so a longer figure
            // needs a larger kickTemplateSlots.
            for (int slot = 0; slot < slots.size() && slot < kickTemplateSlots; ++slot)
            {
                const auto& token = slots[slot];
                const auto letter = token.getLastCharacter();
                // The last character is the kind and the rest is the position: "10P" gives
                // position 10 and a pickup. Text without digits would read as position 0.
                t.positions[(size_t) slot] = token.dropLastCharacters (1).getIntValue();
                // Any letter other than A and S counts as a pickup, including a mistyped or
                // lower-case one.
                t.kinds[(size_t) slot] = letter == 'A' ? kickHitAnchor : (letter == 'S' ? kickHitSupport : kickHitPickup);
            }

            return t;
        }

        // A pool of library indices; an index may stand several times (its weight).
        using Pool = std::vector<int>;

        // Entry of a feel row. The template is referred to by name, so reordering the feel library
        // does not break the row, but renaming a template there must be repeated here.
        struct NamedWeight
        {
            const char* name;
            int times;
        };

        // Compares names exactly, including case, and returns the first match, so the names within
        // one library have to be unique. The result is -1 when nothing matches, and callers must
        // test for it before indexing.
        template <typename Template>
        int indexOfName (const std::vector<Template>& library, const juce::String& name)
        {
            for (size_t i = 0; i < library.size(); ++i)
                if (library[i].name == name)
                    return (int) i;

            return -1;
        }

        // Adds the index once per unit of weight, so a template added 5 times to a pool of 10 is
        // drawn in half of the cases. An unknown name adds nothing, which means that a misspelt
        // entry disappears from the pool silently.
        template <typename Template>
        void addNamed (Pool& pool, const std::vector<Template>& library, const char* name, int times = 1)
        {
            const auto index = indexOfName (library, name);

            if (index >= 0)
                for (int i = 0; i < times; ++i)
                    pool.push_back (index);
        }

        // An empty pool becomes every entry once, in library order.
        template <typename Template>
        Pool withWholeLibraryFallback (const std::vector<Template>& library, Pool pool)
        {
            // Keeps the later draw from facing an empty pool. A pool with entries passes through
            // unchanged, weights and order included.
            if (pool.empty())
                for (size_t i = 0; i < library.size(); ++i)
                    pool.push_back ((int) i);

            return pool;
        }

        // One uniform index draw picks a place in the pool.
        template <typename Template>
        const Template& drawFromPool (const std::vector<Template>& library, const Pool& pool, RandomSource& rng)
        {
            // Two lookups: the draw picks a place in the pool, and the index stored there picks
            // the template. The pool must not be empty and its indices must fit this library, so
            // it has to be built from the same one.
            return library[(size_t) pool[(size_t) rng.nextIndex ((int) pool.size())]];
        }

        // Selection for libraries without energy windows. Every template whose mask holds the
        // substyle's bit enters once, so all of them are equally likely.
        template <typename Template>
        const Template& chooseByMask (const std::vector<Template>& library, int substyleId, RandomSource& rng)
        {
            const auto bit = substyleMaskBit (substyleId);
            Pool pool;

            // Substyle 1 has bit 2: mask 194 (128 + 64 + 2) admits it, mask 5 (4 + 1) does not.
            for (size_t i = 0; i < library.size(); ++i)
                if ((library[i].substyleMask & bit) != 0)
                    pool.push_back ((int) i);

            return drawFromPool (library, withWholeLibraryFallback (library, std::move (pool)), rng);
        }

        bool insideWindow (float energy, float minEnergy, float maxEnergy) noexcept
        {
            // Both ends belong to the window, so an energy equal to a template's minimum or
            // maximum still matches.
            return minEnergy <= energy && energy <= maxEnergy;
        }
    } // namespace

    // clang-format off
    const std::vector<DustgrooveHatTemplate>& dustgrooveHatTemplates()
    {
        // name, substyle mask, energy window, velocity per position 0..15, ending moves
        static const std::vector<DustgrooveHatTemplate> library {
            hatRow ("1/8 Straight",            255, 0.0f,  0.7f,  { 90, 0, 76, 0, 86, 0, 74, 0, 88, 0, 78, 0, 86, 0, 94, 0 }),
            hatRow ("1/8 Swung",               19,  0.1f,  0.8f,  { 94, 0, 72, 0, 89, 0, 70, 0, 92, 0, 74, 0, 90, 0, 98, 0 }),
            hatRow ("Gold Swung Eighth",       32,  0.0f,  1.0f,  { 96, 0, 70, 0, 90, 0, 68, 0, 94, 0, 72, 0, 90, 0, 98, 0 }),
            hatRow ("Gold Dusty Broken",       32,  0.35f, 1.0f,  { 94, 0, 70, 0, 88, 0, 66, 58, 92, 0, 70, 0, 88, 0, 74, 0 }, { { 7, 6 } }),
            hatRow ("Russian Basement Eighth", 64,  0.0f,  1.0f,  { 82, 0, 62, 0, 78, 0, 60, 0, 80, 0, 64, 0, 82, 0, 68, 0 }),
            hatRow ("Russian Broken Sparse",   64,  0.0f,  0.72f, { 80, 0, 60, 0, 76, 0, 0, 0, 78, 0, 62, 0, 80, 0, 66, 0 }),
            hatRow ("Russian Courtyard Drag",  64,  0.25f, 1.0f,  { 78, 0, 0, 0, 80, 0, 58, 0, 76, 0, 0, 54, 82, 0, 64, 0 }, { { 11, 10 } }),
            hatRow ("Lofi Dusty Eighth",       128, 0.0f,  1.0f,  { 70, 0, 54, 0, 66, 0, 0, 0, 68, 0, 56, 0, 70, 0, 58, 0 }),
            hatRow ("Lofi Tape Holes",         128, 0.0f,  0.76f, { 68, 0, 52, 0, 64, 0, 50, 0, 66, 0, 0, 0, 68, 0, 56, 0 }),
            hatRow ("Lofi Lazy Drag",          128, 0.18f, 1.0f,  { 66, 0, 0, 0, 68, 0, 50, 0, 64, 0, 54, 0, 68, 0, 0, 52 }, { { 15, 14 } }),
            hatRow ("1/16 Soft",               13,  0.45f, 1.0f,  { 84, 62, 78, 58, 82, 60, 76, 58, 84, 62, 78, 58, 82, 60, 76, 64 }),
            hatRow ("1/16 Swung",              17,  0.5f,  1.0f,  { 88, 60, 80, 56, 86, 58, 78, 54, 88, 60, 80, 56, 86, 58, 78, 66 }),
            hatRow ("Broken A",                255, 0.3f,  1.0f,  { 94, 0, 76, 68, 88, 0, 72, 0, 90, 66, 0, 70, 86, 0, 78, 0 }, { { 3, 2 }, { 14, 12 } }),
            hatRow ("Broken B",                22,  0.25f, 0.95f, { 92, 70, 0, 72, 88, 0, 74, 80, 0, 76, 84, 0, 74, 86, 0, 90 }, { { 9, 8 }, { 15, 14 } }),
            hatRow ("Sparse Dusty",            2,   0.0f,  0.55f, { 84, 0, 0, 66, 80, 0, 0, 0, 82, 0, 72, 0, 80, 0, 0, 90 }),
            hatRow ("Jazzy Loose",             4,   0.25f, 0.9f,  { 86, 0, 78, 0, 84, 62, 0, 70, 88, 0, 74, 0, 82, 66, 0, 92 }, { { 5, 4 }, { 10, 9 }, { 15, 14 } }),
            hatRow ("Jazz Foot 2 And 4",       4,   0.0f,  1.0f,  { 0, 0, 0, 0, 88, 0, 0, 0, 0, 0, 0, 0, 92, 0, 0, 0 }),
            hatRow ("Accented Hats",           9,   0.45f, 1.0f,  { 98, 62, 82, 0, 94, 60, 80, 0, 96, 62, 82, 0, 94, 60, 80, 0 }),
            hatRow ("Bar Ending Phrase",       255, 0.25f, 1.0f,  { 90, 0, 76, 0, 86, 0, 74, 0, 88, 0, 76, 70, 82, 74, 86, 98 }),
            hatRow ("Dusty Sparse Ending",     82,  0.0f,  0.6f,  { 84, 0, 72, 0, 0, 0, 70, 0, 82, 0, 0, 66, 0, 72, 0, 92 }),
            hatRow ("Aggressive Tight",        8,   0.55f, 1.0f,  { 94, 66, 82, 62, 92, 0, 80, 68, 94, 66, 84, 0, 90, 68, 82, 96 }),
            hatRow ("Pocket Push",             13,  0.4f,  1.0f,  { 96, 0, 76, 84, 92, 0, 74, 0, 94, 82, 88, 0, 90, 0, 80, 98 }, { { 3, 2 }, { 9, 8 }, { 15, 14 } }),
            hatRow ("Laid Late Hat",           18,  0.2f,  0.8f,  { 88, 0, 72, 0, 84, 0, 70, 0, 86, 0, 74, 0, 82, 68, 0, 94 }, { { 13, 12 }, { 15, 14 } }),
        };
        // The mask column adds up the bits of the substyles: 19 is 16 + 2 + 1 and stands for
        // substyles 4, 1 and 0. Pools hold positions in this table, so moving a row changes which
        // template a given draw returns, at least where a pool follows library order.
        return library;
    }

    const std::vector<DustgrooveFeelTemplate>& dustgrooveFeelTemplates()
    {
        // name; beat two / four offset and spread (ticks); clap layer weight; ghost, ghost before two,
        // ghost before four, drag and pickup chances; keep beats apart; soft
        static const std::vector<DustgrooveFeelTemplate> library {
            { "Straight",        10, 10, 5, 5, 1.0f,  0.0f,  0.0f,  0.0f,  0.0f,  0.04f, false, false },
            { "Lazy",            22, 16, 7, 6, 0.96f, 0.04f, 0.04f, 0.05f, 0.04f, 0.08f, false, false },
            { "Beat2Pocket",     24, 11, 8, 5, 0.92f, 0.08f, 0.12f, 0.05f, 0.08f, 0.1f,  true,  false },
            { "Beat4Pocket",     12, 22, 5, 8, 0.92f, 0.08f, 0.05f, 0.12f, 0.08f, 0.1f,  true,  false },
            { "GhostBefore2",    16, 11, 7, 5, 0.86f, 0.14f, 0.26f, 0.1f,  0.1f,  0.08f, true,  false },
            { "GhostBefore4",    14, 14, 6, 7, 0.86f, 0.14f, 0.1f,  0.26f, 0.1f,  0.08f, true,  false },
            { "DryUnderground",  18, 14, 5, 5, 0.58f, 0.04f, 0.02f, 0.04f, 0.02f, 0.05f, true,  true },
            { "DustySoft",       20, 18, 6, 6, 0.72f, 0.08f, 0.1f,  0.1f,  0.04f, 0.06f, true,  false },
            { "LofiMellow",      26, 20, 8, 7, 0.48f, 0.06f, 0.06f, 0.08f, 0.04f, 0.04f, true,  true },
            { "GoldCrisp",       11, 13, 5, 5, 0.98f, 0.12f, 0.08f, 0.14f, 0.12f, 0.14f, false, false },
            { "AggressiveTight",  8, 10, 4, 4, 0.9f,  0.05f, 0.04f, 0.06f, 0.02f, 0.18f, false, false },
            { "JazzyPushPull",   17, 23, 7, 8, 0.8f,  0.16f, 0.16f, 0.2f,  0.16f, 0.1f,  true,  false },
        };
        // These rows have no mask or energy window; which feel suits which substyle is decided by
        // name in dustgrooveFeelTemplatePool. The values are matched to the fields by position, so
        // a new field has to be added in the same place in every row.
        return library;
    }

    const std::vector<DustgrooveKickTemplate>& dustgrooveKickTemplates()
    {
        // figure, substyle mask, energy window, phrase-role mask
        static const std::vector<DustgrooveKickTemplate> library {
            kickRow ("0A 3S 6S 8A 10P",          1,   0.2f,  0.8f,  15),
            kickRow ("0A 4S 7S 10A 11P",         1,   0.3f,  1.0f,  14),
            kickRow ("0A 2P 6S 8A 12S",          9,   0.35f, 1.0f,  14),
            kickRow ("0A 4S 6S 9S 12A 15P",      17,  0.4f,  1.0f,  12),
            kickRow ("0A 3S 10A 11P",            2,   0.0f,  0.6f,  15),
            kickRow ("0A 5S 10A 14P",            18,  0.1f,  0.7f,  9),
            kickRow ("0A 2P 9S 11A 14P",         2,   0.2f,  0.85f, 13),
            kickRow ("0A 4S 8A 15P",             2,   0.0f,  0.55f, 9),
            kickRow ("0A 3S 7S 10A 12P",         4,   0.25f, 0.9f,  6),
            kickRow ("0A 5S 8A 10S 13P",         5,   0.25f, 0.9f,  15),
            kickRow ("0A 4S 7S 11A 14P",         4,   0.3f,  1.0f,  10),
            kickRow ("0A 2P 6S 10A 14P",         20,  0.3f,  1.0f,  12),
            kickRow ("0A 2S 4S 6S 8A 10S 12S 14P", 8, 0.6f,  1.0f,  14),
            kickRow ("0A 3S 6S 7P 10A 12S 15P",  8,   0.55f, 1.0f,  15),
            kickRow ("0A 4S 5P 8A 10S 12S 14P",  8,   0.6f,  1.0f,  14),
            kickRow ("0A 2S 6S 9S 10A 12S 15P",  8,   0.55f, 1.0f,  12),
            kickRow ("0A 6S 10A 12P",            16,  0.1f,  0.65f, 15),
            kickRow ("0A 4S 11A 12P",            18,  0.15f, 0.75f, 9),
            kickRow ("0A 3S 8A 12S 14P",         16,  0.2f,  0.85f, 10),
            kickRow ("0A 5S 8A 11S 15P",         16,  0.2f,  0.8f,  12),
            kickRow ("0A 3S 10A 11P",            32,  0.0f,  0.75f, 15),
            kickRow ("0A 6S 8A 10S 11P",         32,  0.2f,  1.0f,  15),
            kickRow ("0A 3S 8A 10S 14P",         32,  0.25f, 1.0f,  14),
            kickRow ("0A 5S 10A 11P 14P",        32,  0.25f, 0.9f,  13),
            kickRow ("0A 7S 10A",                64,  0.0f,  0.72f, 15),
            kickRow ("0A 5S 10A 11P",            64,  0.18f, 0.9f,  15),
            kickRow ("0A 3S 8A 11P",             64,  0.15f, 0.85f, 14),
            kickRow ("0A 6S 10A 15P",            64,  0.25f, 1.0f,  13),
            kickRow ("0A 10A",                   128, 0.0f,  0.66f, 7),
            kickRow ("0A 8A 11P",                128, 0.0f,  0.82f, 15),
            kickRow ("0A 3S 10A",                128, 0.12f, 0.88f, 14),
            kickRow ("0A 6S 10A 14P",            128, 0.22f, 1.0f,  13),
            kickRow ("0A 3S 5P 10A 11P",         255, 0.2f,  0.9f,  15),
            kickRow ("0A 4S 7S 9P 12A 15P",      255, 0.35f, 1.0f,  14),
            kickRow ("0A 2P 5S 8A 11S 14P",      13,  0.35f, 1.0f,  14),
            kickRow ("0A 7S 10A 12S 15P",        255, 0.25f, 0.95f, 8),
            kickRow ("0A 3S 8A 10S 11P 14P",     5,   0.35f, 1.0f,  14),
            kickRow ("0A 2S 4S 8A 9P 12S 15P",   9,   0.5f,  1.0f,  14),
            kickRow ("0A 5S 9S 12A 14P",         18,  0.15f, 0.8f,  9),
        };
        // The last column adds up phrase-role bits: 15 admits all four roles, 9 (8 + 1) only roles
        // 3 and 0. The row "0A 10A" with mask 128 and role mask 7 therefore serves substyle 7 in
        // roles 0, 1 and 2 up to energy 0.66.
        return library;
    }

    const std::vector<DustgroovePercTemplate>& dustgroovePercTemplates()
    {
        // name, chance, most hits per bar, last-bar boost, substyle mask
        static const std::vector<DustgroovePercTemplate> library {
            { "Sparse Dusty",      0.08f, 2, false, 194 },
            { "Shaker-Like Light", 0.12f, 3, false, 5 },
            { "Rim Punctuation",   0.1f,  2, false, 9 },
            { "Bar 4 Decoration",  0.16f, 3, true,  everySubstyle },
            { "Syncopated Soft",   0.13f, 3, false, 20 },
            { "Almost Empty",      0.05f, 1, false, 210 },
        };
        // The row for every substyle guarantees a match for each id. For substyle 5 it is the only
        // match, so that substyle gets this row whatever is drawn.
        return library;
    }

    const std::vector<DustgrooveAccentTemplate>& dustgrooveAccentTemplates()
    {
        // name, chance, lift at the half-bar ends, after the kick, substyle mask
        static const std::vector<DustgrooveAccentTemplate> library {
            { "End-of-Bar Lift",        0.18f, true,  false, everySubstyle },
            { "After-Kick Punctuation", 0.14f, false, true,  9 },
            { "Phrase Marker",          0.2f,  true,  false, 20 },
            { "Rare Pickup Accent",     0.08f, false, true,  210 },
        };
        // Mask 9 means substyles 0 and 3, mask 20 substyles 2 and 4, mask 210 substyles 1, 4, 6
        // and 7. Substyle 5 again matches only the general row.
        return library;
    }

    const std::vector<DustgrooveGhostKickTemplate>& dustgrooveGhostKickTemplates()
    {
        // name, chance, most per bar, late pickup, substyle mask
        static const std::vector<DustgrooveGhostKickTemplate> library {
            { "Ghost Kick Pickup", 0.14f, 2, false, 9 },
            { "Sparse Ghost Kick", 0.08f, 1, false, 210 },
            { "Snare Pickup",      0.12f, 2, false, 17 },
            { "Bar-End Ghost",     0.13f, 2, true,  everySubstyle },
            { "Dusty Inner Tap",   0.09f, 2, false, 2 },
            { "Jazzy Soft Pickup", 0.11f, 2, true,  4 },
        };
        // Substyle 0 matches masks 9, 17 and 255 here, so its three candidates are drawn with a
        // chance of one third each.
        return library;
    }
    // clang-format on

    int substyleMaskBit (int substyleId) noexcept
    {
        // Id 3 gives 1 << 3 = 8. Id 0 and ids outside 1..7 give bit 1, so an unknown id is treated
        // like substyle 0, and the range test keeps the shift count valid.
        return (substyleId >= 1 && substyleId <= 7) ? (1 << substyleId) : 1;
    }

    int phraseRoleBit (int phraseRole) noexcept
    {
        // Roles 1, 2 and 3 give 2, 4 and 8. Role 0 and any unknown role share bit 1, so in the
        // kick masks an unknown role counts as role 0.
        switch (phraseRole)
        {
            case 1:
                return 2;
            case 2:
                return 4;
            case 3:
                return 8;
            default:
                return 1;
        }
    }

    const DustgroovePercTemplate& chooseDustgroovePercTemplate (int substyleId, RandomSource& rng)
    {
        // Energy has no influence here; the substyle alone decides which rows take part.
        return chooseByMask (dustgroovePercTemplates(), substyleId, rng);
    }

    const DustgrooveAccentTemplate& chooseDustgrooveAccentTemplate (int substyleId, RandomSource& rng)
    {
        return chooseByMask (dustgrooveAccentTemplates(), substyleId, rng);
    }

    const DustgrooveGhostKickTemplate& chooseDustgrooveGhostKickTemplate (int substyleId, RandomSource& rng)
    {
        return chooseByMask (dustgrooveGhostKickTemplates(), substyleId, rng);
    }

    // Builds the weighted index pool for a feel draw. Bounds are upper limits only, so the rows of
    // one substyle must run from the lowest bound to the open one; a row placed after the open one
    // would never be reached.
    std::vector<int> dustgrooveFeelTemplatePool (int substyleId, float energy)
    {
        // The first row of the substyle whose energy bound admits the energy gives the pool; an id
        // without rows takes every entry once.
        struct FeelRow
        {
            int substyleId;
            float bound;
            // Decides the exact boundary: at energy 0.45 substyle 2 still takes its first row,
            // while at 0.4 substyle 0 already takes its second.
            bool inclusive; // energy <= bound, else energy < bound
            std::vector<NamedWeight> entries;
        };

        // Upper limit far above the energies used in these tables, which makes a row the catch-all
        // of its substyle.
        constexpr float anyEnergy = 1.0e9f;

        // clang-format off
        static const std::vector<FeelRow> rows {
            { 0, 0.4f,  false, { { "Straight", 5 }, { "Lazy", 3 }, { "DryUnderground", 2 } } },
            { 0, 0.65f, false, { { "Straight", 4 }, { "Lazy", 3 }, { "DryUnderground", 2 }, { "Beat2Pocket", 1 }, { "Beat4Pocket", 1 } } },
            { 0, anyEnergy, true, { { "Straight", 3 }, { "Lazy", 2 }, { "DryUnderground", 2 }, { "Beat2Pocket", 2 }, { "Beat4Pocket", 2 } } },
            { 1, 0.5f,  false, { { "DustySoft", 1 }, { "GhostBefore2", 1 }, { "GhostBefore4", 1 }, { "Lazy", 1 } } },
            { 1, anyEnergy, true, { { "DustySoft", 1 }, { "Lazy", 1 }, { "Beat2Pocket", 1 } } },
            { 2, 0.45f, true,  { { "JazzyPushPull", 1 }, { "GhostBefore2", 1 }, { "GhostBefore4", 1 }, { "DustySoft", 1 } } },
            { 2, anyEnergy, true, { { "JazzyPushPull", 1 }, { "Beat2Pocket", 1 }, { "Beat4Pocket", 1 }, { "GhostBefore4", 1 } } },
            { 3, 0.55f, true,  { { "AggressiveTight", 1 }, { "Straight", 1 }, { "Beat2Pocket", 1 } } },
            { 3, anyEnergy, true, { { "AggressiveTight", 1 }, { "GoldCrisp", 1 }, { "Beat4Pocket", 1 } } },
            { 4, 0.5f,  false, { { "Lazy", 1 }, { "DustySoft", 1 }, { "LofiMellow", 1 } } },
            { 4, anyEnergy, true, { { "Lazy", 1 }, { "Beat2Pocket", 1 }, { "GhostBefore4", 1 } } },
            { 5, 0.55f, true,  { { "GoldCrisp", 1 }, { "Straight", 1 }, { "GhostBefore2", 1 } } },
            { 5, anyEnergy, true, { { "GoldCrisp", 1 }, { "Straight", 1 }, { "GhostBefore4", 1 }, { "Beat4Pocket", 1 } } },
            { 6, 0.5f,  true,  { { "DryUnderground", 2 }, { "Straight", 1 }, { "Lazy", 1 }, { "DustySoft", 1 } } },
            { 6, anyEnergy, true, { { "DryUnderground", 2 }, { "Beat4Pocket", 1 }, { "GhostBefore4", 1 } } },
            { 7, 0.5f,  true,  { { "LofiMellow", 2 }, { "DustySoft", 1 }, { "DryUnderground", 1 } } },
            { 7, anyEnergy, true, { { "LofiMellow", 2 }, { "DustySoft", 1 }, { "Lazy", 1 } } },
        };
        // clang-format on

        const auto& library = dustgrooveFeelTemplates();
        // Traced for substyle 0 at energy 0.5: the row bounded by 0.4 fails, the one bounded by
        // 0.65 matches, and its weights 4, 3, 2, 1 and 1 give a pool of 11 in which "Straight"
        // holds 4 places.
        Pool pool;

        for (const auto& row : rows)
        {
            if (row.substyleId != substyleId || ! (row.inclusive ? energy <= row.bound : energy < row.bound))
                continue;

            for (const auto& entry : row.entries)
                addNamed (pool, library, entry.name, entry.times);

            // Needed because a low energy also satisfies the higher bounds of the same substyle;
            // without the stop, their entries would be mixed in.
            break;
        }

        return withWholeLibraryFallback (library, std::move (pool));
    }

    const DustgrooveFeelTemplate& chooseDustgrooveFeelTemplate (int substyleId, float energy, RandomSource& rng)
    {
        // The pool is a temporary that ends with this statement, but the returned reference points
        // into the static library and stays valid.
        return drawFromPool (dustgrooveFeelTemplates(), dustgrooveFeelTemplatePool (substyleId, energy), rng);
    }

    // Collects the kick rows for one bar in up to three passes, each run only when the one before
    // found nothing. The pointers lead into the static library, so they remain valid after the
    // list itself is gone.
    std::vector<const DustgrooveKickTemplate*> kickTemplateCandidates (int substyleId, float energy, int phraseRole)
    {
        const auto& library = dustgrooveKickTemplates();
        const auto bit = substyleMaskBit (substyleId);
        const auto roleBit = phraseRoleBit (phraseRole);
        std::vector<const DustgrooveKickTemplate*> candidates;

        // A row has to pass substyle, role and energy together. Substyle 7 in role 0 at energy
        // 0.95 is left with the single row "0A 6S 10A 14P".
        for (const auto& t : library)
            if ((t.substyleMask & bit) != 0 && (t.roleMask & roleBit) != 0 && insideWindow (energy, t.minEnergy, t.maxEnergy))
                candidates.push_back (&t);

        // Gives up role and energy but holds on to the substyle. Substyle 3 at energy 0.1 ends
        // here, since the lowest window among its rows starts at 0.2, and it then draws from all
        // of its rows.
        if (candidates.empty())
            for (const auto& t : library)
                if ((t.substyleMask & bit) != 0)
                    candidates.push_back (&t);

        // The rows with mask 255 match every substyle bit, so with the present table the second
        // pass always finds something. This pass matters only if those rows are removed.
        if (candidates.empty())
            for (const auto& t : library)
                candidates.push_back (&t);

        return candidates;
    }

    const DustgrooveKickTemplate& chooseDustgrooveKickTemplate (int substyleId, float energy, int phraseRole, RandomSource& rng)
    {
        const auto candidates = kickTemplateCandidates (substyleId, energy, phraseRole);
        // Each candidate stands once in the list, so kick rows have no weights. The dereference
        // relies on the list never being empty, which holds as long as the library has a row.
        return *candidates[(size_t) rng.nextIndex ((int) candidates.size())];
    }

    // Builds the weighted index pool for a hat draw, from the named rows where the substyle has
    // them and otherwise from the masks and energy windows of the library.
    std::vector<int> dustgrooveHatTemplatePool (int substyleId, float energy, int phraseRole)
    {
        // Named pools by substyle and phrase role (role -1: every other role). An entry joins when the
        // energy lies in [from, below) and, where marked, inside the template's own energy window.
        struct HatEntry
        {
            const char* name;
            int times;
            // The defaults of -1 and 2 enclose the whole range 0..1, so an entry that gives only
            // name and weight joins at any energy in it.
            float from = -1.0f;
            float below = 2.0f;
            // When false, the template's own window is ignored: "Lofi Tape Holes" is still used
            // above its maximum of 0.76.
            bool inWindow = false;
        };

        struct HatRow
        {
            int substyleId;
            int role;
            std::vector<HatEntry> entries;
        };

        // Shorthands that keep the table readable: one switches the window test on, the other
        // leaves the lower energy bound open.
        constexpr bool window = true;
        constexpr float low = -1.0f;

        // clang-format off
        static const std::vector<HatRow> rows {
            { 0, 0,  { { "1/8 Straight", 7 }, { "1/8 Swung", 5 }, { "Broken A", 1, 0.58f, 2.0f, window } } },
            { 0, 1,  { { "1/8 Straight", 5 }, { "1/8 Swung", 5 }, { "Broken A", 1, low, 2.0f, window }, { "Pocket Push", 1, 0.68f, 2.0f, window }, { "1/16 Soft", 1, 0.78f, 2.0f, window } } },
            { 0, 2,  { { "1/8 Swung", 6 }, { "1/8 Straight", 3 }, { "Broken A", 2, low, 2.0f, window }, { "Pocket Push", 1, low, 2.0f, window }, { "1/16 Soft", 1, 0.78f, 2.0f, window } } },
            { 0, 3,  { { "1/8 Straight", 4 }, { "1/8 Swung", 3 }, { "Broken A", 1, low, 2.0f, window }, { "Bar Ending Phrase", 3 }, { "Pocket Push", 1, 0.6f, 2.0f, window }, { "1/16 Soft", 1, 0.78f, 2.0f, window } } },
            { 0, -1, { { "1/8 Straight", 6 }, { "1/8 Swung", 4 }, { "1/16 Soft", 1, 0.78f, 2.0f, window } } },

            { 1, 0,  { { "1/8 Swung", 7 }, { "Laid Late Hat", 5 }, { "Sparse Dusty", 4, low, 2.0f, window }, { "Broken B", 2, 0.42f, 2.0f, window } } },
            { 1, 1,  { { "Laid Late Hat", 6 }, { "Broken B", 4, low, 2.0f, window }, { "1/8 Swung", 3 }, { "Sparse Dusty", 2, low, 2.0f, window } } },
            { 1, 2,  { { "Sparse Dusty", 6 }, { "Dusty Sparse Ending", 3 }, { "1/8 Swung", 2 } } },
            { 1, 3,  { { "Dusty Sparse Ending", 6 }, { "Laid Late Hat", 4 }, { "Broken B", 2, 0.45f, 2.0f, window } } },
            { 1, -1, { { "1/8 Swung", 6 }, { "Laid Late Hat", 4 } } },

            { 2, 0,  { { "Jazz Foot 2 And 4", 8 }, { "Jazzy Loose", 3 }, { "1/16 Soft", 2, 0.54f, 2.0f, window }, { "1/16 Soft", 1, low, 0.54f, window } } },
            { 2, 1,  { { "Jazzy Loose", 6 }, { "Jazz Foot 2 And 4", 5 }, { "Broken B", 2, low, 2.0f, window } } },
            { 2, 2,  { { "Jazz Foot 2 And 4", 7 }, { "Jazzy Loose", 3 } } },
            { 2, 3,  { { "Jazzy Loose", 5 }, { "Jazz Foot 2 And 4", 4 }, { "Bar Ending Phrase", 2 } } },
            { 2, -1, { { "Jazz Foot 2 And 4", 7 }, { "Jazzy Loose", 3 } } },

            { 5, 0,  { { "Gold Swung Eighth", 8 }, { "1/8 Straight", 3 }, { "Gold Dusty Broken", 2, 0.46f, 2.0f, window }, { "Gold Dusty Broken", 1, low, 0.46f, window } } },
            { 5, 1,  { { "Gold Swung Eighth", 6 }, { "Gold Dusty Broken", 4, low, 2.0f, window }, { "Broken A", 2, 0.54f, 2.0f, window }, { "Broken A", 1, low, 0.54f, window } } },
            { 5, 2,  { { "Gold Swung Eighth", 7 }, { "1/8 Swung", 3 }, { "Gold Dusty Broken", 1, low, 2.0f, window } } },
            { 5, 3,  { { "Gold Swung Eighth", 5 }, { "Gold Dusty Broken", 3, low, 2.0f, window }, { "Bar Ending Phrase", 2 } } },
            { 5, -1, { { "Gold Swung Eighth", 7 }, { "1/8 Straight", 3 } } },

            { 6, 0,  { { "Russian Basement Eighth", 7 }, { "Russian Broken Sparse", 4, low, 0.58f, window }, { "Russian Broken Sparse", 2, 0.58f, 2.0f, window }, { "Russian Courtyard Drag", 2, low, 2.0f, window } } },
            { 6, 1,  { { "Russian Courtyard Drag", 5 }, { "Russian Basement Eighth", 4 }, { "Russian Broken Sparse", 3 } } },
            { 6, 2,  { { "Russian Broken Sparse", 7 }, { "Russian Basement Eighth", 2 } } },
            { 6, 3,  { { "Russian Courtyard Drag", 5 }, { "Russian Basement Eighth", 4 }, { "Dusty Sparse Ending", 2 } } },
            { 6, -1, { { "Russian Basement Eighth", 6 }, { "Russian Broken Sparse", 4 } } },

            { 7, 0,  { { "Lofi Dusty Eighth", 7 }, { "Lofi Tape Holes", 5, low, 0.58f }, { "Lofi Tape Holes", 3, 0.58f, 2.0f }, { "Lofi Lazy Drag", 2, low, 2.0f, window } } },
            { 7, 1,  { { "Lofi Tape Holes", 6 }, { "Lofi Dusty Eighth", 4 }, { "Lofi Lazy Drag", 3 } } },
            { 7, 2,  { { "Lofi Tape Holes", 7 }, { "Lofi Lazy Drag", 3 } } },
            { 7, 3,  { { "Lofi Lazy Drag", 5 }, { "Lofi Dusty Eighth", 4 }, { "Dusty Sparse Ending", 2 } } },
            { 7, -1, { { "Lofi Dusty Eighth", 6 }, { "Lofi Tape Holes", 4 } } },
        };
        // clang-format on

        const auto& library = dustgrooveHatTemplates();
        const auto e = energy;
        // Roles outside 0..3 select the rows marked -1. This differs from phraseRoleBit, which
        // counts an unknown role as role 0.
        const auto role = (phraseRole >= 0 && phraseRole <= 3) ? phraseRole : -1;
        Pool pool;

        for (const auto& row : rows)
        {
            // Each pair of substyle and role stands once in the table, so at most one row adds
            // entries. A second row for the same pair would add to the pool, not replace the
            // first, as the loop does not stop at a match.
            if (row.substyleId != substyleId || row.role != role)
                continue;

            for (const auto& entry : row.entries)
            {
                // The lower bound belongs to the range and the upper one does not, so a template
                // can be listed twice with different weights. "Russian Broken Sparse" counts 4
                // times below 0.58 and twice from 0.58 on, never both.
                if (! (e >= entry.from && e < entry.below))
                    continue;

                const auto index = indexOfName (library, entry.name);

                // An unknown name is skipped before its index is used. The window test comes on
                // top of the entry's own bounds, so "Russian Broken Sparse" drops out of role 0
                // above 0.72 although its entry runs up to 2.
                if (index < 0 || (entry.inWindow && ! insideWindow (e, library[(size_t) index].minEnergy, library[(size_t) index].maxEnergy)))
                    continue;

                // For substyle 0 in role 0 at energy 0.5 this yields 7 + 5 = 12 places, since
                // "Broken A" only joins from 0.58; "1/8 Straight" is then drawn in 7 of 12 cases.
                for (int i = 0; i < entry.times; ++i)
                    pool.push_back (index);
            }
        }

        // Ids without named pools: the substyle's templates whose window holds the energy.
        if (pool.empty())
        {
            // Substyles 3 and 4 have no named rows and take this path, where the phrase role plays
            // no part and each match counts once. Substyle 3 at energy 0.8 gets six templates,
            // among them "Aggressive Tight" and "Pocket Push".
            const auto bit = substyleMaskBit (substyleId);

            for (size_t i = 0; i < library.size(); ++i)
                if ((library[i].substyleMask & bit) != 0 && insideWindow (e, library[i].minEnergy, library[i].maxEnergy))
                    pool.push_back ((int) i);
        }

        // Reached with an empty pool only when the mask and window search has failed too, for
        // example at an energy outside all windows.
        return withWholeLibraryFallback (library, std::move (pool));
    }

    const DustgrooveHatTemplate& chooseDustgrooveHatTemplate (int substyleId, float energy, int phraseRole, RandomSource& rng)
    {
        // The pool is built anew on each call, so a caller may change energy or role from one bar
        // to the next without any state to reset.
        return drawFromPool (dustgrooveHatTemplates(), dustgrooveHatTemplatePool (substyleId, energy, phraseRole), rng);
    }
} // namespace dsg
