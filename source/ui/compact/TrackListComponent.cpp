/*
 * Shows one header row for each visible lane below a title strip. updateLaneRows merges the lane
 * layout with the tracks into LaneRowState values, sorts them by the stored lane order, and then
 * either refreshes the present rows or rebuilds them when their number has changed. Row events
 * leave through the list's own callbacks, which connectRow wires up when a row is created. Display
 * mode, row height and hat density are kept in the list so that rows created later get them as
 * well. setLaneOrder only stores the order, which takes effect with the next updateLaneRows.
 */
#include "ui/compact/TrackListComponent.h"

#include "ui/widgets/Fonts.h"

#include <algorithm>

namespace dsg
{
    namespace
    {
        // The first track whose lane id is the entry's, or whose type is the entry's lane type.
        const LaneTrack* boundTrack (const RuntimeLaneLayoutEntry& entry, const std::vector<LaneTrack>& tracks)
        {
            // Tracks with an empty lane id are excluded from the id test, since an entry without
            // an id would otherwise bind to the first of them. The returned pointer refers into
            // the vector and is valid only as long as that is unchanged.
            for (const auto& track : tracks)
                if ((track.laneId.isNotEmpty() && track.laneId == entry.laneId) || (entry.runtimeTrackType.has_value() && track.type == *entry.runtimeTrackType))
                    return &track;

            return nullptr;
        }

        // Works in two layers: the layout entry fills in the lane's description and defaults, then
        // a bound track overrides what the user can change.
        LaneRowState rowStateFor (const RuntimeLaneLayoutEntry& entry, const std::vector<LaneTrack>& tracks)
        {
            LaneRowState state;
            state.laneId = entry.laneId;
            state.laneName = entry.laneName;
            state.groupName = entry.groupName;
            state.dependencyName = entry.dependencyName;
            state.generationPriority = entry.generationPriority;
            state.isCore = entry.isCore;
            state.isVisibleInEditor = entry.isVisibleInEditor;
            state.enabled = entry.enabledByDefault;
            state.supportsDragExport = entry.supportsDragExport;
            state.isGhostTrack = entry.isGhostTrack;
            state.runtimeTrackType = entry.runtimeTrackType;

            // A lane without a track is normal: its row keeps enabledByDefault from the layout,
            // and the LaneRowState defaults for mute, solo, lock, volume and sound.
            if (const auto* track = boundTrack (entry, tracks))
            {
                state.enabled = track->enabled;
                state.muted = track->muted;
                state.solo = track->solo;
                state.locked = track->locked;

                // A track with no runtime type of its own must not erase the one taken from the
                // layout.
                if (track->runtimeTrackType.has_value())
                    state.runtimeTrackType = track->runtimeTrackType;

                state.laneVolume = track->laneVolume;
                state.sound = track->sound;
                state.sampleName = track->selectedSampleName;
                state.sub808 = track->sub808Settings;
            }

            return state;
        }
    } // namespace

