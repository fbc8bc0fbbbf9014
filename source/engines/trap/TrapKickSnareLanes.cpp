/*
 * Writes the snare and kick lanes of a trap pattern, bar by bar, from substyle, bar role,
 * half-time level and random draws. The snare lane is placed directly. The kick lane goes through
 * a candidate list: each bar's optional hits are weighed against density and any reference bars,
 * merged so that a step holds one candidate, topped up with anchors, capped per bar, and only then
 * turned into notes with the lane's pitch and accents. Both lanes take their chances and
 * velocities from the passed RandomSource, so adding, removing or reordering a draw shifts the
 * results that follow it.
 */
#include "engines/trap/TrapEngine.h"

#include "generation/LaneQueries.h"
#include "generation/NotePruning.h"
#include "generation/ReferenceBars.h"

#include <algorithm>

namespace dsg
{
    namespace
    {
        constexpr int kickFallbackNote = 36;
        constexpr int snareFallbackNote = 38;

        // The chance of the ending bar's last-step snare, by substyle id.
        float snareFillChance (int id) noexcept
        {
            switch (id)
            {
                case 0:
                    return 0.34f;
                case 1:
                    return 0.18f;
                case 2:
                    return 0.24f;
                case 3:
                    return 0.46f;
                case 4:
                    return 0.36f;
                case 5:
                    return 0.26f;
                default:
                    return 0.3f;
            }
        }

        // Scales the kick density before generateTrapKickLane clamps it; id 0 and unknown ids stay
        // neutral at 1.
        float kickSubstyleFactor (int id) noexcept
        {
            switch (id)
            {
                case 1:
                    return 0.78f;
                case 2:
                    return 0.86f;
                case 3:
                    return 1.18f;
                case 4:
                    return 0.94f;
                case 5:
                    return 0.9f;
                default:
                    return 1.0f;
            }
        }

        // The per-bar cap ranks Anchor, Pickup, Answer, Syncopation, Ghost.
        int capPriority (int kind) noexcept
        {
            switch (kind)
            {
                case trapAnchor:
                    return 5;
                case trapPickup:
                    return 4;
                case trapAnswer:
                    return 3;
                case trapSyncopation:
                    return 2;
                default:
                    return 1;
            }
        }

        // Shifts the profile's kick range by role. With a kick range of 90 to 120, an anchor gets
        // 100 to 120 and an answer 94 to 114, while a ghost gets 70 to 84, wholly below the normal
        // minimum. The results may leave the MIDI range, so the caller clamps both ends.
        VelocityRange mergeVelocityRange (int kind, const VelocityRange& kick) noexcept
        {
            const auto lo = kick.min;
            const auto hi = kick.max;

            switch (kind)
            {
                case trapAnchor:
                    return { lo + 10, hi };
                case trapAnswer:
                    return { lo + 4, hi - 6 };
                case trapSyncopation:
                    return { lo + 2, hi - 8 };
                case trapPickup:
                    return { lo + 4, hi - 4 };
                default:
                    return { lo - 20, lo - 6 };
            }
        }

        void sortByStep (std::vector<TrapKickCandidate>& candidates)
        {
            std::stable_sort (candidates.begin(), candidates.end(), [] (const TrapKickCandidate& a, const TrapKickCandidate& b)
                              { return a.note.step < b.note.step; });
        }

        // The clamp keeps the result usable as an index into a per-bar array, so a step past the
        // end counts towards the last bar. It needs bars to be at least 1.
        int barOf (int step, int bars) noexcept { return std::clamp (step / stepsPerBar, 0, bars - 1); }
    } // namespace

