/*
 * Shows message boxes and yes/no questions through JUCE's asynchronous alert windows. Both calls
 * only start a box and return, so code after them runs while the box is still open. The outcome of
 * a question reaches the caller later, through the callback that was moved into the window's
 * completion handler.
 */
#include "ui/widgets/MessageBoxPort.h"

namespace dsg
{
    void AlertWindowMessageBoxes::showMessage (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message, juce::Component* associatedComponent)
    {
        // A single button leaves no choice to report, so the completion callback ignores its
        // result.
        juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                          .withIconType (icon)
                                          .withTitle (title)
                                          .withMessage (message)
                                          .withButton ("OK")
                                          .withAssociatedComponent (associatedComponent),
                                      [] (int) {});
    }

    void AlertWindowMessageBoxes::confirm (juce::MessageBoxIconType icon,
                                           const juce::String& title,
                                           const juce::String& message,
                                           const juce::String& okText,
                                           const juce::String& cancelText,
                                           juce::Component* associatedComponent,
                                           std::function<void (bool confirmed)> answer)
    {
        // With two buttons the framework returns 1 for the first and 0 for the second (or Escape).
        juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                          .withIconType (icon)
                                          .withTitle (title)
                                          .withMessage (message)
                                          .withButton (okText)
                                          .withButton (cancelText)
                                          .withAssociatedComponent (associatedComponent),
                                      [answer = std::move (answer)] (int result)
                                      {
                                          // Calling an empty std::function would throw, so a
                                          // caller may pass none. Cancelling is reported too:
                                          // result 0 becomes answer (false), so the callback can
                                          // clean up in both cases.
                                          if (answer)
                                              answer (result == 1);
                                      });
    }
} // namespace dsg
