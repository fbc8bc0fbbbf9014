/*
 * Shows one designer lane as a row of controls and turns user input into callbacks that carry the
 * lane's id. Data flows in through refreshFromLane, which sets the controls silently, and out
 * through the callbacks, so a refresh cannot trigger another edit. The row keeps no copy of the
 * lane beyond its id and what the controls display. Control positions come from layoutFor, while
 * paint draws the card and the captions at fixed positions that have to match it.
 */
#include "ui/stylelab/StyleLabLaneRowComponent.h"

#include "ui/stylelab/StyleLabDesigner.h"
#include "ui/stylelab/StyleLabStyle.h"
#include "ui/widgets/Fonts.h"

namespace dsg
{
    namespace
    {
        // Combo box ids must not be 0, which means that nothing is selected. The ids paired with
        // the lane names have to differ from this one.
        constexpr int noneId = 1;

        juce::String coreText (bool isCore) { return isCore ? "Core" : "Optional"; }
    } // namespace

    StyleLabLaneRowLayout lane_row::layoutFor (juce::Rectangle<int> rowBounds)
    {
        StyleLabLaneRowLayout layout;
        const auto inner = rowBounds.reduced (12, 10);
        // withTop sets an absolute y and keeps the bottom edge. In a row of height 68 at y 0,
        // inner spans 10 to 58, so the line runs from 28 to 58 and is then cut to 28 px.
        auto line = inner.withTop (28);
        line = line.withHeight (juce::jmin (28, line.getHeight()));

        const auto take = [&line] (int width, int gapAfter)
        { return takeFromLeft (line, width, gapAfter); };

        // Each call continues where the last one ended. With the row at x 0, name starts at 12,
        // group at 206, dependency at 348, priority at 526, core at 688 and the menu ends at 928,
        // so a row needs 940 px to keep its right margin.
        layout.name = take (184, 10);
        layout.group = take (132, 10);
        layout.dependency = take (168, 10);
        layout.priority = take (118, 0);
        layout.priorityValue = take (36, 8);
        layout.core = take (82, 8);
        layout.up = take (46, 4);
        layout.down = take (56, 4);
        layout.menu = take (40, 0);

        // The summary (180 x 16) goes into the caption band, over the core toggle: at the row's own
        // height there is no room for it below the controls line.
        const auto summaryTop = inner.getY() + 1;
        // At the normal height this spans y 11 to 27, just clear of the controls at 28. The
        // intersection trims it in a row too narrow for all 180 px.
        layout.summary = juce::Rectangle<int> (layout.core.getX(), summaryTop, 180, 16).getIntersection (inner);
        return layout;
    }

    StyleLabLaneRowComponent::StyleLabLaneRowComponent()
    {
        styleStyleLabTextField (nameEditor, juce::Colour (0xff1e232c), juce::Colour (0xff364050), std::nullopt);

        groupBox.addItemList (designerLaneGroups(), 1);
        dependencyBox.addItem ("None", noneId);

        prioritySlider.setSliderStyle (juce::Slider::LinearHorizontal);
        prioritySlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        // A step of 1 keeps the priority a whole number from 0 to 100.
        prioritySlider.setRange (0.0, 100.0, 1.0);
        prioritySlider.setColour (juce::Slider::trackColourId, juce::Colour (0xff5a88c6));
        prioritySlider.setColour (juce::Slider::thumbColourId, juce::Colour (0xffdce6f4));

        priorityValueLabel.setJustificationType (juce::Justification::centred);
        priorityValueLabel.setColour (juce::Label::textColourId, juce::Colour (0xffc4ccd6));

        summaryLabel.setJustificationType (juce::Justification::centredLeft);

        for (auto* c : std::initializer_list<juce::Component*> { &nameEditor, &groupBox, &dependencyBox, &prioritySlider, &priorityValueLabel, &coreToggle, &upButton, &downButton, &menuButton, &summaryLabel })
            addAndMakeVisible (c);

        // Return and loss of focus both commit, so the receiver can get the same name more than
        // once, even an unchanged one.
        nameEditor.onReturnKey = [this]
        { commitName(); };
        nameEditor.onFocusLost = [this]
        { commitName(); };
        groupBox.onChange = [this]
        {
            if (onGroupChanged)
                onGroupChanged (laneId, groupBox.getText());
        };
        dependencyBox.onChange = [this]
        {
            // "None" is reported as an empty string, the same form in which refreshFromLane
            // receives a lane without a dependency.
            if (onDependencyChanged)
                onDependencyChanged (laneId, dependencyBox.getSelectedId() == noneId ? juce::String() : dependencyBox.getText());
        };
        prioritySlider.onValueChange = [this]
        {
            // The number label follows the slider even when no callback is set.
            const auto priority = juce::roundToInt (prioritySlider.getValue());
            priorityValueLabel.setText (juce::String (priority), juce::dontSendNotification);

            if (onPriorityChanged)
                onPriorityChanged (laneId, priority);
        };
        coreToggle.onClick = [this]
        {
            // Only the new state is reported. The "Core" or "Optional" text changes with the next
            // refreshFromLane.
            if (onCoreChanged)
                onCoreChanged (laneId, coreToggle.getToggleState());
        };
        upButton.onClick = [this]
        {
            // A step of -1 asks for one place up, 1 for one place down. The row does not move
            // itself.
            if (onMoveRequested)
                onMoveRequested (laneId, -1);
        };
        downButton.onClick = [this]
        {
            if (onMoveRequested)
                onMoveRequested (laneId, 1);
        };
        menuButton.onClick = [this]
        {
            if (onMenuRequested)
                onMenuRequested (laneId, menuButton);
        };
    }

