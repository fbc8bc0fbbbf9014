/*
 * Supplies the titles and size limits of two dialog windows and launches a dialog from such a
 * spec.
 */
#include "ui/stylelab/StyleLabWindows.h"

namespace dsg
{
    const StyleLabWindowSpec& styleLabWindowSpec()
    {
        // Built on the first call and kept for the rest of the run, so the returned reference
        // stays valid.
        static const StyleLabWindowSpec spec { "Style Lab [dev]", { 1180, 760 }, { 860, 520 }, { 1540, 1080 } };
        return spec;
    }

    const StyleLabWindowSpec& referenceBrowserWindowSpec()
    {
        static const StyleLabWindowSpec spec { "Style Lab Reference Browser", { 1280, 760 }, { 900, 560 }, { 1660, 1080 } };
        return spec;
    }

    juce::Component::SafePointer<juce::DialogWindow> launchStyleLabWindow (std::unique_ptr<juce::Component> content,
                                                                           const StyleLabWindowSpec& spec,
                                                                           juce::Component* centreAround)
    {
        // The dialog takes its first size from its content, so the size is set before the
        // handover. The content must not be null, and the local pointer is empty after release().
        content->setSize (spec.size.getWidth(), spec.size.getHeight());

        juce::DialogWindow::LaunchOptions options;
        options.dialogTitle = spec.title;
        options.dialogBackgroundColour = juce::Colour (0xff101217);
        options.content.setOwned (content.release());
        options.componentToCentreAround = centreAround;
        options.escapeKeyTriggersCloseButton = true;
        options.useNativeTitleBar = true;
        options.resizable = true;
        options.useBottomRightCornerResizer = false;

        auto* window = options.launchAsync();
        window->setResizeLimits (spec.minimumSize.getWidth(), spec.minimumSize.getHeight(), spec.maximumSize.getWidth(), spec.maximumSize.getHeight());
        return window;
    }
} // namespace dsg
