#include "ui/compact/TrackRowComponent.h"

#include "ui/widgets/Fonts.h"

// Where a lane row's children go in its three width classes, and how the row paints its body, kind
// strip, helper connector and badges.
namespace dsg
{
    namespace
    {
        // The wide layout's columns, left to right, and the gaps between them.
        constexpr int rowMargin = 6; // left and right of the work area
        constexpr int nameColumnWidth = 132;
        constexpr int regenerateWidth = 36;
        constexpr int switchWidth = 28; // "S", "M", "C", "L", "E"
        constexpr int switchCount = 5;
        constexpr int switchGap = 2;
        constexpr int blockGap = 6;
        constexpr int wideSampleBlockWidth = 188;
        constexpr int knobColumnWidth = 58;
        constexpr int knobColumnGap = 4;
        constexpr int dragWidth = 62;
        constexpr int menuGap = 4;
        constexpr int menuWidth = 32;

        constexpr int wideRowWidth = rowMargin + nameColumnWidth + regenerateWidth + switchCount * (switchGap + switchWidth)
                                     + blockGap + wideSampleBlockWidth + blockGap + 2 * knobColumnWidth + knobColumnGap
                                     + blockGap + dragWidth + menuGap + menuWidth + rowMargin;

        // Buttons, toggles and the sample label grow with the row up to this height and no further: a
        // text button's font grows with its height, and "RG" would no longer fit its width.
        constexpr int controlMaximumHeight = 22;

        // The medium row's name keeps this width (the widest built-in lane name with its indent and the
        // label's borders); the sample block gives it up, down to its own least width.
        constexpr int mediumSampleBlockWidth = 154;
        constexpr int mediumNameMinimumWidth = 84;
        constexpr int mediumSampleBlockMinimumWidth = 96;

        constexpr float sampleFontHeight = 15.0f;

        // What a row of this size lays its controls out in: the margin on the left and right, 5 px above
        // and below.
        juce::Rectangle<int> workArea (int width, int height)
        {
            return { rowMargin, 5, juce::jmax (0, width - 2 * rowMargin), juce::jmax (0, height - 10) };
        }

        // Buttons, toggles and the sample label fill their share less 1 px on the left and right, from
        // its top down to at most the controls' greatest height.
        void place (juce::Component& component, juce::Rectangle<int> share)
        {
            component.setBounds (share.reduced (1, 0).withHeight (juce::jmin (share.getHeight(), controlMaximumHeight)));
        }

        // "<", the sample label and ">" across a sample block.
        void placeSampleBlock (juce::Rectangle<int> block, juce::Component& previous, juce::Component& label, juce::Component& next)
        {
            place (previous, block.removeFromLeft (24));
            place (next, block.removeFromRight (24));
            block.removeFromLeft (2);
            block.removeFromRight (2);
            place (label, block);
        }

        // "Drag" and "..." in the right block of the medium and narrow classes.
        void placeRightBlock (juce::Rectangle<int> block, juce::Component& drag, juce::Component& menu)
        {
            place (drag, block.removeFromLeft (62));
            block.removeFromLeft (2);
            place (menu, block.removeFromLeft (32));
        }

        // A knob over its read-out: the read-out is the bottom 11 px between y 4 and height - 4, the
        // knob a square of up to 28 px centred in the space above it.
        void placeKnobColumn (juce::Rectangle<int> column, int height, juce::Component& knob, juce::Component& readout)
        {
            auto span = juce::Rectangle<int> (column.getX(), 4, column.getWidth(), juce::jmax (0, height - 8));
            readout.setBounds (span.removeFromBottom (11));

            const auto above = juce::Rectangle<int> (column.getX(), 5, column.getWidth(), juce::jmax (0, span.getBottom() - 5));
            const auto side = juce::jmax (0, juce::jmin (column.getWidth(), span.getHeight() - 2, 28));
            knob.setBounds (juce::Rectangle<int> (side, side).withCentre (above.getCentre()));
        }
    } // namespace

    int TrackRowComponent::wideModeMinimumWidth() noexcept { return wideRowWidth; }

    int TrackRowComponent::displayModeThatFits (int width) noexcept
    {
        return width >= wideRowWidth ? 0 : 1;
    }

