/*
 * Writes the hat notes of a pattern bar by bar, testing each template hit against a chance built
 * from density, phrase role, bar context and reference material. For each bar the generator picks
 * a template, then asks for a profile that averages the matching bars of the reference inputs and
 * turns it into factors for chance, velocity and timing. Those factors stay neutral when no
 * reference bar matches. Substyle rules run after the general factors and can narrow or replace
 * the chance. One shared random source feeds every decision, so adding, dropping or reordering a
 * draw shifts the draws that follow.
 */
#include "engines/dustgroove/DustgrooveCoreLanes.h"
#include "engines/dustgroove/DustgrooveEngine.h"
#include "engines/dustgroove/DustgrooveTemplates.h"

#include <algorithm>
#include <cmath>

namespace dsg
{
    namespace
    {
        constexpr int eighthSlots = 8;
        constexpr int hatFallbackNote = 42;

        // Running sums of the hat references for one bar.
        struct HatBarSums
        {
            // Counts the reference bars added, even those without notes, and is the divisor for
            // the averages. It is raised once per input that has the bar.
            int bars = 0;
            float total = 0.0f;
            float onBeatWeight = 0.0f, offBeatWeight = 0.0f, offGridWeight = 0.0f;
            float onBeatVelocitySum = 0.0f, offBeatVelocitySum = 0.0f;
            int onBeatCount = 0, offBeatCount = 0;
            int emptySlots = 0;
            // Density holds weights, while hits counts only notes that carry a velocity. The two
            // drift apart as soon as the single reference is added, so neither can stand in for
            // the other.
            std::array<float, eighthSlots> density {};
            std::array<float, eighthSlots> velocitySum {};
            std::array<float, eighthSlots> hits {};
        };

        // The bar of an input that serves pattern bar b, or nullptr when the input has no such bar.
        const HatReferenceBar* referenceBarFor (const HatReferenceInput& input, int bar)
        {
            // A declared barCount sets the loop length even if fewer bars are stored. With 2
            // stored bars and barCount 4, pattern bar 5 maps to index 1, while bar 6 maps to index
            // 2 and yields nullptr. The bar number must not be negative, because % keeps its sign.
            const auto n = (int) input.bars.size();
            const auto c = std::max (1, input.barCount >= 1 ? input.barCount : n);
            const auto index = bar % c;
            return index < n ? &input.bars[(size_t) index] : nullptr;
        }

        void addReferenceSetBar (HatBarSums& sums, const HatReferenceBar& bar)
        {
            std::array<bool, eighthSlots> marked {};

            for (const auto& note : bar.notes)
            {
                // One 32nd is 120 ticks. Tick 700 gives 5.83, rounded to 32nd 6, then 16th 3 and
                // eighth 1. A note rounding up to 32 is held at 31, so it stays in the last eighth
                // instead of running past the arrays.
                const auto s32 = (int) std::clamp (std::lround ((float) note.tick / 120.0f), 0L, 31L);
                const auto s16 = std::min (s32 / 2, 15);
                const auto e8 = std::min (s16 / 2, 7);
                const auto v = (float) std::clamp (note.velocity, 1, 127);

                sums.total += 1.0f;
                sums.density[(size_t) e8] += 1.0f;
                sums.velocitySum[(size_t) e8] += v;
                sums.hits[(size_t) e8] += 1.0f;
                marked[(size_t) e8] = true;

                // Beat class comes from the 16th, after the 32nd has been halved. A note on 32nd 1
                // therefore still counts as on-beat, and the odd-32nd test below counts it as
                // off-grid too, so the shares overlap.
                if (s16 % 4 == 0)
                {
                    sums.onBeatWeight += 1.0f;
                    sums.onBeatVelocitySum += v;
                    ++sums.onBeatCount;
                }
                else
                {
                    sums.offBeatWeight += 1.0f;
                    sums.offBeatVelocitySum += v;
                    ++sums.offBeatCount;
                }

                if (s32 % 4 == 1 || s32 % 4 == 3)
                    sums.offGridWeight += 1.0f;
            }

            // Emptiness is judged inside each bar before summing. An eighth that is silent in one
            // input and played in another still adds one empty slot.
            sums.emptySlots += (int) std::count (marked.begin(), marked.end(), false);
            ++sums.bars;
        }

