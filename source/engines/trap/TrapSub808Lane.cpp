/*
 * Builds the rhythm of the sub lane from the kick lane: steps, lengths and velocities, with a
 * placeholder pitch on each note. Kicks, bar edges and wide gaps between kicks become candidates,
 * at most one per step. They are then visited in step order, scored against the surrounding lanes
 * and the notes placed so far, and either placed or passed over. Windows of two bars that stay too
 * thin are filled from the leftovers, and a last pass removes overlaps. Because each decision sees
 * the earlier ones, both the candidate order and the order of random draws shape the result.
 */
#include "engines/trap/TrapSub808.h"

#include "generation/LaneQueries.h"
#include "generation/NotePruning.h"

#include <algorithm>
#include <cmath>

namespace dsg
{
    namespace
    {
        constexpr int placedNote = 36; // the pitch pass sets the real pitches
        constexpr int stepsPerWindow = 2 * stepsPerBar;

        // The distance is inclusive, so a distance of 1 takes in the step itself and both
        // neighbours.
        bool within (int a, int b, int distance) noexcept { return std::abs (a - b) <= distance; }

        // Counts notes rather than steps, so several notes stacked on one step each add to the
        // crowding.
        int countWithin (const std::vector<NoteEvent>& notes, int step, int distance)
        {
            return (int) std::count_if (notes.begin(), notes.end(), [&] (const NoteEvent& n)
                                        { return within (n.step, step, distance); });
        }

        // The empty list is static so that the returned reference stays valid when there is no
        // track; callers can then loop without a null check.
        const std::vector<NoteEvent>& notesOf (const LaneTrack* track)
        {
            static const std::vector<NoteEvent> none;
            return track != nullptr ? track->notes : none;
        }

        // The end is exclusive: a note at step 4 with length 3 covers 4, 5 and 6, but not 7.
        bool covers (const NoteEvent& note, int step) noexcept { return note.step <= step && step < note.step + note.length; }

        // The kick role of each kick: heavy hits on the beats anchor, late ones pick up, and any kick
        // with a close neighbour is read as syncopation.
        int classifyKick (const std::vector<NoteEvent>& kicks, size_t index, int bars, const BarRolePlan& plan)
        {
            const auto& kick = kicks[index];
            const auto pos = positionInBar (kick.step);
            int kind;

            // Loudness is tested before position, so a kick at velocity 78 on the downbeat is a
            // ghost, not an anchor.
            if (kick.isGhost || kick.velocity <= 78)
                kind = trapGhost;
            else if (pos == 0 || pos == 8 || pos == 10)
                kind = trapAnchor;
            else if (pos >= 14 || (pos >= 12 && barRoleAt (plan, std::min (kick.step / stepsPerBar, bars - 1)) == endingBar))
                kind = trapPickup;
            else if (pos == 6 || pos == 7 || pos == 11 || pos == 12)
                kind = trapSyncopation;
            else
                kind = trapAnswer;

            // A gap of 0 is not near, so two kicks stacked on one step do not turn each other into
            // syncopation.
            const auto near = [&] (int gap)
            { return gap == 1 || gap == 2; };

            // Runs last and overrides every kind chosen above, ghosts and anchors included: kicks
            // on steps 0 and 2 both become syncopation. Only direct neighbours in the list are
            // compared, so the kicks must be sorted by step.
            if ((index + 1 < kicks.size() && near (kicks[index + 1].step - kick.step)) || (index > 0 && near (kick.step - kicks[index - 1].step)))
                kind = trapSyncopation;

            return kind;
        }

