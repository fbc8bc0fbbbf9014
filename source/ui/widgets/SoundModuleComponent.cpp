/*
 * Builds and drives the sound module panel, which edits a copy of one sound layer. The owner
 * supplies a target and its layer through setTargetState, which loads them into the controls;
 * edits travel back through commitControlsToLayer, which updates the copy and passes it to
 * onLayerEdited. Values pushed into the controls are set without notification, mostly under a
 * loading flag as well, so they don't return as edits. `kept` holds further values in dial units,
 * from which dials are refilled. Tabs, cards and scrolling change a few state fields, then
 * recompute the layout in resized().
 */
#include "ui/widgets/SoundModuleComponent.h"

#include "model/ProjectTree.h"
#include "ui/widgets/Fonts.h"
#include "ui/widgets/HardwarePalette.h"
#include "ui/widgets/SoundModuleTexts.h"

namespace dsg
{
    using namespace sound_layout;
    namespace texts = sound_texts;

    namespace
    {
        constexpr int dialInset = 16; // the circle HardwareLookAndFeel draws
        constexpr int scrollStep = 44;

        const juce::Colour titleColour = palette::light;
        const juce::Colour captionColour = palette::muted;
        const juce::Colour dialOutline { 0xff483a2c };

        // The fixed description of one dial. setupDial reads the caption, range and colour once,
        // and refreshValueReadouts calls `format` at each refresh. Rows are found by index, so a
        // new dial needs its row at the same position as its enum value; a row left out at the end
        // would be zero-filled and leave a null `format` to be called.
        struct DialSpec
        {
            const char* caption;
            double minimum, maximum, step;
            double skewMidpoint; // 0: linear
            juce::uint32 accent;
            // Receives the dial's value in dial units, so a percentage arrives as 0..100 and not
            // as 0..1.
            juce::String (*format) (double);
        };

        // Captions, ranges and accents of the 24 dials, in the order of sound_layout::Dial.
        const std::array<DialSpec, dialCount> dialSpecs { {
            { "FREQ", 20.0, 20000.0, 1.0, 850.0, 0xffe8b060, texts::formatFrequency },
            { "GAIN", -12.0, 12.0, 0.1, 0.0, 0xfffcd68f, texts::formatGain },
            { "Q", 0.2, 8.0, 0.01, 1.0, 0xffb9763d, texts::formatQ },
            { "PAN", -1.0, 1.0, 0.01, 0.0, 0xfffcd68f, texts::formatPan },
            { "WIDTH", 0.0, 2.0, 0.01, 0.0, 0xffe8b060, texts::formatWidth },
            { "FOCUS", 0.0, 100.0, 1.0, 0.0, 0xfffcd68f, texts::formatPercent },
            { "EDGE", 0.0, 100.0, 1.0, 0.0, 0xffb9763d, texts::formatPercent },
            { "LOW CENTER", 0.0, 100.0, 1.0, 0.0, 0xffe8b060, texts::formatPercent },
            { "AIR SPREAD", 0.0, 100.0, 1.0, 0.0, 0xfffcd68f, texts::formatPercent },
            { "RATIO", 1.5, 20.0, 0.1, 0.0, 0xfffcd68f, texts::formatRatio },
            { "THRESHOLD", -36.0, -6.0, 0.1, 0.0, 0xffb9763d, texts::formatThreshold },
            { "MIX", 0.0, 100.0, 1.0, 0.0, 0xffe8b060, texts::formatPercent },
            { "ATTACK", 2.0, 30.0, 0.1, 0.0, 0xfffcd68f, texts::formatMilliseconds },
            { "RELEASE", 40.0, 300.0, 1.0, 0.0, 0xffe8b060, texts::formatMilliseconds },
            { "SATURATION", 0.0, 100.0, 1.0, 0.0, 0xffb9763d, texts::formatPercent },
            { "SIZE", 0.0, 100.0, 1.0, 0.0, 0xffe8b060, texts::formatPercent },
            { "MIX", 0.0, 100.0, 1.0, 0.0, 0xfffcd68f, texts::formatPercent },
            { "PREDELAY", 0.0, 60.0, 1.0, 0.0, 0xffb9763d, texts::formatMilliseconds },
            { "ER / TAIL", 0.0, 100.0, 1.0, 0.0, 0xffe8b060, texts::formatPercent },
            { "DRY", 0.0, 100.0, 1.0, 0.0, 0xffb3b8be, texts::formatPercent },
            { "WET", 0.0, 100.0, 1.0, 0.0, 0xffc56656, texts::formatPercent },
            { "ATTACK", 0.0, 100.0, 1.0, 0.0, 0xfffcd68f, texts::formatPercent },
            { "SUSTAIN", 0.0, 100.0, 1.0, 0.0, 0xffe8b060, texts::formatPercent },
            { "GAIN", -6.0, 12.0, 0.1, 0.0, 0xffb9763d, texts::formatGain },
        } };

        // Compressor ORDER items: where the compressor sits and its character.
        constexpr int preGlueId = 1;
        // makeCombo numbers items from 1, so the four ORDER entries have ids 1 to 4. Each PUNCH id
        // is the GLUE id before it plus one, and loadLayerIntoControls computes ids that way;
        // reordering the items would break it.
        constexpr int postGlueId = 3;

        constexpr int eqPreId = 1;
        constexpr int shapeBellId = 2;

        // Stage tabs in their order on the strip, with the stage each focuses.
        struct TabSpec
        {
            Slot slot;
            const char* text;
            int stage;
        };

        // This one table drives the creation of the tab buttons, their click handlers and their
        // highlight, so a tab added here gets all three.
        const std::array<TabSpec, 6> tabSpecs { {
            { compTab, "COMP", compStage },
            { reverbTab, "REVERB", reverbStage },
            { monstaTab, "MONSTA", monstaStage },
            { transientTab, "TRANSIENT", transientStage },
            { eqTab, "EQ", eqStage },
            { stereoTab, "STEREO", stereoStage },
        } };