    // Each handler tests its callback before calling it, so after this the controls still work but
    // report nothing, even if the name field loses focus late.
    void StyleLabLaneRowComponent::clearCallbacks()
    {
        onNameChanged = nullptr;
        onGroupChanged = nullptr;
        onDependencyChanged = nullptr;
        onPriorityChanged = nullptr;
        onCoreChanged = nullptr;
        onMoveRequested = nullptr;
        onMenuRequested = nullptr;
    }

    void StyleLabLaneRowComponent::commitName()
    {
        // The trimmed name may be empty. It is passed on as it is, and the receiver has to deal
        // with it.
        if (onNameChanged)
            onNameChanged (laneId, nameEditor.getText().trim());
    }

    void StyleLabLaneRowComponent::refreshFromLane (const StyleLabDesignerLane& lane, const juce::StringArray& allLaneNames, bool canMoveUp, bool canMoveDown)
    {
        // From here on the callbacks speak for this lane, so one row component can be reused for
        // another.
        laneId = lane.id;
        nameEditor.setText (lane.laneName, false);
        groupBox.setText (lane.groupName, juce::dontSendNotification);

        // The choices depend on the other lanes' names and on this lane's own, so the list is
        // rebuilt at each refresh. Clearing it silently keeps onDependencyChanged from firing.
        dependencyBox.clear (juce::dontSendNotification);
        dependencyBox.addItem ("None", noneId);

        for (const auto& [id, name] : designerDependencyChoices (allLaneNames, lane.laneName))
            dependencyBox.addItem (name, id);

        // setText selects the item with that text. A name that is not among the items is still
        // displayed, with no item selected.
        if (lane.dependencyName.isEmpty())
            dependencyBox.setSelectedId (noneId, juce::dontSendNotification);
        else
            dependencyBox.setText (lane.dependencyName, juce::dontSendNotification);

        prioritySlider.setValue (lane.generationPriority, juce::dontSendNotification);
        // Set here as well because the silent setValue above does not run onValueChange, which
        // otherwise updates the label.
        priorityValueLabel.setText (juce::String (lane.generationPriority), juce::dontSendNotification);

        coreToggle.setToggleState (lane.isCore, juce::dontSendNotification);
        coreToggle.setButtonText (coreText (lane.isCore));

        upButton.setEnabled (canMoveUp);
        downButton.setEnabled (canMoveDown);

        summaryLabel.setText (designerLaneSummaryText (lane), juce::dontSendNotification);
        summaryLabel.setColour (juce::Label::textColourId, designerLaneSummaryColour (lane));
        repaint();
    }

    void StyleLabLaneRowComponent::paint (juce::Graphics& g)
    {
        const auto card = getLocalBounds().reduced (1).toFloat();
        constexpr float corner = 8.0f;
        g.setColour (juce::Colour (0xff15191f));
        g.fillRoundedRectangle (card, corner);
        g.setColour (juce::Colour (0xff2c3644));
        g.drawRoundedRectangle (card, corner, 1.0f);

        g.setColour (juce::Colour (0xffb4bcc9));
        g.setFont (makeFont (12.0f, true));

        struct Caption
        {
            const char* text;
            int x, width;
        };

        // These x positions are separate from layoutFor, so a change of column widths there needs
        // one here too. The captions span y 8 to 26, above the controls at 28, and the last ends
        // at x 630, leaving the band from 688 free for the summary.
        for (const auto& caption : { Caption { "Lane", 14, 80 }, Caption { "Group", 214, 80 }, Caption { "Dependency", 366, 96 }, Caption { "Priority", 558, 72 } })
            g.drawText (caption.text, caption.x, 8, caption.width, 18, juce::Justification::centredLeft, false);
    }

    void StyleLabLaneRowComponent::resized()
    {
        const auto layout = lane_row::layoutFor (getLocalBounds());
        nameEditor.setBounds (layout.name);
        groupBox.setBounds (layout.group);
        dependencyBox.setBounds (layout.dependency);
        prioritySlider.setBounds (layout.priority);
        priorityValueLabel.setBounds (layout.priorityValue);
        coreToggle.setBounds (layout.core);
        upButton.setBounds (layout.up);
        downButton.setBounds (layout.down);
        menuButton.setBounds (layout.menu);
        summaryLabel.setBounds (layout.summary);
    }
} // namespace dsg
