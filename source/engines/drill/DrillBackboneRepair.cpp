/*
 * Rewrites a project's drum lanes in place to fit a drill phrase plan: missing anchor hits are
 * added, notes that clash with them go, and crowded bars are thinned. repairDrillBackbones drives
 * it, taking one lane at a time in a fixed order, since the hat accents are cleared around the
 * hats settled just before. The role text on each note steers the work: it marks what is
 * protected, and its priority feeds both the lane sort and the choice of notes a full bar keeps.
 * The helpers that add notes append them unsorted, so the order of sorting, spacing, capping and
 * clamping matters.
 */
#include "engines/drill/DrillEngine.h"

#include <algorithm>
#include <cstdlib>

namespace dsg
{
    namespace
    {
        constexpr int referenceWindowTicks = 120; // a reference hat this close stands in for a backbone hat
        constexpr int hatSpacingTicks = 96; // unprotected hats this close to a protected one go
        constexpr int hatFxClearanceTicks = 80; // accents this close to a backbone hat go

        int tickOf (const NoteEvent& note) noexcept { return note.step * ticksPerStep + note.microOffset; }
        // Uses the step alone: a note on a bar's first step with a negative offset still belongs
        // to that bar, though it sounds before the bar line.
        int barOf (const NoteEvent& note) noexcept { return note.step / stepsPerBar; }

        bool isReferenceHat (const NoteEvent& note) { return note.semanticRole.startsWith (drillRole::hatReferencePrefix); }

        // The lane's track when the repair may rewrite it: first of its type, in the set, enabled, unlocked.
        LaneTrack* repairable (PatternProject& project, const DrillLaneSet& laneSet, int laneType)
        {
            auto* track = project.firstTrackOfType (laneType);

            // Only the first track is looked at. If it is locked or disabled the lane is left
            // alone, even when a second track of the same type could be edited.
            if (track == nullptr || laneSet.count (laneType) == 0 || ! track->enabled || track->locked)
                return nullptr;

            return track;
        }

        int hatCap (int hatDensity) noexcept
        {
            return hatDensity == drillHatSparse ? 8 : (hatDensity == drillHatDense ? 14 : 11);
        }

        template <typename Keep>
        void keepOnly (std::vector<NoteEvent>& notes, Keep&& keep)
        {
            notes.erase (std::remove_if (notes.begin(), notes.end(), [&] (const NoteEvent& n)
                                         { return ! keep (n); }),
                         notes.end());
        }

        //==============================================================================
        void repairHats (LaneTrack& hat, const DrillPhrasePlan& plan)
        {
            // Backbone hats go in before the spacing, so that plain hats are cleared around the
            // new ones too.
            for (const auto& bar : plan.barPlans)
                repairDrillHatBackbone (hat, bar);

            sortAndDedupeDrillLane (hat.notes);

            std::vector<NoteEvent> spaced;

            // The lane is rebuilt from the plan's bars, so hats in bars the plan doesn't cover are
            // dropped.
            for (const auto& bar : plan.barPlans)
            {
                const auto kept = spaceDrillHatBar (hat.notes, bar.barIndex);
                spaced.insert (spaced.end(), kept.begin(), kept.end());
            }

            hat.notes = std::move (spaced);
            sortAndDedupeDrillLane (hat.notes);

            for (const auto& bar : plan.barPlans)
            {
                const auto references = (int) std::count_if (hat.notes.begin(), hat.notes.end(), [&] (const NoteEvent& n)
                                                             { return barOf (n) == bar.barIndex && isReferenceHat (n); });
                // The cap rises to the number of reference hats, which rank highest, so capping
                // never removes one. A sparse bar with 10 references keeps those 10 instead of 8,
                // and nothing else; with 5 references, 3 places are left, filled by backbone hats
                // first.
                capDrillBarNotes (hat.notes, bar.barIndex, std::max (hatCap (bar.hatDensity), references));
            }

            for (auto& n : hat.notes)
            {
                if (n.semanticRole == drillRole::hatBackbone)
                {
                    n.microOffset = 0;
                    n.velocity = drillClampInt (n.velocity, 44, 108);
                }
                else if (isReferenceHat (n))
                {
                    // Reference hats keep a wider range of timing and velocity than the other
                    // hats, so more of their own feel survives.
                    n.microOffset = drillClampInt (n.microOffset, -120, 120);
                    n.velocity = drillClampInt (n.velocity, 36, 118);
                }
                else
                {
                    n.microOffset = drillClampInt (n.microOffset, -60, 90);
                    n.velocity = drillClampInt (n.velocity, 44, 108);
                }
            }
        }

