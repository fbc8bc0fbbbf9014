#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The Style Lab's secondary windows: dialog windows that own their content, launched without
// blocking the caller and deleted with their content when they close.
namespace dsg
{
    struct StyleLabWindowSpec
    {
        juce::String title;
        juce::Rectangle<int> size, minimumSize, maximumSize; // only the widths and heights are used
    };

    // "Style Lab [dev]", holding the Style Lab panel.
    const StyleLabWindowSpec& styleLabWindowSpec();

    // "Style Lab Reference Browser", holding a reference browser.
    const StyleLabWindowSpec& referenceBrowserWindowSpec();

    // Opens a resizable window with a native title bar and background 0xff101217, closed by Escape and
    // centred around the given component, and returns at once. The window is gone when the pointer
    // reads null.
    juce::Component::SafePointer<juce::DialogWindow> launchStyleLabWindow (std::unique_ptr<juce::Component> content,
                                                                           const StyleLabWindowSpec& spec,
                                                                           juce::Component* centreAround);
} // namespace dsg
