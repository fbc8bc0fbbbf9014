/*
 * Condenses the kick and hat reference bars for one bar index into averages and shares, and maps a
 * density to the value the bar role plan is built from. Hat notes pass from ticks to 32nd
 * positions, then to sixteenth steps, then to eighth slots, each stage clamped so that the result
 * can index its array. The profile functions first add up raw counts over the contributing bars,
 * then divide by the bar count or the hit total. With no contributing bar they return early, the
 * result still in its default state, so callers should check its valid flag first.
 */
#include "engines/rap/RapEngine.h"
#include "generation/ReferenceBars.h"

#include <algorithm>
#include <cmath>

namespace dsg
{
    namespace
    {
        constexpr int eighthSlots = 8;
        constexpr int lastThirtySecond = 31;

        // Integer halving puts both 32nds of a sixteenth on the same step: positions 6 and 7 give
        // step 3.
        int sixteenthOfThirtySecond (int position) noexcept { return rapClampInt (position / 2, 0, stepsPerBar - 1); }
        int eighthOfSixteenth (int step) noexcept { return rapClampInt (step / 2, 0, eighthSlots - 1); }

        // Eighth slots a reference bar left empty.
        int countEmpty (const std::array<bool, eighthSlots>& used)
        {
            // Several hits in one slot set the same flag, so this measures gaps and not how few
            // notes there are.
            return (int) std::count (used.begin(), used.end(), false);
        }
    } // namespace

    int rapThirtySecondOfTick (int tick) noexcept
    {
        constexpr double ticksPerThirtySecond = 120.0;
        // Rounds to the nearest 32nd, so early or late playing still lands on its slot: tick 290
        // gives 2.42 and becomes 2. Tick 3800 rounds to 32 and is clamped to 31, which keeps a
        // late note in this bar instead of indexing past its end.
        return rapClampInt ((int) std::lround ((double) tick / ticksPerThirtySecond), 0, lastThirtySecond);
    }

    // Scales density into a narrower band before planning: 0 gives 0.22, 0.5 gives 0.35 and 1
    // gives 0.48, so even zero density passes on a positive value.
    BarRolePlan buildRapBarRolePlan (int bars, float density, RandomSource& rng, const RapSubstyleProfile&)
    {
        return buildBarRolePlan (bars, density * 0.26f + 0.22f, rng);
    }

    // Averages the kick references for this bar index. The three shares split the same hit total,
    // so they add up to 1 whenever there are hits.
    RapReferenceBarProfile rapReferenceBarProfile (const PatternProject& project, int barIndex)
    {
        RapReferenceBarProfile profile;
        const auto& set = project.styleControls.kickReferenceSet;

        if (! set.valid || set.inputs.empty())
            return profile;

        int totalHits = 0;
        int downbeat = 0, middle = 0, end = 0;

        const auto contributing = visitReferenceBars (set.inputs, barIndex, [&] (const KickReferenceBar& bar)
                                                      {
                                                          totalHits += (int) bar.hits.size();

                                                          for (const auto& hit : bar.hits)
                                                          {
                                                              // Clamped before it indexes stepRate; a step beyond
                                                              // the bar is counted on the last step and so falls
                                                              // in the end group.
                                                              const auto step = rapClampInt (hit.step, 0, stepsPerBar - 1);
                                                              profile.stepRate[(size_t) step] += 1.0f;

                                                              // Steps 0 and 8 are tested first, so the middle
                                                              // group is 1 to 13 without 8, and the end group
                                                              // starts at 14.
                                                              if (step == 0 || step == 8)
                                                                  ++downbeat;
                                                              else if (step < 14)
                                                                  ++middle;
                                                              else
                                                                  ++end;
                                                          } });

        // Also guards the divisions by the bar count below.
        if (contributing == 0)
            return profile;

        const auto c = (float) contributing;
        profile.valid = true;

        // Becomes hits per contributing bar: a step hit in one of two bars ends at 0.5.
        for (auto& rate : profile.stepRate)
            rate /= c;

        // Four hits per bar count as full density: 6 hits over 2 bars give 3 * 0.25 = 0.75, and
        // anything above four stays at 1.
        profile.density = rapClamp ((float) totalHits / c * 0.25f, 0.0f, 1.0f);

        // Bars can contribute without holding a hit; the shares then keep their defaults instead
        // of dividing by zero.
        if (totalHits > 0)
        {
            profile.downbeatShare = (float) downbeat / (float) totalHits;
            profile.middleShare = (float) middle / (float) totalHits;
            profile.endShare = (float) end / (float) totalHits;
        }

        return profile;
    }