    //==============================================================================
    void generateTrapSnareLane (LaneTrack& lane, const PatternProject& project, const TrapSubstyleProfile& profile, const BarRolePlan& plan, RandomSource& rng)
    {
        lane.notes.clear();

        const auto pitch = laneDefaultNote (lane.type, snareFallbackNote);
        const auto lo = profile.snareVelocity.min;
        const auto hi = profile.snareVelocity.max;
        const auto level = trapHalfTimeLevel (project);
        const auto bars = std::max (1, project.settings.bars);
        auto fill = snareFillChance (profile.id);

        // The strongest half-time level makes the closing snare a little likelier; substyle 3 then
        // reaches 0.46 + 0.06 = 0.52.
        if (level == 2)
            fill += 0.06f;

        auto add = [&] (int step, int velocity, bool isGhost)
        { lane.notes.push_back (makeNote (pitch, step, 1, velocity, 0, isGhost)); };

        // Within a bar the notes are added in rising step order, so the lane comes out sorted
        // without a sort.
        for (int b = 0; b < bars; ++b)
        {
            const auto start = b * stepsPerBar;

            if (level == 0)
            {
                add (start + 4, rng.nextInt (lo, hi), false);
                add (start + 12, rng.nextInt (lo, hi), false);
            }
            else
            {
                // Half-time: one backbeat on the third beat.
                add (start + 8, rng.nextInt (lo, hi), false);

                // The substyle test comes first, so other substyles consume no draw here. The
                // extra hit is 8 softer than a fresh draw but never below the profile minimum:
                // with a minimum of 96, a draw of 100 gives 96, not 92.
                if (profile.id == 3 && rng.nextFloat() < 0.3f)
                    add (start + 11, std::max (lo, rng.nextInt (lo, hi) - 8), false);

                if (profile.id == 4 && rng.nextFloat() < 0.24f)
                    add (start + 14, std::max (lo, rng.nextInt (lo, hi) - 12), true);
            }

            // The role test short-circuits, so only ending bars consume the chance draw.
            if (barRoleAt (plan, b) == endingBar && std::clamp (fill, 0.0f, 0.92f) > rng.nextFloat())
                add (start + 15, std::max (lo, rng.nextInt (lo, hi) - 8), false);
        }
    }

    //==============================================================================
    void generateTrapKickLane (LaneTrack& lane,
                               const PatternProject& project,
                               const TrapSubstyleProfile& profile,
                               const StyleControls& controls,
                               const BarRolePlan& plan,
                               RandomSource& rng)
    {
        lane.notes.clear();

        const auto pitch = laneDefaultNote (lane.type, kickFallbackNote);
        const auto level = trapHalfTimeLevel (project);
        const auto halfTimeFactor = level == 0 ? 1.0f : (level == 1 ? 0.86f : 0.74f);
        const auto lowEnd = trapStyleControl (controls, trapLowEndCouplingControl, 0.7f, 1.5f);
        // The factors multiply, then the clamp keeps even a very sparse setting at 0.12. For
        // example, amount 0.5, kick density 0.8, substyle 3, level 1 and a neutral low-end control
        // give 0.4 * 1.18 * 0.86, about 0.41.
        const auto density = std::clamp (project.settings.densityAmount * profile.kickDensity * kickSubstyleFactor (profile.id) * halfTimeFactor * lowEnd, 0.12f, 1.0f);
        const auto candidates = chooseTrapKickHits (std::max (1, project.settings.bars), density, profile, controls, plan, level != 0, rng);

        for (const auto& candidate : candidates)
        {
            // Works on a copy because the candidate carries the fallback pitch; the lane's own
            // pitch replaces it here.
            auto note = candidate.note;
            note.pitch = pitch;

            // Accents are added after the velocity draw, so they can exceed the profile's range
            // and are held within 1 to 127.
            if (candidate.kind == trapAnchor)
                note.velocity = std::clamp (note.velocity + 3, 1, 127);
            else if (candidate.kind == trapPickup)
                note.velocity = std::clamp (note.velocity + 1, 1, 127);

            lane.notes.push_back (note);
        }

        keepLoudestNotePerStep (lane.notes);
    }

