/*
 * Writes the 808 lane on top of a finished kick lane, so the kicks have to be generated first. For
 * each bar the kick steps, the plan and the reference profile yield one or two onsets. Each onset
 * then gets a length, a velocity and a pitch that leans on the previous note's pitch, across bar
 * lines too. Once the notes of the whole phrase exist, a last pass marks slides, since it compares
 * each note with the next. Two further functions rank the notes of a bar by importance.
 */
#include "engines/drill/DrillEngine.h"

#include <algorithm>
#include <cstdlib>

namespace dsg
{
    namespace
    {
        constexpr int rootOctave = 24; // the 808's root sits two octaves above the key's pitch class
        constexpr int onsetSpacing = 3; // 808 onsets of one bar lie more than this many steps apart (an onset is near itself)
        constexpr int minSlideGap = 2; // steps from a note to the one it slides into
        constexpr int minSlideInterval = 2, maxSlideInterval = 5; // semitones a slide may span
        constexpr int maxShortMoveLength = 3; // a Move note slides when it is no longer than this

        // With an onset on 0, step 3 is still near and step 4 is free. The distance is absolute,
        // so a step before an onset is tested as well.
        bool nearAny (const std::vector<int>& onsets, int step)
        {
            for (auto o : onsets)
                if (std::abs (o - step) <= onsetSpacing)
                    return true;

            return false;
        }

        void sortUnique (std::vector<int>& steps)
        {
            std::sort (steps.begin(), steps.end());
            steps.erase (std::unique (steps.begin(), steps.end()), steps.end());
        }

        struct LengthRule
        {
            // The target is the length wanted in steps; the minimum holds even where the room up
            // to the next event is smaller.
            int minimum, target;
        };

        LengthRule lengthRule (const DrillBarPlan& bar)
        {
            switch (bar.sub808Move)
            {
                case drillSubHold:
                    return { 4, 10 };
                case drillSubMove:
                    return { 2, 3 };
                case drillSubRelease:
                    return { bar.phraseRole == drillRelease ? 5 : 4, 7 };
                default:
                    return { 2, 6 };
            }
        }

        // Root, octave, fifth and third weights of a move.
        std::array<double, 4> pitchWeights (int move)
        {
            // The four slots match the candidates of chooseDrillSub808Pitch by position, and each
            // row adds up to 100. Hold leans on the root with 62, while Move spreads its weight
            // and favours the fifth with 32.
            switch (move)
            {
                case drillSubHold:
                    return { 62, 24, 10, 4 };
                case drillSubMove:
                    return { 22, 20, 32, 26 };
                case drillSubRelease:
                    return { 58, 18, 18, 6 };
                default:
                    return { 52, 18, 18, 12 };
            }
        }

        // The bar steps of the kick notes that lie in the bar, ascending, once each.
        std::vector<int> kickStepsOfBar (const LaneTrack& kickTrack, int barIndex)
        {
            std::vector<int> steps;

            // Kick notes carry absolute steps, so the division finds the bar and the remainder the
            // step within it. The onset choice relies on the ascending result: its front is the
            // first kick and its back the last.
            for (const auto& note : kickTrack.notes)
                if (note.step / stepsPerBar == barIndex)
                    steps.push_back (note.step % stepsPerBar);

            sortUnique (steps);
            return steps;
        }
    } // namespace

    // Mode 1 is major, mode 2 harmonic minor, and any other number falls back to minor. The pitch
    // choice reads index 2 as the third, 4 as the fifth and 6 as the seventh, so the degrees have
    // to stay in order.
    const std::array<int, 7>& drillScaleIntervals (int scaleMode) noexcept
    {
        static const std::array<int, 7> minor { 0, 2, 3, 5, 7, 8, 10 };
        static const std::array<int, 7> major { 0, 2, 4, 5, 7, 9, 11 };
        static const std::array<int, 7> harmonicMinor { 0, 2, 3, 5, 7, 8, 11 };
        return scaleMode == 1 ? major : (scaleMode == 2 ? harmonicMinor : minor);
    }