        // Depends on the order of the Slot enum: header slots come up to resetButton, tabs start
        // at compTab, and what lies between belongs to the stages and scrolls. A slot added in the
        // wrong group gets the wrong parent component.
        bool isHeaderSlot (Slot slot) noexcept { return slot <= resetButton || slot >= compTab; }

        // Writes the layer into a temporary tree so that two layers can be compared by what is
        // stored of them. A field that writeSoundSettings leaves out doesn't make two layers
        // differ.
        juce::ValueTree storedForm (const SoundLayerState& layer)
        {
            juce::ValueTree node ("LAYER");
            writeSoundSettings (node, layer, "sound");
            return node;
        }
    } // namespace

    bool sameSoundLayer (const SoundLayerState& a, const SoundLayerState& b)
    {
        // isEquivalentTo compares properties and children by content, whereas == on two ValueTrees
        // would only ask whether they share the same node.
        return storedForm (a).isEquivalentTo (storedForm (b));
    }

    //==============================================================================
    SoundModuleComponent::RotaryDial::RotaryDial()
    {
        setWantsKeyboardFocus (false);
    }

    float SoundModuleComponent::RotaryDial::getDialRadius() const noexcept
    {
        // Mirrors the circle that is drawn: the smaller dimension less the inset, halved. A dial
        // of 60 x 52 gives min (44, 36) / 2 = 18; a dial of 16 pixels or less gives 0 instead of a
        // negative radius.
        return static_cast<float> (juce::jmin (juce::jmax (0, getWidth() - dialInset), juce::jmax (0, getHeight() - dialInset))) / 2.0f;
    }

    bool SoundModuleComponent::RotaryDial::isInsideDial (juce::Point<float> position) const noexcept
    {
        const auto radius = getDialRadius();
        const auto centre = juce::Point<float> (static_cast<float> (getWidth()) / 2.0f, static_cast<float> (getHeight()) / 2.0f);
        return position.getDistanceSquaredFrom (centre) <= radius * radius;
    }

    void SoundModuleComponent::RotaryDial::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
    {
        // The base slider would react to the wheel anywhere in its bounds; this leaves the value
        // alone when the pointer is in a corner beside the circle.
        if (isInsideDial (event.position))
            juce::Slider::mouseWheelMove (event, wheel);
    }

    //==============================================================================
    SoundModuleComponent::SoundModuleComponent()
    {
        // Children without a look-and-feel of their own take it from their parents, so setting it
        // on the panel covers the buttons, combos and dials inside.
        setLookAndFeel (&hardwareLookAndFeel.get());

        // Has to come first: the loop below dereferences every entry of slotComponents without a
        // null check, and so do the getters that the handlers and loaders use.
        createChildren();

        // Neither the viewport nor the content takes clicks itself, but their children still do. A
        // click on bare card background therefore falls through to the panel.
        viewport.setInterceptsMouseClicks (false, true);
        content.setInterceptsMouseClicks (false, true);
        viewport.addAndMakeVisible (content);
        addAndMakeVisible (viewport);

        scrollBar.setSingleStepSize (scrollStep);
        scrollBar.addListener (this);
        // Added without being shown; resized() makes it visible when the layout asks for a scroll
        // bar.
        addChildComponent (scrollBar);

        // Stage children scroll with the content; header children and tabs stay on the panel.
        for (size_t i = 0; i < slotComponents.size(); ++i)
        {
            auto& child = *slotComponents[i];
            if (isHeaderSlot (static_cast<Slot> (i)))
                addAndMakeVisible (child);
            else
                content.addAndMakeVisible (child);
        }

        for (auto& d : dials)
            for (juce::Component* child : { static_cast<juce::Component*> (&d.caption), static_cast<juce::Component*> (&d.readout), static_cast<juce::Component*> (&d.dial) })
                content.addAndMakeVisible (child);

        // `true` includes nested children, so the panel also hears mouse events that land on a
        // control inside the content. The destructor removes the listener again.
        content.addMouseListener (this, true);
        installHandlers();

        // The panel starts out showing the default layer. The readouts come last because they are
        // formatted from the values that the dials hold by then.
        loadLayerIntoControls();
        updateStageTabs();
        refreshValueReadouts();
    }

    SoundModuleComponent::~SoundModuleComponent()
    {
        // Listeners and look-and-feel are detached while all members still exist. JUCE expects
        // that no component still uses a look-and-feel when it is deleted, and the shared one may
        // go together with this panel.
        content.removeMouseListener (this);
        scrollBar.removeListener (this);
        setLookAndFeel (nullptr);
    }

    // Creates a label and stores it under its slot, which then owns it. The reference is taken
    // before the move and stays valid, because moving the unique_ptr doesn't move the label.
    // Labels let clicks through, so they don't block whatever lies behind them.
    juce::Label& SoundModuleComponent::makeLabel (Slot slot, const juce::String& text, float height, juce::Colour colour, juce::Justification justification)
    {
        auto label = std::make_unique<juce::Label> (juce::String(), text);
        label->setFont (makeFont (height, true));
        label->setColour (juce::Label::textColourId, colour);
        label->setJustificationType (justification);
        label->setInterceptsMouseClicks (false, false);
        auto& ref = *label;
        slotComponents[static_cast<size_t> (slot)] = std::move (label);
        return ref;
    }

    juce::ComboBox& SoundModuleComponent::makeCombo (Slot slot, const juce::StringArray& items, int selectedId)
    {
        auto combo = std::make_unique<juce::ComboBox>();
        combo->addItemList (items, 1);
        combo->setJustificationType (juce::Justification::centredLeft);
        combo->setColour (juce::ComboBox::backgroundColourId, palette::ink);
        combo->setColour (juce::ComboBox::outlineColourId, juce::Colour (0x8cb9763d));
        combo->setColour (juce::ComboBox::textColourId, palette::light);
        combo->setColour (juce::ComboBox::arrowColourId, palette::gold);

        // An id of 0 means that nothing is selected at first, as for the TARGET combo, which has
        // no items until setTargetState fills it.
        if (selectedId > 0)
            combo->setSelectedId (selectedId, juce::dontSendNotification);

        auto& ref = *combo;
        slotComponents[static_cast<size_t> (slot)] = std::move (combo);
        return ref;
    }

