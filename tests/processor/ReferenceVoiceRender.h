#pragma once

#include "processor/DrumVoicePool.h"

#include <array>

// The voice pool's render as it first stood: every voice visited for every output sample, reading its
// sample through interpolatedSampleAt, and the glibc tanh as the soft clip. The tests check the block
// render against it.
namespace dsg::test::reference
{
    // One voice's contribution to one output sample, advancing it by one sample.
    float renderSample (DrumVoice& voice) noexcept;

    // One output sample: the sum of all voices in pool order.
    float renderSampleSum (DrumVoicePool& pool) noexcept;

    // The voices into eleven cleared lane buffers; which lane buffers were written.
    std::array<bool, laneTypeCount> renderToLaneBuffers (DrumVoicePool& pool, std::array<juce::AudioBuffer<float>, laneTypeCount>& laneBuffers, int numSamples) noexcept;

    // tanh (0.85 x) of the voice sum added to every channel.
    void renderMonoSum (DrumVoicePool& pool, juce::AudioBuffer<float>& output, int numSamples) noexcept;
} // namespace dsg::test::reference
