/*
 * Computes the geometry of the EQ display: the plot rectangle, the frequency and level scales, the
 * combined filter curve and the band dots. EqResponse builds one filter per enabled band, and
 * EqCurveCache samples it across the plot and keeps the result until the settings or the plot
 * change. Frequencies map logarithmically from 20 Hz to 20 kHz, and decibels are limited to the
 * display range before they become pixels.
 */
#include "ui/widgets/SoundModuleEqDisplay.h"

#include "ui/widgets/SoundModuleTexts.h"

#include <cmath>

namespace dsg::eq_display
{
    namespace
    {
        constexpr double minFrequency = 20.0;
        constexpr double maxFrequency = 20000.0;
        constexpr float minQ = 0.1f;
        // Lowest magnitude used, equal to -120 dB. It keeps the logarithm finite when a filter
        // lets nothing through.
        constexpr float silentProduct = 0.000001f;
        constexpr float notchGainDb = -100.0f;
        constexpr float levelHeadroom = 0.92f; // the spectrum peaks just under the plot top
        constexpr int minCurvePoints = 64;

        const double logMin = std::log10 (minFrequency);
        const double logSpan = std::log10 (maxFrequency) - std::log10 (minFrequency);
    } // namespace

    // Leaves margins of 16 and 12 pixels, plus 26 on the left and 18 at the bottom. A 300 by 150
    // display gives a 242 by 108 plot. In a tiny display the extra strips shrink first, so width
    // and height never go negative.
    juce::Rectangle<int> plotArea (juce::Rectangle<int> display) noexcept
    {
        const auto a = juce::jmax (display.getWidth() - 32, 0);
        const auto l = juce::jmin (a, 26);
        const auto c = juce::jmax (display.getHeight() - 24, 0);
        return { display.getX() + 16 + l, display.getY() + 12, a - l, c - juce::jmin (c, 18) };
    }

    // Equal steps of t are equal frequency ratios: 0.5 gives about 632 Hz, the geometric middle of
    // the range.
    double normToFrequency (double t) noexcept
    {
        return std::pow (10.0, logMin + juce::jlimit (0.0, 1.0, t) * logSpan);
    }

    // The frequency is limited before the logarithm, so 0 Hz maps to 0 and not to minus infinity.
    double frequencyToNorm (double hz) noexcept
    {
        return (std::log10 (juce::jlimit (minFrequency, maxFrequency, hz)) - logMin) / logSpan;
    }

    float dbToY (juce::Rectangle<int> plot, float db) noexcept
    {
        const auto bottom = static_cast<float> (plot.getBottom());
        // Y grows downwards, so the height is subtracted from the bottom; 0 dB lands halfway up
        // the plot.
        return bottom - ((juce::jlimit (-displayRangeDb, displayRangeDb, db) + displayRangeDb) / (2.0f * displayRangeDb)) * static_cast<float> (plot.getHeight());
    }

    float levelToY (juce::Rectangle<int> plot, float level) noexcept
    {
        return static_cast<float> (plot.getBottom()) - static_cast<float> (plot.getHeight()) * levelHeadroom * juce::jlimit (0.0f, 1.0f, level);
    }

    // Converts decibels to an amplitude factor, so +6 dB gives about 2.0. The result is always
    // above zero.
    float peakGainFactor (float gainDb) noexcept
    {
        if (gainDb <= notchGainDb)
            return silentProduct;

        return juce::jmax (silentProduct, std::pow (10.0f, gainDb * 0.05f));
    }

    // Disabled bands add no filter, so with all bands off the response is flat at 0 dB.
    EqResponse::EqResponse (const EqSettings& eq)
    {
        using Design = juce::dsp::IIR::ArrayCoefficients<float>;

        for (const auto& band : eq.bands)
        {
            if (! band.enabled)
                continue;

            const auto hz = juce::jlimit (static_cast<float> (minFrequency), static_cast<float> (maxFrequency), band.freqHz);
            const auto q = juce::jmax (minQ, band.q);

            if (band.shape == 0)
                filters.emplace_back (Design::makeHighPass (designSampleRate, hz, q));
            else if (band.shape == 2)
                filters.emplace_back (Design::makeLowPass (designSampleRate, hz, q));
            else
                filters.emplace_back (Design::makePeakFilter (designSampleRate, hz, q, peakGainFactor (band.gainDb)));
        }
    }

    // The filters act in series, so their magnitudes multiply: two bands at 2.0 give 4.0, or about
    // 12 dB.
    float EqResponse::responseDb (double hz) const
    {
        auto product = 1.0f;

        for (const auto& filter : filters)
            product *= static_cast<float> (filter.getMagnitudeForFrequency (hz, designSampleRate));

        const auto db = 20.0f * std::log10 (juce::jmax (product, silentProduct));

        // NaN passes through the limits unchanged because its comparisons are false, so it is
        // caught here and drawn at the bottom.
        if (std::isnan (db))
            return -displayRangeDb;

        return juce::jlimit (-displayRangeDb, displayRangeDb, db);
    }

    // The dot sits on the combined curve at the band's frequency, not at the band's own gain, so
    // neighbouring bands move it too.
    juce::Point<float> bandDotPosition (const EqSettings& eq, const EqResponse& response, juce::Rectangle<int> plot, int band)
    {
        const auto& b = eq.bands[static_cast<size_t> (clampEqBandIndex (band))];
        const auto hz = juce::jlimit (minFrequency, maxFrequency, static_cast<double> (b.freqHz));
        return { static_cast<float> (plot.getX() + frequencyToNorm (hz) * plot.getWidth()), dbToY (plot, response.responseDb (hz)) };
    }

    // Floats are compared exactly, so even the smallest dial step causes a rebuild.
    bool sameEqSettings (const EqSettings& a, const EqSettings& b) noexcept
    {
        if (a.selectedBand != b.selectedBand)
            return false;

        for (size_t i = 0; i < a.bands.size(); ++i)
        {
            const auto& x = a.bands[i];
            const auto& y = b.bands[i];

            if (x.enabled != y.enabled || x.freqHz != y.freqHz || x.gainDb != y.gainDb || x.q != y.q || x.shape != y.shape)
                return false;
        }

        return true;
    }

    // The reference points into the cache, and the next rebuild overwrites what it refers to.
    const EqCurveCache::Curve& EqCurveCache::get (const EqSettings& eq, juce::Rectangle<int> plot)
    {
        if (valid && plot == cachedPlot && sameEqSettings (eq, cachedSettings))
            return curve;

        const EqResponse response (eq);
        const auto count = juce::jmax (minCurvePoints, sound_texts::nearestEven (plot.getWidth()));
        curve.points.resize (static_cast<size_t> (count));

        for (int i = 0; i < count; ++i)
        {
            // Dividing by count - 1 puts the last point at t = 1, on the right edge. The minimum
            // of 64 points keeps the divisor above zero.
            const auto t = static_cast<double> (i) / static_cast<double> (count - 1);
            curve.points[static_cast<size_t> (i)] = { static_cast<float> (plot.getX() + plot.getWidth() * t), dbToY (plot, response.responseDb (normToFrequency (t))) };
        }

        for (int band = 0; band < eqBandCount; ++band)
            curve.dots[static_cast<size_t> (band)] = bandDotPosition (eq, response, plot, band);

        // The keys are stored with the finished curve, so the next call with equal settings and
        // plot returns it without recalculating.
        cachedSettings = eq;
        cachedPlot = plot;
        valid = true;
        ++buildCount;
        return curve;
    }
} // namespace dsg::eq_display
