#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace dsg
{
    // Message boxes and confirmations, behind a port so that components can be tested without a
    // desktop (tests give them a recording fake). Both calls return at once; a confirmation answers
    // later through its callback, which must itself check that whatever it touches still exists.
    class MessageBoxPort
    {
    public:
        virtual ~MessageBoxPort() = default;

        // A message with one "OK" button.
        virtual void showMessage (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message, juce::Component* associatedComponent) = 0;

        // A question with two buttons; answer (true) when the first (OK) button was pressed.
        virtual void confirm (juce::MessageBoxIconType icon,
                              const juce::String& title,
                              const juce::String& message,
                              const juce::String& okText,
                              const juce::String& cancelText,
                              juce::Component* associatedComponent,
                              std::function<void (bool confirmed)> answer) = 0;
    };

    // The real boxes: the framework's asynchronous alert windows.
    class AlertWindowMessageBoxes final : public MessageBoxPort
    {
    public:
        void showMessage (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message, juce::Component* associatedComponent) override;

        void confirm (juce::MessageBoxIconType icon,
                      const juce::String& title,
                      const juce::String& message,
                      const juce::String& okText,
                      const juce::String& cancelText,
                      juce::Component* associatedComponent,
                      std::function<void (bool confirmed)> answer) override;
    };
} // namespace dsg