        // Returns an amount to add to a candidate's score, built from the bar's reference
        // statistics. It can be negative, for example for an answer in a sparse reference bar.
        float referenceTerm (const TrapKickReferenceBar& R, int kind, int pos, float lowEnd, float bounce) noexcept
        {
            auto r = R.stepWeight[(size_t) pos] * (kind == trapAnchor ? 0.38f : 0.3f);
            r += R.anchorShare * (pos == 0 || pos == 8 || pos == 12 ? 0.16f : 0.04f);
            r += R.syncopationShare * (kind == trapAnswer || kind == trapSyncopation ? 0.2f : 0.06f);

            if (pos >= 14)
                r += R.lateShare * 0.18f;

            // Both controls are neutral at 1.0. A bounce of 1.5 adds 0.07 to a syncopation and
            // 0.03 to any other kind.
            r += (lowEnd - 1.0f) * 0.12f;
            r += (bounce - 1.0f) * (kind == trapSyncopation ? 0.14f : 0.06f);

            if (R.density < 0.3f && kind == trapAnswer)
                r -= 0.12f;

            return r;
        }

        // The cut-in threshold of a substyle: above 0.35 a strong candidate may cut into a sounding note.
        float cutInReach (int id) noexcept
        {
            // The caller only compares the result with 0.35, so substyles 3, 4 and 0 may cut in
            // and the rest may not.
            switch (id)
            {
                case 3:
                    return 0.62f;
                case 4:
                    return 0.44f;
                case 0:
                    return 0.36f;
                default:
                    return 0.22f;
            }
        }

        // The bonus shifts the draw but cannot leave the range: with a range of 90 to 110, a draw
        // of 100 and a bonus of -18 give 82, which is raised to 90. Expects min not above max.
        int drawVelocity (const VelocityRange& range, int bonus, RandomSource& rng)
        {
            return std::clamp (rng.nextInt (range.min, range.max) + bonus, range.min, range.max);
        }
    } // namespace

    //==============================================================================
    TrapSub808Profile trapSub808Profile (int id)
    {
        TrapSub808Profile p;

        // The values are passed by position, so the argument order here must match the member
        // order of the profile struct.
        auto set = [&p] (int minWindow, int maxWindow, int maxBar, int cutIns, int changes, int slides, float root, float octave, float fifth, float color, float slide)
        { p = { minWindow, maxWindow, maxBar, cutIns, changes, slides, root, octave, fifth, color, slide }; };

        switch (id)
        {
            case 0:
                // Read as 3 to 6 notes per window, at most 3 per bar, 3 cut-ins per bar, 3 pitch
                // changes and 2 slides per window. The four pitch weights add up to 1 in each row,
                // and the pitch pass relies on them as shares of the notes.
                set (3, 6, 3, 3, 3, 2, 0.66f, 0.16f, 0.14f, 0.04f, 0.20f);
                break;
            case 1:
                set (2, 5, 2, 2, 2, 1, 0.74f, 0.17f, 0.08f, 0.01f, 0.11f);
                break;
            case 2:
                set (2, 5, 2, 2, 3, 2, 0.69f, 0.18f, 0.10f, 0.03f, 0.16f);
                break;
            case 3:
                // The loosest row: the highest limits, the smallest root share and the largest
                // slide chance.
                set (4, 7, 4, 4, 4, 3, 0.57f, 0.20f, 0.18f, 0.05f, 0.27f);
                break;
            case 4:
                set (4, 7, 4, 3, 3, 2, 0.64f, 0.16f, 0.16f, 0.04f, 0.21f);
                break;
            case 5:
                set (3, 6, 3, 2, 2, 1, 0.72f, 0.16f, 0.10f, 0.02f, 0.12f);
                break;
            default:
                // An unknown id keeps the defaults the struct was created with.
                break;
        }

        return p;
    }

    // Ranks kinds for the case where two sources propose the same step; the higher number wins.
    int trapSub808CandidatePriority (int kind) noexcept
    {
        switch (kind)
        {
            case trapAnchor:
                return 5;
            case trapPickup:
                return 4;
            case trapSyncopation:
                return 3;
            case trapAnswer:
                return 2;
            case trapGhost:
                return 1;
            default:
                return 0;
        }
    }