    // Builds each bar's hits as a series of independent chances. Each chance starts from a base
    // plus a share of the density x, is shifted by bar role or substyle, scaled by the reference
    // bar if there is one, clamped, and compared with a draw. The result is sorted by step and
    // holds at most the substyle's cap per bar.
    std::vector<TrapKickCandidate> chooseTrapKickHits (int bars,
                                                       float x,
                                                       const TrapSubstyleProfile& profile,
                                                       const StyleControls& controls,
                                                       const BarRolePlan& plan,
                                                       bool halfTime,
                                                       RandomSource& rng)
    {
        const auto n = std::max (1, bars);
        const auto id = profile.id;
        const auto o = id == 1 || id == 5 ? 0.84f : 1.0f; // the sparse substyles hold back
        const auto t = id == 3 ? 1.16f : 1.0f; // RageTrap pushes
        // Bounce only takes effect through the reference scaling of the syncopation and answer
        // chances; at 1 it adds nothing there.
        const auto m = trapStyleControl (controls, trapBounceControl, 0.65f, 1.5f);
        const auto a = halfTime ? 2 : 0; // the third-beat anchor moves to step 10 in half-time
        std::vector<TrapKickCandidate> candidates;

        auto merge = [&] (int step, int kind)
        { mergeTrapKickCandidate (candidates, step, kind, n, profile, rng); };

        for (int b = 0; b < n; ++b)
        {
            const auto r = barRoleAt (plan, b);
            const auto R = trapKickReferenceBar (controls, b);
            const auto start = b * stepsPerBar;

            // The downbeat is unconditional, so each bar starts with one anchor whatever the
            // density.
            merge (start, trapAnchor);

            // Third-beat anchor.
            auto c = 0.46f + 0.28f * x;
            c += r == variationBar ? 0.1f : (r == endingBar ? 0.06f : 0.0f);
            c += id == 1 || id == 5 ? -0.08f : (id == 3 ? 0.14f : 0.0f);

            if (R.hasReference)
            {
                // A reference that never hits this step and has no anchors scales the chance by
                // 0.88; one hitting it in each bar with half its hits on anchors would give 1.39,
                // limited to 1.28.
                c *= std::clamp (0.88f + 0.42f * R.stepWeight[(size_t) (8 + a)] + 0.18f * R.anchorShare, 0.76f, 1.28f);

                // Density is a quarter of the average hits per bar, so this means fewer than 1.2
                // reference kicks per bar.
                if (R.density < 0.3f && r == baseBar)
                    c *= 0.88f;
            }

            if (std::clamp (c * o * t, 0.1f, 0.96f) > rng.nextFloat())
                merge (start + 8 + a, trapAnchor);

            // Syncopation: a coin between steps 6 and 11, or the strongest reference step.
            c = 0.18f + 0.34f * x;
            c += r == variationBar ? 0.12f : (r == endingBar ? 0.08f : 0.0f);
            c += id == 3 ? 0.14f : (id == 1 ? -0.06f : 0.0f);
            // The coin is drawn even when a reference replaces the step below, so both paths
            // consume the same number of draws here.
            auto step = rng.nextFloat() < 0.55f ? 6 : 11;

            if (R.hasReference)
            {
                auto best = -1.0f;

                for (int k : { 6, 11, 12, 13 })
                {
                    // Steps 12 and 13 gain from a reference with many late hits. With a late share
                    // of 0.5, a weight of 0.45 on step 12 scores 0.54 and beats 0.5 on step 11. On
                    // a tie the earlier step stays.
                    const auto score = R.stepWeight[(size_t) k] + (k >= 12 ? 0.18f * R.lateShare : 0.0f);

                    if (score > best)
                    {
                        best = score;
                        step = k;
                    }
                }

                c *= std::clamp (0.86f + 0.34f * R.syncopationShare + 0.28f * best + 0.16f * (m - 1.0f), 0.74f, 1.32f);
            }

            if (std::clamp (c * o * t, 0.05f, 0.92f) > rng.nextFloat())
                merge (start + step, trapSyncopation);

            // Answer in the second half.
            c = 0.16f + 0.26f * x;
            c += id == 2 || id == 4 ? 0.06f : (id == 1 || id == 5 ? -0.06f : (id == 3 ? 0.12f : 0.0f));
            step = 10;

            if (R.hasReference)
            {
                // Starting from step 10's own weight makes it the default: another step must be
                // strictly heavier to replace it, and an empty reference leaves it at 10.
                auto best = R.stepWeight[10];

                for (int k : { 9, 10, 11, 13 })
                {
                    if (R.stepWeight[(size_t) k] > best)
                    {
                        best = R.stepWeight[(size_t) k];
                        step = k;
                    }
                }

                c *= std::clamp (0.84f + 0.38f * R.syncopationShare + 0.32f * best + 0.18f * (m - 1.0f), 0.72f, 1.34f);
            }

            // The chosen step may already hold the half-time anchor or the syncopation; the merge
            // then keeps a single candidate there.
            if (std::clamp (c * o * t, 0.04f, 0.82f) > rng.nextFloat())
                merge (start + step, trapAnswer);

            // Pickup into the next bar.
            c = 0.18f + 0.22f * x;
            c += r == endingBar ? 0.22f : 0.0f;
            c += id == 4 ? 0.1f : (id == 3 ? 0.08f : 0.0f);

            if (R.hasReference)
            {
                c *= std::clamp (0.86f + 0.42f * R.lateShare + 0.24f * R.stepWeight[14], 0.72f, 1.3f);

                if (R.density < 0.24f && r == baseBar)
                    c *= 0.82f;
            }

            // Unlike the three chances above, this one is not scaled by the substyle factors o and
            // t.
            if (std::clamp (c, 0.06f, 0.9f) > rng.nextFloat())
                merge (start + 14, trapPickup);

            // RageTrap's extra syncopation on step 12.
            c = std::clamp (0.2f + 0.2f * x, 0.06f, 0.72f);

            if (R.hasReference)
                c *= std::clamp (0.86f + 0.44f * R.syncopationShare + 0.26f * R.stepWeight[12], 0.74f, 1.34f);

            // The chance is worked out for each substyle, but the draw happens only for substyle
            // 3.
            if (id == 3 && c > rng.nextFloat())
                merge (start + 12, trapSyncopation);

            // Ghosts stay rare: even at full density the chance is 0.14. The second draw, choosing
            // the step, is made only when the first succeeds.
            if (std::clamp (0.06f + 0.08f * x, 0.0f, 0.24f) > rng.nextFloat())
                merge (start + (rng.nextFloat() < 0.5f ? 7 : 13), trapGhost);
        }

        // Every bar gets its required anchors (two for RageTrap).
        sortByStep (candidates);
        std::vector<int> anchors ((size_t) n, 0);

        for (const auto& candidate : candidates)
            if (candidate.kind == trapAnchor)
                ++anchors[(size_t) barOf (candidate.note.step, n)];

        // The downbeat already supplies one anchor per bar, so the top-up acts only where two are
        // required and the third-beat chance failed.
        const auto required = id == 3 ? 2 : 1;

        for (int b = 0; b < n; ++b)
            if (anchors[(size_t) b] < required)
                merge (b * stepsPerBar + 8 + a, trapAnchor);

        // Top-up anchors were appended at the end of the list, so the step order has to be
        // restored.
        std::stable_sort (candidates.begin(), candidates.end(), [] (const TrapKickCandidate& p, const TrapKickCandidate& q)
                          {
                              if (p.note.step != q.note.step)
                                  return p.note.step < q.note.step;

                              return p.kind < q.kind; });

        // Capping comes after the top-up. A bar has at most two anchors, they rank highest, and
        // the smallest cap is 3, so no required anchor is lost.
        capTrapKickCandidates (candidates, n, id);
        return candidates;
    }