        void repairHatFx (LaneTrack& fx, const LaneTrack* hat, const DrillPhrasePlan& plan)
        {
            sortAndDedupeDrillLane (fx.notes);

            // Only backbone hats clear accents; reference hats and plain hats don't. An accent 80
            // ticks from a backbone hat goes, one at 81 stays. The tick distance is tested first
            // because it is cheaper than comparing role text.
            if (hat != nullptr)
            {
                keepOnly (fx.notes, [hat] (const NoteEvent& n)
                          {
                              for (const auto& h : hat->notes)
                                  if (std::abs (tickOf (n) - tickOf (h)) <= hatFxClearanceTicks && h.semanticRole == drillRole::hatBackbone)
                                      return false;

                              return true; });
            }

            for (const auto& bar : plan.barPlans)
                capDrillBarNotes (fx.notes, bar.barIndex, bar.phraseRole == drillRelease ? 3 : 2);

            for (auto& n : fx.notes)
            {
                n.microOffset = drillClampInt (n.microOffset, -120, 120);
                n.velocity = drillClampInt (n.velocity, 40, 96);
            }
        }

        void repairSnare (LaneTrack& snare, const DrillPhrasePlan& plan)
        {
            sortAndDedupeDrillLane (snare.notes);
            // Everything but backbone hits leaves the snare lane. Backbone hits on steps the plan
            // doesn't name stay.
            keepOnly (snare.notes, [] (const NoteEvent& n)
                      { return n.semanticRole == drillRole::snareBackbone; });

            const auto pitch = laneDefaultNote (LaneType::Snare, 38);

            for (const auto& bar : plan.barPlans)
            {
                for (auto s : bar.snareSteps)
                {
                    // A negative entry is an unused place in the plan's list, not a step.
                    if (s < 0)
                        continue;

                    const auto step = bar.barIndex * stepsPerBar + s;
                    // The offset isn't compared, so a backbone hit played early or late on this
                    // step still counts and no second one is added. Snare step 8 in bar 2 is
                    // looked up as step 2 * 16 + 8 = 40.
                    const auto present = std::any_of (snare.notes.begin(), snare.notes.end(), [step] (const NoteEvent& n)
                                                      { return n.step == step && n.semanticRole == drillRole::snareBackbone; });

                    if (! present)
                        snare.notes.push_back (drillNote (pitch, step, 104, 0, drillRole::snareBackbone));
                }
            }

            sortAndDedupeDrillLane (snare.notes);
        }

        void repairClapGhost (LaneTrack& clap, const DrillPhrasePlan& plan)
        {
            sortAndDedupeDrillLane (clap.notes);
            // This leaves each planned bar either its clap layers or at most one ghost, so the
            // loop below has just those two kinds to clamp.
            repairDrillSnareLayers (clap, plan);
            sortAndDedupeDrillLane (clap.notes);

            for (auto& n : clap.notes)
            {
                if (n.semanticRole == drillRole::clapLayer)
                {
                    // A layer may land with the snare step or up to 24 ticks behind it, never
                    // ahead; ghosts may also lead by up to 18.
                    n.microOffset = drillClampInt (n.microOffset, 0, 24);
                    n.velocity = drillClampInt (n.velocity, 56, 92);
                }
                else
                {
                    n.microOffset = drillClampInt (n.microOffset, -18, 40);
                    n.velocity = drillClampInt (n.velocity, 34, 76);
                    n.isGhost = true;
                }
            }
        }

        void repairKick (LaneTrack& kick, const DrillPhrasePlan& plan)
        {
            sortAndDedupeDrillLane (kick.notes);

            keepOnly (kick.notes, [&plan] (const NoteEvent& n)
                      {
                          const auto bar = barOf (n);

                          // Bars outside the plan have no snare steps to avoid, so their kicks
                          // stay. The index below relies on barPlans being in bar order, starting
                          // at bar 0.
                          if (bar < 0 || bar >= (int) plan.barPlans.size())
                              return true;

                          return ! drillStepListHas (plan.barPlans[(size_t) bar].snareSteps, n.step % stepsPerBar); });

            const auto pitch = laneDefaultNote (LaneType::Kick, 36);

            for (const auto& bar : plan.barPlans)
            {
                // Tested after the snare filter, so a bar that lost all its kicks there also gets
                // one. With no first kick step in the plan (a negative entry), the kick falls on
                // the bar's first step.
                const auto empty = std::none_of (kick.notes.begin(), kick.notes.end(), [&bar] (const NoteEvent& n)
                                                 { return barOf (n) == bar.barIndex; });

                // Appended at the end: the lane is not sorted again.
                if (empty)
                    kick.notes.push_back (drillNote (pitch, bar.barIndex * stepsPerBar + std::max (0, bar.kickSteps[0]), 108, 0, drillRole::kickAnchor));

                capDrillBarNotes (kick.notes, bar.barIndex, bar.phraseRole == drillLift || bar.phraseRole == drillRelease ? 3 : 2);
            }
        }
    } // namespace