    // Keeps at most one candidate per step. A ghost kick on a downbeat, for instance, is lifted to
    // an answer when the bar start is offered on the same step, while an anchor there stays an
    // anchor.
    void addTrapSub808Candidate (std::vector<TrapSub808Candidate>& candidates, int step, int kind)
    {
        for (auto& candidate : candidates)
        {
            if (candidate.step == step)
            {
                if (trapSub808CandidatePriority (kind) > trapSub808CandidatePriority (candidate.kind))
                    candidate.kind = kind;

                return;
            }
        }

        candidates.push_back ({ step, kind, 0.0f, false });
    }

    // Expects kicks sorted by step, since both the classification and the gap search look at list
    // neighbours.
    std::vector<TrapSub808Candidate> buildTrapSub808Candidates (const std::vector<NoteEvent>& kicks, int bars, const BarRolePlan& plan)
    {
        const auto n = std::max (1, bars);
        std::vector<TrapSub808Candidate> candidates;

        for (size_t i = 0; i < kicks.size(); ++i)
            addTrapSub808Candidate (candidates, kicks[i].step, classifyKick (kicks, i, n, plan));

        // Every bar offers its first step and step 15, so there is something to place even when
        // the kick lane is empty.
        for (int i = 0; i < n; ++i)
        {
            addTrapSub808Candidate (candidates, i * stepsPerBar, trapAnswer);
            addTrapSub808Candidate (candidates, i * stepsPerBar + 15, trapPickup);
        }

        for (size_t i = 0; i + 1 < kicks.size(); ++i)
        {
            const auto gap = kicks[i + 1].step - kicks[i].step;

            // A wide gap gets a candidate in its middle: kicks on steps 0 and 10 propose step 5.
            if (gap >= 6)
                addTrapSub808Candidate (candidates, kicks[i].step + gap / 2, trapSyncopation);
        }

        // Candidates were added source by source, so they are out of order here. The placement
        // loop needs ascending steps, because it tracks the previous note and cuts only notes that
        // began earlier.
        std::stable_sort (candidates.begin(), candidates.end(), [] (const TrapSub808Candidate& p, const TrapSub808Candidate& q)
                          { return p.step != q.step ? p.step < q.step : p.kind < q.kind; });
        return candidates;
    }

    // Reads flags that the caller must already have set, including the hat, anchor and crowding
    // fields of the context.
    bool isTrapSub808PreferredSlot (int substyleId, const TrapSub808Context& c) noexcept
    {
        switch (substyleId)
        {
            case 0:
                return c.kind == trapAnchor || c.isBarTail || c.isLastTwoSteps;
            case 1:
                // With the divisors used by the caller, the crowding limits mean at most one hat
                // and at most one kick within a step of the slot.
                return c.isBarTail || c.isOddBarTail || (c.hatCrowding < 0.32f && c.kickCrowding < 0.4f);
            case 2:
                return c.isBarStart || c.isMidBeat || c.anchorSlot || c.anchorFree;
            case 3:
                return c.kind == trapAnchor || c.kind == trapSyncopation || c.isLastTwoSteps;
            case 4:
                return c.kind == trapPickup || c.isBarTail || c.isOddBarTail;
            case 5:
                return c.kind == trapAnchor || c.isOddBarTail || c.isFourthBarTail;
            default:
                return false;
        }
    }

    // Sets how demanding a substyle is: the caller derives its acceptance and medium-length
    // thresholds from this number, so a larger factor lets fewer notes through.
    float trapSub808BaseFactor (int substyleId) noexcept
    {
        constexpr float factors[] { 0.8f, 0.88f, 0.84f, 0.72f, 0.8f, 0.9f };
        return substyleId >= 0 && substyleId <= 5 ? factors[substyleId] : 0.82f;
    }

