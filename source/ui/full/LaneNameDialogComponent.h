#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace dsg
{
    // The content of the "Rename Lane" dialog: "Lane name", a text field holding the lane's name, and
    // "Cancel" / "OK". OK or Return commits the typed text and closes the dialog; Cancel or Escape in
    // the field closes it without committing. Paints nothing: the window's background shows through.
    class LaneNameDialogComponent : public juce::Component
    {
    public:
        explicit LaneNameDialogComponent (const juce::String& currentName);
        ~LaneNameDialogComponent() override;

        std::function<void (const juce::String&)> onCommit;

        // Commits the text as typed, then closes with result 1.
        void submit();

        // Ends the modal state of the enclosing dialog window with the result; nothing without one.
        void closeDialog (int result);

        void resized() override;

        juce::Label& getLabel() noexcept { return label; }
        juce::TextEditor& getTextField() noexcept { return textField; }
        juce::TextButton& getCancelButton() noexcept { return cancelButton; }
        juce::TextButton& getOkButton() noexcept { return okButton; }

    private:
        juce::Label label { {}, "Lane name" };
        juce::TextEditor textField;
        juce::TextButton cancelButton { "Cancel" };
        juce::TextButton okButton { "OK" };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LaneNameDialogComponent)
    };
} // namespace dsg
