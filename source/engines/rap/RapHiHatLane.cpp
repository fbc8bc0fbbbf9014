/*
 * Fills a hi-hat lane by walking every step of every bar and giving it a play chance. Values that
 * hold for the whole pattern come from the substyle record, density and half-time level. Each bar
 * then adds its role and, when a valid reference profile exists, the factors from shapeBar. Even
 * steps form a dense pulse and odd steps are sparse fills. All draws come from one RandomSource in
 * step order, so adding, dropping or moving a draw changes the notes after it.
 */
#include "engines/rap/RapEngine.h"

#include <algorithm>

namespace dsg
{
    namespace
    {
        constexpr int hatFallbackNote = 42;
        constexpr int softHatFloor = 30;

        // Every level other than 0 and 1 takes the strongest thinning, 0.62.
        float hatFactor (int halfTimeLevel) noexcept
        {
            return halfTimeLevel == 0 ? 1.0f : (halfTimeLevel == 1 ? 0.78f : 0.62f);
        }

        // The base chance of an off-16th hat by substyle id.
        float offSixteenthBase (int id) noexcept
        {
            switch (id)
            {
                case 0:
                    return 0.12f;
                case 1:
                    return 0.18f;
                case 2:
                    return 0.22f;
                case 3:
                    return 0.10f;
                case 4:
                    return 0.18f;
                case 5:
                    return 0.28f;
                case 7:
                    return 0.16f;
                default:
                    return 0.22f;
            }
        }

        // Factors of one bar drawn from the reference summary (all neutral without one).
        struct HatBarShape
        {
            float offbeat = 1.0f; // M
            float thirtySecond = 1.0f; // F
            float emptiness = 1.0f; // E
            float balance = 1.0f; // L
        };

        HatBarShape shapeBar (const RapHatReferenceBarProfile& r, int bar, int role)
        {
            HatBarShape s;

            if (! r.valid)
            {
                s.balance = role == endingBar ? 1.04f : 1.0f;
                return s;
            }

            const auto oddBar = bar % 2 == 1;
            // More than eight notes per bar also lifts the odd steps. A share of 0.5 with 10 notes
            // gives 0.23 + 0.88 + 0.04 = 1.15.
            s.offbeat = rapClamp (r.offbeatShare * 0.46f + 0.88f + std::max (r.notesPerBar - 8.0f, 0.0f) * 0.02f, 0.8f, 1.28f);
            s.thirtySecond = rapClamp (r.thirtySecondShare * 0.36f + 0.9f + r.emptyEighthShare * 0.22f, 0.82f, 1.24f);
            // Busy references pull this down. A share of 0.5 with 12 notes gives 0.17 + 0.86 -
            // 0.05 = 0.98.
            s.emptiness = rapClamp (r.emptyEighthShare * 0.34f + 0.86f - std::max (r.notesPerBar - 10.0f, 0.0f) * 0.025f, 0.72f, 1.16f);

            auto o = 1.0f;

            // Bars count from zero, and the opposite signs for odd and even bars keep neighbours
            // from sounding alike. An odd variation bar with shares 0.4 and 0.5 ends at 0.98 -
            // 0.05 + 0.05 = 0.98, an even one at 1.11.
            if (r.offbeatShare > 0.34f)
                o = oddBar ? 0.98f : 1.04f;

            if (r.emptyEighthShare > 0.48f)
                o += oddBar ? -0.05f : 0.02f;

            if (role == variationBar)
                o += r.offbeatShare > 0.3f ? 0.05f : 0.02f;
            else if (role == endingBar)
                o += r.notesPerBar > 8.5f ? 0.05f : 0.02f;
            else if (role == baseBar && r.emptyEighthShare > 0.52f)
                o -= 0.04f;

            s.balance = rapClamp (o, 0.86f, 1.16f);
            return s;
        }
    } // namespace