    RapHatReferenceSummary rapHatReferenceSummary (const PatternProject& project, int barIndex)
    {
        RapHatReferenceSummary summary;
        const auto& set = project.styleControls.hatReferenceSet;

        if (! set.valid || set.inputs.empty())
            return summary;

        int notes = 0, offbeat = 0, empty = 0;

        const auto contributing = visitReferenceBars (set.inputs, barIndex, [&] (const HatReferenceBar& bar)
                                                      {
                                                          // Fresh for each bar, so a slot filled in one bar
                                                          // can't hide a gap in another.
                                                          std::array<bool, eighthSlots> used {};

                                                          for (const auto& hit : bar.notes)
                                                          {
                                                              const auto step = sixteenthOfThirtySecond (rapThirtySecondOfTick (hit.tick));
                                                              ++notes;
                                                              used[(size_t) eighthOfSixteenth (step)] = true;

                                                              // Odd sixteenths lie between the eighths; 32nd
                                                              // position 3 halves to step 1 and counts here.
                                                              if (step % 2 == 1)
                                                                  ++offbeat;
                                                          }

                                                          empty += countEmpty (used); });

        if (contributing == 0)
            return summary;

        summary.valid = true;
        summary.notesPerBar = (float) notes / (float) contributing;
        summary.offbeatShare = notes > 0 ? (float) offbeat / (float) notes : 0.0f;
        // Divides by all slots of all contributing bars: 3 and 5 empty slots in two bars give 8 /
        // 16 = 0.5.
        summary.emptyEighthShare = (float) empty / ((float) contributing * (float) eighthSlots);
        return summary;
    }

    // Blends the hat reference set with the single hat reference into one profile. Hits are summed
    // as float weights because those of the single reference count for less than a full note.
    RapHatReferenceBarProfile rapHatReferenceBarProfile (const StyleControls& controls, int barIndex)
    {
        RapHatReferenceBarProfile profile;
        int empty = 0;
        float hitWeight = 0.0f, offbeatWeight = 0.0f, thirtySecondWeight = 0.0f;

        auto contributing = visitReferenceBars (controls.hatReferenceSet.inputs, barIndex, [&] (const HatReferenceBar& bar)
                                                {
                                                    std::array<bool, eighthSlots> used {};

                                                    for (const auto& hit : bar.notes)
                                                    {
                                                        const auto position = rapThirtySecondOfTick (hit.tick);
                                                        const auto step = sixteenthOfThirtySecond (position);
                                                        const auto slot = (size_t) eighthOfSixteenth (step);

                                                        hitWeight += 1.0f;
                                                        profile.eighthRate[slot] += 1.0f;
                                                        used[slot] = true;

                                                        if (step % 2 == 1)
                                                            offbeatWeight += 1.0f;

                                                        // Odd 32nd positions lie off the sixteenth grid.
                                                        // This is independent of the offbeat test: position
                                                        // 5 falls on step 2 and counts only here, position 3
                                                        // counts in both.
                                                        if (position % 4 == 1 || position % 4 == 3)
                                                            thirtySecondWeight += 1.0f;
                                                    }

                                                    empty += countEmpty (used); });

        // The single input weighs its structural steps and its off-grid 32nd slots on their own.
        const auto& single = controls.hatReference;

        if (single.valid && ! single.bars.empty())
        {
            // A null result leaves the totals and the bar count untouched, so the set alone
            // decides the profile.
            if (const auto* bar = referenceBarFor (single.bars, single.barCount, barIndex))
            {
                std::array<bool, eighthSlots> used {};

                for (const auto h : bar->gridSteps)
                {
                    // Grid steps are already sixteenths, so they go straight to the eighth slot
                    // without the 32nd conversion.
                    const auto slot = (size_t) eighthOfSixteenth (h);
                    hitWeight += 0.8f;
                    profile.eighthRate[slot] += 0.8f;
                    used[slot] = true;

                    // Adds less than the 0.8 hit weight, so a bar made up only of odd grid steps
                    // reaches an offbeat share of 0.5 / 0.8 = 0.625, not 1.
                    if (h % 2 != 0)
                        offbeatWeight += 0.5f;
                }

                for (const auto h : bar->offGridSlots)
                {
                    const auto step = sixteenthOfThirtySecond (h);
                    const auto slot = (size_t) eighthOfSixteenth (step);
                    hitWeight += 0.7f;
                    profile.eighthRate[slot] += 0.6f;
                    used[slot] = true;

                    if (step % 2 == 1)
                        offbeatWeight += 0.7f;

                    if (h % 4 == 1 || h % 4 == 3)
                        thirtySecondWeight += 0.6f;
                }

                empty += countEmpty (used);
                // Counts as one whole bar in the averages although its hits weigh less. It must
                // rise together with the empty count, or emptyEighthShare would divide by too few
                // slots.
                ++contributing;
            }
        }

        if (contributing == 0)
            return profile;

        const auto c = (float) contributing;
        profile.valid = true;

        for (auto& rate : profile.eighthRate)
            rate /= c;

        // A weighted figure: one set bar with 8 notes and a single bar with 10 grid steps give (8
        // + 8) / 2 = 8.
        profile.notesPerBar = hitWeight / c;

        if (hitWeight > 0.0f)
        {
            profile.offbeatShare = offbeatWeight / hitWeight;
            profile.thirtySecondShare = thirtySecondWeight / hitWeight;
        }

        profile.emptyEighthShare = (float) empty / (c * (float) eighthSlots);
        return profile;
    }
} // namespace dsg
