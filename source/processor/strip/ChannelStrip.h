#pragma once

#include "model/SoundLayerState.h"
#include "processor/HostPosition.h"
#include "processor/strip/CompressorStage.h"
#include "processor/strip/DrumReverbStage.h"
#include "processor/strip/EqStage.h"
#include "processor/strip/GlitchProcessor.h"
#include "processor/strip/StereoFieldStage.h"
#include "processor/strip/TransientStage.h"

#include <juce_dsp/juce_dsp.h>

namespace dsg
{
    // The memory of one channel strip: each stage keeps its own between blocks, also while skipped.
    struct ChannelStripState
    {
        EqStageState eqBands;
        CompressorStageState compressorStage;
        GlitchProcessor glitch;
        DrumReverbState reverbStage;
        TransientStageState transientStage;
        StereoFieldState stereoFieldStage;

        // The compressor, EQ, glitch and transient stages treat every channel alike. While all channels
        // came in the same since the reset (a lane's voices are mono), those stages work on the first
        // channel alone and the others take its result: what they would have computed themselves. Only
        // these stages keep the other channels' memory, and it is brought level with the first
        // channel's when a block with different channels comes.
        bool channelsAlike = true;
        size_t preparedChannels = 1;
    };

    // Which stages a sanitised layer runs.
    struct StripStageActivity
    {
        bool eq = false;
        bool compressor = false;
        bool glitch = false;
        bool transient = false;
        bool reverb = false;
        bool stereoField = false;

        bool any() const noexcept { return eq || compressor || glitch || transient || reverb || stereoField; }
    };

    StripStageActivity stripStageActivity (const SoundLayerState& sanitisedLayer) noexcept;

    // The copy of a layer that a strip works on: every field clamped into the range its stage takes,
    // then reconciled, so a macro that moved on its own rebuilds its detail block.
    SoundLayerState sanitiseStripLayer (const SoundLayerState& layer) noexcept;

    // Prepares every stage for the rate (44100 for 1000 Hz or less), the largest block (1024 when not
    // positive) and the channel count (at least 1), then resets the strip.
    void prepareChannelStrip (ChannelStripState& strip, const juce::dsp::ProcessSpec& spec);

    // Clears every stage's memory.
    void resetChannelStrip (ChannelStripState& strip) noexcept;

    // Shapes the block in place: compressor (before the EQ with order 1), EQ, compressor (after the EQ
    // with order 2), glitch (before the transient shaper with order 0), transient shaper, glitch (after
    // it with order 1), reverb, stereo field. Neutral stages are skipped; a neutral layer leaves the
    // block untouched. A stage whose output is no longer finite is reset and the block silenced, so
    // nothing but finite samples leaves the strip. Returns whether any stage ran.
    bool processChannelStrip (const juce::dsp::AudioBlock<float>& block, const SoundLayerState& layer, ChannelStripState& strip, const BlockTransportInfo& transport) noexcept;
} // namespace dsg
