/*
 * Pins the groove template tables row by row and checks the functions that narrow them to a pool
 * by substyle id, phrase role and energy. The tables are compared with literal values. The pools
 * are turned back into names or library indices, so that order and repeats count as well as
 * membership. The random choices are checked for the number of draws they take and for the names
 * they may return. Much of this rests on table positions, so inserting or reordering a row changes
 * expectations in several tests at once.
 */
#include "engines/dustgroove/DustgrooveTemplates.h"

#include <gtest/gtest.h>

using namespace dsg;

namespace
{
    // Keeps pool order and repeats, since a repeated index is how a pool gives a template more
    // weight. The indices go into the library unchecked, so each must be a valid position in it.
    template <typename Template>
    std::vector<juce::String> namesOf (const std::vector<Template>& library, const std::vector<int>& pool)
    {
        std::vector<juce::String> names;

        for (auto index : pool)
            names.push_back (library[(size_t) index].name);

        return names;
    }

    // Writes a weight as that many equal entries: a weight of 4 becomes four copies of the name.
    std::vector<juce::String> repeated (const char* name, int times)
    {
        return std::vector<juce::String> ((size_t) times, name);
    }

    // Joins the parts in the order given, which matters because vector equality compares position
    // by position.
    std::vector<juce::String> concat (std::initializer_list<std::vector<juce::String>> parts)
    {
        std::vector<juce::String> all;

        for (const auto& part : parts)
            all.insert (all.end(), part.begin(), part.end());

        return all;
    }
} // namespace

TEST (DustgrooveTemplates, LibrariesHoldTheirEntries)
{
    // The exact counts matter because other tests address rows by number: a row added in the
    // middle would shift hats[21] or kick figure 37 without any size looking odd there.
    EXPECT_EQ (dustgrooveHatTemplates().size(), 23u);
    EXPECT_EQ (dustgrooveFeelTemplates().size(), 12u);
    EXPECT_EQ (dustgrooveKickTemplates().size(), 39u);
    EXPECT_EQ (dustgroovePercTemplates().size(), 6u);
    EXPECT_EQ (dustgrooveAccentTemplates().size(), 4u);
    EXPECT_EQ (dustgrooveGhostKickTemplates().size(), 6u);

    // The same list on every call.
    EXPECT_EQ (&dustgrooveHatTemplates(), &dustgrooveHatTemplates());
}

TEST (DustgrooveTemplates, HatRowsKeepVelocitiesHitsAndEndingMoves)
{
    const auto& hats = dustgrooveHatTemplates();

    const auto& pocket = hats[21];
    EXPECT_EQ (pocket.name, "Pocket Push");
    // 13 is 1 + 4 + 8, the bits of ids 0, 2 and 3. Together with the lower bound of 0.4 this lets
    // the row into the id 3 pool at energy 0.6 further down.
    EXPECT_EQ (pocket.substyleMask, 13);
    EXPECT_FLOAT_EQ (pocket.minEnergy, 0.4f);
    EXPECT_EQ (pocket.velocities, (std::array<int, 16> { 96, 0, 76, 84, 92, 0, 74, 0, 94, 82, 88, 0, 90, 0, 80, 98 }));
    // Indexed by step, with -1 where there is no move: step 3 goes to 2, step 9 to 8 and step 15
    // to 14, each one step earlier.
    EXPECT_EQ (pocket.endingSteps, (std::array<int, 16> { -1, -1, -1, 2, -1, -1, -1, -1, -1, 8, -1, -1, -1, -1, -1, 14 }));

    // Hits and velocities are two views of one row and must agree: a hit needs a velocity above
    // zero, and a step without a hit must hold zero.
    for (const auto& t : hats)
        for (size_t i = 0; i < 16; ++i)
        {
            EXPECT_EQ (t.hits[i] == 1, t.velocities[i] > 0) << t.name << " " << i;
        }

    const auto& foot = hats[16];
    EXPECT_EQ (foot.name, "Jazz Foot 2 And 4");
    EXPECT_EQ (std::count (foot.hits.begin(), foot.hits.end(), 1), 2);
    // A velocity above zero makes step 12 one of the two hits counted above, by the rule the loop
    // has just checked.
    EXPECT_EQ (foot.velocities[12], 92);

    EXPECT_EQ (hats[6].endingSteps[11], 10);
    EXPECT_FLOAT_EQ (hats[19].maxEnergy, 0.6f);
    // 82 is 64 + 16 + 2, so the row carries the bits of ids 1 and 6 but not that of id 0.
    EXPECT_EQ (hats[19].substyleMask, 82);
}

