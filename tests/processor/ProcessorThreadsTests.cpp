#include <gtest/gtest.h>

#include "processor/ParameterIds.h"
#include "processor/ProcessorTestSupport.h"
#include "processor/strip/StripTestSupport.h"

#include <atomic>
#include <chrono>
#include <thread>

using namespace dsg;

namespace
{
    // A running transport that only the audio thread reads and moves.
    struct RunningPlayHead final : juce::AudioPlayHead
    {
        double ppq = 0.0;

        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setIsPlaying (true);
            info.setBpm (120.0);
            info.setPpqPosition (ppq);
            return info;
        }
    };
} // namespace

// The host's audio thread plays a block every block period while the message thread generates, mutates,
// edits the sound, moves parameters, saves and restores the state. Meant for the ThreadSanitizer
// build, where any data race between the two fails the run; every build checks that the audio stays
// clean and the state still reloads to itself.
TEST (ProcessorThreads, BlocksPlayOnWhileTheMessageThreadChangesEverything)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 128;

    test::TemporarySampleRoot samples;

    for (const auto* lane : { "Kick", "Snare", "HiHat", "Sub808", "OpenHat", "Perc" })
        test::writeImpulseSample (samples.root, "Dustgroove", lane, lane, 2000, sampleRate);

    DustgrooveGeneratorAudioProcessor processor;
    RunningPlayHead head;
    processor.setPlayWithHost (true);
    processor.setPlayHead (&head);
    processor.prepareToPlay (sampleRate, blockSize);
    processor.generatePattern();

    std::atomic<bool> stop { false };
    std::atomic<int> blocksPlayed { 0 };
    std::atomic<int> dirtyBlocks { 0 };

    // Plays one block per block period, as an audio device asks for them. A block that overruns its
    // period is followed by a whole period of rest rather than by the next block at once: blocks played
    // back to back can keep the project lock from the message thread for minutes.
    const auto playBlocks = [&]
    {
        using Clock = std::chrono::steady_clock;
        const auto blockPeriod = std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (blockSize / sampleRate));
        auto nextBlock = Clock::now();

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        while (! stop.load())
        {
            buffer.clear();
            midi.clear();
            processor.processBlock (buffer, midi);
            head.ppq += blockSize / sampleRate * 2.0;

            if (! test::isCleanBuffer (buffer))
                ++dirtyBlocks;

            ++blocksPlayed;

            nextBlock += blockPeriod;

            if (const auto now = Clock::now(); nextBlock < now)
                nextBlock = now + blockPeriod;

            std::this_thread::sleep_until (nextBlock);
        }
    };

    std::thread audio (playBlocks);

    // Lets the audio thread play a few blocks between two changes.
    const auto letBlocksPlay = [&blocksPlayed]
    {
        const auto until = blocksPlayed.load() + 4;

        while (blocksPlayed.load() < until)
            std::this_thread::sleep_for (std::chrono::microseconds (100));
    };

    juce::MemoryBlock savedState;
    processor.getStateInformation (savedState);

    for (int round = 0; round < 12; ++round)
    {
        processor.generatePattern();
        letBlocksPlay();
        processor.mutatePattern();
        letBlocksPlay();
        processor.regenerateLane (LaneType::HiHat);
        letBlocksPlay();

        processor.setParameterValue (ParamIDs::bars, (float) (round % 4));
        processor.setParameterValue (ParamIDs::swingPercent, 50.0f + (float) round);
        processor.setParameterValue (ParamIDs::bpm, 80.0f + 5.0f * (float) round);
        letBlocksPlay();

        // A sound edit that turns the strips on, then off again.
        auto project = processor.getProjectSnapshot();
        project.globalSound = round % 2 == 0 ? test::everyStageLayer() : SoundLayerState {};

        for (auto& track : project.tracks)
            track.sound = project.globalSound;

        ProcessorTestAccess::setProject (processor, project);
        letBlocksPlay();

        juce::MemoryBlock state;
        processor.getStateInformation (state);
        processor.setStateInformation (savedState.getData(), (int) savedState.getSize());
        letBlocksPlay();
        processor.setStateInformation (state.getData(), (int) state.getSize());

        ProcessorTestAccess::runPendingWork (processor);
        letBlocksPlay();
    }

    stop = true;
    audio.join();

    EXPECT_EQ (dirtyBlocks.load(), 0);

    juce::MemoryBlock first, second;
    processor.getStateInformation (first);
    processor.setStateInformation (first.getData(), (int) first.getSize());
    processor.getStateInformation (second);
    EXPECT_EQ (first, second);

    processor.releaseResources();
}
