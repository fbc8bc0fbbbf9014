/*
 * Words the reason a lane refuses note edits and shows such a text as a small timed box. Showing
 * it stores the text, attaches the box to the given parent, measures the text to place the box,
 * and starts the timer that hides it again. The component is hidden and reused between notices,
 * not destroyed.
 */
#include "ui/full/EditNotice.h"

#include "ui/widgets/Fonts.h"

namespace dsg
{
    juce::String refusedNoteEditText (const LaneTrack& track, const juce::String& laneName)
    {
        const auto name = laneName.isNotEmpty() ? laneName : juce::String ("This lane");

        // Tested before the single cases, which would match too and name only half of what has to
        // be changed.
        if (! track.enabled && track.locked)
            return name + " is disabled and locked: enable and unlock the lane to edit its notes.";
        if (! track.enabled)
            return name + " is disabled: enable the lane to edit its notes.";
        if (track.locked)
            return name + " is locked: unlock the lane to edit its notes.";

        return {};
    }

    namespace
    {
        constexpr int horizontalPadding = 14;
        constexpr int edgeMargin = 8;
        constexpr int gapToNear = 4;
    } // namespace

    EditNoticeComponent::EditNoticeComponent()
    {
        setInterceptsMouseClicks (false, false);
        setVisible (false);
    }

    EditNoticeComponent::~EditNoticeComponent() { stopTimer(); }

    juce::Font EditNoticeComponent::font() { return makeFont (13.0f, true); }

    juce::Rectangle<int> EditNoticeComponent::placeNear (juce::Rectangle<int> area, int textWidth, juce::Rectangle<int> near) noexcept
    {
        // The box is the text plus 14 px on each side, but keeps 8 px free at both area edges: a
        // 100 px text gives 128, or 74 in an area 90 wide. The inner limit stops a very narrow
        // area from giving a negative width.
        const auto width = juce::jmin (textWidth + 2 * horizontalPadding, juce::jmax (0, area.getWidth() - 2 * edgeMargin));
        const auto below = near.getBottom() + gapToNear;
        const auto above = near.getY() - gapToNear - height;
        // In an area from 0 to 200, a rectangle ending at 150 puts the box at 154, since 180 is
        // within 192. One spanning 150 to 170 would need 200, so the box goes above, at 120.
        const auto y = below + height <= area.getBottom() - edgeMargin ? below : juce::jmax (area.getY() + edgeMargin, above);

        return { area.getCentreX() - width / 2, y, width, height };
    }

    void EditNoticeComponent::show (juce::Component& parent, const juce::String& newText, juce::Rectangle<int> near)
    {
        text = newText;

        // Added without being made visible, so it does not appear before its new bounds are set.
        if (getParentComponent() != &parent)
            parent.addChildComponent (this);

        // Rounded up so the text is not cut short for want of a fraction of a pixel.
        const auto textWidth = juce::roundToInt (std::ceil (font().getStringWidthFloat (text)));
        setBounds (placeNear (parent.getLocalBounds(), textWidth, near));
        setVisible (true);
        toFront (false);
        repaint();
        // Starting a running timer restarts its count, so a second notice gets its full time.
        startTimer (shownMs);
    }

    void EditNoticeComponent::timerCallback()
    {
        // A JUCE timer repeats until stopped, and one tick is enough here.
        stopTimer();
        setVisible (false);
    }

    void EditNoticeComponent::paint (juce::Graphics& g)
    {
        // The half-pixel inset keeps the 1 px outline inside the component, where it is not
        // clipped.
        const auto body = getLocalBounds().toFloat().reduced (0.5f);
        g.setColour (juce::Colour (0xf02a1d12));
        g.fillRoundedRectangle (body, 6.0f);
        g.setColour (juce::Colour (0xffd6944f));
        g.drawRoundedRectangle (body, 6.0f, 1.0f);
        g.setColour (juce::Colour (0xfffcd68f));
        g.setFont (font());
        g.drawText (text, getLocalBounds().reduced (horizontalPadding, 0), juce::Justification::centred, true);
    }
} // namespace dsg
