/*
 * Regenerates the hat, kick and snare lanes of a pattern from per-substyle recipes, replacing the
 * notes they held, and then filters the companion lanes. Each public shape function builds a
 * Rebuild from the profile's velocity ranges and hands it to runRebuild, which bundles it with the
 * seed, bar count and swing into a RebuildRun shared by the lane steps. A lane step clears its
 * lane, places hits bar by bar and finishes with a per-bar cap. Variation comes from hashing the
 * seed, bar, position and a salt, so no generator state passes between steps. The companion
 * filters run last, after the main lanes are written.
 */
#include "engines/dustgroove/DustgrooveFinishing.h"

#include <algorithm>

namespace dsg
{
    namespace
    {
        using PositionRows = std::vector<std::vector<int>>;

        // A per-bar cap: notes kept in every bar but the last, and in the last.
        struct BarCap
        {
            int perBar;
            int lastBar;
        };

        // An extra hit on one position, placed when the bar's hash falls below the chance.
        struct ExtraHit
        {
            int position = -1; // -1: none
            // Keeps this draw apart from others made for the same bar and position. Two decisions
            // that share bar, position and salt would hash alike and stop varying independently.
            std::uint32_t salt = 0;
            float chanceInLastBar = 0.0f;
            float chanceInOtherBars = 0.0f; // 0: last bar only
            int velocityAdd = 0; // above the range minimum
        };

        // Hat recipe. Recipes are filled by position in braces, so moving a field here without
        // moving the values in each recipe gives the numbers a new meaning, often without a
        // compile error.
        struct HatRebuild
        {
            // Not owned. The pointer stays valid because the tables are function-local statics
            // that live until the program ends.
            const PositionRows* rows; // nullptr: every eighth
            std::uint32_t rowSalt;
            int onOneAndThree, onTwoAndFour, onOffEighths, elsewhere; // added to hat.min
            std::uint32_t jitterSalt;
            int jitterSpan; // 0: no jitter
            ExtraHit extra;
            bool extraHasFixedTiming; // the extra hit sits at clamp (S / 2 + 4, 12, 34) instead of the rule
            BarCap cap;
        };

        // Kick recipe. Unlike the hats it has no velocity jitter and no default row, so rows must
        // point to a table that is not empty.
        struct KickRebuild
        {
            const PositionRows* rows;
            std::uint32_t rowSalt;
            int onDownbeat, onStrongOffbeats, elsewhere; // at 0; at 8, 10 and 11; elsewhere
            ExtraHit extra;
            BarCap cap;
        };

        // Ghost position thresholds: the first entry whose limit the hash lies below gives the position.
        struct GhostChoice
        {
            // Limits must ascend, because the search stops at the first match. A final limit of
            // 2.0 serves as the catch-all for the hashes left over.
            float below;
            int position;
        };

        // Snare recipe: two fixed backbeats per bar plus at most one ghost. ghostChance applies to
        // every bar, and ghostChanceInLastBar can only widen it for the last one.
        struct SnareRebuild
        {
            int backbeatAdd, secondBackbeatExtra;
            std::uint32_t ghostSalt;
            float ghostChance, ghostChanceInLastBar;
            // Must hold at least one entry, since the last entry is also the answer when no limit
            // matches.
            std::vector<GhostChoice> positions;
            int ghostAdd;
            std::uint32_t ghostJitterSalt;
            int ghostJitterSpan;
            int fallbackAdd; // -1: no fallback ghost
            BarCap cap;
        };

        // One substyle's complete recipe. The substyle id also selects the timing rule for each
        // placed hit and is passed on to the cap and the companion filter.
        struct Rebuild
        {
            int substyleId;
            HatRebuild hat;
            KickRebuild kick;
            SnareRebuild snare;
            bool rebuildsClap;
            std::vector<FinishCompanionFilter> companions;
        };

        // Everything the rebuild steps of one run share.
        struct RebuildRun
        {
            // References, not copies: the recipe and profile must outlive the run. Both do, as the
            // run exists only inside runRebuild.
            const Rebuild& recipe;
            const DustgrooveSubstyleProfile& profile;
            std::uint32_t seed;
            int bars;
            int swingTicks;

