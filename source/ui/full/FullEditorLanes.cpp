#include "ui/full/FullEditor.h"

namespace dsg
{
    namespace
    {
        // A lane row edits only pan, width, the stereo field and the drum reverb of a lane; the rest of
        // its copy may be stale, so it comes from the lane's current layer.
        SoundLayerState mergeRowLayer (const SoundLayerState& row, const SoundLayerState& current)
        {
            auto merged = current;
            merged.pan = row.pan;
            merged.width = row.width;
            merged.stereoFieldEnabled = row.stereoFieldEnabled;
            merged.stereoFieldOrder = row.stereoFieldOrder;
            merged.stereoFieldFocus = row.stereoFieldFocus;
            merged.stereoFieldEdge = row.stereoFieldEdge;
            merged.stereoFieldMonoSafe = row.stereoFieldMonoSafe;
            merged.stereoFieldLowCenterProtect = row.stereoFieldLowCenterProtect;
            merged.stereoFieldAirSpread = row.stereoFieldAirSpread;
            merged.drumReverb = row.drumReverb;
            return merged;
        }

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
            if (context.runtimeTrackType.has_value())
                return context.runtimeTrackType;

            for (const auto& entry : project.runtimeLaneProfile.lanes)
                if (entry.runtimeTrackType.has_value() && entry.capabilities.editorKind == LaneEditorKind::Sub808PianoRoll)
                    return entry.runtimeTrackType;

            return std::nullopt;
        }
    } // namespace

    bool DustGGeneratorAudioProcessorEditor::isHatAccentLane (const juce::String& laneId) const
    {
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
        const auto target = juce::jlimit (0, (int) laneDisplayOrder.size() - 1, position + delta);

        if (target == position)
            return false;

        std::swap (laneDisplayOrder[(size_t) position], laneDisplayOrder[(size_t) target]);
        gridEditor.setLaneOrder (laneDisplayOrder);
        refreshFromProject (true);
        return true;
    }

    void DustGGeneratorAudioProcessorEditor::applyLaneSoundLayer (const juce::String& laneId, const SoundLayerState& rowLayer)
    {
        const auto snapshot = takeSnapshot();
        const auto* track = trackWithLaneId (snapshot, laneId);
        const auto layer = track != nullptr ? mergeRowLayer (rowLayer, track->sound) : rowLayer;

        applyEdit ([this, laneId, layer]
                   { processor.setLaneSoundLayer (laneId, layer); },
                   false);
    }

    // Recorded against what the processor actually stored (it clamps, and takes settings only on the
    // Sub808 track), so an undo step never holds values the processor refused.
    void DustGGeneratorAudioProcessorEditor::applySub808LaneSettings (const juce::String& laneId, const Sub808LaneSettings& settings)
    {
        const auto before = takeSnapshot();
        processor.setSub808LaneSettings (laneId, settings);
        recordProjectEdit (before, takeSnapshot());
        refreshFromProject (true);
    }

    void DustGGeneratorAudioProcessorEditor::useAnalysisFile (const juce::File& file)
    {
        if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
            return;

        applyEdit (
            [this, path = file.getFullPathName()]
            {
                auto request = processor.getSampleAnalysisRequest();
                request.sourceType = SampleAnalysisRequest::SourceType::AudioFile;
                request.filePath = path;
                processor.setSampleAnalysisRequest (request);
            },
            false);
    }

    void DustGGeneratorAudioProcessorEditor::runAnalysis()
    {
        const auto before = takeSnapshot();
        juce::String error;

        if (processor.analyseRequestedSource (&error))
        {
            if (processor.getAnalysisMode() == 3)
            {
                const auto after = takeSnapshot();

                if (after.generationCounter != before.generationCounter)
                    recordProjectEdit (before, after);
            }
        }
        else if (error.isNotEmpty())
        {
            appendDragLog ("analysis error: " + error);
        }

        refreshFromProject (false);
    }

    // Like the grid's edits, the roll's are recorded against a fresh snapshot: what the processor
    // refused (a locked or disabled lane, a type other than Sub808) is no step.
    void DustGGeneratorAudioProcessorEditor::applySub808Notes (const std::vector<Sub808NoteEvent>& notes)
    {
        const auto before = takeSnapshot();
        const auto type = rollTrackType (editorContext, before);

        if (! type.has_value())
            return;

        if (editorContext.laneId.isNotEmpty())
            processor.setSub808Notes (editorContext.laneId, notes);
        else
            processor.setSub808Notes (*type, notes);

        recordProjectEdit (before, takeSnapshot());
        refreshFromProject (true);
    }

    void DustGGeneratorAudioProcessorEditor::applyRollLaneSettings (const Sub808LaneSettings& settings)
    {
        const auto before = takeSnapshot();
        const auto type = rollTrackType (editorContext, before);

        if (! type.has_value())
            return;

        if (editorContext.laneId.isNotEmpty())
            processor.setSub808LaneSettings (editorContext.laneId, settings);
        else
            processor.setSub808LaneSettings (*type, settings);

        recordProjectEdit (before, takeSnapshot());
        refreshFromProject (true);
    }
} // namespace dsg
