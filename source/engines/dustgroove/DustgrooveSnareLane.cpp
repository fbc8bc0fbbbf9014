/*
 * Fills the snare lane bar by bar: main hits first, then drags, pickups and ghosts whose chances
 * come from one feel template, the substyle, the density and the bar's phrase role. The feel is
 * drawn once before the loop, so all bars share its timing. Each random choice takes its value
 * from the same source in sequence, so adding, removing or reordering a draw shifts the later
 * ones. For the Classic substyle a final pass ranks the ghosts of the whole lane and keeps only a
 * few, which is why it must run after the last bar.
 */
#include "engines/dustgroove/DustgrooveCoreLanes.h"
#include "engines/dustgroove/DustgrooveTemplates.h"

#include <algorithm>
#include <cstdlib>

namespace dsg
{
    namespace
    {
        constexpr int snareFallbackNote = 38;

        // Ghost-chance factor of a substyle.
        float snareGhostFactor (int id) noexcept
        {
            // Ids 1 and 4 fall to the default and keep their chance. The caller caps the product
            // at 0.56, which only the largest factor can exceed: 0.5 * 1.18 = 0.59.
            switch (id)
            {
                case 0:
                    return 0.34f;
                case 2:
                    return 1.12f;
                case 3:
                    return 0.8f;
                case 5:
                    return 1.18f;
                case 6:
                    return 0.72f;
                case 7:
                    return 0.64f;
                default:
                    return 1.0f;
            }
        }

        // A late backbeat offset: uniform around the centre, never below 1 tick.
        int drawBeatOffset (int centre, int spread, RandomSource& rng)
        {
            const auto j = std::max (1, spread);
            // Centre 10 with spread 5 gives the bounds 5 and 15; centre 3 with spread 5 gives 1
            // and 8. The upper bound stays above the lower one, so the range is never empty.
            const auto lo = std::max (1, centre - j);
            const auto hi = std::max (lo + 1, centre + j);
            return rng.nextInt (lo, hi);
        }
    } // namespace

    int classicGhostScore (const NoteEvent& note, int bars)
    {
        auto score = note.velocity;

        // The last-bar bonus outweighs any position bonus. At velocity 40, position 11 scores 240
        // in the last bar and 120 in an earlier one.
        if (note.step / stepsPerBar + 1 == bars)
            score += 120;

        switch (positionInBar (note.step))
        {
            case 11:
                return score + 80;
            case 3:
                return score + 70;
            case 15:
                return score + 55;
            case 10:
            case 14:
                return score + 30;
            default:
                return score;
        }
    }

    void limitClassicSnareGhosts (LaneTrack& lane, int bars)
    {
        std::vector<NoteEvent> plain, ghosts;

        for (const auto& note : lane.notes)
            (note.isGhost ? ghosts : plain).push_back (note);

        // One ghost for every four bars begun, at least one: 4 bars keep 1, 5 bars keep 2, 8 bars
        // keep 2.
        const auto keep = (size_t) std::max (1, (std::max (1, bars) + 3) / 4);

        std::stable_sort (ghosts.begin(), ghosts.end(), [bars] (const NoteEvent& a, const NoteEvent& b)
                          {
                              const auto sa = classicGhostScore (a, bars);
                              const auto sb = classicGhostScore (b, bars);
                              return sa != sb ? sa > sb : a.step < b.step; });

        // Without this test, resizing a shorter list would add default-made notes.
        if (ghosts.size() > keep)
            ghosts.resize (keep);

        plain.insert (plain.end(), ghosts.begin(), ghosts.end());

        // The ranking left the ghosts in score order, so the merged list is put back in step
        // order, with a main hit ahead of a ghost on the same step.
        std::stable_sort (plain.begin(), plain.end(), [] (const NoteEvent& a, const NoteEvent& b)
                          {
                              if (a.step != b.step)
                                  return a.step < b.step;

                              if (a.isGhost != b.isGhost)
                                  return ! a.isGhost;

                              return a.velocity > b.velocity; });

        lane.notes = std::move (plain);
    }

