/*
 * Grabs the focus at once, then stays registered with the desktop until a focus change or a mouse
 * press settles whether to grab again. Each way out of the wait runs through cancel(), so the two
 * listeners and the waiting flag change together and a new giveFocusTo() replaces an unfinished
 * one.
 */
#include "ui/full/PendingFocusReturn.h"

namespace dsg
{
    PendingFocusReturn::~PendingFocusReturn() { cancel(); }

    void PendingFocusReturn::giveFocusTo (juce::Component& newTarget)
    {
        cancel();
        target = &newTarget;
        newTarget.grabKeyboardFocus();

        auto& desktop = juce::Desktop::getInstance();
        desktop.addFocusChangeListener (this);
        desktop.addGlobalMouseListener (this);
        waiting = true;
    }

    void PendingFocusReturn::cancel()
    {
        if (! waiting)
            return;

        auto& desktop = juce::Desktop::getInstance();
        desktop.removeFocusChangeListener (this);
        desktop.removeGlobalMouseListener (this);
        waiting = false;
        target = nullptr;
    }

    void PendingFocusReturn::globalFocusChanged (juce::Component* focused)
    {
        auto* wanted = target.getComponent();

        if (wanted == nullptr || ! wanted->isShowing())
        {
            cancel();
            return;
        }

        // No focus (the window is between owners) or the target's own: the window system has not
        // spoken yet.
        if (focused == nullptr || focused == wanted || wanted->isParentOf (focused))
            return;

        const auto sameWindow = focused->getTopLevelComponent() == wanted->getTopLevelComponent();
        // cancel() clears target, so the grab below uses the pointer read earlier. Unregistering
        // first keeps that second grab from starting another round.
        cancel();

        if (sameWindow)
            wanted->grabKeyboardFocus();
    }

    void PendingFocusReturn::mouseDown (const juce::MouseEvent&) { cancel(); }
} // namespace dsg
