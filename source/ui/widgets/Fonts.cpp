/*
 * Turns a height and a bold flag into a font.
 */
#include "ui/widgets/Fonts.h"

namespace dsg
{
    juce::Font makeFont (float height, bool bold)
    {
        return juce::Font (height, bold ? juce::Font::bold : juce::Font::plain);
    }
} // namespace dsg
