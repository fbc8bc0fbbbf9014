/*
 * Connects the lane list, the 808 roll and the analysis panel to the processor. The wiring methods
 * set callbacks that mostly wrap a processor call in applyEdit, or hand the work to
 * commandController with a commit function taking the project before and after. Roll edits and
 * Sub808 settings go through recordDirectEdit instead, which compares snapshots around the change.
 * The lane display order and the hat accent density are also held in the editor, so they can
 * differ from what the processor has.
 */
#include "ui/full/FullEditor.h"

#include "ui/compact/AnalysisPanelState.h"

namespace dsg
{
    namespace
    {
        // The result points into the project passed in, so the caller must keep that snapshot in a
        // variable for as long as it uses the track. Null means no track has this id.
        const LaneTrack* trackWithLaneId (const PatternProject& project, const juce::String& laneId)
        {
            for (const auto& track : project.tracks)
                if (track.laneId == laneId)
                    return &track;

            return nullptr;
        }

        // The lane type the 808 roll edits: the context's, else the first lane edited in the roll.
        std::optional<int> rollTrackType (const EditorContext& context, const PatternProject& project)
        {
            // The context's type is taken whatever editor its lane uses; the lane profile is
            // searched only when the context has none.
            if (context.runtimeTrackType.has_value())
                return context.runtimeTrackType;

            // Both conditions are needed: a lane with the roll as its editor but no runtime type
            // is passed over, and the search goes on to the next one.
            for (const auto& entry : project.runtimeLaneProfile.lanes)
                if (entry.runtimeTrackType.has_value() && entry.capabilities.editorKind == LaneEditorKind::Sub808PianoRoll)
                    return entry.runtimeTrackType;

            return std::nullopt;
        }
    } // namespace

    bool DustGGeneratorAudioProcessorEditor::isHatAccentLane (const juce::String& laneId) const
    {
        // A lane for which the snapshot gives no type counts as not being a hat accent lane, so
        // the density callbacks ignore it.
        const auto type = takeSnapshot().getRuntimeTrackType (laneId);
        return type.has_value() && *type == LaneType::HatFX;
    }

    // The editor's own lane order: no undo step, not stored, lost with the editor.
    bool DustGGeneratorAudioProcessorEditor::moveLane (const juce::String& laneId, int delta)
    {
        const auto it = std::find (laneDisplayOrder.begin(), laneDisplayOrder.end(), laneId);

        if (it == laneDisplayOrder.end())
            return false;

        const auto position = (int) std::distance (laneDisplayOrder.begin(), it);
        // At either end the clamp gives the lane's own position back: with 5 lanes, position 4 and
        // delta 1, the target is 4 again, and the move returns false without a refresh.
        const auto target = juce::jlimit (0, (int) laneDisplayOrder.size() - 1, position + delta);

        if (target == position)
            return false;

        // The two lanes trade places and those between them stay. For the steps of 1 used by the
        // lane list this equals a move, but A B C with a delta of 2 on A would give C B A, not B C
        // A.
        std::swap (laneDisplayOrder[(size_t) position], laneDisplayOrder[(size_t) target]);
        gridEditor.setLaneOrder (laneDisplayOrder);
        refreshFromProject (true);
        return true;
    }

    // The row's pan control: the lane's current layer with the new pan.
    void DustGGeneratorAudioProcessorEditor::applyLanePan (const juce::String& laneId, float pan)
    {
        const auto snapshot = takeSnapshot();
        const auto* track = trackWithLaneId (snapshot, laneId);

        if (track == nullptr)
            return;

        // The processor takes a whole layer, so the edit starts from a copy of the track's own
        // one; building a fresh layer would reset its other sound settings.
        auto layer = track->sound;
        layer.pan = juce::jlimit (-1.0f, 1.0f, pan);
        applyEdit ([this, laneId, layer]
                   { processor.setLaneSoundLayer (laneId, layer); },
                   false);
    }

    // Recorded against what the processor actually stored (it clamps, and takes settings only on the
    // Sub808 track), so an undo step never holds values the processor refused.
    void DustGGeneratorAudioProcessorEditor::applySub808LaneSettings (const juce::String& laneId, const Sub808LaneSettings& settings)
    {
        // The action holds references to this method's arguments, so it must run before
        // recordDirectEdit returns and must not be stored for later.
        recordDirectEdit ([this, &laneId, &settings]
                          { processor.setSub808LaneSettings (laneId, settings); },
                          false);
    }

