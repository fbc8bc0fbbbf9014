#pragma once

// The one entry both the state fuzzer and the corpus replay in the tests run each input through.

#include "model/ProjectNormalisation.h"
#include "model/ProjectTree.h"
#include "processor/HostState.h"

#include <climits>
#include <cstddef>
#include <cstdint>

namespace dsg::fuzz
{
    // A repaired project names every layout lane once in its order, has one track per typed lane and
    // valid track indices.
    inline bool isRepairedShape (const PatternProject& project)
    {
        size_t typedLanes = 0;

        for (const auto& lane : project.runtimeLaneProfile.lanes)
            typedLanes += lane.runtimeTrackType.has_value() ? 1u : 0u;

        const auto trackCount = static_cast<int> (project.tracks.size());

        return project.tracks.size() == typedLanes
               && project.runtimeLaneOrder.size() == project.runtimeLaneProfile.lanes.size()
               && project.selectedTrackIndex < trackCount && project.soundModuleTrackIndex < trackCount
               && (trackCount == 0 || project.selectedTrackIndex >= 0);
    }

    // Reads one host-state blob. Whatever the reader accepts must load into a repaired project that
    // writes, reads back and writes again to the same XML. False when that does not hold.
    inline bool runStateInput (const std::uint8_t* data, size_t size)
    {
        const auto state = HostState::readEnvelope (data, static_cast<int> (std::min<size_t> (size, INT_MAX)));

        if (! state.isValid())
            return true;

        const GenerationSettings settings;
        const auto project = HostState::loadProjectFromStateTree (state, settings);

        juce::ValueTree parent ("STATE");
        parent.appendChild (writePatternProject (project), nullptr);
        const auto written = parent.getChild (0).toXmlString();

        PatternProject again;
        readPatternProject (juce::ValueTree::fromXml (parent.toXmlString()), again, settings);

        return isRepairedShape (project) && isRepairedShape (again) && writePatternProject (again).toXmlString() == written;
    }
} // namespace dsg::fuzz