            // In a one-bar pattern bar 0 is the last bar, so the last-bar chances and caps apply
            // to it.
            bool isLastBar (int b) const noexcept { return b == bars - 1; }

            int microOf (int laneType, int step, int pitch, int swing) const
            {
                // The timing rule is given a temporary note with only pitch and step set. Velocity
                // and ghost state are not passed on, so a ghost and a plain hit on the same step
                // get the same offset.
                NoteEvent note;
                note.pitch = pitch;
                note.step = step;
                return dustgrooveMicroOffset (recipe.substyleId, laneType, note, swing, seed);
            }

            // Upserts a plain or ghost hit timed by the substyle's rules.
            void place (LaneTrack& lane, int pitch, int step, int velocity, bool ghost, int swing) const
            {
                // The step counts from the start of the pattern, not of the bar, so callers add b
                // * stepsPerBar first.
                setNoteAtStep (lane, pitch, step, velocity, microOf (lane.type, step, pitch, swing), ghost);
            }

            bool extraFires (const ExtraHit& extra, int b) const
            {
                // Must come before the hash: a recipe that leaves the extra hit as {} keeps
                // position -1 and so gets none.
                if (extra.position < 0)
                    return false;

                // The comparison below is strict, so a chance of 0 cannot fire on a hash of 0.
                // That is what confines a hit with 0 for the other bars to the last bar.
                const auto chance = isLastBar (b) ? extra.chanceInLastBar : extra.chanceInOtherBars;
                return unitHash (seed, b, extra.position, extra.salt) < chance;
            }

            // Picks one row per bar by scaling the hash to the row count: with 6 rows a hash of
            // 0.5 gives index 3. The table must not be empty, as the modulo divides by its size.
            int rowIndex (const PositionRows& rows, std::uint32_t salt, int b) const
            {
                const auto count = (int) rows.size();
                // The modulo folds a product that reaches the count back to row 0: 6 % 6 is 0.
                // Adding or removing rows changes which row existing seeds select.
                return (int) (unitHash (seed, b, 0, salt) * (float) count) % count;
            }
        };

        const std::vector<int>& everyEighth()
        {
            static const std::vector<int> eighths { 0, 2, 4, 6, 8, 10, 12, 14 };
            return eighths;
        }

        // Writes each bar's row with accents by position, then the optional extra hit, then caps
        // the bar. With the lofi recipe the row 0, 2, 4, 7, 8, 12, 14 gets 18, 9, 15, 5, 18, 15, 9
        // above the range minimum before jitter.
        void rebuildHats (LaneTrack& lane, const RebuildRun& run)
        {
            const auto& h = run.recipe.hat;
            const auto& range = run.profile.hatVelocity;
            const auto pitch = dustgrooveLaneNote (LaneType::HiHat, 42);
            // Earlier notes are dropped first. Otherwise hits on positions outside the chosen row
            // would survive and compete under the cap.
            lane.notes.clear();

            for (int b = 0; b < run.bars; ++b)
            {
                const auto& row = h.rows != nullptr ? (*h.rows)[(size_t) run.rowIndex (*h.rows, h.rowSalt, b)] : everyEighth();

                for (const auto f : row)
                {
                    // Starts with the value for odd positions such as 7 or 11, which none of the
                    // tests below match.
                    auto add = h.elsewhere;

                    if (f == 0 || f == 8)
                        add = h.onOneAndThree;
                    else if (f == 4 || f == 12)
                        add = h.onTwoAndFour;
                    else if (f % 4 == 2)
                        add = h.onOffEighths;

                    // The position is part of the hash, so hits within a bar vary separately. The
                    // cast truncates: with a span of 5 a hash of 0.5 adds 2.
                    if (h.jitterSpan > 0)
                        add += (int) (unitHash (run.seed, b, f, h.jitterSalt) * (float) h.jitterSpan);

                    // The clamp keeps accent plus jitter inside the profile's range: with a range
                    // of 40 to 60, an add of 24 gives 60, not 64.
                    run.place (lane, pitch, b * stepsPerBar + f, finishClamp (range.min + add, range.min, range.max), false, run.swingTicks);
                }

                // Runs after the row, so on a shared step the extra hit is the later write.
                if (run.extraFires (h.extra, b))
                {
                    const auto step = b * stepsPerBar + h.extra.position;
                    const auto velocity = finishClamp (range.min + h.extra.velocityAdd, range.min, range.max);

                    // The fixed timing skips the substyle rule and follows half the swing within
                    // bounds: 30 swing ticks give 15 + 4 = 19, while 10 give 9, which is raised to
                    // 12.
                    if (h.extraHasFixedTiming)
                        setNoteAtStep (lane, pitch, step, velocity, finishClamp (run.swingTicks / 2 + 4, 12, 34), false);
                    else
                        run.place (lane, pitch, step, velocity, false, run.swingTicks);
                }
            }

            // The recipes' caps equal the longest row plus the extra hit. Lofi rows have at most 7
            // hats, and the last bar may add one, hence 7 and 8. A longer row needs a higher cap,
            // or hits will be lost.
            keepStrongestPerBar (lane, run.bars, h.cap.perBar, h.cap.lastBar, run.recipe.substyleId);
        }