    juce::String drillSub808RoleForMove (int sub808Move)
    {
        switch (sub808Move)
        {
            case drillSubHold:
                return drillRole::subHold;
            case drillSubMove:
                return drillRole::subMove;
            case drillSubRelease:
                return drillRole::subRelease;
            default:
                return drillRole::subAnchor;
        }
    }

    // One rank is worth 100 points in drillSub808NoteScore. An unknown role gets 0 and so ranks
    // below a Hold.
    int drillSub808RoleRank (const juce::String& role)
    {
        if (role == drillRole::subRelease)
            return 4;

        if (role == drillRole::subMove)
            return 3;

        if (role == drillRole::subAnchor)
            return 2;

        return role == drillRole::subHold ? 1 : 0;
    }

    DrillSub808BarProfile buildDrillSub808BarProfile (const StyleControls& controls, int barIndex, int seed)
    {
        DrillSub808BarProfile profile;

        visitDrillReferenceInputs (controls.kickReferenceSet, barIndex, seed, [&] (const KickReferenceInput& input, int position)
                                   {
                                       const auto& hits = input.bars[(size_t) position].hits;
                                       int mid = 0, late = 0;

                                       for (const auto& hit : hits)
                                       {
                                           const auto s = drillClampInt (hit.step, 0, stepsPerBar - 1);
                                           profile.stepWeights[(size_t) s] += 1.0f;
                                           // Step 0 belongs to neither share. Hits on 0, 6, 10 and
                                           // 14 give a midShare of 0.5, a lateShare of 0.25 and a
                                           // kickShare of 1, which is its limit from four hits on.
                                           mid += s >= 1 && s <= 11 ? 1 : 0;
                                           late += s >= 12 ? 1 : 0;
                                       }

                                       const auto count = (float) hits.size();
                                       profile.present = true;
                                       profile.kickShare = drillClamp01 (count * 0.25f);

                                       // Without hits the shares are left alone, as the division
                                       // would be by zero.
                                       if (! hits.empty())
                                       {
                                           profile.midShare = (float) mid / count;
                                           profile.lateShare = (float) late / count;
                                       }

                                       return true; });

        return profile;
    }

    // Looks for a second onset among the bar's kicks. Kicks too close to an onset or on a snare
    // are out, and if the rest score 0 nothing is found. In a Release bar with kicks on 0, 11 and
    // 15 and an onset on 0, step 11 scores 0 and step 15 scores 5 + 2 = 7, so 15 is picked.
    DrillStepPick pickDrillSub808KickOnset (const std::vector<int>& kickSteps, const std::vector<int>& onsets, const DrillBarPlan& bar)
    {
        DrillStepPick best;
        int bestScore = 0;
        const auto lastKick = kickSteps.empty() ? -1 : kickSteps.back();

        for (auto k : kickSteps)
        {
            if (nearAny (onsets, k) || drillStepListHas (bar.snareSteps, k))
                continue;

            int score = 0;

            // Move favours the middle of the bar: 8 to 11 score 6, while 6, 7, 12 and 13 score 4.
            // A kick on 9 in a Lift bar also matches a plan step and reaches 8.
            if (bar.sub808Move == drillSubMove)
                score = k >= 8 && k <= 11 ? 6 : (k >= 6 && k <= 13 ? 4 : 0);
            else if (bar.sub808Move == drillSubRelease)
                score = (k >= 12 ? 5 : 0) + (k == lastKick ? 2 : 0);

            score += drillStepListHas (bar.sub808Steps, k) ? 2 : 0;

            // Score descending, then step ascending: the kick steps arrive ascending, so a later step
            // wins only with a higher score.
            if (score >= 1 && score > bestScore)
            {
                bestScore = score;
                best = { k, true };
            }
        }

        return best;
    }

