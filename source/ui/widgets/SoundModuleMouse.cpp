/*
 * Turns mouse input on the panel into expanding cards, dragging EQ bands, hover feedback and
 * scrolling. Positions are made relative to the panel first, then converted through the current
 * layout to content coordinates for the EQ display. A press on a band's dot sets draggingBand and
 * opens an edit gesture, drags write frequency and gain or Q into the controls and commit them,
 * and the release closes the gesture. Card toggling applies only in the overview and is tried
 * before the band dots.
 */
#include "ui/widgets/SoundModuleComponent.h"

namespace dsg
{
    using namespace sound_layout;

    namespace
    {
        constexpr float dotHitRadiusSquared = 256.0f; // 16 px around a dot
        constexpr int shapeBellId = 2;
    } // namespace

    int SoundModuleComponent::bandAt (juce::Point<int> contentPoint) const
    {
        if (focusedStage == noStage && expandedCard != eqCard)
            return -1;

        // Also handles a focused stage other than EQ, for which the layout leaves this area empty.
        if (! layout.eqDisplayArea.contains (contentPoint))
            return -1;

        const auto& dots = eqCurve.get (editedLayer.eq, eq_display::plotArea (layout.eqDisplayArea)).dots;
        const auto point = contentPoint.toFloat();
        auto best = -1;
        auto bestDistance = 0.0f;

        for (int band = 0; band < eqBandCount; ++band)
        {
            const auto distance = dots[static_cast<size_t> (band)].getDistanceSquaredFrom (point);

            // Squared distances are enough for comparing: dots 10 and 6 px away count as 100 and
            // 36, and the nearer one wins. On a tie the lower band stays.
            if (best < 0 || distance < bestDistance)
            {
                best = band;
                bestDistance = distance;
            }
        }

        // A dot exactly 16 px away still counts, one at 17 px (289) does not.
        return bestDistance <= dotHitRadiusSquared ? best : -1;
    }

    // A negative band means none and is stored as -1. An unchanged band returns before the cursor
    // is touched, so a caller that needs a certain cursor must set it afterwards, as mouseMove
    // does.
    void SoundModuleComponent::setHoveredBand (int band)
    {
        const auto clamped = band < 0 ? -1 : juce::jmin (band, eqBandCount - 1);

        if (clamped == hoveredBand)
            return;

        hoveredBand = clamped;

        if (draggingBand >= 0)
            setMouseCursor (juce::MouseCursor::DraggingHandCursor);
        else
            setMouseCursor (hoveredBand >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);

        repaintContentArea (layout.eqDisplayArea);
    }

    void SoundModuleComponent::dragBandTo (juce::Point<int> contentPoint)
    {
        const auto display = layout.eqDisplayArea;
        const auto plot = eq_display::plotArea (display);

        // An empty plot would make the divisions below divide by zero.
        if (draggingBand < 0 || display.isEmpty() || plot.getWidth() <= 0 || plot.getHeight() <= 0)
            return;

        editedLayer.eq.selectedBand = draggingBand;
        // Item ids are the band index plus 1, because JUCE reserves id 0 for no selection.
        underGuard ([this]
                    { getCombo (eqBandCombo).setSelectedId (draggingBand + 1, juce::dontSendNotification); });
        updateBandFocusText();

        // A pointer beyond the plot is held at its edge. The middle gives 0.5, which is about 632
        // Hz on the logarithmic axis.
        const auto nx = juce::jlimit (0.0, 1.0, static_cast<double> (contentPoint.x - plot.getX()) / plot.getWidth());
        const auto frequency = eq_display::normToFrequency (nx);

        // Height sets the gain for the bell shape and the Q for the other shapes.
        auto& vertical = getCombo (eqShapeCombo).getSelectedId() == shapeBellId ? getDial (eqGain) : getDial (eqQ);
        const auto y = juce::jlimit (plot.getY(), plot.getBottom(), contentPoint.y);
        const auto share = static_cast<double> (y - plot.getY()) / plot.getHeight();
        // The top of the plot is the dial's maximum and the bottom its minimum. On a dial from -12
        // to 12, a quarter of the way down would give 6.
        const auto value = vertical.getMaximum() - share * (vertical.getMaximum() - vertical.getMinimum());

        // The controls change without notifications, so the commits below run once, when all of
        // them hold their new values. Dragging a band also switches it on.
        underGuard ([&]
                    {
                        getButton (eqActiveButton).setToggleState (true, juce::dontSendNotification);
                        auto& freq = getDial (eqFreq);
                        freq.setValue (juce::jlimit (freq.getMinimum(), freq.getMaximum(), frequency), juce::dontSendNotification);
                        vertical.setValue (juce::jlimit (vertical.getMinimum(), vertical.getMaximum(), value), juce::dontSendNotification); });

        commitSelectedBand();
        setHoveredBand (draggingBand);
        commitControlsToLayer();
    }