    // Adds a base for the kind, position bonuses, a room term, penalties for clashes and small
    // substyle preferences. It uses no random numbers, so the same context gives the same score.
    float scoreTrapSub808Candidate (const TrapLaneShapeProfile& shape, const TrapSubstyleProfile& profile, const TrapSub808Context& c) noexcept
    {
        const auto lim = [] (float x)
        { return std::clamp (x, 0.0f, 1.2f); };
        const auto id = profile.id;
        auto score = 0.0f;

        switch (c.kind)
        {
            case trapAnchor:
                score = lim (shape.sub808AnchorWeight);
                break;
            case trapAnswer:
                // An anchor weight of 1.0 gives an answer (0.5 + 0.35) * 0.34, about 0.29, against
                // 1.0 for an anchor.
                score = lim (0.5f * shape.sub808AnchorWeight + 0.35f) * 0.34f;
                break;
            case trapSyncopation:
                score = lim (shape.sub808SyncopationWeight + 0.45f) * 0.46f;
                break;
            case trapPickup:
                score = lim (shape.sub808PickupWeight) * 0.82f;
                break;
            case trapGhost:
                score = 0.08f;
                break;
            default:
                break;
        }

        // The tail bonuses stack. Step 15 of the bar with index 3 collects 0.28 + 0.4 + 0.5 + 0.32
        // = 1.5, while the same step in bar 0 gets only 0.6.
        score += (c.isBarStart ? 0.22f : 0.0f) + (c.isMidBeat ? 0.1f : 0.0f) + (c.isBarTail ? 0.28f : 0.0f) + (c.isOddBarTail ? 0.4f : 0.0f)
                 + (c.isFourthBarTail ? 0.5f : 0.0f) + (c.isLastTwoSteps ? 0.32f : 0.0f);

        // Room around the step: open space lifts the score, crowding lowers it.
        const auto m = std::max (c.hatCrowding, c.kickCrowding);

        // A candidate on a kick counts that kick itself, which is already 1/3 crowding, so it can
        // reach the 0.12 bonus but not the 0.24 one. Two kicks within a step give 0.67 and cost
        // 0.16.
        if (m < 0.25f)
            score += 0.24f;
        else if (m < 0.45f)
            score += 0.12f;
        else if (m > 0.85f)
            score -= 0.32f;
        else if (m > 0.65f)
            score -= 0.16f;

        const auto busy = (c.hatCrowding > 0.75f ? 0.18f : 0.0f) + (c.hatFxBusy ? 0.3f : 0.0f) + (c.openHatHit ? 0.22f : 0.0f) + (c.snareAccentNear ? 0.16f : 0.0f);
        // Substyles 1 and 5 give way to busy hats and snares more readily than the others, and
        // substyle 3 less.
        score -= busy * (id == 1 || id == 5 ? 1.18f : (id == 3 ? 0.82f : 1.0f));

        // Comes on top of the room penalty: three kicks within a step cost 0.32 + 0.2 = 0.52 in
        // total.
        if (c.kickCrowding > 0.75f)
            score -= 0.2f;

        // The long-note penalty replaces the ordinary one; the two are not added.
        score -= c.longSub808Covers ? 0.44f : (c.sub808Covers ? 0.22f : 0.0f);

        if (c.follows808)
            score -= 0.28f;

        auto p = c.previousWasCutIn ? 0.18f : 0.0f;

        // Substyle 3 pays about 0.1 after a cut-in instead of 0.18. Substyle 1 pays its 0.08
        // whether or not a cut-in came before.
        if (id == 3)
            p *= 0.55f;
        else if (id == 1)
            p += 0.08f;

        score -= p;

        if (c.substylePreferred)
            score += 0.14f;

        if (shape.sub808SlideLevel != 0)
            score += (c.anchorSlot ? 0.12f : 0.0f) + (c.anchorFree ? 0.1f : 0.0f);

        switch (id)
        {
            case 0:
                score += (c.kind == trapAnchor ? 0.08f : 0.0f) + (c.isBarTail ? 0.06f : 0.0f) + (c.isLastTwoSteps ? 0.04f : 0.0f);
                break;
            case 1:
                score += (c.isBarTail ? 0.08f : 0.0f) + (c.isOddBarTail ? 0.12f : 0.0f) + (m < 0.2f ? 0.1f : 0.0f);
                break;
            case 2:
                score += (c.isBarStart ? 0.04f : 0.0f) + (c.isMidBeat ? 0.04f : 0.0f) + (c.anchorSlot || c.anchorFree ? 0.06f : 0.0f);
                break;
            case 3:
                score += (c.kind == trapAnchor ? 0.1f : 0.0f) + (c.isLastTwoSteps ? 0.1f : 0.0f) + (c.kind == trapSyncopation ? 0.05f : 0.0f);
                break;
            case 4:
                score += (c.kind == trapPickup ? 0.1f : 0.0f) + (c.isBarTail || c.isOddBarTail ? 0.1f : 0.0f) + (c.isLastTwoSteps ? 0.08f : 0.0f);
                break;
            case 5:
                score += (c.kind == trapAnchor ? 0.06f : 0.0f) + (c.isBarTail || c.isOddBarTail || c.isFourthBarTail ? 0.1f : 0.0f) + (m < 0.2f ? 0.06f : 0.0f);
                break;
            default:
                break;
        }

        // Bounds the score so that stacked bonuses or penalties stay comparable between
        // candidates.
        return std::clamp (score, -2.0f, 3.0f);
    }

