/*
 * These tests draw the panel into an image and sample single pixels of it. SnapshotPanel loads a
 * Kick lane with a shaped layer; each test then sets the view it needs and only afterwards takes
 * the picture. Sample points are worked out from the panel's layout, so they follow the cards and
 * dots when these move. Brightness is compared with a margin or against another pixel, which
 * leaves room for small drawing changes.
 */
#include "ui/UiTestSupport.h"
#include "ui/widgets/HardwarePalette.h"
#include "ui/widgets/SoundModuleComponent.h"

#include <gtest/gtest.h>

namespace dsg
{
    using namespace sound_layout;

    namespace
    {
        SoundLayerState shapedLayer()
        {
            SoundLayerState layer;
            // Band 4 is both enabled and selected, while band 2 is enabled only. The expanded card
            // test needs this pair to tell the two dot colours apart.
            layer.eq.selectedBand = 4;
            layer.eq.bands[0].enabled = true;
            layer.eq.bands[0].freqHz = 40.0f;
            layer.eq.bands[2].enabled = true;
            layer.eq.bands[2].gainDb = 4.5f;
            layer.eq.bands[3].enabled = true;
            layer.eq.bands[3].gainDb = -5.0f;
            layer.eq.bands[3].q = 2.0f;
            layer.eq.bands[4].enabled = true;
            layer.eq.bands[4].gainDb = 6.0f;
            layer.compressor.enabled = true;
            layer.compressor.mix = 0.58f;
            layer.drumReverb.enabled = true;
            layer.drumReverb.mix = 0.2f;
            layer.width = 1.4f;
            layer.pan = -0.2f;
            // Comes last, so that whatever it derives rests on the values set above and not on the
            // defaults.
            layer.deriveMacros();
            return layer;
        }

        // A drum-kit-like output: a low hump, a dip and some air.
        SpectrumSnapshot syntheticSpectrum()
        {
            SpectrumSnapshot snapshot;
            for (int i = 0; i < spectrumBandCount; ++i)
            {
                // The position t runs from 0 to 1 with both ends included, so the band count must
                // be above 1.
                const auto t = static_cast<float> (i) / static_cast<float> (spectrumBandCount - 1);
                // Two bell curves stand on a floor of 0.05. At t = 0.2 the sum is about 0.85 +
                // 0.05 = 0.90, near t = 0.45 it dips to about 0.13, and at t = 0.7 it is back at
                // about 0.40. The limits are not reached with these numbers.
                snapshot.bands[static_cast<size_t> (i)] = juce::jlimit (0.0f, 1.0f, 0.85f * std::exp (-std::pow ((t - 0.2f) / 0.12f, 2.0f)) + 0.35f * std::exp (-std::pow ((t - 0.7f) / 0.2f, 2.0f)) + 0.05f);
            }
            snapshot.level = 0.6f;
            snapshot.active = true;
            return snapshot;
        }

        // A plain channel sum from 0 to 765, with no weighting for the eye and no regard for
        // alpha.
        int brightness (juce::Colour c) { return c.getRed() + c.getGreen() + c.getBlue(); }

        struct SnapshotPanel
        {
            SoundModuleComponent panel;

            SnapshotPanel()
            {
                panel.setSize (900, 700);
                // The target equals the second option, so it is valid and the badge takes its lane
                // colour.
                panel.setTargetState ({ { "All Tracks (Global)", {} }, { "Kick", SoundTargetDescriptor::forLane ("registry:Kick", 4) } },
                                      SoundTargetDescriptor::forLane ("registry:Kick", 4),
                                      shapedLayer());
            }

            juce::Point<int> dotOf (int band)
            {
                // Reads the layout at the time of the call, so a view change has to come before
                // it.
                const auto& layout = panel.getLayout();
                const eq_display::EqResponse response (panel.getEditedLayer().eq);
                const auto dot = eq_display::bandDotPosition (panel.getEditedLayer().eq, response, eq_display::plotArea (layout.eqDisplayArea), band).roundToInt();
                return layout.contentAreaToPanel ({ dot.x, dot.y, 1, 1 }).getPosition();
            }
        };
    } // namespace

