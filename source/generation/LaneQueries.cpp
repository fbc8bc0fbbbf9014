/*
 * Answers small questions about lanes, notes and tempo for the engines, without changing anything
 * it is given. The three functions are independent of each other and need no order of calls.
 */
#include "generation/LaneQueries.h"

#include <algorithm>

namespace dsg
{
    int laneDefaultNote (int laneType, int fallbackNote)
    {
        const auto* info = getLaneTypeInfo (laneType);
        return info != nullptr ? info->defaultMidiNote : fallbackNote;
    }

    bool hasNonGhostHitAtStep (const LaneTrack* snare, const LaneTrack* clapGhost, const NoteEvent& note)
    {
        for (const auto* track : { snare, clapGhost })
        {
            if (track == nullptr)
                continue;

            for (const auto& other : track->notes)
                if (! other.isGhost && other.step == note.step)
                    return true;
        }

        return false;
    }

    int halfTimeLevel (const GenerationSettings& settings, const HalfTimeThresholds& thresholds) noexcept
    {
        constexpr int original = 1;
        constexpr int halfTimeAware = 2;
        const auto interpretation = settings.tempoInterpretation;

        if (interpretation == original)
            return 0;

        // After the clamp a threshold above 240 can't be reached, and one at or below 40 is met at
        // any tempo.
        const auto bpm = std::clamp (settings.bpm, 40.0f, 240.0f);

        if (interpretation == halfTimeAware)
            return bpm >= thresholds.awareDouble ? 2 : 1;

        // The higher threshold is tested first; in the other order a fast tempo would stop at
        // level 1.
        return bpm >= thresholds.autoDouble ? 2 : (bpm >= thresholds.autoSingle ? 1 : 0);
    }
} // namespace dsg
