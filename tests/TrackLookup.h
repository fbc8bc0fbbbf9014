#pragma once

#include "model/PatternProject.h"

#include <stdexcept>

namespace dsg::test
{
    // The first track of the lane type; a test whose project lacks it fails with an exception.
    inline const LaneTrack& requireTrack (const PatternProject& project, int laneType)
    {
        if (const auto* track = project.firstTrackOfType (laneType))
            return *track;

        throw std::logic_error ("no track of that type");
    }

    inline LaneTrack& requireTrack (PatternProject& project, int laneType)
    {
        return const_cast<LaneTrack&> (requireTrack (std::as_const (project), laneType));
    }
} // namespace dsg::test