TEST (DustgrooveTemplates, FeelKickAndCompanionRows)
{
    const auto& feel = dustgrooveFeelTemplates()[11];
    EXPECT_EQ (feel.name, "JazzyPushPull");
    EXPECT_EQ (feel.beatFourOffset, 23);
    EXPECT_EQ (feel.beatFourSpread, 8);
    EXPECT_FLOAT_EQ (feel.ghostBeforeFourChance, 0.2f);
    EXPECT_TRUE (feel.keepBeatsApart);
    EXPECT_FALSE (feel.soft);
    EXPECT_TRUE (dustgrooveFeelTemplates()[8].soft);

    const auto& dense = dustgrooveKickTemplates()[12];
    // Positions and kinds are parallel arrays: slot 7 here is step 14 with kind 2.
    EXPECT_EQ (dense.positions, (std::array<int, 8> { 0, 2, 4, 6, 8, 10, 12, 14 }));
    EXPECT_EQ (dense.kinds, (std::array<int, 8> { 0, 1, 1, 1, 0, 1, 1, 2 }));

    const auto& lofi = dustgrooveKickTemplates()[28];
    // Unused slots hold position -1 and are filled with kind 2. Since the dense figure above has a
    // real hit of kind 2, the position and not the kind tells whether a slot is used.
    EXPECT_EQ (lofi.positions, (std::array<int, 8> { 0, 10, -1, -1, -1, -1, -1, -1 }));
    EXPECT_EQ (lofi.kinds, (std::array<int, 8> { 0, 0, 2, 2, 2, 2, 2, 2 }));
    EXPECT_EQ (lofi.substyleMask, 128);
    // 7 is 1 + 2 + 4, so roles 0, 1 and 2 are accepted and role 3, whose bit is 8, is not. That
    // keeps figure 28 out of the role 3 candidates for id 7 below.
    EXPECT_EQ (lofi.roleMask, 7);
    EXPECT_FLOAT_EQ (lofi.maxEnergy, 0.66f);

    // Every kick figure has an anchor.
    for (const auto& t : dustgrooveKickTemplates())
    {
        EXPECT_NE (std::find (t.kinds.begin(), t.kinds.end(), kickHitAnchor), t.kinds.end());
    }

    EXPECT_EQ (dustgroovePercTemplates()[3].maxPerBar, 3);
    EXPECT_TRUE (dustgroovePercTemplates()[3].lastBarBoost);
    EXPECT_TRUE (dustgrooveAccentTemplates()[3].afterKick);
    // 210 is 128 + 64 + 16 + 2, which includes the bits of ids 1, 6 and 7.
    EXPECT_EQ (dustgrooveAccentTemplates()[3].substyleMask, 210);
    EXPECT_TRUE (dustgrooveGhostKickTemplates()[5].latePickup);
    EXPECT_FLOAT_EQ (dustgrooveGhostKickTemplates()[1].chance, 0.08f);
}

TEST (DustgrooveTemplates, SubstyleAndRoleBits)
{
    // Ids within 0..7 map to one shifted left by the id, as 5 gives 32. Ids 8 and -1 fall back to
    // 1, the bit of id 0, so a mask lookup treats them like that substyle.
    const std::pair<int, int> bits[] { { 0, 1 }, { 1, 2 }, { 2, 4 }, { 3, 8 }, { 5, 32 }, { 6, 64 }, { 7, 128 }, { 8, 1 }, { -1, 1 } };

    for (auto [id, bit] : bits)
    {
        EXPECT_EQ (substyleMaskBit (id), bit) << id;
    }

    EXPECT_EQ (phraseRoleBit (0), 1);
    EXPECT_EQ (phraseRoleBit (1), 2);
    EXPECT_EQ (phraseRoleBit (2), 4);
    EXPECT_EQ (phraseRoleBit (3), 8);
    // An unknown role falls back to the bit of role 0. The hat pools treat such a role
    // differently, with a row of its own.
    EXPECT_EQ (phraseRoleBit (9), 1);
}