    juce::TextButton& SoundModuleComponent::makeButton (Slot slot, const juce::String& text, const char* role, bool toggle, bool accent)
    {
        auto button = std::make_unique<juce::TextButton> (text);
        button->getProperties().set (HardwareLookAndFeel::soundRoleProperty, juce::String (role));
        button->setClickingTogglesState (toggle);
        button->setWantsKeyboardFocus (false);

        const bool strip = juce::String (role) == "strip";
        // `strip` is tested first, so the accent only changes the body colour of buttons that are
        // not tabs.
        button->setColour (juce::TextButton::buttonColourId, strip ? juce::Colour (0xff262524) : accent ? juce::Colour (0xe6b9763d)
                                                                                                        : juce::Colour (0xff292828));
        // The cast selects the withAlpha overload that takes 0..255; the float overload expects
        // 0..1.
        button->setColour (juce::TextButton::buttonOnColourId, accent ? palette::gold : palette::amber.withAlpha (static_cast<juce::uint8> (0xeb)));
        button->setColour (juce::TextButton::textColourOffId, accent ? juce::Colour (0xff828181) : palette::light);
        button->setColour (juce::TextButton::textColourOnId, juce::Colour (0xff828181));

        // Tabs aren't toggle buttons. Their highlight comes from this property, which
        // updateStageTabs rewrites whenever the focused stage changes.
        if (strip)
            button->getProperties().set (HardwareLookAndFeel::selectedProperty, false);

        auto& ref = *button;
        slotComponents[static_cast<size_t> (slot)] = std::move (button);
        return ref;
    }

    void SoundModuleComponent::setupDial (Dial which)
    {
        const auto& spec = dialSpecs[static_cast<size_t> (which)];
        auto& d = dials[static_cast<size_t> (which)];

        d.caption.setText (spec.caption, juce::dontSendNotification);
        d.caption.setFont (makeFont (10.0f, true));
        d.caption.setColour (juce::Label::textColourId, captionColour);
        d.caption.setJustificationType (juce::Justification::centredLeft);
        d.caption.setInterceptsMouseClicks (false, false);

        d.readout.setFont (makeFont (10.5f, true));
        d.readout.setColour (juce::Label::textColourId, palette::gold);
        d.readout.setJustificationType (juce::Justification::centredRight);
        d.readout.setInterceptsMouseClicks (false, false);

        const auto accent = juce::Colour (spec.accent);
        d.dial.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        d.dial.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        d.dial.setRange (spec.minimum, spec.maximum, spec.step);

        // The skew is worked out from the current minimum and maximum, so the range must be set
        // before it. For FREQ the midpoint of 850 puts 850 Hz at half travel, where a linear dial
        // from 20 to 20000 would show 10010.
        if (spec.skewMidpoint > 0.0)
            d.dial.setSkewFactorFromMidPoint (spec.skewMidpoint);

        d.dial.setColour (juce::Slider::rotarySliderFillColourId, accent.withAlpha (static_cast<juce::uint8> (0xf2)));
        d.dial.setColour (juce::Slider::trackColourId, accent.withAlpha (static_cast<juce::uint8> (0x8c)));
        d.dial.setColour (juce::Slider::thumbColourId, palette::gold);
        d.dial.setColour (juce::Slider::rotarySliderOutlineColourId, dialOutline);
    }

    // Fills every slot and sets up every dial, but places nothing: bounds and visibility come from
    // resized(). The texts and selections given here are starting values, many of which the first
    // load replaces.
    void SoundModuleComponent::createChildren()
    {
        const auto left = juce::Justification::centredLeft;
        const auto right = juce::Justification::centredRight;

        // Header.
        makeLabel (titleLabel, "VORK SOUND", 16.0f, titleColour, left);
        makeLabel (moduleRackLabel, "MODULE RACK", 10.5f, palette::amber, left);
        makeLabel (targetCaption, "TARGET", 10.0f, captionColour, left);
        makeLabel (statusLine, "Editing: Global sound layer", 11.5f, titleColour, left);
        auto& badgeLabel = makeLabel (badge, "GLOBAL", 10.0f, palette::ink.withAlpha (0.8f), juce::Justification::centred);
        badgeLabel.setColour (juce::Label::backgroundColourId, palette::gold);
        badgeLabel.setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
        makeLabel (routingLine, "Routing: shared sound shaping for the full kit.", 10.2f, palette::coolGrey, left);
        makeLabel (flowLine, "FLOW: PRE EQ  |  STEREO 100%  |  COMP OFF  |  MONSTA 0%  |  REV 0%  |  TRANS 0%", 10.0f, palette::amber, right);

        // The status lines get the whole height of their short rows.
        for (auto slot : { routingLine, flowLine })
            getLabel (slot).setBorderSize ({});

        makeCombo (targetCombo, {}, 0).setTooltip ("Choose whether the Sound Module edits the global layer or a specific lane target.");
        makeButton (bypassButton, "BYPASS", "action", true, false);
        makeButton (resetButton, "RESET", "action", false, true);

        // EQ.
        makeLabel (eqTitle, "EQ", 14.5f, titleColour, left);
        makeLabel (eqSubtitle, "Drum contour stage", 10.0f, captionColour, left);
        makeLabel (eqFocusLine, "FOCUS: BODY", 10.0f, palette::gold, left);
        makeLabel (eqRangeLine, "120-250 Hz  |  weight / body", 9.5f, palette::coolGrey, right);
        makeLabel (eqOrderCaption, "ORDER", 10.0f, captionColour, left);
        makeLabel (eqBandCaption, "BAND", 10.0f, captionColour, left);
        makeLabel (eqShapeCaption, "SHAPE", 10.0f, captionColour, left);
        makeCombo (eqOrderCombo, { "PRE", "POST" }, eqPreId);
        // Id 3 is BODY, matching the starting text of the focus line. Ids are one above the band
        // index, so this stands for band 2.
        makeCombo (eqBandCombo, { "LOW CUT", "WEIGHT", "BODY", "BOX", "ATTACK", "AIR", "HIGH CUT" }, 3);
        makeCombo (eqShapeCombo, { "LOW CUT", "BELL", "HIGH CUT" }, shapeBellId);
        makeButton (eqActiveButton, "ACTIVE", "action", true, false).setToggleState (true, juce::dontSendNotification);

        // Stereo field.
        makeLabel (stereoTitle, "STEREO FIELD", 13.0f, titleColour, left);
        makeLabel (stereoSubtitle, "Center hold and side bite", 10.0f, captionColour, left);
        makeLabel (stereoInputLabel, "INPUT L/R", 9.5f, palette::coolGrey, left);
        makeLabel (stereoOutputLabel, "OUTPUT BUS", 9.5f, palette::amber, right);
        makeButton (monoSafeButton, "MONO SAFE", "action", true, false);

        // Compressor.
        makeLabel (compTitle, "COMPRESSOR", 13.5f, titleColour, left);
        makeLabel (compSubtitle, "Dynamics and density", 10.0f, captionColour, left);
        makeLabel (compOrderCaption, "ORDER", 10.0f, captionColour, left);
        makeCombo (compOrderCombo, { "PRE GLUE", "PRE PUNCH", "POST GLUE", "POST PUNCH" }, postGlueId);
        makeButton (powerButton, "POWER", "action", true, false);

        // Reverb, glitch, transient.
        makeLabel (reverbTitle, "REVERB", 13.0f, titleColour, left);
        makeLabel (reverbSubtitle, "Tight room and depth", 10.0f, captionColour, left);
        makeLabel (monstaTitle, "MONSTAFX", 13.0f, titleColour, left);
        makeLabel (monstaSubtitle, "Tempo glitch and broken repeat", 10.0f, captionColour, left);
        makeButton (chaosButton, "CHAOS", "action", false, true);
        makeLabel (transientTitle, "TRANSIENT", 13.5f, titleColour, left);
        makeLabel (transientSubtitle, "Fast hit / body hold / trim", 10.0f, captionColour, left);
        makeButton (smoothButton, "SMOOTH", "action", true, false);
        makeButton (limitButton, "LIMIT", "action", true, false);

        for (int i = 0; i < dialCount; ++i)
            setupDial (static_cast<Dial> (i));

        for (const auto& tab : tabSpecs)
            makeButton (tab.slot, tab.text, "strip", false, false);
    }

