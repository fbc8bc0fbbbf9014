#pragma once

#include "model/PatternProject.h"

namespace dsg::standin
{
    // Stand-ins for the performance-base services of the generation support, which the processor needs
    // before they exist. Delete this file once the project offers them.

    // The lane's current notes become its baseline (808 notes on the Sub808 lane).
    void captureLaneBaseline (LaneTrack& track);

    // Every lane that has notes or a baseline but no stored settings takes the given ones.
    void ensurePerformanceBase (PatternProject& project, const GenerationSettings& settings);

    // Re-shapes every unlocked lane with stored settings from its baseline. The real re-shaping follows
    // the groove controls; this one restores the baseline unchanged.
    void reapplyPerformanceParams (PatternProject& project, const GenerationSettings& settings);

    // True when ensurePerformanceBase would change something; allocates nothing.
    bool needsPerformanceBase (const PatternProject& project) noexcept;
} // namespace dsg::standin
