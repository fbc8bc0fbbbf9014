/*
 * Checks how hat effects are chosen and placed, from the static tables up to the whole lane pass.
 * The pass collects slots, which are ticks with a type, decides by chance whether each is used,
 * picks a kind and then a figure that fits, and writes the figure's hits into the effects lane.
 * Heavy figures may also take notes out of the hi-hat lane. Several tests count or replay random
 * draws, because an added, dropped or reordered draw changes the patterns that a seed gives.
 */
#include "TrapTestSupport.h"

#include "engines/trap/TrapHatFx.h"

#include <gtest/gtest.h>

using namespace dsg;
using namespace dsg::traptest;
using test::requireTrack;

TEST (TrapHatFxTables, KindsSlotsAndFiguresAgree)
{
    const auto& patterns = trapHatFxPatterns();
    ASSERT_EQ (patterns.size(), 32u);

    for (size_t i = 0; i < patterns.size(); ++i)
    {
        const auto& p = patterns[i];
        // Ids equal positions, so an id can index the table directly; inserting a figure in the
        // middle renumbers the ones after it.
        EXPECT_EQ (p.id, (int) i);
        EXPECT_EQ (p.tier, trapHatFxKindTier (p.kind));

        // One replaces-hat value per figure: the heavy rolls, bursts and fills.
        for (const auto& hit : p.hits)
            EXPECT_EQ (hit.replacesHat, p.kind == trapFxRoll64 || p.kind == trapFxBurst64 || p.kind == trapFxEndingFill) << p.id;

        // Ending fills belong to the last step of the ending bar only.
        if (p.kind == trapFxEndingFill)
        {
            EXPECT_EQ (p.allowedSlots, std::vector<int> { trapSlotEndingBarLastStep });
        }
    }

    EXPECT_EQ (trapHatFxKindTier (99), 1);

    // Burst64 can be placed only by RageTrap: no other substyle has a slot type that allows it.
    for (int id = 0; id < 6; ++id)
        for (int slot = 0; slot < trapSlotTypeCount; ++slot)
            EXPECT_EQ (trapHatFxSlotAllows (slot, trapFxBurst64, id), id == 3 && slot == trapSlotEndingBarLastStep) << id << " " << slot;

    // DarkTrap never offers Burst64 and keeps its mid-bar, after-kick and variation slots shut.
    const auto dark = trapHatFxProfile (1);
    EXPECT_EQ (dark.kindWeights[trapFxBurst64], 0);

    for (int slot : { trapSlotMidBar, trapSlotAfterKick, trapSlotVariationBarEnd })
    {
        // A fresh source for each slot keeps the count at zero exactly when a shut slot is refused
        // before its chance is drawn.
        RecordingRandomSource rng (1);
        EXPECT_FALSE (trapHatFxSlotOpen (dark, 1, slot, rng));
        EXPECT_EQ (rng.drawCount(), 0u);
    }

    // Ids outside 0..4 get the LuxuryTrap record; preferences fall back to 1.0 outside 0..5.
    const auto luxury = trapHatFxProfile (5);

    for (int id : { 6, -1, 42 })
    {
        EXPECT_EQ (trapHatFxProfile (id).kindWeights, luxury.kindWeights);
        EXPECT_EQ (trapHatFxProfile (id).slotEnabled, luxury.slotEnabled);
        EXPECT_EQ (trapHatFxProfile (id).maxTier2PerBarPair, luxury.maxTier2PerBarPair);
        EXPECT_FLOAT_EQ (trapHatFxPatternPreference (id, 14), 1.0f);
    }

    // Id 5 is outside 0..4 and so shares the fallback profile, but it is inside 0..5 and has its
    // own preference, 0.18, where 6 gets 1.0.
    EXPECT_FLOAT_EQ (trapHatFxPatternPreference (5, 14), 0.18f);
    EXPECT_FLOAT_EQ (trapHatFxPatternPreference (0, 14), 0.2f);
}

