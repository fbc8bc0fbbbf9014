#pragma once

#include "model/SoundLayerState.h"

#include <juce_dsp/juce_dsp.h>
#include <juce_graphics/juce_graphics.h>

#include <vector>

// Geometry and frequency response of the sound module's EQ display.
namespace dsg::eq_display
{
    constexpr double designSampleRate = 48000.0;
    constexpr float displayRangeDb = 18.0f; // the plot spans +-18 dB

    // The plot inside a display rectangle: a left margin of up to 42 px for the level labels and 18 px
    // at the bottom for the frequency labels. Empty when the display is too small.
    juce::Rectangle<int> plotArea (juce::Rectangle<int> display) noexcept;

    // 0..1 across the plot <-> 20 Hz .. 20 kHz on a logarithmic axis.
    double normToFrequency (double t) noexcept;
    double frequencyToNorm (double hz) noexcept;

    float dbToY (juce::Rectangle<int> plot, float db) noexcept;
    float levelToY (juce::Rectangle<int> plot, float level) noexcept;

    // The combined response of the enabled bands. Each band is designed once, when this is built, the
    // way the display shows it: at 48 kHz, its frequency clamped to 20..20000 Hz and its Q to at least 0.1.
    class EqResponse
    {
    public:
        explicit EqResponse (const EqSettings& eq);

        // In dB, clamped to the display's +-18 dB; -18 when the product is not a number.
        float responseDb (double hz) const;

    private:
        std::vector<juce::dsp::IIR::Coefficients<float>> filters;
    };

    // The peak filter's linear gain. A band at -100 dB or below gets a tiny positive factor in place of
    // 0, which the filter design cannot take; the display shows it at its floor either way.
    float peakGainFactor (float gainDb) noexcept;

    // Where band b's dot sits: on the response curve at the band's frequency.
    juce::Point<float> bandDotPosition (const EqSettings& eq, const EqResponse& response, juce::Rectangle<int> plot, int band);

    // The response curve (at least 64 points, one per plot pixel otherwise) and the seven dots, built
    // again only when the EQ settings or the plot change.
    class EqCurveCache
    {
    public:
        struct Curve
        {
            std::vector<juce::Point<float>> points;
            std::array<juce::Point<float>, eqBandCount> dots;
        };

        const Curve& get (const EqSettings& eq, juce::Rectangle<int> plot);
        int getBuildCount() const noexcept { return buildCount; }

    private:
        EqSettings cachedSettings;
        juce::Rectangle<int> cachedPlot;
        bool valid = false;
        Curve curve;
        int buildCount = 0;
    };

    bool sameEqSettings (const EqSettings& a, const EqSettings& b) noexcept;
} // namespace dsg::eq_display