    // Each class except the tail takes one random draw, so changing the class of a note also
    // shifts the random values that later notes receive.
    int chooseTrapSub808Length (TrapSub808LengthClass lengthClass, int step, const TrapLaneShapeProfile& shape, const TrapSubstyleProfile& profile, RandomSource& rng)
    {
        const auto id = profile.id;

        switch (lengthClass)
        {
            case TrapSub808LengthClass::shortNote:
                return rng.nextFloat() < 0.35f ? 2 : 1;
            case TrapSub808LengthClass::medium:
            {
                const auto u = rng.nextFloat();
                // Substyle 3 picks the longer length 35 percent of the time, the others 52
                // percent.
                return id == 3 ? (u >= 0.65f ? 3 : 2) : (u < 0.52f ? 3 : 2);
            }
            case TrapSub808LengthClass::longNote:
            {
                const auto u = rng.nextFloat();
                return id == 1 ? (u < 0.58f ? 5 : 4) : (u >= 0.5f ? 5 : 4);
            }
            case TrapSub808LengthClass::tail:
            default:
                // Lets the note ring over the bar line. With 16 steps to a bar, step 14 has 2
                // left, raised to 3; adding 1 or 2 gives a length of 4 or 5.
                return std::clamp (std::max (stepsPerBar - positionInBar (step), 3) + (shape.sub808LongTails || id == 1 ? 2 : 1), 4, 8);
        }
    }

    void tidyTrapSub808Notes (std::vector<NoteEvent>& notes)
    {
        keepLoudestNotePerStep (notes);

        // Needs the notes in step order at this point. Each note is cut where the next begins: one
        // at step 4 with length 5 followed by one at step 7 ends with length 3. The last note
        // keeps its length.
        for (size_t i = 0; i + 1 < notes.size(); ++i)
            notes[i].length = std::min (notes[i].length, std::max (1, notes[i + 1].step - notes[i].step));
    }