    // Limits each bar separately and joins the bars in order, so a list sorted by step stays
    // sorted. Bars within the cap pass through unchanged.
    void capTrapKickCandidates (std::vector<TrapKickCandidate>& candidates, int bars, int substyleId)
    {
        const auto cap = substyleId == 1 || substyleId == 5 ? 3 : (substyleId == 3 ? 5 : 4);
        const auto n = std::max (1, bars);
        std::vector<TrapKickCandidate> kept;

        for (int b = 0; b < n; ++b)
        {
            std::vector<TrapKickCandidate> bar;

            for (const auto& candidate : candidates)
                if (barOf (candidate.note.step, n) == b)
                    bar.push_back (candidate);

            if ((int) bar.size() > cap)
            {
                // Ranks by role, cuts, then returns to step order. With a cap of 3, a bar with an
                // anchor on 0, syncopation on 6, answer on 10 and pickup on 14 loses the
                // syncopation. Among equal roles the later step goes first.
                std::stable_sort (bar.begin(), bar.end(), [] (const TrapKickCandidate& p, const TrapKickCandidate& q)
                                  {
                                      if (capPriority (p.kind) != capPriority (q.kind))
                                          return capPriority (p.kind) > capPriority (q.kind);

                                      return p.note.step < q.note.step; });
                bar.resize ((size_t) cap);
                sortByStep (bar);
            }

            kept.insert (kept.end(), bar.begin(), bar.end());
        }

        candidates = std::move (kept);
    }

