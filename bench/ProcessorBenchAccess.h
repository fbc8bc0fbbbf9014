#pragma once

#include "processor/DustgrooveGeneratorAudioProcessor.h"

namespace dsg
{
    // Reaches into the processor for the benchmarks: sets a pattern as an editor's edit does and
    // attaches the probe that times the generation operations' lock holds.
    struct ProcessorTestAccess
    {
        static void setProject (DustgrooveGeneratorAudioProcessor& p, PatternProject newProject)
        {
            const std::lock_guard<std::mutex> lock (p.projectMutex);
            p.project = std::move (newProject);
            p.project.settings = p.readSettingsSnapshot (p.hostPosition);
            p.rebuildPlaybackEvents();
        }

        static void setLockHoldProbe (DustgrooveGeneratorAudioProcessor& p, LockHoldProbe* probe) { p.lockHoldProbe = probe; }
    };
} // namespace dsg
