/*
 * Paints the sound module panel: background, two header strips, six stage cards and the contents
 * of their bodies. The fixed parts go first, then the view is clipped to the viewport, the card
 * shells are drawn and paintCardBodies fills them, with a two-line summary for a collapsed card
 * and a graphic display for most expanded ones. The free functions keep no state and draw from
 * their arguments. Positions come from the shared layout, whose card rectangles are in content
 * coordinates and have to be converted to panel coordinates on the way to the screen.
 */
#include "ui/widgets/SoundModuleComponent.h"

#include "ui/widgets/Fonts.h"
#include "ui/widgets/HardwarePalette.h"
#include "ui/widgets/SoundModuleTexts.h"

namespace dsg
{
    using namespace sound_layout;
    namespace texts = sound_texts;

    namespace
    {
        using RectF = juce::Rectangle<float>;

        constexpr float spectrumTolerance = 0.0001f;

        // The two overloads take opacity as a byte or as a share of 1, so byte 0x3d (61 of 255) is
        // about 0.24. A plain int would fit both equally well and fail to compile, which is why
        // callers cast byte values to juce::uint8.
        juce::Colour alpha (juce::Colour colour, juce::uint8 byte) { return colour.withAlpha (byte); }
        juce::Colour alpha (juce::Colour colour, float share) { return colour.withAlpha (share); }

        // The first and last entries become the end colours whatever positions they carry, so the
        // list must hold at least one entry and run from top to bottom. Entries strictly between 0
        // and 1 are added as extra stops.
        void fillVertical (juce::Graphics& g, RectF area, std::initializer_list<std::pair<double, juce::Colour>> stops, float corner)
        {
            const auto& first = *stops.begin();
            const auto& last = *(stops.end() - 1);
            juce::ColourGradient gradient (first.second, area.getX(), area.getY(), last.second, area.getX(), area.getBottom(), false);

            for (const auto& stop : stops)
                if (stop.first > 0.0 && stop.first < 1.0)
                    gradient.addColour (stop.first, stop.second);

            g.setGradientFill (gradient);
            g.fillRoundedRectangle (area, corner);
        }

        void drawScrew (juce::Graphics& g, float cx, float cy)
        {
            const auto head = RectF (cx - 4.0f, cy - 4.0f, 8.0f, 8.0f);
            g.setColour (juce::Colour (0xff3e3a36));
            g.fillEllipse (head);
            g.setColour (juce::Colour (0x1cffffff));
            g.drawEllipse (head, 1.0f);
            g.setColour (juce::Colour (0x6e000000));
            g.drawLine (cx - 2.5f, cy, cx + 2.5f, cy, 1.0f);
        }

        void drawCornerScrews (juce::Graphics& g, RectF area)
        {
            drawScrew (g, area.getX() + 12.0f, area.getY() + 12.0f);
            drawScrew (g, area.getRight() - 12.0f, area.getY() + 12.0f);
            drawScrew (g, area.getX() + 12.0f, area.getBottom() - 12.0f);
            drawScrew (g, area.getRight() - 12.0f, area.getBottom() - 12.0f);
        }

        // Works from back to front. The shadow, shifted 3 px down, has to come first so that the
        // body covers all but its lower rim; glow, outline and screws then lie on top of the body.
        void drawHeaderPanel (juce::Graphics& g, juce::Rectangle<int> bounds, juce::Colour accent)
        {
            if (bounds.getWidth() <= 0 || bounds.getHeight() <= 0)
                return;

            const auto area = bounds.toFloat();
            g.setColour (alpha (juce::Colours::black, static_cast<juce::uint8> (0x3d)));
            g.fillRoundedRectangle (area.translated (0.0f, 3.0f), 14.0f);

            fillVertical (g, area, { { 0.0, juce::Colour (0xff3d3835) }, { 0.5, palette::deep }, { 0.82, palette::black }, { 1.0, palette::ink } }, 14.0f);

            const auto glow = area.withHeight (juce::jmin (area.getHeight(), 9.0f));
            fillVertical (g, glow, { { 0.0, alpha (accent, static_cast<juce::uint8> (0x57)) }, { 1.0, juce::Colours::transparentBlack } }, 10.0f);

            g.setColour (juce::Colour (0x0effffff));
            g.drawRoundedRectangle (area, 14.0f, 1.0f);
            drawCornerScrews (g, area);
        }

