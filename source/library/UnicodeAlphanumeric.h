#pragma once

#include <juce_core/juce_core.h>

namespace dsg
{
    // Whether a code point is a letter or a digit of any script (Unicode general categories L and N),
    // the same on every machine whatever its locale.
    bool isUnicodeAlphanumeric (juce::juce_wchar c) noexcept;
} // namespace dsg