    // Finds the innermost visible child under the point, then walks back up to the panel looking
    // for a control. The walk matters for controls with children of their own, such as the label
    // inside a combo box.
    bool SoundModuleComponent::isOverInteractiveChild (juce::Point<int> panelPoint) const
    {
        const juce::Component* innermost = this;

        for (bool descended = true; descended;)
        {
            descended = false;
            const auto local = innermost->getLocalPoint (this, panelPoint);

            // Counts down because JUCE keeps the frontmost child last.
            for (int i = innermost->getNumChildComponents(); --i >= 0;)
            {
                const auto* child = innermost->getChildComponent (i);

                if (child->isVisible() && child->getBounds().contains (local))
                {
                    innermost = child;
                    descended = true;
                    break;
                }
            }
        }

        for (const auto* c = innermost; c != nullptr && c != this; c = c->getParentComponent())
        {
            // A dial answers for its round part only, so a press in the corner of its bounds
            // counts as a press on the card behind it.
            if (const auto* dial = dynamic_cast<const RotaryDial*> (c))
                return dial->isInsideDial (dial->getLocalPoint (this, panelPoint).toFloat());

            if (dynamic_cast<const juce::Button*> (c) != nullptr || dynamic_cast<const juce::ComboBox*> (c) != nullptr
                || dynamic_cast<const juce::ScrollBar*> (c) != nullptr || dynamic_cast<const juce::Slider*> (c) != nullptr)
                return true;
        }

        return false;
    }

    //==============================================================================
    void SoundModuleComponent::mouseDown (const juce::MouseEvent& event)
    {
        const auto position = event.getEventRelativeTo (this).getPosition();
        const auto contentPoint = layout.toContent (position);

        if (focusedStage == noStage && ! isOverInteractiveChild (position))
        {
            if (const auto header = cardHeaderAt (layout, focusedStage, position); header != noCard)
            {
                toggleExpandedCard (header);
                return;
            }

            const auto card = cardAt (position);
            // Presses inside the expanded EQ display must not collapse the card; they go on to the
            // band test below.
            const auto insideEqDisplay = card == eqCard && isCardExpanded (eqCard) && layout.eqDisplayArea.contains (contentPoint);

            if (card != noCard && ! insideEqDisplay)
            {
                toggleExpandedCard (card);
                return;
            }
        }

        if (! targetValid)
            return;

        const auto band = bandAt (contentPoint);

        if (band < 0)
            return;

        // Set before setHoveredBand, which picks the cursor from it.
        draggingBand = band;
        bandGestureOpen = true;

        if (onEditGestureBegin)
            onEditGestureBegin();

        setHoveredBand (band);
        // Sent synchronously after the gesture has begun, so what listeners do in response to the
        // new selection falls inside that gesture.
        getCombo (eqBandCombo).setSelectedId (band + 1, juce::sendNotificationSync);
    }

    void SoundModuleComponent::mouseDrag (const juce::MouseEvent& event)
    {
        // The target is checked again because it may become invalid during a drag; mouseUp still
        // closes the gesture then.
        if (draggingBand >= 0 && targetValid)
            dragBandTo (layout.toContent (event.getEventRelativeTo (this).getPosition()));
    }

    void SoundModuleComponent::mouseUp (const juce::MouseEvent&)
    {
        // The drag state is cleared before the callback runs, so code called from it already sees
        // the drag as finished.
        const auto gestureWasOpen = bandGestureOpen;
        bandGestureOpen = false;
        draggingBand = -1;

        if (gestureWasOpen && onEditGestureEnd)
            onEditGestureEnd();
    }

    void SoundModuleComponent::mouseMove (const juce::MouseEvent& event)
    {
        if (draggingBand >= 0)
            return;

        const auto position = event.getEventRelativeTo (this).getPosition();
        const auto contentPoint = layout.toContent (position);

        // Tests in the same order as mouseDown, so the cursor matches what a press would reach.
        // Each branch clears the hover first, since that call can set the cursor itself.
        if (focusedStage == noStage)
        {
            if (isOverInteractiveChild (position))
            {
                setHoveredBand (-1);
                setMouseCursor (juce::MouseCursor::NormalCursor);
                return;
            }

            if (cardHeaderAt (layout, focusedStage, position) != noCard)
            {
                setHoveredBand (-1);
                setMouseCursor (juce::MouseCursor::PointingHandCursor);
                return;
            }

            const auto card = cardAt (position);
            const auto insideEqDisplay = card == eqCard && isCardExpanded (eqCard) && layout.eqDisplayArea.contains (contentPoint);

            if (card != noCard && ! insideEqDisplay)
            {
                setHoveredBand (-1);
                setMouseCursor (card == expandedCard ? juce::MouseCursor::NormalCursor : juce::MouseCursor::PointingHandCursor);
                return;
            }
        }

        const auto hovered = layout.eqDisplayArea.contains (contentPoint) ? bandAt (contentPoint) : -1;
        setHoveredBand (hovered);
        setMouseCursor (hovered >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    }

    void SoundModuleComponent::mouseExit (const juce::MouseEvent&)
    {
        // A drag may leave the panel and keeps its band highlighted until then.
        if (draggingBand < 0)
            setHoveredBand (-1);
    }

    void SoundModuleComponent::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
    {
        // Children pass the wheel up to the panel themselves (or keep it, like a dial over its circle);
        // the copies that arrive as a mouse listener of the content would scroll a second time.
        if (event.eventComponent != this)
            return;

        // Nothing to scroll when the content fits the viewport.
        if (layout.contentHeight <= layout.viewportArea.getHeight())
            return;

        if (const auto delta = wheelScrollDelta (wheel.deltaY, wheel.isSmooth); delta != 0)
            setScrollOffset (layout.scrollOffset + delta);
    }
} // namespace dsg