        // Draws the shell of one card, in panel coordinates; the contents follow later from
        // paintCardBodies. Expanding a card changes the corner radius from 14 to 16 px here, and
        // the rest of the emphasis is higher opacity and a lighter top colour.
        void drawStageCard (juce::Graphics& g, const CardLayout& card, juce::Colour accent, bool expanded)
        {
            if (card.card.getWidth() <= 0 || card.card.getHeight() <= 0)
                return;

            const auto area = card.card.toFloat();
            const auto r = expanded ? 16.0f : 14.0f;

            g.setColour (alpha (juce::Colours::black, expanded ? 0.3f : 0.22f));
            g.fillRoundedRectangle (area.translated (0.0f, 3.0f), r);

            fillVertical (g, area, { { 0.0, palette::shell.brighter (expanded ? 0.18f : 0.12f) }, { 0.52, palette::deep }, { 0.84, palette::black }, { 1.0, palette::ink } }, r);

            const auto header = card.header.toFloat();
            g.setColour (alpha (accent, expanded ? 0.22f : 0.16f));
            g.fillRoundedRectangle (header, 10.0f);
            g.setColour (alpha (accent, expanded ? 0.58f : 0.4f));
            g.fillRoundedRectangle (header.withHeight (juce::jmin (header.getHeight(), 3.0f)), 3.0f);

            g.setColour (alpha (juce::Colours::white, static_cast<juce::uint8> (expanded ? 0x16 : 0x0e)));
            g.drawRoundedRectangle (area, r, 1.0f);

            const auto body = card.body.toFloat();
            g.setColour (alpha (accent, static_cast<juce::uint8> (0x3d)));
            // The divider sits 6 px above the body, outside the clip that paintCardBodies sets, so
            // it has to be drawn with the shell.
            g.fillRect (body.getX(), body.getY() - 6.0f, body.getWidth(), 1.0f);

            drawCornerScrews (g, area);
        }

        // The height left after 4 px margins is handed out in order: up to 12 px for the upper
        // text, 6 px of gap and 18 px for the lower text. Each share is capped by what remains, so
        // none goes negative. With h = 60, ih is 52 and u, gap and v are 12, 6 and 18; with h =
        // 30, ih is 22 and v shrinks to 4.
        void drawCardSummary (juce::Graphics& g, juce::Rectangle<int> bounds, const juce::String& upper, const juce::String& lower, juce::Colour accent)
        {
            if (bounds.getWidth() <= 0 || bounds.getHeight() <= 0)
                return;

            const auto x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
            const auto iw = juce::jmax (0, w - 12);
            const auto ih = juce::jmax (0, h - 8);
            const auto u = juce::jmin (ih, 12);
            const auto gap = juce::jmin (ih - u, 6);
            const auto v = juce::jmin (ih - u - gap, 18);

            // Both branches equal x + 6 + iw - 34, so the pill hangs from the right end of the
            // text column even when that column has shrunk to nothing. For x = 0 and w = 200 it
            // runs from 160 to 186.
            const auto pillX = static_cast<float> (w > 12 ? x + w - 40 : x - 28);
            g.setColour (alpha (accent, static_cast<juce::uint8> (0x1f)));
            g.fillRoundedRectangle (pillX, static_cast<float> (y + 4), 26.0f, 10.0f, 5.0f);
            g.setColour (alpha (accent, static_cast<juce::uint8> (0x8c)));
            g.fillRoundedRectangle (pillX + 4.0f, static_cast<float> (y + 7), 10.44f, 4.0f, 2.0f);

            g.setColour (juce::Colour (0xeb91887c));
            g.setFont (makeFont (8.4f, true));
            g.drawFittedText (upper.toUpperCase(), { x + 6, y + 4, iw, u }, juce::Justification::centredLeft, 1);

            g.setColour (alpha (accent, static_cast<juce::uint8> (0xf5)));
            g.setFont (makeFont (10.2f, true));
            g.drawFittedText (lower, { x + 6, y + 4 + u + gap, iw, v }, juce::Justification::centredLeft, 1);

            // The level bar sits 10 px above the bottom, or just under the lower text where that row
            // reaches further down (as in a collapsed card), so that it never strikes the text through.
            const auto barY = static_cast<float> (juce::jmin (juce::jmax (y + h - 10, y + 4 + u + gap + v + 1), y + h - 2));
            // At most 74 px, or less in a narrow text column. The bright part below covers a fixed
            // 62 % of it and follows no setting.
            const auto barWidth = static_cast<float> (juce::jmin (iw, 74));
            g.setColour (alpha (accent, static_cast<juce::uint8> (0x2e)));
            g.fillRoundedRectangle (static_cast<float> (x + 6), barY, barWidth, 2.0f, 1.0f);
            g.setColour (alpha (accent, static_cast<juce::uint8> (0x9e)));
            g.fillRoundedRectangle (static_cast<float> (x + 6), barY, barWidth * 0.62f, 2.0f, 1.0f);
        }

