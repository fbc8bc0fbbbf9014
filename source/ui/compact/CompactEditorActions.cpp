/*
 * Binds the header, the grid and the lane list to the processor. wireHeader stores callbacks in
 * the controls, then has wireTrackList and wireSampleAnalysisPanel do the same; later a callback
 * changes the processor and calls refreshFromProcessor, so the views are filled from the processor
 * and not from the control that was moved. Commands that edit the project come back through
 * commitHook, which does both steps for them. The hat accent's density and lock are kept in the
 * editor because the header and the lane rows share them, and laneOrder because the lane list and
 * the grid do.
 */
#include "ui/compact/Vst3SafeHeaderEditor.h"

#include "generation/SubstyleCatalogue.h"
#include "processor/ParameterIds.h"
#include "ui/compact/CompactEditorLayout.h"

// The compact editor's actions: the parameter attachments of the header, the header's buttons, the
// grid view's press and every lane-list control. Each action calls one processor operation or one
// command, then refreshes (with the lane rows when lanes may have changed).
namespace dsg
{
    // A JUCE attachment sets its control to the parameter's value when it is made and then carries
    // changes both ways. It must be destroyed before its control. The substyle box is left to
    // syncHeaderChoices, as its parameter depends on the genre; the hat accent knob gets no
    // attachment here and works through the callback set in wireHeader.
    void Vst3SafeHeaderEditor::attachParameters()
    {
        auto& tree = processor.parameters;

        bpmAttachment = std::make_unique<SliderAttachment> (tree, ParamIDs::bpm, header.bpmSlider);
        bpmLockAttachment = std::make_unique<ButtonAttachment> (tree, ParamIDs::bpmLock, header.bpmLockToggle);
        syncAttachment = std::make_unique<ButtonAttachment> (tree, ParamIDs::syncDawTempo, header.syncToggle);
        swingAttachment = std::make_unique<SliderAttachment> (tree, ParamIDs::swingPercent, header.swingKnob);
        velocityAttachment = std::make_unique<SliderAttachment> (tree, ParamIDs::velocityAmount, header.velocityKnob);
        timingAttachment = std::make_unique<SliderAttachment> (tree, ParamIDs::timingAmount, header.timingKnob);
        humanizeAttachment = std::make_unique<SliderAttachment> (tree, ParamIDs::humanizeAmount, header.humanizeKnob);
        densityAttachment = std::make_unique<SliderAttachment> (tree, ParamIDs::densityAmount, header.densityKnob);
        tempoModeAttachment = std::make_unique<ComboBoxAttachment> (tree, ParamIDs::tempoInterpretation, header.tempoModeBox);
        barsAttachment = std::make_unique<ComboBoxAttachment> (tree, ParamIDs::bars, header.barsBox);
        genreAttachment = std::make_unique<ComboBoxAttachment> (tree, ParamIDs::genre, header.genreBox);
        seedAttachment = std::make_unique<SliderAttachment> (tree, ParamIDs::seed, header.seedSlider);
        seedLockAttachment = std::make_unique<ButtonAttachment> (tree, ParamIDs::seedLock, header.seedLockToggle);
        volumeAttachment = std::make_unique<SliderAttachment> (tree, ParamIDs::masterVolume, header.outputSlider);

        syncHeaderChoices();
    }

    // Ties the substyle box to the parameter and the names of the current genre. Repeated calls
    // are cheap: the box is rebuilt only when the genre has changed or there is no attachment yet.
    // The second test makes the first call fill the box even if lastGenreIndex already equals the
    // genre.
    void Vst3SafeHeaderEditor::syncHeaderChoices()
    {
        const auto* rawGenre = processor.parameters.getRawParameterValue (ParamIDs::genre);
        // The raw value is the real one, not the normalised one, so 2.0 becomes 2 and picks the
        // trap names below. An unknown id gives null and falls back to 0, which takes the default
        // case.
        const auto genre = rawGenre != nullptr ? static_cast<int> (rawGenre->load()) : 0;

        if (genre == lastGenreIndex && substyleAttachment != nullptr)
            return;

        lastGenreIndex = genre;

        // One switch yields both the parameter id and the names, so the two cannot come from
        // different genres. A value outside 1 to 3 gives the dustgroove pair.
        const auto [parameterId, names] = [genre]() -> std::pair<const char*, juce::StringArray>
        {
            switch (genre)
            {
                case 1:
                    return { ParamIDs::rapSubstyle, rapSubstyleNames() };
                case 2:
                    return { ParamIDs::trapSubstyle, trapSubstyleNames() };
                case 3:
                    return { ParamIDs::drillSubstyle, drillSubstyleNames() };
                default:
                    return { ParamIDs::dustgrooveSubstyle, dustgrooveSubstyleNames() };
            }
        }();

        // The old attachment goes first, so that clearing the box writes nothing to its parameter.
        substyleAttachment.reset();
        header.substyleBox.clear (juce::dontSendNotification);

        // Item ids start at 1 because a ComboBox uses 0 for "nothing selected".
        for (int i = 0; i < names.size(); ++i)
            if (names[i].isNotEmpty())
                header.substyleBox.addItem (names[i], i + 1);

        // Made after the items are in: the attachment selects an item from the parameter's value
        // at once, and an empty box would have nothing to select.
        substyleAttachment = std::make_unique<ComboBoxAttachment> (processor.parameters, parameterId, header.substyleBox);
    }

