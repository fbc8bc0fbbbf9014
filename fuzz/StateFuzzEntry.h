#pragma once

// The one entry both the state fuzzer and the corpus replay in the tests run each input through.

#include "model/ProjectNormalisation.h"
#include "model/ProjectTree.h"
#include "processor/DustgrooveGeneratorAudioProcessor.h"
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

    // Restores every input into one processor the way a host does, and checks what must hold for any
    // input: the instance neither crashes nor keeps a broken project; data it refuses changes nothing;
    // data it accepts gives a repaired project whose saved state, restored and saved again, gives the
    // same bytes; and the project tree alone writes, reads back and writes again to the same XML.
    class StateRoundTrip
    {
    public:
        StateRoundTrip()
        {
            processor.getStateInformation (initialState);
            restore (initialState);
            initialSave = save();
        }

        // Empty when every check holds, else what failed.
        juce::String run (const std::uint8_t* data, size_t size)
        {
            const auto sizeInBytes = static_cast<int> (std::min<size_t> (size, INT_MAX));
            const auto state = HostState::readEnvelope (data, sizeInBytes);

            if (state.isValid())
                if (auto failure = checkProjectTree (state); failure.isNotEmpty())
                    return failure;

            // Each input starts from the same instance state, so a finding replays on its own.
            if (changed)
                restore (initialState);

            processor.setStateInformation (data, sizeInBytes);
            const auto first = save();
            changed = first != initialSave;

            if (! state.isValid())
                return changed ? "refused data changed the instance" : juce::String();

            if (! isRepairedShape (processor.getProjectSnapshot()))
                return "the restored project is not repaired";

            restore (first);

            if (save() != first)
                return "the saved state does not restore to itself";

            return {};
        }

    private:
        DustgrooveGeneratorAudioProcessor processor;
        juce::MemoryBlock initialState; // of a new instance
        juce::MemoryBlock initialSave; // what the instance saves after restoring initialState
        bool changed = false; // the instance no longer saves initialSave

        juce::MemoryBlock save()
        {
            juce::MemoryBlock block;
            processor.getStateInformation (block);
            return block;
        }

        void restore (const juce::MemoryBlock& block)
        {
            processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
        }

        static juce::String checkProjectTree (const juce::ValueTree& state)
        {
            const GenerationSettings settings;
            const auto project = HostState::loadProjectFromStateTree (state, settings);

            juce::ValueTree parent ("STATE");
            parent.appendChild (writePatternProject (project), nullptr);
            const auto written = parent.getChild (0).toXmlString();

            PatternProject again;
            readPatternProject (juce::ValueTree::fromXml (parent.toXmlString()), again, settings);

            if (! isRepairedShape (project) || ! isRepairedShape (again))
                return "the project tree does not read as a repaired project";

            return writePatternProject (again).toXmlString() == written ? juce::String() : "the project tree does not read back to itself";
        }
    };
} // namespace dsg::fuzz
