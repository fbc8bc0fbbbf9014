/*
 * Pins down the numbers and colours behind the hardware look: circle sizes for knobs and dials,
 * button colours and fonts, and combo box text placement. Most checks call the geometry and colour
 * functions directly, and the last test renders a button to an image to confirm that the selection
 * reaches the drawn pixels. RoleButton carries the component properties that the look and feel
 * reads to tell strip buttons from ordinary ones.
 */
#include "ui/UiTestSupport.h"
#include "ui/widgets/HardwareLookAndFeel.h"
#include "ui/widgets/HardwarePalette.h"

#include <gtest/gtest.h>

namespace dsg
{
    namespace
    {
        struct GeometryCase
        {
            int width, height, inset;
            float side, capSize, arcRadius;
        };

        // A text button carrying the sound module's role and selection properties.
        struct RoleButton : juce::TextButton
        {
            RoleButton (const juce::String& role, bool selected)
                : juce::TextButton ("B")
            {
                // An empty role leaves the property unset, so a test can cover a button without
                // any role.
                if (role.isNotEmpty())
                    getProperties().set (HardwareLookAndFeel::soundRoleProperty, role);
                getProperties().set (HardwareLookAndFeel::selectedProperty, selected);
            }
        };
    } // namespace

    TEST (WidgetsLookAndFeel, RotaryGeometryOfKnobsAndDials)
    {
        // The side is the smaller dimension minus the inset, never below zero; the cap is 0.8 and
        // the arc radius 0.416 of that side. For 60 x 30 with inset 12 this gives 18, 14.4 and
        // 7.488, still centred on the full box at (30, 15).
        const GeometryCase cases[] = {
            { 40, 40, 12, 28.0f, 22.4f, 11.648f }, // header knob
            { 12, 12, 12, 0.0f, 0.0f, 0.0f }, // too small: zero-sized shapes
            { 40, 40, 16, 24.0f, 19.2f, 9.984f }, // panel dial
            { 60, 30, 12, 18.0f, 14.4f, 7.488f }, // the smaller side decides
        };

        for (const auto& c : cases)
        {
            const auto geo = rotaryGeometry ({ 0, 0, c.width, c.height }, c.inset);
            EXPECT_NEAR (geo.side, c.side, 1.0e-4f) << c.width << "x" << c.height;
            EXPECT_NEAR (geo.capSize, c.capSize, 1.0e-4f);
            EXPECT_NEAR (geo.arcRadius, c.arcRadius, 1.0e-4f);
            EXPECT_FLOAT_EQ (geo.centreX, static_cast<float> (c.width) / 2.0f);
            EXPECT_FLOAT_EQ (geo.centreY, static_cast<float> (c.height) / 2.0f);
        }
    }

    // A knob keeps the 12-pixel inset while its circle stays at least 16 pixels; in a smaller box (the
    // lane rows' 11-pixel knobs) it fills most of the box instead of shrinking to its hub.
    TEST (WidgetsLookAndFeel, KnobCircleFitsItsBox)
    {
        // Box 28 is the last one where subtracting 12 leaves 16. Box 24 would drop to 12 but is
        // held at 16, and box 11 cannot hold 16, so it gets 0.88 x 11 = 9.68. An empty box gives
        // zero, not a negative size.
        for (const auto& [box, side] : { std::pair { 40, 28.0f }, { 28, 16.0f }, { 24, 16.0f }, { 11, 9.68f }, { 0, 0.0f } })
        {
            EXPECT_NEAR (knobCircleSide (box, box), side, 1.0e-4f) << box;
            const auto geo = knobGeometry ({ 0, 0, box, box });
            EXPECT_NEAR (geo.side, side, 1.0e-4f) << box;
            EXPECT_FLOAT_EQ (geo.centreX, static_cast<float> (box) / 2.0f);
        }

        EXPECT_FLOAT_EQ (knobCircleSide (60, 30), 18.0f); // the smaller side decides
    }