    void DustGGeneratorAudioProcessorEditor::useAnalysisFile (const juce::File& file)
    {
        // Chosen and dropped files both come through here. A path that is empty, missing or a
        // folder leaves the current request and its source type as they were.
        if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
            return;

        applyEdit (
            [this, path = file.getFullPathName()]
            {
                // The stored request is read and changed in place, so scan bars and tempo handling
                // survive the choice of a new file.
                auto request = processor.getSampleAnalysisRequest();
                request.sourceType = SampleAnalysisRequest::SourceType::AudioFile;
                request.filePath = path;
                processor.setSampleAnalysisRequest (request);
            },
            false);
    }

    void DustGGeneratorAudioProcessorEditor::runAnalysis()
    {
        // Has to be taken before the analysis, which may change the project; it is the state an
        // undo step would return to.
        const auto before = takeSnapshot();
        juce::String error;

        if (processor.analyseRequestedSource (&error))
        {
            if (processor.getAnalysisMode() == 3)
            {
                const auto after = takeSnapshot();

                // The generation counter tells whether the run produced anything new: if it has
                // not moved, a successful analysis adds no undo step.
                if (after.generationCounter != before.generationCounter)
                    recordProjectEdit (before, after);
            }
        }
        else if (error.isNotEmpty())
        {
            // A failure that comes without a message is not logged.
            appendDragLog ("analysis error: " + error);
        }

        // Reached after success and failure alike.
        refreshFromProject (false);
    }

    // Like the grid's edits, the roll's are recorded against a fresh snapshot: what the processor
    // refused (a locked or disabled lane, a type other than Sub808) is no step.
    std::optional<DustGGeneratorAudioProcessorEditor::DirectEdit> DustGGeneratorAudioProcessorEditor::applyRollEdit (const std::function<void (const juce::String& laneId, int laneType)>& change)
    {
        // With no type from the context or the profile there is no lane to edit: change is not
        // called and the caller gets an empty result.
        const auto type = rollTrackType (editorContext, takeSnapshot());

        if (! type.has_value())
            return std::nullopt;

        // The lane id may be empty, which is why change also gets the type: the callers address
        // the lane by id when there is one and by type otherwise.
        return recordDirectEdit ([this, &change, type]
                                 { change (editorContext.laneId, *type); },
                                 false);
    }

    // Sends the roll's whole note list to its lane, with three outcomes: a list based on outdated
    // notes is dropped and the roll refreshed, an accepted list is recorded, and a refused one is
    // reported over the roll.
    void DustGGeneratorAudioProcessorEditor::applySub808Notes (const std::vector<Sub808NoteEvent>& notes)
    {
        // The roll edited the notes it was handed; when the lane has changed since (a restored state),
        // writing its list would bring the old notes back: the roll takes the lane's notes instead.
        if (rollNotesIn (takeSnapshot()) != rollNotesShown)
        {
            refreshFromProject (true);
            return;
        }

        const auto edit = applyRollEdit ([this, &notes] (const juce::String& id, int type)
                                         {
                                             if (id.isNotEmpty())
                                                 processor.setSub808Notes (id, notes);
                                             else
                                                 processor.setSub808Notes (type, notes); });

        if (! edit.has_value())
            return;

        const auto* before = rollTrackIn (edit->before);
        const auto* after = rollTrackIn (edit->after);

        // A refusal shows only by comparison: the lane's notes did not change although the list
        // sent was different. If the lane holds 3 notes, the roll sends 4 and the lane still holds
        // 3, it was refused. Sending the same 3 again is no refusal, and notes stored with
        // adjusted values differ from the old ones, so both stay silent.
        if (before == nullptr || after == nullptr || after->sub808Notes != before->sub808Notes || notes == before->sub808Notes)
            return;

        // Just under the roll's header, where its tools are.
        const juce::Rectangle<int> rollHeader (0, 0, sub808Viewport.getWidth(), Sub808RollGeometry::headerHeight);
        showRefusedEdit (edit->before, *before, before->laneId, sub808Viewport, rollHeader);
    }

    // The result of applyRollEdit is dropped, so refused settings, unlike refused notes, are not
    // reported to the user.
    void DustGGeneratorAudioProcessorEditor::applyRollLaneSettings (const Sub808LaneSettings& settings)
    {
        applyRollEdit ([this, &settings] (const juce::String& laneId, int type)
                       {
                           if (laneId.isNotEmpty())
                               processor.setSub808LaneSettings (laneId, settings);
                           else
                               processor.setSub808LaneSettings (type, settings); });
    }

