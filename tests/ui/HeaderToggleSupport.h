#pragma once

#include "ui/UiTestSupport.h"
#include "ui/compact/MainHeaderComponent.h"
#include "ui/widgets/CompactControlsLookAndFeel.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace dsg::test
{
    // A tick toggle of an editor's header and what it switches in the processor.
    struct HeaderToggleCase
    {
        juce::ToggleButton& toggle;
        std::function<bool()> isOnInProcessor;
    };

    // Pixels whose colour moved by more than a faint shade between two pictures of one size.
    inline int differingPixels (const juce::Image& a, const juce::Image& b)
    {
        int count = 0;

        for (int y = 0; y < juce::jmin (a.getHeight(), b.getHeight()); ++y)
            for (int x = 0; x < juce::jmin (a.getWidth(), b.getWidth()); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                const auto distance = std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen()) + std::abs (p.getBlue() - q.getBlue());
                count += distance > 48 ? 1 : 0;
            }

        return count;
    }

    // Clicks each toggle on as a user does and checks that the processor follows and that its tick
    // box, painted by the editor, looks clearly different from the box of the toggle off. The header
    // with every toggle on is saved as a snapshot.
    inline void expectHeaderTickTogglesShowTheirState (juce::Component& editor, MainHeaderComponent& header, const std::vector<HeaderToggleCase>& cases, const juce::String& snapshotName)
    {
        const auto clickAndWait = [] (juce::ToggleButton& toggle)
        {
            toggle.triggerClick();
            pumpMessages (30);
        };

        for (const auto& c : cases)
        {
            auto& toggle = c.toggle;
            SCOPED_TRACE (toggle.getButtonText().toStdString());
            ASSERT_TRUE (toggle.isVisible() && toggle.isEnabled());

            if (toggle.getToggleState())
                clickAndWait (toggle);
            ASSERT_FALSE (toggle.getToggleState());
            EXPECT_FALSE (c.isOnInProcessor());

            const auto box = editor.getLocalArea (&toggle, CompactControlsLookAndFeel::tickBoxArea (toggle));
            ASSERT_GE (box.getWidth() * box.getHeight(), 36) << box.toString();
            const auto off = editor.createComponentSnapshot (box, true, 1.0f);

            clickAndWait (toggle);
            ASSERT_TRUE (toggle.getToggleState());
            EXPECT_TRUE (c.isOnInProcessor());

            const auto on = editor.createComponentSnapshot (box, true, 1.0f);
            EXPECT_GT (differingPixels (off, on), box.getWidth() * box.getHeight() / 3) << "the tick box at " << box.toString() << " looks the same off and on";
        }

        renderSnapshot (header, snapshotName);
    }
} // namespace dsg::test