        // Pan shifts the image sideways and width sets its length. A pan of 1 moves the centre by
        // 32 % of the display width, and a width of 2 or more counts as full spread. In a display
        // 236 px wide, pan 0.5 and width 1 give a 100 px bar centred 37.76 px right of the middle.
        void drawStereoFieldDisplay (juce::Graphics& g, juce::Rectangle<int> bounds, double pan, double width)
        {
            if (bounds.getWidth() <= 0 || bounds.getHeight() <= 0)
                return;

            const auto area = bounds.toFloat();
            const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
            const auto mx = x + w / 2.0f, my = y + h / 2.0f;

            fillVertical (g, area, { { 0.0, juce::Colour (0xff110e0c) }, { 1.0, palette::black } }, 10.0f);
            g.setColour (alpha (palette::amber, 0.32f));
            g.drawRoundedRectangle (area, 10.0f, 1.0f);

            g.setColour (juce::Colour (0x12ffffff));
            g.drawLine (x + 12.0f, my, x + w - 12.0f, my, 1.0f);
            g.drawLine (mx, y + 10.0f, mx, y + h - 10.0f, 1.0f);

            const auto spread = juce::jlimit (0.0f, 1.0f, static_cast<float> (width) / 2.0f);
            const auto barWidth = (w - 36.0f) * spread;
            const auto cx = mx + w * 0.32f * static_cast<float> (pan);
            const auto image = RectF (cx - barWidth / 2.0f, my - 9.0f, juce::jmax (barWidth, 18.0f), 18.0f);
            g.setColour (alpha (palette::amber, 0.16f));
            g.fillRoundedRectangle (image, 9.0f);
            g.setColour (alpha (palette::gold, 0.75f));
            g.drawRoundedRectangle (image, 9.0f, 1.0f);

            // The pointer at the image centre reuses the gold set for the outline, so a colour set
            // in between would change it too.
            g.fillRoundedRectangle (cx - 1.2f, my - 15.0f, 2.4f, 30.0f, 1.1f);
        }

        // Sits in the top right corner of the body and takes at most 92 x 56 px with its margins.
        // At that size the outer ring is 84 x 52 px, and the insets of 8 and 16 px give 68 x 36
        // and 52 x 20. It reads no reverb setting.
        void drawReverbEmblem (juce::Graphics& g, juce::Rectangle<int> body)
        {
            const auto rw = juce::jmin (body.getWidth(), 92);
            const auto rh = juce::jmin (body.getHeight(), 56);
            const auto ring = juce::Rectangle<int> (body.getRight() - rw + 4, body.getY() + 2, juce::jmax (0, rw - 8), juce::jmax (0, rh - 4)).toFloat();

            g.setColour (juce::Colour (0x1fe8b060));
            for (auto inset : { 0.0f, 8.0f, 16.0f })
                g.drawEllipse (ring.reduced (inset), 1.0f);

            g.setColour (juce::Colour (0x6bfcd68f));
            g.fillEllipse (RectF (4.0f, 4.0f).withCentre (ring.getCentre()));
        }

