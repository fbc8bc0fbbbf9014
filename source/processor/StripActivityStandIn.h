#pragma once

#include "model/SoundLayerState.h"

namespace dsg::standin
{
    // Stand-in for the channel strip's activity test, which block rendering needs before the strips
    // exist: true when any stage of the layer (as stored) would change the signal. Delete this file once
    // the channel strip offers it.
    bool hasActiveProcessing (const SoundLayerState& layer) noexcept;
} // namespace dsg::standin