    void SoundModuleComponent::installHandlers()
    {
        // Stage controls do nothing while the panel pushes values into them itself.
        const auto guarded = [this] (auto action)
        {
            // The flag is read when the control fires, not when the handler is installed. The
            // action is copied into the returned lambda, so one wrapped handler can be given to
            // several controls.
            return [this, action]
            {
                if (! loadingControls)
                    action();
            };
        };

        getCombo (targetCombo).onChange = [this]
        { applyTargetSelection(); };
        // BYPASS, like EQ ORDER below, only rewrites the flow line; neither handler touches the
        // layer or notifies the owner.
        getButton (bypassButton).onClick = [this]
        { updateFlowSummary(); };
        getButton (resetButton).onClick = [this]
        { resetLayer(); };
        getCombo (eqOrderCombo).onChange = [this]
        { updateFlowSummary(); };

        getCombo (eqBandCombo).onChange = guarded ([this]
                                                   { selectBand(); });
        getCombo (eqShapeCombo).onChange = guarded ([this]
                                                    { editBand (true); });
        getButton (eqActiveButton).onClick = guarded ([this]
                                                      { editBand (false); });

        for (auto dial : { eqFreq, eqGain, eqQ })
            getDial (dial).onValueChange = guarded ([this]
                                                    { editBand (true); });

        // These dials need no step of their own, since commitControlsToLayer reads them directly.
        for (auto dial : { pan, width, focus, edge, lowCenter, airSpread })
            getDial (dial).onValueChange = guarded ([this]
                                                    { commitControlsToLayer(); });
        getButton (monoSafeButton).onClick = guarded ([this]
                                                      { commitControlsToLayer(); });

        // commitControlsToLayer doesn't read the compressor controls, so they have to be written
        // into the layer first. In the opposite order the owner would receive the previous
        // compressor settings.
        const auto compressorEdit = guarded ([this]
                                             {
                                                 writeCompressorFromControls();
                                                 commitControlsToLayer(); });
        getCombo (compOrderCombo).onChange = compressorEdit;
        for (auto dial : { ratio, threshold, compMix, compAttack, release, saturation })
            getDial (dial).onValueChange = compressorEdit;
        getButton (powerButton).onClick = guarded ([this]
                                                   { switchCompressorPower(); });

        // Each reverb dial first records its own value in `kept`, in dial units, and then passes
        // on the mix as 0..1: a MIX dial at 35 passes 0.35, whichever of the four dials was moved.
        getDial (reverbSize).onValueChange = guarded ([this]
                                                      { kept.reverbSize = dialValue (reverbSize); writeReverbFromControls (dialValue (reverbMix) / 100.0); });
        getDial (reverbMix).onValueChange = guarded ([this]
                                                     { kept.reverbMix = dialValue (reverbMix); writeReverbFromControls (dialValue (reverbMix) / 100.0); });
        getDial (predelay).onValueChange = guarded ([this]
                                                    { kept.reverbPredelay = dialValue (predelay); writeReverbFromControls (dialValue (reverbMix) / 100.0); });
        getDial (erTail).onValueChange = guarded ([this]
                                                  { kept.reverbErTail = dialValue (erTail); writeReverbFromControls (dialValue (reverbMix) / 100.0); });

        // updateGlitchText refills both dials from `kept`. Without this assignment, its next call
        // would put the dial back to its value from before the edit.
        getDial (dry).onValueChange = guarded ([this]
                                               { kept.glitchDry = dialValue (dry); commitControlsToLayer(); });
        getDial (wet).onValueChange = guarded ([this]
                                               { kept.glitchWet = dialValue (wet); commitControlsToLayer(); });
        getButton (chaosButton).onClick = [this]
        { reseedChaos(); };

        // The dial is captured by value, so the shared handler can tell editTransient which of the
        // three moved.
        for (auto dial : { transientAttack, transientSustain, transientGain })
            getDial (dial).onValueChange = guarded ([this, dial]
                                                    { editTransient (dial); });
        for (auto slot : { smoothButton, limitButton })
            getButton (slot).onClick = guarded ([this]
                                                { toggleTransientOption(); });

        for (const auto& tab : tabSpecs)
            getButton (tab.slot).onClick = [this, stage = tab.stage]
            { setFocusedStage (stage); };
    }

