#include "processor/DustgrooveGeneratorAudioProcessor.h"

#include <algorithm>

namespace dsg
{
    PatternProject DustgrooveGeneratorAudioProcessor::getProjectSnapshot() const
    {
        const std::lock_guard<std::mutex> lock (projectMutex);
        return project;
    }

    void DustgrooveGeneratorAudioProcessor::startPreview()
    {
        rescanLaneSamplesWhenEmpty ({ LaneType::HiHat, LaneType::Snare, LaneType::Kick });

        const std::lock_guard<std::mutex> lock (projectMutex);
        rebuildPlaybackEvents();
        previewPlaying = true;
        updatePlaybackStart();
        voicePool.reset();
    }

    void DustgrooveGeneratorAudioProcessor::stopPreview()
    {
        const std::lock_guard<std::mutex> lock (projectMutex);
        previewPlaying = false;
        voicePool.reset();
    }

    bool DustgrooveGeneratorAudioProcessor::isPreviewPlaying() const
    {
        const std::lock_guard<std::mutex> lock (projectMutex);
        return previewPlaying;
    }

    void DustgrooveGeneratorAudioProcessor::setPlayWithHost (bool shouldFollowHost)
    {
        const std::lock_guard<std::mutex> lock (projectMutex);
        playWithHost = shouldFollowHost;
    }

    bool DustgrooveGeneratorAudioProcessor::isPlayWithHost() const
    {
        const std::lock_guard<std::mutex> lock (projectMutex);
        return playWithHost;
    }

    void DustgrooveGeneratorAudioProcessor::previewSub808Note (int note, int velocity, int lengthTicks)
    {
        rescanLaneSamplesWhenEmpty ({ LaneType::Sub808 });

        const std::lock_guard<std::mutex> lock (projectMutex);
        previewNoteQueue.push_back ({ LaneType::Sub808, std::clamp (note, 0, 127), std::clamp (velocity, 1, 127), std::max (lengthTicks, 1) });

        if (previewNoteQueue.size() > (size_t) maxPreviewNotes)
            previewNoteQueue.erase (previewNoteQueue.begin(), previewNoteQueue.end() - maxPreviewNotes);
    }

    SpectrumSnapshot DustgrooveGeneratorAudioProcessor::getSpectrumSnapshot() const noexcept
    {
        return spectrumAnalyser.getSnapshot();
    }
} // namespace dsg
