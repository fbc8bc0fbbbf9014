/*
 * Keeps, per lane, the reference notes and the settings they belong to, from which later
 * groove-control moves can re-shape the lane. Captures after a generation pass replace both for
 * the touched unlocked lanes, while the ensure step only fills in lanes without a base. A Sub808
 * lane carries two note lists, so a rewritten drum list must first be carried over to the 808 list
 * before a capture reads it.
 */
#include "generation/PerformanceBaselines.h"

#include "model/PatternProject.h"

namespace dsg
{
    void captureLaneBaseline (LaneTrack& lane)
    {
        if (lane.type != LaneType::Sub808)
        {
            lane.baseNotes = lane.notes;
            lane.sub808BaseNotes.clear();
            return;
        }

        // The 808 baseline is set first because the drum mirror is converted from it, not from the
        // lane's own drum notes.
        lane.sub808BaseNotes = lane.sub808Notes.empty() ? toSub808Notes (lane.notes) : lane.sub808Notes;
        lane.baseNotes = toNoteEvents (lane.sub808BaseNotes);
    }

    void followRewrittenSub808Lines (const PatternProject& before, PatternProject& project)
    {
        for (auto& lane : project.tracks)
        {
            if (lane.type != LaneType::Sub808 || lane.locked)
                continue;

            const LaneTrack* previous = nullptr;

            for (const auto& candidate : before.tracks)
            {
                if (candidate.laneId == lane.laneId && candidate.type == lane.type)
                {
                    previous = &candidate;
                    break;
                }

                // Remembers only the first lane of the type and keeps searching, since a later
                // lane with the same id still overrides it.
                if (previous == nullptr && candidate.type == lane.type)
                    previous = &candidate;
            }

            // A changed 808 list means the pass wrote it itself, so it must not be overwritten
            // from the drum notes.
            if (previous == nullptr || lane.notes == previous->notes || lane.sub808Notes != previous->sub808Notes)
                continue;

            auto line = toSub808Notes (lane.notes);

            if (line == lane.sub808Notes)
                continue;

            lane.sub808Notes = std::move (line);
            captureLaneBaseline (lane);
            lane.performanceBase = project.settings;
            lane.hasPerformanceBase = true;
        }
    }

    void PatternProject::capturePerformanceBase (const std::set<int>& touchedLaneTypes)
    {
        for (auto& lane : tracks)
        {
            if (lane.locked || touchedLaneTypes.count (lane.type) == 0)
                continue;

            captureLaneBaseline (lane);
            lane.performanceBase = settings;
            lane.hasPerformanceBase = true;
        }
    }

    void PatternProject::ensurePerformanceBase (const GenerationSettings& newSettings)
    {
        // Runs on the audio thread too: lanes that already have a base are left untouched, so once
        // every lane has one this allocates nothing.
        for (auto& lane : tracks)
        {
            if (lane.hasPerformanceBase)
                continue;

            const bool isSub808 = lane.type == LaneType::Sub808;
            const bool hasNotes = isSub808 ? ! lane.sub808Notes.empty() : ! lane.notes.empty();
            const bool hasBaseline = isSub808 ? ! lane.sub808BaseNotes.empty() : ! lane.baseNotes.empty();

            // An empty lane stays without a base, so a later call can still capture it once it has
            // notes.
            if (! hasNotes && ! hasBaseline)
                continue;

            // An existing baseline wins over the current notes, which may differ from it; only the
            // settings are then filled in.
            if (hasNotes && ! hasBaseline)
                captureLaneBaseline (lane);

            lane.performanceBase = newSettings;
            lane.hasPerformanceBase = true;
        }
    }
} // namespace dsg