    //==============================================================================
    EditorCommandController::CommitHook Vst3SafeHeaderEditor::commitHook()
    {
        // The project as it was before the edit is not needed: the edited one replaces the
        // processor's whole project, and only then are the views and the lane rows filled from it.
        // The hook holds this, so it may be called only while the editor exists.
        return [this] (const PatternProject&, const PatternProject& after)
        {
            processor.setProject (after);
            refreshFromProcessor (true);
        };
    }

    // Moves the preview start by delta steps, or to the last step with toEnd, which ignores delta.
    // Steps count from 0 with 16 to a bar: 2 bars end at step 31, so a step forward from 31 stays
    // at 31 and a step back from 0 stays at 0. A bar count below 1 counts as 1, giving 15 as the
    // last step.
    void Vst3SafeHeaderEditor::stepPreviewStart (int delta, bool toEnd)
    {
        const auto project = processor.getProjectSnapshot();
        const auto last = juce::jmax (0, juce::jmax (1, project.settings.bars) * 16 - 1);
        const auto target = toEnd ? last : juce::jlimit (0, last, project.previewStartStep + delta);
        processor.setPreviewStartStep (target);
        refreshFromProcessor (false);
    }

    // Only stores callbacks; none of the processor calls below runs until a control is used.
    void Vst3SafeHeaderEditor::wireHeader()
    {
        // A local, so the callbacks that use it must capture it by value; the copies still reach
        // the editor through this.
        const auto light = [this]
        { refreshFromProcessor (false); };

        // The genre and substyle sync has to come before the pattern is made, here and in
        // onMutate; the other way round, the pattern would be made ahead of the sync. True has the
        // refresh rebuild the lane rows too.
        header.onGenerate = [this]
        {
            processor.syncGenreSubstyle (false);
            processor.generatePattern();
            refreshFromProcessor (true);
        };
        header.onMutate = [this]
        {
            processor.syncGenreSubstyle (false);
            processor.mutatePattern();
            refreshFromProcessor (true);
        };
        header.onPlayToggled = [this, light] (bool shouldPlay)
        {
            if (shouldPlay)
                processor.startPreview();
            else
                processor.stopPreview();
            light();
        };
        // JUCE tells a box's listeners, the attachment among them, before it calls onChange, so
        // the bars parameter already holds the new choice when the processor reads it.
        header.barsBox.onChange = [this]
        {
            processor.syncBarsFromParameter();
            refreshFromProcessor (true);
        };
        header.onPlayWithHostChanged = [this, light] (bool on)
        {
            processor.setPlayWithHost (on);
            light();
        };
        header.onJumpToStart = [this, light]
        {
            processor.setPreviewStartStep (0);
            light();
        };
        header.onStepBackward = [this]
        { stepPreviewStart (-1, false); };
        header.onStepForward = [this]
        { stepPreviewStart (1, false); };
        header.onJumpToEnd = [this]
        { stepPreviewStart (0, true); };
        // No refresh follows here because the hook does it when the command commits. The exports
        // and drags below get no hook and no refresh.
        header.onClearAll = [this]
        { commands.clearAllNotes (commitHook()); };
        header.onExportFull = [this]
        { commands.exportFullPatternMidi(); };
        header.onExportLoopWav = [this]
        { commands.exportLoopWav (uiLogCallback); };
        header.onDragFullClicked = [this]
        { commands.dragFullPatternTempMidi (uiLogCallback); };
        header.onDragFullGesture = [this]
        { commands.dragFullPatternExternal (uiLogCallback); };

        // No maximise button, zoom, lane height or snap here.
        header.onToggleMaximise = [] {};
        header.onViewScaleChanged = [] (float, float) {};
        header.onSnapChanged = [] (int) {};

        // A new density changes the header's height: the areas below it move at once.
        header.onHeaderControlsModeChanged = [this] (MainHeaderComponent::HeaderControlsMode)
        {
            resized();
            repaint();
        };

        // Id 2 becomes mode 1; any other id becomes mode 0.
        header.onPlaybackModeChanged = [this, light] (int id)
        {
            processor.setPreviewPlaybackMode (id == 2 ? 1 : 0);
            light();
        };
        header.hatAccentKnob.onValueChange = [this]
        { applyHatAccentDensity (static_cast<float> (header.hatAccentKnob.getValue()), false); };
        // The lock is stored first because applyHatAccentDensity passes on the stored one. Force
        // matters when the lock goes on: without it the locked branch would run and the processor
        // would not be told of the lock.
        header.hatAccentLockToggle.onClick = [this]
        {
            hatAccentLocked = header.hatAccentLockToggle.getToggleState();
            applyHatAccentDensity (hatAccentDensity, true);
        };

        gridView.onLaneClicked = [this, light] (const juce::String& laneId)
        {
            processor.selectLane (laneId);
            light();
        };
        gridView.onStepClicked = [this, light] (int step)
        {
            processor.setPreviewStartStep (step);
            light();
        };

        wireTrackList();
        wireSampleAnalysisPanel();
    }