    //==============================================================================
    juce::Component& SoundModuleComponent::getSlotComponent (Slot slot) const
    {
        // The method is const, yet the component it returns can be changed, because a unique_ptr
        // doesn't pass its constness on to what it owns. That lets const methods use the getters
        // below.
        return *slotComponents[static_cast<size_t> (slot)];
    }

    // A cast to a reference can't yield null: asking for a slot that holds another kind of
    // component throws std::bad_cast. The combo and button getters behave the same way.
    juce::Label& SoundModuleComponent::getLabel (Slot slot) const
    {
        return dynamic_cast<juce::Label&> (getSlotComponent (slot));
    }

    juce::ComboBox& SoundModuleComponent::getCombo (Slot slot) const
    {
        return dynamic_cast<juce::ComboBox&> (getSlotComponent (slot));
    }

    juce::TextButton& SoundModuleComponent::getButton (Slot slot) const
    {
        return dynamic_cast<juce::TextButton&> (getSlotComponent (slot));
    }

    SoundModuleComponent::RotaryDial& SoundModuleComponent::getDial (Dial dial) noexcept
    {
        return dials[static_cast<size_t> (dial)].dial;
    }

    juce::Label& SoundModuleComponent::getReadout (Dial dial) noexcept
    {
        return dials[static_cast<size_t> (dial)].readout;
    }

    double SoundModuleComponent::dialValue (Dial dial) const
    {
        return dials[static_cast<size_t> (dial)].dial.getValue();
    }

    // Silent, so no handler runs. The slider still clamps to its range and snaps to its step: a Q
    // of 0.707 becomes 0.71 on a dial with steps of 0.01, so reading a dial back may not return
    // exactly what was set.
    void SoundModuleComponent::setDialValue (Dial dial, double value)
    {
        dials[static_cast<size_t> (dial)].dial.setValue (value, juce::dontSendNotification);
    }

    int SoundModuleComponent::selectedBandFromCombo() const
    {
        // Ids start at 1 and band indices at 0. With nothing selected the id is 0, which gives -1,
        // hence the clamp.
        return clampEqBandIndex (getCombo (eqBandCombo).getSelectedId() - 1);
    }

    bool SoundModuleComponent::isShownInDetail (int card) const noexcept
    {
        // A focused stage takes precedence: expandedCard counts only while no stage has the focus.
        if (focusedStage != noStage)
            return cardForStage (focusedStage) == card;

        return expandedCard == card;
    }

    //==============================================================================
    void SoundModuleComponent::loadLayerIntoControls()
    {
        // Sanitising comes first because everything below copies from the layer, both into the
        // controls and into `kept`.
        sanitiseLaneSound (editedLayer);

        underGuard ([this]
                    {
                        getCombo (eqBandCombo).setSelectedId (editedLayer.eq.selectedBand + 1, juce::dontSendNotification);
                        setDialValue (pan, juce::jlimit (-1.0f, 1.0f, editedLayer.pan));
                        setDialValue (width, juce::jlimit (0.0f, 2.0f, editedLayer.width));
                        setDialValue (focus, percentFromUnit (editedLayer.stereoFieldFocus));
                        setDialValue (edge, percentFromUnit (editedLayer.stereoFieldEdge));
                        setDialValue (lowCenter, percentFromUnit (editedLayer.stereoFieldLowCenterProtect));
                        setDialValue (airSpread, percentFromUnit (editedLayer.stereoFieldAirSpread));
                        getButton (monoSafeButton).setToggleState (editedLayer.stereoFieldMonoSafe, juce::dontSendNotification); });

        updateBandFocusText();

        const auto& comp = editedLayer.compressor;
        // `kept` uses dial units, so a stored mix of 0.35 becomes 35 here, while ratio, decibels
        // and milliseconds are taken over unchanged. These assignments must precede the second
        // guarded block and the two text updates at the end, which fill the dials from `kept`.
        kept.compMix = percentFromUnit (comp.mix);
        kept.compRatio = comp.ratio;
        kept.compThreshold = comp.thresholdDb;
        kept.compAttack = comp.attackMs;
        kept.compRelease = comp.releaseMs;
        kept.compSaturation = comp.saturation * 100.0;

        const auto& reverb = editedLayer.drumReverb;
        kept.reverbMix = percentFromUnit (reverb.mix);
        kept.reverbSize = percentFromUnit (reverb.size);
        kept.reverbPredelay = reverb.predelayMs;
        kept.reverbErTail = percentFromUnit (reverb.erTail);

        kept.glitchDry = editedLayer.monstaFx.dry * 100.0;
        kept.glitchWet = editedLayer.monstaFx.wet * 100.0;
        kept.transientAttack = editedLayer.drumTransient.attack * 100.0;
        kept.transientSustain = editedLayer.drumTransient.sustain * 100.0;
        kept.transientGain = editedLayer.drumTransient.gainDb;

        underGuard ([this, &comp]
                    {
                        getButton (powerButton).setToggleState (comp.enabled, juce::dontSendNotification);
                        // Orders 0 and 1 map to PRE, higher ones to POST, and character 1 adds one
                        // for PUNCH. Order 2 with character 1 gives 3 + 1 = 4, which is POST
                        // PUNCH.
                        const auto orderId = (comp.order < 2 ? preGlueId : postGlueId) + (comp.character == 1 ? 1 : 0);
                        getCombo (compOrderCombo).setSelectedId (orderId, juce::dontSendNotification);
                        setDialValue (ratio, kept.compRatio);
                        setDialValue (compMix, kept.compMix);
                        setDialValue (threshold, kept.compThreshold);
                        setDialValue (compAttack, kept.compAttack);
                        setDialValue (release, kept.compRelease);
                        setDialValue (saturation, kept.compSaturation);
                        updateCompressorText();
                        setDialValue (reverbSize, kept.reverbSize);
                        setDialValue (reverbMix, kept.reverbMix);
                        setDialValue (predelay, kept.reverbPredelay);
                        setDialValue (erTail, kept.reverbErTail); });

        updateGlitchText();
        updateTransientText();
    }

