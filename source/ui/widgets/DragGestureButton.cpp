/*
 * Sorts each mouse press into a click or a drag: mouseDown clears the flag, mouseDrag sets it past
 * the threshold, and clicked, run by the base button on release, checks it.
 */
#include "ui/widgets/DragGestureButton.h"

#include <cmath>

namespace dsg
{
    DragGestureButton::DragGestureButton (const juce::String& name)
        : juce::TextButton (name)
    {
    }

    DragGestureButton::~DragGestureButton() = default;

    bool DragGestureButton::isDragDistance (juce::Point<int> from, juce::Point<int> to) noexcept
    {
        const auto dx = static_cast<double> (to.x - from.x);
        const auto dy = static_cast<double> (to.y - from.y);
        // The distance is truncated before the test: 3 across and 5 down is 5.83, counted as 5, so
        // no drag.
        return static_cast<int> (std::sqrt (dx * dx + dy * dy)) >= dragThresholdPixels;
    }

    void DragGestureButton::mouseDown (const juce::MouseEvent& event)
    {
        dragStarted = false;
        pressPosition = event.mouseDownPosition.roundToInt();
        juce::TextButton::mouseDown (event);
    }

    void DragGestureButton::mouseDrag (const juce::MouseEvent& event)
    {
        juce::TextButton::mouseDrag (event);

        if (dragStarted || ! isDragDistance (pressPosition, event.getPosition()))
            return;

        // Set before the callback, so drag events arriving while it runs can't start a second
        // drag.
        dragStarted = true;

        if (onDragStarted)
            onDragStarted();
    }

    void DragGestureButton::clicked()
    {
        if (! dragStarted && onPlainClick)
            onPlainClick();
    }
} // namespace dsg
