#pragma once

#include "model/LaneTrack.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace dsg
{
    // Why an edit of a lane's notes was refused, when the lane's state explains it: a disabled or a
    // locked lane keeps its notes. Empty for a lane that is neither.
    juce::String refusedNoteEditText (const LaneTrack& track, const juce::String& laneName);

    // A short message that appears over the view the user is working in, near where they worked, and
    // goes by itself after a few seconds. It takes no mouse clicks, so the view stays usable.
    class EditNoticeComponent final : public juce::Component,
                                      private juce::Timer
    {
    public:
        static constexpr int shownMs = 3000;
        static constexpr int height = 26;

        EditNoticeComponent();
        ~EditNoticeComponent() override;

        // Shows the text inside `parent`, centred across it and just below `near` (above it when there
        // is no room below), both in the parent's coordinates.
        void show (juce::Component& parent, const juce::String& text, juce::Rectangle<int> near);

        const juce::String& getText() const noexcept { return text; }

        // Where the notice goes for a text of this width inside an area, near a rectangle.
        static juce::Rectangle<int> placeNear (juce::Rectangle<int> area, int textWidth, juce::Rectangle<int> near) noexcept;
        static juce::Font font();

        void paint (juce::Graphics&) override;

    private:
        void timerCallback() override;

        juce::String text;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditNoticeComponent)
    };
} // namespace dsg
