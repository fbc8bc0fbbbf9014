/*
 * Gives the placed sub notes their pitches and then joins some of them with slides. Pitches are
 * drawn note by note from root, octave, fifth and colour, steered by the profile's shares and by a
 * limit on changes in each two-bar window. Slides come from lengthening a note past the start of
 * the next one. They need differing pitches, so the pitch pass has to run first; the overlap they
 * create would be lost if the lane were tidied afterwards.
 */
#include "engines/trap/TrapSub808.h"

#include "generation/LaneQueries.h"

#include <algorithm>
#include <array>

namespace dsg
{
    namespace
    {
        constexpr int stepsPerWindow = 2 * stepsPerBar;
        constexpr int lowestPitch = 24;
        constexpr int highestPitch = 60;

        // The values index the weight, target and pitch arrays below, so all of them must keep
        // this order.
        enum PitchChoice
        {
            rootChoice = 0,
            octaveChoice,
            fifthChoice,
            colorChoice
        };

        void sortByStepLouderFirst (std::vector<NoteEvent>& notes)
        {
            std::stable_sort (notes.begin(), notes.end(), [] (const NoteEvent& a, const NoteEvent& b)
                              { return a.step != b.step ? a.step < b.step : a.velocity > b.velocity; });
        }

        int clampPitch (int pitch) noexcept { return std::clamp (pitch, lowestPitch, highestPitch); }

        // Whether the scale of the mode holds the minor third and the minor seventh.
        std::pair<bool, bool> minorDegrees (int scaleMode) noexcept
        {
            switch (scaleMode)
            {
                case 1: // major
                    return { false, false };
                case 2: // harmonic minor
                    return { true, false };
                default: // natural minor
                    return { true, true };
            }
        }
    } // namespace

    // Sorts steps into 0 for strong beats, 1 for quiet positions, 2 for off-beat ones and 3 for
    // late ones. The late test comes first, so every step of an ending bar is class 3, even its
    // downbeat.
    int trapStepPositionClass (int step, const BarRolePlan& plan) noexcept
    {
        const auto pos = positionInBar (step);

        if (pos >= 14 || barRoleAt (plan, std::max (0, step / stepsPerBar)) == endingBar)
            return 3;

        if (pos == 0 || pos == 8 || pos == 12)
            return 0;

        if (pos == 1 || pos == 2 || pos == 7 || pos == 11)
            return 2;

        return 1;
    }

    void assignTrapSub808Pitches (LaneTrack& sub, const PatternProject& project, const TrapSubstyleProfile& profile, const BarRolePlan& plan, RandomSource& rng)
    {
        auto& notes = sub.notes;

        if (notes.empty())
            return;

        sortByStepLouderFirst (notes);

        const auto id = profile.id;
        const auto P = trapSub808Profile (id);
        // The key gives a root from 36 to 47. The octave then reaches 59 at most, so the whole set
        // fits the pitch limits without being bent.
        const auto root = clampPitch (std::clamp (project.settings.keyRoot, 0, 11) + 36);
        const auto octave = clampPitch (root + 12);
        const auto fifth = clampPitch (root + 7);
        const auto [has3, has10] = minorDegrees (project.settings.scaleMode);
        const auto colourAvailable = has3 || has10;
        const auto windows = std::max (1, (std::max (project.settings.bars, 1) * stepsPerBar + stepsPerWindow - 1) / stepsPerWindow);
        const std::array<float, 4> targets { P.rootWeight, P.octaveWeight, P.fifthWeight, P.colorWeight };

        std::vector<int> noteCount ((size_t) windows, 0), changeCount ((size_t) windows, 0);
        std::vector<std::array<int, 4>> choiceCount ((size_t) windows, std::array<int, 4> {});
        // A negative value marks that no note came before, which frees the first note from the
        // change limit.
        int previous = -1;

        for (auto& note : notes)
        {
            const auto k = trapStepPositionClass (note.step, plan);
            const auto w = (size_t) std::clamp (note.step / stepsPerWindow, 0, windows - 1);
            // Includes the note being decided, so the shares are measured as if it were already
            // placed.
            const auto n = (float) (noteCount[w] + 1);

            // Each choice is weighted by its share and by how far the window lags behind that share.
            std::array<float, 4> weights {};

            for (size_t c = 0; c < 4; ++c)
            {
                auto share = targets[c];

                // Colour tones need a minor third or seventh in the scale and an off-beat or late
                // step; substyle 3 allows them on any step.
                if (c == colorChoice && ! (colourAvailable && (k == 2 || k == 3 || id == 3)))
                    share = 0.0f;

                // With a share of 0.66, a third note and one root so far, the lag is 1.98 - 1 =
                // 0.98 and the weight 0.66 * 1.98, about 1.31. A choice ahead of its share falls
                // back to the plain share, not to zero.
                weights[c] = share * (std::max (n * targets[c] - (float) choiceCount[w][c], 0.0f) + 1.0f);
            }

            if (k == 0)
                weights[rootChoice] *= 1.28f;
            else if (k == 1)
                weights[colorChoice] *= 0.5f;

            auto sum = 0.0f;

            for (auto weight : weights)
                sum += std::max (weight, 0.0f);

            auto choice = (size_t) rootChoice;

            if (sum > 0.0001f)
            {
                // Walks the running sum until it reaches a random point, so each choice wins in
                // proportion to its weight. The root stands if nothing is reached.
                const auto x = rng.nextFloat() * sum;
                auto running = 0.0f;

                for (size_t c = 0; c < 4; ++c)
                {
                    running += std::max (weights[c], 0.0f);

                    if (running >= x)
                    {
                        choice = c;
                        break;
                    }
                }
            }

            // Worked out for each note, even when colour was not chosen. The random draw between
            // third and seventh therefore happens regardless, and moving it would change all later
            // draws.
            int colour;

            if (has3 && has10)
                colour = id == 1 || id == 4 ? root + 3 : (rng.nextFloat() < 0.5f ? root + 3 : root + 10);
            else if (has10)
                colour = root + 10;
            else if (has3)
                colour = root + 3;
            else
                colour = fifth;

            const std::array<int, 4> pitches { root, octave, fifth, clampPitch (colour) };
            const auto candidate = pitches[choice];
            auto taken = candidate;

            if (previous > 0 && candidate != previous)
            {
                // Once the window has used its changes, the note repeats the previous pitch and no
                // further draw is made.
                auto keep = changeCount[w] >= P.maxPitchChangesPerWindow;

                // On the beats and the quiet positions the line prefers to stay.
                if (! keep && (k == 0 || k == 1))
                    keep = rng.nextFloat() < 0.58f;

                if (keep)
                    taken = previous;
                else
                    ++changeCount[w];
            }

            note.pitch = clampPitch (taken);
            previous = note.pitch;
            // Counts the choice that was drawn, even if the note kept the previous pitch instead.
            ++choiceCount[w][choice];
            ++noteCount[w];
        }
    }

