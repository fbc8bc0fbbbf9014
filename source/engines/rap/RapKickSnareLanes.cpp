/*
 * Generates the kick and snare lanes for a rap substyle. The kick tries each entry of a
 * per-substyle step table against a chance shaped by density, bar role and reference statistics,
 * then may add a ghost and a closing hit. The snare places fixed backbeats chosen by half-time
 * level and adds ghosts by chance. Both rebuild their lane from empty and take their draws from
 * the given RandomSource in a fixed order, so reordering the steps changes the pattern.
 */
#include "engines/rap/RapEngine.h"

#include <algorithm>

namespace dsg
{
    namespace
    {
        constexpr int kickFallbackNote = 36;
        constexpr int snareFallbackNote = 38;

        float kickFactor (int halfTimeLevel) noexcept
        {
            return halfTimeLevel == 0 ? 1.0f : (halfTimeLevel == 1 ? 0.8f : 0.68f);
        }
    } // namespace

    // Returns a reference to a function-local static, so callers may keep it without copying.
    // Entry order matters as well as content, because each entry consumes draws in turn. Entries
    // marked true are anchors, which generateRapKickLane shields from the density and half-time
    // scaling.
    const std::vector<RapKickStep>& rapKickStepTable (int id)
    {
        // clang-format off
        static const std::vector<RapKickStep> eastCoast { { 0, 1.0f, true }, { 3, 0.36f }, { 6, 0.58f }, { 8, 0.74f, true }, { 10, 0.66f }, { 14, 0.42f }, { 15, 0.26f } };
        static const std::vector<RapKickStep> westCoast { { 0, 1.0f, true }, { 5, 0.52f }, { 7, 0.34f }, { 8, 0.86f, true }, { 10, 0.56f }, { 13, 0.5f }, { 15, 0.38f } };
        static const std::vector<RapKickStep> dirtySouth { { 0, 1.0f, true }, { 3, 0.42f }, { 6, 0.54f }, { 8, 0.86f, true }, { 10, 0.64f }, { 11, 0.4f }, { 14, 0.58f }, { 15, 0.46f } };
        static const std::vector<RapKickStep> german { { 0, 1.0f, true }, { 3, 0.3f }, { 6, 0.46f }, { 8, 0.78f, true }, { 10, 0.58f }, { 14, 0.44f }, { 15, 0.26f } };
        static const std::vector<RapKickStep> russian { { 0, 1.0f, true }, { 6, 0.52f }, { 8, 0.88f, true }, { 10, 0.54f }, { 14, 0.48f } };
        // Steps 2, 6 and 15 follow step 14, so the notes of a bar are not pushed in time order.
        // Sorting the entries would hand the draws to different steps.
        static const std::vector<RapKickStep> hardcore { { 0, 1.0f, true }, { 4, 0.68f }, { 8, 0.94f, true }, { 10, 0.66f }, { 12, 0.62f }, { 14, 0.58f }, { 2, 0.44f }, { 6, 0.4f }, { 15, 0.36f } };
        static const std::vector<RapKickStep> other { { 0, 1.0f, true }, { 6, 0.56f }, { 8, 0.9f, true }, { 10, 0.58f }, { 14, 0.5f }, { 3, 0.32f }, { 7, 0.28f }, { 15, 0.34f } };
        // clang-format on

        switch (id)
        {
            case 0:
                return eastCoast;
            case 1:
            case 5:
                return westCoast;
            case 2:
                return dirtySouth;
            case 3:
                return german;
            case 4:
                return russian;
            case 7:
                return hardcore;
            default:
                return other;
        }
    }

    // Bounds for the snare's random micro-offset. Only ids 3 and 7 reach below zero.
    RapTickWindow rapSnareMicroWindow (int id) noexcept
    {
        switch (id)
        {
            case 0:
                return { 3, 11 };
            case 1:
                return { 6, 18 };
            case 2:
                return { 4, 14 };
            case 3:
                return { -1, 5 };
            case 4:
                return { 0, 10 };
            case 5:
                return { 4, 14 };
            case 7:
                return { -2, 6 };
            default:
                return { 0, 8 };
        }
    }