    void generateDustgrooveSnareLane (LaneTrack& lane,
                                      const PatternProject& project,
                                      const DustgrooveSubstyleProfile& profile,
                                      const DustgroovePhrasePlan& phrasePlan,
                                      RandomSource& rng)
    {
        lane.notes.clear();

        const auto& settings = project.settings;
        const auto pitch = dustgrooveLaneNote (lane.type, snareFallbackNote);
        const auto density = settings.densityAmount;
        // The density stands in for the energy by which the feel pool is selected.
        const auto& feel = chooseDustgrooveFeelTemplate (profile.id, density, rng);

        const auto velLo = profile.snareVelocity.min;
        // A soft feel lowers the top velocity by 8 but leaves at least 4 above the bottom: 90..110
        // becomes 90..102, while 90..96 becomes 90..94.
        const auto velHi = feel.soft ? std::max (velLo + 4, profile.snareVelocity.max - 8) : profile.snareVelocity.max;
        const auto ghostLo = profile.ghostVelocity.min;
        const auto ghostHi = profile.ghostVelocity.max;

        const auto level = halfTimeLevel (project);
        const auto bars = std::max (1, settings.bars);
        const auto id = profile.id;
        const auto classic = id == dustgrooveClassicId;

        auto& notes = lane.notes;
        // Notes are appended as they are decided, so a drag on step 10 stands after the main hit
        // on step 12.
        auto add = [&notes, pitch] (int step, int velocity, int micro, bool ghost)
        { notes.push_back (makeLaneNote (pitch, step, velocity, micro, ghost)); };

        for (int b = 0; b < bars; ++b)
        {
            const auto k = stepsPerBar * b;
            const auto role = phraseRoleAt (phrasePlan, b);
            const auto ending = role == phraseEnding;
            auto classicFigurePlaced = false; // a Classic bar carries at most one drag or pickup figure

            auto q = drawBeatOffset (feel.beatTwoOffset, feel.beatTwoSpread, rng);
            auto v = drawBeatOffset (feel.beatFourOffset, feel.beatFourSpread, rng);

            // Offsets less than 2 ticks apart are spread by moving beat four: 15 and 16 become 15
            // and 18, 15 and 14 become 15 and 12. Equal offsets move beat four later.
            if (feel.keepBeatsApart && std::abs (v - q) < 2)
                v = v >= q ? v + 2 : v - 2;

            if (feel.soft)
            {
                q = std::max (1, (int) ((float) q * 0.82f));
                v = std::max (1, (int) ((float) v * 0.82f));
            }

            if (classic)
            {
                // Runs after the spacing and the soft scaling, so these windows have the last word
                // on Classic timing.
                q = std::clamp (q, 6, 14);
                v = std::clamp (v, 8, 16);
            }

            if (level != 0)
            {
                // Any half-time level replaces the two backbeats by one on step 8, timed with the
                // beat-four offset.
                add (k + 8, rng.nextInt (velLo, velHi), v, false);

                // The draw is taken only at level 2 in an ending bar. The hit is marked as a
                // ghost, yet its velocity comes from the main range.
                if (level == 2 && ending && rng.nextFloat() < 0.24f)
                    add (k + 15, std::max (velLo, rng.nextInt (velLo, velHi) - 10), std::max (1, v / 2), true);

                if (id == dustgrooveJazzyId)
                {
                    const auto c = clampf (feel.dragChance + 0.06f, 0.02f, 0.4f);

                    if (rng.nextFloat() < c)
                        add (k + 6, std::max (ghostLo, rng.nextInt (ghostLo, ghostHi) - 4), std::max (1, v / 3), true);
                }
            }
            else
            {
                add (k + 4, rng.nextInt (velLo, velHi), q, false);
                add (k + 12, rng.nextInt (velLo, velHi), v, false);

                auto c = clampf (phraseRoleWeight (role) * 0.12f + feel.dragChance, 0.0f, 0.42f);

                // A role weight of 0.5 and a drag chance of 0.1 give 0.16, which Classic cuts to
                // 0.12.
                if (classic)
                    c = std::min (c, 0.12f);

                if (rng.nextFloat() < c)
                {
                    add (k + 10, std::max (ghostLo, rng.nextInt (ghostLo, ghostHi) - 2), std::max (1, v / 3), true);
                    classicFigurePlaced = classic;
                }
            }

            // Ghost chances around the backbeat.
            const auto g = clampf ((feel.ghostChance + profile.snareGhostBias) * (density * 0.6f + 0.4f) * (phraseRoleWeight (role) * 0.5f + 1.0f), 0.0f, 0.5f);
            auto gs = clampf (g * snareGhostFactor (id), 0.0f, 0.56f);

            if (level != 0)
                gs = gs * 0.66f;

            // Density scales the two placed ghost chances from 0.55 of their value at density 0 to
            // the full value at 1.
            const auto s = density * 0.45f + 0.55f;
            auto g3 = clampf (s * feel.ghostBeforeTwoChance, 0.0f, 0.5f);
            auto g11 = clampf (s * feel.ghostBeforeFourChance, 0.0f, 0.5f);

            if (id == dustgrooveLofiRapId)
            {
                // In full time the larger of the general and the placed chance decides, so both
                // kinds have to be held down for the limit to work.
                gs = std::min (gs, 0.22f);
                g3 = g3 * 0.78f;
                g11 = g11 * 0.78f;
            }
            else if (id == dustgrooveRussianUndergroundId)
            {
                gs = std::min (gs, 0.18f);
                g3 = g3 * 0.6f;
                g11 = g11 * 0.6f;
            }
            else if (id == dustgrooveJazzyId)
            {
                g3 = std::max (g3, 0.16f);
                g11 = std::max (g11, 0.18f);
            }
            else if (classic)
            {
                if (! ending)
                {
                    g3 = std::min (g3, 0.025f);
                    g11 = std::min (g11, 0.035f);
                    gs = std::min (gs, 0.035f);

                    if (role == phraseStatement)
                    {
                        // Scaled after the caps, so a statement bar is the sparsest: at most 0.035
                        // * 0.45 = 0.01575 for the general chance.
                        gs = gs * 0.45f;
                        g3 = g3 * 0.38f;
                        g11 = g11 * 0.42f;
                    }
                }
                else
                {
                    g3 = std::min (g3, 0.06f);
                    g11 = std::min (g11, 0.07f);
                    gs = std::min (gs, 0.07f);
                }
            }

            if (ending && id == dustgrooveGoldId)
                add (k + 14, std::max (velLo, rng.nextInt (velLo, velHi) - 8), std::max (1, v / 2), true);

            auto w = clampf (feel.pickupChance, 0.0f, 0.45f);

            if (classic)
                w = std::min (w, ending ? 0.08f : 0.02f);

            // The draw comes before the Classic test, so an ending bar uses it up even when an
            // earlier figure blocks the pickup.
            if (ending && rng.nextFloat() < w && ! (classic && classicFigurePlaced))
            {
                add (k + 15, std::max (velLo, rng.nextInt (velLo, velHi) - 6), std::max (1, v / 2), true);
                classicFigurePlaced = classic;
            }

            if (level != 0)
            {
                if (rng.nextFloat() < gs && ! (classic && classicFigurePlaced))
                    add (k + 7, rng.nextInt (ghostLo, ghostHi), std::max (1, v / 3), true);
            }
            else if (! classic)
            {
                // Two separate draws, so a bar outside Classic can receive both ghosts, each one
                // step ahead of its backbeat and a third as late.
                if (rng.nextFloat() < std::max (g3, gs))
                    add (k + 3, rng.nextInt (ghostLo, ghostHi), std::max (1, q / 3), true);

                if (rng.nextFloat() < std::max (g11, gs))
                    add (k + 11, rng.nextInt (ghostLo, ghostHi), std::max (1, v / 3), true);
            }
            else if (! classicFigurePlaced)
            {
                // Classic places at most one ghost around the backbeat, chosen by the two chances.
                const auto a = std::max (g3, gs);
                const auto c = std::max (g11, gs);
                const auto x = rng.nextFloat() < a;
                const auto y = rng.nextFloat() < c;
                auto beforeTwo = x;

                // When both succeed, one is picked in proportion to its chance: 0.06 against 0.07
                // favours step 3 in about 46 percent of cases. The zero test avoids dividing by
                // zero.
                if (x && y)
                    beforeTwo = a + c <= 0.0f || rng.nextFloat() < a / (a + c);

                if (x || y)
                {
                    if (beforeTwo)
                        add (k + 3, rng.nextInt (ghostLo, ghostHi), std::max (1, q / 3), true);
                    else
                        add (k + 11, rng.nextInt (ghostLo, ghostHi), std::max (1, v / 3), true);
                }
            }
        }

        // Drags and pickups carry the ghost flag too, so they compete for the same few places.
        if (classic)
            limitClassicSnareGhosts (lane, bars);
    }
} // namespace dsg
