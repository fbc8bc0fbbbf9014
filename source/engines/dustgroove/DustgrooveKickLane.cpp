/*
 * Builds the kick lane from two layers: anchors taken once from a base template and repeated in
 * each bar, and a fresh figure per bar that fills the positions they leave free. The references
 * for a bar are condensed into a summary, which scales the chances and pulls velocities towards
 * what was heard. Each bar runs its anchors first, because they mark positions as taken before the
 * figure is read. Draws come from one shared source in a fixed sequence of template, chance,
 * possible step move, velocity and timing, so reordering them changes the pattern.
 */
#include "engines/dustgroove/DustgrooveCoreLanes.h"
#include "engines/dustgroove/DustgrooveTemplates.h"

#include <algorithm>
#include <cmath>

namespace dsg
{
    namespace
    {
        constexpr int kickFallbackNote = 36;

        // Keep factor of the optional hits by phrase role.
        float kickRoleKeep (int role) noexcept
        {
            switch (role)
            {
                case phraseStatement:
                    return 0.92f;
                case phraseVariation:
                    return 0.74f;
                case phraseSupport:
                    return 0.62f;
                case phraseEnding:
                    return 0.84f;
                // A role without its own case gets a middle value.
                default:
                    return 0.78f;
            }
        }

        // Chance factor of the support and pickup hits of a substyle.
        float kickSubstyleFactor (int id) noexcept
        {
            switch (id)
            {
                case 1:
                    return 0.92f;
                case 3:
                    return 1.1f;
                case 5:
                    return 1.15f;
                case 6:
                    return 0.84f;
                case 7:
                    return 0.72f;
                default:
                    return 1.0f;
            }
        }

        // Lets one formula serve the three kinds of hit: a scales the density term, while b and c
        // are added as they are.
        struct KindCoefficients
        {
            float a, b, c;
        };

        // Keeps steps 4 and 12 free of kicks in Classic. Both passes and the late pickup move ask
        // it, so a new way of placing hits has to ask it too.
        bool classicBlocked (bool classic, int position) noexcept
        {
            return classic && (position == 4 || position == 12);
        }
    } // namespace

    // Gathers one bar from the set inputs that have it. The result stays not valid when none does,
    // and callers test that before using the other fields.
    KickReferenceBarSummary summarizeKickReferenceBar (const StyleControls& styleControls, int bar)
    {
        KickReferenceBarSummary summary;
        const auto& set = styleControls.kickReferenceSet;

        if (! set.valid || set.inputs.empty())
            return summary;

        int used = 0, total = 0;
        std::array<int, 3> groupCount {}; // downbeat, middle, late
        std::array<float, 3> groupVelocity {};

        for (const auto& input : set.inputs)
        {
            if (! input.valid || input.bars.empty())
                continue;

            const auto n = std::max (1, input.barCount > 0 ? input.barCount : (int) input.bars.size());
            // The double modulo also wraps negative bars: with n = 4, bar -1 gives index 3. The
            // loop length may exceed the stored bars, in which case the input is skipped for this
            // bar and does not dilute the averages.
            const auto index = ((bar % n) + n) % n;

            if (index >= (int) input.bars.size())
                continue;

            // Counted before looking at the hits, so a stored but empty bar lowers the
            // frequencies.
            ++used;
            const auto& hits = input.bars[(size_t) index].hits;
            total += (int) hits.size();

            for (const auto& hit : hits)
            {
                const auto s = (size_t) std::clamp (hit.step, 0, 15);
                const auto w = (float) std::clamp (hit.velocity, 1, 127);
                summary.stepFrequency[s] += 1.0f;
                summary.stepVelocitySum[s] += w;
                summary.stepCount[s] += 1.0f;

                // Steps 0 and 8 form the downbeat group, 11 to 15 the late group and the rest the
                // middle. Each hit lands in exactly one group, so the three shares add up to 1.
                const auto group = (s == 0 || s == 8) ? 0 : (s >= 11 ? 2 : 1);
                ++groupCount[(size_t) group];
                groupVelocity[(size_t) group] += w;
            }
        }

        if (used == 0)
            return summary;

        summary.valid = true;

        // Turns counts into hits per contributing input: a step hit once in 2 of 3 inputs gets
        // 0.67. Repeated hits on one step can push it above 1. stepCount stays raw because it
        // divides the velocity sum.
        for (auto& frequency : summary.stepFrequency)
            frequency = frequency / (float) used;

        // Four hits per bar already reach the full density of 1.
        summary.density = clampf ((float) total / (float) used * 0.25f, 0.0f, 1.0f);

        if (total > 0)
        {
            summary.downbeatShare = (float) groupCount[0] / (float) total;
            summary.midShare = (float) groupCount[1] / (float) total;
            summary.lateShare = (float) groupCount[2] / (float) total;
        }

        // A group without hits returns 0, which the velocity blend reads as nothing to follow.
        auto meanOf = [&] (size_t group)
        { return groupCount[group] > 0 ? groupVelocity[group] / (float) groupCount[group] : 0.0f; };
        summary.downbeatVelocity = meanOf (0);
        summary.midVelocity = meanOf (1);
        summary.lateVelocity = meanOf (2);
        return summary;
    }