    void addTrapSub808Slides (LaneTrack& sub, const TrapSubstyleProfile& profile, const TrapLaneShapeProfile& shape, const BarRolePlan& plan, RandomSource& rng)
    {
        auto& notes = sub.notes;

        if (notes.size() < 2)
            return;

        sortByStepLouderFirst (notes);

        const auto id = profile.id;
        const auto P = trapSub808Profile (id);
        // For a slide chance of 0.20, level 2 raises it to 0.27.
        const auto chance = P.slideChance * (shape.sub808SlideLevel == 1 ? 1.12f : (shape.sub808SlideLevel == 2 ? 1.35f : 1.0f));
        // No project is passed in, so the number of windows is derived from the bar of the last
        // note, which is why the notes are sorted first.
        const auto windows = std::max (1, (std::max (1, notes.back().step / stepsPerBar + 1) * stepsPerBar + stepsPerWindow - 1) / stepsPerWindow);
        std::vector<int> slideCount ((size_t) windows, 0);

        for (size_t i = 0; i + 1 < notes.size(); ++i)
        {
            auto& a = notes[i];
            const auto& b = notes[i + 1];
            const auto g = b.step - a.step;
            const auto w = (size_t) std::clamp (a.step / stepsPerWindow, 0, windows - 1);

            // Only neighbours one to three steps apart with different pitches can slide. The
            // budget is charged to the window of the first note.
            if (g < 1 || g > 3 || a.pitch == b.pitch || slideCount[w] >= P.maxSlidesPerWindow)
                continue;

            const auto rA = barRoleAt (plan, std::max (0, a.step / stepsPerBar));
            const auto kB = trapStepPositionClass (b.step, plan);

            // Slides land on strong or late steps, not on the quiet ones of a base or variation bar.
            if ((kB == 1 || kB == 2) && rA != endingBar)
                continue;

            if (a.length < 2 && g < 2)
                continue;

            // The count includes the note itself, so more than two others within two steps rule
            // the slide out.
            const auto near = (int) std::count_if (notes.begin(), notes.end(), [&] (const NoteEvent& n)
                                                   { return std::abs (n.step - a.step) <= 2; });

            if (near > 3)
                continue;

            const auto posA = positionInBar (a.step);
            auto p = chance;

            // The additions come before the factors below, so those scale the raised chance.
            if (rA == endingBar || posA >= 13 || kB == 0)
                p += 0.1f;

            if (id == 3)
                p += 0.08f;

            if (shape.sub808LongTails && near >= 2)
                p *= 0.8f;

            if (a.length >= 4 && (rA == endingBar || posA >= 12))
                p *= 1.08f;
            else if (a.length <= 2 && g == 1)
                p *= 0.9f;

            // The limits keep a slide from being either impossible or certain. Only pairs that
            // passed all the tests above use a random draw.
            if (std::clamp (p, 0.02f, 0.86f) > rng.nextFloat())
            {
                // Reaches one step past the next start: with a gap of 2 the length becomes at
                // least 3. A note that is already longer is left alone.
                a.length = std::max (a.length, g + 1);
                ++slideCount[w];
            }
        }
    }
} // namespace dsg
