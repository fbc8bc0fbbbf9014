#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace dsg
{
    // A text button that tells a click from the start of a drag: moving 6 px or more from the press
    // point runs onDragStarted (once per press) and turns the release into no click at all.
    class DragGestureButton : public juce::TextButton
    {
    public:
        static constexpr int dragThresholdPixels = 6;

        explicit DragGestureButton (const juce::String& name);
        ~DragGestureButton() override;

        std::function<void()> onPlainClick;
        std::function<void()> onDragStarted;

        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;

        // True when the pointer moved from `from` to `to` far enough to start a drag.
        static bool isDragDistance (juce::Point<int> from, juce::Point<int> to) noexcept;

    protected:
        using juce::TextButton::clicked;
        void clicked() override;

    private:
        bool dragStarted = false;
        juce::Point<int> pressPosition;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DragGestureButton)
    };
} // namespace dsg
