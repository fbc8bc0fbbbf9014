#pragma once

#include "library/StyleLabState.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace dsg
{
    // Where a designer row places its controls, in the row's own coordinates.
    struct StyleLabLaneRowLayout
    {
        juce::Rectangle<int> name, group, dependency, priority, priorityValue, core, up, down, menu, summary;
    };

    namespace lane_row
    {
        constexpr int height = 68;
        constexpr int pitch = 74; // rows are stacked this far apart

        // The controls on one line under the caption band; the summary sits in the caption band above
        // the core toggle and the buttons, where no caption is drawn.
        StyleLabLaneRowLayout layoutFor (juce::Rectangle<int> rowBounds);
    } // namespace lane_row

    // One lane of the lane layout designer. It shows a lane and reports every change through callbacks
    // carrying the lane's id; the panel edits its state and refreshes the rows.
    class StyleLabLaneRowComponent : public juce::Component
    {
    public:
        StyleLabLaneRowComponent();

        std::function<void (const juce::String& laneId, const juce::String& name)> onNameChanged;
        std::function<void (const juce::String& laneId, const juce::String& group)> onGroupChanged;
        std::function<void (const juce::String& laneId, const juce::String& dependency)> onDependencyChanged;
        std::function<void (const juce::String& laneId, int priority)> onPriorityChanged;
        std::function<void (const juce::String& laneId, bool isCore)> onCoreChanged;
        std::function<void (const juce::String& laneId, int step)> onMoveRequested;
        std::function<void (const juce::String& laneId, juce::Component& target)> onMenuRequested;

        // Shows the lane without sending any change notification.
        void refreshFromLane (const StyleLabDesignerLane& lane, const juce::StringArray& allLaneNames, bool canMoveUp, bool canMoveDown);

        const juce::String& getLaneId() const noexcept { return laneId; }

        void clearCallbacks();

        void paint (juce::Graphics&) override;
        void resized() override;

        //==============================================================================
        juce::TextEditor nameEditor;
        juce::ComboBox groupBox, dependencyBox;
        juce::Slider prioritySlider;
        juce::Label priorityValueLabel;
        juce::ToggleButton coreToggle;
        juce::TextButton upButton { "Up" };
        juce::TextButton downButton { "Down" };
        juce::TextButton menuButton { "..." };
        juce::Label summaryLabel;

    private:
        void commitName();

        juce::String laneId;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StyleLabLaneRowComponent)
    };
} // namespace dsg
