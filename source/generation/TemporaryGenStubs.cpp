// TEMPORARY: see TemporaryGenStubs.h.

#include "generation/TemporaryGenStubs.h"

#include "model/PatternProject.h"

#include <algorithm>

namespace dsg
{
    // Refreshes the lane's baseline from its current notes. An 808 lane keeps it in two forms,
    // with baseNotes derived from sub808BaseNotes so that both describe the same notes; other
    // lanes use baseNotes alone.
    void captureLaneBaseline (LaneTrack& lane)
    {
        if (lane.type != LaneType::Sub808)
        {
            lane.baseNotes = lane.notes;
            lane.sub808BaseNotes.clear();
            return;
        }

        lane.sub808BaseNotes = lane.sub808Notes.empty() ? toSub808Notes (lane.notes) : lane.sub808Notes;
        lane.baseNotes = toNoteEvents (lane.sub808BaseNotes);
    }

    void PatternProject::capturePerformanceBase (const std::set<int>& touchedLaneTypes)
    {
        for (auto& lane : tracks)
        {
            // A locked or untouched lane keeps its earlier baseline and settings, so the stored
            // pair still belongs together.
            if (lane.locked || touchedLaneTypes.count (lane.type) == 0)
                continue;

            captureLaneBaseline (lane);
            lane.performanceBase = settings;
            lane.hasPerformanceBase = true;
        }
    }

    // Fills in only lanes without a base; unlike capturePerformanceBase it ignores locks and
    // stores the passed settings.
    void PatternProject::ensurePerformanceBase (const GenerationSettings& newSettings)
    {
        for (auto& lane : tracks)
        {
            if (lane.hasPerformanceBase)
                continue;

            const bool isSub808 = lane.type == LaneType::Sub808;
            const bool hasNotes = isSub808 ? ! lane.sub808Notes.empty() : ! lane.notes.empty();
            const bool hasBaseline = isSub808 ? ! lane.sub808BaseNotes.empty() : ! lane.baseNotes.empty();

            // An empty lane stays unflagged, so a later call can still give it a base once it has
            // notes.
            if (! hasNotes && ! hasBaseline)
                continue;

            // An existing baseline is kept, as capturing again would overwrite it with the current
            // notes.
            if (hasNotes && ! hasBaseline)
                captureLaneBaseline (lane);

            lane.performanceBase = newSettings;
            lane.hasPerformanceBase = true;
        }
    }

    // Scores how strongly a note survives pruneNotesPerBar. With velocity in 0..127, an unmarked
    // note reaches at most 1.0 + 0.2 + 0.15 = 1.35, so a backbone or anchor note, at 1.8 or more,
    // outranks it however soft.
    float noteImportance (int laneType, const NoteEvent& note)
    {
        auto w = static_cast<float> (note.velocity) / 127.0f;

        if (note.semanticRole.contains ("backbone") || note.semanticRole.contains ("anchor"))
            w += 1.8f;

        if (note.semanticRole.contains ("sample_copy"))
            w += 1.1f;

        // Adding stepsPerBar before the second remainder folds negative steps into the bar: step
        // -1 counts as its last step.
        if (((note.step % stepsPerBar) + stepsPerBar) % stepsPerBar >= 12)
            w += 0.2f;

        if ((laneType == LaneType::ClapGhost || laneType == LaneType::GhostKick) && note.isGhost)
            w += 0.15f;

        return w;
    }

    // Cuts each bar to its maxPerBar highest-scoring notes, then rebuilds lane.notes in step
    // order. Notes past the last of the given bars are not carried over, and the returned count
    // covers only notes cut by the cap. maxPerBar must not be negative, since it becomes a size_t.
    int pruneNotesPerBar (LaneTrack& lane, int bars, int maxPerBar)
    {
        const auto byStepPitchLouder = [] (const NoteEvent& a, const NoteEvent& b)
        {
            if (a.step != b.step)
                return a.step < b.step;
            if (a.pitch != b.pitch)
                return a.pitch < b.pitch;
            return a.velocity > b.velocity;
        };
        const auto samePlace = [] (const NoteEvent& a, const NoteEvent& b) { return a.step == b.step && a.pitch == b.pitch; };

        std::vector<NoteEvent> result;
        int removed = 0;

        for (int bar = 0; bar < bars; ++bar)
        {
            std::vector<NoteEvent> barNotes;

            for (const auto& note : lane.notes)
                if (note.step / stepsPerBar == bar)
                    barNotes.push_back (note);

            std::stable_sort (barNotes.begin(), barNotes.end(), [&] (const NoteEvent& a, const NoteEvent& b)
                              {
                                  // Scores compare as whole thousandths, so tiny float differences
                                  // become ties that step and pitch settle; one velocity unit is
                                  // still about 8 apart.
                                  const auto ia = std::lround (noteImportance (lane.type, a) * 1000.0f);
                                  const auto ib = std::lround (noteImportance (lane.type, b) * 1000.0f);
                                  if (ia != ib)
                                      return ia > ib;
                                  if (a.step != b.step)
                                      return a.step < b.step;
                                  return a.pitch < b.pitch;
                              });

            if ((int) barNotes.size() > maxPerBar)
            {
                removed += (int) barNotes.size() - maxPerBar;
                barNotes.resize ((size_t) maxPerBar);
            }

            std::stable_sort (barNotes.begin(), barNotes.end(), byStepPitchLouder);
            // unique drops only neighbours, so it relies on the sort above, which puts the loudest
            // of a step and pitch first. Running after the cap, it can leave a bar below
            // maxPerBar.
            barNotes.erase (std::unique (barNotes.begin(), barNotes.end(), samePlace), barNotes.end());
            result.insert (result.end(), barNotes.begin(), barNotes.end());
        }

        std::stable_sort (result.begin(), result.end(), byStepPitchLouder);
        result.erase (std::unique (result.begin(), result.end(), samePlace), result.end());
        lane.notes = std::move (result);
        return removed;
    }

    int stubActiveSubstyleIndex (const GenerationSettings& settings) noexcept
    {
        switch (settings.genre)
        {
            case 1:
                return settings.rapSubstyle;
            case 2:
                return settings.trapSubstyle;
            case 3:
                return settings.drillSubstyle;
            default:
                return settings.dustgrooveSubstyle;
        }
    }
} // namespace dsg
