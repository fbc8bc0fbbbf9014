/*
 * Puts the notes of each unlocked track that has a performance base back to that base.
 */
#include "processor/PerformanceBaseStandIn.h"

namespace dsg::standin
{
    void reapplyPerformanceParams (PatternProject& project, const GenerationSettings& settings)
    {
        // Must run before the loop, which skips tracks still without a base.
        project.ensurePerformanceBase (settings);

        for (auto& track : project.tracks)
        {
            if (track.locked || ! track.hasPerformanceBase)
                continue;

            if (track.type == LaneType::Sub808)
            {
                // The 808 notes come first, because the plain notes are derived from them.
                track.sub808Notes = track.sub808BaseNotes;
                track.notes = toNoteEvents (track.sub808Notes);
            }
            else
            {
                track.notes = track.baseNotes;
            }
        }
    }
} // namespace dsg::standin
