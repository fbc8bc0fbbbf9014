#include "ui/full/FullEditor.h"

#include <memory>
#include <optional>

namespace dsg
{
    namespace
    {
        constexpr juce::uint32 dialogBackground = 0xff16191f;
        constexpr int managerWidth = 680, managerHeight = 430;
        constexpr int rebindWidth = 370, rebindHeight = 140;

        // A question opened right after a dialog closed (the key capture dialog) is mapped, but under
        // X11 window managers it can stay blank and take no clicks, so that the dialog beneath it looks
        // frozen. Once the window manager has settled, the question gets a fresh window of its own,
        // in front, which shows.
        constexpr int windowManagerSettleMs = 150;

        void reopenInFrontSoon (juce::Component& question)
        {
            juce::Timer::callAfterDelay (windowManagerSettleMs, [safe = juce::Component::SafePointer<juce::Component> (&question)]
                                         {
                                             if (safe == nullptr || safe->getPeer() == nullptr)
                                                 return;

                                             const auto flags = safe->getPeer()->getStyleFlags();
                                             safe->removeFromDesktop();
                                             safe->addToDesktop (flags);
                                             safe->setVisible (true);
                                             safe->toFront (true); });
        }

        // Runs a rebind that may ask about a conflict; a question it opens is brought back in front.
        void askInFront (const std::function<void()>& rebind)
        {
            const auto dialogsBefore = juce::Component::getNumCurrentlyModalComponents();
            rebind();

            if (juce::Component::getNumCurrentlyModalComponents() > dialogsBefore)
                if (auto* question = juce::Component::getCurrentlyModalComponent (0))
                    reopenInFrontSoon (*question);
        }

        // Launches a dialog with its content at its final size, then sizes and centres the window on
        // the editor: placed from a content without a size, it would open with its top-left corner
        // at the editor's centre.
        juce::DialogWindow* launchCentred (juce::DialogWindow::LaunchOptions& options, juce::Component& editor, int width, int height)
        {
            options.content->setSize (width, height);
            options.componentToCentreAround = &editor;
            auto* window = options.launchAsync();

            if (window != nullptr)
            {
                window->centreAroundComponent (&editor, width, height);
                window->toFront (true);
            }

            return window;
        }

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
        openDialogKeepingKeys ([this]
                               { openHotkeysManager(); });
    }

    void DustGGeneratorAudioProcessorEditor::openHotkeysManager()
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
        options.dialogBackgroundColour = juce::Colour (dialogBackground);
        options.escapeKeyTriggersCloseButton = true;
        options.useNativeTitleBar = true;
        options.resizable = true;
        options.useBottomRightCornerResizer = false;

        if (auto* window = launchCentred (options, *this, managerWidth, managerHeight))
            window->setResizeLimits (520, 320, 960, 760);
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

            // On the desktop, not inside the editor: the manager window stands over the editor and
            // would hide a menu drawn inside it.
            menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({ juce::Desktop::getMousePosition(), juce::Desktop::getMousePosition().translated (1, 1) }),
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
                                        askInFront ([editor, &actionId, modifier, &onDone]
                                                    { editor->hotkeys.rebindMouseModifier (actionId, modifier, editor->messageBoxes, editor, onDone); });
                                    else if (onDone)
                                        onDone();
                                });
            return;
        }

        // The captured key is bound once the dialog has gone: a conflict question opened while the
        // dialog still stands ends up behind the windows the window manager raises when the dialog
        // closes, and the manager beneath it then ignores every click.
        auto captured = std::make_shared<std::optional<juce::KeyPress>>();
        auto capture = std::make_unique<KeyCaptureComponent> (binding->displayName);
        capture->onKeyCaptured = [captured] (const juce::KeyPress& press)
        { *captured = press; };

        juce::DialogWindow::LaunchOptions options;
        options.dialogTitle = "Rebind: " + binding->displayName;
        options.content.setOwned (capture.release());
        options.dialogBackgroundColour = juce::Colour (dialogBackground);
        options.escapeKeyTriggersCloseButton = false;
        options.useNativeTitleBar = true;
        options.resizable = false;

        // Runs when the dialog's modal state ends, just before the dialog is deleted; the binding (and
        // its conflict question) waits for the next message, when the dialog is gone.
        const auto bindAfterTheDialog = [weak, actionId, onDone, captured] (int)
        {
            if (! captured->has_value())
                return;

            juce::MessageManager::callAsync ([weak, actionId, onDone, press = **captured]
                                             {
                                                 if (auto* editor = weak.get())
                                                     askInFront ([editor, &actionId, &press, &onDone]
                                                                 { editor->hotkeys.rebindKey (actionId, press, editor->messageBoxes, editor, onDone); }); });
        };

        if (auto* window = launchCentred (options, *this, rebindWidth, rebindHeight))
            juce::ModalComponentManager::getInstance()->attachCallback (window, juce::ModalCallbackFunction::create (bindAfterTheDialog));
    }
} // namespace dsg
