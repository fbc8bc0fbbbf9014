/*
 * Stands in for real message boxes in UI tests, so a test can read what was asked and choose the
 * reply. Plain messages go into one list only, while a confirmation adds its texts there and its
 * callback to a second list. Answering shortens only the second list, so indexes in the two need
 * not match.
 */
#pragma once

#include "ui/widgets/MessageBoxPort.h"

#include <vector>

namespace dsg::test
{
    // A message-box port that shows nothing: it records every box and leaves confirmations pending
    // until the test answers them.
    class RecordingMessageBoxes : public MessageBoxPort
    {
    public:
        struct Box
        {
            juce::MessageBoxIconType icon;
            juce::String title, message, okText, cancelText;
            bool isConfirmation = false;
        };

        void showMessage (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message, juce::Component*) override
        {
            boxes.push_back ({ icon, title, message, "OK", {}, false });
        }

        void confirm (juce::MessageBoxIconType icon,
                      const juce::String& title,
                      const juce::String& message,
                      const juce::String& okText,
                      const juce::String& cancelText,
                      juce::Component*,
                      std::function<void (bool)> answer) override
        {
            boxes.push_back ({ icon, title, message, okText, cancelText, true });
            pendingAnswers.push_back (std::move (answer));
        }

        // Answers the oldest open confirmation.
        void answer (bool confirmed)
        {
            if (pendingAnswers.empty())
                return;

            // The callback leaves the list before it runs, so it can open another confirmation
            // without disturbing this one.
            auto callback = std::move (pendingAnswers.front());
            pendingAnswers.erase (pendingAnswers.begin());

            // Calling an empty std::function would throw.
            if (callback)
                callback (confirmed);
        }

        std::vector<Box> boxes;
        std::vector<std::function<void (bool)>> pendingAnswers;
    };
} // namespace dsg::test