    TrackListComponent::TrackListComponent()
    {
        addLaneButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff3a5474));
        addLaneButton.onClick = [this]
        {
            if (onAddLaneRequested)
                onAddLaneRequested();
        };
        addAndMakeVisible (addLaneButton);
    }

    TrackListComponent::~TrackListComponent() = default;

    // Works on its arguments alone and touches no component. Hidden lanes are dropped before
    // sorting, so the result has exactly one state per row to show.
    std::vector<LaneRowState> TrackListComponent::buildRowStates (const std::vector<RuntimeLaneLayoutEntry>& layout, const std::vector<LaneTrack>& tracks, const std::vector<juce::String>& order)
    {
        std::vector<LaneRowState> states;

        for (const auto& entry : layout)
            if (entry.isVisibleInEditor)
                states.push_back (rowStateFor (entry, tracks));

        const auto position = [&order] (const juce::String& laneId)
        {
            const auto it = std::find (order.begin(), order.end(), laneId);
            return static_cast<size_t> (it - order.begin()); // order.size() when absent: after all listed
        };

        // Lanes missing from the order all share the same position, so the sort has to be stable
        // to keep them in layout order. With layout A, B, C, D and order C, A, the positions are
        // 1, 2, 0, 2 and the result is C, A, B, D. An empty order leaves the layout order as it
        // is.
        std::stable_sort (states.begin(), states.end(), [&position] (const LaneRowState& a, const LaneRowState& b)
                          { return position (a.laneId) < position (b.laneId); });
        return states;
    }

    void TrackListComponent::updateLaneRows (const std::vector<RuntimeLaneLayoutEntry>& layout, const std::vector<LaneTrack>& tracks, int keyRoot, int scaleMode)
    {
        const auto states = buildRowStates (layout, tracks, laneOrder);

        // Only the number of rows is compared, not their lane ids. After a reordering, row i is
        // kept and refreshed with another lane's state, so a row must not hold on to anything tied
        // to its former lane.
        if (! rows.empty() && rows.size() == states.size())
        {
            for (size_t i = 0; i < states.size(); ++i)
            {
                rows[i]->refresh (states[i]);
                passDisplayValues (*rows[i], states[i], keyRoot, scaleMode);
            }

            repaint();
            return;
        }

        // Destroys the old rows, which also removes them from this component; pointers obtained
        // from getRow are invalid from here on.
        rows.clear();

        for (const auto& state : states)
        {
            auto row = std::make_unique<LaneHeaderComponent> (state);
            row->setDisplayMode (rowDisplayMode);
            row->refresh (state);
            connectRow (*row);
            passDisplayValues (*row, state, keyRoot, scaleMode);
            addAndMakeVisible (*row);
            // The child list holds only a plain pointer while rows owns the object. Moving the
            // unique_ptr does not move the row itself, so that pointer stays valid.
            rows.push_back (std::move (row));
        }

        // New rows have no bounds yet. The refresh path above can skip this because the number of
        // rows, and so their placement, is unchanged.
        resized();
        repaint();
    }

    // Called for new and refreshed rows alike and for every lane type, so a row that changes lane
    // still has the current key, scale and hat density.
    void TrackListComponent::passDisplayValues (TrackRowComponent& row, const LaneRowState& state, int keyRoot, int scaleMode)
    {
        row.setSub808KeyAndScale (keyRoot, scaleMode);
        row.setSub808LaneSettings (state.sub808);
        row.setHatFxDensity (hatFxDensity, hatFxDensityLocked);
    }

    void TrackListComponent::connectRow (TrackRowComponent& row)
    {
        // Each row callback calls the list's callback of the same name when that is set.
        const auto forward = [] (auto& listCallback)
        {
            // Captures the list's callback member by reference and not its present value, so a
            // callback assigned or replaced after the rows exist still takes effect. The generic
            // parameters let one lambda fit every callback signature.
            return [&listCallback] (auto&&... args)
            {
                if (listCallback)
                    listCallback (args...);
            };
        };

        // A row callback that is not listed here goes nowhere, so a new one needs a line of its
        // own and a member in the list with matching parameters.
        row.onRegenerateLane = forward (onRegenerateLane);
        row.onImportMidi = forward (onImportMidi);
        row.onSoloChanged = forward (onSoloChanged);
        row.onMuteChanged = forward (onMuteChanged);
        row.onClearLane = forward (onClearLane);
        row.onLockChanged = forward (onLockChanged);
        row.onEnabledChanged = forward (onEnabledChanged);
        row.onDragClicked = forward (onDragClicked);
        row.onDragGesture = forward (onDragGesture);
        row.onHatFxDensityChanged = forward (onHatFxDensityChanged);
        row.onHatFxDensityLockChanged = forward (onHatFxDensityLockChanged);
        row.onExportLane = forward (onExportLane);
        row.onPreviousSample = forward (onPreviousSample);
        row.onNextSample = forward (onNextSample);
        row.onSampleMenu = forward (onSampleMenu);
        row.onLaneSelected = forward (onLaneSelected);
        row.onRenameLane = forward (onRenameLane);
        row.onDeleteLane = forward (onDeleteLane);
        row.onVolumeChanged = forward (onVolumeChanged);
        row.onPanChanged = forward (onPanChanged);
        row.onMoveLaneUp = forward (onMoveLaneUp);
        row.onMoveLaneDown = forward (onMoveLaneDown);
        row.onKeyRootChanged = forward (onKeyRootChanged);
        row.onScaleModeChanged = forward (onScaleModeChanged);
        row.onSub808SettingsChanged = forward (onSub808SettingsChanged);
    }

    void TrackListComponent::setLaneOrder (const std::vector<juce::String>& laneIds)
    {
        laneOrder = laneIds;
    }

    void TrackListComponent::setRowDisplayMode (int mode)
    {
        if (mode == rowDisplayMode)
            return;

        rowDisplayMode = mode;

        // Rows already in the wanted mode are left untouched.
        for (auto& row : rows)
            if (row->getDisplayMode() != mode)
                row->setDisplayMode (mode);

        repaint();
    }

    void TrackListComponent::setRowHeight (int height)
    {
        // Limits the height to 22 to 80 pixels, so 10 becomes 22 and 200 becomes 80. The rows are
        // laid out again at once, and the repaint moves the closing line that paint derives from
        // this height.
        rowHeight = juce::jlimit (22, 80, height);
        resized();
        repaint();
    }

    void TrackListComponent::setHatFxDensity (float density, bool locked)
    {
        hatFxDensity = juce::jlimit (0.0f, 2.0f, density);
        hatFxDensityLocked = locked;

        // Only HatFX rows are updated straight away; the others receive the stored values with the
        // next updateLaneRows.
        for (auto& row : rows)
            if (row->getRuntimeTrackType() == LaneType::HatFX)
                row->setHatFxDensity (hatFxDensity, locked);
    }

    // Gives null for a negative or too large index. The list keeps ownership, so callers should
    // not store the pointer across updateLaneRows.
    TrackRowComponent* TrackListComponent::getRow (int index) const
    {
        return juce::isPositiveAndBelow (index, getNumRows()) ? rows[static_cast<size_t> (index)].get() : nullptr;
    }

    // Lists the ids from top to bottom as the rows stand now, which can differ from an order that
    // was stored but not yet applied.
    std::vector<juce::String> TrackListComponent::getRowLaneIds() const
    {
        std::vector<juce::String> ids;

        for (const auto& row : rows)
            ids.push_back (row->getLaneId());

        return ids;
    }

    //==============================================================================
    void TrackListComponent::resized()
    {
        // The button is 72 pixels wide with 10 to its right, hence the 82: in a list 400 wide it
        // spans 318 to 390. Below a width of 92 it stays at x 10 and is cut off on the right.
        addLaneButton.setBounds (juce::jmax (getWidth() - 82, 10), 2, 72, juce::jmax (headerHeight - 4, 18));

        auto y = juce::jmin (getHeight(), headerHeight);

        for (auto& row : rows)
        {
            // Rows that run past the bottom are cut, and later ones get height 0. With a header of
            // 24, rows of 30 and a height of 100, the third row gets 16 pixels and a fourth none.
            // Showing all rows in full takes at least headerHeight plus the row count times
            // rowHeight.
            const auto height = juce::jmax (0, juce::jmin (rowHeight, getHeight() - y));
            row->setBounds (0, y, getWidth(), height);
            y += height;
        }
    }

    void TrackListComponent::paint (juce::Graphics& g)
    {
        const auto width = getWidth();

        g.fillAll (juce::Colour (0xff111317));
        g.setColour (juce::Colour (0xff1e2228));
        g.fillRect (0, 0, width, headerHeight);

        g.setColour (juce::Colour (0xffd2d8e0));
        g.setFont (makeFont (12.5f, true));
        g.drawText ("INSTRUMENT RACK", juce::Rectangle<int> (10, 0, juce::jmax (width - 260, 120), headerHeight), juce::Justification::centredLeft, true);

        g.setColour (juce::Colour (0xff9aa4b2));
        g.setFont (makeFont (9.5f));
        // Starts at 170 to clear the title and ends 8 pixels before the right edge. The add button
        // is a child painted later, so it covers whatever part of the text reaches under it.
        g.drawText ("RG: regenerate lane | S: solo | M: mute | < / >: samples | Drag: export/drag | ...: lane actions",
                    juce::Rectangle<int> (170, 0, width - 178, headerHeight),
                    juce::Justification::centredLeft,
                    false);

        g.setColour (juce::Colour (0x14ffffff));
        g.fillRect (0, headerHeight, width, 1);

        // Uses the full row height, not the cut one. When the rows fill or overrun the component
        // this lies at or past the bottom, and the closing line is left out.
        const auto rowsEnd = headerHeight + getNumRows() * rowHeight;

        if (rowsEnd < getHeight())
        {
            g.setColour (juce::Colour (0x16ffffff));
            g.fillRect (0, rowsEnd, width, 1);
        }
    }
} // namespace dsg