    // Takes a second onset from the reference statistics instead of the kicks. The move sets the
    // window: 6 to 13 for Move, from 12 for Release, from 8 for Anchor, and nothing for Hold.
    // Another step has to score higher to replace the best one, so a tie goes to the earlier step.
    DrillStepPick pickDrillSub808ReferenceOnset (const std::vector<int>& onsets, const DrillBarPlan& bar, const DrillSub808BarProfile& profile)
    {
        const auto move = bar.sub808Move;

        if (move == drillSubHold)
            return {};

        DrillStepPick best;
        auto bestScore = 0.0f;

        for (int i = 0; i < stepsPerBar; ++i)
        {
            const auto weight = profile.stepWeights[(size_t) i];

            if (weight < 0.56f)
                continue;

            if ((move == drillSubMove && (i < 6 || i > 13)) || (move == drillSubRelease && i < 12) || (move == drillSubAnchor && i < 8))
                continue;

            if (nearAny (onsets, i) || drillStepListHas (bar.snareSteps, i))
                continue;

            auto score = weight;

            // A Release bar with one hit on 14 and a lateShare of 0.25 scores 1 + 0.18 + 0.025 +
            // 0.1 for the plan step, about 1.31.
            if (move == drillSubRelease)
                score = score + 0.18f + 0.1f * profile.lateShare;
            else if (move == drillSubAnchor)
                score = score + 0.06f;
            else if (move == drillSubMove && i >= 1 && i <= 14)
                score = score + 0.12f + 0.08f * profile.midShare;

            score = score + (drillStepListHas (bar.sub808Steps, i) ? 0.1f : 0.0f);

            if (! best.found || score > bestScore)
            {
                bestScore = score;
                best = { i, true };
            }
        }

        if (best.found && bestScore >= (move == drillSubMove ? 0.82f : 0.88f))
            return best;

        return {};
    }

    // Returns at least one onset, in ascending order. Without kicks the plan's first 808 step
    // serves, with -1 read as 0; otherwise the first kick does. Hold and Anchor stop there. Move
    // and Release may add one more: a kick if one scores, else for Release the plan's second 808
    // step if it is far enough away, and last a reference step.
    std::vector<int> chooseDrillSub808Onsets (const std::vector<int>& kickSteps, const DrillBarPlan& bar, const DrillSub808BarProfile* profile)
    {
        if (kickSteps.empty())
            return { std::max (0, bar.sub808Steps[0]) };

        std::vector<int> onsets { kickSteps.front() };
        const auto move = bar.sub808Move;

        if (move != drillSubMove && move != drillSubRelease)
            return onsets;

        const auto kickPick = pickDrillSub808KickOnset (kickSteps, onsets, bar);

        if (kickPick.found)
            onsets.push_back (kickPick.step);
        else if (move == drillSubRelease && bar.sub808Steps[1] >= 0 && std::abs (bar.sub808Steps[1] - onsets.front()) > onsetSpacing)
            onsets.push_back (bar.sub808Steps[1]);

        if (profile != nullptr && profile->present && onsets.size() < 2)
        {
            const auto referencePick = pickDrillSub808ReferenceOnset (onsets, bar, *profile);

            if (referencePick.found)
                onsets.push_back (referencePick.step);
        }

        // A plan or reference step can lie before the first kick, so the order is restored here;
        // the generator measures a note's room up to the next entry.
        sortUnique (onsets);
        return onsets;
    }

    int chooseDrillSub808Pitch (int previousPitch, int keyRoot, int scaleMode, int sub808Move, int phraseRole, RandomSource& rng)
    {
        const auto& scale = drillScaleIntervals (scaleMode);
        const auto root = keyRoot + rootOctave;
        // With keyRoot 0 in minor the candidates are 24, 36, 31 and 27. A Release bar swaps the
        // third for the seventh, 34.
        const std::array<int, 4> candidates { root, root + 12, root + scale[4], root + (phraseRole == drillRelease ? scale[6] : scale[2]) };
        auto weights = pitchWeights (sub808Move);

        if (phraseRole == drillLift)
        {
            weights[1] += 8;
            weights[2] += 6;
        }
        else if (phraseRole == drillRelease)
        {
            // The smallest fourth weight is the 4 of Hold, so taking 4 away ends at 0 and not
            // below.
            weights[0] += 10;
            weights[3] -= 4;
        }

        // A negative previousPitch means there is no note to lean on. Move favours a leap of 5
        // semitones, other moves favour staying close. With keyRoot 0 in minor, a Statement on
        // Move and a previous pitch of 24, the distances 0, 12, 7 and 3 add 3, 1, 6 and 6, so the
        // weights become 25, 21, 38 and 32.
        if (previousPitch >= 0)
        {
            for (size_t i = 0; i < candidates.size(); ++i)
            {
                const auto d = std::abs (candidates[i] - previousPitch);
                weights[i] += sub808Move == drillSubMove ? std::max (0, 8 - std::abs (d - 5)) : std::max (0, 6 - d);
            }
        }

        return candidates[(size_t) rng.weightedChoice ({ weights.begin(), weights.end() })];
    }

