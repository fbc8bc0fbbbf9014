#pragma once

#include "generation/AdaptationProfile.h"
#include "model/PatternProject.h"

#include <vector>

namespace dsg
{
    // Working lists of the performance adaptation. The block processing re-shapes lanes under the
    // project lock on the audio thread, so everything it needs is sized beforehand: the processor owns
    // one scratch and calls prepare on the message thread, under the project lock, whenever the project's
    // notes or baselines change (generation, edits, state restore, project replacement).
    struct PerformanceAdaptationScratch
    {
        // One baseline 808 note in the thinning rank.
        struct RankedNote
        {
            int index = 0; // position in the baseline
            bool isProtected = false;
            int importanceKey = 0; // importance quantised to 0.0001
            int step = 0;
        };

        std::vector<RankedNote> ranks; // [audio thread after prepare]
        std::vector<Sub808NoteEvent> work; // [audio thread after prepare]

        // Sizes the lists for the project's largest 808 baseline and reserves every lane's note and
        // baseline lists, so that re-shaping (and taking a missing baseline) allocates nothing.
        // [message thread, project lock held]
        void prepare (PatternProject& project);
    };

    // Re-shapes a drum lane: `out` becomes the baseline thinned for a lower density, with micro-offsets
    // and velocities moved by the control changes from `base` to `current`. `out` must not be `baseline`.
    void adaptLane (std::vector<NoteEvent>& out,
                    const std::vector<NoteEvent>& baseline,
                    const AuthoringData& authoring,
                    const LaneTrack& lane,
                    const GenerationSettings& current,
                    const GenerationSettings& base,
                    const AdaptationProfile& profile);

    // Re-shapes the Sub808 lane: thinning by rank (kept notes stretch over the dropped ones), then the
    // timing and velocity moves without swing.
    void adaptSub808Lane (std::vector<Sub808NoteEvent>& out,
                          const std::vector<Sub808NoteEvent>& baseline,
                          const AuthoringData& authoring,
                          const LaneTrack& lane,
                          const GenerationSettings& current,
                          const GenerationSettings& base,
                          const AdaptationProfile& profile,
                          PerformanceAdaptationScratch& scratch);
} // namespace dsg
