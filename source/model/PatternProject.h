#pragma once

#include "model/AuthoringData.h"
#include "model/GenerationSettings.h"
#include "model/LaneTrack.h"
#include "model/RuntimeLaneLayout.h"
#include "model/SampleGuidance.h"
#include "model/SoundLayerState.h"
#include "model/StyleControls.h"

#include <optional>
#include <set>
#include <vector>

namespace dsg
{
    struct PerformanceAdaptationScratch;

    // A region of the pattern in ticks from its start; a set preview loop has endTick above startTick.
    struct PreviewLoopRange
    {
        int startTick = 0;
        int endTick = 0;
    };

    // The whole pattern document. A plain value: copies share nothing with their source. The live project
    // belongs to the processor and is read or changed only under its project lock.
    struct PatternProject
    {
        GenerationSettings settings;
        StyleControls styleControls; // not stored
        RuntimeLaneProfile runtimeLaneProfile;
        std::vector<juce::String> runtimeLaneOrder; // lane ids in display order
        std::vector<LaneTrack> tracks; // one per typed lane
        int selectedTrackIndex = 0;
        int soundModuleTrackIndex = -1; // -1: the sound module edits the global layer
        int generationCounter = 0;
        int mutationCounter = 0;
        int phraseLengthBars = 1; // 1..16, at most settings.bars
        juce::String phraseRoleSummary;
        juce::String lastActionReport; // not stored
        int previewStartStep = 0;
        int previewPlaybackMode = 0; // 0 from previewStartStep, 1 the loop region
        std::optional<PreviewLoopRange> previewLoop;
        SoundLayerState globalSound;
        AuthoringData authoring;
        SampleGuidance sampleGuidance; // not stored

        //==============================================================================
        // Lane lookups. Lane ids are compared exactly (case-sensitive).

        // The track whose laneId equals the id; otherwise the first track of the lane type that the
        // layout entry with that id names; nullptr when neither exists.
        LaneTrack* findTrackForLane (const juce::String& laneId);
        const LaneTrack* findTrackForLane (const juce::String& laneId) const;

        // The lane type of the first layout entry with that id; tracks are not consulted.
        std::optional<int> getRuntimeTrackType (const juce::String& laneId) const;

        // The first track of the lane type, in track order; nullptr when there is none.
        LaneTrack* firstTrackOfType (int laneType);
        const LaneTrack* firstTrackOfType (int laneType) const;

        //==============================================================================
        // Editing. An operation addressed by lane type acts on the first track of that type only and
        // does nothing when there is none. Values out of range are clamped, never rejected.

        // Sets the bar count (1..16) and fits every note list, the phrase length and the preview state
        // into the new length.
        void setBars (int bars);

        // Replaces the notes of an enabled, unlocked lane, clamped into the pattern, sorted and cut to
        // the first maxLaneNotes. Sub808 notes go through setSub808Notes.
        void setLaneNotes (int laneType, std::vector<NoteEvent> notes);

        // Replaces the 808 notes of the enabled, unlocked Sub808 lane and derives its drum-view notes.
        void setSub808Notes (int laneType, std::vector<Sub808NoteEvent> notes);

        void setSub808LaneSettings (int laneType, const Sub808LaneSettings& newSettings);

        // An empty or inverted range clears the loop; otherwise it is clamped into the pattern.
        void setPreviewLoopRange (std::optional<PreviewLoopRange> range);

        // Points the sound module at the first track of the type, or at the global layer (-1).
        void setSoundModuleTrack (std::optional<int> laneType);

        // Copies the layer unchanged into the first track of the type; clamping is the caller's.
        void setTrackSoundLayer (int laneType, const SoundLayerState& layer);

        //==============================================================================
        // Custom lanes and layout changes (see CustomLanes.h for the naming rules).

        // Appends the entry to the layout and the lane order and, for a typed entry, a default track.
        // Names and ids are made unique first. Always true.
        bool addLane (RuntimeLaneLayoutEntry entry);

        // Adds the built-in lane of that type; false for a code outside 0..10.
        bool addRegistryLane (int laneType);

        // Lane types of the lane table, in table order, that no layout entry has.
        std::vector<int> getMissingLaneTypes() const;

        // False for an empty id, an empty trimmed name, an unknown id or an unchanged name.
        bool renameLane (const juce::String& laneId, const juce::String& newName);

        // Removes the lane, its ids in the order and its tracks; false for an empty or unknown id.
        bool removeLane (const juce::String& laneId);

        //==============================================================================
        // Generation support, defined in source/generation.

        // Performance baselines (PerformanceBaselines.cpp). capturePerformanceBase re-takes the
        // baseline and stores the project's settings on every unlocked lane whose type is in the set;
        // ensurePerformanceBase gives lanes without stored settings a baseline and these settings.
        void capturePerformanceBase (const std::set<int>& touchedLaneTypes);
        void ensurePerformanceBase (const GenerationSettings& newSettings);

        // Style resolution (StyleResolution.cpp). applyStyleProfile is the style step of a genre:
        // resolve the profile, bind its lanes, reset the style controls and blend the genre's
        // features in; false (project unchanged) when a built-in profile lane has no track.
        // resetStyleControls sets the 33 multipliers to 1 and clears the source info, keeping the
        // reference inputs and the selection report.
        bool applyStyleProfile (int genre, juce::String* status);
        void resetStyleControls();

        // The first track with that lane id; the first track whose runtime type or type is the lane
        // type. nullptr when there is none.
        LaneTrack* findTrackByLaneId (const juce::String& laneId);
        LaneTrack* findTrackForType (int laneType);

        //==============================================================================
        // Shared generation passes, defined in source/generation.

        // Re-shapes every unlocked lane with stored settings from its baseline for the current groove
        // settings (PerformanceAdaptation.cpp). The scratch form allocates nothing once the scratch was
        // prepared for this project; the other builds its own scratch.
        void reapplyPerformanceParams (const GenerationSettings& current, PerformanceAdaptationScratch& scratch);
        void reapplyPerformanceParams (const GenerationSettings& current);

        // Makes the enabled, unlocked lanes of the touched types follow the analysed sample
        // (SampleGuidancePass.cpp).
        void applySampleGuidance (const std::set<int>& touchedLaneTypes);
    };

    // The project with the eleven built-in lanes and their tracks.
    PatternProject makeDefaultPatternProject();
} // namespace dsg