    void generateRapKickLane (LaneTrack& track,
                              const PatternProject& project,
                              const RapSubstyleProfile& record,
                              const StyleControls& controls,
                              const BarRolePlan& plan,
                              RandomSource& rng)
    {
        track.notes.clear();

        const auto pitch = laneDefaultNote (track.type, kickFallbackNote);
        const auto bars = std::max (1, project.settings.bars);
        const auto shape = rapLaneShapeProfile (record.id);
        const auto level = rapHalfTimeLevel (project);
        const auto density = rapClamp (project.settings.densityAmount, 0.0f, 1.0f);

        const auto k = rapClamp (rapRangeAt (shape.kickDensityMin, shape.kickDensityMax, density) * kickFactor (level), 0.1f, 1.0f);
        // Maps k from 0.1..1.0 onto 0.592..1.24, so a low density thins the optional hits without
        // silencing them. A k of 0.5 gives 0.88.
        const auto base = k * 0.72f + 0.52f;
        const auto g = rapClamp (controls.styleMultipliers[22], 0.65f, 1.45f); // support accent
        const auto& table = rapKickStepTable (record.id);

        for (int b = 0; b < bars; ++b)
        {
            const auto role = barRoleAt (plan, b);
            const auto v = rapRoleBonus (role);
            const auto r = rapReferenceBarProfile (project, b);

            for (const auto& entry : table)
            {
                auto w = entry.probability;

                // Anchors keep their table chance here. For a table chance of 0.58 with base 0.88,
                // no role bonus and g at 1, the result is about 0.51.
                if (! entry.anchor)
                    w = rapClamp (w * (v * 0.16f + base) * g, 0.06f, 0.94f);

                if (r.valid)
                {
                    const auto z = r.stepRate[(size_t) entry.step];

                    if (entry.anchor)
                    {
                        // A reference can weaken even the downbeat. With zero rates the factor is
                        // 0.88, and a sparse base bar lowers it again to about 0.79.
                        w *= rapClamp (z * 0.42f + 0.88f + r.downbeatShare * 0.18f, 0.78f, 1.28f);

                        if (r.density < 0.28f && role == baseBar)
                            w *= 0.9f;
                    }
                    else
                    {
                        // Only the last two steps of the bar respond to how much the reference
                        // plays at its end.
                        const auto late = entry.step >= 14 ? r.endShare * 0.18f : 0.0f;
                        w *= rapClamp (z * 0.4f + 0.84f + r.middleShare * 0.22f + late, 0.72f, 1.34f);
                    }
                }

                // Half-time reduces optional hits a second time, since kickFactor is already part
                // of k. Anchors are left alone, so the main pulse survives.
                if (! entry.anchor && level > 0)
                    w = rapClamp (w * (level == 1 ? 0.84f : 0.7f), 0.05f, 0.9f);

                // An entry plays when the draw is not above its chance; one that does not play draws
                // no velocity.
                if (rng.nextFloat() > w)
                    continue;

                int velocity;

                if (entry.anchor)
                {
                    velocity = rapClampInt (74 + rng.nextInt (0, 30), record.kickVelocityMin, record.kickVelocityMax);
                }
                else
                {
                    const auto x = 45 + rng.nextInt (0, 37);
                    // Optional hits may sit up to 10 below the record's minimum. With a range of
                    // 80..110, an x of 50 becomes 70.
                    velocity = x > record.kickVelocityMax ? record.kickVelocityMax : std::max (x, record.kickVelocityMin - 10);
                }

                track.notes.push_back (makeNote (pitch, b * stepsPerBar + entry.step, 1, velocity, 0, false));
            }

            const auto ghostChance = rapClamp (rapRangeAt (shape.kickGhostChanceMin, shape.kickGhostChanceMax, density) * g, 0.02f, 0.3f);

            // This ghost is drawn apart from the table. Tables that list step 7 can therefore
            // yield two notes on that step.
            if (rng.chance (ghostChance))
            {
                // The table for id 2 has no entry on step 12, so the ghost fills a free place
                // there.
                const auto position = record.id == 2 ? 12 : 7;
                track.notes.push_back (makeNote (pitch, b * stepsPerBar + position, 1, 28 + rng.nextInt (0, 30), 0, true));
            }

            // The role is tested first, so other bars spend no draw on the closing hit.
            if (role == endingBar && rng.chance (record.id == 3 ? 0.18f : 0.32f))
            {
                const auto velocity = std::max (record.kickVelocityMin - 8, 45 + rng.nextInt (0, 37));
                track.notes.push_back (makeNote (pitch, b * stepsPerBar + 15, 1, velocity, 0, true));
            }
        }
    }