    int TrackRowComponent::nameIndent() const noexcept
    {
        return helper ? (hasDependency ? 10 : 8) : 0;
    }

    void TrackRowComponent::resized()
    {
        for (auto* hidden : std::initializer_list<juce::Component*> { &volumeCaption, &panCaption, &widthCaption, &widthReadout, &widthSlider, &keyCaption, &keyBox, &scaleCaption, &scaleBox, &exportButton, &hatFxCaption, &hatFxDensitySlider, &hatFxReadout, &hatFxLockToggle })
            hidden->setBounds ({});

        if (displayMode == 1)
            layoutMedium();
        else if (displayMode == 2)
            layoutNarrow();
        else
            layoutWide();

        // The sample name keeps the label's usual size where the row is tall enough for it.
        if (sampleLabel.getHeight() > 0)
            sampleLabel.setFont (makeFont (juce::jmin (sampleFontHeight, static_cast<float> (sampleLabel.getHeight()))));
    }

    void TrackRowComponent::layoutWide()
    {
        const auto height = getHeight();
        auto area = workArea (getWidth(), height);

        const auto nameColumn = area.removeFromLeft (nameColumnWidth);
        const auto indent = juce::jmin (nameIndent(), nameColumn.getWidth());
        const auto nameHeight = juce::jmax (0, juce::jmin (height - 8, 16));
        nameLabel.setBounds (nameColumn.getX() + indent, 4, nameColumn.getWidth() - indent, nameHeight);
        descriptionLabel.setBounds (nameColumn.getX() + indent, 4 + nameHeight, nameColumn.getWidth() - indent, juce::jmax (0, juce::jmin (height - 8 - 16, 14)));

        place (regenerateButton, area.removeFromLeft (regenerateWidth));

        for (auto* toggle : std::initializer_list<juce::Component*> { &soloToggle, &muteToggle, &clearButton, &lockToggle, &enableToggle })
        {
            area.removeFromLeft (switchGap);
            place (*toggle, area.removeFromLeft (switchWidth));
        }

        area.removeFromLeft (blockGap);
        placeSampleBlock (area.removeFromLeft (wideSampleBlockWidth), previousSampleButton, sampleLabel, nextSampleButton);

        area.removeFromLeft (blockGap);
        placeKnobColumn (area.removeFromLeft (knobColumnWidth), height, volumeKnob, volumeReadout);
        area.removeFromLeft (knobColumnGap);
        placeKnobColumn (area.removeFromLeft (knobColumnWidth), height, panKnob, panReadout);

        area.removeFromLeft (blockGap);
        place (dragButton, area.removeFromLeft (dragWidth));
        area.removeFromLeft (menuGap);
        place (menuButton, area.removeFromLeft (menuWidth));
    }

    void TrackRowComponent::layoutMedium()
    {
        const auto height = getHeight();
        auto area = workArea (getWidth(), height);

        placeRightBlock (area.removeFromRight (98), dragButton, menuButton);
        area.removeFromRight (4);

        // What the switches and the gaps around the name take.
        constexpr int switchesAndGaps = 8 + 34 + 2 + 28 + 2 + 28 + 6;
        const auto sampleWidth = juce::jlimit (mediumSampleBlockMinimumWidth, mediumSampleBlockWidth, area.getWidth() - switchesAndGaps - mediumNameMinimumWidth);
        placeSampleBlock (area.removeFromRight (sampleWidth), previousSampleButton, sampleLabel, nextSampleButton);

        area.removeFromRight (8);
        const auto nameRight = area.getRight();
        place (regenerateButton, area.removeFromLeft (34));
        area.removeFromLeft (2);
        place (soloToggle, area.removeFromLeft (28));
        area.removeFromLeft (2);
        place (muteToggle, area.removeFromLeft (28));

        clearButton.setBounds ({});
        lockToggle.setBounds ({});
        enableToggle.setBounds ({});

        const auto nameX = area.getX() + 6 + nameIndent();
        nameLabel.setBounds (nameX, 4, juce::jmax (0, nameRight - nameX), juce::jmax (0, juce::jmin (height - 8, 18)));
        descriptionLabel.setBounds ({});
    }

