/*
 * Builds the header bar, places its controls and passes user actions on to the owner's callbacks.
 * componentFor ties the slots of the layout to the member controls; the constructor uses it to add
 * the children and resized() to position them. A mode change stores controlsMode and runs
 * resized(), which computes the layout, records the arrangement it settled on, updates visibility
 * and then sets bounds and caption fonts. Values pushed in through the setters are written without
 * notification, so they do not come back to the owner as user actions.
 */
#include "ui/compact/MainHeaderComponent.h"

#include "ui/widgets/Fonts.h"

namespace dsg
{
    using namespace header_layout;

    namespace
    {
        const juce::Colour captionColour { 0xffaab0ba };
        const juce::Colour readoutColour { 0xfffcd68f };
        const juce::Colour transportColour { 0xff363b46 };
        const juce::Colour playColour { 0xff4a7aba };
        const juce::Colour stopColour { 0xff623636 };
        const juce::String versionText ("KestrinDrumGenerator 0.004V");

        // Auto-repeat of the step buttons while held.
        constexpr int repeatDelayMs = 300, repeatIntervalMs = 75, fastestRepeatMs = 50;

        // The note values start at 10, clear of the ids 1 and 2 that "Adaptive" and "Micro" use in
        // the same box.
        constexpr int firstSnapChoiceId = 10;
        // Counted from firstSnapChoiceId in list order: 1/4 is 10, 1/4T 11, 1/8 12, 1/8T 13, 1/16
        // 14. It has to move if an entry is put in before "1/16".
        constexpr int snapSixteenthId = 14;

        // Captions are drawn at this height, or at their box's height where the box is lower.
        constexpr float captionFontHeight = 12.0f;
    } // namespace

