#pragma once

#include "ui/compact/LaneRowState.h"
#include "ui/widgets/ClickableLabel.h"
#include "ui/widgets/CompactControlsLookAndFeel.h"
#include "ui/widgets/DragGestureButton.h"
#include "ui/widgets/RotaryKnobSlider.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace dsg
{
    // One line of the lane list: the lane's name, role and sample, its switches (regenerate, solo, mute,
    // clear, lock, enable), volume and pan knobs, sample stepping, a drag-to-host button and a menu
    // button. A pure view over a LaneRowState copy; every action leaves through a callback carrying the
    // lane id. Three width classes (display modes 0 wide, 1 medium, 2 narrow) show fewer controls.
    class TrackRowComponent : public juce::Component,
                              public juce::SettableTooltipClient
    {
    public:
        explicit TrackRowComponent (const LaneRowState& state);
        ~TrackRowComponent() override;

        //==============================================================================
        std::function<void (const juce::String&)> onRegenerateLane;
        std::function<void (const juce::String&)> onImportMidi;
        std::function<void (const juce::String&, bool)> onSoloChanged;
        std::function<void (const juce::String&, bool)> onMuteChanged;
        std::function<void (const juce::String&)> onClearLane;
        std::function<void (const juce::String&, bool)> onLockChanged;
        std::function<void (const juce::String&, bool)> onEnabledChanged;
        std::function<void (const juce::String&)> onDragClicked;
        std::function<void (const juce::String&)> onDragGesture;
        std::function<void (const juce::String&, float)> onHatFxDensityChanged;
        std::function<void (const juce::String&, bool)> onHatFxDensityLockChanged;
        std::function<void (const juce::String&)> onExportLane;
        std::function<void (const juce::String&)> onPreviousSample;
        std::function<void (const juce::String&)> onNextSample;
        std::function<void (const juce::String&)> onSampleMenu;
        std::function<void (const juce::String&)> onLaneSelected;
        std::function<void (const juce::String&)> onRenameLane;
        std::function<void (const juce::String&)> onDeleteLane;
        std::function<void (const juce::String&, float)> onVolumeChanged;

        // The pan knob moved: the new pan (-1..1) alone, so that the owner changes only the pan of the
        // lane's current sound and nothing else of it.
        std::function<void (const juce::String&, float)> onPanChanged;

        std::function<void (const juce::String&)> onMoveLaneUp;
        std::function<void (const juce::String&)> onMoveLaneDown;
        std::function<void (int)> onKeyRootChanged;
        std::function<void (int)> onScaleModeChanged;
        std::function<void (const juce::String&, const Sub808LaneSettings&)> onSub808SettingsChanged;

        //==============================================================================
        // Takes a new state; toggles, knobs and labels change without firing callbacks.
        void refresh (const LaneRowState& state);

        void setDisplayMode (int mode);
        int getDisplayMode() const noexcept { return displayMode; }

        // The narrowest row that holds every control of the wide mode side by side, and the mode a row
        // of a width shows in full: 0 (wide) from that width on, 1 (medium) below it.
        static int wideModeMinimumWidth() noexcept;
        static int displayModeThatFits (int width) noexcept;

        // Hat-effects rows only (type 9): density 0..2 and its lock.
        void setHatFxDensity (float density, bool locked);

        // Sub808 rows only (type 10).
        void setSub808LaneSettings (const Sub808LaneSettings& settings);
        void setSub808KeyAndScale (int keyRoot, int scaleMode);

        const juce::String& getLaneId() const noexcept { return laneId; }
        std::optional<int> getRuntimeTrackType() const noexcept { return runtimeTrackType; }
        const Sub808LaneSettings& getSub808Settings() const noexcept { return sub808Settings; }

        //==============================================================================
        // The lane menu of the "..." button, built from the row's current state, and what a chosen item
        // does (ids as in buildLaneMenu; 0 or below: nothing).
        juce::PopupMenu buildLaneMenu() const;
        void handleLaneMenuResult (int itemId);
        void showLaneMenu();

        void mouseDown (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;
        void resized() override;

        //==============================================================================
        ClickableLabel nameLabel;
        juce::Label descriptionLabel;
        juce::TextButton regenerateButton { "RG" };
        juce::ToggleButton soloToggle { "S" };
        juce::ToggleButton muteToggle { "M" };
        juce::TextButton clearButton { "C" };
        juce::ToggleButton lockToggle { "L" };
        juce::ToggleButton enableToggle { "E" };
        juce::Label volumeCaption { {}, "Vol" };
        juce::Label volumeReadout;
        RotaryKnobSlider volumeKnob;
        juce::Label panCaption { {}, "Pan" };
        juce::Label panReadout;
        RotaryKnobSlider panKnob;
        juce::Label widthCaption { {}, "Width" };
        juce::Label widthReadout;
        juce::Slider widthSlider;
        juce::TextButton previousSampleButton { "<" };
        ClickableLabel sampleLabel;
        juce::TextButton nextSampleButton { ">" };
        juce::Label keyCaption { {}, "Key" };
        juce::ComboBox keyBox;
        juce::Label scaleCaption { {}, "Scale" };
        juce::ComboBox scaleBox;
        DragGestureButton dragButton { "Drag" };
        juce::Slider hatFxDensitySlider;
        juce::Label hatFxCaption { {}, "HFX" };
        juce::Label hatFxReadout { {}, "1.00" };
        juce::ToggleButton hatFxLockToggle { "Lk" };
        juce::TextButton exportButton { "Export" };
        juce::TextButton menuButton { "..." };

    private:
        void copyIdentity (const LaneRowState& state);
        void updateLabelStyles();
        void updateReadouts();
        void applyEnablement();
        void applyDisplayMode();
        void installHandlers();
        void layoutWide();
        void layoutMedium();
        void layoutNarrow();
        int nameIndent() const noexcept;
        void fire (const std::function<void (const juce::String&)>& callback) const;

        SharedCompactControlsLookAndFeel controlsLookAndFeel;

        juce::String laneId, groupName, dependencyName, roleBadge;
        std::optional<int> runtimeTrackType;
        int generationPriority = 50;
        bool isCore = true, supportsDragExport = true, isGhostTrack = false;
        bool helper = false, hasDependency = false;
        int displayMode = 0;

        float hatFxDensity = 1.0f;
        bool hatFxDensityLocked = false;
        int sub808Key = 0;
        int sub808Scale = 0;
        Sub808LaneSettings sub808Settings;
        SoundLayerState sound;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackRowComponent)
    };

    // The row class the lane list creates.
    class LaneHeaderComponent : public TrackRowComponent
    {
    public:
        using TrackRowComponent::TrackRowComponent;
    };
} // namespace dsg
