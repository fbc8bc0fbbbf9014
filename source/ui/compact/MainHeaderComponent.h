/*
 * Declares the header bar as a set of public controls, callbacks and setters around a private
 * layout. User input goes from a control through its handler to a callback, and the owner answers
 * through the setters, which update the display without calling back. The mode requested by the
 * owner or the ADV button is held apart from the arrangement the current width permits: height and
 * caption follow the first, and the visibility of the FULL controls follows the second.
 */
#pragma once

#include "ui/compact/HeaderLayout.h"
#include "ui/widgets/CompactControlsLookAndFeel.h"
#include "ui/widgets/DragGestureButton.h"
#include "ui/widgets/RotaryKnobSlider.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace dsg
{
    // The bar across the top of both editors: transport, pattern actions, tempo, groove knobs, style
    // choices, snap and playback, Hat Accent, output volume and view controls. A pure view: the owner
    // attaches parameters to its controls, fills its callbacks and calls its setters.
    class MainHeaderComponent : public juce::Component,
                                private juce::Slider::Listener
    {
    public:
        // Based on int because the mode is stored, and passed to the static helpers, as a plain
        // int.
        enum HeaderControlsMode : int
        {
            FULL = 0,
            COMPACT = 1,
            HIDDEN = 2
        };

        MainHeaderComponent();
        ~MainHeaderComponent() override;

        //==============================================================================
        std::function<void()> onGenerate;
        std::function<void()> onMutate;
        std::function<void()> onClearAll;
        // shouldPlay is true when the button showed "Play" at the click. The owner has to confirm
        // the new state with setPlayState.
        std::function<void (bool shouldPlay)> onPlayToggled;
        std::function<void()> onExportFull;
        std::function<void()> onExportLoopWav;
        // A click on the drag button without a drag; the start of a drag goes to onDragFullGesture
        // instead.
        std::function<void()> onDragFullClicked;
        std::function<void()> onDragFullGesture;
        std::function<void()> onJumpToStart;
        std::function<void()> onStepBackward;
        std::function<void()> onStepForward;
        std::function<void()> onJumpToEnd;
        std::function<void()> onToggleMaximise;
        // Sends both values even when one slider moved: zoom from 0.25 to 8 and lane height from
        // 22 to 64.
        std::function<void (float zoom, float laneHeight)> onViewScaleChanged;
        // The id is 1 for "Adaptive", 2 for "Micro", and 10 to 19 for "1/4" to "1/64T" in list
        // order.
        std::function<void (int snapId)> onSnapChanged;
        // The id is 1 for "Play Flag" and 2 for "Loop Range".
        std::function<void (int playbackId)> onPlaybackModeChanged;
        // Called for a click on the ADV button, after the new mode is applied, and not for a call
        // to setHeaderControlsMode.
        std::function<void (HeaderControlsMode)> onHeaderControlsModeChanged;
        std::function<void (bool)> onPlayWithHostChanged;

        //==============================================================================
        juce::Slider bpmSlider;
        juce::ToggleButton bpmLockToggle { "Lock" };
        juce::ToggleButton syncToggle { "Sync" };
        RotaryKnobSlider swingKnob, velocityKnob, timingKnob, humanizeKnob, densityKnob;
        juce::ComboBox tempoModeBox, barsBox, genreBox, substyleBox;
        juce::Slider seedSlider;
        juce::ComboBox snapBox, playbackBox;
        juce::ToggleButton seedLockToggle { "Seed Lock" };
        // Hidden until setMaximiseButtonVisible(true). Change its visibility through that setter,
        // because the layout depends on it.
        juce::TextButton maximiseButton { "Max" };
        juce::Slider zoomSlider, laneHeightSlider, outputSlider;
        // The caption is also the play state that the click handler reads, so change it through
        // setPlayState.
        juce::TextButton playButton { "Play" };
        juce::TextButton jumpToStartButton { "|<" };
        juce::TextButton stepBackwardButton { "<<" };
        juce::TextButton stepForwardButton { ">>" };
        juce::TextButton jumpToEndButton { ">|" };
        juce::TextButton mutateButton { "Mutate" };
        juce::TextButton clearAllButton { "Clear All" };
        juce::TextButton exportFullButton { "Export Full" };
        juce::TextButton exportLoopWavButton { "Export Loop WAV" };
        DragGestureButton dragFullButton { "Drag Full" };
        juce::TextButton generateButton { "Generate Pattern" };
        juce::ToggleButton playWithHostToggle { "Start play with DAW" };
        juce::Label titleLabel, versionLabel, referenceStatusLabel, bpmLabel;
        juce::Label swingCaption, swingReadout, velocityCaption, velocityReadout, timingCaption, timingReadout, humanizeCaption, humanizeReadout, densityCaption, densityReadout;
        juce::Label tempoModeCaption, barsCaption, genreCaption, substyleCaption, seedCaption, snapCaption, playbackCaption, zoomCaption;
        juce::Label snapStatusLabel, hatAccentCaption, hatAccentReadout, laneHeightCaption, outputLabel, volumeLabel;
        juce::TextButton advButton { "ADV" };
        RotaryKnobSlider hatAccentKnob;
        juce::ToggleButton hatAccentLockToggle { "Lk" };

        //==============================================================================
        void setHeaderControlsMode (HeaderControlsMode mode);
        // The cast is valid because controlsMode starts as FULL and is assigned only from a
        // HeaderControlsMode.
        HeaderControlsMode getHeaderControlsMode() const noexcept { return static_cast<HeaderControlsMode> (controlsMode); }
        int getPreferredHeight() const noexcept;
        // An empty text hides the label; any other text shows it unless the mode is HIDDEN.
        void setReferenceStatusText (const juce::String& text);
        void setMaximisedState (bool maximised);
        void setMaximiseButtonVisible (bool visible);
        void setPlayState (bool playing);
        void setBpmSliderLocked (bool locked);
        // The density is limited to 0 to 2, and the knob is disabled while locked.
        void setHatAccentDensity (float density, bool locked);
        void setPlaybackModeId (int id);
        void setSnapStatusText (const juce::String& text);
        void setPlayWithHost (bool shouldPlay);

        // A knob's value text: one decimal and "%" for Swing, two decimals for the others.
        static juce::String knobValueText (double value, bool percent);
        // Recognises Swing by address, so pass one of this header's own knobs.
        juce::String knobReadoutText (const juce::Slider& knob) const;

        // Keeps only "0123456789.-" and reads the rest as a number; 0 when nothing readable is left.
        static double parseNumericText (const juce::String& text);

        // The ADV caption of a mode, and the mode ADV moves on to.
        static juce::String advCaption (int mode);
        static HeaderControlsMode nextMode (int mode) noexcept;

        static int preferredHeightFor (int mode) noexcept;

        void paint (juce::Graphics&) override;
        void resized() override;

    private:
        // Keeps the read-outs in step with the six knobs, whether the user or an attached
        // parameter moves them.
        void sliderValueChanged (juce::Slider*) override;

        void setupKnob (RotaryKnobSlider& knob, juce::Label& readout, const juce::String& name, double minimum, double maximum, double step, bool percent);
        void setupLinearSlider (juce::Slider& slider, double minimum, double maximum, double step, const juce::String& suffix);
        void installHandlers();
        // Reads controlsArrangement, so resized() calls it after storing the new layout's
        // arrangement.
        void updateVisibility();
        // Returns null for slotCount, which stands for no control.
        juce::Component* componentFor (header_layout::Slot slot);

        // Declared after the controls, so it is destroyed before them; the destructor detaches it
        // first.
        SharedCompactControlsLookAndFeel controlsLookAndFeel;
        // The mode that was asked for. It decides the preferred height and the ADV caption, even
        // when the width forces another arrangement.
        int controlsMode = FULL;
        int controlsArrangement = FULL; // COMPACT while FULL is too narrow for its own row

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainHeaderComponent)
    };
} // namespace dsg
