#pragma once

#include <juce_graphics/juce_graphics.h>

namespace dsg
{
    // The named colours of the hardware-style panels (sound module, knobs, their look-and-feels).
    namespace palette
    {
        inline const juce::Colour gold { 0xfffcd68f }; // highlights, selected band, thumbs
        inline const juce::Colour amber { 0xffe8b060 }; // main accent, spectrum, selected tab
        inline const juce::Colour copper { 0xffb9763d }; // outlines
        inline const juce::Colour red { 0xffc56656 }; // glitch accent, invalid target
        inline const juce::Colour green { 0xff96bf85 }; // lane-target badge
        inline const juce::Colour muted { 0xff91887c }; // captions, axis labels
        inline const juce::Colour light { 0xffe9e2d6 }; // titles, button text
        inline const juce::Colour coolGrey { 0xffb3b8be }; // secondary lines, disabled band dots
        inline const juce::Colour ink { 0xff0c0b0a }; // darkest fill
        inline const juce::Colour shell { 0xff221d19 }; // card and combo body
        inline const juce::Colour deep { 0xff181512 }; // gradient middle stops
        inline const juce::Colour night { 0xff100e0c }; // background stop
        inline const juce::Colour black { 0xff080808 }; // gradient bottoms
    } // namespace palette

    // Dials show percentages of values stored as 0..1.
    inline float unitFromPercent (double percent) noexcept { return juce::jlimit (0.0f, 1.0f, static_cast<float> (percent / 100.0)); }
    inline double percentFromUnit (float unit) noexcept { return juce::jlimit (0.0, 100.0, static_cast<double> (unit) * 100.0); }
} // namespace dsg
