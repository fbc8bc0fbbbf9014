#pragma once

#include "model/PatternProject.h"

namespace dsg
{
    //==============================================================================
    // The repair every loaded or edited project goes through: unique lane ids, a lane order that names
    // every layout lane once, one track per typed layout lane, and every stored value in its range.
    // Silent; running it twice changes nothing more.
    void normalisePatternProject (PatternProject& project);

    // Gives every lane an id (its registry id, else a random one) and makes repeated ids unique with
    // "_dup"; fills empty names, clamps priority and MIDI note and recomputes the capabilities. An
    // empty profile becomes the built-in registry.
    void repairLaneRegistry (RuntimeLaneProfile& profile);

    // Keeps the known ids of the order once each, in their order, then appends the missing lanes in
    // layout order.
    void syncLaneOrder (const RuntimeLaneProfile& profile, std::vector<juce::String>& order);

    // Fills a missing lane id (from the first layout lane of the track's type, else its registry id)
    // and a missing runtime track type.
    void fillTrackIdentity (LaneTrack& track, const RuntimeLaneProfile& profile);

    // Replaces the tracks by one per typed layout lane, in layout order: the track with the lane's id,
    // else a copy of the first track of the lane's type, else a default track.
    void reconcileTracksWithLayout (PatternProject& project);

    //==============================================================================
    // Value passes of the repair, in the order it runs them.
    void clampStyleMultipliers (StyleControls& styleControls);
    void clampProjectCounters (PatternProject& project);
    void clampTrackSettings (LaneTrack& track);
    void clampSoundLayerRanges (SoundLayerState& layer);

    // A layer as a channel strip takes it from an editor or a reference: every value clamped for
    // processing, macros and detail blocks reconciled, and the one-shot reseed request dropped.
    SoundLayerState soundLayerForProcessing (SoundLayerState layer);
    void normaliseTrackNotes (LaneTrack& track);
    void sanitiseLaneNotes (std::vector<NoteEvent>& notes, int laneType);
    void sanitiseSub808Notes (std::vector<Sub808NoteEvent>& notes);
    void normaliseAuthoring (PatternProject& project);
    void clampPreviewAndLoop (PatternProject& project);
    void clampTrackSelection (PatternProject& project);
} // namespace dsg
