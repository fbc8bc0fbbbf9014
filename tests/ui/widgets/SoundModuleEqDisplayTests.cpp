/*
 * Checks the geometry and mathematics behind the EQ display without creating a panel. Frequencies
 * and levels are mapped to plot coordinates, band settings become a response in dB, and the band
 * dots are placed on that response. The last test covers the cache that keeps a finished curve
 * until the settings or the plot size change.
 */
#include "ui/widgets/SoundModuleEqDisplay.h"

#include <gtest/gtest.h>

namespace dsg
{
    using namespace eq_display;

    TEST (SoundModuleEqDisplay, PlotAreaAndAxes)
    {
        // The margins are 42 left, 12 top, 16 right and 30 bottom: 395 - 58 = 337 wide and 92 - 42
        // = 50 high.
        EXPECT_EQ (plotArea ({ 14, 90, 395, 92 }), juce::Rectangle<int> (56, 102, 337, 50));
        EXPECT_EQ (plotArea ({ 0, 0, 200, 42 }).getHeight(), 0); // only the margins fit
        EXPECT_EQ (plotArea ({ 0, 0, 10, 10 }).getWidth(), 0);

        EXPECT_NEAR (normToFrequency (0.0), 20.0, 1.0e-9);
        // The axis is logarithmic from 20 Hz to 20 kHz, so the middle is the geometric mean, about
        // 632 Hz. Input outside the range is clamped.
        EXPECT_NEAR (normToFrequency (0.5), 20.0 * std::sqrt (1000.0), 1.0e-6);
        EXPECT_NEAR (normToFrequency (1.0), 20000.0, 1.0e-6);
        EXPECT_NEAR (normToFrequency (2.0), 20000.0, 1.0e-6);
        EXPECT_NEAR (frequencyToNorm (632.455532), 0.5, 1.0e-6);
        EXPECT_DOUBLE_EQ (frequencyToNorm (5.0), 0.0);

        // 36 px for -18 to +18 dB makes 1 px per dB, with 0 dB at y = 18.
        const juce::Rectangle<int> plot (0, 0, 100, 36);
        EXPECT_FLOAT_EQ (dbToY (plot, 0.0f), 18.0f);
        EXPECT_FLOAT_EQ (dbToY (plot, 18.0f), 0.0f);
        EXPECT_FLOAT_EQ (dbToY (plot, -40.0f), 36.0f);
        // Full level fills 92 % of the height, 33.12 px, leaving a little room at the top.
        EXPECT_FLOAT_EQ (levelToY (plot, 1.0f), 36.0f - 36.0f * 0.92f);
        EXPECT_FLOAT_EQ (levelToY (plot, -1.0f), 36.0f);
    }

    TEST (SoundModuleEqDisplay, ResponseOfTheBands)
    {
        EqSettings flat;
        EXPECT_FLOAT_EQ (EqResponse (flat).responseDb (1000.0), 0.0f);

        EqSettings boost;
        boost.bands[2].enabled = true;
        boost.bands[2].gainDb = 6.0f;
        // Measured at the band's own frequency, where a peak reaches its full gain; far away at 15
        // kHz it must have faded out.
        EXPECT_NEAR (EqResponse (boost).responseDb (180.0), 6.0f, 0.05f);
        EXPECT_NEAR (EqResponse (boost).responseDb (15000.0), 0.0f, 0.05f);

        EqSettings cut;
        cut.bands[0].enabled = true;
        cut.bands[0].freqHz = 200.0f;
        EXPECT_FLOAT_EQ (EqResponse (cut).responseDb (20.0), -18.0f); // clamped to the display floor

        EqSettings huge;
        huge.bands[3].enabled = true;
        huge.bands[3].gainDb = 40.0f;
        EXPECT_FLOAT_EQ (EqResponse (huge).responseDb (420.0), 18.0f);
    }

    // A factor of exactly 0 has no finite level in dB, so the factor must stay positive however
    // low the gain is.
    TEST (SoundModuleEqDisplay, ABandAtMinus100DbIsDesignedWithATinyGainAndSitsOnTheFloor)
    {
        EXPECT_GT (peakGainFactor (-100.0f), 0.0f);
        EXPECT_GT (peakGainFactor (-500.0f), 0.0f);
        EXPECT_NEAR (peakGainFactor (6.0f), 1.9953f, 1.0e-3f);

        EqSettings notch;
        notch.bands[2].enabled = true;
        notch.bands[2].gainDb = -100.0f;
        const auto db = EqResponse (notch).responseDb (180.0);
        EXPECT_TRUE (std::isfinite (db));
        EXPECT_FLOAT_EQ (db, -18.0f);
    }

    TEST (SoundModuleEqDisplay, DotsSitOnTheCurveAtTheirFrequencies)
    {
        EqSettings eq;
        eq.bands[4].enabled = true;
        eq.bands[4].gainDb = 9.0f;
        const juce::Rectangle<int> plot (10, 20, 300, 72);
        const EqResponse response (eq);

        const auto dot = bandDotPosition (eq, response, plot, 4);
        // 3200 Hz lies at about 0.735 of the axis, so x is about 10 + 220.4.
        EXPECT_NEAR (dot.x, 10.0f + static_cast<float> (frequencyToNorm (3200.0)) * 300.0f, 1.0e-3f);
        // 72 px over 36 dB is 2 px per dB: 0 dB is at y = 56 and 9 dB at y = 38.
        EXPECT_NEAR (dot.y, dbToY (plot, 9.0f), 0.3f);

        // Disabled bands sit on the curve too (flat here).
        EXPECT_NEAR (bandDotPosition (eq, response, plot, 0).y, dbToY (plot, 0.0f), 0.2f);
    }

    // The build count tells a reused curve from a new one: three calls with equal input build
    // once, then a new gain and a new width each add one.
    TEST (SoundModuleEqDisplay, CurveIsBuiltOncePerSettingsAndSize)
    {
        EqCurveCache cache;
        EqSettings eq;
        const juce::Rectangle<int> plot (0, 0, 337, 50);

        EXPECT_EQ (cache.get (eq, plot).points.size(), 337u);
        cache.get (eq, plot);
        cache.get (eq, plot);
        EXPECT_EQ (cache.getBuildCount(), 1);

        eq.bands[2].gainDb = 1.0f;
        cache.get (eq, plot);
        EXPECT_EQ (cache.getBuildCount(), 2);

        EXPECT_EQ (cache.get (eq, { 0, 0, 30, 50 }).points.size(), 64u); // at least 64 points
        EXPECT_EQ (cache.getBuildCount(), 3);
    }
} // namespace dsg