        // The single reference counts its structural steps and off-grid slots with fixed weights and
        // carries no velocities.
        void addSingleReferenceBar (HatBarSums& sums, const HatReferenceBar& bar)
        {
            std::array<bool, eighthSlots> marked {};

            for (const auto s : bar.gridSteps)
            {
                const auto e8 = std::clamp (s / 2, 0, 7);
                // A structural step adds 0.8 to the total but only 0.5 to the off-beat weight, so
                // on-beat and off-beat shares need not add up to 1 once this reference takes part.
                sums.total += 0.8f;
                sums.density[(size_t) e8] += 0.8f;
                marked[(size_t) e8] = true;

                if (s % 4 == 0)
                    sums.onBeatWeight += 0.8f;
                else
                    sums.offBeatWeight += 0.5f;
            }

            for (const auto s : bar.offGridSlots)
            {
                sums.total += 0.65f;
                sums.offBeatWeight += 0.65f;
                // Off-grid slots are counted in 32nds, unlike the 16th steps above, hence the two
                // halvings: slot 5 becomes 16th 2 and then eighth 1.
                const auto e8 = std::clamp (std::clamp (s / 2, 0, 15) / 2, 0, 7);
                sums.density[(size_t) e8] += 0.55f;
                marked[(size_t) e8] = true;

                if (s % 4 == 1 || s % 4 == 3)
                    sums.offGridWeight += 0.55f;
            }

            sums.emptySlots += (int) std::count (marked.begin(), marked.end(), false);
            ++sums.bars;
        }

        // Substyle factor of the hat keep chance.
        float hatSubstyleFactor (int id) noexcept
        {
            switch (id)
            {
                case 2:
                    return 1.08f;
                case 3:
                    return 0.9f;
                case 5:
                    return 1.1f;
                case 6:
                    return 0.8f;
                case 7:
                    return 0.82f;
                // An id without its own case leaves the chance as it is.
                default:
                    return 1.0f;
            }
        }

        bool isEighthOffbeat (int position) noexcept
        {
            return position == 2 || position == 6 || position == 10 || position == 14;
        }
    } // namespace

    // Pools the bar of each usable set input and of the single reference into one set of sums,
    // then divides by the number of bars found. A reference with fewer stored bars than its loop
    // length simply drops out for the missing ones.
    DustgrooveHatBarProfile dustgrooveHatBarProfile (const StyleControls& styleControls, int bar)
    {
        HatBarSums sums;

        if (styleControls.hatReferenceSet.valid)
            for (const auto& input : styleControls.hatReferenceSet.inputs)
                if (input.valid && ! input.bars.empty())
                    if (const auto* referenceBar = referenceBarFor (input, bar))
                        addReferenceSetBar (sums, *referenceBar);

        const auto& single = styleControls.hatReference;

        if (single.valid && ! single.bars.empty())
            if (const auto* referenceBar = referenceBarFor (single, bar))
                addSingleReferenceBar (sums, *referenceBar);

        DustgrooveHatBarProfile profile;

        if (sums.bars == 0)
            return profile;

        const auto b = (float) sums.bars;
        profile.valid = true;

        for (size_t k = 0; k < (size_t) eighthSlots; ++k)
        {
            profile.eighthDensity[k] = sums.density[k] / b;
            // Zero means that no velocity was seen. The generator relies on this and skips the
            // blend instead of pulling notes towards silence.
            profile.eighthVelocity[k] = sums.hits[k] > 0.0f ? sums.velocitySum[k] / sums.hits[k] : 0.0f;
            // Left as a raw count, unlike the density, since the generator only tests whether it
            // is above zero.
            profile.eighthHits[k] = sums.hits[k];
        }

        profile.hitsPerBar = sums.total / b;

        if (sums.total > 0.0f)
        {
            profile.onBeatShare = sums.onBeatWeight / sums.total;
            profile.offBeatShare = sums.offBeatWeight / sums.total;
            profile.offGridShare = sums.offGridWeight / sums.total;
        }

        // Each bar has 8 eighth slots, so 6 empty slots over 2 bars give 6 / 16 = 0.375.
        profile.emptyEighthShare = (float) sums.emptySlots / (8.0f * b);
        profile.onBeatVelocity = sums.onBeatCount > 0 ? sums.onBeatVelocitySum / (float) sums.onBeatCount : 0.0f;
        profile.offBeatVelocity = sums.offBeatCount > 0 ? sums.offBeatVelocitySum / (float) sums.offBeatCount : 0.0f;
        return profile;
    }