TEST (TrapHatFxTables, KindChoiceRespectsTierSlotAndWeights)
{
    TrapHatFxContext roomy;

    for (std::uint32_t seed = 1; seed <= 200; ++seed)
    {
        RandomSource rng (seed);
        const auto atBarEnd = chooseTrapHatFxKind (1, trapSlotBarEnd, 1, roomy, trapHatFxProfile (1), rng);
        ASSERT_TRUE (atBarEnd.has_value());
        EXPECT_LE (trapHatFxKindTier (*atBarEnd), 1);
        EXPECT_TRUE (trapHatFxSlotAllows (trapSlotBarEnd, *atBarEnd, 1));

        // The tier limit is 2 here, so it is the substyle and not the tier that rules out Burst64.
        // Both choices use one source, so the second starts wherever the first left off.
        const auto ending = chooseTrapHatFxKind (1, trapSlotEndingBarLastStep, 2, roomy, trapHatFxProfile (1), rng);
        ASSERT_TRUE (ending.has_value());
        EXPECT_NE (*ending, trapFxBurst64);
    }

    // A slot where the tier limit leaves no allowed kind gets none, without a draw.
    RecordingRandomSource rng (3);
    EXPECT_FALSE (chooseTrapHatFxKind (0, trapSlotEndingBarLastStep, -1, roomy, trapHatFxProfile (0), rng).has_value());
    EXPECT_EQ (rng.drawCount(), 0u);

    // EndingFill is a kind of BarEnd, but none of its figures fits there.
    RecordingRandomSource figure (3);
    // A null figure is a normal outcome that callers must handle, since a kind can be allowed in a
    // slot that none of its figures fits.
    EXPECT_EQ (chooseTrapHatFxPattern (trapFxEndingFill, 0, trapSlotBarEnd, figure), nullptr);
    EXPECT_EQ (figure.drawCount(), 0u);
}

TEST (TrapHatFx, SlotsComeFromBarsSnaresAndOffBeatKicks)
{
    LaneTrack snare;
    snare.notes = { note (4, 38, 100), note (12, 38, 100), note (14, 38, 40) };
    snare.notes[2].isGhost = true;
    LaneTrack kick;
    kick.notes = { note (0, 36, 110), note (8, 36, 110), note (11, 36, 100) };

    // A step is 240 ticks and a bar 3840. The snare on 4 gives 4 * 240 - 240 = 720, one step ahead
    // of it, and the kick on 11 gives 11 * 240 + 120 = 2760, half a step after it. The kick on 0
    // gives no slot at 120.
    const auto slots = buildTrapHatFxSlots (&kick, &snare, { 0, 2 }, 2, true);

    auto has = [&] (int tick, int type)
    { return std::any_of (slots.begin(), slots.end(), [&] (const TrapHatFxSlot& s)
                          { return s.tick == tick && s.type == type; }); };

    EXPECT_TRUE (has (3360, trapSlotBarEnd));
    EXPECT_TRUE (has (1680, trapSlotMidBar));
    EXPECT_TRUE (has (3840 + 3600, trapSlotEndingBarLastStep));
    EXPECT_TRUE (has (720, trapSlotBeforeSnare));
    EXPECT_TRUE (has (2640, trapSlotBeforeSnare));
    EXPECT_FALSE (has (3120, trapSlotBeforeSnare)); // ghost snare
    EXPECT_TRUE (has (2760, trapSlotAfterKick));
    EXPECT_FALSE (has (120, trapSlotAfterKick));
    EXPECT_EQ (slots.size(), 8u);

    for (size_t i = 1; i < slots.size(); ++i)
        EXPECT_LE (slots[i - 1].tick, slots[i].tick);

    // Without following the kick, the kicks play no part.
    EXPECT_EQ (buildTrapHatFxSlots (&kick, &snare, { 0, 2 }, 2, false).size(), 7u);
}

