#pragma once

#include "model/SoundLayerState.h"
#include "processor/OutputSpectrumAnalyser.h"
#include "processor/SoundTargets.h"
#include "ui/widgets/HardwareLookAndFeel.h"
#include "ui/widgets/SoundModuleEqDisplay.h"
#include "ui/widgets/SoundModuleLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace dsg
{
    // One entry of the TARGET combo: the text shown and the layer it stands for.
    struct SoundTargetOption
    {
        juce::String label;
        SoundTargetDescriptor target;
    };

    // Equal in every value a project stores of a layer.
    bool sameSoundLayer (const SoundLayerState& a, const SoundLayerState& b);

    // The sound module "rack": edits one sound layer (the kit's global layer or one lane's) through six
    // stages: EQ, stereo field, compressor, reverb, the MONSTA glitch and the transient shaper. It keeps
    // its own copy of the layer and of the target, reports every edit through onLayerEdited and is told
    // what to show through setTargetState; it never touches the processor or the project.
    class SoundModuleComponent : public juce::Component,
                                 private juce::ScrollBar::Listener
    {
    public:
        // The dial of the panel: takes the wheel only over the circle it draws.
        class RotaryDial : public juce::Slider
        {
        public:
            RotaryDial();

            float getDialRadius() const noexcept;
            bool isInsideDial (juce::Point<float> position) const noexcept;

            void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

        private:
            JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RotaryDial)
        };

        SoundModuleComponent();
        ~SoundModuleComponent() override;

        //==============================================================================
        // What the owner calls.

        // Shows a target list, the current target and its layer. A call that changes nothing (the same
        // options, target and layer) does nothing at all; one with the same target keeps BYPASS, EQ
        // ORDER and a band drag in progress; a new target ends that drag (firing onEditGestureEnd when
        // its gesture was open) and sets BYPASS off and EQ ORDER to PRE.
        void setTargetState (const std::vector<SoundTargetOption>& options, const SoundTargetDescriptor& current, const SoundLayerState& layer);

        // Stores the output spectrum for the EQ display; repaints only that display, and only when a
        // value moved by more than 0.0001 or the active flag flipped.
        void setSpectrumSnapshot (const SpectrumSnapshot& snapshot);

        std::function<void (const SoundTargetDescriptor&)> onTargetChanged;
        std::function<void (const SoundTargetDescriptor&, const SoundLayerState&)> onLayerEdited;
        std::function<void()> onEditGestureBegin;
        std::function<void()> onEditGestureEnd;

        //==============================================================================
        // State, for owners and tests.
        const SoundLayerState& getEditedLayer() const noexcept { return editedLayer; }
        const SoundTargetDescriptor& getCurrentTarget() const noexcept { return currentTarget; }
        bool isTargetValid() const noexcept { return targetValid; }
        int getFocusedStage() const noexcept { return focusedStage; }
        int getExpandedCard() const noexcept { return expandedCard; }
        int getHoveredBand() const noexcept { return hoveredBand; }
        int getDraggingBand() const noexcept { return draggingBand; }
        int getScrollOffset() const noexcept { return layout.scrollOffset; }
        const sound_layout::Layout& getLayout() const noexcept { return layout; }
        const SpectrumSnapshot& getSpectrumSnapshot() const noexcept { return spectrum; }

        juce::Component& getSlotComponent (sound_layout::Slot slot) const;
        juce::Label& getLabel (sound_layout::Slot slot) const;
        juce::ComboBox& getCombo (sound_layout::Slot slot) const;
        juce::TextButton& getButton (sound_layout::Slot slot) const;
        RotaryDial& getDial (sound_layout::Dial dial) noexcept;
        juce::Label& getReadout (sound_layout::Dial dial) noexcept;
        juce::ScrollBar& getScrollBar() noexcept { return scrollBar; }

        //==============================================================================
        // Stage focus, cards, scrolling and the EQ band dots (the mouse handlers use these).
        void setFocusedStage (int stage);
        void toggleExpandedCard (int card);
        bool isCardExpanded (int card) const noexcept;
        int cardAt (juce::Point<int> panelPoint) const;
        void setScrollOffset (int offset);
        int bandAt (juce::Point<int> contentPoint) const;
        void setHoveredBand (int band);
        void dragBandTo (juce::Point<int> contentPoint);
        bool isOverInteractiveChild (juce::Point<int> panelPoint) const;

        //==============================================================================
        void paint (juce::Graphics&) override;
        void resized() override;
        void mouseMove (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    private:
        // The last value of each compressor, reverb, glitch and transient dial, refilled by every load.
        struct KeptValues
        {
            double compRatio = 3.2, compThreshold = -20.0, compMix = 58.0, compAttack = 14.0, compRelease = 145.0, compSaturation = 18.0;
            double reverbSize = 32.0, reverbMix = 0.0, reverbPredelay = 14.0, reverbErTail = 40.0;
            double glitchDry = 100.0, glitchWet = 0.0;
            double transientAttack = 0.0, transientSustain = 25.0, transientGain = 0.0;
        };

        struct DialControls
        {
            juce::Label caption;
            juce::Label readout;
            RotaryDial dial;
        };

        //==============================================================================
        // Construction (SoundModuleComponent.cpp).
        void createChildren();
        void installHandlers();
        juce::Label& makeLabel (sound_layout::Slot, const juce::String& text, float height, juce::Colour colour, juce::Justification);
        juce::ComboBox& makeCombo (sound_layout::Slot, const juce::StringArray& items, int selectedId);
        juce::TextButton& makeButton (sound_layout::Slot, const juce::String& text, const char* role, bool toggle, bool accent);
        void setupDial (sound_layout::Dial);

        // Loading and committing the layer, the target flow.
        void loadLayerIntoControls();
        void commitControlsToLayer();
        void applyTargetSelection();
        void setEditingEnabled (bool enabled);
        void cancelBandDrag();

        template <typename Fn>
        void underGuard (Fn&& push)
        {
            const auto previous = loadingControls;
            loadingControls = true;
            push();
            loadingControls = previous;
        }

        // Stage edits (SoundModuleEdits.cpp).
        void selectBand();
        void editBand (bool autoActivate);
        void updateBandFocusText();
        void commitSelectedBand();
        void writeCompressorFromControls();
        void applyCompressorPreset();
        void switchCompressorPower();
        void writeReverbFromControls (double mix);
        void reseedChaos();
        void resetLayer();
        void editTransient (sound_layout::Dial moved);
        void toggleTransientOption();

        // Texts (SoundModuleComponent.cpp).
        void refreshValueReadouts();
        void updateFlowSummary();
        void updateStageTabs();
        void updateTargetStatus (bool matched, const juce::String& label);
        void updateCompressorText();
        void updateGlitchText();
        void updateTransientText();

        // Painting (SoundModulePainting.cpp).
        void paintCardBodies (juce::Graphics&);
        void repaintContentArea (juce::Rectangle<int> contentArea);

        void scrollBarMoved (juce::ScrollBar*, double newRangeStart) override;

        double dialValue (sound_layout::Dial) const;
        void setDialValue (sound_layout::Dial, double value);
        int selectedBandFromCombo() const;
        bool isShownInDetail (int card) const noexcept;

        //==============================================================================
        SharedHardwareLookAndFeel hardwareLookAndFeel;

        std::vector<SoundTargetOption> targetOptions;
        SoundTargetDescriptor currentTarget;
        SoundTargetDescriptor shownTarget; // whose layer the controls and status texts show; a TARGET pick runs ahead of it
        SoundLayerState editedLayer;
        bool targetValid = true;
        bool controlsShowLayer = false; // false after an edit: the controls may hold values the layer clamped
        int focusedStage = sound_layout::noStage;
        int expandedCard = sound_layout::noCard;
        KeptValues kept;
        bool loadingControls = false;

        sound_layout::Layout layout;
        SpectrumSnapshot spectrum;
        mutable eq_display::EqCurveCache eqCurve;
        int hoveredBand = -1;
        int draggingBand = -1;
        bool bandGestureOpen = false;

        std::array<std::unique_ptr<juce::Component>, sound_layout::slotCount> slotComponents;
        std::array<DialControls, sound_layout::dialCount> dials;
        juce::ScrollBar scrollBar { true };
        juce::Component viewport;
        juce::Component content;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoundModuleComponent)
    };
} // namespace dsg