    void applyDrillSub808Slides (std::vector<Sub808NoteEvent>& notes, int bars)
    {
        // One slide per four bars, and at least one: 8 bars allow 2, 3 bars allow 1. The notes are
        // walked from the front, so early pairs use the budget first.
        auto budget = std::max (1, bars / 4);
        auto slidesIn = false; // the note before glides into this one

        // The notes of a bar lie more than three steps apart (the onsets and the 808 repair space them
        // so), so a slide may span any gap of the bar from two steps on: a slide limited to close
        // neighbours two or three steps apart could never be marked.
        for (size_t i = 0; i < notes.size(); ++i)
        {
            auto& a = notes[i];

            // The lane's own pass lengthens a Move note into the note it slides to; when the repair
            // marks the slides again, that note still counts as the short Move note it was.
            const auto markedBefore = a.glideToNext;
            // The old marks are cleared before the tests below, so a note that no longer
            // qualifies, or comes after the budget is spent, loses them.
            a.isSlide = slidesIn;
            a.isLegato = a.glideToNext = false;
            slidesIn = false;

            if (budget == 0 || i + 1 == notes.size())
                continue;

            const auto& b = notes[i + 1];
            const auto gap = b.step - a.step;
            const auto interval = std::abs (b.pitch - a.pitch);
            const auto shortMove = a.semanticRole == drillRole::subMove && (a.length <= maxShortMoveLength || markedBefore);
            const auto linkable = a.semanticRole == drillRole::subRelease || shortMove;

            // A slide stays within one bar and spans 2 to 5 semitones: 24 to 27 qualifies, 24 to
            // 31 does not.
            if (a.step / stepsPerBar != b.step / stepsPerBar || ! linkable || gap < minSlideGap || interval < minSlideInterval || interval > maxSlideInterval)
                continue;

            a.isLegato = true;
            a.glideToNext = true;
            // One step more than the gap makes the note overlap its target: a note of length 3 on
            // step 0, followed by one on 9, grows to 10.
            a.length = std::max (a.length, gap + 1);
            slidesIn = true;
            --budget;
        }
    }

    // A Release note on step 12 of a Release bar with velocity 100 scores 100 + 400 + 60 + 40 =
    // 600, the 60 being for a step on the plan's 808 list.
    int drillSub808NoteScore (const DrillBarPlan& bar, const Sub808NoteEvent& note)
    {
        const auto b = note.step % stepsPerBar;
        auto score = note.velocity + 100 * drillSub808RoleRank (note.semanticRole);
        score += b == 0 ? 40 : 0;
        score += drillStepListHas (bar.sub808Steps, b) ? 60 : 0;

        if (bar.sub808Move == drillSubMove && b >= 6 && b <= 13)
            score += 30;
        else if (bar.sub808Move == drillSubRelease && b >= 12)
            score += 40;

        return score;
    }

    // True if a goes ahead of b: the higher score first, then the earlier step. Notes equal in
    // both give false either way round, as a sort comparison requires.
    bool drillSub808NoteOrderLess (const DrillBarPlan& bar, const Sub808NoteEvent& a, const Sub808NoteEvent& b)
    {
        const auto sa = drillSub808NoteScore (bar, a);
        const auto sb = drillSub808NoteScore (bar, b);
        return sa != sb ? sa > sb : a.step < b.step;
    }