    // Keeps at most one candidate per step, which the callers rely on when they merge overlapping
    // roles. Steps outside the pattern are ignored without a draw.
    void mergeTrapKickCandidate (std::vector<TrapKickCandidate>& candidates, int step, int kind, int bars, const TrapSubstyleProfile& profile, RandomSource& rng)
    {
        if (step < 0 || step >= std::max (1, bars) * stepsPerBar)
            return;

        for (auto& candidate : candidates)
        {
            if (candidate.note.step == step)
            {
                // The lower kind constant wins, so the order of those constants matters. The
                // existing note keeps its velocity and ghost flag, and no velocity is drawn.
                candidate.kind = std::min (candidate.kind, kind);
                return;
            }
        }

        const auto range = mergeVelocityRange (kind, profile.kickVelocity);
        const auto velocity = rng.nextInt (std::clamp (range.min, 1, 127), std::clamp (range.max, 1, 127));
        candidates.push_back ({ makeNote (kickFallbackNote, step, 1, velocity, 0, kind == trapGhost), kind });
    }

    //==============================================================================
    TrapKickReferenceBar trapKickReferenceBar (const StyleControls& controls, int barIndex)
    {
        TrapKickReferenceBar bar;
        const auto& set = controls.kickReferenceSet;

        if (! set.valid || set.inputs.empty())
            return bar;

        int total = 0, anchorHits = 0, syncopationHits = 0, lateHits = 0;

        const auto used = visitReferenceBars (set.inputs, barIndex, [&] (const KickReferenceBar& reference)
                                              {
                                                  total += (int) reference.hits.size();

                                                  for (const auto& hit : reference.hits)
                                                  {
                                                      // Out-of-range hits are folded onto the first or
                                                      // last step, which keeps the array index valid and
                                                      // still counts them in the total.
                                                      const auto step = std::clamp (hit.step, 0, stepsPerBar - 1);
                                                      bar.stepWeight[(size_t) step] += 1.0f;
                                                      // Steps 8 and 10 both count, covering the third-beat
                                                      // anchor of normal and half-time patterns alike.
                                                      // Hits on steps such as 4 or 7 fall in no group, so
                                                      // the three shares need not add up to 1.
                                                      anchorHits += step == 0 || step == 8 || step == 10 ? 1 : 0;
                                                      syncopationHits += step == 6 || step == 11 || step == 12 || step == 13 ? 1 : 0;
                                                      lateHits += step >= 14 ? 1 : 0;
                                                  } });

        // Leaving here also protects the averages below from division by zero.
        if (used == 0)
            return bar;

        bar.hasReference = true;

        // Turns hit counts into average hits per used bar; a step hit in one of two bars weighs
        // 0.5.
        for (auto& weight : bar.stepWeight)
            weight /= (float) used;

        // Four or more hits per bar count as full density; six hits over two bars give 3 * 0.25 =
        // 0.75.
        bar.density = std::clamp ((float) total / (float) used * 0.25f, 0.0f, 1.0f);

        // Used bars may contain no hits. The shares then stay at their defaults instead of
        // dividing by zero, while hasReference remains true.
        if (total > 0)
        {
            bar.anchorShare = (float) anchorHits / (float) total;
            bar.syncopationShare = (float) syncopationHits / (float) total;
            bar.lateShare = (float) lateHits / (float) total;
        }

        return bar;
    }
} // namespace dsg
