/*
 * Paints rotary sliders, text buttons and combo boxes with gradients, shadows and thin outlines.
 * For a rotary slider a geometry is worked out from the bounds, then body, arcs, pointer and
 * centre dot are painted in that order, each over the one before. Two look-and-feel classes share
 * the body and arc helpers and differ in the RotaryStyle they pass and in how they size the
 * circle. Buttons are styled by properties on the component, which the colour, font and background
 * methods read through the same two tests.
 */
#include "ui/widgets/HardwareLookAndFeel.h"

#include "ui/widgets/Fonts.h"
#include "ui/widgets/HardwarePalette.h"

namespace dsg
{
    namespace
    {
        // How a knob and a dial differ in their drawing.
        struct RotaryStyle
        {
            int inset;
            juce::uint8 trackAlpha;
            juce::uint8 valueAlpha;
            float arcWidth;
            juce::Rectangle<float> pointer; // before rotation; heights and offsets in cap sizes
            float pointerCorner;
        };

        constexpr float capInsetShare = 0.1f;
        // Half the cap size would be the cap's edge, so 0.52 runs the arc just outside it. A
        // circle of side 100 has a cap of 80 and an arc radius of 41.6.
        constexpr float arcRadiusShare = 0.52f;

        void drawRotaryBody (juce::Graphics& g, const RotaryGeometry& geo, juce::Slider& slider)
        {
            const auto circle = juce::Rectangle<float> (geo.left, geo.top, geo.side, geo.side);

            // The cast selects the withAlpha overload that takes 0 to 255; the float overload
            // expects 0 to 1.
            g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x57)));
            // Drawn before the circle and 3 pixels lower, so only a crescent of shadow shows below
            // it.
            g.fillEllipse (circle.translated (0.0f, 3.0f));

            g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff373634), geo.top, palette::black, geo.top + geo.side));
            g.fillEllipse (circle);

            g.setColour (slider.findColour (juce::Slider::rotarySliderOutlineColourId));
            g.drawEllipse (circle, 1.2f);

            const auto cap = juce::Rectangle<float> (geo.left + geo.capInset, geo.top + geo.capInset, geo.capSize, geo.capSize);
            // Both x values are 0, which makes the gradient run straight down from the cap's top
            // to its bottom; the middle colour sits at 42 percent of the way.
            juce::ColourGradient capFill (juce::Colour (0xff433f3c), 0.0f, cap.getY(), palette::ink, 0.0f, cap.getBottom(), false);
            capFill.addColour (0.42, palette::deep);
            g.setGradientFill (capFill);
            g.fillEllipse (cap);

            g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x14)));
            // A flattened highlight in the upper half of the cap: for a cap of 80 it starts 11.2
            // pixels in and is 57.6 wide and about 25.3 high.
            g.fillEllipse (cap.getX() + 0.14f * geo.capSize, cap.getY() + 0.14f * geo.capSize, 0.72f * geo.capSize, 0.72f * geo.capSize * 0.44f);
        }

        void drawRotaryArcsAndPointer (juce::Graphics& g, const RotaryGeometry& geo, const RotaryStyle& style, float start, float end, float angle, juce::Slider& slider)
        {
            const juce::PathStrokeType stroke (style.arcWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

            juce::Path track;
            // Angles are in radians, clockwise from the top, as the slider supplies them.
            track.addCentredArc (geo.centreX, geo.centreY, geo.arcRadius, geo.arcRadius, 0.0f, start, end, true);
            // The style's alpha replaces whatever alpha the slider's colour has; the value arc
            // below does the same.
            g.setColour (slider.findColour (juce::Slider::trackColourId).withAlpha (style.trackAlpha));
            g.strokePath (track, stroke);

            juce::Path value;
            // Same radius and stroke as the track, painted after it, so it covers the track from
            // the start up to the current angle.
            value.addCentredArc (geo.centreX, geo.centreY, geo.arcRadius, geo.arcRadius, 0.0f, start, angle, true);
            g.setColour (slider.findColour (juce::Slider::rotarySliderFillColourId).withAlpha (style.valueAlpha));
            g.strokePath (value, stroke);

            const auto J = geo.capSize;
            juce::Path pointer;
            // Only y and height scale with the cap; x and width are pixels. With the dial's style
            // and a cap of 50 the pointer spans y -22 to -4, above the origin, so angle 0 points
            // straight up.
            pointer.addRoundedRectangle (style.pointer.getX(), style.pointer.getY() * J, style.pointer.getWidth(), style.pointer.getHeight() * J, style.pointerCorner);
            // The rotation comes first, while the pointer still lies around the origin; moving it
            // first would swing it about the component's corner.
            pointer.applyTransform (juce::AffineTransform::rotation (angle).translated (geo.centreX, geo.centreY));
            g.setColour (slider.findColour (juce::Slider::thumbColourId));
            g.fillPath (pointer);
        }

        // Centres a circle of the given side in the bounds and derives the cap and arc from it, so
        // both ways of choosing a side share the same proportions.
        RotaryGeometry geometryOfSide (juce::Rectangle<int> bounds, float side) noexcept
        {
            RotaryGeometry geo;
            geo.side = side;
            geo.left = static_cast<float> (bounds.getX()) + static_cast<float> (bounds.getWidth()) / 2.0f - geo.side / 2.0f;
            geo.top = static_cast<float> (bounds.getY()) + static_cast<float> (bounds.getHeight()) / 2.0f - geo.side / 2.0f;
            geo.centreX = geo.left + geo.side / 2.0f;
            geo.centreY = geo.top + geo.side / 2.0f;
            geo.capInset = capInsetShare * geo.side;
            geo.capSize = juce::jmax (0.0f, geo.side - 2.0f * geo.capInset);
            geo.arcRadius = arcRadiusShare * geo.capSize;
            return geo;
        }

        constexpr int knobInset = 12;
        constexpr float smallestFullKnob = 16.0f; // below it, strokes and hub shrink with the circle
        constexpr float smallBoxShare = 0.88f;
    } // namespace

    RotaryGeometry rotaryGeometry (juce::Rectangle<int> bounds, int inset) noexcept
    {
        const auto insetF = static_cast<float> (inset);
        // The shorter dimension decides: a box of 60 by 80 with an inset of 16 gives a side of 44.
        // A dimension no larger than the inset gives 0, not a negative side.
        const auto side = juce::jmin (juce::jmax (0.0f, static_cast<float> (bounds.getHeight()) - insetF), juce::jmax (0.0f, static_cast<float> (bounds.getWidth()) - insetF));
        return geometryOfSide (bounds, side);
    }

    float knobCircleSide (int width, int height) noexcept
    {
        const auto box = static_cast<float> (juce::jmax (0, juce::jmin (width, height)));
        // The fixed inset governs large boxes and a floor takes over in small ones: a box of 40
        // gives 28, one of 20 gives 16 where the inset would leave 8, and one of 10 gives 8.8.
        // From about 19 to 28 the circle stays at 16.
        return juce::jmax (box - static_cast<float> (knobInset), juce::jmin (smallestFullKnob, smallBoxShare * box));
    }

    RotaryGeometry knobGeometry (juce::Rectangle<int> bounds) noexcept
    {
        return geometryOfSide (bounds, knobCircleSide (bounds.getWidth(), bounds.getHeight()));
    }

    void hardware_knob::LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
    {
        const auto geo = knobGeometry ({ x, y, width, height });
        // sliderPos is the proportion from 0 to 1, so 0.5 points midway between the start and end
        // angles.
        const auto angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);

        // A knob smaller than the full drawing scales its strokes, pointer and hub down with it.
        const auto k = juce::jmin (1.0f, geo.side / smallestFullKnob);
        // In a box of 10 the circle is 8.8 and k is 0.55, which makes the arc 2.2 wide and the
        // pointer 1.87. From a circle of 16 upwards k stays 1.
        const RotaryStyle knobStyle { knobInset, 0x33, 0xf5, 4.0f * k, { -1.7f * k, -0.31f, 3.4f * k, 0.23f }, 1.4f * k };

        drawRotaryBody (g, geo, slider);
        drawRotaryArcsAndPointer (g, geo, knobStyle, rotaryStartAngle, rotaryEndAngle, angle, slider);

        // Painted last, over the pointer: with a circle of 28 the pointer's inner end lies about
        // 1.8 from the centre, under the hub's radius of 4.
        const auto hub = 8.0f * k, dot = 5.4f * k;
        g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x57)));
        g.fillEllipse (geo.centreX - hub / 2.0f, geo.centreY - hub / 2.0f, hub, hub);
        g.setColour (slider.findColour (juce::Slider::thumbColourId).withAlpha (static_cast<juce::uint8> (0xeb)));
        g.fillEllipse (geo.centreX - dot / 2.0f, geo.centreY - dot / 2.0f, dot, dot);
    }

    void HardwareLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
    {
        // Nothing in this style depends on the slider's size, so one instance serves all calls,
        // while the knob's is rebuilt on each paint.
        static const RotaryStyle dialStyle { 16, 0x2e, 0xf2, 4.2f, { -1.9f, -0.44f, 3.8f, 0.36f }, 1.3f };

        const auto geo = rotaryGeometry ({ x, y, width, height }, dialStyle.inset);
        const auto angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);

        drawRotaryBody (g, geo, slider);
        drawRotaryArcsAndPointer (g, geo, dialStyle, rotaryStartAngle, rotaryEndAngle, angle, slider);

        g.setColour (juce::Colour (0xd9b9763d));
        g.fillEllipse (geo.centreX - 3.0f, geo.centreY - 3.0f, 6.0f, 6.0f);
    }

    bool HardwareLookAndFeel::isStripButton (const juce::Component& component)
    {
        // A missing property reads as an empty string, so unmarked buttons get the ordinary look.
        return component.getProperties()[soundRoleProperty].toString() == "strip";
    }

    bool HardwareLookAndFeel::isSelected (const juce::Component& component)
    {
        return static_cast<bool> (component.getProperties()[selectedProperty]);
    }

    juce::Colour HardwareLookAndFeel::buttonBaseColour (const juce::Button& button)
    {
        // Strip buttons follow the selected property and ignore the toggle state; other buttons do
        // the reverse and use their own colour ids. buttonTextColour splits the cases the same
        // way, so fill and text change together.
        if (isStripButton (button))
            return isSelected (button) ? palette::amber.withAlpha (static_cast<juce::uint8> (0xeb)) : juce::Colour (0xff292828);

        return button.findColour (button.getToggleState() ? juce::TextButton::buttonOnColourId : juce::TextButton::buttonColourId);
    }

    juce::Colour HardwareLookAndFeel::buttonTextColour (const juce::Button& button)
    {
        if (isStripButton (button))
            return isSelected (button) ? juce::Colour (0xff7f7e7e) : palette::light;

        return button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId);
    }

    // The background colour the framework passes in is ignored; buttonBaseColour picks it, and
    // hover and press are then applied here.
    void HardwareLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool highlighted, bool down)
    {
        const auto strip = isStripButton (button);
        // Either state lights the button, for both kinds, but this only turns the outline from
        // copper to gold.
        const auto lit = isSelected (button) || button.getToggleState();

        auto base = buttonBaseColour (button);
        if (highlighted)
            base = base.brighter (0.08f);
        if (down)
            base = base.darker (0.14f);

        // One pixel less than the button, together with the 0.5 offset, keeps the whole 1-pixel
        // outline inside it.
        const auto w = static_cast<float> (juce::jmax (0, button.getWidth() - 1));
        const auto h = static_cast<float> (juce::jmax (0, button.getHeight() - 1));
        const auto corner = strip ? 9.0f : 8.0f;
        const auto body = juce::Rectangle<float> (0.5f, 0.5f, w, h);

        g.setColour (juce::Colours::black.withAlpha (strip ? 0.16f : 0.22f));
        g.fillRoundedRectangle (body.translated (0.0f, 2.0f), corner);

        juce::ColourGradient fill (base.brighter (strip ? 0.12f : 0.18f), 0.5f, 0.5f, base.darker (strip ? 0.18f : 0.28f), 0.5f, h + 0.5f, false);
        // Places the unshaded base colour at 45 percent, between the lighter top and the darker
        // bottom.
        fill.addColour (0.45, base);
        g.setGradientFill (fill);
        g.fillRoundedRectangle (body, corner);

        g.setColour ((lit ? palette::gold : palette::copper).withAlpha (strip ? 0.55f : 0.42f));
        g.drawRoundedRectangle (body, corner, 1.0f);
    }

    juce::Font HardwareLookAndFeel::getTextButtonFont (juce::TextButton& button, int buttonHeight)
    {
        if (isStripButton (button))
            return makeFont (10.0f, true);

        // The size follows the height within limits: 24 high gives 9.12, raised to 10; 28 gives
        // 10.64; 32 gives 12.16, cut to 11.5.
        return makeFont (juce::jlimit (10.0f, 11.5f, 0.38f * static_cast<float> (buttonHeight)), true);
    }

    void HardwareLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
    {
        g.setColour (buttonTextColour (button));
        g.setFont (getTextButtonFont (button, button.getHeight()));
        // One line at most: a long caption is squeezed horizontally before it is shortened. The
        // margins are 6 at the sides and 2 above and below, and a tiny button gets an empty area,
        // not a negative one.
        g.drawFittedText (button.getButtonText(),
                          { 6, 2, juce::jmax (0, button.getWidth() - 12), juce::jmax (0, button.getHeight() - 4) },
                          juce::Justification::centred,
                          1);
    }

    // The box's own colour ids, enabled state and pressed state have no effect here; the colours
    // are constants or come from the palette.
    void HardwareLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox&)
    {
        const auto W = static_cast<float> (width);
        const auto H = static_cast<float> (height);
        const auto body = juce::Rectangle<float> (0.5f, 0.5f, W - 1.0f, H - 1.0f);

        juce::ColourGradient fill (juce::Colour (0xff1e1d1c), 0.5f, 0.5f, palette::deep, 0.5f, H - 0.5f, false);
        fill.addColour (0.55, palette::shell);
        g.setGradientFill (fill);
        g.fillRoundedRectangle (body, 8.0f);

        g.setColour (juce::Colour (0x8cb9763d));
        g.drawRoundedRectangle (body, 8.0f, 1.0f);

        juce::Path arrow;
        // Placed from the right edge: in a box 120 wide the arrow runs from 100.5 to 108.5 with
        // its tip at 104.5.
        arrow.startNewSubPath (W - 19.5f, H / 2.0f - 2.0f);
        arrow.lineTo (W - 15.5f, H / 2.0f + 3.0f);
        arrow.lineTo (W - 11.5f, H / 2.0f - 2.0f);
        g.setColour (palette::gold);
        g.strokePath (arrow, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    juce::Font HardwareLookAndFeel::getComboBoxFont (juce::ComboBox&)
    {
        return makeFont (10.5f, true);
    }

    void HardwareLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
    {
        // The 28 is the left margin of 10 plus 18 kept at the arrow's end, so a box 120 wide has
        // its label from 10 to 102.
        label.setBounds (10, 1, box.getWidth() - 28, box.getHeight() - 2);
        label.setFont (getComboBoxFont (box));

        if (label.getJustificationType() != juce::Justification::centredLeft)
            label.setJustificationType (juce::Justification::centredLeft);
    }
} // namespace dsg