    // Copies the stereo, glitch and transient controls into the layer, completes it and reports it
    // to the owner. Band, compressor and reverb settings are not read from their controls here, so
    // handlers for those must have written them to the layer before calling this.
    void SoundModuleComponent::commitControlsToLayer()
    {
        auto& layer = editedLayer;
        layer.eq.selectedBand = clampEqBandIndex (layer.eq.selectedBand);

        layer.pan = juce::jlimit (-1.0f, 1.0f, static_cast<float> (dialValue (pan)));
        layer.width = juce::jlimit (0.0f, 2.0f, static_cast<float> (dialValue (width)));
        // Any commit switches the stereo field on, even one that was started by a compressor or
        // transient control.
        layer.stereoFieldEnabled = true;
        layer.stereoFieldFocus = unitFromPercent (dialValue (focus));
        layer.stereoFieldEdge = unitFromPercent (dialValue (edge));
        layer.stereoFieldMonoSafe = getButton (monoSafeButton).getToggleState();
        layer.stereoFieldLowCenterProtect = unitFromPercent (dialValue (lowCenter));
        layer.stereoFieldAirSpread = unitFromPercent (dialValue (airSpread));

        // No control is read for these three; they are only brought into 0..1 before deriveMacros
        // runs.
        layer.compression = juce::jlimit (0.0f, 1.0f, layer.compression);
        layer.reverb = juce::jlimit (0.0f, 1.0f, layer.reverb);
        layer.gate = juce::jlimit (0.0f, 1.0f, layer.gate);

        layer.monstaFx.dry = unitFromPercent (dialValue (dry));
        layer.monstaFx.wet = unitFromPercent (dialValue (wet));
        sanitiseMonstaFxSettings (layer.monstaFx);

        auto& transient = layer.drumTransient;
        transient.attack = unitFromPercent (dialValue (transientAttack));
        transient.sustain = unitFromPercent (dialValue (transientSustain));
        transient.gainDb = juce::jlimit (-6.0f, 12.0f, static_cast<float> (dialValue (transientGain)));
        transient.smooth = getButton (smoothButton).getToggleState();
        transient.limit = getButton (limitButton).getToggleState();
        sanitiseDrumTransientSettings (transient);

        // Runs after all the fields above are written, so that it works on the new settings, and
        // before the owner is given the layer.
        layer.deriveMacros();
        refreshValueReadouts();
        // From here on the controls may differ from the layer, for instance where a value was
        // clamped, so the next setTargetState must reload even if its layer is equal. This must
        // happen before the callback: an owner that answers from inside it sets the flag back to
        // true, and clearing it afterwards would undo that.
        controlsShowLayer = false;

        // While the target is unavailable, edits stay in the local copy and are not reported.
        if (targetValid && onLayerEdited)
            onLayerEdited (currentTarget, editedLayer);
    }

    void SoundModuleComponent::setTargetState (const std::vector<SoundTargetOption>& options, const SoundTargetDescriptor& current, const SoundLayerState& layer)
    {
        // Compared with shownTarget, not currentTarget: applyTargetSelection has already moved
        // currentTarget to the picked target, so a comparison with that would miss the change.
        const auto sameTarget = current == shownTarget;

        // The owner refreshes periodically: an unchanged state must neither reload nor repaint. After an
        // edit the controls are reloaded once, so that values the layer clamped show clamped; after a
        // TARGET pick they are reloaded too, even when the new target's layer equals the old one's.
        if (controlsShowLayer && sameTarget && sameSoundLayer (layer, editedLayer)
            && std::equal (options.begin(), options.end(), targetOptions.begin(), targetOptions.end(), [] (const auto& a, const auto& b)
                           { return a.label == b.label && a.target == b.target; }))
            return;

        auto& combo = getCombo (targetCombo);
        combo.clear (juce::dontSendNotification);
        targetOptions = options;

        int matchedId = 0;
        juce::String matchedLabel;

        for (size_t i = 0; i < options.size(); ++i)
        {
            // The id is the option's index plus one, because 0 means no selection in a combo box.
            // applyTargetSelection reverses this, so targetOptions must keep the order used here.
            const auto id = static_cast<int> (i) + 1;

            // An option without a label gets no entry but still uses up its id. Labels "A", "",
            // "B" give ids 1 and 3, and id 3 still leads to index 2.
            if (options[i].label.isNotEmpty())
                combo.addItem (options[i].label, id);

            // If the same target is listed twice, the first entry is the one selected.
            if (matchedId == 0 && options[i].target == current)
            {
                matchedId = id;
                matchedLabel = options[i].label;
            }
        }

        currentTarget = current;
        shownTarget = current;
        editedLayer = layer;
        targetValid = matchedId != 0;

        if (targetValid)
        {
            combo.setSelectedId (matchedId, juce::dontSendNotification);
        }
        else
        {
            // Clearing the selection first leaves the text below as plain display text, with no
            // option selected behind it.
            combo.setSelectedId (0, juce::dontSendNotification);
            combo.setText ("Unavailable: " + texts::soundTargetShortName (current), juce::dontSendNotification);
        }

        // A new target ends what belonged to the old one; a reload of the same target keeps the
        // user's display choices and a dot drag in progress.
        if (! sameTarget)
        {
            cancelBandDrag();
            getButton (bypassButton).setToggleState (false, juce::dontSendNotification);
            getCombo (eqOrderCombo).setSelectedId (eqPreId, juce::dontSendNotification);
        }

        getCombo (compOrderCombo).setSelectedId (postGlueId, juce::dontSendNotification);
        underGuard ([this]
                    { getCombo (eqBandCombo).setSelectedId (editedLayer.eq.selectedBand + 1, juce::dontSendNotification); });

        // The target, layer and validity are assigned above because the calls from here on read
        // those members. The readouts follow the load, since they are formatted from the dials.
        loadLayerIntoControls();
        updateStageTabs();
        updateTargetStatus (targetValid, matchedLabel);
        setEditingEnabled (targetValid);
        refreshValueReadouts();
        repaintContentArea (layout.eqDisplayArea);
        // Set last, once controls and layer agree; the next call with the same state can then
        // return early.
        controlsShowLayer = true;
    }