    void generateRapHiHatLane (LaneTrack& track,
                               const PatternProject& project,
                               const RapSubstyleProfile& record,
                               const StyleControls& controls,
                               const BarRolePlan& plan,
                               RandomSource& rng)
    {
        track.notes.clear();

        const auto pitch = laneDefaultNote (track.type, hatFallbackNote);
        // A bar count of zero or less still produces one bar.
        const auto bars = std::max (1, project.settings.bars);
        const auto shape = rapLaneShapeProfile (record.id);
        const auto level = rapHalfTimeLevel (project);
        const auto density = rapClamp (project.settings.densityAmount, 0.0f, 1.0f);

        // The half-time factor is applied before the clamp, so a thinned lane keeps a density of
        // at least 0.08.
        const auto h = rapClamp (rapRangeAt (shape.hatDensityMin, shape.hatDensityMax, density) * hatFactor (level), 0.08f, 1.0f);
        const auto t = offSixteenthBase (record.id);
        const auto g = rapClamp (controls.styleMultipliers[22], 0.65f, 1.45f); // support accent
        const auto j = rapClamp (controls.styleMultipliers[2], 0.6f, 1.4f); // open-hat density
        const auto evenBase = level == 0 ? 0.78f : 0.68f;
        const auto vMin = record.hatVelocityMin;
        const auto vMax = record.hatVelocityMax;

        for (int m = 0; m < bars; ++m)
        {
            const auto role = barRoleAt (plan, m);
            const auto r = rapHatReferenceBarProfile (controls, m);
            const auto s = shapeBar (r, m, role);

            const auto u = (s.thirtySecond - 1.0f) * 0.25f + 0.94f;
            const auto w = (s.thirtySecond - 1.0f) * 0.45f + 0.92f;
            const auto e = s.emptiness * 0.86f;
            // Chance of an odd step before any reference. Id 0 with h at 0.5, no role bonus and
            // neutral multipliers gives 0.12 * 0.5 = 0.06.
            const auto y = (rapRoleBonus (role) * 0.1f + t * h) * g * j;

            for (int i = 0; i < stepsPerBar; ++i)
            {
                // Both steps of an eighth share one rate, so steps 6 and 7 read index 3.
                const auto z = r.eighthRate[(size_t) (i / 2)];
                const auto odd = i % 2 == 1;
                float p;

                if (! odd)
                {
                    // With h at 0.5, level 0 and j at 1 this is 0.11 + 0.78 = 0.89.
                    auto x = (h * 0.22f + evenBase) * (j * 0.08f + 0.92f);

                    if (r.valid)
                        x *= rapClamp (z * 0.18f + 0.9f, 0.82f, 1.18f) * rapClamp (u, 0.86f, 1.08f) * s.balance;

                    p = rapClamp (x, 0.5f, 0.995f);
                }
                else
                {
                    auto x = y;

                    if (r.valid)
                    {
                        x *= rapClamp (z * 0.26f + 0.88f, 0.76f, 1.22f) * s.offbeat * rapClamp (w, 0.82f, 1.14f) * s.balance;

                        // Thins odd steps further where the reference leaves the eighth mostly
                        // empty. The factor stays below 1, since e is at most 1.16 * 0.86.
                        if (r.emptyEighthShare > 0.5f && z < 0.2f)
                            x *= rapClamp (e, 0.66f, 1.0f);
                    }

                    p = rapClamp (x, 0.02f, 0.68f);
                }

                // A step that does not play draws nothing more.
                if (! rng.chance (p))
                    continue;

                auto v = rng.nextInt (vMin, vMax);

                if (i % 4 == 0)
                    v = std::min (v + 6, vMax);

                // Step 12 of an ending bar collects both accents, up to 10 in total, still capped
                // at vMax.
                if (role == endingBar && i >= 12)
                    v = std::min (v + 4, vMax);

                auto ghost = false;

                // Even steps stop at the first test and use up no draw here.
                if (odd && rng.chance (0.24f))
                {
                    ghost = true;
                    // A ghost is never louder than the velocity already drawn, but it may fall
                    // below vMin.
                    v = std::min (softHatFloor + rng.nextInt (0, 24), v);
                }

                track.notes.push_back (makeNote (pitch, m * stepsPerBar + i, 1, v, 0, ghost));
            }
        }
    }
} // namespace dsg
