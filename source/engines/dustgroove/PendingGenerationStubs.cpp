#include "engines/dustgroove/PendingGenerationStubs.h"

namespace dsg
{
    // Temporary: the style resolution arrives with the shared generation support. Until then the
    // project's groove settings and style multipliers are used as they stand.
    void DustgrooveEngine::resolveStyleParams (PatternProject&)
    {
    }

    void pendingCapturePerformanceBase (PatternProject& project, const DustgrooveLaneTypes& touched)
    {
        for (auto& lane : project.tracks)
        {
            if (lane.locked || touched.count (lane.type) == 0)
                continue;

            lane.baseNotes = lane.notes;
            lane.performanceBase = project.settings;
            lane.hasPerformanceBase = true;
        }
    }
} // namespace dsg
