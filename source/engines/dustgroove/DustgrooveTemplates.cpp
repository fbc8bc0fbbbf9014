#include "engines/dustgroove/DustgrooveTemplates.h"

#include <initializer_list>
#include <utility>

namespace dsg
{
    namespace
    {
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
            t.endingSteps.fill (-1);
            t.substyleMask = mask;
            t.minEnergy = minEnergy;
            t.maxEnergy = maxEnergy;

            for (int i = 0; i < 16; ++i)
                t.hits[(size_t) i] = velocities[(size_t) i] > 0 ? 1 : 0;

            for (const auto& move : endingMoves)
                t.endingSteps[(size_t) move.first] = move.second;

            return t;
        }

        // A kick row as written: the figure lists the used slots as position and kind letter
        // ("0A 3S 10P": A anchor, S support, P pickup); unused slots hold position -1, kind pickup.
        DustgrooveKickTemplate kickRow (const char* figure, int mask, float minEnergy, float maxEnergy, int roleMask)
        {
            DustgrooveKickTemplate t;
            t.positions.fill (-1);
            t.kinds.fill (kickHitPickup);
            t.substyleMask = mask;
            t.minEnergy = minEnergy;
            t.maxEnergy = maxEnergy;
            t.roleMask = roleMask;

            const auto slots = juce::StringArray::fromTokens (figure, " ", "");

            for (int slot = 0; slot < slots.size() && slot < kickTemplateSlots; ++slot)
            {
                const auto& token = slots[slot];
                const auto letter = token.getLastCharacter();
                t.positions[(size_t) slot] = token.dropLastCharacters (1).getIntValue();
                t.kinds[(size_t) slot] = letter == 'A' ? kickHitAnchor : (letter == 'S' ? kickHitSupport : kickHitPickup);
            }

            return t;
        }

        // A pool of library indices; an index may stand several times (its weight).
        using Pool = std::vector<int>;

        template <typename Template>
        int indexOfName (const std::vector<Template>& library, const juce::String& name)
        {
            for (size_t i = 0; i < library.size(); ++i)
                if (library[i].name == name)
                    return (int) i;

            return -1;
        }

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
            if (pool.empty())
                for (size_t i = 0; i < library.size(); ++i)
                    pool.push_back ((int) i);