    // Builds each bar as backbeats first and ghosts second. There is no reference profile here, so
    // density, role, half-time level and the record alone steer the result.
    void generateRapSnareLane (LaneTrack& track, const PatternProject& project, const RapSubstyleProfile& record, const BarRolePlan& plan, RandomSource& rng)
    {
        track.notes.clear();

        const auto pitch = laneDefaultNote (track.type, snareFallbackNote);
        const auto bars = std::max (1, project.settings.bars);
        const auto window = rapSnareMicroWindow (record.id);
        const auto shape = rapLaneShapeProfile (record.id);
        const auto level = rapHalfTimeLevel (project);
        const auto density = rapClamp (project.settings.densityAmount, 0.0f, 1.0f);

        // Velocity first, then the micro-offset, for every note.
        auto addBackbeat = [&] (int step)
        {
            // The velocity needs its own statement because C++ does not fix the order in which
            // call arguments are evaluated. Two draws inside one call could swap between
            // compilers.
            const auto velocity = rng.nextInt (record.snareVelocityMin, record.snareVelocityMax);
            track.notes.push_back (makeNote (pitch, step, 1, velocity, rng.nextInt (window.lo, window.hi), false));
        };

        auto addGhost = [&] (int step)
        {
            const auto velocity = rng.nextInt (record.ghostVelocityMin, record.ghostVelocityMax);
            // Ghosts use half the window but at least 1, so they never get a zero or negative
            // offset. A draw of 6 gives 3, and a draw of -2 gives 1.
            track.notes.push_back (makeNote (pitch, step, 1, velocity, std::max (1, rng.nextInt (window.lo, window.hi) / 2), true));
        };

        for (int b = 0; b < bars; ++b)
        {
            const auto role = barRoleAt (plan, b);
            const auto s = b * stepsPerBar;

            if (level == 0)
            {
                addBackbeat (s + 4);
                addBackbeat (s + 12);
            }
            else
            {
                // Half-time replaces the two backbeats with a single one in the middle of the bar.
                addBackbeat (s + 8);

                if (level == 2 && role == endingBar && rng.chance (0.3f))
                {
                    // The extra hit is 8 softer but not below the minimum. With a minimum of 90, a
                    // draw of 95 becomes 87 and is raised to 90.
                    const auto velocity = std::max (rng.nextInt (record.snareVelocityMin, record.snareVelocityMax) - 8, record.snareVelocityMin);
                    track.notes.push_back (makeNote (pitch, s + 15, 1, velocity, rng.nextInt (window.lo, window.hi) / 2, false));
                }
            }

            auto g = rapRangeAt (shape.snareGhostDensityMin, shape.snareGhostDensityMax, density) * record.ghostSnareAmount;

            if (role == variationBar)
                g += 0.04f;
            else if (role == endingBar)
                g += 0.06f;

            // The role bonus is added before these factors, so it shrinks with them. A g of 0.15
            // in a variation bar becomes 0.19, then about 0.137 in half-time, and about 0.085 for
            // id 3.
            if (level > 0)
                g *= 0.72f;

            if (record.id == 3)
                g *= 0.62f;

            if (level == 0)
            {
                if (rng.chance (rapClamp (g, 0.02f, 0.32f)))
                    addGhost (s + 3);

                // A separate draw with a slightly lower chance, so a bar may hold neither ghost,
                // one or both.
                if (rng.chance (rapClamp (g - 0.01f, 0.01f, 0.28f)))
                    addGhost (s + 11);
            }
            else if (rng.chance (rapClamp (g, 0.01f, 0.24f)))
            {
                // Leads into the half-time backbeat on step 8.
                addGhost (s + 7);
            }
        }
    }
} // namespace dsg
