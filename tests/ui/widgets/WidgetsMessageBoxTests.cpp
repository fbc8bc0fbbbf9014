/*
 * Opens real alert windows through AlertWindowMessageBoxes, ends their modal state in code as a
 * button would, and checks the answer and the closing. Each step is followed by pumping messages,
 * because opening and answering both happen asynchronously.
 */
#include "ui/UiTestSupport.h"
#include "ui/widgets/MessageBoxPort.h"

#include <gtest/gtest.h>

namespace dsg
{
    namespace
    {
        // Returns null both when nothing is modal and when the modal component is not an alert
        // window.
        juce::AlertWindow* openAlertWindow()
        {
            return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        }
    } // namespace

    // The real port opens the framework's alert window without blocking and maps its buttons onto the
    // confirmation's answer.
    TEST (WidgetsMessageBox, ConfirmationAnswersThroughItsCallback)
    {
        test::ignoreXErrors();
        AlertWindowMessageBoxes boxes;

        // Result 1 stands for the confirming button and 0 for cancelling.
        for (const auto& [result, expected] : { std::pair { 1, true }, { 0, false } })
        {
            std::optional<bool> answer;
            boxes.confirm (juce::MessageBoxIconType::WarningIcon, "Delete Lane", "Delete lane 'Kick'?", "OK", "Cancel", nullptr, [&answer] (bool ok)
                           { answer = ok; });

            test::pumpMessages (50);
            auto* window = openAlertWindow();
            ASSERT_NE (window, nullptr);
            EXPECT_EQ (window->getName(), "Delete Lane");
            // The window is open but unanswered, so the callback must not have run yet.
            EXPECT_FALSE (answer.has_value());

            window->exitModalState (result);
            // The callback writes to the local answer, so it has to run before this iteration
            // ends.
            test::pumpMessages (50);
            ASSERT_TRUE (answer.has_value());
            EXPECT_EQ (*answer, expected);
        }
    }

    TEST (WidgetsMessageBox, MessageClosesWithoutAnswer)
    {
        test::ignoreXErrors();
        AlertWindowMessageBoxes boxes;
        boxes.showMessage (juce::MessageBoxIconType::WarningIcon, "Export", "Loop WAV export is not available yet.", nullptr);
        test::pumpMessages (50);

        auto* window = openAlertWindow();
        ASSERT_NE (window, nullptr);
        window->exitModalState (0);
        test::pumpMessages (50);
        EXPECT_EQ (openAlertWindow(), nullptr);
    }
} // namespace dsg