    //==============================================================================
    int drillRolePriority (const juce::String& role)
    {
        // Higher numbers win. The exact roles are tested before the word searches, so a role named
        // here keeps its rank even if its text contains one of those words.
        if (role.startsWith (drillRole::hatReferencePrefix))
            return 7;

        if (role == drillRole::hatBackbone || role == drillRole::snareBackbone)
            return 6;

        if (role == drillRole::kickAnchor || role == drillRole::hatFxPhraseEdge)
            return 5;

        if (role == drillRole::clapLayer)
            return 4;

        if (role.contains ("triplet") || role.contains ("transition") || role.contains ("release"))
            return 3;

        return 2;
    }

    bool isProtectedDrillHat (const NoteEvent& note)
    {
        return note.semanticRole == drillRole::hatBackbone || isReferenceHat (note);
    }

    void sortAndDedupeDrillLane (std::vector<NoteEvent>& notes)
    {
        // The sort comes first so that deduping works on an ordered lane. Being stable, it leaves
        // notes that compare equal in the order they had.
        std::stable_sort (notes.begin(), notes.end(), [] (const NoteEvent& a, const NoteEvent& b)
                          { return drillNoteOrderLess (a, b, drillRolePriority); });
        dedupeDrillNotesByTickAndPitch (notes);
    }

    // Keeps the n best notes of one bar, by role priority and then velocity, and leaves other bars
    // untouched. With n = 2 and notes of priority 5 at velocity 90, 2 at 120 and 2 at 100, the
    // first two stay. Zero or a negative n empties the bar.
    void capDrillBarNotes (std::vector<NoteEvent>& notes, int barIndex, int n)
    {
        struct Ranked
        {
            size_t index;
            int priority;
            int velocity;
        };

        std::vector<Ranked> inBar;

        for (size_t i = 0; i < notes.size(); ++i)
            if (barOf (notes[i]) == barIndex)
                inBar.push_back ({ i, 0, notes[i].velocity });

        // Most of the cost is the role text, so a bar within its cap returns before any priority
        // is worked out.
        if ((int) inBar.size() <= n)
            return;

        for (auto& r : inBar)
            r.priority = drillRolePriority (notes[r.index].semanticRole);

        // Best first; the stable sort keeps the earlier note ahead at a full tie.
        std::stable_sort (inBar.begin(), inBar.end(), [] (const Ranked& a, const Ranked& b)
                          { return a.priority != b.priority ? a.priority > b.priority : a.velocity > b.velocity; });

        // Notes are marked by their place in the lane rather than copied from the ranking, so the
        // survivors keep their lane order.
        std::vector<bool> drop (notes.size(), false);

        for (size_t k = (size_t) std::max (0, n); k < inBar.size(); ++k)
            drop[inBar[k].index] = true;

        std::vector<NoteEvent> kept;
        kept.reserve (notes.size());

        for (size_t i = 0; i < notes.size(); ++i)
            if (! drop[i])
                kept.push_back (std::move (notes[i]));

        notes = std::move (kept);
    }

    void repairDrillHatBackbone (LaneTrack& hatTrack, const DrillBarPlan& bar)
    {
        const auto pitch = laneDefaultNote (LaneType::HiHat, 42);

        for (auto s : bar.hatAnchorSteps)
        {
            if (s < 0)
                continue;

            const auto step = bar.barIndex * stepsPerBar + s;
            // The whole lane is searched, so a reference hat just across the bar line can cover an
            // anchor. Hats added here are seen by later anchors, so a repeated step adds nothing.
            // The caller must sort afterwards.
            const auto tick = step * ticksPerStep;
            // Positions are compared before roles: only the few notes around the step need a text test.
            const auto covered = std::any_of (hatTrack.notes.begin(), hatTrack.notes.end(), [step, tick] (const NoteEvent& n)
                                              {
                                                  if (n.step == step && n.microOffset == 0 && n.semanticRole == drillRole::hatBackbone)
                                                      return true;

                                                  return std::abs (tickOf (n) - tick) <= referenceWindowTicks && isReferenceHat (n); });

            if (! covered)
                hatTrack.notes.push_back (drillNote (pitch, step, 86, 0, drillRole::hatBackbone));
        }
    }

