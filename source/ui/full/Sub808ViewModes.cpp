/*
 * Treats the view as a small value: each transition takes a state by copy and returns the changed
 * one, so the caller must store the result. The last docked mode is carried along while the view
 * is hidden or detached.
 */
#include "ui/full/Sub808ViewModes.h"

namespace dsg::sub808view
{
    using namespace fulllayout;

    juce::String modeName (int mode)
    {
        switch (mode)
        {
            case sub808Dock:
                return "Dock";
            case sub808Split:
                return "Split";
            case sub808Detach:
                return "Detach";
            default:
                return "Hide";
        }
    }

    juce::String viewButtonTooltip (int mode) { return "Sub808 view: " + modeName (mode); }

    juce::String windowButtonTooltip (int mode)
    {
        return mode == sub808Detach ? "Restore previous Sub808 inline mode" : "Open Sub808 in a detached window";
    }

    bool isDocked (int mode) noexcept { return mode == sub808Dock || mode == sub808Split; }

    Sub808ViewState withMode (Sub808ViewState state, int mode) noexcept
    {
        state.mode = mode;

        if (isDocked (mode))
            state.lastDockedMode = mode;

        return state;
    }

    juce::PopupMenu buildViewMenu (int currentMode)
    {
        juce::PopupMenu menu;

        // Item ids are mode + 1 because a popup menu answers 0 when dismissed.
        // applyViewMenuResult() must undo the same shift.
        for (int mode = sub808Hide; mode <= sub808Detach; ++mode)
            menu.addItem (mode + 1, modeName (mode), true, mode == currentMode);

        return menu;
    }

    Sub808ViewState applyViewMenuResult (Sub808ViewState state, int result) noexcept
    {
        if (result <= 0)
            return state;

        switch (result)
        {
            case 2:
                return withMode (state, sub808Dock);
            case 3:
                return withMode (state, sub808Split);
            case 4:
                state.mode = sub808Detach;
                return state;
            // Id 1 lands here, and so does an id above 4.
            default:
                state.mode = sub808Hide;
                return state;
        }
    }

    Sub808ViewState toggleDetach (Sub808ViewState state) noexcept
    {
        if (state.mode == sub808Detach)
            return withMode (state, state.lastDockedMode);

        // Covers a state whose mode was set directly: mode Split with lastDockedMode Hide becomes
        // Detach with Split, and the next toggle returns to Split.
        if (isDocked (state.mode))
            state.lastDockedMode = state.mode;

        state.mode = sub808Detach;
        return state;
    }

    Sub808ViewState closeWindow (Sub808ViewState state) noexcept { return withMode (state, state.lastDockedMode); }
} // namespace dsg::sub808view
