#include "ui/full/FullEditor.h"

namespace dsg
{
    namespace
    {
        constexpr juce::uint32 dialogBackground = 0xff16191f;

        enum RebindMenuIds
        {
            rebindShiftId = 101,
            rebindCtrlId = 102,
            rebindAltId = 103,
            resetToDefaultId = 199
        };
    } // namespace

    void DustGGeneratorAudioProcessorEditor::showHotkeysManager()
    {
        auto manager = std::make_unique<HotkeysManagerComponent>();
        juce::Component::SafePointer<HotkeysManagerComponent> safeManager (manager.get());

        manager->getBindings = [this]
        { return hotkeys.getBindings(); };
        manager->getBindingText = [] (const HotkeyController::Binding& binding)
        { return HotkeyController::bindingText (binding); };
        manager->onRebind = [this, safeManager] (const juce::String& id)
        {
            showRebindPopup (id, [safeManager]
                             {
                                 if (auto* m = safeManager.getComponent())
                                     m->refresh(); });
        };
        manager->onReset = [this] (const juce::String& id)
        { hotkeys.resetBindingToDefault (id); };
        manager->onRestoreAllDefaults = [this]
        { hotkeys.restoreAllHotkeyDefaults(); };
        manager->refresh();

        juce::DialogWindow::LaunchOptions options;
        options.dialogTitle = "Hotkeys Manager";
        options.content.setOwned (manager.release());
        options.componentToCentreAround = this;
        options.dialogBackgroundColour = juce::Colour (dialogBackground);
        options.escapeKeyTriggersCloseButton = true;
        options.useNativeTitleBar = true;
        options.resizable = true;
        options.useBottomRightCornerResizer = false;

        if (auto* window = options.launchAsync())
        {
            window->setResizeLimits (520, 320, 960, 760);
            window->setSize (680, 430);
        }
    }

    void DustGGeneratorAudioProcessorEditor::showRebindPopup (const juce::String& actionId, std::function<void()> onDone)
    {
        const auto* binding = hotkeys.findBinding (actionId);

        if (binding == nullptr)
            return;

        juce::WeakReference<DustGGeneratorAudioProcessorEditor> weak (this);

        if (binding->isMouseBinding)
        {
            juce::PopupMenu menu;
            menu.addItem (rebindShiftId, "Rebind: Shift + mouse");
            menu.addItem (rebindCtrlId, "Rebind: Ctrl + mouse");
            menu.addItem (rebindAltId, "Rebind: Alt + mouse");
            menu.addSeparator();
            menu.addItem (resetToDefaultId, "Reset to default");

            menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({ juce::Desktop::getMousePosition(), juce::Desktop::getMousePosition().translated (1, 1) }).withParentComponent (this),
                                [weak, actionId, onDone] (int result)
                                {
                                    auto* editor = weak.get();

                                    if (editor == nullptr || result <= 0)
                                        return;

                                    if (result == resetToDefaultId)
                                    {
                                        editor->hotkeys.resetBindingToDefault (actionId);
                                        if (onDone)
                                            onDone();
                                        return;
                                    }

                                    const auto modifier = result == rebindShiftId ? 1 : result == rebindCtrlId ? 2
                                                                                    : result == rebindAltId    ? 4
                                                                                                               : 0;

                                    if (modifier != 0)
                                        editor->hotkeys.rebindMouseModifier (actionId, modifier, editor->messageBoxes, editor, onDone);
                                    else if (onDone)
                                        onDone();
                                });
            return;
        }

        auto capture = std::make_unique<KeyCaptureComponent> (binding->displayName);
        capture->onKeyCaptured = [weak, actionId, onDone] (const juce::KeyPress& press)
        {
            if (auto* editor = weak.get())
                editor->hotkeys.rebindKey (actionId, press, editor->messageBoxes, editor, onDone);
        };

        juce::DialogWindow::LaunchOptions options;
        options.dialogTitle = "Rebind: " + binding->displayName;
        options.content.setOwned (capture.release());
        options.componentToCentreAround = this;
        options.dialogBackgroundColour = juce::Colour (dialogBackground);
        options.escapeKeyTriggersCloseButton = false;
        options.useNativeTitleBar = true;
        options.resizable = false;

        if (auto* window = options.launchAsync())
            window->setSize (370, 140);
    }
} // namespace dsg
