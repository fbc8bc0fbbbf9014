/*
 * Rebuilds the bass notes of one lane so that they fit the phrase plan and can play as a single
 * gliding voice. Control enters at repairDrillSub808Lane, which clamps and snaps each note, thins
 * each bar to one or two notes, applies the slides and then fixes overlaps. The order matters: the
 * length step reads the slide flags, and the cut before the snare works on lengths that are
 * already final. The lane's mono and glide settings are set to match before the notes go back into
 * the project.
 */
#include "engines/drill/DrillEngine.h"

#include <algorithm>
#include <cstdlib>

namespace dsg
{
    namespace
    {
        constexpr int lowestPitch = 12;
        constexpr int highestPitch = 72;
        constexpr int spacingSteps = 3; // kept notes of one bar lie more than this many steps apart

        // The double modulo keeps the degree in 0..11 for pitches below the root: pitch 12 with
        // root 14 gives -2, then 10.
        bool inScale (int pitch, int keyRoot, const std::array<int, 7>& scale)
        {
            const auto degree = (((pitch - keyRoot) % 12) + 12) % 12;
            return std::find (scale.begin(), scale.end(), degree) != scale.end();
        }
    } // namespace

    // Searches up to an octave either side of the clamped pitch. The scan runs upward and replaces
    // the best only on a strictly smaller distance, so a tie goes to the lower note: if 37 and 39
    // are in the scale and 38 is not, 38 becomes 37. Without a match the clamped pitch is
    // returned.
    int snapDrillSub808Pitch (int pitch, int keyRoot, int scaleMode)
    {
        const auto c = drillClampInt (pitch, lowestPitch, highestPitch);
        const auto& scale = drillScaleIntervals (scaleMode);
        auto best = -1;

        for (int i = std::max (lowestPitch, c - 12); i <= std::min (highestPitch, c + 12); ++i)
            if (inScale (i, keyRoot, scale) && (best < 0 || std::abs (i - c) < std::abs (best - c)))
                best = i;

        return best < 0 ? c : best;
    }

    // Works greedily per planned bar: rank the bar's notes, then take them in that order while the
    // limit and the spacing allow. Notes in a bar that has no plan entry are dropped.
    void selectDrillSub808BarNotes (std::vector<Sub808NoteEvent>& notes, const DrillPhrasePlan& plan)
    {
        std::vector<Sub808NoteEvent> result;

        for (const auto& bar : plan.barPlans)
        {
            std::vector<Sub808NoteEvent> candidates;

            for (const auto& n : notes)
                if (n.step / stepsPerBar == bar.barIndex)
                    candidates.push_back (n);

            std::stable_sort (candidates.begin(), candidates.end(), [&bar] (const Sub808NoteEvent& a, const Sub808NoteEvent& b)
                              { return drillSub808NoteOrderLess (bar, a, b); });

            const auto limit = (size_t) (bar.sub808Move == drillSubMove || bar.sub808Move == drillSubRelease ? 2 : 1);
            std::vector<Sub808NoteEvent> kept;

            for (const auto& n : candidates)
            {
                if (kept.size() >= limit)
                    break;

                // The test passes on an empty list, so the top-ranked note gets in. With step 0
                // kept, a note on step 3 is refused and one on step 4 is accepted. Neighbours
                // across a bar line are not compared.
                const auto spaced = std::all_of (kept.begin(), kept.end(), [&n] (const Sub808NoteEvent& k)
                                                 { return std::abs (k.step - n.step) > spacingSteps; });

                if (spaced)
                    kept.push_back (n);
            }

            // The kept notes are in rank order here, so they are put back into time order.
            std::stable_sort (kept.begin(), kept.end(), [] (const Sub808NoteEvent& a, const Sub808NoteEvent& b)
                              { return a.step < b.step; });
            result.insert (result.end(), kept.begin(), kept.end());
        }

        notes = std::move (result);
    }

    void finishDrillSub808Notes (std::vector<Sub808NoteEvent>& notes)
    {
        // Louder notes come first within a step because std::unique keeps the first of a run, so
        // the loudest survives.
        std::stable_sort (notes.begin(), notes.end(), [] (const Sub808NoteEvent& a, const Sub808NoteEvent& b)
                          { return a.step != b.step ? a.step < b.step : a.velocity > b.velocity; });
        notes.erase (std::unique (notes.begin(), notes.end(), [] (const Sub808NoteEvent& a, const Sub808NoteEvent& b)
                                  { return a.step == b.step; }),
                     notes.end());

        // A note ends where the next starts; one that slides into it overlaps by a step.
        for (size_t i = 0; i + 1 < notes.size(); ++i)
        {
            auto& n = notes[i];
            const auto gap = notes[i + 1].step - n.step;
            // The gap is at least 1 because duplicate steps are gone. With the next note 6 steps
            // later, a length of 8 becomes 6, or 7 for a slide. The last note has no successor and
            // keeps its length.
            n.length = std::max (1, std::min (n.length, n.isLegato || n.glideToNext ? gap + 1 : gap));
        }
    }

    void repairDrillSub808Lane (LaneTrack& sub808Track, PatternProject& project, const DrillPhrasePlan& plan)
    {
        const auto& settings = project.settings;
        auto notes = sub808NotesOfTrack (sub808Track);

        for (auto& n : notes)
        {
            n.pitch = snapDrillSub808Pitch (n.pitch, settings.keyRoot, settings.scaleMode);
            n.velocity = drillClampInt (n.velocity, 72, 118);
            n.microOffset = drillClampInt (n.microOffset, -24, 24);
        }

        selectDrillSub808BarNotes (notes, plan);
        applyDrillSub808Slides (notes, plan.bars);
        finishDrillSub808Notes (notes);

        // Nothing rings into the bar's first snare.
        for (const auto& bar : plan.barPlans)
        {
            const auto s = bar.snareSteps[0];

            // A snare on the bar's first step leaves no room before it, and a negative step is
            // passed over as well.
            if (s <= 0)
                continue;

            for (auto& n : notes)
            {
                const auto b = n.step - bar.barIndex * stepsPerBar;

                // For a note at position 4 with length 10 and a snare at 8, the length becomes 4.
                // Only notes that start in the same bar before the snare are shortened.
                if (n.step / stepsPerBar == bar.barIndex && b < s && b + n.length > s)
                    n.length = std::max (1, s - b);
            }
        }

        // The lane is not left empty: a single note two octaves above the key root stands in, on
        // the first planned step or on 0 when there is no plan.
        if (notes.empty())
        {
            Sub808NoteEvent anchor;
            anchor.pitch = settings.keyRoot + 24;
            anchor.step = plan.barPlans.empty() ? 0 : std::max (0, plan.barPlans.front().sub808Steps[0]);
            anchor.length = 4;
            anchor.velocity = 96;
            anchor.microOffset = 0;
            anchor.semanticRole = drillRole::subAnchor;
            notes.push_back (anchor);
        }

        auto& lane = sub808Track.sub808Settings;
        lane.mono = true;
        lane.cutItself = true;
        lane.overlapMode = Sub808OverlapMode::Glide;
        lane.glideTimeMs = drillClampInt (lane.glideTimeMs, 80, 180);
        lane.scaleSnapPolicy = ScaleSnapPolicy::ForceToScale;

        project.setSub808Notes (sub808Track.type, std::move (notes));
    }
} // namespace dsg
