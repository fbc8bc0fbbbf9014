#pragma once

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

    // tanh for the stages' per-sample shaping, as accurate as std::tanh for floats (relative error
    // below 2e-7) at about a quarter of its cost: a series near zero, exp further out.
    inline float stripTanh (float x) noexcept
    {
        constexpr float seriesBelow = 0.55f;
        constexpr float saturatedAbove = 9.1f; // tanh is 1 in float from here on
        const auto magnitude = std::abs (x);

        if (magnitude < seriesBelow)
        {
            // The Taylor series to x^15; its next term stays below 1e-7 of the result here.
            const auto z = x * x;
            return x * (1.0f + z * (-1.0f / 3.0f + z * (2.0f / 15.0f + z * (-17.0f / 315.0f + z * (62.0f / 2835.0f + z * (-1382.0f / 155925.0f + z * (21844.0f / 6081075.0f + z * (-929569.0f / 638512875.0f))))))));
        }

        if (magnitude > saturatedAbove)
            return std::copysign (1.0f, x);

        return std::copysign (1.0f - 2.0f / (std::exp (2.0f * magnitude) + 1.0f), x);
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
