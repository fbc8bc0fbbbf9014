/*
 * Forwards each press on the label to onClick, at mouse-down and not on release; an unset callback
 * is skipped.
 */
#include "ui/widgets/ClickableLabel.h"

namespace dsg
{
    ClickableLabel::ClickableLabel()
        : juce::Label ({}, {})
    {
    }

    ClickableLabel::~ClickableLabel() = default;

    void ClickableLabel::mouseDown (const juce::MouseEvent&)
    {
        if (onClick)
            onClick();
    }
} // namespace dsg