    // Replaces the lane's notes. A hit passes in turn through the sparse filter, a possible ending
    // move, the chance, the velocity and the timing offset. A rejected hit uses no draws for the
    // later stages.
    void generateDustgrooveHatLane (LaneTrack& lane,
                                    const PatternProject& project,
                                    const DustgrooveSubstyleProfile& profile,
                                    const StyleControls& styleControls,
                                    const DustgroovePhrasePlan& phrasePlan,
                                    const std::vector<DustgrooveBarContext>& barContexts,
                                    RandomSource& rng)
    {
        lane.notes.clear();

        const auto& settings = project.settings;
        const auto pitch = dustgrooveLaneNote (lane.type, hatFallbackNote);
        const auto bars = std::max (1, settings.bars);
        const auto id = profile.id;
        const auto classic = id == dustgrooveClassicId;
        const auto lofi = id == dustgrooveLofiRapId;
        const auto jazzy = id == dustgrooveJazzyId;

        const auto level = halfTimeLevel (project);
        const auto halfTimeFactor = level == 0 ? 1.0f : (level == 1 ? 0.78f : 0.62f);

        const auto& multipliers = styleControls.styleMultipliers;
        const auto density = clampf (profile.hatLaneDensity * settings.densityAmount * halfTimeFactor * clampf (multipliers[0], 0.5f, 1.5f), 0.0f, 1.0f);
        const auto a1 = density * 0.52f + 0.24f;
        const auto a2 = clampf (multipliers[22], 0.6f, 1.5f) * 0.1f + 0.9f;
        const auto a3 = density * 0.2f + 0.72f;
        const auto a4 = density * 0.22f + 0.04f;
        // Integer halving makes the jitter symmetric: a spread of 9 allows offsets from -4 to 4
        // before scaling.
        const auto half = profile.hatMicroSpread / 2;
        const auto velMin = profile.hatVelocity.min;
        const auto velMax = profile.hatVelocity.max;

        for (int b = 0; b < bars; ++b)
        {
            const auto role = phraseRoleAt (phrasePlan, b);
            const auto ending = role == phraseEnding;
            const auto& t = chooseDustgrooveHatTemplate (id, settings.densityAmount, role, rng);
            const auto r = dustgrooveHatBarProfile (styleControls, b);

            // Reference factors: on-beat (h), off-beat (v), grid looseness (g) and the bar lift (lift).
            float h = 1.0f, v = 1.0f, g = 1.0f, lift = 1.0f;

            if (r.valid)
            {
                // On-beat share lifts quarter hits, and emptiness above one half lowers them. A
                // share of 0.5 with 0.25 empty gives 0.21 + 0.88 = 1.09.
                h = clampf (r.onBeatShare * 0.42f + 0.88f - std::max (r.emptyEighthShare - 0.5f, 0.0f) * 0.12f, 0.78f, 1.24f);
                // Only hits beyond 8 per bar add to the off-beat factor; 12 hits with an off-beat
                // share of 0.5 give 0.072 + 0.17 + 0.86 = 1.102.
                v = clampf (std::max (r.hitsPerBar - 8.0f, 0.0f) * 0.018f + (r.offBeatShare * 0.34f + 0.86f), 0.76f, 1.22f);
                g = clampf (r.offGridShare * 0.34f + 0.88f + r.emptyEighthShare * 0.26f, 0.8f, 1.22f);

                // Bars count from 0, so the first bar of each pair gets the higher lift and the
                // second the lower one, which makes references alternate in strength over two
                // bars.
                const auto evenBar = b % 2 == 0;
                auto f = 1.0f;

                if (r.onBeatShare > 0.34f)
                    f = evenBar ? 1.04f : 0.98f;

                if (r.emptyEighthShare > 0.48f)
                    f = evenBar ? f + 0.02f : f - 0.05f;

                if (role == phraseVariation)
                    f = r.offBeatShare > 0.5f ? f + 0.04f : f + 0.02f;
                else if (ending)
                    f = r.hitsPerBar > 8.0f ? f + 0.05f : f + 0.02f;
                else if (role == phraseStatement && r.emptyEighthShare > 0.54f)
                    f -= 0.04f;

                lift = clampf (f, 0.86f, 1.16f);
            }

            const auto roleWeight = phraseRoleWeight (role);
            const auto energyLift = roleWeight * profile.baseEnergy;

            const auto* c = barContextAt (barContexts, b);
            // The fallbacks describe a middling bar. Without a context, cF becomes 0.5 * 0.9 +
            // 0.55 = 1 and the velocity factor is 1 as well, so neither changes the hit.
            const auto hatDensity = c != nullptr ? c->hatDensity : 0.5f;
            const auto drive = c != nullptr ? c->hatDrive : 0.35f;
            const auto accent = c != nullptr ? c->hatAccent : 0.3f;
            const auto sparse = c != nullptr && c->sparse;
            // With a context the push is at least 2 and grows to about 12. A swingFeel of 0.7
            // gives 0.714 * 10 + 2, cut to 9.
            const auto swingPush = c != nullptr ? (int) (clampf ((c->swingFeel - 0.45f) / 0.35f, 0.0f, 1.0f) * 10.0f + 2.0f) : 0;

            const auto dF = clampf (energyLift * 0.2f + a1, 0.14f, 1.0f);
            const auto cF = clampf (hatDensity * 0.9f + 0.55f, 0.3f, 1.32f);
            const auto velocityFactor = (accent - 0.3f) * 0.26f + 1.0f;
            const auto timingFactor = clampf ((r.valid ? g : 1.0f) * (drive * 0.9f + 0.65f), 0.4f, 1.5f);
            const auto gapFactor = (g - 1.0f) * 0.35f + 0.82f;

            for (int i = 0; i < 16; ++i)
            {
                if (t.hits[(size_t) i] != 1)
                    continue;

                const auto oddI = i % 2 == 1;

                // Sparse bars keep their quarters as candidates, drop odd steps outright and let
                // the remaining eighths through about one time in three. The survivors still face
                // the normal chance below.
                if (sparse && i % 4 != 0)
                {
                    if (oddI)
                        continue;

                    if (rng.nextFloat() < 0.66f)
                        continue;
                }

                // From here i remains the template step, used for its velocity and density, while
                // position is where the note sounds. Beat accents and swing follow position, so a
                // moved hit takes on the character of its new place.
                auto position = i;

                if (ending && t.endingSteps[(size_t) i] >= 0)
                {
                    const auto x = c != nullptr ? c->openHatLift : 0.4f;

                    // An openHatLift of 0.4 gives 0.22 + 0.28, an even chance of moving. The draw
                    // is made only for steps that have an ending target.
                    if (clampf (x * 0.55f + 0.28f, 0.2f, 0.9f) > rng.nextFloat())
                        position = t.endingSteps[(size_t) i];
                }

                const auto w = position % 4;
                const auto quarter = w == 0;
                const auto oddPosition = position % 2 == 1;

                auto p = dF * cF;

                // Odd steps react more strongly to percDensity: at 0.2 they are scaled by 0.672,
                // even steps by 0.844.
                if (c != nullptr)
                    p = p * (oddI ? clampf (c->percDensity * 0.96f + 0.48f, 0.26f, 1.34f) : clampf (c->percDensity * 0.52f + 0.74f, 0.62f, 1.24f));

                p = clampf (hatSubstyleFactor (id) * p * a2, 0.12f, 1.0f);

                if (r.valid)
                {
                    const auto d = r.eighthDensity[(size_t) std::min (i / 2, 7)];
                    p = p * clampf (d * 0.2f + 0.88f, 0.78f, 1.2f) * lift;

                    if (quarter)
                    {
                        p = p * h;
                    }
                    else
                    {
                        p = p * v;

                        // Thins non-quarter hits further where the references are mostly empty and
                        // this eighth is nearly silent in them.
                        if (r.emptyEighthShare > 0.5f && d < 0.22f)
                            p = p * clampf (gapFactor, 0.68f, 1.0f);
                    }
                }

                // Classic bounds the chance by beat class: quarters stay at 0.82 or more, eighth
                // off-beats between 0.68 and 0.96, and odd steps at or below 0.42, or 0.3 outside
                // endings. These limits hold whatever the references did to p.
                if (classic)
                {
                    if (quarter)
                        p = clampf (p * 1.16f, 0.82f, 1.0f);

                    if (oddPosition)
                    {
                        const auto k = r.valid ? clampf (r.offBeatShare * 0.28f + 0.24f + r.emptyEighthShare * 0.06f, 0.18f, 0.52f) : 0.34f;
                        p = clampf (k * p, 0.01f, ending ? 0.42f : 0.3f);

                        // In a statement bar the last beat stays open: a p of 0.8 without
                        // references becomes 0.272 and then about 0.18.
                        if (role == phraseStatement && position >= 12)
                            p = clampf (p * 0.66f, 0.01f, 0.22f);
                    }

                    if (isEighthOffbeat (position))
                    {
                        const auto k2 = r.valid ? clampf (r.offBeatShare * 0.12f + 0.92f, 0.86f, 1.08f) : 1.0f;
                        p = std::min (std::max (p * 1.04f * k2, role == phraseStatement ? 0.74f : 0.68f), 0.96f);
                    }
                }
                else if (lofi)
                {
                    // This branch overwrites p, so the context, substyle and lift factors above
                    // have no effect here. Even steps form a steady pulse and odd steps stay rare,
                    // at most 0.3.
                    if (! oddI)
                        p = clampf ((r.valid ? clampf (h, 0.86f, 1.12f) : 1.0f) * a3, 0.62f, 0.94f);
                    else
                        p = clampf ((r.valid ? clampf (v * 0.94f, 0.78f, 1.12f) : 1.0f) * (energyLift * 0.08f + a4), 0.02f, 0.3f);
                }

                // Comes after the substyle branches so that half-time thinning also reaches the
                // chances they set.
                if (level != 0 && oddI)
                    p = clampf ((level == 2 ? 0.52f : 0.68f) * p, 0.08f, 1.0f);

                if (jazzy && oddI)
                    p = clampf (p + 0.08f, 0.08f, 1.0f);

                if (ending && id == dustgrooveGoldId && i >= 12)
                    p = clampf (p + 0.12f, 0.12f, 1.0f);

                if (rng.nextFloat() > p)
                    continue;

                auto vel = std::clamp (t.velocities[(size_t) i], velMin, velMax);

                if (c != nullptr)
                    vel = std::clamp ((int) ((float) vel * velocityFactor), velMin, velMax);

                if (r.valid)
                {
                    auto x = (float) vel;
                    const auto reference = quarter ? r.onBeatVelocity : r.offBeatVelocity;

                    // The note keeps 0.6 of its value in each of the two blends. Velocity 60 with
                    // a beat mean of 80 gives 68, and an eighth mean of 90 then gives 76.8,
                    // rounded to 77.
                    if (reference > 0.0f)
                        x = x * 0.6f + reference * 0.4f;

                    const auto e8 = (size_t) std::min (position / 2, 7);

                    if (r.eighthHits[e8] > 0.0f)
                        x = r.eighthVelocity[e8] * 0.4f + x * 0.6f;

                    vel = std::clamp ((int) std::lround (x), velMin, velMax);
                }

                if (classic)
                {
                    if (quarter)
                        vel += 5;
                    else if (oddPosition)
                        vel -= 8;
                    else if (isEighthOffbeat (position))
                        vel -= 2;

                    // The accents can leave the profile's range, so it is restored here.
                    vel = std::clamp (vel, velMin, velMax);
                }

                const auto jitter = rng.nextInt (-half, half);
                auto micro = (int) ((float) jitter * timingFactor);

                // Swing is added after scaling, so the timing factor stretches the jitter but not
                // the push.
                if (oddPosition)
                    micro += swingPush;

                if (jazzy && w == 1 && rng.nextFloat() < 0.42f)
                    micro += std::max (1, swingPush / 2);

                // Subtracting a negative product delays the last beat: an openHatLift of 0.5 adds
                // 2.
                if (c != nullptr && position >= 12)
                    micro -= (int) (c->openHatLift * -4.0f);

                // Classic keeps quarters tight and gives odd steps the widest room. Eighth
                // off-beats are first laid back by 3.
                if (classic)
                {
                    if (quarter)
                        micro = std::clamp (micro, -4, 8);
                    else if (oddPosition)
                        micro = std::clamp (micro, -10, 18);
                    else if (isEighthOffbeat (position))
                        micro = std::clamp (micro + 3, -4, 12);
                }

                micro = std::clamp (micro, -24, 36);

                // An ending move can land on a step that already sounds; one note stays there.
                lane.notes.push_back (makeLaneNote (pitch, stepsPerBar * b + position, vel, micro, false));
            }
        }
    }
} // namespace dsg