TEST (DustgrooveTemplates, MaskChoicesDrawOnceFromTheSubstylePool)
{
    // DustgrooveGold has one entry per pool and still draws; id 3 uses its own bit.
    RecordingRandomSource rng (7);
    EXPECT_EQ (chooseDustgroovePercTemplate (5, rng).name, "Bar 4 Decoration");
    EXPECT_EQ (chooseDustgrooveAccentTemplate (5, rng).name, "End-of-Bar Lift");
    EXPECT_EQ (chooseDustgrooveGhostKickTemplate (5, rng).name, "Bar-End Ghost");
    // Three choices cost three draws even though each pool has a single entry. Skipping the draw
    // for such a pool would shift each later value taken from the same source.
    EXPECT_EQ (rng.drawCount(), 3u);

    // Checks membership over 39 seeds; it does not demand that each allowed name turns up.
    for (std::uint32_t seed = 1; seed < 40; ++seed)
    {
        RandomSource r (seed);
        const auto& perc = chooseDustgroovePercTemplate (3, r).name;
        EXPECT_TRUE (perc == "Rim Punctuation" || perc == "Bar 4 Decoration") << perc;

        const auto& ghost = chooseDustgrooveGhostKickTemplate (-1, r).name; // like Classic
        EXPECT_TRUE (ghost == "Ghost Kick Pickup" || ghost == "Snare Pickup" || ghost == "Bar-End Ghost") << ghost;
    }
}

TEST (DustgrooveTemplates, KickCandidatesFilterThenFallBack)
{
    auto indicesOf = [] (const std::vector<const DustgrooveKickTemplate*>& list)
    {
        std::vector<int> indices;

        // The subtraction gives an index because the candidates point into the library's own
        // contiguous storage. Pointers to copies would make it meaningless.
        for (auto* t : list)
            indices.push_back ((int) (t - dustgrooveKickTemplates().data()));

        return indices;
    };

    // No Classic figure accepts energy 0.1: every Classic figure, role and energy ignored.
    EXPECT_EQ (indicesOf (kickTemplateCandidates (0, 0.1f, 0)), (std::vector<int> { 0, 1, 2, 3, 9, 32, 33, 34, 35, 36, 37 }));

    // Inclusive windows: figure 0 (0.2..0.8) at both ends.
    EXPECT_EQ (indicesOf (kickTemplateCandidates (0, 0.2f, 0)), (std::vector<int> { 0, 32 }));
    // Figure 9 joins at 0.8 but is missing at 0.2 for the same id and role, so its window opens
    // somewhere above 0.2.
    EXPECT_EQ (indicesOf (kickTemplateCandidates (0, 0.8f, 0)), (std::vector<int> { 0, 9, 32 }));

    // Figures 32, 33 and 35 also appear in the Classic list above: one figure may carry the bits
    // of several substyles.
    EXPECT_EQ (indicesOf (kickTemplateCandidates (7, 0.5f, 3)), (std::vector<int> { 29, 30, 31, 32, 33, 35 }));
    EXPECT_EQ (indicesOf (kickTemplateCandidates (-1, 0.1f, 0)), indicesOf (kickTemplateCandidates (0, 0.1f, 0)));
}

