#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace dsg
{
    // A label that reports every mouse press on it, with any button; owners that care which button it
    // was read the current modifier keys in their callback.
    class ClickableLabel : public juce::Label
    {
    public:
        ClickableLabel();
        ~ClickableLabel() override;

        std::function<void()> onClick;

        void mouseDown (const juce::MouseEvent&) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClickableLabel)
    };
} // namespace dsg
