#pragma once

#include <juce_graphics/juce_graphics.h>

namespace dsg
{
    // Every font the interface draws with comes from here: the default sans-serif face at a height in
    // logical pixels, plain or bold. JUCE 7 builds a font from a height and style flags, JUCE 8 from
    // FontOptions; keeping the call in one place keeps that difference in one place.
    juce::Font makeFont (float height, bool bold = false);
} // namespace dsg