    //==============================================================================
    void DustGGeneratorAudioProcessorEditor::wireTrackList()
    {
        // Capturing p by reference in the callbacks binds to the processor itself and not to a
        // local of this method, so they stay valid after it returns, for as long as the processor
        // lives.
        auto& p = processor;
        const auto commit = [this] (const PatternProject& before, const PatternProject& after)
        { applyEditedProject (before, after); };
        // The rebuild flag is handed on to applyEdit. Solo, mute, lock, enable, sample and
        // regenerate pass true; volume, key root and scale mode pass false. A new callback has to
        // choose one.
        const auto edit = [this] (std::function<void()> action, bool rebuild)
        { applyEdit (action, rebuild); };

        laneList.onAddLaneRequested = [this, commit]
        { commandController.showAddLaneMenu (this, commit); };
        // The inner action copies the id, here and in the callbacks like it, so it does not depend
        // on the reference the lane list passed in.
        laneList.onRegenerateLane = [edit, &p] (const juce::String& id)
        { edit ([&p, id]
                { p.regenerateLaneById (id); },
                true); };
        laneList.onImportMidi = [this, commit] (const juce::String& id)
        { commandController.importMidiToLane (id, this, commit); };
        laneList.onSoloChanged = [edit, &p] (const juce::String& id, bool on)
        { edit ([&p, id, on]
                { p.setLaneSolo (id, on); },
                true); };
        laneList.onMuteChanged = [edit, &p] (const juce::String& id, bool on)
        { edit ([&p, id, on]
                { p.setLaneMuted (id, on); },
                true); };
        laneList.onClearLane = [this, commit] (const juce::String& id)
        {
            // The extra callback drops the selection in both the grid and the roll, since the
            // selected notes may be among those cleared.
            commandController.clearLaneNotes (id, commit, [this]
                                              {
                gridEditor.deselectAll();
                sub808Roll.getEditModel().deselectAll();
                gridEditor.repaint();
                sub808Roll.repaint(); });
        };
        laneList.onLockChanged = [edit, &p] (const juce::String& id, bool on)
        { edit ([&p, id, on]
                { p.setLaneLocked (id, on); },
                true); };
        laneList.onEnabledChanged = [edit, &p] (const juce::String& id, bool on)
        { edit ([&p, id, on]
                { p.setLaneEnabled (id, on); },
                true); };
        laneList.onDragClicked = [this] (const juce::String& id)
        { commandController.dragTrackTempMidi (id, appendDragLog); };
        laneList.onDragGesture = [this] (const juce::String& id)
        { commandController.dragTrackExternal (id, appendDragLog); };
        laneList.onHatFxDensityChanged = [this] (const juce::String& id, float density)
        {
            if (! isHatAccentLane (id))
                return;

            // While locked, a new density stays in the editor and the processor is not told. It is
            // clamped first and shown again in the list, so 2.5 becomes 2.0 there.
            if (hatAccentDensityLocked)
            {
                hatAccentDensity = juce::jlimit (0.0f, 2.0f, density);
                laneList.setHatFxDensity (hatAccentDensity, true);
                return;
            }

            applyHatAccentDensity (density);
        };
        laneList.onHatFxDensityLockChanged = [this, edit, &p] (const juce::String& id, bool locked)
        {
            if (! isHatAccentLane (id))
                return;

            // The held density is sent along with the new lock state, so a value set while locked
            // is caught up on unlocking: lock at 1.0, move to 1.5, unlock, and the processor gets
            // 1.5.
            hatAccentDensityLocked = locked;
            edit ([this, &p, locked]
                  { p.setHatAccentDensity (hatAccentDensity, locked); },
                  true);
        };
        laneList.onExportLane = [this] (const juce::String& id)
        { commandController.exportTrackMidi (id); };
        laneList.onPreviousSample = [edit, &p] (const juce::String& id)
        { edit ([&p, id]
                { p.selectPreviousLaneSample (id); },
                true); };
        laneList.onNextSample = [edit, &p] (const juce::String& id)
        { edit ([&p, id]
                { p.selectNextLaneSample (id); },
                true); };
        laneList.onSampleMenu = [this, commit] (const juce::String& id)
        { commandController.showLaneSampleMenu (id, this, commit, appendDragLog); };
        laneList.onLaneSelected = [this] (const juce::String& id)
        {
            // The snapshot is taken before selectLane, so the editor context is built from the
            // project as it was before the selection. Selecting a lane goes straight to the
            // processor and not through applyEdit.
            const auto snapshot = takeSnapshot();
            processor.selectLane (id);
            gridEditor.setSelectedLane (id);
            setEditorContextForLane (snapshot, id);
        };
        // The inner action refers to commit and id by reference, so openDialogKeepingKeys must run
        // it before returning; the same holds for the delete dialog below.
        laneList.onRenameLane = [this, commit] (const juce::String& id)
        { openDialogKeepingKeys ([this, &commit, &id]
                                 { commandController.showRenameLaneDialog (id, this, commit); }); };
        laneList.onDeleteLane = [this, commit] (const juce::String& id)
        { openDialogKeepingKeys ([this, &commit, &id]
                                 { commandController.confirmDeleteLane (id, this, commit); }); };
        laneList.onVolumeChanged = [edit, &p] (const juce::String& id, float volume)
        { edit ([&p, id, volume]
                { p.setLaneVolume (id, volume); },
                false); };
        laneList.onPanChanged = [this] (const juce::String& id, float pan)
        { applyLanePan (id, pan); };
        // Up is towards the front of laneDisplayOrder. The result is ignored: on the first lane
        // the click simply does nothing.
        laneList.onMoveLaneUp = [this] (const juce::String& id)
        { moveLane (id, -1); };
        laneList.onMoveLaneDown = [this] (const juce::String& id)
        { moveLane (id, 1); };
        laneList.onKeyRootChanged = [edit, &p] (int value)
        { edit ([&p, value]
                { p.setKeyRoot (value); },
                false); };
        laneList.onScaleModeChanged = [edit, &p] (int value)
        { edit ([&p, value]
                { p.setScaleMode (value); },
                false); };
        laneList.onSub808SettingsChanged = [this] (const juce::String& id, const Sub808LaneSettings& settings)
        { applySub808LaneSettings (id, settings); };

        wireAnalysisPanel();
    }