    TEST (SoundModuleSnapshot, Overview)
    {
        SnapshotPanel s;
        const auto image = test::renderSnapshot (s.panel, "sound-module-overview");
        const auto& layout = s.panel.getLayout();

        // The gap between the card columns shows the dark panel; a card's header row is lit by its accent.
        const auto gap = layout.contentAreaToPanel (layout.cardLayout (eqCard).card).getTopRight() + juce::Point<int> (5, 40);
        // The gap pixel lies 5 to the right of the EQ card and 40 below its top. The limit of 60
        // out of 765 means close to black.
        EXPECT_LT (brightness (image.getPixelAt (gap.x, gap.y)), 60);
        const auto header = layout.contentAreaToPanel (layout.cardLayout (compCard).header).getBottomRight() - juce::Point<int> (6, 3);
        // The header is measured against the gap, not against a fixed value, so the test asks only
        // that the accent lifts it clearly above the bare panel.
        EXPECT_GT (brightness (image.getPixelAt (header.x, header.y)), brightness (image.getPixelAt (gap.x, gap.y)) + 20);

        // The badge of a lane target is green.
        const auto badgeBounds = s.panel.getLabel (badge).getBounds();
        EXPECT_TRUE (test::pixelNear (image, badgeBounds.getX() + 3, badgeBounds.getCentreY(), palette::green, 16));
    }

    TEST (SoundModuleSnapshot, EqCardExpanded)
    {
        SnapshotPanel s;
        s.panel.toggleExpandedCard (eqCard);
        const auto image = test::renderSnapshot (s.panel, "sound-module-eq-expanded");

        // The selected band's dot is gold; an enabled, unselected band's dot is amber.
        const auto selected = s.dotOf (4);
        EXPECT_TRUE (test::pixelNear (image, selected.x, selected.y, palette::gold, 24));
        const auto other = s.dotOf (2);
        EXPECT_TRUE (test::pixelNear (image, other.x, other.y, palette::amber, 24));
    }

    TEST (SoundModuleSnapshot, EqFocusedWithSpectrum)
    {
        SnapshotPanel s;
        s.panel.setFocusedStage (eqStage);
        // The reference picture must be taken before the spectrum is set. It uses the same focused
        // view at scale 1, so both images can be read at the same coordinates.
        const auto silent = s.panel.createComponentSnapshot (s.panel.getLocalBounds(), true, 1.0f);
        s.panel.setSpectrumSnapshot (syntheticSpectrum());
        const auto image = test::renderSnapshot (s.panel, "sound-module-eq-focused-spectrum");

        // Under the low hump of the spectrum the display is filled; above it, it is as before.
        const auto& layout = s.panel.getLayout();
        const auto plot = eq_display::plotArea (layout.contentAreaToPanel (layout.eqDisplayArea));
        // The factor 0.2 is the centre of the low hump in syntheticSpectrum, so the sampled column
        // stands where the fill is highest.
        const auto humpX = plot.getX() + juce::roundToInt (plot.getWidth() * 0.2f) + 3;
        const auto underHump = juce::Point<int> (humpX, plot.getBottom() - 6);
        // Both pixels share one position, so whatever the display draws there without a spectrum
        // is in both, and the difference comes from the fill.
        EXPECT_GT (brightness (image.getPixelAt (underHump.x, underHump.y)), brightness (silent.getPixelAt (underHump.x, underHump.y)) + 15);

        // The hump peaks at about 0.90, short of full scale, so a point 3 below the top of the
        // plot should stay untouched.
        const auto aboveHump = juce::Point<int> (humpX, plot.getY() + 3);
        EXPECT_TRUE (test::pixelNear (image, aboveHump.x, aboveHump.y, silent.getPixelAt (aboveHump.x, aboveHump.y), 3));
    }
} // namespace dsg
