/*
 * Limits the settings of an 808 lane to their ranges and yields a track's 808 notes, converting
 * its drum notes when the 808 list is empty.
 */
#include "model/LaneTrack.h"

namespace dsg
{
    namespace
    {
        constexpr int maxGlideTimeMs = 4000;
    } // namespace

    Sub808LaneSettings clampSub808LaneSettings (Sub808LaneSettings settings) noexcept
    {
        settings.glideTimeMs = juce::jlimit (0, maxGlideTimeMs, settings.glideTimeMs);
        // Values outside the enum move to the nearest end, so 7 becomes Glide and -1 becomes
        // Retrigger.
        settings.overlapMode = juce::jlimit (0, static_cast<int> (Sub808OverlapMode::Glide), settings.overlapMode);
        settings.scaleSnapPolicy = juce::jlimit (0, static_cast<int> (ScaleSnapPolicy::ForceToScale), settings.scaleSnapPolicy);
        return settings;
    }

    std::vector<Sub808NoteEvent> sub808NotesOfTrack (const LaneTrack& track)
    {
        if (! track.sub808Notes.empty())
            return track.sub808Notes;

        return toSub808Notes (track.notes);
    }
} // namespace dsg
