#include "processor/PerformanceBaseStandIn.h"

namespace dsg::standin
{
    namespace
    {
        bool hasNotesOrBaseline (const LaneTrack& track) noexcept
        {
            if (track.type == LaneType::Sub808)
                return ! track.sub808Notes.empty() || ! track.sub808BaseNotes.empty();

            return ! track.notes.empty() || ! track.baseNotes.empty();
        }

        bool hasBaseline (const LaneTrack& track) noexcept
        {
            return track.type == LaneType::Sub808 ? ! track.sub808BaseNotes.empty() : ! track.baseNotes.empty();
        }
    } // namespace

    void captureLaneBaseline (LaneTrack& track)
    {
        if (track.type != LaneType::Sub808)
        {
            track.baseNotes = track.notes;
            track.sub808BaseNotes.clear();
            return;
        }

        track.sub808BaseNotes = track.sub808Notes.empty() ? toSub808Notes (track.notes) : track.sub808Notes;
        track.baseNotes = toNoteEvents (track.sub808BaseNotes);
    }

    void ensurePerformanceBase (PatternProject& project, const GenerationSettings& settings)
    {
        for (auto& track : project.tracks)
        {
            if (track.hasPerformanceBase || ! hasNotesOrBaseline (track))
                continue;

            if (! hasBaseline (track))
                captureLaneBaseline (track);

            track.performanceBase = settings;
            track.hasPerformanceBase = true;
        }
    }

    void reapplyPerformanceParams (PatternProject& project, const GenerationSettings& settings)
    {
        ensurePerformanceBase (project, settings);

        for (auto& track : project.tracks)
        {
            if (track.locked || ! track.hasPerformanceBase)
                continue;

            if (track.type == LaneType::Sub808)
            {
                track.sub808Notes = track.sub808BaseNotes;
                track.notes = toNoteEvents (track.sub808Notes);
            }
            else
            {
                track.notes = track.baseNotes;
            }
        }
    }

    bool needsPerformanceBase (const PatternProject& project) noexcept
    {
        for (const auto& track : project.tracks)
            if (! track.hasPerformanceBase && hasNotesOrBaseline (track))
                return true;

        return false;
    }
} // namespace dsg::standin
