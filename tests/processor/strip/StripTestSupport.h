#pragma once

#include "processor/strip/ChannelStrip.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

// Header-only, so that the benchmarks can share it.
namespace dsg::test
{
    // Every stage of the strip on, with settings that each audibly change the signal; the macros are
    // derived so the strip's sanitising keeps the detail blocks as they are.
    inline SoundLayerState everyStageLayer()
    {
        SoundLayerState layer;

        for (auto& band : layer.eq.bands)
            band.enabled = true;

        layer.eq.bands[1].gainDb = 4.0f;
        layer.eq.bands[3].gainDb = -5.0f;
        layer.eq.bands[4].gainDb = 3.0f;

        auto& c = layer.compressor;
        c.enabled = true;
        c.mix = 0.8f;
        c.thresholdDb = -24.0f;
        c.ratio = 4.0f;
        c.attackMs = 4.0f;
        c.saturation = 0.4f;

        auto& g = layer.monstaFx;
        g.dry = 0.5f;
        g.wet = 0.7f;
        g.chaosSeed = 1234;

        auto& t = layer.drumTransient;
        t.attack = 0.6f;
        t.sustain = 0.5f;
        t.gainDb = 2.0f;
        t.limit = true;

        auto& r = layer.drumReverb;
        r.enabled = true;
        r.mix = 0.35f;
        r.size = 0.6f;
        r.predelayMs = 25.0f;

        layer.pan = 0.15f;
        layer.width = 1.4f;
        layer.stereoFieldEdge = 0.3f;
        layer.deriveMacros();
        return layer;
    }

    // A small deterministic generator for test signals (not for engine code).
    struct TestNoise
    {
        std::uint32_t state;

        float next() noexcept
        {
            state = state * 1664525u + 1013904223u;
            return (float) (state >> 8) / 8388608.0f - 1.0f; // -1..1
        }
    };

    // Drum-like hits every `spacing` samples: a decaying noise burst over a decaying low tone, slightly
    // different on each channel.
    inline juce::AudioBuffer<float> drumHits (int channels, int numSamples, double sampleRate, int spacing = 4410)
    {
        juce::AudioBuffer<float> buffer (channels, numSamples);
        TestNoise noise { 7u };

        for (int ch = 0; ch < channels; ++ch)
        {
            for (int i = 0; i < numSamples; ++i)
            {
                const auto t = (float) (i % spacing) / (float) sampleRate;
                const auto tone = 0.6f * std::sin (juce::MathConstants<float>::twoPi * 70.0f * t) * std::exp (-t * 18.0f);
                const auto burst = 0.4f * noise.next() * std::exp (-t * 60.0f) * (ch == 0 ? 1.0f : 0.8f);
                buffer.setSample (ch, i, tone + burst);
            }
        }

        return buffer;
    }

    // A rate, a block size and a channel count that a stage is rendered at.
    struct RenderRun
    {
        double rate;
        int blockSize;
        int channels;
    };

    inline juce::String describe (const RenderRun& run)
    {
        return juce::String (run.rate) + " Hz, blocks of " + juce::String (run.blockSize) + ", " + juce::String (run.channels) + " channels";
    }

    // The largest difference between two buffers' samples, over the first's channels and length.
    inline float largestSampleDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        auto largest = 0.0f;

        for (int ch = 0; ch < a.getNumChannels(); ++ch)
            for (int i = 0; i < a.getNumSamples(); ++i)
                largest = std::max (largest, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));

        return largest;
    }

    inline juce::dsp::ProcessSpec stripSpec (double sampleRate, int blockSize, int channels = 2)
    {
        return { sampleRate, (juce::uint32) blockSize, (juce::uint32) channels };
    }

    // The transport of a block starting at a sample position, at a steady tempo.
    inline BlockTransportInfo transportAt (std::int64_t samplePosition, double sampleRate, double bpm = 120.0)
    {
        BlockTransportInfo transport;
        transport.bpm = bpm;
        transport.samplePosition = samplePosition;
        transport.ppqPosition = (double) samplePosition * bpm / (60.0 * sampleRate);
        return transport;
    }
} // namespace dsg::test