            return pool;
        }

        // One uniform index draw picks a place in the pool.
        template <typename Template>
        const Template& drawFromPool (const std::vector<Template>& library, const Pool& pool, RandomSource& rng)
        {
            return library[(size_t) pool[(size_t) rng.nextIndex ((int) pool.size())]];
        }

        template <typename Template>
        const Template& chooseByMask (const std::vector<Template>& library, int substyleId, RandomSource& rng)
        {
            const auto bit = substyleMaskBit (substyleId);
            Pool pool;

            for (size_t i = 0; i < library.size(); ++i)
                if ((library[i].substyleMask & bit) != 0)
                    pool.push_back ((int) i);

            return drawFromPool (library, withWholeLibraryFallback (library, std::move (pool)), rng);
        }

        bool insideWindow (float energy, float minEnergy, float maxEnergy) noexcept
        {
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
        return library;
    }
    // clang-format on

    int substyleMaskBit (int substyleId) noexcept
    {
        return (substyleId >= 1 && substyleId <= 7) ? (1 << substyleId) : 1;
    }

    int phraseRoleBit (int phraseRole) noexcept
    {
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

    std::vector<int> dustgrooveFeelTemplatePool (int substyleId, float energy)
    {
        const auto& library = dustgrooveFeelTemplates();
        const auto e = energy;
        Pool pool;

        // One named entry per call, in pool order; the count is its weight.
        auto add = [&] (const char* name, int times = 1) { addNamed (pool, library, name, times); };

        switch (substyleId)
        {
            case 0:
                if (e < 0.4f)
                {
                    add ("Straight", 5), add ("Lazy", 3), add ("DryUnderground", 2);
                }
                else if (e < 0.65f)
                {
                    add ("Straight", 4), add ("Lazy", 3), add ("DryUnderground", 2), add ("Beat2Pocket"), add ("Beat4Pocket");
                }
                else
                {
                    add ("Straight", 3), add ("Lazy", 2), add ("DryUnderground", 2), add ("Beat2Pocket", 2), add ("Beat4Pocket", 2);
                }
                break;

            case 1:
                if (e < 0.5f)
                    add ("DustySoft"), add ("GhostBefore2"), add ("GhostBefore4"), add ("Lazy");
                else
                    add ("DustySoft"), add ("Lazy"), add ("Beat2Pocket");
                break;

            case 2:
                if (e <= 0.45f)
                    add ("JazzyPushPull"), add ("GhostBefore2"), add ("GhostBefore4"), add ("DustySoft");
                else
                    add ("JazzyPushPull"), add ("Beat2Pocket"), add ("Beat4Pocket"), add ("GhostBefore4");
                break;

            case 3:
                if (e <= 0.55f)
                    add ("AggressiveTight"), add ("Straight"), add ("Beat2Pocket");
                else
                    add ("AggressiveTight"), add ("GoldCrisp"), add ("Beat4Pocket");
                break;

            case 4:
                if (e < 0.5f)
                    add ("Lazy"), add ("DustySoft"), add ("LofiMellow");
                else
                    add ("Lazy"), add ("Beat2Pocket"), add ("GhostBefore4");
                break;

            case 5:
                if (e <= 0.55f)
                    add ("GoldCrisp"), add ("Straight"), add ("GhostBefore2");
                else
                    add ("GoldCrisp"), add ("Straight"), add ("GhostBefore4"), add ("Beat4Pocket");
                break;

            case 6:
                if (e <= 0.5f)
                    add ("DryUnderground", 2), add ("Straight"), add ("Lazy"), add ("DustySoft");
                else
                    add ("DryUnderground", 2), add ("Beat4Pocket"), add ("GhostBefore4");
                break;

            case 7:
                if (e <= 0.5f)
                    add ("LofiMellow", 2), add ("DustySoft"), add ("DryUnderground");
                else
                    add ("LofiMellow", 2), add ("DustySoft"), add ("Lazy");
                break;

            default:
                break; // every entry once
        }

        return withWholeLibraryFallback (library, std::move (pool));
    }

    const DustgrooveFeelTemplate& chooseDustgrooveFeelTemplate (int substyleId, float energy, RandomSource& rng)
    {
        return drawFromPool (dustgrooveFeelTemplates(), dustgrooveFeelTemplatePool (substyleId, energy), rng);
    }

    std::vector<const DustgrooveKickTemplate*> kickTemplateCandidates (int substyleId, float energy, int phraseRole)
    {
        const auto& library = dustgrooveKickTemplates();
        const auto bit = substyleMaskBit (substyleId);
        const auto roleBit = phraseRoleBit (phraseRole);
        std::vector<const DustgrooveKickTemplate*> candidates;

        for (const auto& t : library)
            if ((t.substyleMask & bit) != 0 && (t.roleMask & roleBit) != 0 && insideWindow (energy, t.minEnergy, t.maxEnergy))
                candidates.push_back (&t);

        if (candidates.empty())
            for (const auto& t : library)
                if ((t.substyleMask & bit) != 0)
                    candidates.push_back (&t);

        if (candidates.empty())
            for (const auto& t : library)
                candidates.push_back (&t);

        return candidates;
    }

    const DustgrooveKickTemplate& chooseDustgrooveKickTemplate (int substyleId, float energy, int phraseRole, RandomSource& rng)
    {
        const auto candidates = kickTemplateCandidates (substyleId, energy, phraseRole);
        return *candidates[(size_t) rng.nextIndex ((int) candidates.size())];
    }

    std::vector<int> dustgrooveHatTemplatePool (int substyleId, float energy, int phraseRole)
    {
        const auto& library = dustgrooveHatTemplates();
        const auto e = energy;
        const auto role = (phraseRole >= 0 && phraseRole <= 3) ? phraseRole : -1;
        Pool pool;

        auto add = [&] (const char* name, int times = 1) { addNamed (pool, library, name, times); };

        // Added only when the energy lies inside the template's own window.
        auto addInWindow = [&] (const char* name, int times = 1)
        {
            const auto index = indexOfName (library, name);

            if (index >= 0 && insideWindow (e, library[(size_t) index].minEnergy, library[(size_t) index].maxEnergy))
                add (name, times);
        };

        switch (substyleId)
        {
            case 0:
                switch (role)
                {
                    case 0:
                        add ("1/8 Straight", 7), add ("1/8 Swung", 5);
                        if (e >= 0.58f) addInWindow ("Broken A");
                        break;
                    case 1:
                        add ("1/8 Straight", 5), add ("1/8 Swung", 5), addInWindow ("Broken A");
                        if (e >= 0.68f) addInWindow ("Pocket Push");
                        if (e >= 0.78f) addInWindow ("1/16 Soft");
                        break;
                    case 2:
                        add ("1/8 Swung", 6), add ("1/8 Straight", 3), addInWindow ("Broken A", 2), addInWindow ("Pocket Push");
                        if (e >= 0.78f) addInWindow ("1/16 Soft");
                        break;
                    case 3:
                        add ("1/8 Straight", 4), add ("1/8 Swung", 3), addInWindow ("Broken A"), add ("Bar Ending Phrase", 3);
                        if (e >= 0.6f) addInWindow ("Pocket Push");
                        if (e >= 0.78f) addInWindow ("1/16 Soft");
                        break;
                    default:
                        add ("1/8 Straight", 6), add ("1/8 Swung", 4);
                        if (e >= 0.78f) addInWindow ("1/16 Soft");
                        break;
                }
                break;

            case 1:
                switch (role)
                {
                    case 0:
                        add ("1/8 Swung", 7), add ("Laid Late Hat", 5), addInWindow ("Sparse Dusty", 4);
                        if (e >= 0.42f) addInWindow ("Broken B", 2);
                        break;
                    case 1:
                        add ("Laid Late Hat", 6), addInWindow ("Broken B", 4), add ("1/8 Swung", 3), addInWindow ("Sparse Dusty", 2);
                        break;
                    case 2:
                        add ("Sparse Dusty", 6), add ("Dusty Sparse Ending", 3), add ("1/8 Swung", 2);
                        break;
                    case 3:
                        add ("Dusty Sparse Ending", 6), add ("Laid Late Hat", 4);
                        if (e >= 0.45f) addInWindow ("Broken B", 2);
                        break;
                    default:
                        add ("1/8 Swung", 6), add ("Laid Late Hat", 4);
                        break;
                }
                break;

            case 2:
                switch (role)
                {
                    case 0:
                        add ("Jazz Foot 2 And 4", 8), add ("Jazzy Loose", 3), addInWindow ("1/16 Soft", e >= 0.54f ? 2 : 1);
                        break;
                    case 1:
                        add ("Jazzy Loose", 6), add ("Jazz Foot 2 And 4", 5), addInWindow ("Broken B", 2);
                        break;
                    case 3:
                        add ("Jazzy Loose", 5), add ("Jazz Foot 2 And 4", 4), add ("Bar Ending Phrase", 2);
                        break;
                    default: // support and every other role
                        add ("Jazz Foot 2 And 4", 7), add ("Jazzy Loose", 3);
                        break;
                }
                break;

            case 5:
                switch (role)
                {
                    case 0:
                        add ("Gold Swung Eighth", 8), add ("1/8 Straight", 3), addInWindow ("Gold Dusty Broken", e >= 0.46f ? 2 : 1);
                        break;
                    case 1:
                        add ("Gold Swung Eighth", 6), addInWindow ("Gold Dusty Broken", 4), addInWindow ("Broken A", e >= 0.54f ? 2 : 1);
                        break;
                    case 2:
                        add ("Gold Swung Eighth", 7), add ("1/8 Swung", 3), addInWindow ("Gold Dusty Broken");
                        break;
                    case 3:
                        add ("Gold Swung Eighth", 5), addInWindow ("Gold Dusty Broken", 3), add ("Bar Ending Phrase", 2);
                        break;
                    default:
                        add ("Gold Swung Eighth", 7), add ("1/8 Straight", 3);
                        break;
                }
                break;

            case 6:
                switch (role)
                {
                    case 0:
                        add ("Russian Basement Eighth", 7), addInWindow ("Russian Broken Sparse", e < 0.58f ? 4 : 2), addInWindow ("Russian Courtyard Drag", 2);
                        break;
                    case 1:
                        add ("Russian Courtyard Drag", 5), add ("Russian Basement Eighth", 4), add ("Russian Broken Sparse", 3);
                        break;
                    case 2:
                        add ("Russian Broken Sparse", 7), add ("Russian Basement Eighth", 2);
                        break;
                    case 3:
                        add ("Russian Courtyard Drag", 5), add ("Russian Basement Eighth", 4), add ("Dusty Sparse Ending", 2);
                        break;
                    default:
                        add ("Russian Basement Eighth", 6), add ("Russian Broken Sparse", 4);
                        break;
                }
                break;

            case 7:
                switch (role)
                {
                    case 0:
                        add ("Lofi Dusty Eighth", 7), add ("Lofi Tape Holes", e < 0.58f ? 5 : 3), addInWindow ("Lofi Lazy Drag", 2);
                        break;
                    case 1:
                        add ("Lofi Tape Holes", 6), add ("Lofi Dusty Eighth", 4), add ("Lofi Lazy Drag", 3);
                        break;
                    case 2:
                        add ("Lofi Tape Holes", 7), add ("Lofi Lazy Drag", 3);
                        break;
                    case 3:
                        add ("Lofi Lazy Drag", 5), add ("Lofi Dusty Eighth", 4), add ("Dusty Sparse Ending", 2);
                        break;
                    default:
                        add ("Lofi Dusty Eighth", 6), add ("Lofi Tape Holes", 4);
                        break;
                }
                break;

            default:
                break;
        }

        if (pool.empty())
        {
            const auto bit = substyleMaskBit (substyleId);

            for (size_t i = 0; i < library.size(); ++i)
                if ((library[i].substyleMask & bit) != 0 && insideWindow (e, library[i].minEnergy, library[i].maxEnergy))
                    pool.push_back ((int) i);
        }

        return withWholeLibraryFallback (library, std::move (pool));
    }

    const DustgrooveHatTemplate& chooseDustgrooveHatTemplate (int substyleId, float energy, int phraseRole, RandomSource& rng)
    {
        return drawFromPool (dustgrooveHatTemplates(), dustgrooveHatTemplatePool (substyleId, energy, phraseRole), rng);
    }
} // namespace dsg
