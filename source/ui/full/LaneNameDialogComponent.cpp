/*
 * Edits one line of text and sends its keys and buttons through two methods: Return and OK reach
 * submit(), while Escape in the field and Cancel go straight to closeDialog() with 0. The text
 * leaves unchecked, so cleaning or refusing it is up to the onCommit receiver, and the dialog
 * closes either way.
 */
#include "ui/full/LaneNameDialogComponent.h"

namespace dsg
{
    LaneNameDialogComponent::LaneNameDialogComponent (const juce::String& currentName)
    {
        textField.setText (currentName, false);
        // Typing at once replaces the old name.
        textField.setSelectAllWhenFocused (true);

        textField.onReturnKey = [this]
        { submit(); };
        textField.onEscapeKey = [this]
        { closeDialog (0); };
        okButton.onClick = [this]
        { submit(); };
        cancelButton.onClick = [this]
        { closeDialog (0); };

        for (auto* child : std::initializer_list<juce::Component*> { &label, &textField, &cancelButton, &okButton })
            addAndMakeVisible (child);

        // Comes after the children are added, as the size change triggers resized().
        setSize (360, 120);
    }

    LaneNameDialogComponent::~LaneNameDialogComponent() = default;

    void LaneNameDialogComponent::submit()
    {
        if (onCommit)
            onCommit (textField.getText());

        closeDialog (1);
    }

    void LaneNameDialogComponent::closeDialog (int result)
    {
        if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
            window->exitModalState (result);
    }

    void LaneNameDialogComponent::resized()
    {
        auto area = getLocalBounds().reduced (14);

        label.setBounds (area.removeFromTop (20));
        area.removeFromTop (6);
        textField.setBounds (area.removeFromTop (28));
        area.removeFromTop (12);

        auto row = area.removeFromBottom (30);
        // Taken from the right, so OK sits outermost and Cancel 8 px to its left.
        okButton.setBounds (row.removeFromRight (86));
        row.removeFromRight (8);
        cancelButton.setBounds (row.removeFromRight (86));
    }
} // namespace dsg
