#pragma once

#include "ui/full/HotkeyController.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace dsg
{
    // The rows of the hotkeys manager: one binding per row, with its name, current binding and the
    // "Rebind..." and "Reset" cells.
    class HotkeysManagerTableModel final : public juce::TableListBoxModel
    {
    public:
        std::function<std::vector<HotkeyController::Binding>()> getBindings;
        std::function<juce::String (const HotkeyController::Binding&)> bindingText;
        std::function<void (const juce::String&)> rebind;
        std::function<void (const juce::String&)> reset;
        std::vector<HotkeyController::Binding> bindings;

        enum ColumnIds
        {
            actionColumn = 1,
            currentColumn = 2,
            rebindColumn = 3,
            resetColumn = 4
        };

        int getNumRows() override { return (int) bindings.size(); }
        void paintRowBackground (juce::Graphics& g, int row, int width, int height, bool selected) override;
        void paintCell (juce::Graphics& g, int row, int column, int width, int height, bool selected) override;
        void cellClicked (int row, int column, const juce::MouseEvent& e) override;

        // The text a cell shows (empty outside the rows).
        juce::String cellText (int row, int column) const;
    };

    // The hotkeys manager window's content: a title, a hint, the table of the 28 bindings and
    // "Restore All Defaults". Works on copies of the bindings it gets through its callbacks.
    class HotkeysManagerComponent final : public juce::Component
    {
    public:
        HotkeysManagerComponent();
        ~HotkeysManagerComponent() override;

        std::function<std::vector<HotkeyController::Binding>()> getBindings;
        std::function<juce::String (const HotkeyController::Binding&)> getBindingText;
        std::function<void (const juce::String&)> onRebind;
        std::function<void (const juce::String&)> onReset;
        std::function<void()> onRestoreAllDefaults;

        void refresh();
        void resized() override;

        juce::TableListBox& getTable() noexcept { return table; }
        HotkeysManagerTableModel& getModel() noexcept { return model; }
        juce::TextButton& getRestoreButton() noexcept { return restoreButton; }

    private:
        juce::Label titleLabel, hintLabel;
        juce::TableListBox table;
        juce::TextButton restoreButton { "Restore All Defaults" };
        HotkeysManagerTableModel model;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HotkeysManagerComponent)
    };

    // The rebind dialog's content: takes the next key press (Escape cancels; Tab and Return are left
    // to the dialog) and hands it to onKeyCaptured.
    class KeyCaptureComponent final : public juce::Component
    {
    public:
        explicit KeyCaptureComponent (juce::String actionName);
        ~KeyCaptureComponent() override;

        std::function<void (const juce::KeyPress&)> onKeyCaptured;

        void visibilityChanged() override;
        void paint (juce::Graphics& g) override;
        bool keyPressed (const juce::KeyPress& key) override;

        juce::DialogWindow* findParentDialogWindow() const;

    private:
        juce::String actionName;

        JUCE_DECLARE_WEAK_REFERENCEABLE (KeyCaptureComponent)
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyCaptureComponent)
    };
} // namespace dsg
