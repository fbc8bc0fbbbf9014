/*
 * Simulates mouse presses, moves and releases by calling the handlers directly, then checks
 * whether a press on a drag button ends as a click or as a drag, and that a clickable label counts
 * presses. Every drag button test builds a fresh TestDragButton and drives it in the order press,
 * moveTo, release, since the outcome is decided at release from what the moves did before.
 * Counters raised by the two callbacks hold the result.
 */
#include "ui/UiTestSupport.h"
#include "ui/widgets/ClickableLabel.h"
#include "ui/widgets/DragGestureButton.h"

#include <gtest/gtest.h>

namespace dsg
{
    namespace
    {
        // Lets the test deliver the framework's "click completed" the way a release over the button does.
        struct TestDragButton : DragGestureButton
        {
            TestDragButton()
                : DragGestureButton ("Drag")
            {
                setSize (80, 30);
                setVisible (true);
                onPlainClick = [this]
                { ++plainClicks; };
                onDragStarted = [this]
                { ++dragStarts; };
            }

            void release() { clicked(); }

            void press (juce::Point<float> at) { mouseDown (test::mouseAt (*this, at)); }
            // The original press point travels with each move, because the drag distance is
            // measured from there and not from the previous move.
            void moveTo (juce::Point<float> from, juce::Point<float> to) { mouseDrag (test::mouseAt (*this, to, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), from)); }

            int plainClicks = 0;
            int dragStarts = 0;
        };
    } // namespace

    TEST (WidgetsDragGesture, MovesUnderSixPixelsAreClicksAndLongerOnesDrags)
    {
        struct Case
        {
            int dx, dy;
            bool drag;
        };

        // The limit applies to the straight-line distance, not to either axis: (4, 4) gives
        // sqrt(32) = 5.66 and stays a click, while (4, 5) gives sqrt(41) = 6.40 and drags although
        // neither axis reaches 6.
        const Case cases[] = {
            { 0, 0, false },
            { 5, 0, false },
            { 4, 4, false }, // 5.66 px
            { 6, 0, true },
            { 0, -6, true },
            { 4, 5, true }, // 6.40 px
        };

        for (const auto& c : cases)
        {
            TestDragButton button;
            const juce::Point<float> start (20.0f, 15.0f);
            const auto end = start + juce::Point<float> (static_cast<float> (c.dx), static_cast<float> (c.dy));

            button.press (start);
            button.moveTo (start, end);
            button.release();

            EXPECT_EQ (button.dragStarts, c.drag ? 1 : 0) << c.dx << "," << c.dy;
            EXPECT_EQ (button.plainClicks, c.drag ? 0 : 1) << c.dx << "," << c.dy;
        }
    }

    TEST (WidgetsDragGesture, OneDragPerPressAndTheNextPressStartsClean)
    {
        TestDragButton button;
        const juce::Point<float> start (20.0f, 15.0f);

        button.press (start);
        // Leaves the limit twice, 40 pixels right and 13 down, coming back each time. Only the
        // first excursion may start a drag, and ending on the press point must not turn the
        // release back into a click.
        for (const auto& to : { juce::Point<float> (60.0f, 15.0f), start, juce::Point<float> (20.0f, 28.0f), start })
            button.moveTo (start, to);
        button.release();
        EXPECT_EQ (button.dragStarts, 1);
        EXPECT_EQ (button.plainClicks, 0);

        button.press (start);
        button.release();
        EXPECT_EQ (button.plainClicks, 1);
        EXPECT_EQ (button.dragStarts, 1);
    }

    TEST (WidgetsDragGesture, EmptyCallbacksAreSkipped)
    {
        TestDragButton button;
        button.onPlainClick = nullptr;
        button.onDragStarted = nullptr;
        button.press ({ 10.0f, 10.0f });
        // 20 pixels is past the limit, so the drag start is reached with an empty std::function,
        // which would throw if it were invoked.
        button.moveTo ({ 10.0f, 10.0f }, { 30.0f, 10.0f });
        button.release();
        SUCCEED();
    }

    TEST (WidgetsClickableLabel, EveryPressWithAnyButtonReportsAClick)
    {
        ClickableLabel label;
        int clicks = 0;
        label.onClick = [&clicks]
        { ++clicks; };

        label.mouseDown (test::mouseAt (label, { 3.0f, 3.0f }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)));
        label.mouseDown (test::mouseAt (label, { 3.0f, 3.0f }, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
        // A click count of 2 marks the second press of a double click, which still adds exactly
        // one click.
        label.mouseDown (test::mouseAt (label, { 3.0f, 3.0f }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), std::nullopt, 2));
        EXPECT_EQ (clicks, 3);
    }
} // namespace dsg