        // Same scheme as the hats, with accents for the downbeat and for 8, 10 and 11. The Russian
        // row 0, 5, 10, 11 gets 20, 7, 13, 13 above the range minimum.
        void rebuildKicks (LaneTrack& lane, const RebuildRun& run)
        {
            const auto& k = run.recipe.kick;
            const auto& range = run.profile.kickVelocity;
            const auto pitch = dustgrooveLaneNote (LaneType::Kick, 36);
            lane.notes.clear();

            for (int b = 0; b < run.bars; ++b)
            {
                for (const auto g : (*k.rows)[(size_t) run.rowIndex (*k.rows, k.rowSalt, b)])
                {
                    // Positions 4 and 12 belong to the backbeats that rebuildSnares writes in
                    // every bar, so a row listing them still yields no kick there.
                    if (g == 4 || g == 12)
                        continue;

                    auto add = k.elsewhere;

                    if (g == 0)
                        add = k.onDownbeat;
                    else if (g == 8 || g == 10 || g == 11)
                        add = k.onStrongOffbeats;

                    run.place (lane, pitch, b * stepsPerBar + g, finishClamp (range.min + add, range.min, range.max), false, run.swingTicks);
                }

                if (run.extraFires (k.extra, b))
                    run.place (lane, pitch, b * stepsPerBar + k.extra.position, finishClamp (range.min + k.extra.velocityAdd, range.min, range.max), false, run.swingTicks);
            }

            keepStrongestPerBar (lane, run.bars, k.cap.perBar, k.cap.lastBar, run.recipe.substyleId);
        }

        // Places both backbeats in every bar, then lets a single hash decide whether a ghost
        // follows and where. Backbeats use the snare velocity range, ghosts the ghost range.
        void rebuildSnares (LaneTrack& lane, const RebuildRun& run)
        {
            const auto& s = run.recipe.snare;
            const auto& snare = run.profile.snareVelocity;
            const auto& ghost = run.profile.ghostVelocity;
            const auto pitch = dustgrooveLaneNote (LaneType::Snare, 38);
            constexpr int snareSwing = 0; // the snare rules never read the swing delay
            lane.notes.clear();
            auto anyGhost = false;

            for (int b = 0; b < run.bars; ++b)
            {
                // Backbeats come before the ghost test, so the continue below skips only the
                // ghost. With the lofi recipe they sit 9 and 13 above the snare minimum.
                run.place (lane, pitch, b * stepsPerBar + 4, finishClamp (snare.min + s.backbeatAdd, snare.min, snare.max), false, snareSwing);
                run.place (lane, pitch, b * stepsPerBar + 12, finishClamp (snare.min + s.backbeatAdd + s.secondBackbeatExtra, snare.min, snare.max), false, snareSwing);

                // The same number is tested against the chance and then the position limits, so
                // the two are linked. In the lofi recipe 0.40 fails the 0.22 chance in ordinary
                // bars, but passes 0.54 in the last bar and lands on 3, being above 0.30 and below
                // 0.48.
                const auto u = unitHash (run.seed, b, 0, s.ghostSalt);

                if (! (u < s.ghostChance || (run.isLastBar (b) && u < s.ghostChanceInLastBar)))
                    continue;

                const auto choice = std::find_if (s.positions.begin(), s.positions.end(), [u] (const GhostChoice& c)
                                                  { return u < c.below; });
                // The last entry stands in when no limit exceeds the hash, so the end iterator is
                // never dereferenced.
                const auto g = choice != s.positions.end() ? choice->position : s.positions.back().position;
                const auto jitter = (int) (unitHash (run.seed, b, g, s.ghostJitterSalt) * (float) s.ghostJitterSpan);
                run.place (lane, pitch, b * stepsPerBar + g, finishClamp (ghost.min + s.ghostAdd + jitter, ghost.min, ghost.max), true, snareSwing);
                anyGhost = true;
            }

            // A pattern of several bars always gets one ghost: on position 11 of the last bar.
            if (! anyGhost && run.bars > 1 && s.fallbackAdd >= 0)
                run.place (lane, pitch, run.bars * stepsPerBar - 5, finishClamp (ghost.min + s.fallbackAdd, ghost.min, ghost.max), true, snareSwing);

            // Two backbeats and one ghost make three hits, which fits every recipe's cap.
            keepStrongestPerBar (lane, run.bars, s.cap.perBar, s.cap.lastBar, run.recipe.substyleId);
        }

