/*
 * Wires the panel's callbacks to processor writes and feeds the processor's state back to the
 * panel. A target pick or layer edit goes from the panel's callback into the processor, and a
 * refresh then reads the project and target back and hands them to setTargetState. The hooks given
 * to setCallbacks are optional: while they are empty, edits are stored directly and refresh() runs
 * at once.
 */
#include "ui/widgets/SoundModuleController.h"

#include "model/LaneTypes.h"

namespace dsg
{
    SoundModuleController::SoundModuleController (SoundModuleProcessor& processorToUse, SoundModuleComponent& panelToBind)
        : processor (&processorToUse)
        , panel (&panelToBind)
    {
        bind();
    }

    // The panel's callbacks capture this, so they are cleared here, and the panel must still exist
    // at that point.
    SoundModuleController::~SoundModuleController()
    {
        panel->onTargetChanged = nullptr;
        panel->onLayerEdited = nullptr;
        panel->onEditGestureBegin = nullptr;
        panel->onEditGestureEnd = nullptr;
    }

    void SoundModuleController::bind()
    {
        panel->onTargetChanged = [this] (const SoundTargetDescriptor& target)
        { applyTargetSelection (target); };
        panel->onLayerEdited = [this] (const SoundTargetDescriptor& target, const SoundLayerState& layer)
        { applyLayerEdit (target, layer); };

        // The gesture hooks are looked up when the gesture happens, so hooks set after bind are used.
        panel->onEditGestureBegin = [this]
        {
            if (beginEditGesture)
                beginEditGesture();
        };
        panel->onEditGestureEnd = [this]
        {
            if (endEditGesture)
                endEditGesture();
        };
    }

    void SoundModuleController::setCallbacks (EditRunner newRunEdit, RefreshRequest newRequestRefresh, std::function<void()> newBegin, std::function<void()> newEnd)
    {
        runEdit = std::move (newRunEdit);
        requestRefresh = std::move (newRequestRefresh);
        beginEditGesture = std::move (newBegin);
        endEditGesture = std::move (newEnd);
    }

    void SoundModuleController::refresh()
    {
        refreshSoundTargets (processor->getProjectSnapshot());
    }

    // The current target comes from the processor and not from the project copy. Its layer is then
    // looked up in the copy, so the panel receives a matching pair.
    void SoundModuleController::refreshSoundTargets (const PatternProject& projectCopy)
    {
        const auto current = processor->getSoundModuleTarget();
        const auto layer = soundLayerForTarget (projectCopy, current);
        panel->setTargetState (buildTargetOptions (projectCopy), current, layer);
    }

    std::vector<SoundTargetOption> SoundModuleController::buildTargetOptions (const PatternProject& project)
    {
        std::vector<SoundTargetOption> options;
        // The default-constructed descriptor stands for the global layer and stays first, even
        // when the project has no tracks.
        options.push_back ({ "All Tracks (Global)", {} });

        for (const auto& track : project.tracks)
        {
            const auto* row = getLaneTypeInfo (track.type);

            if (row == nullptr || ! row->isVisibleInEditor)
                continue;

            // A track is addressed by its lane only when it has both a runtime type and a lane id.
            // With either one absent, the track type alone identifies it.
            const auto target = track.runtimeTrackType.has_value() && track.laneId.isNotEmpty()
                                    ? SoundTargetDescriptor::forLane (track.laneId, *track.runtimeTrackType)
                                    : SoundTargetDescriptor::forTrack (track.type);

            options.push_back ({ row->displayName, target });
        }

        return options;
    }

    void SoundModuleController::applyTargetSelection (const SoundTargetDescriptor& target)
    {
        processor->setSoundModuleTarget (target);
        refreshAfterEdit();
    }

    void SoundModuleController::applyLayerEdit (const SoundTargetDescriptor& target, const SoundLayerState& layer)
    {
        if (runEdit)
        {
            // The lambda holds its own copies of the target and layer, so the runner may call it
            // after this method returns. No refresh is requested on this path.
            runEdit ([owner = processor, target, layer]
                     { owner->setSoundLayerState (target, layer); },
                     false);
            return;
        }

        // The layer is stored before the refresh, because refreshing first would push the old
        // values back into the panel.
        processor->setSoundLayerState (target, layer);
        refreshAfterEdit();
    }

    void SoundModuleController::refreshAfterEdit()
    {
        if (requestRefresh)
            requestRefresh (false);
        else
            refresh();
    }
} // namespace dsg