    TEST (WidgetsLookAndFeel, ButtonColoursFollowRoleSelectionAndToggleState)
    {
        // Strip buttons take their colours from the role and the selected property; no colour is
        // set on the button itself here.
        RoleButton selectedTab ("strip", true);
        EXPECT_EQ (HardwareLookAndFeel::buttonBaseColour (selectedTab), juce::Colour (0xebe8b060));
        EXPECT_EQ (HardwareLookAndFeel::buttonTextColour (selectedTab), juce::Colour (0xff7f7e7e));

        RoleButton plainTab ("strip", false);
        EXPECT_EQ (HardwareLookAndFeel::buttonBaseColour (plainTab), juce::Colour (0xff292828));
        EXPECT_EQ (HardwareLookAndFeel::buttonTextColour (plainTab), palette::light);

        // Any other role (or none) draws from the button's own colours, by toggle state.
        for (const auto* role : { "action", "" })
        {
            RoleButton action (role, false);
            action.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff292828));
            action.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xebe8b060));
            action.setColour (juce::TextButton::textColourOffId, palette::light);
            // Differs slightly from the selected strip text colour 0xff7f7e7e, so the check shows
            // that the button's own colour was used and not the strip's.
            action.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff828181));
            EXPECT_FALSE (HardwareLookAndFeel::isStripButton (action));
            EXPECT_EQ (HardwareLookAndFeel::buttonBaseColour (action), juce::Colour (0xff292828));
            EXPECT_EQ (HardwareLookAndFeel::buttonTextColour (action), palette::light);

            // Selection stays false throughout, so the toggle state alone switches both colours.
            action.setToggleState (true, juce::dontSendNotification);
            EXPECT_EQ (HardwareLookAndFeel::buttonBaseColour (action), juce::Colour (0xebe8b060));
            EXPECT_EQ (HardwareLookAndFeel::buttonTextColour (action), juce::Colour (0xff828181));
        }
    }

    TEST (WidgetsLookAndFeel, ButtonAndComboFonts)
    {
        HardwareLookAndFeel lf;
        RoleButton tab ("strip", false);
        RoleButton action ("action", false);

        // Strip buttons get 10 even at height 40. Others use 0.38 of the height, held between 10
        // and 11.5: height 30 gives 11.4, and height 40 would give 15.2 but is capped.
        EXPECT_FLOAT_EQ (lf.getTextButtonFont (tab, 40).getHeight(), 10.0f);
        EXPECT_FLOAT_EQ (lf.getTextButtonFont (action, 24).getHeight(), 10.0f); // 9.12 raised to the minimum
        EXPECT_NEAR (lf.getTextButtonFont (action, 30).getHeight(), 11.4f, 1.0e-4f);
        EXPECT_FLOAT_EQ (lf.getTextButtonFont (action, 40).getHeight(), 11.5f);
        EXPECT_TRUE (lf.getTextButtonFont (action, 30).isBold());

        juce::ComboBox box;
        box.setSize (120, 24);
        juce::Label label;
        lf.positionComboBoxText (box, label);
        // The text starts 10 pixels in and leaves 18 free on the right (120 - 10 - 18 = 92), with
        // one pixel free above and below.
        EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (10, 1, 92, 22));
        EXPECT_EQ (label.getJustificationType(), juce::Justification::centredLeft);
        EXPECT_FLOAT_EQ (lf.getComboBoxFont (box).getHeight(), 10.5f);
    }

    TEST (WidgetsLookAndFeel, DrawnStageTabsShowTheirSelection)
    {
        // A selected tab is amber, an unselected one dark; both away from the centred caption.
        SharedHardwareLookAndFeel lf;

        for (const auto selected : { true, false })
        {
            RoleButton tab ("strip", selected);
            tab.setLookAndFeel (&lf.get());
            tab.setSize (100, 26);
            const auto image = tab.createComponentSnapshot (tab.getLocalBounds(), true, 1.0f);
            // The selected base colour has alpha 0xeb and is drawn into an image, so the pixel is
            // compared with the opaque amber by nearness and not for equality.
            const auto expected = selected ? juce::Colour (0xffe8b060) : juce::Colour (0xff292828);
            EXPECT_TRUE (test::pixelNear (image, 10, 13, expected, 40)) << "selected " << selected;
            // Detaches the tab while the look and feel still exists, since JUCE asserts if a
            // LookAndFeel is destroyed while a component uses it.
            tab.setLookAndFeel (nullptr);
        }
    }
} // namespace dsg