        // DustgrooveGold: at most one clap per bar, on 4 or on 12, more likely in the last bar.
        void rebuildGoldClaps (LaneTrack& lane, const RebuildRun& run)
        {
            const auto& range = run.profile.clapVelocity;
            const auto pitch = dustgrooveLaneNote (LaneType::ClapGhost, 39);
            lane.notes.clear();

            for (int b = 0; b < run.bars; ++b)
            {
                // One draw decides both whether a clap sounds and where. At 0.5 the last bar gets
                // a clap on 12 while other bars stay empty; at 0.2 any bar gets one on 4.
                const auto u = unitHash (run.seed, b, 12, 557);

                if (! (run.isLastBar (b) ? u <= 0.62f : u <= 0.42f))
                    continue;

                const auto c = u < 0.24f ? 4 : 12;
                const auto velocity = finishClamp (range.min + (c == 4 ? 4 : 10), range.min, range.max);
                run.place (lane, pitch, b * stepsPerBar + c, velocity, false, run.swingTicks);
            }

            keepStrongestPerBar (lane, run.bars, 1, 1, run.recipe.substyleId);
        }

        // Runs the lane steps in order with one shared context. A main lane that comes back as a
        // null pointer is skipped, and the remaining lanes are still processed.
        void runRebuild (PatternProject& project, const DustgrooveSubstyleProfile& profile, const DustgrooveLaneTypes& touched, const Rebuild& recipe)
        {
            // A bar count below 1 is raised to 1, so the loops run at least once and a last bar
            // exists. Swing is worked out once here so that the lanes and the companion filter use
            // the same value.
            const RebuildRun run { recipe, profile, (std::uint32_t) project.settings.seed, std::max (1, project.settings.bars), finishSwingTicks (project, profile) };

            if (auto* hats = finishMainLane (project, LaneType::HiHat, touched))
                rebuildHats (*hats, run);

            if (auto* kicks = finishMainLane (project, LaneType::Kick, touched))
                rebuildKicks (*kicks, run);

            if (auto* snares = finishMainLane (project, LaneType::Snare, touched))
                rebuildSnares (*snares, run);

            if (recipe.rebuildsClap)
                if (auto* claps = finishMainLane (project, LaneType::ClapGhost, touched))
                    rebuildGoldClaps (*claps, run);

            filterFinishCompanions (project, recipe.companions, recipe.substyleId, run.swingTicks, touched);
        }

        // Sets only the lane type and the removal flag; the other filter fields keep their
        // defaults.
        FinishCompanionFilter removeEverything (int laneType)
        {
            FinishCompanionFilter filter;
            filter.laneType = laneType;
            filter.removeAll = true;
            return filter;
        }

        // Takes the filter by value and returns the changed copy, so it can be nested with
        // ghostOffBackbeat inside a recipe.
        FinishCompanionFilter inLastBarOnly (FinishCompanionFilter filter)
        {
            filter.lastBarOnly = true;
            return filter;
        }

        FinishCompanionFilter ghostOffBackbeat (FinishCompanionFilter filter)
        {
            filter.ghost = FinishCompanionFilter::Ghost::offBackbeat;
            return filter;
        }

