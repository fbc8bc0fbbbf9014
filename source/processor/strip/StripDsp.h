#pragma once

#include "processor/SoftClip.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

// Small pieces that every channel-strip stage shares.
namespace dsg
{
    constexpr double fallbackStripSampleRate = 44100.0;
    constexpr int fallbackStripBlockSize = 1024;

    // A stage's sample rate: rates of 1000 Hz or less count as unset.
    inline double usableStripSampleRate (double sampleRate) noexcept
    {
        constexpr double lowestUsableRate = 1000.0;
        return sampleRate > lowestUsableRate ? sampleRate : fallbackStripSampleRate;
    }

    // The frequency a filter is designed at: stored settings reach 20 kHz, which lies above Nyquist at
    // 22.05 or 32 kHz, where a design would blow up. The stored value is left as it is.
    inline float filterDesignFrequency (float freqHz, double sampleRate) noexcept
    {
        constexpr double highestShareOfRate = 0.45;
        return std::min (freqHz, (float) (highestShareOfRate * sampleRate));
    }

    // 10^(dB / 20), and silence at -100 dB or below.
    inline float stripDecibelsToGain (float decibels) noexcept
    {
        constexpr float silenceDb = -100.0f;
        return decibels <= silenceDb ? 0.0f : std::pow (10.0f, decibels / 20.0f);
    }

    // exp(-2 pi f / sr): the pole of a one-pole filter with its corner at f.
    inline float onePoleFromFrequency (float frequencyHz, double sampleRate) noexcept
    {
        return std::exp (-juce::MathConstants<float>::twoPi * filterDesignFrequency (frequencyHz, sampleRate) / (float) sampleRate);
    }

    // True when no sample of the block is NaN or infinite.
    inline bool isFiniteBlock (const juce::dsp::AudioBlock<float>& block) noexcept
    {
        for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
        {
            const auto* data = block.getChannelPointer (ch);
            std::uint32_t exponentAllOnes = 0;

            // An all-ones exponent marks NaN and infinity; the bit test vectorises, std::isfinite does not.
            for (size_t i = 0; i < block.getNumSamples(); ++i)
            {
                std::uint32_t bits;
                std::memcpy (&bits, data + i, sizeof (bits));
                exponentAllOnes |= (std::uint32_t) ((bits & 0x7f800000u) == 0x7f800000u);
            }

            if (exponentAllOnes != 0)
                return false;
        }

        return true;
    }
} // namespace dsg
