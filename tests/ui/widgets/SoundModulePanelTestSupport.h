/*
 * The fixture owns one panel and hooks its callbacks, so that edits, target picks and gesture
 * starts and ends land in vectors and counters a test can read back. The control helpers notify
 * synchronously, so the panel has already reacted when they return. The pointer helpers take panel
 * coordinates, which dotInPanel and contentToPanel work out from the current layout.
 */
#pragma once

#include "ui/UiTestSupport.h"
#include "ui/widgets/SoundModuleComponent.h"

#include <gtest/gtest.h>

namespace dsg::test
{
    // A sound module panel with recorded callbacks and helpers that act on its controls the way a
    // user does.
    struct SoundModulePanelFixture : ::testing::Test
    {
        SoundModuleComponent panel;
        // Each entry holds its own copy of the reported layer, so it keeps the values of that
        // moment even when the panel's layer moves on.
        std::vector<std::pair<SoundTargetDescriptor, SoundLayerState>> edits;
        std::vector<SoundTargetDescriptor> picks;
        int gestureBegins = 0;
        int gestureEnds = 0;

        SoundModulePanelFixture()
        {
            // Positions come from the layout, so the panel needs a real size before a helper asks
            // for one.
            panel.setSize (900, 700);
            panel.setVisible (true);
            panel.onLayerEdited = [this] (const SoundTargetDescriptor& target, const SoundLayerState& layer)
            { edits.emplace_back (target, layer); };
            panel.onTargetChanged = [this] (const SoundTargetDescriptor& target)
            { picks.push_back (target); };
            panel.onEditGestureBegin = [this]
            { ++gestureBegins; };
            panel.onEditGestureEnd = [this]
            { ++gestureEnds; };
        }

        static SoundTargetDescriptor snareLane() { return SoundTargetDescriptor::forLane ("registry:Snare", 2); }
        static SoundTargetDescriptor kickLane() { return SoundTargetDescriptor::forLane ("registry:Kick", 4); }

        static std::vector<SoundTargetOption> threeOptions()
        {
            return { { "All Tracks (Global)", {} }, { "Snare", snareLane() }, { "Kick", kickLane() } };
        }

        double dial (sound_layout::Dial d) { return panel.getDial (d).getValue(); }
        // A JUCE slider notifies only when its value changes: moving a dial to where it already
        // stands records no edit.
        void moveDial (sound_layout::Dial d, double value) { panel.getDial (d).setValue (value, juce::sendNotificationSync); }
        void select (sound_layout::Slot combo, int id) { panel.getCombo (combo).setSelectedId (id, juce::sendNotificationSync); }
        void clickOn (sound_layout::Slot button) { click (panel.getButton (button)); }
        bool isOn (sound_layout::Slot button) { return panel.getButton (button).getToggleState(); }
        juce::String text (sound_layout::Slot label) { return panel.getLabel (label).getText(); }
        // Needs at least one recorded edit, because back() on an empty vector is undefined.
        const SoundLayerState& lastEdit() const { return edits.back().second; }

        // Where band b's dot is drawn, in panel coordinates.
        juce::Point<int> dotInPanel (int band)
        {
            // The dot is computed in content coordinates from the edited layer, then carried to
            // the panel as a 1 by 1 rectangle. It moves with the band's values and the layout, so
            // ask again after either changes.
            const auto& layout = panel.getLayout();
            const auto plot = eq_display::plotArea (layout.eqDisplayArea);
            const eq_display::EqResponse response (panel.getEditedLayer().eq);
            const auto dot = eq_display::bandDotPosition (panel.getEditedLayer().eq, response, plot, band).roundToInt();
            return layout.contentAreaToPanel ({ dot.x, dot.y, 1, 1 }).getPosition();
        }

        juce::Point<int> contentToPanel (juce::Point<int> content) { return panel.getLayout().contentAreaToPanel ({ content.x, content.y, 1, 1 }).getPosition(); }

        void pressAt (juce::Point<int> at) { panel.mouseDown (mouseAt (panel, at.toFloat())); }
        void dragTo (juce::Point<int> at) { panel.mouseDrag (mouseAt (panel, at.toFloat())); }
        void releaseAt (juce::Point<int> at) { panel.mouseUp (mouseAt (panel, at.toFloat())); }
        void moveOver (juce::Point<int> at) { panel.mouseMove (hoverAt (panel, at.x, at.y)); }
    };
} // namespace dsg::test