    void SoundModuleComponent::cancelBandDrag()
    {
        // The state is cleared before the callback runs, so a nested call finds no open gesture
        // and the end is reported once for each gesture. With no gesture open, the owner isn't
        // told anything.
        const auto gestureWasOpen = bandGestureOpen;
        draggingBand = -1;
        bandGestureOpen = false;

        if (gestureWasOpen && onEditGestureEnd)
            onEditGestureEnd();
    }

    void SoundModuleComponent::applyTargetSelection()
    {
        const auto id = getCombo (targetCombo).getSelectedId();

        // An id outside the list, such as 0 for no selection, falls back to a default-constructed
        // target. shownTarget is deliberately left alone, so that setTargetState recognises the
        // pick as a change.
        if (id >= 1 && id <= static_cast<int> (targetOptions.size()))
            currentTarget = targetOptions[static_cast<size_t> (id - 1)].target;
        else
            currentTarget = {};

        // The controls and the status texts still show the previous target until the owner answers.
        controlsShowLayer = false;

        if (onTargetChanged)
            onTargetChanged (currentTarget);
    }

    // Switches the editing controls off while the target is unavailable. The TARGET combo stays
    // usable, since it is the way to a valid target, and so do the tabs, which change only the
    // view. The comparison with compTab relies on the tabs coming last in the Slot enum.
    void SoundModuleComponent::setEditingEnabled (bool enabled)
    {
        for (size_t i = 0; i < slotComponents.size(); ++i)
        {
            const auto slot = static_cast<Slot> (i);
            auto& child = *slotComponents[i];
            const bool editing = dynamic_cast<juce::Button*> (&child) != nullptr || dynamic_cast<juce::ComboBox*> (&child) != nullptr;

            if (editing && slot != targetCombo && slot < compTab)
                child.setEnabled (enabled);
        }

        for (auto& d : dials)
            d.dial.setEnabled (enabled);
    }

    //==============================================================================
    void SoundModuleComponent::refreshValueReadouts()
    {
        // The same index serves both arrays, which have one entry for each dial.
        for (size_t i = 0; i < dials.size(); ++i)
            dials[i].readout.setText (dialSpecs[i].format (dials[i].dial.getValue()), juce::dontSendNotification);

        updateFlowSummary();

        // The card areas are in content coordinates, so they go through repaintContentArea to
        // allow for the scroll position.
        for (const auto& card : layout.cards)
            repaintContentArea (card.card);
    }

    // Collects its input from the controls and not from editedLayer, so the dials, combos and
    // buttons must be loaded before it is called. Percentages are passed as 0..100.
    void SoundModuleComponent::updateFlowSummary()
    {
        texts::FlowInputs in;
        in.bypass = getButton (bypassButton).getToggleState();
        in.eqOrderText = getCombo (eqOrderCombo).getText();
        in.width = dialValue (width);
        in.focusPercent = dialValue (focus);
        in.compressorOn = getButton (powerButton).getToggleState();
        in.compressorOrderText = getCombo (compOrderCombo).getText();
        in.glitchWetPercent = dialValue (wet);
        in.reverbMixPercent = dialValue (reverbMix);
        in.transientAttackPercent = dialValue (transientAttack);
        getLabel (flowLine).setText (texts::flowSummary (in), juce::dontSendNotification);
    }

    void SoundModuleComponent::updateStageTabs()
    {
        for (const auto& tab : tabSpecs)
        {
            auto& button = getButton (tab.slot);
            // Changing a component property doesn't cause a repaint by itself, hence the explicit
            // call after it.
            button.getProperties().set (HardwareLookAndFeel::selectedProperty, focusedStage == tab.stage);
            button.repaint();
        }
    }

    // Also reads currentTarget and targetValid, which must therefore be up to date. Without a
    // match the label is dropped, so the status isn't built from the name of an option that
    // doesn't apply.
    void SoundModuleComponent::updateTargetStatus (bool matched, const juce::String& label)
    {
        const auto status = texts::targetStatus (currentTarget, targetValid, matched ? label : juce::String());
        getLabel (statusLine).setText (status.status, juce::dontSendNotification);

        auto& badgeLabel = getLabel (badge);
        badgeLabel.setText (status.badge, juce::dontSendNotification);
        badgeLabel.setColour (juce::Label::backgroundColourId, status.badgeColour);
        badgeLabel.setColour (juce::Label::textColourId, juce::Colour (0xf20c0b0a));
        badgeLabel.setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);