    //==============================================================================
    void Vst3SafeHeaderEditor::applyHatAccentDensity (float density, bool force)
    {
        // The clamped density is kept even while locked, so it is not lost. With the lock on,
        // moving the knob to 1.5 leaves the processor at its old density; switching the lock then
        // forces 1.5 through. A density of 2.5 is kept as 2.
        hatAccentDensity = juce::jlimit (0.0f, 2.0f, density);

        if (! hatAccentLocked || force)
        {
            processor.setHatAccentDensity (hatAccentDensity, hatAccentLocked);
            refreshFromProcessor (false);
        }
        else
        {
            // The processor still holds the old density, so the lane list is set directly instead
            // of through a refresh.
            trackList.setHatFxDensity (hatAccentDensity, hatAccentLocked);
        }
    }

    // An id with no runtime type gives an empty optional, which never equals HatFX, so an unknown
    // lane answers false.
    bool Vst3SafeHeaderEditor::isHatAccentLane (const juce::String& laneId) const
    {
        return processor.getProjectSnapshot().getRuntimeTrackType (laneId) == LaneType::HatFX;
    }

    // Moves a lane up with step -1 or down with step 1. When moveLaneInOrder reports false, the
    // views are left as they are, with no refresh.
    void Vst3SafeHeaderEditor::moveLane (const juce::String& laneId, int step)
    {
        if (! compact_editor::moveLaneInOrder (laneOrder, laneId, step))
            return;

        const auto snapshot = processor.getProjectSnapshot();
        // The list gets a display order built from the project's lanes and laneOrder, the grid
        // gets laneOrder itself. Both have the new order before the refresh rebuilds the rows.
        trackList.setLaneOrder (compact_editor::buildDisplayLaneOrder (snapshot.runtimeLaneProfile.lanes, laneOrder));
        gridView.setLaneOrder (laneOrder);
        refreshFromProcessor (true);
    }

    void Vst3SafeHeaderEditor::changeLanePan (const juce::String& laneId, float pan)
    {
        // Only the pan changes, on the lane's sound as the processor holds it now: a layer copied when the
        // row was built would undo every sound module edit made since.
        const auto snapshot = processor.getProjectSnapshot();
        const auto type = snapshot.getRuntimeTrackType (laneId);
        // track points into snapshot, so the snapshot has to stay in scope for as long as track is
        // used.
        const auto* track = type.has_value() ? snapshot.firstTrackOfType (*type) : nullptr;

        // A lane with no known type, or with no track of that type, is left unchanged.
        if (track == nullptr)
            return;

        // The processor takes a whole sound layer, so the other fields go back just as they were
        // read.
        auto layer = track->sound;
        layer.pan = juce::jlimit (-1.0f, 1.0f, pan);
        processor.setLaneSoundLayer (laneId, layer);
    }