    //==============================================================================
    void coupleTrapLanes (LaneTrack& sub,
                          const LaneTrack& kickTrack,
                          const LaneTrack* hiHat,
                          const LaneTrack* hatFx,
                          const LaneTrack* openHat,
                          const LaneTrack* snare,
                          const PatternProject& project,
                          const TrapSubstyleProfile& profile,
                          const TrapLaneShapeProfile& shape,
                          const StyleControls& controls,
                          float sub808Activity,
                          const BarRolePlan& plan,
                          RandomSource& rng)
    {
        // The lane is rebuilt from nothing, so notes it held before are dropped.
        auto& placed = sub.notes;
        placed.clear();

        const auto id = profile.id;
        const auto bars = std::max (1, project.settings.bars);
        const auto totalSteps = bars * stepsPerBar;
        // Rounds up, so three bars make two windows and the second holds a single bar.
        const auto windowCount = std::max (1, (totalSteps + stepsPerWindow - 1) / stepsPerWindow);
        const auto sp = trapSub808Profile (id);
        const auto b = trapSub808BaseFactor (id);

        std::vector<NoteEvent> kicks;

        // Kicks outside the pattern are dropped before they can shape roles, gaps or crowding.
        for (const auto& note : kickTrack.notes)
            if (note.step >= 0 && note.step < totalSteps)
                kicks.push_back (note);

        std::stable_sort (kicks.begin(), kicks.end(), [] (const NoteEvent& p, const NoteEvent& q)
                          { return p.step != q.step ? p.step < q.step : p.velocity > q.velocity; });

        const auto lowEnd = trapStyleControl (controls, trapLowEndCouplingControl, 0.65f, 1.6f);
        // Activity affects only the cap on notes per bar below, not the scores.
        const auto activity = std::clamp (sub808Activity * profile.sub808Emphasis * trapStyleControl (controls, trapSub808AccentControl, 0.65f, 1.6f) * lowEnd, 0.1f, 1.0f);
        const auto bounce = trapStyleControl (controls, trapBounceControl, 0.65f, 1.5f);
        // With a profile cap of 3, low activity allows 2 notes per bar and activity above 0.95
        // allows 4. The cap never falls below 1.
        const auto barCap = activity < 0.4f ? std::max (1, sp.maxNotesPerBar - 1) : sp.maxNotesPerBar + (activity > 0.95f ? 1 : 0);

        auto candidates = buildTrapSub808Candidates (kicks, bars, plan);

        std::vector<TrapKickReferenceBar> references;

        for (int i = 0; i < bars; ++i)
            references.push_back (trapKickReferenceBar (controls, i));

        std::vector<int> notesPerBar ((size_t) bars, 0), cutInsPerBar ((size_t) bars, 0), notesPerWindow ((size_t) windowCount, 0);
        int previousStep = -1;
        bool previousWasCutIn = false;

        const auto& hats = notesOf (hiHat);
        const auto& effects = notesOf (hatFx);
        const auto& opens = notesOf (openHat);
        const auto& snares = notesOf (snare);
        // A snare counts as an accent from 108 upwards, or higher where the profile's snare range
        // starts above 100: a minimum of 105 gives 113.
        const auto snareAccent = std::max (profile.snareVelocity.min + 8, 108);

        // Looks at note starts only, on the step and on both neighbours; a note still sounding
        // from further back does not count.
        auto startsNear = [&] (int s)
        { return std::any_of (placed.begin(), placed.end(), [s] (const NoteEvent& n)
                              { return within (n.step, s, 1); }); };

        auto windowOf = [&] (int s)
        { return std::clamp (s / stepsPerWindow, 0, windowCount - 1); };

        for (auto& candidate : candidates)
        {
            const auto s = candidate.step;

            if (s < 0 || s >= totalSteps)
                continue;

            const auto pos = positionInBar (s);
            const auto bar = s / stepsPerBar;
            const auto barIndex = std::clamp (bar, 0, bars - 1);
            const auto window = windowOf (s);
            const auto& R = references[(size_t) barIndex];

            TrapSub808Context c;
            c.kind = candidate.kind;
            c.isBarStart = pos == 0;
            c.isMidBeat = pos == 8 || pos == 12;
            c.isBarTail = pos >= 14;
            c.isOddBarTail = bar % 2 == 1 && pos >= 14;
            c.isFourthBarTail = bar % 4 == 3 && pos >= 14;
            c.isLastTwoSteps = pos == 14 || pos == 15;
            c.hatCrowding = std::clamp ((float) countWithin (hats, s, 1) / 6.0f, 0.0f, 1.0f);
            // The effects lane is busy with two notes close by, or with a single one lasting two
            // steps or more.
            c.hatFxBusy = countWithin (effects, s, 1) >= 2
                          || std::any_of (effects.begin(), effects.end(), [s] (const NoteEvent& n)
                                          { return within (n.step, s, 1) && n.length >= 2; });
            c.openHatHit = std::any_of (opens.begin(), opens.end(), [s] (const NoteEvent& n)
                                        { return n.step == s && n.velocity >= 70; });
            c.snareAccentNear = std::any_of (snares.begin(), snares.end(), [&] (const NoteEvent& n)
                                             { return within (n.step, s, 1) && n.velocity >= snareAccent; });
            c.kickCrowding = std::clamp ((float) countWithin (kicks, s, 1) / 3.0f, 0.0f, 1.0f);
            c.sub808Covers = std::any_of (placed.begin(), placed.end(), [s] (const NoteEvent& n)
                                          { return covers (n, s); });
            c.longSub808Covers = std::any_of (placed.begin(), placed.end(), [s] (const NoteEvent& n)
                                              { return n.length >= 6 && covers (n, s); });
            // Compares with the last placed note, not the last candidate, so rejected steps leave
            // no trace here.
            c.follows808 = previousStep >= 0 && previousStep == s - 1;
            c.previousWasCutIn = previousWasCutIn;

            const auto anchorLike = c.kind == trapAnchor || c.kind == trapPickup;
            c.anchorSlot = anchorLike && (pos >= 13 || pos == 0 || pos == 8);
            c.anchorFree = anchorLike && ! c.hatFxBusy;
            // Must come after the other flags are filled in, because the substyle test reads them.
            c.substylePreferred = isTrapSub808PreferredSlot (id, c);

            auto score = scoreTrapSub808Candidate (shape, profile, c);

            if (R.hasReference)
                score = std::clamp (score + referenceTerm (R, c.kind, pos, lowEnd, bounce), -2.0f, 3.2f);

            // Stored before any rejection, since the top-up below ranks the rejected candidates by
            // this score.
            candidate.score = score;

            // The floor is 0.62 for most substyles, 0.64 for 2, 0.68 for 1 and 0.70 for 5. Landing
            // inside a sounding note demands 0.95, or 1.15 if that note is 6 steps or longer.
            if (score < std::max (b - 0.2f, 0.62f) || (c.longSub808Covers && score < 1.15f) || (c.sub808Covers && score < 0.95f))
                continue;

            // Length class; a strong hit may cut into the note still sounding.
            auto lengthClass = TrapSub808LengthClass::shortNote;
            auto cutIn = false;

            if ((c.isOddBarTail || c.isFourthBarTail) && score >= 1.1f && shape.sub808LengthBias > 0.2f)
            {
                lengthClass = TrapSub808LengthClass::tail;
            }
            else if (score >= 1.0f)
            {
                // In these substyles a score of 1.0 makes the note a cut-in even when nothing is
                // sounding, so it still uses up the bar's cut-in quota.
                if (cutInReach (id) > 0.35f && ! c.longSub808Covers)
                {
                    lengthClass = TrapSub808LengthClass::medium;
                    cutIn = true;
                }
                else
                {
                    lengthClass = shape.sub808LengthBias > 0.45f ? TrapSub808LengthClass::longNote : TrapSub808LengthClass::medium;
                }
            }
            else if (score >= std::max (b - 0.06f, 0.82f))
            {
                lengthClass = TrapSub808LengthClass::medium;
            }

            // A cut-in over its quota is passed over, not turned into an ordinary note. It stays
            // unused and can still return in the top-up.
            if (notesPerBar[(size_t) barIndex] >= barCap || notesPerWindow[(size_t) window] >= sp.maxNotesPerWindow
                || (cutIn && cutInsPerBar[(size_t) barIndex] >= sp.maxCutInsPerBar))
                continue;

            // Only a cut-in may start beside or inside an earlier note; tails and long notes need
            // a free spot.
            if (! cutIn && (startsNear (s) || c.sub808Covers))
                continue;

            // Done only once the candidate is certain to be placed, so a rejected one shortens
            // nothing. A note at step 4 with length 3 is cut to 2 by a hit on step 6.
            if (cutIn)
                for (auto& note : placed)
                    if (note.step < s && note.step + note.length > s)
                        note.length = std::max (1, s - note.step);

            auto length = chooseTrapSub808Length (lengthClass, s, shape, profile, rng);

            if (R.hasReference)
            {
                if (R.stepWeight[(size_t) pos] >= 0.42f && anchorLike)
                    length = std::max (length, pos < 14 ? 3 : 4);

                if (R.lateShare > 0.16f && pos >= 14)
                    length = std::max (length, 4);

                // Comes last so that the short limit for cut-ins wins over the minimum lengths set
                // just above.
                if (R.syncopationShare > 0.2f && cutIn)
                    length = std::min (length, 2);
            }

            // An anchor that cuts in gets 9 in all, before the velocity is held to the profile's
            // range.
            const auto bonus = (c.kind == trapAnchor ? 6 : (c.kind == trapGhost ? -18 : 0)) + (cutIn ? 3 : 0);
            placed.push_back (makeNote (placedNote, s, length, drawVelocity (profile.sub808Velocity, bonus, rng), 0, false));

            ++notesPerBar[(size_t) barIndex];
            ++notesPerWindow[(size_t) window];

            if (cutIn)
                ++cutInsPerBar[(size_t) barIndex];

            previousStep = s;
            previousWasCutIn = cutIn;
            candidate.used = true;
        }

        // Thin two-bar windows are topped up with their best unused candidates.
        for (int w = 0; w < windowCount; ++w)
        {
            // Ends when the minimum is reached or no candidate qualifies. The score floor no
            // longer applies here, but the bar cap and the distance to other note starts still do.
            while (notesPerWindow[(size_t) w] < sp.minNotesPerWindow)
            {
                TrapSub808Candidate* best = nullptr;

                for (auto& candidate : candidates)
                {
                    const auto s = candidate.step;

                    if (candidate.used || s < 0 || s >= totalSteps || windowOf (s) != w || startsNear (s)
                        || notesPerBar[(size_t) std::clamp (s / stepsPerBar, 0, bars - 1)] >= barCap || candidate.score <= -1000.0f)
                        continue;

                    // The strict comparison keeps the earlier step when scores are equal.
                    if (best == nullptr || candidate.score > best->score)
                        best = &candidate;
                }

                if (best == nullptr)
                    break;

                // Uses the same odds as the medium length class. The length is drawn before the
                // velocity, and that order fixes which random values each gets.
                const auto u = rng.nextFloat();
                const auto length = id == 3 ? (u >= 0.65f ? 3 : 2) : (u < 0.52f ? 3 : 2);
                const auto velocity = drawVelocity (profile.sub808Velocity, best->kind == trapAnchor ? 5 : 0, rng);
                placed.push_back (makeNote (placedNote, best->step, length, velocity, 0, false));

                ++notesPerBar[(size_t) std::clamp (best->step / stepsPerBar, 0, bars - 1)];
                ++notesPerWindow[(size_t) w];
                best->used = true;
            }
        }

        // Top-up notes were appended at the end and may lie inside earlier ones, so the lane has
        // to be tidied after them.
        tidyTrapSub808Notes (placed);
    }
} // namespace dsg