    void DustGGeneratorAudioProcessorEditor::wireAnalysisPanel()
    {
        auto& p = processor;
        // Changes one part of the analysis request: the stored request is read inside the edit,
        // altered by change and written back whole, so the fields that change does not touch keep
        // their values.
        const auto editRequest = [this, &p] (std::function<void (SampleAnalysisRequest&)> change)
        {
            applyEdit (
                [&p, change]
                {
                    auto request = p.getSampleAnalysisRequest();
                    change (request);
                    p.setSampleAnalysisRequest (request);
                },
                false);
        };

        // Only the source type is replaced; a file path already in the request is written back
        // with it.
        analysisPanel.onSourceChanged = [editRequest] (SampleAnalysisRequest::SourceType source)
        { editRequest ([source] (SampleAnalysisRequest& r)
                       { r.sourceType = source; }); };
        analysisPanel.onAnalysisModeChanged = [this, &p] (AnalysisMode mode)
        { applyEdit ([&p, mode]
                     { p.setAnalysisMode (mode); },
                     false); };
        analysisPanel.onApplyModeChanged = [this, &p] (SampleApplyMode mode)
        { applyEdit ([&p, mode]
                     { p.setSampleApplyMode (mode); },
                     false); };
        // A value outside 2 to 16 is pulled to the nearer end: 1 becomes 2 and 32 becomes 16.
        analysisPanel.onScanBarsChanged = [editRequest] (int bars)
        { editRequest ([bars] (SampleAnalysisRequest& r)
                       { r.scanBars = juce::jlimit (2, 16, bars); }); };
        analysisPanel.onTempoHandlingChanged = [editRequest] (SampleAnalysisRequest::TempoHandling handling)
        { editRequest ([handling] (SampleAnalysisRequest& r)
                       { r.tempoHandling = handling; }); };
        analysisPanel.onReactChanged = [this, &p] (float value)
        { applyEdit ([&p, value]
                     { p.setAnalysisReactivity (value); },
                     false); };
        analysisPanel.onIntentChanged = [this, &p] (float value)
        { applyEdit ([&p, value]
                     { p.setAnalysisSupportContrast (value); },
                     false); };
        analysisPanel.onOpenFileClicked = [this]
        {
            EditorPorts::system().fileChoosers.chooseFile (analysisFileChooserRequest(),
                                                           [weak = juce::WeakReference<DustGGeneratorAudioProcessorEditor> (this)] (const juce::File& chosen)
                                                           {
                                                               // The editor may be closed while the chooser is
                                                               // still open, so it is reached through a weak
                                                               // reference. A default File means that nothing was
                                                               // chosen, and the request stays as it is.
                                                               if (auto* editor = weak.get(); editor != nullptr && chosen != juce::File())
                                                                   editor->useAnalysisFile (chosen);
                                                           });
        };
        analysisPanel.onFileDropped = [this] (const juce::File& file)
        { useAnalysisFile (file); };
        analysisPanel.onAnalyzeClicked = [this]
        { runAnalysis(); };
    }

    // The panel's state is made anew from the processor, so what it shows follows the stored
    // values and not the last gesture made in it.
    void DustGGeneratorAudioProcessorEditor::refreshAnalysisPanel() { analysisPanel.setPanelState (makeAnalysisPanelState (processor)); }
} // namespace dsg