    void TrackRowComponent::layoutNarrow()
    {
        const auto height = getHeight();
        auto area = workArea (getWidth(), height);

        placeRightBlock (area.removeFromRight (98), dragButton, menuButton);
        placeSampleBlock (area.removeFromRight (154), previousSampleButton, sampleLabel, nextSampleButton);

        place (muteToggle, area.removeFromRight (28));
        area.removeFromRight (2);
        place (soloToggle, area.removeFromRight (28));
        area.removeFromRight (2);
        const auto regenerateShare = area.removeFromRight (36);
        place (regenerateButton, regenerateShare);

        const auto nameX = 6 + nameIndent();
        nameLabel.setBounds (nameX, 4, juce::jmax (0, regenerateShare.getX() - 6 - nameX), juce::jmax (0, juce::jmin (height - 8, 20)));
        descriptionLabel.setBounds ({});
    }

    //==============================================================================
    void TrackRowComponent::paint (juce::Graphics& g)
    {
        const auto w = static_cast<float> (getWidth());
        const auto h = static_cast<float> (getHeight());
        const auto body = juce::Rectangle<float> (1.0f, 1.0f, juce::jmax (0.0f, w - 2.0f), juce::jmax (0.0f, h - 2.0f));

        g.setColour (juce::Colour (helper ? 0xff1b1f25 : 0xff1d2127));
        g.fillRoundedRectangle (body, 6.0f);

        const auto stripWidth = helper ? 2.0f : 3.0f;
        g.setColour (juce::Colour (! helper ? 0x66e69643 : (hasDependency ? 0x576284a6 : 0x57546880)));
        g.fillRoundedRectangle ({ 1.0f, 1.0f, stripWidth, body.getHeight() }, 2.0f);

        if (helper)
        {
            const auto y = displayMode == 0 ? 20.0f : (h - 2.0f) / 2.0f + 2.0f;
            g.setColour (juce::Colour (hasDependency ? 0x56b8c6d8 : 0x3ab8c6d8));
            g.drawLine (11.0f, 9.0f, 11.0f, y, 1.0f);
            g.drawLine (11.0f, y, 19.0f, y, 1.0f);

            if (hasDependency)
            {
                g.setColour (juce::Colour (0x5cd4deec));
                g.fillEllipse (9.5f, 8.0f, 3.0f, 3.0f);
            }
        }

        g.setColour (juce::Colour (helper ? 0x0cffffff : 0x12ffffff));
        g.drawRoundedRectangle (body, 6.0f, 1.0f);

        // A badge is drawn only where no control covers it: in a row narrower than all its controls
        // it would peek out between buttons or sit under a read-out.
        const auto coveredByAControl = [this] (juce::Rectangle<float> area)
        {
            for (auto* child : getChildren())
                if (child->isVisible() && ! child->getBounds().isEmpty() && child->getBounds().toFloat().intersects (area))
                    return true;

            return false;
        };

        if ((displayMode == 0 || displayMode == 1) && roleBadge.isNotEmpty())
        {
            const auto font = makeFont (8.5f, true);
            const auto badgeWidth = juce::jlimit (50.0f, 112.0f, font.getStringWidthFloat (roleBadge) + 18.0f);
            const auto badge = juce::Rectangle<float> (w - badgeWidth - 7.0f, 6.0f, badgeWidth, 14.0f);

            if (! coveredByAControl (badge))
            {
                g.setColour (juce::Colour (helper ? 0x2c5e7ea2 : 0x205e7ea2));
                g.fillRoundedRectangle (badge, 4.0f);
                g.setColour (juce::Colour (helper ? 0xb6cad6e4 : 0xa0cad6e4));
                g.setFont (font);
                g.drawText (roleBadge, badge, juce::Justification::centred, false);
            }
        }

        const auto priorityBadge = juce::Rectangle<float> (w - 49.0f, h - 18.0f, 42.0f, 12.0f);

        if (displayMode == 0 && generationPriority > 0 && ! coveredByAControl (priorityBadge))
        {
            g.setColour (juce::Colour (0x2cffd28a));
            g.fillRoundedRectangle (priorityBadge, 4.0f);
            g.setColour (juce::Colour (0xbeffe6be));
            g.setFont (makeFont (8.0f, true));
            g.drawText ("P" + juce::String (generationPriority), priorityBadge, juce::Justification::centred, false);
        }
    }
} // namespace dsg
