#pragma once

#include "model/PatternProject.h"
#include "processor/SoundTargets.h"

namespace dsg
{
    // The processor operations the sound module controller uses. The plug-in processor implements them
    // (each takes the project lock itself); tests give the controller a small fake.
    class SoundModuleProcessor
    {
    public:
        virtual ~SoundModuleProcessor() = default;

        // A copy of the live project.
        virtual PatternProject getProjectSnapshot() const = 0;

        // The target of the project's sound-module track.
        virtual SoundTargetDescriptor getSoundModuleTarget() const = 0;

        // Resolves the target against the live project and points the sound-module track at it.
        virtual void setSoundModuleTarget (const SoundTargetDescriptor& target) = 0;

        // Prepares the layer for processing and stores it in the layer the resolved target addresses.
        virtual void setSoundLayerState (const SoundTargetDescriptor& target, const SoundLayerState& layer) = 0;
    };
} // namespace dsg