    void generateDrillSub808Lane (LaneTrack& sub808Track, const LaneTrack& kickTrack, PatternProject& project, const DrillPhrasePlan& plan, RandomSource& rng)
    {
        sub808Track.sub808Notes.clear();
        sub808Track.notes.clear();
        sub808Track.subProfile = "Main";
        sub808Track.laneRole = "drill_sub";

        auto& lane = sub808Track.sub808Settings;
        lane.mono = true;
        lane.cutItself = true;
        lane.glideTimeMs = 120;
        lane.overlapMode = Sub808OverlapMode::Glide;
        lane.scaleSnapPolicy = ScaleSnapPolicy::ForceToScale;

        const auto& settings = project.settings;
        std::vector<Sub808NoteEvent> notes;
        auto previousPitch = -1;

        for (const auto& bar : plan.barPlans)
        {
            const auto stepBase = stepsPerBar * bar.barIndex;
            const auto profile = buildDrillSub808BarProfile (project.styleControls, bar.barIndex, settings.seed);
            const auto kicks = kickStepsOfBar (kickTrack, bar.barIndex);
            auto onsets = chooseDrillSub808Onsets (kicks, bar, &profile);

            if (onsets.empty())
                onsets.push_back (0);

            const auto snare = bar.snareSteps[0];

            for (size_t i = 0; i < onsets.size(); ++i)
            {
                const auto s = onsets[i];
                // The room ends at the next onset or the bar line, and at the first snare if that
                // lies at least two steps ahead. A Hold note on 0 before a snare on 8 has 8 steps
                // of room, so its target of 10 is cut to 8.
                auto room = std::max (1, i + 1 < onsets.size() ? onsets[i + 1] - s : stepsPerBar - s);

                if (snare >= 0 && snare - s >= 2)
                    room = std::min (room, snare - s);

                auto rule = lengthRule (bar);
                const auto weightAtOnset = profile.stepWeights[(size_t) drillClampInt (s, 0, stepsPerBar - 1)];

                if (profile.present && bar.sub808Move == drillSubMove)
                {
                    // Three reference hits give a kickShare of 0.75 and shorten the Move target
                    // from 3 to 2. The target is held against the minimum before that may drop to
                    // 1, so it does not go below 2.
                    if (profile.kickShare > 0.55f)
                        rule.target = std::max (rule.target - 1, rule.minimum);

                    if (weightAtOnset > 0.75f)
                        rule.minimum = std::max (rule.minimum - 1, 1);
                }
                else if (profile.present && bar.sub808Move == drillSubRelease && s >= 12)
                {
                    rule.target = std::min (rule.target + 1, 10);
                }

                // The minimum wins over the room: a late onset in a Release bar with one step of
                // room still gets 5 steps and rings past the bar line.
                const auto length = rule.target < room ? rule.target : std::max (room, rule.minimum);

                auto velocity = 84 + rng.nextInt (0, 26);

                // One reference hit on the onset adds 6, so a drawn 84 becomes 90.
                if (profile.present)
                    velocity = drillClampInt (velocity + drillRound (6.0f * weightAtOnset), 80, 118);

                const auto pitch = chooseDrillSub808Pitch (previousPitch, settings.keyRoot, settings.scaleMode, bar.sub808Move, bar.phraseRole, rng);
                previousPitch = pitch;

                Sub808NoteEvent note;
                note.pitch = pitch;
                note.step = stepBase + s;
                note.length = length;
                note.velocity = velocity;
                note.microOffset = 0;
                note.semanticRole = drillSub808RoleForMove (bar.sub808Move);
                notes.push_back (note);
            }
        }

        // Slides need the notes in ascending order, which the plan's bar order and the sorted
        // onsets provide. The pass has to run before the list is moved out to the project.
        applyDrillSub808Slides (notes, plan.bars);
        project.setSub808Notes (sub808Track.type, std::move (notes));
    }
} // namespace dsg
