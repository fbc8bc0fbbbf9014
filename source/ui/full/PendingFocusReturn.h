#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace dsg
{
    // Gives a component the keyboard focus, and gives it again once if its window then hands the focus
    // to another of its components. When a window of ours that had the keys closes, the window system
    // activates the window below a moment later, and the framework then restores whatever had the focus
    // there before, or focuses the window itself: the focus moved on purpose would be lost. A mouse
    // press anywhere, or the focus going to another window, ends the wait, so a click always keeps the
    // focus it gave. [message thread]
    class PendingFocusReturn final : private juce::FocusChangeListener,
                                     private juce::MouseListener
    {
    public:
        PendingFocusReturn() = default;
        ~PendingFocusReturn() override;

        void giveFocusTo (juce::Component& target);
        void cancel();
        bool isWaiting() const noexcept { return waiting; }

    private:
        void globalFocusChanged (juce::Component* focused) override;
        void mouseDown (const juce::MouseEvent&) override;

        juce::Component::SafePointer<juce::Component> target;
        bool waiting = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PendingFocusReturn)
    };
} // namespace dsg