    // The controls are configured first, then added as children, then given their handlers. The
    // initial selections are therefore made before any callback could run, and the look and feel
    // comes last so that it reaches the finished children.
    MainHeaderComponent::MainHeaderComponent()
    {
        // Swing is the one knob in percent, and its range is 50 to 75 rather than 0 to 1.
        setupKnob (swingKnob, swingReadout, "Swing", 50.0, 75.0, 0.1, true);
        setupKnob (velocityKnob, velocityReadout, "Velocity", 0.0, 1.0, 0.01, false);
        setupKnob (timingKnob, timingReadout, "Timing", 0.0, 1.0, 0.01, false);
        setupKnob (humanizeKnob, humanizeReadout, "Humanize", 0.0, 1.0, 0.01, false);
        setupKnob (densityKnob, densityReadout, "Density", 0.0, 1.0, 0.01, false);
        setupKnob (hatAccentKnob, hatAccentReadout, "Hat Accent", 0.0, 2.0, 0.01, false);

        hatAccentKnob.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xff6eb0f8));
        hatAccentKnob.setColour (juce::Slider::thumbColourId, juce::Colour (0xffc4deff));
        hatAccentKnob.setColour (juce::Slider::trackColourId, juce::Colour (0xff7ea2d6));
        hatAccentKnob.setTooltip ("Hat Accent density: 0 = no notes, 1 = original, >1 = more notes");
        hatAccentLockToggle.setTooltip ("Lock Hat Accent density");
        bpmLockToggle.setTooltip ("Lock BPM from auto style changes");

        // The texts sit in one table beside their labels, so a new caption needs a row here, and
        // also an entry in the font loop of resized() if its text should shrink with its box.
        const std::pair<juce::Label*, const char*> captions[] = {
            { &swingCaption, "Swing" },
            { &velocityCaption, "Velocity" },
            { &timingCaption, "Timing" },
            { &humanizeCaption, "Humanize" },
            { &densityCaption, "Density" },
            { &tempoModeCaption, "Tempo Mode" },
            { &barsCaption, "Bars" },
            { &genreCaption, "Genre" },
            { &substyleCaption, "Substyle" },
            { &seedCaption, "Seed" },
            { &snapCaption, "Snap" },
            { &playbackCaption, "Playback" },
            { &zoomCaption, "Zoom" },
            { &hatAccentCaption, "Hat Accent" },
            { &laneHeightCaption, "Lane H" },
            { &bpmLabel, "BPM" },
            { &volumeLabel, "Vol" },
        };

        for (const auto& [label, text] : captions)
            label->setText (text, juce::dontSendNotification);

        // These labels take the dimmer caption colour; the remaining captions keep the colour the
        // look and feel gives them.
        for (auto* label : { &swingCaption, &velocityCaption, &timingCaption, &humanizeCaption, &densityCaption, &hatAccentCaption, &snapStatusLabel })
            label->setColour (juce::Label::textColourId, captionColour);

        setupLinearSlider (bpmSlider, 60.0, 180.0, 0.1, " BPM");
        // A step of 1 keeps the seed a whole number.
        setupLinearSlider (seedSlider, 1.0, 999999.0, 1.0, {});
        setupLinearSlider (zoomSlider, 0.25, 8.0, 0.05, {});
        setupLinearSlider (laneHeightSlider, 22.0, 64.0, 1.0, {});
        setupLinearSlider (outputSlider, 0.0, 1.5, 0.01, {});

        // Item ids are counted up from the second argument, so "Auto" is 1, "Original" 2 and
        // "Half-time" 3. Putting an item in the middle of a list renumbers those after it, which
        // matters to whoever reads the ids.
        tempoModeBox.addItemList ({ "Auto", "Original", "Half-time" }, 1);
        barsBox.addItemList ({ "1", "2", "4", "8", "16" }, 1);
        genreBox.addItemList ({ "Dust Groove", "Rap", "Trap", "Drill" }, 1);
        substyleBox.addItemList ({ "Classic", "Dusty", "Jazzy", "DustgrooveGold", "RussianUnderground", "LofiRap" }, 1);
        snapBox.addItem ("Adaptive", 1);
        snapBox.addItem ("Micro", 2);
        // The separator takes no id, so it does not shift the numbering of the note values.
        snapBox.addSeparator();
        snapBox.addItemList ({ "1/4", "1/4T", "1/8", "1/8T", "1/16", "1/16T", "1/32", "1/32T", "1/64", "1/64T" }, firstSnapChoiceId);
        playbackBox.addItemList ({ "Play Flag", "Loop Range" }, 1);

        // Tempo mode, snap and playback get a starting choice here. Bars, genre and substyle are
        // left without a selection for the owner to fill.
        tempoModeBox.setSelectedId (1, juce::dontSendNotification);
        snapBox.setSelectedId (snapSixteenthId, juce::dontSendNotification);
        playbackBox.setSelectedId (1, juce::dontSendNotification);
        // Written by hand to match the selection above, because a silent selection does not run
        // the onChange handler that normally updates this label.
        snapStatusLabel.setText ("Snap: 1/16", juce::dontSendNotification);

        zoomSlider.setValue (1.0, juce::dontSendNotification);
        laneHeightSlider.setValue (30.0, juce::dontSendNotification);

        titleLabel.setText ("Vork", juce::dontSendNotification);
        titleLabel.setFont (makeFont (18.0f, true));
        titleLabel.setJustificationType (juce::Justification::centredLeft);
        versionLabel.setText (versionText, juce::dontSendNotification);
        versionLabel.setFont (makeFont (12.0f));
        versionLabel.setJustificationType (juce::Justification::centredLeft);
        versionLabel.setColour (juce::Label::textColourId, captionColour);
        referenceStatusLabel.setFont (makeFont (11.0f));
        referenceStatusLabel.setJustificationType (juce::Justification::centredLeft);
        referenceStatusLabel.setColour (juce::Label::textColourId, juce::Colour (0xffa2d0ff));
        outputLabel.setText ("OUTPUT", juce::dontSendNotification);
        outputLabel.setJustificationType (juce::Justification::centredLeft);
        outputLabel.setColour (juce::Label::textColourId, juce::Colour (0xffc8ced6));

        // Goes through the slots by number, so a control becomes a child once componentFor knows
        // it. The parent test keeps a component that already has a parent from being added again.
        for (int i = 0; i < slotCount; ++i)
            if (auto* child = componentFor (static_cast<Slot> (i)); child != nullptr && child->getParentComponent() == nullptr)
                addAndMakeVisible (child);

        // Has to follow the loop above, since addAndMakeVisible turns visibility on. Both controls
        // stay hidden until the owner asks for the button or supplies a status text.
        maximiseButton.setVisible (false);
        referenceStatusLabel.setVisible (false);

        // Matches the "Play" caption the button starts with; setPlayState changes colour and
        // caption together later.
        playButton.setColour (juce::TextButton::buttonColourId, playColour);
        for (auto* button : std::initializer_list<juce::TextButton*> { &jumpToStartButton, &stepBackwardButton, &stepForwardButton, &jumpToEndButton, &exportFullButton, &dragFullButton })
            button->setColour (juce::TextButton::buttonColourId, transportColour);
        mutateButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff9c7c3a));
        clearAllButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff7a4444));
        exportLoopWavButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff3a5668));
        generateButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xffe89942));
        generateButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff121316));
        // A held step button repeats after 300 ms, then every 75 ms, speeding up to every 50 ms
        // the longer it is held. onClick runs for each repeat, so the owner gets one call per
        // step.
        stepBackwardButton.setRepeatSpeed (repeatDelayMs, repeatIntervalMs, fastestRepeatMs);
        stepForwardButton.setRepeatSpeed (repeatDelayMs, repeatIntervalMs, fastestRepeatMs);

        installHandlers();
        // Replaces the plain "ADV" the button was created with, so the caption names the starting
        // mode before the first click.
        advButton.setButtonText (advCaption (controlsMode));

        // Small controls drawn to fit the bar's boxes. Set once the children are in place, so that the
        // sliders build their text boxes again with it.
        setLookAndFeel (&controlsLookAndFeel.get());
    }

    // The look and feel is detached here because controlsLookAndFeel is declared after the
    // controls and so is destroyed before them; they must not point to it by then.
    MainHeaderComponent::~MainHeaderComponent()
    {
        for (auto* knob : { &swingKnob, &velocityKnob, &timingKnob, &humanizeKnob, &densityKnob, &hatAccentKnob })
            knob->removeListener (this);

        setLookAndFeel (nullptr);
    }

    // Prepares one knob and its read-out. The read-out is a separate label, so it follows the knob
    // only through the listener registered here and the explicit updates elsewhere in this class.
    void MainHeaderComponent::setupKnob (RotaryKnobSlider& knob, juce::Label& readout, const juce::String& name, double minimum, double maximum, double step, bool percent)
    {
        readout.setJustificationType (juce::Justification::centred);
        readout.setFont (makeFont (10.0f, true));
        readout.setColour (juce::Label::textColourId, readoutColour);

        knob.displayName = name;
        knob.setRange (minimum, maximum, step);
        // percent is captured by value because the function outlives this call.
        knob.textFromValueFunction = [percent] (double value)
        { return knobValueText (value, percent); };
        // The unit is ignored when text is typed, so "62.5%" and "62.5" both give 62.5.
        knob.valueFromTextFunction = [] (const juce::String& text)
        { return parseNumericText (text); };
        // Each knob registered here is removed again in the destructor, so a new knob belongs in
        // that list, and in the table of sliderValueChanged, as well.
        knob.addListener (this);
        // The listener hears later changes only, so the first text is written directly. This comes
        // after setRange, which may have moved the value into the range.
        readout.setText (knobReadoutText (knob), juce::dontSendNotification);
    }

    juce::String MainHeaderComponent::knobValueText (double value, bool percent)
    {
        // A swing of 62.5 gives "62.5%", and a density of 0.5 gives "0.50".
        return percent ? juce::String (value, 1) + "%" : juce::String (value, 2);
    }

    // From the header's own text function: a parameter attachment replaces the knob's, which would
    // drop the Swing read-out's "%".
    juce::String MainHeaderComponent::knobReadoutText (const juce::Slider& knob) const
    {
        // Swing is recognised by its address, so the argument has to be the member knob itself.
        return knobValueText (knob.getValue(), &knob == &swingKnob);
    }

    // Gives the slider a text box of 54 by 18 pixels on its right. The false leaves the box
    // editable, so values can be typed as well as dragged.
    void MainHeaderComponent::setupLinearSlider (juce::Slider& slider, double minimum, double maximum, double step, const juce::String& suffix)
    {
        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 54, 18);
        slider.setRange (minimum, maximum, step);

        if (suffix.isNotEmpty())
            slider.setTextValueSuffix (suffix);
    }

    // Connects the controls to the owner's callbacks. Each handler tests its callback when it
    // runs, so the owner may fill or replace callbacks after construction, and an empty one is
    // skipped.
    void MainHeaderComponent::installHandlers()
    {
        // The returned handler keeps a reference to the callback member, not a copy, which is how
        // it sees a function assigned later. The argument must therefore be a
        // std::function<void()> member of this object: a different function type would be
        // converted to a temporary that is gone by the time of the click.
        const auto fire = [] (const std::function<void()>& callback)
        {
            return [&callback]
            {
                if (callback)
                    callback();
            };
        };

        generateButton.onClick = fire (onGenerate);
        mutateButton.onClick = fire (onMutate);
        clearAllButton.onClick = fire (onClearAll);
        exportFullButton.onClick = fire (onExportFull);
        exportLoopWavButton.onClick = fire (onExportLoopWav);
        // This button tells a plain click from the start of a drag, and the two go to separate
        // callbacks.
        dragFullButton.onPlainClick = fire (onDragFullClicked);
        dragFullButton.onDragStarted = fire (onDragFullGesture);
        jumpToStartButton.onClick = fire (onJumpToStart);
        stepBackwardButton.onClick = fire (onStepBackward);
        stepForwardButton.onClick = fire (onStepForward);
        jumpToEndButton.onClick = fire (onJumpToEnd);
        maximiseButton.onClick = fire (onToggleMaximise);

        playButton.onClick = [this]
        {
            // The caption serves as the play state: "Play" means stopped, so the click asks to
            // start and passes true. The button does not flip itself; until setPlayState is
            // called, a further click sends the same request.
            if (onPlayToggled)
                onPlayToggled (playButton.getButtonText() == "Play");
        };

        snapBox.onChange = [this]
        {
            // The label is updated before the callback, so the owner can still replace the text
            // from inside it with setSnapStatusText.
            snapStatusLabel.setText ("Snap: " + snapBox.getText(), juce::dontSendNotification);
            if (onSnapChanged)
                onSnapChanged (snapBox.getSelectedId());
        };

        playbackBox.onChange = [this]
        {
            if (onPlaybackModeChanged)
                onPlaybackModeChanged (playbackBox.getSelectedId());
        };

        // Both sliders share this handler and send both values together, so the owner gets the
        // complete view scale whichever one moved.
        const auto viewScaleChanged = [this]
        {
            if (onViewScaleChanged)
                onViewScaleChanged (static_cast<float> (zoomSlider.getValue()), static_cast<float> (laneHeightSlider.getValue()));
        };
        zoomSlider.onValueChange = viewScaleChanged;
        laneHeightSlider.onValueChange = viewScaleChanged;

        advButton.onClick = [this]
        {
            const auto next = nextMode (controlsMode);
            // The new mode is in place before the owner is told, so getPreferredHeight() already
            // answers for it inside the callback. The callback is made here rather than in the
            // setter, so an owner that sets the mode itself is not called back.
            setHeaderControlsMode (next);
            if (onHeaderControlsModeChanged)
                onHeaderControlsModeChanged (next);
        };

        playWithHostToggle.onClick = [this]
        {
            // The toggle has already flipped when onClick runs, so this passes the new state.
            if (onPlayWithHostChanged)
                onPlayWithHostChanged (playWithHostToggle.getToggleState());
        };
    }

    // Maps a layout slot to its control. The case labels are qualified because several slots, such
    // as bpmLabel and bpmSlider, share their name with a member, and inside a member function the
    // bare name would find the member.
    juce::Component* MainHeaderComponent::componentFor (Slot slot)
    {
        switch (slot)
        {
            case header_layout::title:
                return &titleLabel;
            case header_layout::version:
                return &versionLabel;
            case header_layout::referenceStatus:
                return &referenceStatusLabel;
            case header_layout::bpmLabel:
                return &this->bpmLabel;
            case header_layout::bpmLock:
                return &bpmLockToggle;
            case header_layout::bpmSlider:
                return &this->bpmSlider;
            case header_layout::sync:
                return &syncToggle;
            case header_layout::generate:
                return &generateButton;
            case header_layout::mutate:
                return &mutateButton;
            case header_layout::clearAll:
                return &clearAllButton;
            case header_layout::play:
                return &playButton;
            case header_layout::exportFull:
                return &exportFullButton;
            case header_layout::exportLoopWav:
                return &exportLoopWavButton;
            case header_layout::dragFull:
                return &dragFullButton;
            case header_layout::jumpToStart:
                return &jumpToStartButton;
            case header_layout::stepBackward:
                return &stepBackwardButton;
            case header_layout::stepForward:
                return &stepForwardButton;
            case header_layout::jumpToEnd:
                return &jumpToEndButton;
            case header_layout::output:
                return &outputLabel;
            case header_layout::startWithDaw:
                return &playWithHostToggle;
            case header_layout::adv:
                return &advButton;
            case header_layout::maximise:
                return &maximiseButton;
            case header_layout::volumeLabel:
                return &this->volumeLabel;
            case header_layout::volume:
                return &outputSlider;
            case header_layout::snapCaption:
                return &this->snapCaption;
            case header_layout::snap:
                return &snapBox;
            case header_layout::snapStatus:
                return &snapStatusLabel;
            case header_layout::swingCaption:
                return &this->swingCaption;
            case header_layout::swing:
                return &swingKnob;
            case header_layout::swingReadout:
                return &this->swingReadout;
            case header_layout::velocityCaption:
                return &this->velocityCaption;
            case header_layout::velocity:
                return &velocityKnob;
            case header_layout::velocityReadout:
                return &this->velocityReadout;
            case header_layout::timingCaption:
                return &this->timingCaption;
            case header_layout::timing:
                return &timingKnob;
            case header_layout::timingReadout:
                return &this->timingReadout;
            case header_layout::humanizeCaption:
                return &this->humanizeCaption;
            case header_layout::humanize:
                return &humanizeKnob;
            case header_layout::humanizeReadout:
                return &this->humanizeReadout;
            case header_layout::densityCaption:
                return &this->densityCaption;
            case header_layout::density:
                return &densityKnob;
            case header_layout::densityReadout:
                return &this->densityReadout;
            case header_layout::tempoModeCaption:
                return &this->tempoModeCaption;
            case header_layout::tempoMode:
                return &tempoModeBox;
            case header_layout::barsCaption:
                return &this->barsCaption;
            case header_layout::bars:
                return &barsBox;
            case header_layout::genreCaption:
                return &this->genreCaption;
            case header_layout::genre:
                return &genreBox;
            case header_layout::substyleCaption:
                return &this->substyleCaption;
            case header_layout::substyle:
                return &substyleBox;
            case header_layout::seedCaption:
                return &this->seedCaption;
            case header_layout::seed:
                return &seedSlider;
            case header_layout::seedLock:
                return &seedLockToggle;
            case header_layout::zoomCaption:
                return &this->zoomCaption;
            case header_layout::zoom:
                return &zoomSlider;
            case header_layout::laneHeightCaption:
                return &this->laneHeightCaption;
            case header_layout::laneHeight:
                return &laneHeightSlider;
            case header_layout::playbackCaption:
                return &this->playbackCaption;
            case header_layout::playback:
                return &playbackBox;
            case header_layout::hatAccentCaption:
                return &this->hatAccentCaption;
            case header_layout::hatAccent:
                return &hatAccentKnob;
            case header_layout::hatAccentReadout:
                return &this->hatAccentReadout;
            case header_layout::hatAccentLock:
                return &hatAccentLockToggle;
            // slotCount is the number of slots rather than a slot, and leads to the null result.
            // Naming it instead of using a default lets the compiler warn about a slot without a
            // case. resized() uses the result without a null test, so a slot that the layout
            // places needs its control here.
            case header_layout::slotCount:
                break;
        }

        return nullptr;
    }

    //==============================================================================
    int MainHeaderComponent::preferredHeightFor (int mode) noexcept
    {
        // A value other than FULL or COMPACT gets the height of HIDDEN.
        return mode == FULL ? 128 : mode == COMPACT ? 114
                                                    : 58;
    }

    int MainHeaderComponent::getPreferredHeight() const noexcept
    {
        // Uses the requested mode, not the arrangement. A FULL header too narrow for its own row
        // still asks for 128, so its height does not change with its width.
        return preferredHeightFor (controlsMode);
    }

    juce::String MainHeaderComponent::advCaption (int mode)
    {
        switch (mode)
        {
            case FULL:
                return "ADV:FULL";
            case COMPACT:
                return "ADV:COMPACT";
            case HIDDEN:
                return "ADV:HIDDEN";
            default:
                return "ADV";
        }
    }

    MainHeaderComponent::HeaderControlsMode MainHeaderComponent::nextMode (int mode) noexcept
    {
        // Cycles FULL, COMPACT, HIDDEN and back to FULL; an unknown value also leads to FULL.
        return mode == FULL ? COMPACT : mode == COMPACT ? HIDDEN
                                                        : FULL;
    }

    double MainHeaderComponent::parseNumericText (const juce::String& text)
    {
        return text.retainCharacters ("0123456789.-").getDoubleValue();
    }

    void MainHeaderComponent::setHeaderControlsMode (HeaderControlsMode mode)
    {
        // Setting the current mode again costs no layout or repaint.
        if (mode == controlsMode)
            return;

        controlsMode = mode;
        advButton.setButtonText (advCaption (controlsMode));
        // Called directly because JUCE calls resized() when the size changes, and a new mode needs
        // a new layout even at the same size.
        resized();
        repaint();
    }

    // Shows the controls of the arrangement the last layout used: FULL's own controls only where its
    // row fits.
    void MainHeaderComponent::updateVisibility()
    {
        // The two flags come from different sources. With FULL requested in a narrow window, shown
        // is true and full is false, so the common controls stay while those of the FULL row
        // disappear.
        const auto shown = controlsMode != HIDDEN;
        const auto full = controlsArrangement == FULL;

        for (auto* c : std::initializer_list<juce::Component*> { &swingCaption, &swingKnob, &swingReadout, &densityCaption, &densityKnob, &densityReadout, &tempoModeCaption, &tempoModeBox, &barsCaption, &barsBox, &genreCaption, &genreBox, &substyleCaption, &substyleBox, &seedCaption, &seedSlider, &playbackCaption, &playbackBox })
            c->setVisible (shown);

        for (auto* c : std::initializer_list<juce::Component*> { &velocityCaption, &velocityKnob, &velocityReadout, &timingCaption, &timingKnob, &timingReadout, &humanizeCaption, &humanizeKnob, &humanizeReadout, &seedLockToggle, &zoomCaption, &zoomSlider, &laneHeightCaption, &laneHeightSlider, &hatAccentCaption, &hatAccentKnob, &hatAccentReadout, &hatAccentLockToggle })
            c->setVisible (full);

        // Tempo lock and snap stay visible in every mode, HIDDEN included.
        for (auto* c : std::initializer_list<juce::Component*> { &bpmLockToggle, &snapCaption, &snapBox, &snapStatusLabel })
            c->setVisible (true);

        // Uses the same condition as setReferenceStatusText, so a layout neither reveals an empty
        // status nor loses one that was set while the controls were hidden.
        referenceStatusLabel.setVisible (shown && referenceStatusLabel.getText().isNotEmpty());
    }

    void MainHeaderComponent::setReferenceStatusText (const juce::String& text)
    {
        referenceStatusLabel.setText (text, juce::dontSendNotification);
        // Text set in HIDDEN mode is kept, and appears when updateVisibility() next runs in
        // another mode.
        referenceStatusLabel.setVisible (text.isNotEmpty() && controlsMode != HIDDEN);
    }

    void MainHeaderComponent::setMaximisedState (bool maximised)
    {
        const juce::String caption (maximised ? "Restore" : "Max");

        // Nothing is done when the caption is already right, so the owner may call this
        // repeatedly.
        if (maximiseButton.getButtonText() != caption)
        {
            maximiseButton.setButtonText (caption);
            maximiseButton.repaint();
        }
    }

    void MainHeaderComponent::setMaximiseButtonVisible (bool visible)
    {
        maximiseButton.setVisible (visible);
        // The layout takes the button's visibility as an input, so the bar is laid out again after
        // the change.
        resized();
    }

    void MainHeaderComponent::setPlayState (bool playing)
    {
        // These captions must stay as they are spelled here, because the click handler compares
        // the text with "Play" to decide what to request.
        const juce::String caption (playing ? "Stop" : "Play");
        playButton.setColour (juce::TextButton::buttonColourId, playing ? stopColour : playColour);

        if (playButton.getButtonText() != caption)
        {
            playButton.setButtonText (caption);
            playButton.repaint();
        }
    }

    void MainHeaderComponent::setBpmSliderLocked (bool locked)
    {
        // Disables and dims the tempo slider only; the state of the lock toggle is left to the
        // owner.
        bpmSlider.setEnabled (! locked);
        bpmSlider.setAlpha (locked ? 0.55f : 1.0f);
    }

    void MainHeaderComponent::setHatAccentDensity (float density, bool locked)
    {
        // Limited to the knob's range, so a density of 2.7 becomes 2.0. The silent update does not
        // reach sliderValueChanged, which is why the read-out is written separately on the next
        // line.
        hatAccentKnob.setValue (juce::jlimit (0.0, 2.0, static_cast<double> (density)), juce::dontSendNotification);
        hatAccentReadout.setText (knobReadoutText (hatAccentKnob), juce::dontSendNotification);
        hatAccentLockToggle.setToggleState (locked, juce::dontSendNotification);
        hatAccentKnob.setEnabled (! locked);
    }

    void MainHeaderComponent::setPlaybackModeId (int id)
    {
        // Silent, so onPlaybackModeChanged is not called for a choice the owner made.
        playbackBox.setSelectedId (id, juce::dontSendNotification);
    }

    void MainHeaderComponent::setSnapStatusText (const juce::String& text)
    {
        // The text stays until the next call or until the user picks another snap value, which
        // overwrites it.
        snapStatusLabel.setText (text, juce::dontSendNotification);
    }

    void MainHeaderComponent::setPlayWithHost (bool shouldPlay)
    {
        playWithHostToggle.setToggleState (shouldPlay, juce::dontSendNotification);
    }

    // Finds the read-out by comparing addresses. The linear sliders are not registered with this
    // listener; they show their values in their own text boxes.
    void MainHeaderComponent::sliderValueChanged (juce::Slider* slider)
    {
        const std::pair<RotaryKnobSlider*, juce::Label*> knobs[] = {
            { &swingKnob, &swingReadout },
            { &velocityKnob, &velocityReadout },
            { &timingKnob, &timingReadout },
            { &humanizeKnob, &humanizeReadout },
            { &densityKnob, &densityReadout },
            { &hatAccentKnob, &hatAccentReadout },
        };

        for (const auto& [knob, readout] : knobs)
            if (slider == knob)
                readout->setText (knobReadoutText (*knob), juce::dontSendNotification);
    }

    //==============================================================================
    void MainHeaderComponent::resized()
    {
        // The layout may answer FULL with a narrower arrangement, so its result is stored before
        // updateVisibility(), which reads it.
        const auto layout = computeLayout (getWidth(), getHeight(), controlsMode, maximiseButton.isVisible());
        controlsArrangement = layout.controlsArrangement;
        updateVisibility();

        // A slot that was not placed keeps its earlier bounds, so hiding it is left to the
        // visibility set above.
        for (int i = 0; i < slotCount; ++i)
            if (layout.placed[static_cast<size_t> (i)])
                componentFor (static_cast<Slot> (i))->setBounds (layout.bounds[static_cast<size_t> (i)]);

        // Runs after the bounds are set because the font follows the box: a box 9 pixels high gets
        // a 9 point font, and one 20 high stays at 12. A caption without height yet is skipped, so
        // that no font of size 0 is made.
        for (auto* caption : { &swingCaption, &velocityCaption, &timingCaption, &humanizeCaption, &densityCaption, &tempoModeCaption, &barsCaption, &genreCaption, &substyleCaption, &seedCaption, &snapCaption, &playbackCaption, &zoomCaption, &hatAccentCaption, &laneHeightCaption, &bpmLabel, &volumeLabel, &snapStatusLabel })
            if (caption->getHeight() > 0)
                caption->setFont (makeFont (juce::jmin (captionFontHeight, static_cast<float> (caption->getHeight()))));
    }

    void MainHeaderComponent::paint (juce::Graphics& g)
    {
        const auto W = static_cast<float> (getWidth()), H = static_cast<float> (getHeight());
        // Inset by half a pixel so that the one pixel border falls on whole pixels and is not cut
        // off at the component's edge.
        const auto body = juce::Rectangle<float> (0.5f, 0.5f, W - 1.0f, H - 1.0f);

        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff1e2126), 0.0f, juce::Colour (0xff14161a), H));
        g.fillRoundedRectangle (body, 10.0f);
        g.setColour (juce::Colour (0x14ffffff));
        g.drawRoundedRectangle (body, 10.0f, 1.0f);
        // The accent strip is drawn last, over the border, with an alpha of 0x28, 40 of 255 or
        // about 16 percent, so the background shows through.
        g.setColour (juce::Colour (0x28e89942));
        g.fillRect (0.0f, 0.0f, W, 2.0f);
    }
} // namespace dsg
