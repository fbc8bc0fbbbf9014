/*
 * Builds the full pattern editor, wiring its child components to the processor's parameters, the
 * command controllers and each other. The constructor creates and connects the children before its
 * first setSize, because that runs resized(). From then on resized() gathers the view state, has
 * computeFullEditorLayout turn it into rectangles, applies them and keeps the scale and offset
 * that painting and pointer handling use to convert between design and editor coordinates.
 * Splitter drags change the layout and go back through resized(), and the end of a drag saves it.
 */
#include "ui/full/FullEditor.h"

#include "generation/SubstyleCatalogue.h"
#include "processor/ParameterIds.h"
#include "ui/widgets/Fonts.h"

namespace dsg
{
    // Static, so the editors of one process share it and a reopened editor still knows the size to
    // go back to. resized() records the window's bounds here while the window is not maximised.
    juce::Rectangle<int> DustGGeneratorAudioProcessorEditor::restoreWindowBounds;

    namespace
    {
        // Buttons with the same group id under one parent switch each other off, so one tool
        // button is lit at a time.
        constexpr int toolRadioGroup = 22007;

        void styleButton (juce::Button& button, juce::uint32 colour)
        {
            button.setColour (juce::TextButton::buttonColourId, juce::Colour (colour));
            button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffd6944f));
            button.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffe6e0d6));
            button.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff12100e));
        }

        // An empty rectangle is how a part without a place in the current layout shows up here;
        // such parts are hidden and not painted.
        bool hasArea (juce::Rectangle<int> r) noexcept { return r.getWidth() > 0 && r.getHeight() > 0; }
    } // namespace

    //==============================================================================
    SplitterHandleComponent::SplitterHandleComponent (juce::MouseCursor resizeCursor)
    {
        setMouseCursor (resizeCursor);
        // The handle takes clicks itself but lets none through to children.
        setInterceptsMouseClicks (true, false);
    }

    void SplitterHandleComponent::mouseDown (const juce::MouseEvent& e)
    {
        if (onMouseDown)
            onMouseDown (e);
    }

    void SplitterHandleComponent::mouseDrag (const juce::MouseEvent& e)
    {
        if (onMouseDrag)
            onMouseDrag (e);
    }

    void SplitterHandleComponent::mouseUp (const juce::MouseEvent& e)
    {
        if (onMouseUp)
            onMouseUp (e);
    }

    void ScrollLinkedViewport::visibleAreaChanged (const juce::Rectangle<int>& newVisibleArea)
    {
        if (onVisibleAreaChanged)
            onVisibleAreaChanged (newVisibleArea);
    }

    // Offers scrolling keys to the hook before the viewport uses them. Keys the viewport does not
    // scroll with skip the hook here and climb on to the parents, so the hook's owner does not see
    // them twice.
    bool KeysFirstViewport::keyPressed (const juce::KeyPress& key)
    {
        if (respondsToKey (key) && onScrollKey != nullptr && onScrollKey (key))
            return true;

        return juce::Viewport::keyPressed (key);
    }

    DetachedSub808Window::DetachedSub808Window()
        : juce::DocumentWindow ("Sub808 Piano Roll", juce::Colour (0xff12161c), juce::DocumentWindow::allButtons, true)
    {
        setUsingNativeTitleBar (true);
        setResizable (true, true);
    }

    DetachedSub808Window::~DetachedSub808Window()
    {
        // The hook goes first, so nothing that happens while the content is removed can call back
        // into the owner.
        onClose = nullptr;
        clearContentComponent();
    }

    // The window does not close itself; whoever set onClose decides what happens to it and to its
    // content.
    void DetachedSub808Window::closeButtonPressed()
    {
        if (onClose)
            onClose();
    }

    //==============================================================================
    DustGGeneratorAudioProcessorEditor::DustGGeneratorAudioProcessorEditor (DustgrooveGeneratorAudioProcessor& p)
        : juce::AudioProcessorEditor (p)
        , processor (p)
        , commandController (p, EditorPorts::system())
        , history ([this]
                   { return takeSnapshot(); },
                   [this] (const PatternProject& snapshot)
                   { return restoreSnapshot (snapshot); })
    {
        soundModuleController.bind();
        commandController.setOwnerComponent (this);

        setWantsKeyboardFocus (true);
        setMouseClickGrabsKeyboardFocus (true);
        gridEditor.setWantsKeyboardFocus (true);
        gridEditor.setMouseClickGrabsKeyboardFocus (true);
        sub808Roll.setWantsKeyboardFocus (true);
        sub808Roll.setMouseClickGrabsKeyboardFocus (true);
        // Keys that a focused child leaves unused climb through its parents to this listener. The
        // destructor removes it again.
        addKeyListener (this);

        buildChildren();
        wireSoundModule();
        buildSplitters();

        // The false means the viewport does not own the grid, which is a member of the editor and
        // must not be deleted twice. The list and the roll below are handed over the same way.
        gridViewport.setViewedComponent (&gridEditor, false);
        gridViewport.setScrollBarsShown (true, false);
        gridViewport.setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::never);

        // The list sits beside the grid row for row, so the two scroll together: the wheel over
        // either, or the grid's scroll bar, moves both.
        laneListViewport.setViewedComponent (&laneList, false);
        // Both bars are hidden, but the third argument still allows vertical scrolling by wheel
        // without a bar.
        laneListViewport.setScrollBarsShown (false, false, true, false);
        laneListViewport.setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::never);
        gridViewport.onVisibleAreaChanged = [this] (const juce::Rectangle<int>& area)
        {
            // Comparing first ends the echo between the two viewports. When the grid scrolls to y
            // = 120, the list is moved to 120, its own callback finds the grid already there and
            // stops.
            if (laneListViewport.getViewPositionY() != area.getY())
                laneListViewport.setViewPosition (0, area.getY());
        };
        laneListViewport.onVisibleAreaChanged = [this] (const juce::Rectangle<int>& area)
        {
            // The list has no horizontal position to share, so the grid keeps its own x.
            if (gridViewport.getViewPositionY() != area.getY())
                gridViewport.setViewPosition (gridViewport.getViewPositionX(), area.getY());
        };
        sub808Viewport.setViewedComponent (&sub808Roll, false);
        sub808Viewport.setScrollBarsShown (true, true);
        sub808Viewport.setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::never);
        sub808Viewport.setVisible (false);

        // The roll sits inside the viewport, so its keys meet the viewport's scrolling before they reach
        // the editor (or, detached, the window's listener): the dispatch gets the arrows first.
        sub808Viewport.onScrollKey = [this] (const juce::KeyPress& key)
        { return keyPressed (key, &sub808Viewport); };

        wireRoll();
        attachParameters();
        wireTrackList();

        // The processor holds the hat density and its lock, so a newly opened editor takes both
        // from there and passes them to the list.
        hatAccentDensity = processor.getHatAccentDensity();
        hatAccentDensityLocked = processor.isHatAccentDensityLocked();
        laneList.setHatFxDensity (hatAccentDensity, hatAccentDensityLocked);

        // The stored layout must be loaded before the next two calls, which read the header mode
        // and the left panel width from it.
        loadLayoutProperties();
        header.setHeaderControlsMode ((MainHeaderComponent::HeaderControlsMode) layout.headerControlsMode);
        laneList.setRowDisplayMode (laneListDisplayModeForWidth (layout.leftPanelWidth));

        buildToolRow();
        buildEditorButtons();
        sub808Roll.onToolChanged = [this] (GridEditorComponent::EditorTool tool)
        { setActiveTool ((int) tool); };

        // The grid starts with the pencil, and tool 0 is the first button in the row, so the lit
        // button agrees with the grid's tool.
        gridEditor.setTool (GridEditorComponent::EditorTool::Pencil);
        updateToolButtons (0);

        // The actions are built before the stored bindings are loaded on top of them. The change
        // hook is set after loading, so the load cannot write the bindings back, and
        // applyInteractionBindings() is therefore called by hand once.
        hotkeys.buildHotkeyActions();
        hotkeys.loadHotkeyBindings (processor.parameters.state);
        hotkeys.onBindingsChanged = [this]
        {
            saveHotkeyBindings();
            applyInteractionBindings();
        };
        applyInteractionBindings();
        updateSub808View();

        wireHeader();
        wireGrid();

        setResizable (true, true);
        setResizeLimits (760, 440, 2200, 1400);
        // This runs resized() at once, which uses both splitters without a null check, so
        // buildSplitters() and the layout loading must come earlier.
        setSize (1280, 760);
        header.setMaximiseButtonVisible (true);

        // Put off until the message loop runs again, because the editor has no window around it
        // while it is being constructed. The weak reference covers an editor that is deleted
        // before the message arrives.
        juce::MessageManager::callAsync ([weak = juce::WeakReference<DustGGeneratorAudioProcessorEditor> (this)]
                                         {
                                             if (auto* editor = weak.get())
                                                 editor->maximiseToPrimaryDisplay(); });

        refreshFromProject (true);
        // The recorded rate and the interval must agree: 1000 ms / 200 ms = 5 calls a second.
        timerState.timerRateHz = 5;
        startTimer (200);
    }

    DustGGeneratorAudioProcessorEditor::~DustGGeneratorAudioProcessorEditor()
    {
        // The flag is set before anything is taken down, and the timer and the pending update are
        // stopped next, so neither runs on a half-dismantled editor.
        shuttingDown = true;
        stopTimer();
        cancelPendingUpdate();

        // Close the dialogs and menus this editor opened, so that none of their callbacks outlives it.
        for (auto open = juce::Component::getNumCurrentlyModalComponents(); open > 0; --open)
        {
            // Index 0 is the most recently opened modal component, so the last index is the
            // oldest. The count is read again each time because closing one lowers it, while the
            // loop itself is bounded by the count at the start and ends even if a component
            // refuses to go.
            const auto oldest = juce::Component::getNumCurrentlyModalComponents() - 1;

            if (auto* modal = juce::Component::getCurrentlyModalComponent (oldest))
                modal->exitModalState (0);
        }
        juce::PopupMenu::dismissAllActiveMenus();

        // The detached state ends while the window still exists; the window itself is destroyed
        // further down.
        setSub808Detached (false);
        removeKeyListener (this);
        masterReference.clear();

        // Attachments listen to both a control and a parameter, so they have to go while both are
        // alive. Dropping them here makes that independent of the order in which the members are
        // destroyed.
        substyleAttachment.reset();
        comboAttachments.clear();
        buttonAttachments.clear();
        sliderAttachments.clear();
        verticalSplitter.reset();
        horizontalSplitter.reset();
        detachedSub808Window.reset();
    }

    //==============================================================================
    void DustGGeneratorAudioProcessorEditor::buildChildren()
    {
        addAndMakeVisible (header);
        addAndMakeVisible (laneArea);
        // The list, the grid and the vertical splitter are children of laneArea, so their bounds
        // are relative to it and they are moved, scaled and hidden with it.
        laneArea.addAndMakeVisible (laneListViewport);
        laneArea.addAndMakeVisible (gridViewport);

        for (auto* child : std::initializer_list<juce::Component*> { &sub808Viewport, &analysisPanel, &soundModule, &toolRow, &optionsButton, &hotkeysButton, &sub808ViewButton, &sub808WindowButton, &fullGridButton })
            addAndMakeVisible (child);
    }

    // Both handles only report the mouse; the drag itself is kept by startSplitterDrag,
    // dragSplitter and endSplitterDrag. Positions are taken relative to a component that stays
    // put, since the handle moves under the pointer during the drag.
    void DustGGeneratorAudioProcessorEditor::buildSplitters()
    {
        verticalSplitter = std::make_unique<SplitterHandleComponent> (juce::MouseCursor::LeftRightResizeCursor);
        // laneArea carries the layout's transform, so a position relative to it is already in
        // design units.
        verticalSplitter->onMouseDown = [this] (const juce::MouseEvent& e)
        { startSplitterDrag (true, e.getEventRelativeTo (&laneArea).position); };
        verticalSplitter->onMouseDrag = [this] (const juce::MouseEvent& e)
        { dragSplitter (e.getEventRelativeTo (&laneArea).position); };
        verticalSplitter->onMouseUp = [this] (const juce::MouseEvent&)
        { endSplitterDrag(); };
        laneArea.addAndMakeVisible (*verticalSplitter);
        verticalSplitter->toFront (false);

        horizontalSplitter = std::make_unique<SplitterHandleComponent> (juce::MouseCursor::UpDownResizeCursor);
        // The editor itself is not transformed, so a position relative to it still has to be
        // converted to design units.
        horizontalSplitter->onMouseDown = [this] (const juce::MouseEvent& e)
        { startSplitterDrag (false, toDesignCoordinates (e.getEventRelativeTo (this).position)); };
        horizontalSplitter->onMouseDrag = [this] (const juce::MouseEvent& e)
        { dragSplitter (toDesignCoordinates (e.getEventRelativeTo (this).position)); };
        horizontalSplitter->onMouseUp = [this] (const juce::MouseEvent&)
        { endSplitterDrag(); };
        addAndMakeVisible (*horizontalSplitter);
    }

    void DustGGeneratorAudioProcessorEditor::buildToolRow()
    {
        toolRow.addAndMakeVisible (toolsLabel);
        toolsLabel.setText ("Tools", juce::dontSendNotification);
        toolsLabel.setFont (makeFont (11.0f));
        toolsLabel.setColour (juce::Label::textColourId, juce::Colour (0xffd6cdbf));

        // The order of this list defines the tool numbers, 0 for the pencil to 4 for the eraser.
        // setActiveTool casts the number to EditorTool, and resized() and updateToolButtons() walk
        // the same order, so a change here has to be made there too.
        int tool = 0;
        for (auto* button : { &pencilButton, &brushButton, &selectButton, &cutButton, &eraseButton })
        {
            toolRow.addAndMakeVisible (*button);
            button->setClickingTogglesState (true);
            button->setRadioGroupId (toolRadioGroup);
            button->setColour (juce::TextButton::buttonColourId, juce::Colour (0xff28221e));
            button->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffd6944f));
            button->setColour (juce::TextButton::textColourOffId, juce::Colour (0xffe2dcd2));
            button->setColour (juce::TextButton::textColourOnId, juce::Colour (0xff12100e));
            // The number is captured by value, so each button keeps its own although the counter
            // moves on.
            button->onClick = [this, tool]
            { setActiveTool (tool); };
            ++tool;
        }
    }

    void DustGGeneratorAudioProcessorEditor::buildEditorButtons()
    {
        styleButton (optionsButton, 0xff402f22);
        optionsButton.setTooltip ("Global editor options");
        optionsButton.onClick = [this]
        { showOptionsMenu(); };

        styleButton (hotkeysButton, 0xff221e1a);
        hotkeysButton.setTooltip ("Hotkey map and custom bindings");
        hotkeysButton.onClick = [this]
        { showHotkeysManager(); };

        for (auto* button : { &sub808ViewButton, &sub808WindowButton, &fullGridButton })
            styleButton (*button, 0xff221e1a);

        sub808ViewButton.onClick = [this]
        { showSub808ViewMenu(); };
        // The click flips the button's state before onClick runs.
        sub808WindowButton.setClickingTogglesState (true);
        sub808WindowButton.onClick = [this]
        { toggleSub808Detach(); };
        fullGridButton.setClickingTogglesState (true);
        fullGridButton.onClick = [this]
        { toggleFullGrid(); };
    }

    void DustGGeneratorAudioProcessorEditor::attachParameters()
    {
        using APVTS = juce::AudioProcessorValueTreeState;
        auto& state = processor.parameters;

        // Existing attachments are dropped first, so calling this again does not leave a control
        // with two of them.
        sliderAttachments.clear();
        buttonAttachments.clear();
        comboAttachments.clear();

        const auto slider = [&] (const char* id, juce::Slider& control)
        { sliderAttachments.push_back (std::make_unique<APVTS::SliderAttachment> (state, id, control)); };
        const auto button = [&] (const char* id, juce::Button& control)
        { buttonAttachments.push_back (std::make_unique<APVTS::ButtonAttachment> (state, id, control)); };
        const auto combo = [&] (const char* id, juce::ComboBox& control)
        { comboAttachments.push_back (std::make_unique<APVTS::ComboBoxAttachment> (state, id, control)); };

        slider (ParamIDs::bpm, header.bpmSlider);
        button (ParamIDs::bpmLock, header.bpmLockToggle);
        button (ParamIDs::syncDawTempo, header.syncToggle);
        slider (ParamIDs::swingPercent, header.swingKnob);
        slider (ParamIDs::velocityAmount, header.velocityKnob);
        slider (ParamIDs::timingAmount, header.timingKnob);
        slider (ParamIDs::humanizeAmount, header.humanizeKnob);
        slider (ParamIDs::densityAmount, header.densityKnob);
        combo (ParamIDs::tempoInterpretation, header.tempoModeBox);
        combo (ParamIDs::bars, header.barsBox);
        combo (ParamIDs::genre, header.genreBox);
        slider (ParamIDs::seed, header.seedSlider);
        button (ParamIDs::seedLock, header.seedLockToggle);
        slider (ParamIDs::masterVolume, header.outputSlider);

        // The substyle box is bound separately because its parameter depends on the genre.
        syncHeaderChoices();
    }

    // Points the substyle box at the parameter and the names of the current genre: 1 is rap, 2
    // trap, 3 drill, and any other value dustgroove. A missing genre parameter counts as 0.
    void DustGGeneratorAudioProcessorEditor::syncHeaderChoices()
    {
        const auto* genreValue = processor.parameters.getRawParameterValue (ParamIDs::genre);
        const auto genre = genreValue != nullptr ? (int) genreValue->load() : 0;

        // Nothing to do while the genre is the same. Rebuilding anyway would empty and refill the
        // box, but without an attachment it has to be done even for an unchanged genre.
        if (genre == lastSyncedGenre && substyleAttachment != nullptr)
            return;

        lastSyncedGenre = genre;
        const auto names = genre == 1 ? rapSubstyleNames() : genre == 2 ? trapSubstyleNames()
                                                         : genre == 3   ? drillSubstyleNames()
                                                                        : dustgrooveSubstyleNames();
        const auto* parameterId = genre == 1 ? ParamIDs::rapSubstyle : genre == 2 ? ParamIDs::trapSubstyle
                                                                   : genre == 3   ? ParamIDs::drillSubstyle
                                                                                  : ParamIDs::dustgrooveSubstyle;

        // The attachment goes before the items, so the box is never refilled while still tied to
        // the previous genre's parameter.
        substyleAttachment.reset();
        header.substyleBox.clear (juce::dontSendNotification);

        for (int i = 0; i < names.size(); ++i)
            if (names[i].isNotEmpty())
                header.substyleBox.addItem (names[i], i + 1);

        // Attached once the items are in, since the attachment works out the selected row from
        // their number: with five items, a normalised value of 0.5 selects row round (0.5 * 4) =
        // 2.
        substyleAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (processor.parameters, parameterId, header.substyleBox);
    }

    //==============================================================================
    void DustGGeneratorAudioProcessorEditor::loadLayoutProperties()
    {
        // The namespace is needed: inside the class the plain name would find this member
        // function, not the free one.
        layout = dsg::loadLayoutProperties (processor.parameters.state, layout);
    }

    void DustGGeneratorAudioProcessorEditor::saveLayoutProperties()
    {
        dsg::saveLayoutProperties (processor.parameters.state, layout);
    }

    // The inverse of the transform set in resized(), which scales first and then shifts. With
    // scale 0.5 and offset (20, 0), the editor point (120, 100) becomes ((120 - 20) / 0.5, 100 /
    // 0.5) = (200, 200).
    juce::Point<float> DustGGeneratorAudioProcessorEditor::toDesignCoordinates (juce::Point<float> point) const noexcept
    {
        // A scale of zero or less cannot be inverted, so the point comes back unchanged.
        if (contentScale <= 0.0f)
            return point;

        return (point - contentOffset) / contentScale;
    }

    // Hands the view state to computeFullEditorLayout and applies the result. Anything that
    // changes the layout, the full grid mode or a splitter position calls this to make it visible.
    void DustGGeneratorAudioProcessorEditor::resized()
    {
        FullEditorLayoutInput in;
        in.editorWidth = getWidth();
        in.editorHeight = getHeight();
        in.layout = layout;
        in.fullGridMode = fullGridMode;
        in.sub808Detached = sub808Detached;
        in.detachedWindowShowing = isDetachedWindowShowing();
        in.specialContext = editorContext.isSpecial();
        in.sub808ContextActive = isSub808ContextActive();
        in.sub808ViewMode = sub808View.mode;
        in.laneRows = laneList.getNumRows();
        in.listHeaderHeight = laneList.getHeaderHeight();
        in.laneHeight = laneHeight;

        const auto out = computeFullEditorLayout (in);

        // Without a valid result the previous placement, scale and stored layout all stay as they
        // are.
        if (! out.valid)
            return;

        // Remembers the window's bounds for toggleWindowMaximised(). A maximised window is left
        // out, since its bounds would overwrite the size to return to.
        if (auto* window = getTopLevelComponent(); window != nullptr && window != this && ! isWindowMaximised())
            restoreWindowBounds = window->getBounds();

        lastLayout = out;
        // The layout is taken back from the result, so the next drag and the next save start from
        // the values that were really applied.
        layout = out.layout;

        // Shows a component when the layout wants it and its rectangle has an area.
        const auto place = [] (juce::Component& c, juce::Rectangle<int> bounds, bool visible)
        {
            c.setBounds (bounds);
            c.setVisible (visible && hasArea (bounds));
        };

        place (header, out.header, out.headerVisible);
        place (laneArea, out.laneArea, out.laneAreaVisible);
        laneList.setRowDisplayMode (out.laneListDisplayMode);
        laneList.setRowHeight (out.listRowHeight);
        laneListViewport.setBounds (out.laneList);
        verticalSplitter->setBounds (out.verticalSplitter);
        gridViewport.setBounds (out.gridViewport);
        place (toolRow, out.toolRow, true);
        toolsLabel.setBounds (out.toolsLabel);

        int tool = 0;
        for (auto* button : { &pencilButton, &brushButton, &selectButton, &cutButton, &eraseButton })
            button->setBounds (out.toolButtons[(size_t) tool++]);

        place (*horizontalSplitter, out.horizontalSplitter, true);
        place (analysisPanel, out.analysisPanel, out.analysisPanelVisible);
        place (soundModule, out.soundModule, out.soundModuleVisible);

        // While the detached window is showing, the roll's viewport is not the editor's to place.
        if (! isDetachedWindowShowing())
            place (sub808Viewport, out.sub808Viewport, out.sub808ViewportVisible);

        place (optionsButton, out.optionsButton, out.optionsVisible);
        place (hotkeysButton, out.hotkeysButton, out.optionsVisible);
        place (fullGridButton, out.fullGridButton, out.fullGridButtonVisible);
        place (sub808WindowButton, out.sub808WindowButton, out.sub808WindowButtonVisible);
        place (sub808ViewButton, out.sub808ViewButton, out.sub808ViewButtonVisible);

        gridEditor.setLaneHeight (out.gridLaneHeight);
        // Comes after the viewport bounds and the lane height have been set, so the content is
        // sized for the new values.
        updateContentSizes();

        contentScale = out.scale;
        contentOffset = out.offset;
        const auto transform = juce::AffineTransform::scale (out.scale).translated (out.offset);

        // The bounds above are in design units; the transform maps them to editor pixels. Children
        // of laneArea and toolRow are not listed because they inherit their parent's transform,
        // and applying it to them as well would scale them twice.
        for (auto* child : std::initializer_list<juce::Component*> { &header, &laneArea, &analysisPanel, &soundModule, &toolRow, &optionsButton, &hotkeysButton, horizontalSplitter.get(), &sub808ViewButton, &sub808WindowButton, &fullGridButton })
            child->setTransform (transform);

        // In its own window the roll is shown unscaled, so a transform left from the editor has to
        // be cleared.
        sub808Viewport.setTransform (isDetachedWindowShowing() ? juce::AffineTransform() : transform);
        repaint();
    }

    // The framework's window around the editor (the Standalone app's) may hold the keyboard focus itself
    // or on its own buttons; the keys it then receives are the editor's.
    void DustGGeneratorAudioProcessorEditor::parentHierarchyChanged() { windowKeys.followWindow(); }

    void DustGGeneratorAudioProcessorEditor::paint (juce::Graphics& g)
    {
        g.fillAll (juce::Colour (0xff0a0b0d));

        // The editor paints in its own pixels, while the stored layout is in design units, so each
        // rectangle is converted first.
        const auto toEditor = [this] (juce::Rectangle<int> r)
        { return r.toFloat().transformedBy (juce::AffineTransform::scale (contentScale).translated (contentOffset)); };

        const auto vertical = lastLayout.verticalSplitterStrip;
        if (hasArea (vertical) && laneArea.isVisible())
        {
            const auto r = toEditor (vertical);
            g.setColour (juce::Colour (0x5ae8b060));
            g.drawLine (r.getCentreX(), r.getY(), r.getCentreX(), r.getBottom(), 2.0f);
        }

        const auto horizontal = lastLayout.horizontalSplitter;
        if (hasArea (horizontal))
        {
            const auto r = toEditor (horizontal);
            g.setColour (juce::Colour (0x50e8b060));
            g.drawLine (r.getX(), r.getCentreY(), r.getRight(), r.getCentreY(), 2.0f);

            const auto centre = r.getCentre();
            const auto s = contentScale;
            g.setColour (juce::Colour (0xd2161311));
            // The grip's sizes are multiplied by the scale by hand to match the transformed
            // children: at scale 0.5 the 54 x 10 plate is drawn 27 x 5.
            g.fillRoundedRectangle (juce::Rectangle<float> (54.0f * s, 10.0f * s).withCentre (centre), 5.0f * s);
            g.setColour (juce::Colour (0xb4fcd68f));

            for (const auto dx : { -10.0f, 0.0f, 10.0f })
                g.fillEllipse (juce::Rectangle<float> (4.0f * s, 4.0f * s).withCentre (centre.translated (dx * s, 0.0f)));
        }
    }

    //==============================================================================
    void DustGGeneratorAudioProcessorEditor::startSplitterDrag (bool vertical, juce::Point<float> point)
    {
        // Keeps the pointer position and the panel size at the start of the drag. The vertical
        // splitter's point is relative to laneArea, the horizontal one's to the design area, and
        // dragSplitter must receive points in the same system.
        if (vertical)
        {
            draggingLeftSplitter = true;
            dragStartX = point.x;
            dragStartLeftWidth = layout.leftPanelWidth;
        }
        else
        {
            draggingLowerSplitter = true;
            dragStartY = point.y;
            dragStartLowerHeight = layout.lowerPanelHeight;
        }
    }

    // Works from the start values instead of adding small steps, so rounding does not build up. A
    // left panel of 300 dragged from x = 300 to 325.4 becomes 325. The lower panel grows upwards:
    // a height of 200 dragged from y = 500 to 460 becomes 240. Without a running drag nothing
    // happens.
    void DustGGeneratorAudioProcessorEditor::dragSplitter (juce::Point<float> point)
    {
        if (draggingLeftSplitter)
            layout.leftPanelWidth = dragStartLeftWidth + juce::roundToInt (point.x - dragStartX);
        else if (draggingLowerSplitter)
            layout.lowerPanelHeight = dragStartLowerHeight + juce::roundToInt (dragStartY - point.y);
        else
            return;

        resized();
    }

    void DustGGeneratorAudioProcessorEditor::endSplitterDrag()
    {
        // Read before the flags are cleared, so the layout is saved once per drag and not on a
        // plain mouse click.
        const auto wasDragging = draggingLeftSplitter || draggingLowerSplitter;
        draggingLeftSplitter = draggingLowerSplitter = false;

        if (wasDragging)
            saveLayoutProperties();
    }

    void DustGGeneratorAudioProcessorEditor::mouseMove (const juce::MouseEvent& e)
    {
        // The cursor chosen at the start stays during a drag, even when the pointer leaves the
        // strip.
        if (draggingLeftSplitter || draggingLowerSplitter)
            return;

        const auto p = toDesignCoordinates (e.position).toInt();

        if (lastLayout.verticalSplitterStrip.contains (p))
            setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
        else if (lastLayout.horizontalSplitter.contains (p))
            setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
        else
            setMouseCursor (juce::MouseCursor::NormalCursor);
    }

    void DustGGeneratorAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
    {
        const auto design = toDesignCoordinates (e.position);
        const auto p = design.toInt();

        if (lastLayout.verticalSplitterStrip.contains (p))
        {
            // Subtracting the lane area's position gives the same laneArea coordinates that the
            // splitter handle passes.
            startSplitterDrag (true, design - lastLayout.laneArea.getPosition().toFloat());
            setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
        }
        else if (lastLayout.horizontalSplitter.contains (p))
        {
            startSplitterDrag (false, design);
            setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
        }
    }

    void DustGGeneratorAudioProcessorEditor::mouseDrag (const juce::MouseEvent& e)
    {
        const auto design = toDesignCoordinates (e.position);
        // Must convert as mouseDown did for the splitter being dragged, or the panel would jump by
        // the lane area's offset.
        dragSplitter (draggingLeftSplitter ? design - lastLayout.laneArea.getPosition().toFloat() : design);
    }

    void DustGGeneratorAudioProcessorEditor::mouseUp (const juce::MouseEvent&)
    {
        endSplitterDrag();
        setMouseCursor (juce::MouseCursor::NormalCursor);
    }

    //==============================================================================
    void DustGGeneratorAudioProcessorEditor::setActiveTool (int tool)
    {
        // The tool goes to the roll when the 808 context is active, its view is not hidden, and it
        // is either detached or holds the focus itself or in a child. Otherwise it goes to the
        // grid.
        const auto rollTakesIt = isSub808ContextActive() && sub808View.mode != fulllayout::sub808Hide
                                 && (sub808Detached || sub808Roll.hasKeyboardFocus (true));

        if (rollTakesIt)
            sub808Roll.setTool ((GridEditorComponent::EditorTool) tool);
        else
            gridEditor.setTool ((GridEditorComponent::EditorTool) tool);

        updateToolButtons (tool);
    }

    void DustGGeneratorAudioProcessorEditor::updateToolButtons (int tool)
    {
        int index = 0;
        for (auto* button : { &pencilButton, &brushButton, &selectButton, &cutButton, &eraseButton })
            button->setToggleState (index++ == tool, juce::dontSendNotification);
    }

    void DustGGeneratorAudioProcessorEditor::toggleFullGrid()
    {
        // Special contexts have no full grid mode to switch, so the current mode is kept.
        if (editorContext.isSpecial())
            return;

        fullGridMode = ! fullGridMode;
        fullGridButton.setToggleState (fullGridMode, juce::dontSendNotification);
        resized();
    }

    //==============================================================================
    bool DustGGeneratorAudioProcessorEditor::isWindowMaximised() const
    {
        const auto* window = getTopLevelComponent();

        // An editor that is its own top-level component has no window to judge.
        if (window == nullptr || window == this)
            return false;

        const auto bounds = window->getBounds();
        const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (bounds);

        if (display == nullptr)
            return false;

        const auto area = display->userArea;
        // Judged by the bounds, not by a state of the window system, and a window that spills over
        // the work area still counts. For an area of 1920 x 1040 at (0, 0), a window of 1936 x
        // 1056 at (-8, -8) is maximised, since its right edge is 1928 and its bottom 1048.
        return bounds.getX() <= area.getX() && bounds.getY() <= area.getY() && bounds.getRight() >= area.getRight()
               && bounds.getBottom() >= area.getBottom() && bounds.getWidth() >= area.getWidth() - 2;
    }

    void DustGGeneratorAudioProcessorEditor::toggleWindowMaximised()
    {
        auto* window = getTopLevelComponent();

        if (window == nullptr || window == this)
            return;

        const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (window->getBounds());

        if (display == nullptr)
            return;

        if (isWindowMaximised())
        {
            // Without remembered bounds the window stays as it is.
            if (hasArea (restoreWindowBounds))
                window->setBounds (restoreWindowBounds);
        }
        else
        {
            // Must be stored before the window grows, or the size to return to would be lost.
            restoreWindowBounds = window->getBounds();
            window->setBounds (display->userArea);
        }

        // The state is read back from the window, which may not have taken the bounds it was
        // given.
        header.setMaximisedState (isWindowMaximised());
    }

    void DustGGeneratorAudioProcessorEditor::maximiseToPrimaryDisplay()
    {
        const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();

        if (display == nullptr)
            return;

        const auto area = display->userArea;

        // Gives a first-time window something to return to, without replacing bounds already
        // remembered: an area of 1920 x 1040 at (0, 0) yields 1856 x 976 at (32, 32).
        if (! hasArea (restoreWindowBounds))
            restoreWindowBounds = area.reduced (32);

        // The editor is sized first, which also serves an editor that has no window above it; a
        // window, if there is one, then gets the exact position and size.
        setSize (area.getWidth(), area.getHeight());

        if (auto* window = getTopLevelComponent(); window != nullptr && window != this)
            window->setBounds (area);
    }

    //==============================================================================
    juce::PopupMenu DustGGeneratorAudioProcessorEditor::buildOptionsMenu() const
    {
        juce::PopupMenu menu;
        menu.addItem (openReferencesId, "Open References...");
        menu.addItem (openStyleLabId, "Open StyleLab...");
        return menu;
    }

    void DustGGeneratorAudioProcessorEditor::handleOptionsMenuResult (int result)
    {
        // A dismissed menu reports 0, which JUCE reserves for that, so neither branch runs.
        if (result == openReferencesId)
            openReferenceBrowser();
        else if (result == openStyleLabId)
            openStyleLab();
    }

    void DustGGeneratorAudioProcessorEditor::showOptionsMenu()
    {
        // The menu returns at once and answers later, by which time the editor may have been
        // deleted; the weak reference then drops the answer.
        buildOptionsMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&optionsButton),
                                          [weak = juce::WeakReference<DustGGeneratorAudioProcessorEditor> (this)] (int result)
                                          {
                                              if (auto* editor = weak.get())
                                                  editor->handleOptionsMenuResult (result);
                                          });
    }

    void DustGGeneratorAudioProcessorEditor::openStyleLab() { styleLabCommands.openStyleLab(); }

    void DustGGeneratorAudioProcessorEditor::openReferenceBrowser() { styleLabCommands.openReferenceBrowser(); }

    StyleLabHeaderChoices DustGGeneratorAudioProcessorEditor::getHeaderChoices()
    {
        // Takes the texts as the boxes show them, so the substyle is the one of the genre last
        // synchronised by syncHeaderChoices().
        return { header.genreBox.getText(), header.substyleBox.getText(), header.barsBox.getText(), header.bpmSlider.getValue() };
    }
} // namespace dsg