        //==============================================================================
        // The position tables, built once on first use.
        const PositionRows& lofiRapHatRows()
        {
            // Each row keeps 0, 4, 8 and 12 and varies what lies between. Positions must stay
            // within 0 to 15, since a larger one would fall into the next bar.
            static const PositionRows rows { { 0, 2, 4, 8, 10, 12 }, { 0, 2, 4, 6, 8, 12, 14 }, { 0, 4, 6, 8, 10, 12 }, { 0, 2, 4, 8, 12, 14 }, { 0, 2, 4, 7, 8, 12, 14 }, { 0, 4, 8, 10, 12, 14 } };
            return rows;
        }

        const PositionRows& lofiRapKickRows()
        {
            // The fifth row already contains 15, the position of the recipe's extra kick. In that
            // case the extra hit writes to the same step instead of adding a sixteenth.
            static const PositionRows rows { { 0, 10 }, { 0, 8, 11 }, { 0, 3, 10 }, { 0, 6, 10, 14 }, { 0, 10, 15 }, { 0, 8, 14 } };
            return rows;
        }

        const PositionRows& russianHatRows()
        {
            static const PositionRows rows { { 0, 2, 4, 6, 8, 10, 12, 14 }, { 0, 2, 4, 6, 8, 12, 14 }, { 0, 2, 4, 8, 10, 12, 14 }, { 0, 2, 4, 8, 12, 14 }, { 0, 4, 6, 8, 10, 12, 14 }, { 0, 2, 4, 6, 8, 11, 12, 14 } };
            return rows;
        }

        const PositionRows& russianKickRows()
        {
            static const PositionRows rows { { 0, 7, 10 }, { 0, 5, 10, 11 }, { 0, 3, 8, 11 }, { 0, 10, 14 }, { 0, 6, 10 }, { 0, 3, 10, 11 }, { 0, 8, 10, 14 } };
            return rows;
        }

        const PositionRows& goldKickRows()
        {
            static const PositionRows rows { { 0, 3, 10, 11 }, { 0, 6, 8, 10 }, { 0, 3, 8, 11, 14 }, { 0, 5, 10, 11 }, { 0, 2, 8, 10, 14 }, { 0, 7, 10, 11 } };
            return rows;
        }

        // Ordinary bars can only put a ghost on 11, because their 0.22 chance lies below the first
        // limit of 0.30. Positions 3 and 15 are left to the last bar.
        Rebuild lofiRapRecipe (const DustgrooveSubstyleProfile& p)
        {
            // The clap ceiling is the lower of the profile's maximum and 66: a maximum of 80
            // becomes 66, while 60 stays 60.
            return {
                dustgrooveLofiRapId,
                { &lofiRapHatRows(), 881, 18, 15, 9, 5, 883, 5, { 15, 887, 0.28f, 0.0f, 7 }, false, { 7, 8 } },
                { &lofiRapKickRows(), 891, 18, 12, 6, { 15, 893, 0.24f, 0.0f, 5 }, { 4, 5 } },
                { 9, 4, 895, 0.22f, 0.54f, { { 0.30f, 11 }, { 0.48f, 3 }, { 2.0f, 15 } }, 4, 897, 7, 5, { 3, 3 } },
                false,
                {
                    inLastBarOnly (finishCompanionFilter (LaneType::OpenHat, positionSet ({ 14, 15 }), 22, p.openHatVelocity.min, p.openHatVelocity.max, 0, 1)),
                    inLastBarOnly (ghostOffBackbeat (finishCompanionFilter (LaneType::ClapGhost, positionSet ({ 12, 15 }), 28, p.ghostVelocity.min, std::min (p.clapVelocity.max, 66), 0, 1))),
                    inLastBarOnly (finishCompanionFilter (LaneType::GhostKick, positionSet ({ 11, 15 }), 18, p.ghostVelocity.min, p.ghostVelocity.max, 0, 1)),
                    finishCompanionFilter (LaneType::Perc, positionSet ({ 3, 7, 11, 14, 15 }), 18, p.percVelocity.min, p.percVelocity.max, 1, 2),
                    removeEverything (LaneType::Ride),
                    removeEverything (LaneType::Cymbal),
                },
            };
        }