TEST (DustgrooveTemplates, FeelPoolsSwitchAtTheirEnergyBounds)
{
    const auto& feels = dustgrooveFeelTemplates();
    // 0.49 and 0.5 straddle the switch for id 1: the bound itself belongs to the upper pool, where
    // the two ghost feels give way to Beat2Pocket.
    EXPECT_EQ (namesOf (feels, dustgrooveFeelTemplatePool (1, 0.49f)), (std::vector<juce::String> { "DustySoft", "GhostBefore2", "GhostBefore4", "Lazy" }));
    EXPECT_EQ (namesOf (feels, dustgrooveFeelTemplatePool (1, 0.5f)), (std::vector<juce::String> { "DustySoft", "Lazy", "Beat2Pocket" }));
    EXPECT_EQ (namesOf (feels, dustgrooveFeelTemplatePool (5, 0.55f)), (std::vector<juce::String> { "GoldCrisp", "Straight", "GhostBefore2" }));
    // Eleven entries but five names, so Straight holds four of the eleven places.
    EXPECT_EQ (namesOf (feels, dustgrooveFeelTemplatePool (0, 0.4f)),
               concat ({ repeated ("Straight", 4), repeated ("Lazy", 3), repeated ("DryUnderground", 2), { "Beat2Pocket", "Beat4Pocket" } }));
    EXPECT_EQ (namesOf (feels, dustgrooveFeelTemplatePool (7, 0.6f)), (std::vector<juce::String> { "LofiMellow", "LofiMellow", "DustySoft", "Lazy" }));
    EXPECT_EQ (namesOf (feels, dustgrooveFeelTemplatePool (4, 0.2f)), (std::vector<juce::String> { "Lazy", "DustySoft", "LofiMellow" }));

    // An id outside the table: every entry once.
    EXPECT_EQ (dustgrooveFeelTemplatePool (-1, 0.5f), (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 }));
}

TEST (DustgrooveTemplates, HatPoolsFollowRoleEnergyAndWindow)
{
    const auto& hats = dustgrooveHatTemplates();
    // The ten entries common to the three energies below; what changes with energy is appended
    // after them.
    const auto classicVariation = concat ({ repeated ("1/8 Straight", 5), repeated ("1/8 Swung", 5) });

    EXPECT_EQ (namesOf (hats, dustgrooveHatTemplatePool (0, 0.3f, 1)), concat ({ classicVariation, { "Broken A" } }));
    // Just under 0.3 Broken A drops out, which puts its bound between 0.29 and 0.3 inclusive.
    EXPECT_EQ (namesOf (hats, dustgrooveHatTemplatePool (0, 0.29f, 1)), classicVariation);
    EXPECT_EQ (namesOf (hats, dustgrooveHatTemplatePool (0, 0.8f, 1)), concat ({ classicVariation, { "Broken A", "Pocket Push", "1/16 Soft" } }));

    // Jazzy statement: "1/16 Soft" twice from 0.54, and only inside its window (0.45..1).
    EXPECT_EQ (namesOf (hats, dustgrooveHatTemplatePool (2, 0.6f, 0)), concat ({ repeated ("Jazz Foot 2 And 4", 8), repeated ("Jazzy Loose", 3), repeated ("1/16 Soft", 2) }));
    // 0.4 lies below both the 0.54 switch and the 0.45 window, so "1/16 Soft" is gone and the
    // weights of the others stay as they were.
    EXPECT_EQ (namesOf (hats, dustgrooveHatTemplatePool (2, 0.4f, 0)), concat ({ repeated ("Jazz Foot 2 And 4", 8), repeated ("Jazzy Loose", 3) }));

    // Roles outside 0..3 use the "other" row.
    EXPECT_EQ (namesOf (hats, dustgrooveHatTemplatePool (7, 0.5f, 9)), concat ({ repeated ("Lofi Dusty Eighth", 6), repeated ("Lofi Tape Holes", 4) }));
    EXPECT_EQ (namesOf (hats, dustgrooveHatTemplatePool (6, 0.6f, 0)),
               concat ({ repeated ("Russian Basement Eighth", 7), repeated ("Russian Broken Sparse", 2), repeated ("Russian Courtyard Drag", 2) }));

    // Ids without named pools take the substyle's templates inside their windows.
    EXPECT_EQ (namesOf (hats, dustgrooveHatTemplatePool (3, 0.6f, 0)),
               (std::vector<juce::String> { "1/8 Straight", "1/16 Soft", "Broken A", "Accented Hats", "Bar Ending Phrase", "Aggressive Tight", "Pocket Push" }));

    // The choice draws exactly one index into the pool.
    RecordingRandomSource rng (11);
    // Weighting by repeats keeps the cost at one draw, however uneven the odds are.
    const auto& chosen = chooseDustgrooveHatTemplate (0, 0.5f, 0, rng);
    EXPECT_EQ (rng.drawCount(), 1u);
    EXPECT_TRUE (chosen.name == "1/8 Straight" || chosen.name == "1/8 Swung");
}
