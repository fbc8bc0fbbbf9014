#pragma once

#include "ui/full/FullEditorLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace dsg
{
    // How the full editor shows the 808 piano roll while an 808 lane is current: hidden, docked under
    // the sound module, split with it, or in a window of its own; and the docked mode to return to
    // from the window (Hide until one was chosen).
    struct Sub808ViewState
    {
        int mode = fulllayout::sub808Hide;
        int lastDockedMode = fulllayout::sub808Hide;

        bool operator== (const Sub808ViewState& other) const noexcept { return mode == other.mode && lastDockedMode == other.lastDockedMode; }
        bool operator!= (const Sub808ViewState& other) const noexcept { return ! (*this == other); }
    };

    namespace sub808view
    {
        // "Dock", "Split", "Detach", and "Hide" for any other value.
        juce::String modeName (int mode);

        // The tooltips of the "808" and "Window" buttons.
        juce::String viewButtonTooltip (int mode);
        juce::String windowButtonTooltip (int mode);

        bool isDocked (int mode) noexcept;

        // Stores the mode, and remembers it as the docked mode when it is Dock or Split.
        Sub808ViewState withMode (Sub808ViewState state, int mode) noexcept;

        // The "808" menu: 1 "Hide", 2 "Dock", 3 "Split", 4 "Detach", the current one ticked.
        juce::PopupMenu buildViewMenu (int currentMode);

        // The menu's answer: 1 Hide, 2 Dock, 3 Split, 4 Detach. A dismissed menu (0 or less) changes nothing.
        Sub808ViewState applyViewMenuResult (Sub808ViewState state, int result) noexcept;

        // The "Window" toggle and Escape: from Detach back to the remembered docked mode, from any other
        // mode to Detach (remembering Dock or Split).
        Sub808ViewState toggleDetach (Sub808ViewState state) noexcept;

        // The detached window's close button: back to the remembered docked mode.
        Sub808ViewState closeWindow (Sub808ViewState state) noexcept;
    } // namespace sub808view
} // namespace dsg