        // Ghosts follow the lofi pattern with wider chances: 0.28 still lies below the first limit
        // of 0.34, so ordinary bars use 11 only. Open hats are removed completely, and hats get no
        // jitter.
        Rebuild russianUndergroundRecipe (const DustgrooveSubstyleProfile& p)
        {
            return {
                dustgrooveRussianUndergroundId,
                { &russianHatRows(), 809, 24, 19, 13, 8, 0, 0, { 15, 811, 0.38f, 0.0f, 9 }, false, { 8, 9 } },
                { &russianKickRows(), 821, 20, 13, 7, { 15, 823, 0.34f, 0.0f, 7 }, { 4, 5 } },
                { 10, 5, 827, 0.28f, 0.62f, { { 0.34f, 11 }, { 0.52f, 3 }, { 2.0f, 15 } }, 5, 829, 8, 6, { 3, 3 } },
                false,
                {
                    removeEverything (LaneType::OpenHat),
                    ghostOffBackbeat (finishCompanionFilter (LaneType::ClapGhost, positionSet ({ 11, 12, 15 }), 24, p.ghostVelocity.min, std::min (p.clapVelocity.max, 74), 0, 1)),
                    finishCompanionFilter (LaneType::GhostKick, positionSet ({ 3, 7, 11, 15 }), 14, p.ghostVelocity.min, p.ghostVelocity.max, 0, 1),
                    finishCompanionFilter (LaneType::Perc, positionSet ({ 3, 7, 11, 14, 15 }), 18, p.percVelocity.min, p.percVelocity.max, 1, 2),
                    removeEverything (LaneType::Ride),
                    removeEverything (LaneType::Cymbal),
                },
            };
        }

        // The null row table selects straight eighths, and the extra hat on 7 may occur in any
        // bar. ClapGhost has no companion filter because rebuildGoldClaps writes that lane; a
        // filter would run afterwards and act on the new claps.
        Rebuild goldRecipe (const DustgrooveSubstyleProfile& p)
        {
            // Ghosts fall on 11, 3 or 10 in any bar; a hash of 0.78 or more only places one in the
            // last bar, on 14.
            return {
                dustgrooveGoldId,
                { nullptr, 0, 34, 29, 17, 17, 0, 0, { 7, 509, 0.42f, 0.22f, 8 }, true, { 9, 9 } },
                { &goldKickRows(), 521, 22, 14, 8, {}, { 5, 5 } },
                { 11, 5, 541, 0.78f, 2.0f, { { 0.34f, 11 }, { 0.58f, 3 }, { 0.78f, 10 }, { 2.0f, 14 } }, 7, 547, 9, -1, { 3, 4 } },
                true,
                {
                    finishCompanionFilter (LaneType::OpenHat, positionSet ({ 14, 15 }), 12, p.openHatVelocity.min, p.openHatVelocity.max, 0, 1),
                    finishCompanionFilter (LaneType::GhostKick, everyPosition, 12, p.ghostVelocity.min, p.ghostVelocity.max, 1, 1),
                    finishCompanionFilter (LaneType::Perc, positionSet ({ 3, 7, 11, 14 }), 10, p.percVelocity.min, p.percVelocity.max, 1, 2),
                    removeEverything (LaneType::Ride),
                    removeEverything (LaneType::Cymbal),
                },
            };
        }
    } // namespace

    void shapeLofiRapLanes (PatternProject& project, const DustgrooveSubstyleProfile& profile, const DustgrooveLaneTypes& touched)
    {
        // The temporary recipe lives until this call returns, which covers the references held by
        // the run.
        runRebuild (project, profile, touched, lofiRapRecipe (profile));
    }

    void shapeRussianUndergroundLanes (PatternProject& project, const DustgrooveSubstyleProfile& profile, const DustgrooveLaneTypes& touched)
    {
        runRebuild (project, profile, touched, russianUndergroundRecipe (profile));
    }

    // The only entry point whose recipe also rewrites the clap lane.
    void shapeDustgrooveGoldLanes (PatternProject& project, const DustgrooveSubstyleProfile& profile, const DustgrooveLaneTypes& touched)
    {
        runRebuild (project, profile, touched, goldRecipe (profile));
    }
} // namespace dsg