    std::vector<NoteEvent> spaceDrillHatBar (const std::vector<NoteEvent>& notes, int barIndex)
    {
        std::vector<NoteEvent> protectedHats;

        for (const auto& n : notes)
            if (barOf (n) == barIndex && isProtectedDrillHat (n))
                protectedHats.push_back (n);

        // Every protected hat stays, so an unprotected one needs distance from all of them; the lane
        // order of the kept notes is kept.
        std::vector<NoteEvent> kept;

        for (const auto& n : notes)
        {
            if (barOf (n) != barIndex)
                continue;

            // Plain hats don't push each other out. A plain hat 96 ticks from a protected one
            // goes, at 97 it stays. Protected hats of neighbouring bars aren't considered.
            const auto crowded = ! isProtectedDrillHat (n)
                                 && std::any_of (protectedHats.begin(), protectedHats.end(), [&n] (const NoteEvent& p)
                                                 { return std::abs (tickOf (p) - tickOf (n)) <= hatSpacingTicks; });

            if (! crowded)
                kept.push_back (n);
        }

        return kept;
    }

    void repairDrillSnareLayers (LaneTrack& clapTrack, const DrillPhrasePlan& plan)
    {
        std::vector<NoteEvent> result;

        for (const auto& bar : plan.barPlans)
        {
            std::vector<NoteEvent> layers;

            // Only clap layers that sit on one of the bar's snare steps count.
            for (const auto& n : clapTrack.notes)
                if (barOf (n) == bar.barIndex && n.semanticRole == drillRole::clapLayer && drillStepListHas (bar.snareSteps, n.step % stepsPerBar))
                    layers.push_back (n);

            if (! layers.empty())
            {
                // Loudest first within a step, so the unique pass below, which keeps the first of
                // each run, leaves the loudest layer per step.
                std::stable_sort (layers.begin(), layers.end(), [] (const NoteEvent& a, const NoteEvent& b)
                                  { return a.step != b.step ? a.step < b.step : a.velocity > b.velocity; });
                layers.erase (std::unique (layers.begin(), layers.end(), [] (const NoteEvent& a, const NoteEvent& b)
                                           { return a.step == b.step; }),
                              layers.end());
                result.insert (result.end(), layers.begin(), layers.end());
                // A bar with a layer takes no ghost: its ghosts are dropped, as are all notes
                // outside the plan's bars.
                continue;
            }

            const auto s = bar.snareSteps[0];
            const auto push = bar.microFeel == drillFeelPush;

            // Only a pushed or dragged bar gets a ghost in place of a missing layer.
            if ((! push && bar.microFeel != drillFeelDrag) || s == -1)
                continue;

            const NoteEvent* best = nullptr;
            int bestScore = 0;

            for (const auto& n : clapTrack.notes)
            {
                if (barOf (n) != bar.barIndex || n.semanticRole != drillRole::snareGhost)
                    continue;

                const auto b = n.step % stepsPerBar;
                const auto distance = std::abs (b - s);

                // The ghost must lie one or two steps from the first snare, before it for push and
                // after it for drag.
                if (distance < 1 || distance > 2 || (push ? b > s : b < s))
                    continue;

                // Favours loud, close ghosts that lean the way of the feel. For push with the
                // snare on 8, a ghost on 7 (velocity 50, offset -10) scores 50 + 10 + 160 = 220
                // and beats one on 6 (velocity 70, offset -20) with 70 + 20 + 120 = 210. At a tie
                // the earlier note in the lane stays.
                const auto score = n.velocity + std::max (0, push ? -n.microOffset : n.microOffset) + (distance == 1 ? 160 : 120);

                if (best == nullptr || score > bestScore)
                {
                    best = &n;
                    bestScore = score;
                }
            }

            // Copied before the lane is replaced below, because best points into the old notes.
            if (best != nullptr)
                result.push_back (*best);
        }

        clapTrack.notes = std::move (result);
    }

    //==============================================================================
    void repairDrillBackbones (PatternProject& project, const DrillPhrasePlan& plan, const DrillLaneSet& laneSet)
    {
        if (auto* hat = repairable (project, laneSet, LaneType::HiHat))
            repairHats (*hat, plan);

        // The hat lane is passed even when it is locked or disabled: it can't be rewritten then,
        // but accents still keep clear of its backbone.
        if (auto* fx = repairable (project, laneSet, LaneType::HatFX))
            repairHatFx (*fx, project.firstTrackOfType (LaneType::HiHat), plan);

        if (auto* snare = repairable (project, laneSet, LaneType::Snare))
            repairSnare (*snare, plan);

        if (auto* clap = repairable (project, laneSet, LaneType::ClapGhost))
            repairClapGhost (*clap, plan);

        if (auto* kick = repairable (project, laneSet, LaneType::Kick))
            repairKick (*kick, plan);

        // Runs last and receives the whole project, so the drum lanes are already in their
        // repaired state.
        if (auto* sub808 = repairable (project, laneSet, LaneType::Sub808))
            repairDrillSub808Lane (*sub808, project, plan);
    }
} // namespace dsg