// The pass draws the slot chance, then per try the kind and the figure, then one jitter per hit.
TEST (TrapHatFx, DrawOrderOfTheFirstEvent)
{
    int placed = 0;

    for (std::uint32_t seed = 1; seed <= 40; ++seed)
    {
        auto project = makeTrapProject (0, 1, 1);
        auto& fx = requireTrack (project, LaneType::HatFX);
        auto& hat = requireTrack (project, LaneType::HiHat);
        // An empty hi-hat lane and the null lanes passed below add no accents, so the slot's score
        // is the plain 0.65 that the replay uses.
        hat.notes.clear();

        const auto& profile = trapSubstyleProfile (0);
        RandomSource rng (seed);
        generateTrapHatFxLane (fx, hat, true, nullptr, nullptr, nullptr, nullptr, profile, 2.0f, { 0 }, rng);

        // The first slot is MidBar at tick 1680 of a base bar: score 0.65, no accents.
        RandomSource replay (seed);
        const auto d = std::clamp (2.0f * profile.hatFxDensity * 1.0f * 1.0f, 0.2f, 0.56f);
        const auto p = std::clamp (0.65f * d * trapHatFxBarCurve (0, 1, baseBar, 0), 0.02f, 0.94f);

        // A draw above p leaves the slot unused. The pass may still place something in a later
        // slot, but this replay covers only the first, so the seed is skipped.
        if (replay.nextFloat() > p)
            continue;

        // A kind without a figure for the slot (SpeedUp at MidBar) makes the next try.
        TrapHatFxContext context;
        const TrapHatFxPattern* pattern = nullptr;

        // Each try draws a new kind, and the loop ends with the first figure found. After four
        // misses the slot stays empty.
        for (int attempt = 0; attempt < 4 && pattern == nullptr; ++attempt)
        {
            const auto kind = chooseTrapHatFxKind (0, trapSlotMidBar, 2, context, trapHatFxProfile (0), replay);
            ASSERT_TRUE (kind.has_value());
            pattern = chooseTrapHatFxPattern (*kind, 0, trapSlotMidBar, replay);
        }

        if (pattern == nullptr)
            continue;

        const auto grid = pattern->kind == trapFxTripletRoll ? 160 : 60;
        auto tick = 1680 + pattern->hits[0].offsetTicks + replay.nextInt (-4, 5);
        // Pulls the hit toward the nearest grid line, but by 3 ticks at most, so some jitter can
        // remain. On the 60 grid, 1684 is 4 past 1680 and moves to 1681. On the 160 grid, 1680
        // lies halfway, rounds up to 1760 and moves only to 1683.
        tick += std::clamp ((int) std::lround ((double) tick / grid) * grid - tick, -3, 3);

        ASSERT_FALSE (fx.notes.empty());
        EXPECT_EQ (fx.notes[0].step * 240 + fx.notes[0].microOffset, tick) << "seed " << seed;
        EXPECT_EQ (fx.notes[0].velocity, std::clamp (pattern->hits[0].velocity, profile.hatVelocity.min, profile.hatVelocity.max));
        ++placed;
    }

    // Without this the test would pass even if each seed were skipped above.
    EXPECT_GT (placed, 0);
}

TEST (TrapHatFx, HeavyFiguresReplaceHatsOnlyWhenTheHatLaneIsWritable)
{
    int removedSomewhere = 0;

    for (std::uint32_t seed = 1; seed <= 60; ++seed)
    {
        auto project = makeTrapProject (3, 1, 2);
        auto& fx = requireTrack (project, LaneType::HatFX);
        auto& hat = requireTrack (project, LaneType::HiHat);
        hat.notes.clear();

        for (int step = 0; step < 32; step += 2)
            hat.notes.push_back (note (step, 42, 80));

        const auto before = hat.notes;
        // The copy must be taken before the first run, which writes into the project's own lanes.
        // Both runs then start from the same notes and the same seed.
        auto locked = project;
        RandomSource rng (seed);
        generateTrapHatFxLane (fx, hat, true, nullptr, nullptr, nullptr, nullptr, trapSubstyleProfile (3), 2.0f, { 0, 2 }, rng);

        RandomSource same (seed);
        auto& lockedFx = requireTrack (locked, LaneType::HatFX);
        auto& lockedHat = requireTrack (locked, LaneType::HiHat);
        generateTrapHatFxLane (lockedFx, lockedHat, false, nullptr, nullptr, nullptr, nullptr, trapSubstyleProfile (3), 2.0f, { 0, 2 }, same);

        EXPECT_EQ (lockedHat.notes, before);
        EXPECT_LE (fx.notes.size(), 2u * 72u);

        // At most one hi-hat goes per hit.
        EXPECT_LE (before.size() - hat.notes.size(), fx.notes.size());
        // Removal depends on a heavy figure being drawn, so seeds without any are accepted and
        // only the total over 60 seeds must be above zero.
        removedSomewhere += hat.notes.size() < before.size() ? 1 : 0;
    }

    EXPECT_GT (removedSomewhere, 0);
}

TEST (TrapHatFx, NoHiHatLaneMeansNoHatEffects)
{
    TrapEngine engine;
    auto project = makeTrapProject (3, 5, 2);
    engine.generate (project);
    auto& fx = requireTrack (project, LaneType::HatFX);
    fx.notes = notesAt ({ 1, 2 }, 44);
    const auto kept = fx.notes;

    // Erasing a track moves or destroys the others in the vector, so the reference fx must not be
    // used afterwards. That is why the notes were copied into kept and the lane is looked up again
    // at the end.
    project.tracks.erase (std::remove_if (project.tracks.begin(), project.tracks.end(), [] (const LaneTrack& t)
                                          { return t.type == LaneType::HiHat; }),
                          project.tracks.end());
    RandomSource rng (1);
    engine.generateHatFxLane (project, trapSubstyleProfile (3), { 0, 2 }, rng, { LaneType::HatFX });
    EXPECT_EQ (requireTrack (project, LaneType::HatFX).notes, kept);
}