namespace dsg
{
    // Does nothing if there is no kick track or no writable sub lane, which leaves the lane as it
    // was. A kick track without notes still produces a line from the bar-edge candidates.
    void TrapEngine::generateSub808FromKick (PatternProject& project,
                                             const TrapSubstyleProfile& profile,
                                             const TrapLaneShapeProfile& shape,
                                             const BarRolePlan& plan,
                                             RandomSource& rng,
                                             const TrapLaneTypes& lanes) const
    {
        const auto* kick = project.firstTrackOfType (LaneType::Kick);
        auto* sub = writableTrapLane (project, LaneType::Sub808, lanes);

        if (kick == nullptr || sub == nullptr)
            return;

        // The hat, effects and snare tracks are passed on without a check, because the callee
        // treats a null track as an empty one.
        coupleTrapLanes (*sub,
                         *kick,
                         project.firstTrackOfType (LaneType::HiHat),
                         project.firstTrackOfType (LaneType::HatFX),
                         project.firstTrackOfType (LaneType::OpenHat),
                         project.firstTrackOfType (LaneType::Snare),
                         project,
                         profile,
                         shape,
                         project.styleControls,
                         trapCatalogueLaneProfile (project, LaneType::Sub808).sub808Activity,
                         plan,
                         rng);
    }
} // namespace dsg