    // Pulls a drawn velocity towards the group mean and then towards the mean of the exact step.
    // With 100 drawn, a group mean of 110 gives 104, and a step mean of 120 then gives 110.4,
    // rounded to 110. Without a valid summary the velocity returns unchanged.
    int blendKickVelocity (const KickReferenceBarSummary& summary, int position, int kind, int velocity, const DustgrooveSubstyleProfile& profile)
    {
        if (! summary.valid)
            return velocity;

        auto x = (float) velocity;
        // The group follows the kind of hit, not its position, so an anchor on step 6 still leans
        // on the downbeat mean.
        const auto g = kind == kickHitAnchor ? summary.downbeatVelocity : (kind == kickHitSupport ? summary.midVelocity : summary.lateVelocity);

        if (g > 0.0f)
            x = x * 0.6f + g * 0.4f;

        const auto s = (size_t) std::clamp (position, 0, 15);

        if (summary.stepCount[s] > 0.0f)
            x = (summary.stepVelocitySum[s] / summary.stepCount[s]) * 0.4f + x * 0.6f;

        return std::clamp ((int) std::lround (x), profile.kickVelocity.min, profile.kickVelocity.max);
    }

    // Replaces the lane's notes. At least one bar is written even if the settings ask for none.
    void generateDustgrooveKickLane (LaneTrack& lane,
                                     const PatternProject& project,
                                     const DustgrooveSubstyleProfile& profile,
                                     const StyleControls& styleControls,
                                     const DustgroovePhrasePlan& phrasePlan,
                                     RandomSource& rng)
    {
        lane.notes.clear();

        const auto& settings = project.settings;
        const auto pitch = dustgrooveLaneNote (lane.type, kickFallbackNote);
        const auto velLo = profile.kickVelocity.min;
        const auto velHi = profile.kickVelocity.max;
        const auto spread = profile.kickMicroSpread;
        const auto bars = std::max (1, settings.bars);
        const auto id = profile.id;
        const auto classic = id == dustgrooveClassicId;

        const auto level = halfTimeLevel (project);
        const auto tempoFactor = level == 0 ? 1.0f : (level == 1 ? 0.8f : 0.64f);

        const auto& multipliers = styleControls.styleMultipliers;
        const auto energy = clampf (profile.kickDensity * settings.densityAmount * tempoFactor * clampf (multipliers[8], 0.45f, 1.6f), 0.0f, 1.0f);
        const auto optionalScale = clampf (multipliers[22], 0.6f, 1.5f);

        // The anchors of one base figure hold every bar together.
        const auto& base = chooseDustgrooveKickTemplate (id, energy, phraseStatement, rng);
        std::vector<int> anchors;

        for (int slot = 0; slot < kickTemplateSlots; ++slot)
            if (base.positions[(size_t) slot] >= 0 && base.kinds[(size_t) slot] == kickHitAnchor)
                anchors.push_back (base.positions[(size_t) slot]);

        // The range leans late: a spread of 10 allows -5 to 10.
        auto drawMicro = [&rng, spread]
        { return rng.nextInt (-(spread / 2), spread); };

        for (int b = 0; b < bars; ++b)
        {
            const auto k = stepsPerBar * b;
            const auto role = phraseRoleAt (phrasePlan, b);
            const auto ending = role == phraseEnding;
            const auto summary = summarizeKickReferenceBar (styleControls, b);
            const auto roleWeight = phraseRoleWeight (role);
            const auto keep = kickRoleKeep (role);
            // Chosen again for each bar by its role, while the base figure above was chosen as a
            // statement and stays the same throughout.
            const auto& figure = chooseDustgrooveKickTemplate (id, energy, role, rng);
            std::array<bool, 16> taken {};

            for (const auto position : anchors)
            {
                if (position < 0 || position > 15 || taken[(size_t) position] || classicBlocked (classic, position))
                    continue;

                // Taken before the chance test: a failed anchor still blocks its position.
                taken[(size_t) position] = true;

                // Anchors nearly always hold: a support bar gives 0.62 * 0.08 + 0.94 = 0.99, and
                // the strongest half-time level lowers that to 0.91.
                auto c = clampf (keep * 0.08f + 0.94f, 0.75f, 1.0f);

                if (level == 2)
                    c = clampf (c - 0.08f, 0.6f, 1.0f);

                // References can weaken an anchor but not below 0.6. A step they never hit, with
                // no downbeat share, scales the chance by 0.88.
                if (summary.valid)
                    c = clampf (c * clampf (summary.stepFrequency[(size_t) position] * 0.36f + 0.88f + summary.downbeatShare * 0.18f, 0.78f, 1.28f), 0.6f, 1.0f);

                if (! (rng.nextFloat() <= c))
                    continue;

                auto velocity = rng.nextInt (velLo, velHi);
                velocity = blendKickVelocity (summary, position, kickHitAnchor, velocity, profile);

                if (classic)
                    velocity = std::clamp (velocity + 2, velLo, velHi);

                auto micro = drawMicro();

                if (classic)
                    micro = std::clamp (micro, -4, 8);

                lane.notes.push_back (makeLaneNote (pitch, k + position, velocity, micro, false));
            }

            for (int slot = 0; slot < kickTemplateSlots; ++slot)
            {
                const auto position = figure.positions[(size_t) slot];
                const auto kind = figure.kinds[(size_t) slot];

                // Skips steps already claimed in the anchor pass, so the figure's own anchors
                // matter only where the base has none.
                if (position < 0 || position > 15 || taken[(size_t) position] || classicBlocked (classic, position))
                    continue;

                const auto anchor = kind == kickHitAnchor;
                const auto pickup = kind == kickHitPickup;
                const auto roleLift = profile.baseEnergy * roleWeight * 0.28f;

                // Base chance a * E * kickDensity + b + c by kind of hit.
                const auto co = anchor   ? KindCoefficients { 0.0f, 0.98f, -0.04f }
                                : pickup ? KindCoefficients { 0.38f, 0.24f, roleLift }
                                         : KindCoefficients { 0.45f, 0.42f, roleLift };
                // For an anchor a is 0, which fixes the chance at 0.94 whatever the density. A
                // support hit with energy 0.5 and kickDensity 0.8 starts at 0.18 + 0.42 = 0.6 plus
                // the role lift.
                auto x = clampf (co.a * energy * profile.kickDensity + co.b + co.c, 0.05f, 1.0f);

                if (! anchor)
                    x = clampf (kickSubstyleFactor (id) * x * keep * optionalScale, 0.05f, 1.0f);

                if (summary.valid)
                {
                    const auto frequency = summary.stepFrequency[(size_t) position];
                    const auto r = anchor   ? clampf (frequency * 0.38f + 0.88f + summary.downbeatShare * 0.18f, 0.78f, 1.28f)
                                   : pickup ? clampf (frequency * 0.28f + 0.86f + summary.lateShare * 0.24f, 0.72f, 1.3f)
                                            : clampf (frequency * 0.3f + 0.86f + summary.midShare * 0.18f, 0.72f, 1.24f);
                    x = x * r;
                }

                // Caps come after the reference factor, so references cannot push optional Classic
                // hits past them. A pickup on step 14 of a statement bar with x at 0.5 falls to
                // 0.2, then 0.144, then 0.072.
                if (classic && ! anchor)
                {
                    const auto cap = pickup ? (ending ? 0.34f : 0.2f) : (ending ? 0.52f : 0.44f);
                    x = std::min (x, cap);

                    if (role == phraseStatement)
                        x = clampf (x * 0.72f, 0.03f, 1.0f);

                    if (pickup && position >= 13 && ! ending)
                        x = clampf (x * 0.5f, 0.03f, 1.0f);
                }

                if (level != 0 && ! anchor)
                    x = clampf (x * (level == 2 ? 0.58f : 0.72f), 0.03f, 1.0f);

                // Added after the caps and the half-time cut, so ending pickups can rise above
                // both.
                if (ending && pickup)
                    x = clampf (x + (id == dustgrooveGoldId ? 0.16f : 0.08f), 0.05f, 1.0f);

                if (summary.valid && ending && position > 10)
                    x = clampf (x + summary.lateShare * 0.12f, 0.05f, 1.0f);

                if (rng.nextFloat() > x)
                    continue;

                auto step = k + position;

                // Half-time moves a hit on the middle of the bar to step 10, or less often 9. Base
                // anchors on step 8 are placed in the earlier pass and stay put.
                if (level != 0 && position == 8)
                    step = k + (rng.nextFloat() < 0.65f ? 10 : 9);

                // A late pickup moves one step on, but never onto a Classic backbeat (the draw is
                // made either way, so the draw order does not depend on it).
                if (ending && pickup && rng.nextFloat() < 0.4f && ! classicBlocked (classic, std::min (step + 1, k + 15) - k))
                    step = std::min (step + 1, k + 15);

                // Marks the template position only once the hit has passed. A failed slot leaves
                // it free, so a later slot on the same position gets its own chance, unlike a
                // failed anchor.
                taken[(size_t) position] = true;

                auto velocity = rng.nextInt (velLo, velHi);
                velocity = blendKickVelocity (summary, position, kind, velocity, profile);

                if (classic && ! pickup)
                    velocity = std::clamp (velocity + 2, velLo, velHi);

                auto micro = drawMicro();

                // Anchors keep the tighter timing window, while the other hits may drift further
                // both ways.
                if (classic)
                    micro = anchor ? std::clamp (micro, -4, 8) : std::clamp (micro, -8, 14);

                // A moved hit can land on a step that an earlier slot already holds; one note stays.
                lane.notes.push_back (makeLaneNote (pitch, step, velocity, micro, false));
            }
        }
    }
} // namespace dsg
