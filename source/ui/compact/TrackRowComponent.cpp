/*
 * Builds the child controls of a lane row, fills them from a LaneRowState and turns user input
 * into callbacks. The constructor styles the controls, adds them as children and installs the
 * handlers, then runs refresh and applyDisplayMode; later states enter through refresh again.
 * State flows inwards through setters that send no notification, so only user actions reach the
 * callbacks, which carry the lane id except for the key and scale ones. Visibility depends on the
 * display mode and enablement mainly on whether the lane has a runtime track type, while bounds
 * and painting are handled in TrackRowLayout.cpp.
 */
#include "ui/compact/TrackRowComponent.h"

#include "ui/widgets/Fonts.h"

namespace dsg
{
    namespace
    {
        const juce::Colour captionColour (0xffa0a8b6);

        // The colour is 0xAARRGGBB, so the leading ff is needed for an opaque button.
        void setButtonColour (juce::Button& button, juce::uint32 argb)
        {
            button.setColour (juce::TextButton::buttonColourId, juce::Colour (argb));
        }
    } // namespace

    TrackRowComponent::TrackRowComponent (const LaneRowState& state)
    {
        copyIdentity (state);

        nameLabel.setJustificationType (juce::Justification::centredLeft);
        nameLabel.setMouseCursor (juce::MouseCursor::PointingHandCursor);
        descriptionLabel.setJustificationType (juce::Justification::centredLeft);

        setButtonColour (regenerateButton, 0xff60789a);
        setButtonColour (clearButton, 0xff4a5262);
        setButtonColour (previousSampleButton, 0xff3a404c);
        setButtonColour (nextSampleButton, 0xff3a404c);
        setButtonColour (dragButton, 0xff5470a8);
        setButtonColour (exportButton, 0xff566a92);
        setButtonColour (menuButton, 0xff3a404c);

        for (auto* caption : { &volumeCaption, &panCaption, &widthCaption })
        {
            caption->setJustificationType (juce::Justification::centredLeft);
            caption->setColour (juce::Label::textColourId, captionColour);
        }
        keyCaption.setColour (juce::Label::textColourId, captionColour);
        scaleCaption.setColour (juce::Label::textColourId, captionColour);

        for (const auto& [readout, colour] : std::initializer_list<std::pair<juce::Label*, juce::uint32>> { { &volumeReadout, 0xffeed6ba }, { &panReadout, 0xffbee0ff } })
        {
            readout->setJustificationType (juce::Justification::centred);
            readout->setFont (makeFont (10.0f, true));
            readout->setColour (juce::Label::textColourId, juce::Colour (colour));
        }

        volumeKnob.displayName = "Volume";
        volumeKnob.setRange (0.0, 1.5, 0.01);
        volumeKnob.setValue (0.85, juce::dontSendNotification);
        volumeKnob.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (0xffdc964c));
        volumeKnob.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xffdc964c));
        volumeKnob.setColour (juce::Slider::thumbColourId, juce::Colour (0xfff8c47e));
        volumeKnob.setTooltip ("Lane volume");
        // The knob formats its own text with the same function as the read-out label, so both show
        // a value alike.
        volumeKnob.textFromValueFunction = [] (double v)
        { return volumeReadoutText (v); };
        // Typed text loses everything but digits, points and minus signs, so "vol 1.2" gives 1.2;
        // text with no digits gives 0.
        volumeKnob.valueFromTextFunction = [] (const juce::String& text)
        { return text.retainCharacters ("0123456789.-").getDoubleValue(); };

        panKnob.displayName = "Pan";
        // The knob counts in whole hundredths, -100 to 100, while the stored pan runs from -1 to
        // 1. The change handler divides by 100 and refresh multiplies by 100, so a new range here
        // means changing both.
        panKnob.setRange (-100.0, 100.0, 1.0);
        panKnob.setValue (0.0, juce::dontSendNotification);
        panKnob.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (0xff6ea8ec));
        panKnob.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xff76b0f4));
        panKnob.setColour (juce::Slider::thumbColourId, juce::Colour (0xffbee0ff));
        panKnob.setTooltip ("Pan: -100 left, 0 center, +100 right");
        panKnob.textFromValueFunction = [] (double v)
        { return panReadoutText (v); };
        panKnob.valueFromTextFunction = [] (const juce::String& text)
        { return parsePanText (text); };

        widthReadout.setJustificationType (juce::Justification::centredRight);
        widthReadout.setColour (juce::Label::textColourId, juce::Colour (0xffbee0ff));
        widthSlider.setSliderStyle (juce::Slider::LinearHorizontal);
        widthSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        // The range has to be set before the value: a slider clamps what it is given to its
        // current range, and with the default 0 to 10 the 100 below would end up as 10.
        widthSlider.setRange (0.0, 100.0, 1.0);
        widthSlider.setValue (100.0, juce::dontSendNotification);
        widthSlider.setColour (juce::Slider::trackColourId, juce::Colour (0xff6ea8ec));
        widthSlider.setColour (juce::Slider::backgroundColourId, juce::Colour (0x14ffffff));
        widthSlider.setColour (juce::Slider::thumbColourId, juce::Colour (0xffbee0ff));
        widthSlider.setTooltip ("Width: 0 mono, 100 stereo");

        sampleLabel.setText ("(none)", juce::dontSendNotification);
        sampleLabel.setJustificationType (juce::Justification::centred);
        sampleLabel.setColour (juce::Label::textColourId, juce::Colour (0xffd6dde8));
        sampleLabel.setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
        sampleLabel.setColour (juce::Label::backgroundColourId, juce::Colour (0x08ffffff));
        sampleLabel.setMouseCursor (juce::MouseCursor::PointingHandCursor);

        // Item ids start at 1 because a ComboBox uses id 0 for "nothing selected". An id is
        // therefore the key root plus one: "C" is root 0 with id 1, "B" is root 11 with id 12. The
        // scale box counts the same way.
        keyBox.addItemList ({ "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" }, 1);
        scaleBox.addItemList ({ "Minor", "Major", "HarmMinor" }, 1);

        hatFxDensitySlider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        hatFxDensitySlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        // setHatFxDensity clamps to the same 0 to 2, so the two limits belong together.
        hatFxDensitySlider.setRange (0.0, 2.0, 0.01);
        hatFxDensitySlider.setValue (1.0, juce::dontSendNotification);
        hatFxDensitySlider.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xff6eb0f8));
        hatFxDensitySlider.setColour (juce::Slider::thumbColourId, juce::Colour (0xffc4deff));
        hatFxDensitySlider.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xffd8e2ee));
        hatFxDensitySlider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
        hatFxDensitySlider.setTooltip ("HatFX density: 0 = no notes, 1 = original, >1 = more notes");
        hatFxCaption.setJustificationType (juce::Justification::centredLeft);
        hatFxCaption.setColour (juce::Label::textColourId, juce::Colour (0xffbcc4d2));
        hatFxReadout.setJustificationType (juce::Justification::centredLeft);
        hatFxReadout.setColour (juce::Label::textColourId, juce::Colour (0xffacd2ff));
        hatFxLockToggle.setColour (juce::ToggleButton::textColourId, juce::Colour (0xffbcc4d2));
        hatFxLockToggle.setTooltip ("Lock HatFX density");

        // The lane switches show their letter inside the box, lit in the switch's colour while on.
        for (const auto& [toggle, colour] : std::initializer_list<std::pair<juce::ToggleButton*, juce::uint32>> {
                 { &soloToggle, 0xffe8c547 }, { &muteToggle, 0xffd9604f }, { &lockToggle, 0xff6ea8ec }, { &enableToggle, 0xff6cc285 } })
        {
            CompactControlsLookAndFeel::makeLetterToggle (*toggle);
            toggle->setColour (juce::ToggleButton::tickColourId, juce::Colour (colour));
        }

        enableToggle.setToggleState (true, juce::dontSendNotification);
        sub808Settings = state.sub808;
        sound = state.sound;

        // The children are members, so adding them passes no ownership. A control missing from
        // this list would still get bounds but never appear. They all become visible here, which
        // is why applyDisplayMode has to run afterwards to hide those the mode does not show.
        for (auto* child : std::initializer_list<juce::Component*> {
                 &nameLabel, &descriptionLabel, &regenerateButton, &soloToggle, &muteToggle, &clearButton, &lockToggle, &enableToggle, &volumeCaption, &volumeReadout, &volumeKnob, &panCaption, &panReadout, &panKnob, &widthCaption, &widthReadout, &widthSlider, &previousSampleButton, &sampleLabel, &nextSampleButton, &keyCaption, &keyBox, &scaleCaption, &scaleBox, &dragButton, &hatFxDensitySlider, &hatFxCaption, &hatFxReadout, &hatFxLockToggle, &exportButton, &menuButton })
            addAndMakeVisible (child);

        // Children without a look-and-feel of their own take their parent's, so one call on the
        // row covers them.
        setLookAndFeel (&controlsLookAndFeel.get());
        installHandlers();
        refresh (state);
        applyDisplayMode();
    }

    // A component keeps only a plain pointer to its look-and-feel. The controlsLookAndFeel member
    // is destroyed before the base class and before the public controls, which are declared ahead
    // of it, so the pointer has to be cleared while it still exists.
    TrackRowComponent::~TrackRowComponent() { setLookAndFeel (nullptr); }

    // Runs on each refresh and not just at construction, because the list reuses a row in place
    // and its lane may then be a different one. Besides copying, it derives what painting and
    // layout read: helper and hasDependency choose colours and the name indent, and roleBadge is
    // the badge text. dependencyName must be assigned before hasDependency is worked out from it.
    void TrackRowComponent::copyIdentity (const LaneRowState& state)
    {
        laneId = state.laneId;
        runtimeTrackType = state.runtimeTrackType;
        groupName = state.groupName;
        dependencyName = state.dependencyName;
        generationPriority = state.generationPriority;
        isCore = state.isCore;
        supportsDragExport = state.supportsDragExport;
        isGhostTrack = state.isGhostTrack;

        const auto kind = LaneRowKind::of (state);
        helper = kind.helper;
        hasDependency = dependencyName.isNotEmpty();
        roleBadge = laneRoleBadgeText (state);
    }

    // Calling an empty std::function throws, so an event that the owner has not connected is
    // dropped here. The id is read at the moment of the event, so a reused row reports its present
    // lane.
    void TrackRowComponent::fire (const std::function<void (const juce::String&)>& callback) const
    {
        if (callback)
            callback (laneId);
    }

    void TrackRowComponent::installHandlers()
    {
        // Both arguments are captured by reference and must be members of the row, since the
        // handler outlives this call. Holding the callback by reference also lets the owner assign
        // it after construction and still be called.
        const auto toggleFires = [this] (juce::ToggleButton& toggle, std::function<void (const juce::String&, bool)>& callback)
        {
            toggle.onClick = [this, &toggle, &callback]
            {
                // A toggle button has already flipped when onClick runs, so this passes the new
                // state: clicking an unlit "S" reports true.
                if (callback)
                    callback (laneId, toggle.getToggleState());
            };
        };

        regenerateButton.onClick = [this]
        { fire (onRegenerateLane); };
        clearButton.onClick = [this]
        { fire (onClearLane); };
        previousSampleButton.onClick = [this]
        { fire (onPreviousSample); };
        nextSampleButton.onClick = [this]
        { fire (onNextSample); };
        dragButton.onPlainClick = [this]
        { fire (onDragClicked); };
        dragButton.onDragStarted = [this]
        { fire (onDragGesture); };
        menuButton.onClick = [this]
        { showLaneMenu(); };

        toggleFires (soloToggle, onSoloChanged);
        toggleFires (muteToggle, onMuteChanged);
        toggleFires (lockToggle, onLockChanged);
        toggleFires (enableToggle, onEnabledChanged);

        // onClick passes no mouse event, so the button is read from the global modifier state. A
        // right click on the name selects nothing.
        nameLabel.onClick = [this]
        {
            if (! juce::ModifierKeys::currentModifiers.isRightButtonDown())
                fire (onLaneSelected);
        };

        // Here only the right button counts; a left click on the sample name has no effect.
        sampleLabel.onClick = [this]
        {
            if (juce::ModifierKeys::currentModifiers.isRightButtonDown())
                fire (onSampleMenu);
        };

        // The read-out is updated first and regardless of the callback, so it follows the knob
        // even when no owner listens.
        volumeKnob.onValueChange = [this]
        {
            updateReadouts();
            if (onVolumeChanged)
                onVolumeChanged (laneId, static_cast<float> (volumeKnob.getValue()));
        };

        panKnob.onValueChange = [this]
        {
            updateReadouts();
            // A knob at -35 becomes -0.35. The row's own copy of the sound is changed too, and
            // only its pan, so its other values stay as the last refresh left them.
            sound.pan = juce::jlimit (-1.0f, 1.0f, static_cast<float> (panKnob.getValue() / 100.0));
            if (onPanChanged)
                onPanChanged (laneId, sound.pan);
        };

        hatFxDensitySlider.onValueChange = [this]
        {
            hatFxDensity = static_cast<float> (hatFxDensitySlider.getValue());
            hatFxReadout.setText (juce::String (hatFxDensity, 2), juce::dontSendNotification);
            if (onHatFxDensityChanged)
                onHatFxDensityChanged (laneId, hatFxDensity);
        };

        hatFxLockToggle.onClick = [this]
        {
            hatFxDensityLocked = hatFxLockToggle.getToggleState();
            // While locked, the slider cannot be moved by the user, but setHatFxDensity can still
            // set it.
            hatFxDensitySlider.setEnabled (! hatFxDensityLocked);
            if (onHatFxDensityLockChanged)
                onHatFxDensityLockChanged (laneId, hatFxDensityLocked);
        };

        keyBox.onChange = [this]
        {
            // The id is turned back into a zero-based root: "D" has id 3 and gives 2. With nothing
            // selected the id is 0, and jmax turns the resulting -1 into 0.
            if (onKeyRootChanged)
                onKeyRootChanged (juce::jmax (0, keyBox.getSelectedId() - 1));
        };

        scaleBox.onChange = [this]
        {
            if (onScaleModeChanged)
                onScaleModeChanged (juce::jmax (0, scaleBox.getSelectedId() - 1));
        };
    }

    //==============================================================================
    void TrackRowComponent::refresh (const LaneRowState& state)
    {
        // This has to come first: updateLabelStyles reads helper and applyEnablement reads
        // runtimeTrackType, and in a reused row both would otherwise still describe the previous
        // lane.
        copyIdentity (state);

        nameLabel.setText (state.laneName, juce::dontSendNotification);
        descriptionLabel.setText (laneRowDescription (state), juce::dontSendNotification);
        updateLabelStyles();

        soloToggle.setToggleState (state.solo, juce::dontSendNotification);
        muteToggle.setToggleState (state.muted, juce::dontSendNotification);
        lockToggle.setToggleState (state.locked, juce::dontSendNotification);
        enableToggle.setToggleState (state.enabled, juce::dontSendNotification);

        sound = state.sound;
        volumeKnob.setValue (state.laneVolume, juce::dontSendNotification);
        // The slider snaps to whole steps but sound.pan does not: a pan of 0.333 shows as 33 while
        // the copy keeps 0.333 until the knob is moved.
        panKnob.setValue (juce::jlimit (-100.0, 100.0, static_cast<double> (sound.pan) * 100.0), juce::dontSendNotification);
        widthSlider.setValue (juce::jlimit (0.0, 100.0, static_cast<double> (sound.width) * 100.0), juce::dontSendNotification);
        // The silent setValue calls above skip onValueChange, which otherwise updates the
        // read-outs, so it is done by hand here.
        updateReadouts();

        sampleLabel.setText (state.sampleName.isEmpty() ? juce::String ("(none)") : state.sampleName, juce::dontSendNotification);
        sub808Settings = state.sub808;

        applyEnablement();
        setTooltip (laneRowTooltip (state));
        repaint();
    }

    // Helper lanes get smaller, dimmer text, and their names lose the bold. The choice rests on
    // the helper flag, so copyIdentity must have run before.
    void TrackRowComponent::updateLabelStyles()
    {
        nameLabel.setFont (helper ? makeFont (12.5f) : makeFont (13.0f, true));
        nameLabel.setColour (juce::Label::textColourId, juce::Colour (helper ? 0xffccd4e0 : 0xffe8ecf2));
        descriptionLabel.setFont (helper ? makeFont (9.5f) : makeFont (10.0f));
        descriptionLabel.setColour (juce::Label::textColourId, juce::Colour (helper ? 0xff7e8894 : 0xff9098a4));
    }

    // Reads the knobs and not the state, so the labels show values after clamping and snapping: a
    // lane volume of 2.0 reads as 1.5, the top of the knob's range.
    void TrackRowComponent::updateReadouts()
    {
        volumeReadout.setText (volumeReadoutText (volumeKnob.getValue()), juce::dontSendNotification);
        panReadout.setText (panReadoutText (panKnob.getValue()), juce::dontSendNotification);
    }

    // A lane without a runtime track type keeps its menu button, while its switches, knobs, sample
    // stepping and drag button are disabled; dragging also needs supportsDragExport. The density
    // slider is disabled on every call, so after a refresh it takes setHatFxDensity with an
    // unlocked density to enable it again.
    void TrackRowComponent::applyEnablement()
    {
        const auto hasType = runtimeTrackType.has_value();

        for (auto* control : std::initializer_list<juce::Component*> { &regenerateButton, &soloToggle, &muteToggle, &clearButton, &lockToggle, &enableToggle, &previousSampleButton, &nextSampleButton, &volumeKnob, &panKnob })
            control->setEnabled (hasType);

        dragButton.setEnabled (hasType && supportsDragExport);
        menuButton.setEnabled (true);
        widthSlider.setEnabled (false);
        hatFxDensitySlider.setEnabled (false);
        hatFxLockToggle.setEnabled (false);
    }

    // Changes visibility and enablement but no bounds, so a change of mode also needs resized.
    // Solo, mute, regenerate, the sample block, drag and menu are not listed because they stay
    // visible in all modes.
    void TrackRowComponent::applyDisplayMode()
    {
        const auto wide = displayMode == 0;

        for (auto* wideOnly : std::initializer_list<juce::Component*> { &descriptionLabel, &clearButton, &lockToggle, &volumeKnob, &volumeReadout, &panKnob, &panReadout })
            wideOnly->setVisible (wide);

        // Being visible is not enough to appear: in mode 1 layoutMedium gives this toggle empty
        // bounds.
        enableToggle.setVisible (displayMode == 0 || displayMode == 1);

        for (auto* hidden : std::initializer_list<juce::Component*> { &volumeCaption, &panCaption, &widthCaption, &widthReadout, &widthSlider, &keyCaption, &keyBox, &scaleCaption, &scaleBox, &exportButton, &hatFxCaption, &hatFxDensitySlider, &hatFxReadout, &hatFxLockToggle })
            hidden->setVisible (false);

        // The same rule for the knobs as in applyEnablement; the two places have to agree, or a
        // knob's state would depend on which ran last.
        const auto hasType = runtimeTrackType.has_value();
        volumeKnob.setEnabled (hasType);
        panKnob.setEnabled (hasType);
        widthSlider.setEnabled (false);
        hatFxDensitySlider.setEnabled (false);
        hatFxLockToggle.setEnabled (false);
    }

    void TrackRowComponent::setDisplayMode (int mode)
    {
        if (mode == displayMode)
            return;

        displayMode = mode;
        applyDisplayMode();
        // The row's size has not changed, so JUCE would not call resized by itself, and the
        // controls would keep the bounds of the former mode.
        resized();
        repaint();
    }

    void TrackRowComponent::setHatFxDensity (float density, bool locked)
    {
        // An empty optional never equals a value, so a row without a type returns here as well.
        if (runtimeTrackType != LaneType::HatFX)
            return;

        // Out-of-range input is clamped, not refused: 2.5 is stored as 2.0 and reads "2.00". The
        // slider is set silently, so the read-out text has to be written separately.
        hatFxDensity = juce::jlimit (0.0f, 2.0f, density);
        hatFxDensityLocked = locked;
        hatFxDensitySlider.setValue (hatFxDensity, juce::dontSendNotification);
        hatFxReadout.setText (juce::String (hatFxDensity, 2), juce::dontSendNotification);
        hatFxLockToggle.setToggleState (locked, juce::dontSendNotification);
        hatFxDensitySlider.setEnabled (! locked);
        hatFxCaption.setEnabled (true);
    }

    void TrackRowComponent::setSub808LaneSettings (const Sub808LaneSettings& settings)
    {
        // Ignored for other lane types. No callback fires, as the settings come from the owner.
        if (runtimeTrackType == LaneType::Sub808)
            sub808Settings = settings;
    }

    void TrackRowComponent::setSub808KeyAndScale (int keyRoot, int scaleMode)
    {
        if (runtimeTrackType != LaneType::Sub808)
            return;

        sub808Key = keyRoot;
        sub808Scale = scaleMode;
        // Root 0 selects id 1, "C", and scale 2 selects id 3, "HarmMinor". Numbers outside the
        // lists go to the nearest end, so a selection is always shown, while the fields above keep
        // the number as passed.
        keyBox.setSelectedId (juce::jlimit (1, 12, keyRoot + 1), juce::dontSendNotification);
        scaleBox.setSelectedId (juce::jlimit (1, 3, scaleMode + 1), juce::dontSendNotification);
    }

    //==============================================================================
    void TrackRowComponent::mouseDown (const juce::MouseEvent& event)
    {
        // Covers a right press that reaches the row itself rather than the label. The press
        // position and the label's bounds are both in the row's coordinates, so they compare
        // directly; a hidden label is left out because its bounds may be stale.
        if (event.mods.isRightButtonDown() && sampleLabel.isVisible() && sampleLabel.getBounds().contains (event.getPosition()))
            fire (onSampleMenu);
    }

    void TrackRowComponent::mouseUp (const juce::MouseEvent&) {}
} // namespace dsg