        auto& routing = getLabel (routingLine);
        routing.setText (status.routing, juce::dontSendNotification);
        routing.setColour (juce::Label::textColourId, status.routingColour);
    }

    void SoundModuleComponent::updateCompressorText()
    {
        getLabel (compSubtitle).setText (texts::compressorSubtitle (editedLayer.compressor), juce::dontSendNotification);
    }

    void SoundModuleComponent::updateGlitchText()
    {
        // The dials are refilled from `kept` and not from the layer, so an edit to them has to be
        // recorded in `kept` first.
        underGuard ([this]
                    {
                        setDialValue (dry, kept.glitchDry);
                        setDialValue (wet, kept.glitchWet); });
        getLabel (monstaSubtitle).setText (texts::glitchModeText (editedLayer.monstaFx), juce::dontSendNotification);
    }

    void SoundModuleComponent::updateTransientText()
    {
        underGuard ([this]
                    {
                        setDialValue (transientAttack, kept.transientAttack);
                        setDialValue (transientSustain, kept.transientSustain);
                        setDialValue (transientGain, kept.transientGain);
                        getButton (smoothButton).setToggleState (editedLayer.drumTransient.smooth, juce::dontSendNotification);
                        getButton (limitButton).setToggleState (editedLayer.drumTransient.limit, juce::dontSendNotification); });

        // The text is built from the two buttons, so it must follow the block that sets them from
        // the layer.
        const auto text = texts::transientModeText (getButton (smoothButton).getToggleState(), getButton (limitButton).getToggleState());
        getLabel (transientSubtitle).setText (text, juce::dontSendNotification);
    }

    //==============================================================================
    void SoundModuleComponent::setFocusedStage (int stage)
    {
        // Choosing the focused stage again returns to the overview; any other number is limited to
        // 0..6. Clicking the EQ tab twice therefore opens the EQ stage and closes it again.
        focusedStage = stage == focusedStage ? noStage : juce::jlimit (0, 6, stage);

        // Leaving the focus also folds the cards, so the panel returns to the plain overview and
        // not to a card expanded before the stage was focused.
        if (focusedStage == noStage)
            expandedCard = noCard;

        // Reset before resized(), which feeds the offset into the new layout. resized() is called
        // directly because the panel's size hasn't changed, so JUCE wouldn't call it.
        layout.scrollOffset = 0;
        updateStageTabs();
        resized();
        repaint();
    }

    void SoundModuleComponent::toggleExpandedCard (int card)
    {
        // Cards can't be expanded while a stage has the focus; isShownInDetail would ignore the
        // expansion until the focus ended.
        if (focusedStage != noStage || card == noCard)
            return;

        expandedCard = card == expandedCard ? noCard : juce::jlimit (0, cardCount, card);
        layout.scrollOffset = 0;
        resized();
        repaint();
    }

    // True only for expansion in the overview; isShownInDetail also covers the card of a focused
    // stage.
    bool SoundModuleComponent::isCardExpanded (int card) const noexcept
    {
        return focusedStage == noStage && card == expandedCard;
    }

    int SoundModuleComponent::cardAt (juce::Point<int> panelPoint) const
    {
        // The qualifier is needed: inside the class, plain cardAt would find this member and not
        // the layout function.
        return sound_layout::cardAt (layout, focusedStage, panelPoint);
    }

    void SoundModuleComponent::setScrollOffset (int offset)
    {
        // With 900 pixels of content in a 600-pixel viewport the offset can reach 300, so a
        // request for 350 ends at 300. Content shorter than the viewport gives a maximum of 0.
        const auto maximum = juce::jmax (0, layout.contentHeight - layout.viewportArea.getHeight());
        const auto clamped = juce::jlimit (0, maximum, offset);

        // An unchanged offset, for instance a further step at the end of the range, costs neither
        // a new layout nor a repaint.
        if (clamped == layout.scrollOffset)
            return;

        layout.scrollOffset = clamped;
        resized();
        repaint();
    }

    void SoundModuleComponent::scrollBarMoved (juce::ScrollBar*, double newRangeStart)
    {
        setScrollOffset (juce::roundToInt (newRangeStart));
    }

    // Recomputes the whole layout from the size, focused stage, expanded card and scroll offset,
    // then applies it to the children. Besides JUCE, the methods that change one of those states
    // call it directly, so it must be able to run again at any time with an unchanged size.
    void SoundModuleComponent::resized()
    {
        // The layout object is replaced as a whole, so the old offset is passed in to carry the
        // scroll position over.
        layout = computeLayout (getWidth(), getHeight(), focusedStage, expandedCard, layout.scrollOffset);

        viewport.setBounds (layout.viewportArea);
        // Scrolling moves the content up inside the viewport: an offset of 44 puts its top at -44.
        content.setBounds (0, -layout.scrollOffset, layout.viewportArea.getWidth(), layout.contentHeight);

        scrollBar.setVisible (layout.scrollBarVisible);
        scrollBar.setBounds (layout.scrollBarBounds);

        if (layout.scrollBarVisible)
        {
            // The limits come first because the scroll bar fits its current range into them.
            // Neither call notifies, since scrollBarMoved would lead back into this method through
            // setScrollOffset.
            scrollBar.setRangeLimits (0.0, layout.contentHeight, juce::dontSendNotification);
            scrollBar.setCurrentRange (layout.scrollOffset, layout.viewportArea.getHeight(), juce::dontSendNotification);
        }

        for (size_t i = 0; i < slotComponents.size(); ++i)
        {
            auto& child = *slotComponents[i];
            const auto visible = layout.slotVisible[i];
            child.setVisible (visible);
            // Hidden children get empty bounds, so no position from an earlier layout is left
            // behind.
            child.setBounds (visible ? layout.slots[i] : juce::Rectangle<int>());
        }

        for (size_t i = 0; i < dials.size(); ++i)
        {
            auto& d = dials[i];
            const auto visible = layout.dialVisible[i];
            const auto& cell = layout.dials[i];

            // Caption, readout and knob share one visibility flag, so a dial appears or disappears
            // as a unit.
            d.caption.setVisible (visible);
            d.readout.setVisible (visible);
            d.dial.setVisible (visible);
            d.caption.setBounds (visible ? cell.caption : juce::Rectangle<int>());
            d.readout.setBounds (visible ? cell.readout : juce::Rectangle<int>());
            d.dial.setBounds (visible ? cell.dial : juce::Rectangle<int>());
        }
    }

    void SoundModuleComponent::repaintContentArea (juce::Rectangle<int> contentArea)
    {
        // Takes an area in content coordinates and repaints the matching part of the panel. If the
        // conversion leaves nothing, no repaint is requested.
        const auto area = layout.contentAreaToPanel (contentArea);

        if (! area.isEmpty())
            repaint (area);
    }
} // namespace dsg