        // Sketches a hit as a straight rise, a curve down to the hold level and a tail. Smaller y
        // is higher on the screen, so heights are subtracted from base.
        void drawTransientDisplay (juce::Graphics& g, juce::Rectangle<int> bounds, double attackPercent, double sustainPercent, double gainDb)
        {
            if (bounds.getWidth() <= 0 || bounds.getHeight() <= 0)
                return;

            const auto area = bounds.toFloat();
            fillVertical (g, area, { { 0.0, juce::Colour (0xff100d0c) }, { 1.0, juce::Colour (0xff070707) } }, 10.0f);
            g.setColour (alpha (palette::copper, 0.38f));
            g.drawRoundedRectangle (area, 10.0f, 1.0f);

            const auto ix = area.getX() + 14.0f, iy = area.getY() + 10.0f;
            const auto iw = juce::jmax (0.0f, area.getWidth() - 28.0f), ih = juce::jmax (0.0f, area.getHeight() - 20.0f);
            const auto base = iy + ih - 3.0f;

            const auto a = juce::jlimit (0.0f, 1.0f, static_cast<float> (attackPercent) / 100.0f);
            const auto s = juce::jlimit (0.0f, 1.0f, static_cast<float> (sustainPercent) / 100.0f);
            // Maps -6 to 12 dB onto -4 to 7 px, holding gains outside that range at its ends. 0 dB
            // gives 6 * 11 / 18 - 4, about -0.33.
            const auto gl = ((juce::jlimit (-6.0f, 12.0f, static_cast<float> (gainDb)) + 6.0f) * 11.0f) / 18.0f - 4.0f;
            // Attack lifts the peak from 28 % to 88 % of the inner height and sustain lifts the
            // hold from 14 % to 46 %, before a small shift by gain. With ih = 100, attack 50 and 0
            // dB, the peak stands about 57.9 px above base.
            const auto peak = base - (a * 0.6f + 0.28f) * ih - gl * 0.28f;
            const auto hold = base - (s * 0.32f + 0.14f) * ih - gl * 0.22f;

            g.setColour (alpha (palette::muted, 0.16f));
            g.drawLine (ix, base, ix + iw, base, 1.0f);
            g.drawLine (ix, iy + 0.42f * ih, ix + iw, iy + 0.42f * ih, 1.0f);

            juce::Path envelope;
            envelope.startNewSubPath (ix + 2.0f, base);
            envelope.lineTo (ix + 0.05f * iw, peak);
            // Each control point shares the height of the curve end it belongs to, so the line
            // leaves the peak flat and reaches the hold level flat, without a kink where the tail
            // begins.
            envelope.cubicTo (ix + 0.14f * iw, peak, ix + 0.28f * iw, hold, ix + 0.42f * iw, hold);
            envelope.cubicTo (ix + 0.62f * iw, hold, ix + 0.82f * iw, base - (base - hold) * 0.36f, ix + iw - 2.0f, base - gl * 0.12f);

            // The fill uses a copy, because the edges that close it along the base would otherwise
            // be stroked with the envelope.
            auto fill = envelope;
            fill.lineTo (ix + iw - 2.0f, base);
            fill.closeSubPath();
            g.setColour (alpha (palette::amber, 0.16f));
            g.fillPath (fill);
            g.setColour (alpha (palette::gold, 0.86f));
            g.strokePath (envelope, juce::PathStrokeType (2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

            // The gain mark rises with gl: 4 px above base at -6 dB and 15 px above it at 12 dB.
            const auto marker = juce::jlimit (iy + 4.0f, base - 2.0f, base - gl - 8.0f);
            g.setColour (alpha (palette::copper, 0.6f));
            g.fillRoundedRectangle (ix + iw - 24.0f, marker, 18.0f, 2.4f, 1.2f);
        }

        // Rounds to whole pixels; it has nothing to do with rounded corners. Size is rounded apart
        // from position, so labels of one size stay equal wherever they fall.
        juce::Rectangle<int> roundedRect (float x, float y, float w, float h)
        {
            return { juce::roundToInt (x), juce::roundToInt (y), juce::roundToInt (w), juce::roundToInt (h) };
        }

        // Lines go inside the plot and labels outside it, so the labels depend on the margin
        // between display and plot: a box 18 px wide starting 4 px inside the left edge, and one
        // 12 px high starting 2 px below the plot.
        void drawEqGrid (juce::Graphics& g, juce::Rectangle<int> display, juce::Rectangle<int> plot)
        {
            const auto px = static_cast<float> (plot.getX()), pw = static_cast<float> (plot.getWidth());
            const auto py = static_cast<float> (plot.getY()), bottom = static_cast<float> (plot.getBottom());

            for (auto db : { -12, -6, 0, 6, 12 })
            {
                const auto ly = eq_display::dbToY (plot, static_cast<float> (db));
                g.setColour (db == 0 ? alpha (palette::gold, 0.28f) : alpha (palette::amber, 0.1f));
                g.fillRect (px, static_cast<float> (juce::roundToInt (ly)), pw, 1.0f);

                g.setColour (db == 0 ? alpha (palette::gold, 0.82f) : alpha (palette::muted, 0.75f));
                g.setFont (makeFont (9.0f, true));
                g.drawText ((db > 0 ? "+" : "") + juce::String (db), roundedRect (static_cast<float> (display.getX() + 4), ly - 7.0f, 18.0f, 14.0f), juce::Justification::centredRight, false);
            }

            g.setColour (alpha (palette::amber, 0.09f));
            for (auto hz : { 30.0, 60.0, 120.0, 250.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0, 16000.0 })
                g.fillRect (static_cast<float> (juce::roundToInt (px + eq_display::frequencyToNorm (hz) * pw)), py, 1.0f, bottom - py);

            g.setColour (palette::muted);
            g.setFont (makeFont (9.0f, true));
            // The labels have their own set of frequencies: 100 Hz and 20 kHz carry a label but no
            // grid line.
            const std::pair<double, const char*> labels[] = { { 30.0, "30" }, { 100.0, "100" }, { 500.0, "500" }, { 2000.0, "2k" }, { 10000.0, "10k" }, { 20000.0, "20k" } };
            for (const auto& [hz, text] : labels)
            {
                const auto fx = px + static_cast<float> (eq_display::frequencyToNorm (hz)) * pw;
                g.drawText (text, roundedRect (fx - 16.0f, bottom + 2.0f, 32.0f, 12.0f), juce::Justification::centred, false);
            }
        }

        // Bands are spread evenly in pixels, the first on the left edge of the plot and the last
        // on the right, so spectrumBandCount must be at least 2 and the bands array at least that
        // long. The filled path starts and ends on the bottom edge, while the line path holds the
        // band points alone, which keeps the stroke off the sides.
        void drawSpectrum (juce::Graphics& g, juce::Rectangle<int> plot, const SpectrumSnapshot& spectrum)
        {
            if (! spectrum.active)
                return;

            const auto px = static_cast<float> (plot.getX()), pw = static_cast<float> (plot.getWidth());
            const auto bottom = static_cast<float> (plot.getBottom());
            const auto last = static_cast<float> (spectrumBandCount - 1);

            juce::Path area, line;
            for (int i = 0; i < spectrumBandCount; ++i)
            {
                const auto sx = px + pw * static_cast<float> (i) / last;
                const auto sy = eq_display::levelToY (plot, spectrum.bands[static_cast<size_t> (i)]);

                if (i == 0)
                {
                    area.startNewSubPath (sx, bottom);
                    line.startNewSubPath (sx, sy);
                }
                else
                {
                    line.lineTo (sx, sy);
                }

                area.lineTo (sx, sy);
            }

            area.lineTo (px + pw, bottom);
            area.closeSubPath();

            // A higher level makes the shape stronger: 0 gives 0.1, 0.5 gives 0.16 and 1 gives
            // 0.22. The line gets 1.15 times that, 0.253 at most.
            const auto k = 0.1f + 0.12f * juce::jlimit (0.0f, 1.0f, spectrum.level);
            g.setColour (alpha (palette::amber, k));
            g.fillPath (area);
            g.setColour (alpha (palette::gold, juce::jmin (1.0f, 1.15f * k)));
            g.strokePath (line, juce::PathStrokeType (1.15f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }

        // Fills the space between the curve and the 0 dB line. The points must be ordered by x,
        // share the coordinates of plot and reach its right edge, where the fill returns to the
        // zero line.
        void drawResponseCurve (juce::Graphics& g, juce::Rectangle<int> plot, const std::vector<juce::Point<float>>& points)
        {
            if (points.empty())
                return;

            // Zero dB is taken as the middle of the plot, which has to agree with
            // eq_display::dbToY, used for the grid lines.
            const auto zeroY = static_cast<float> (plot.getBottom()) - 0.5f * static_cast<float> (plot.getHeight());
            juce::Path area, curve;
            area.startNewSubPath (points.front().x, zeroY);
            curve.startNewSubPath (points.front());

            for (size_t i = 0; i < points.size(); ++i)
            {
                area.lineTo (points[i]);
                if (i > 0)
                    curve.lineTo (points[i]);
            }

            area.lineTo (static_cast<float> (plot.getRight()), zeroY);
            area.closeSubPath();

            g.setColour (juce::Colour (0x1fe8b060));
            g.fillPath (area);
            g.setColour (juce::Colour (0xebfcd68f));
            g.strokePath (curve, juce::PathStrokeType (2.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }

        // The emphasised band is the hovered one or, when hovered is negative, the selected one.
        // Its tag is drawn after the loop so that no later dot covers it. The dots must be in the
        // same coordinates as display and plot.
        void drawBandDots (juce::Graphics& g, juce::Rectangle<int> display, juce::Rectangle<int> plot, const EqSettings& eq, const std::array<juce::Point<float>, eqBandCount>& dots, int hovered)
        {
            const auto selected = clampEqBandIndex (eq.selectedBand);
            const auto emphasised = hovered >= 0 ? juce::jmin (hovered, eqBandCount - 1) : selected;
            const auto top = static_cast<float> (plot.getY()), bottom = static_cast<float> (plot.getBottom());

            for (int b = 0; b < eqBandCount; ++b)
            {
                const auto& band = eq.bands[static_cast<size_t> (b)];
                const auto dot = dots[static_cast<size_t> (b)];

                juce::Colour colour;
                float r;
                // The order of the tests sets the priority: selected, hovered, disabled, enabled.
                // A selected band that is off thus keeps the gold colour and the full radius, and
                // shows its state through the lower opacity of its dot.
                if (b == selected)
                    colour = palette::gold, r = 4.8f;
                else if (b == hovered)
                    colour = palette::gold.interpolatedWith (palette::amber, 0.35f), r = 4.2f;
                else if (! band.enabled)
                    colour = palette::coolGrey, r = 2.8f;
                else
                    colour = palette::amber, r = 3.4f;

                if (band.enabled || b == emphasised)
                {
                    g.setColour (alpha (colour, b == selected ? 0.24f : b == hovered ? 0.18f
                                                                                     : 0.12f));
                    g.fillRect (static_cast<float> (sound_texts::nearestEven (dot.x)), top, 1.0f, bottom - top);
                }

                g.setColour (alpha (colour, b == emphasised ? 0.12f : 0.06f));
                g.fillEllipse (dot.x - 9.0f, dot.y - 9.0f, 18.0f, 18.0f);

                g.setColour (juce::Colour (0xff343332));
                // A dark disc 1.2 px larger in radius sets the dot off from the curve and halo
                // behind it: radius 4.8 gives a 12 px disc under a 9.6 px dot.
                g.fillEllipse (RectF (2.0f * (r + 1.2f), 2.0f * (r + 1.2f)).withCentre (dot));

                g.setColour (alpha (colour, band.enabled ? 0.95f : 0.55f));
                g.fillEllipse (RectF (2.0f * r, 2.0f * r).withCentre (dot));

                if (b == emphasised)
                {
                    g.setColour (alpha (colour, static_cast<juce::uint8> (0xf2)));
                    g.drawEllipse (RectF (2.0f * (r + 3.0f), 2.0f * (r + 3.0f)).withCentre (dot), 1.2f);
                }
            }

            // The tag of the emphasised band.
            const auto dot = dots[static_cast<size_t> (emphasised)];
            const auto tagColour = emphasised == selected ? palette::gold : palette::amber;
            const auto font = makeFont (9.2f, true);
            const auto text = sound_texts::bandDotLabel (eq, emphasised);
            const auto tw = font.getStringWidthFloat (text) + 16.0f;
            const auto x = static_cast<float> (display.getX()), w = static_cast<float> (display.getWidth());
            // Centred on the dot but kept 8 px inside the display. With x = 0, w = 400 and tw =
            // 120, a dot at 30 gives 8 instead of -30, and one at 390 gives 272 instead of 330.
            // The right limit is applied last, so it wins in a display too narrow for both.
            const auto tx = juce::jmin (juce::jmax (dot.x - tw / 2.0f, x + 8.0f), x + w - tw - 8.0f);
            // The tag starts 28 px above the dot and is 18 px high, which leaves 10 px between
            // them, 4 of them spanned by the connecting line. Near the top it is held 8 px inside
            // the display.
            const auto ty = juce::jmin (juce::jmax (dot.y - 28.0f, static_cast<float> (display.getY()) + 8.0f), bottom - 24.0f);
            const auto tag = RectF (tx, ty, tw, 18.0f);

            g.setColour (alpha (juce::Colours::black, static_cast<juce::uint8> (0x40)));
            g.fillRoundedRectangle (tag.translated (0.0f, 2.0f), 8.0f);
            g.setColour (juce::Colour (0xff31302f));
            g.fillRoundedRectangle (tag, 8.0f);
            g.setColour (alpha (tagColour, static_cast<juce::uint8> (0xe0)));
            g.drawRoundedRectangle (tag, 8.0f, 1.0f);
            g.setColour (alpha (tagColour, static_cast<juce::uint8> (0x42)));
            g.drawLine (dot.x, ty + 18.0f, dot.x, dot.y - 6.0f, 1.0f);
            g.setColour (alpha (tagColour, static_cast<juce::uint8> (0xf5)));
            g.setFont (font);
            g.drawText (text, tag.toNearestInt(), juce::Justification::centred, false);
        }
    } // namespace

    // The header strips are drawn before the clip is narrowed, since they are not part of the
    // scrolled content. The viewport clip then lasts until the end of the method, so it also holds
    // for paintCardBodies and keeps the cards from spilling out.
    void SoundModuleComponent::paint (juce::Graphics& g)
    {
        const auto W = static_cast<float> (getWidth()), H = static_cast<float> (getHeight());

        juce::ColourGradient background (palette::black, 0.0f, 0.0f, palette::night, 0.0f, H, false);
        background.addColour (0.45, palette::ink);
        background.addColour (0.78, juce::Colour (0xff151515));
        g.setGradientFill (background);
        g.fillRoundedRectangle (1.0f, 1.0f, W - 2.0f, H - 2.0f, 20.0f);
        g.setColour (juce::Colour (0x10ffffff));
        g.drawRoundedRectangle (1.5f, 1.5f, W - 3.0f, H - 3.0f, 20.0f, 1.0f);
        g.setColour (juce::Colour (0x5a000000));
        g.drawRoundedRectangle (3.0f, 3.0f, W - 6.0f, H - 6.0f, 18.0f, 1.0f);

        drawHeaderPanel (g, layout.headerArea, palette::amber);
        drawHeaderPanel (g, layout.tabStripArea, palette::copper);

        juce::Graphics::ScopedSaveState viewportClip (g);
        g.reduceClipRegion (layout.viewportArea);

        // One entry has to name std::pair, since the list type can't be deduced from bare braces;
        // the others convert to it. The accents repeat those in paintCardBodies, so a change
        // belongs in both lists.
        for (auto [card, accent] : { std::pair { eqCard, palette::gold }, { compCard, palette::copper }, { stereoCard, palette::gold }, { reverbCard, palette::amber }, { monstaCard, palette::red }, { transientCard, palette::copper } })
        {
            const auto& cardLayout = layout.cardLayout (card);
            const CardLayout inPanel { layout.contentAreaToPanel (cardLayout.card), layout.contentAreaToPanel (cardLayout.header), layout.contentAreaToPanel (cardLayout.body) };
            drawStageCard (g, inPanel, accent, isShownInDetail (card));
        }

        paintCardBodies (g);
    }

    // Relies on paint having drawn the shells and set the viewport clip. Among expanded cards, EQ,
    // stereo, reverb and transient get a display, while the compressor and monsta cards pass
    // through with nothing drawn here.
    void SoundModuleComponent::paintCardBodies (juce::Graphics& g)
    {
        for (auto [card, accent] : { std::pair { eqCard, palette::gold }, { stereoCard, palette::gold }, { compCard, palette::copper }, { reverbCard, palette::amber }, { monstaCard, palette::red }, { transientCard, palette::copper } })
        {
            const auto body = layout.contentAreaToPanel (layout.cardLayout (card).body);

            if (body.getWidth() <= 0 || body.getHeight() <= 0)
                continue;

            // Lives for one pass of the loop, so the body clip is undone before the next card,
            // also on the continue below. Otherwise the clips would intersect and later cards
            // would disappear.
            juce::Graphics::ScopedSaveState bodyClip (g);
            g.reduceClipRegion (body);

            if (! isShownInDetail (card))
            {
                const auto summaryArea = card == reverbCard ? body : body.withTrimmedTop (2).withTrimmedBottom (2);
                // The summaries draw on three sources: editedLayer for EQ, compressor, monsta and
                // the stereo character; the controls for pan, width, smooth and limit; kept for
                // the reverb and transient values.
                const auto& layer = editedLayer;
                juce::String upper, lower;

                switch (card)
                {
                    case eqCard:
                        upper = texts::eqStateSummary (layer.eq);
                        lower = texts::bandSummaryLine (layer.eq);
                        break;
                    case stereoCard:
                        upper = texts::stereoCharacterText (layer.stereoFieldMonoSafe, layer.stereoFieldLowCenterProtect, layer.stereoFieldAirSpread);
                        lower = texts::stereoValueText (dialValue (pan), dialValue (width));
                        break;
                    case compCard:
                        upper = texts::compressorCharacterText (layer.compressor);
                        lower = texts::compressorValueText (layer.compressor);
                        break;
                    case reverbCard:
                        upper = texts::reverbCharacterText (kept.reverbSize, kept.reverbErTail);
                        lower = texts::reverbValueText (kept.reverbMix, kept.reverbSize);
                        break;
                    case monstaCard:
                        upper = texts::glitchModeText (layer.monstaFx);
                        lower = texts::glitchValueText (layer.monstaFx);
                        break;
                    case transientCard:
                    case noCard:
                        upper = texts::transientModeText (getButton (smoothButton).getToggleState(), getButton (limitButton).getToggleState());
                        lower = texts::transientValueText (kept.transientAttack, kept.transientSustain, kept.transientGain);
                        break;
                }

                drawCardSummary (g, summaryArea, upper, lower, accent);
                continue;
            }

            if (card == eqCard && ! layout.eqDisplayArea.isEmpty())
            {
                const auto display = layout.contentAreaToPanel (layout.eqDisplayArea);
                const auto plot = eq_display::plotArea (display);
                const auto& curve = eqCurve.get (editedLayer.eq, eq_display::plotArea (layout.eqDisplayArea));
                // The distance from content to panel position. With the display at y = 100 in the
                // content and y = 40 in the panel, the offset is -60, and a dot at 150 is painted
                // at 90.
                const auto offset = display.getPosition() - layout.eqDisplayArea.getPosition();

                fillVertical (g, display.toFloat(), { { 0.0, juce::Colour (0xff14100d) }, { 1.0, palette::black } }, 12.0f);
                g.setColour (alpha (palette::amber, 0.42f));
                g.drawRoundedRectangle (display.toFloat(), 12.0f, 1.0f);

                // Grid and spectrum take panel coordinates and must stay ahead of the transform
                // below, or they would be shifted twice. Coming first also puts them under the
                // curve and dots.
                drawEqGrid (g, display, plot);
                drawSpectrum (g, plot, spectrum);

                // The cached curve is in content coordinates; draw it where the display sits now.
                juce::Graphics::ScopedSaveState shifted (g);
                g.addTransform (juce::AffineTransform::translation (offset.toFloat()));
                drawResponseCurve (g, eq_display::plotArea (layout.eqDisplayArea), curve.points);
                drawBandDots (g, layout.eqDisplayArea, eq_display::plotArea (layout.eqDisplayArea), editedLayer.eq, curve.dots, hoveredBand);

                g.setColour (alpha (palette::muted, static_cast<juce::uint8> (0xd1)));
                g.setFont (makeFont (8.8f, true));
                // Content coordinates again, as the transform is still active. The caption box is
                // 144 px wide and ends 8 px from the right edge.
                const auto& area = layout.eqDisplayArea;
                g.drawText ("CLICK DOT TO FOCUS BAND", area.getRight() - 152, area.getY() + 6, 144, 12, juce::Justification::centredRight, false);
            }
            else if (card == stereoCard)
            {
                drawStereoFieldDisplay (g, layout.contentAreaToPanel (layout.stereoDisplayArea), dialValue (pan), dialValue (width));
            }
            else if (card == reverbCard)
            {
                drawReverbEmblem (g, body);
            }
            else if (card == transientCard)
            {
                drawTransientDisplay (g, layout.contentAreaToPanel (layout.transientDisplayArea), kept.transientAttack, kept.transientSustain, kept.transientGain);
            }
        }
    }

    // Repaints the EQ display when the active flag differs or when the level or a band moves by
    // more than the tolerance. The comparison is with the last stored snapshot, and an ignored one
    // is not stored, so slow drift adds up: two steps of 0.00006 make 0.00012, which gets through.
    void SoundModuleComponent::setSpectrumSnapshot (const SpectrumSnapshot& snapshot)
    {
        auto unchanged = snapshot.active == spectrum.active && std::abs (snapshot.level - spectrum.level) <= spectrumTolerance;

        for (size_t i = 0; unchanged && i < snapshot.bands.size(); ++i)
            unchanged = std::abs (snapshot.bands[i] - spectrum.bands[i]) <= spectrumTolerance;

        if (unchanged)
            return;

        spectrum = snapshot;
        repaintContentArea (layout.eqDisplayArea);
    }
} // namespace dsg
