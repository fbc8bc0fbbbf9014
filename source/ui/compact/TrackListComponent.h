#pragma once

#include "model/LaneTrack.h"
#include "model/RuntimeLaneLayout.h"
#include "ui/compact/TrackRowComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace dsg
{
    // The "INSTRUMENT RACK": a header strip with a title, a help line and "+ Lane", above one row per
    // visible lane. A pure view: it builds one LaneRowState per row from the layout and the tracks its
    // owner hands it, and forwards every row event to its own callback of the same name.
    class TrackListComponent : public juce::Component
    {
    public:
        TrackListComponent();
        ~TrackListComponent() override;

        //==============================================================================
        std::function<void()> onAddLaneRequested;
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
        std::function<void (const juce::String&, float)> onPanChanged;
        std::function<void (const juce::String&)> onMoveLaneUp;
        std::function<void (const juce::String&)> onMoveLaneDown;
        std::function<void (int)> onKeyRootChanged;
        std::function<void (int)> onScaleModeChanged;
        std::function<void (const juce::String&, const Sub808LaneSettings&)> onSub808SettingsChanged;

        //==============================================================================
        // Refreshes the rows in place when their number is unchanged (and not zero), else rebuilds them.
        void updateLaneRows (const std::vector<RuntimeLaneLayoutEntry>& layout, const std::vector<LaneTrack>& tracks, int keyRoot, int scaleMode);

        // The display order the next updateLaneRows sorts the rows by.
        void setLaneOrder (const std::vector<juce::String>& laneIds);

        void setRowDisplayMode (int mode);
        void setRowHeight (int height);
        void setHatFxDensity (float density, bool locked);

        int getRowHeight() const noexcept { return rowHeight; }
        int getHeaderHeight() const noexcept { return headerHeight; }
        int getNumRows() const noexcept { return static_cast<int> (rows.size()); }
        int getContentHeight() const noexcept { return getNumRows() * rowHeight + headerHeight; }
        TrackRowComponent* getRow (int index) const;

        // The lane ids of the rows, top to bottom.
        std::vector<juce::String> getRowLaneIds() const;

        // One row's state per visible layout entry, sorted stably by the position of its lane id in
        // the order (ids not in it last, in layout order).
        static std::vector<LaneRowState> buildRowStates (const std::vector<RuntimeLaneLayoutEntry>& layout, const std::vector<LaneTrack>& tracks, const std::vector<juce::String>& order);

        juce::TextButton addLaneButton { "+ Lane" };

        void paint (juce::Graphics&) override;
        void resized() override;

    private:
        void connectRow (TrackRowComponent& row);
        void passDisplayValues (TrackRowComponent& row, const LaneRowState& state, int keyRoot, int scaleMode);

        std::vector<std::unique_ptr<LaneHeaderComponent>> rows;
        std::vector<juce::String> laneOrder;
        int rowHeight = 30;
        int headerHeight = 24;
        int rowDisplayMode = 0;
        float hatFxDensity = 1.0f;
        bool hatFxDensityLocked = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackListComponent)
    };
} // namespace dsg