    void Vst3SafeHeaderEditor::wireTrackList()
    {
        // Builds a callback that runs action on the lane and then refreshes. The builder itself is
        // gone when this method returns, so the callback holds its own copies of action and
        // rebuild.
        const auto lane = [this] (auto action, bool rebuild)
        {
            return [this, action, rebuild] (const juce::String& laneId)
            {
                action (laneId);
                refreshFromProcessor (rebuild);
            };
        };
        // The same for actions that also take a value. Its type is left open so that one builder
        // serves switches, volumes, pans and the Sub808 settings.
        const auto laneFlag = [this] (auto action, bool rebuild)
        {
            return [this, action, rebuild] (const juce::String& laneId, auto value)
            {
                action (laneId, value);
                refreshFromProcessor (rebuild);
            };
        };
        // p is another name for the processor, not a copy, so callbacks that capture it by
        // reference stay valid after this method returns.
        auto& p = processor;

        // Commands given commitHook refresh through it, so the callbacks that use them do not call
        // refreshFromProcessor themselves.
        trackList.onAddLaneRequested = [this]
        { commands.showAddLaneMenu (this, commitHook()); };
        trackList.onRegenerateLane = lane ([&p] (const juce::String& id)
                                           { p.regenerateLaneById (id); },
                                           true);
        trackList.onImportMidi = [this] (const juce::String& laneId)
        { commands.importMidiToLane (laneId, this, commitHook()); };
        trackList.onSoloChanged = laneFlag ([&p] (const juce::String& id, bool on)
                                            { p.setLaneSolo (id, on); },
                                            true);
        trackList.onMuteChanged = laneFlag ([&p] (const juce::String& id, bool on)
                                            { p.setLaneMuted (id, on); },
                                            true);
        trackList.onClearLane = [this] (const juce::String& laneId)
        { commands.clearLaneNotes (laneId, commitHook()); };
        trackList.onLockChanged = laneFlag ([&p] (const juce::String& id, bool on)
                                            { p.setLaneLocked (id, on); },
                                            true);
        trackList.onEnabledChanged = laneFlag ([&p] (const juce::String& id, bool on)
                                               { p.setLaneEnabled (id, on); },
                                               true);
        trackList.onDragClicked = [this] (const juce::String& laneId)
        { commands.dragTrackTempMidi (laneId, uiLogCallback); };
        trackList.onDragGesture = [this] (const juce::String& laneId)
        { commands.dragTrackExternal (laneId, uiLogCallback); };
        // The density belongs to the editor as a whole, not to a row, so values from lanes of
        // another type are dropped before they can overwrite it.
        trackList.onHatFxDensityChanged = [this] (const juce::String& laneId, float density)
        {
            if (isHatAccentLane (laneId))
                applyHatAccentDensity (density, false);
        };
        trackList.onHatFxDensityLockChanged = [this] (const juce::String& laneId, bool locked)
        {
            if (! isHatAccentLane (laneId))
                return;

            // Stored before the forced call, as in the header's lock toggle, so that the new lock
            // reaches the processor in both directions.
            hatAccentLocked = locked;
            applyHatAccentDensity (hatAccentDensity, true);
        };
        trackList.onExportLane = [this] (const juce::String& laneId)
        { commands.exportTrackMidi (laneId); };
        trackList.onPreviousSample = lane ([&p] (const juce::String& id)
                                           { p.selectPreviousLaneSample (id); },
                                           true);
        trackList.onNextSample = lane ([&p] (const juce::String& id)
                                       { p.selectNextLaneSample (id); },
                                       true);
        trackList.onSampleMenu = [this] (const juce::String& laneId)
        { commands.showLaneSampleMenu (laneId, this, commitHook(), uiLogCallback); };
        // Selecting a lane refreshes without rebuilding the rows, and so do the volume and pan
        // callbacks below.
        trackList.onLaneSelected = lane ([&p] (const juce::String& id)
                                         { p.selectLane (id); },
                                         false);
        trackList.onRenameLane = [this] (const juce::String& laneId)
        { commands.showRenameLaneDialog (laneId, this, commitHook()); };
        trackList.onDeleteLane = [this] (const juce::String& laneId)
        { commands.confirmDeleteLane (laneId, this, commitHook()); };
        trackList.onVolumeChanged = laneFlag ([&p] (const juce::String& id, float volume)
                                              { p.setLaneVolume (id, volume); },
                                              false);
        trackList.onPanChanged = laneFlag ([this] (const juce::String& id, float pan)
                                           { changeLanePan (id, pan); },
                                           false);
        trackList.onMoveLaneUp = [this] (const juce::String& laneId)
        { moveLane (laneId, -1); };
        trackList.onMoveLaneDown = [this] (const juce::String& laneId)
        { moveLane (laneId, 1); };
        // Key root and scale mode carry no lane id, so the lane builders above do not fit and the
        // refresh is written out.
        trackList.onKeyRootChanged = [this] (int keyRoot)
        {
            processor.setKeyRoot (keyRoot);
            refreshFromProcessor (false);
        };
        trackList.onScaleModeChanged = [this] (int scaleMode)
        {
            processor.setScaleMode (scaleMode);
            refreshFromProcessor (false);
        };
        trackList.onSub808SettingsChanged = laneFlag ([&p] (const juce::String& id, const Sub808LaneSettings& settings)
                                                      { p.setSub808LaneSettings (id, settings); },
                                                      true);
    }
} // namespace dsg
