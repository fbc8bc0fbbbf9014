/*
 * Judges from a stored layer's settings alone whether its processing counts as active, looking at
 * single amounts such as compression as well as at the detailed blocks.
 */
#include "processor/StripActivityStandIn.h"

#include <algorithm>
#include <cmath>

namespace dsg::standin
{
    bool hasActiveProcessing (const SoundLayerState& layer) noexcept
    {
        constexpr float tolerance = 0.001f;
        // Sustain rests at 0.25, not at 0: a stored 0 is 0.25 away and counts as active.
        constexpr float neutralSustain = 0.25f;
        constexpr float transientGainToleranceDb = 0.05f;

        const auto& bands = layer.eq.bands;
        const auto& transient = layer.drumTransient;
        const auto& glitch = layer.monstaFx;

        // One true term is enough. An enabled band counts whatever its gain, and an enabled glitch
        // counts with dry at 0.9 even when wet is 0.
        return std::any_of (bands.begin(), bands.end(), [] (const EqBand& band)
                            { return band.enabled; })
               || layer.compression > tolerance
               || (layer.compressor.enabled && layer.compressor.mix > tolerance)
               || layer.reverb > tolerance
               || (layer.drumReverb.enabled && layer.drumReverb.mix > tolerance)
               || transient.attack > tolerance || std::abs (transient.sustain - neutralSustain) > tolerance
               || std::abs (transient.gainDb) > transientGainToleranceDb || transient.limit
               || (glitch.enabled && (std::abs (glitch.dry - 1.0f) > tolerance || glitch.wet > tolerance))
               || isStereoFieldActive (layer);
    }
} // namespace dsg::standin
