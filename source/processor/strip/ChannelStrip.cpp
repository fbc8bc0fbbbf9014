/*
 * Carries a block through the strip's stages in place, with all memory between blocks held in the
 * ChannelStripState the caller passes in. Each call first makes a sanitised copy of the layer,
 * then decides from that copy which stages run and in what order. Stages that treat channels alike
 * may work on the first channel only, a shortcut governed by the strip's channelsAlike flag; their
 * result is copied out before the reverb and stereo field see the full block. The strip has to be
 * prepared before its first block, and preparing ends with a reset.
 */
#include "processor/strip/ChannelStrip.h"

#include "processor/strip/StripDsp.h"

namespace dsg
{
    namespace
    {
        // Runs one stage; a stage that produced NaN or infinity starts over and the block goes silent.
        template <typename Stage, typename Process>
        void runStage (Stage& stage, const juce::dsp::AudioBlock<float>& block, Process&& process) noexcept
        {
            process();

            // Checking after each stage keeps a bad value out of the next stage's memory. When
            // only the first channel is worked on, only that one is cleared here, and the later
            // copy carries the silence to the others.
            if (! isFiniteBlock (block))
            {
                // Without the reset, a NaN held in the stage's memory could spoil the following
                // blocks as well.
                stage.reset();
                block.clear();
            }
        }

        bool channelsMatchFirst (const juce::dsp::AudioBlock<float>& block) noexcept
        {
            const auto bytes = block.getNumSamples() * sizeof (float);

            for (size_t ch = 1; ch < block.getNumChannels(); ++ch)
                if (std::memcmp (block.getChannelPointer (0), block.getChannelPointer (ch), bytes) != 0)
                    return false;

            return true;
        }

        // Whether the channel-alike stages may work on the first channel alone in this block; a block
        // with different channels ends that until the next reset.
        bool worksOnFirstChannel (ChannelStripState& strip, const juce::dsp::AudioBlock<float>& block) noexcept
        {
            const auto channels = block.getNumChannels();

            // A single channel leaves the flag as it is, since there is no other channel to fall
            // behind.
            if (channels < 2 || ! strip.channelsAlike)
                return false;

            // Channels beyond the prepared count rule the shortcut out: the compressor leaves them
            // untouched, so copying the first channel over them would change the result.
            if (channels <= strip.preparedChannels && channelsMatchFirst (block))
                return true;

            // Until now only the first channel's memory moved on, so the others take it over
            // before they are processed on their own. With the flag down, this happens once per
            // reset.
            strip.channelsAlike = false;
            strip.eqBands.copyFirstChannelMemory();
            strip.compressorStage.copyFirstChannelMemory();
            strip.glitch.copyFirstChannelMemory();
            return false;
        }
    } // namespace

    // Apart from the stereo field, these tests see the detail blocks and not macros such as
    // compression, so the layer must have been through sanitiseStripLayer.
    StripStageActivity stripStageActivity (const SoundLayerState& layer) noexcept
    {
        StripStageActivity active;
        active.eq = isEqActive (layer.eq);
        active.compressor = isCompressorActive (layer.compressor);
        active.glitch = isMonstaFxActive (layer.monstaFx);
        active.transient = isDrumTransientActive (layer.drumTransient);
        active.reverb = isDrumReverbActive (layer.drumReverb);
        active.stereoField = isStereoFieldActive (layer);
        return active;
    }

    SoundLayerState sanitiseStripLayer (const SoundLayerState& layer) noexcept
    {
        constexpr float minBandHz = 20.0f, maxBandHz = 20000.0f;
        constexpr float maxBandDb = 24.0f;
        constexpr float minQ = 0.1f, maxQ = 10.0f;
        constexpr int lastShape = 2;

        auto l = layer;
        l.pan = juce::jlimit (-1.0f, 1.0f, l.pan);
        l.width = juce::jlimit (0.0f, 2.0f, l.width);
        sanitiseStereoField (l);
        l.eq.selectedBand = clampEqBandIndex (l.eq.selectedBand);

        for (auto& band : l.eq.bands)
        {
            band.freqHz = juce::jlimit (minBandHz, maxBandHz, band.freqHz);
            band.gainDb = juce::jlimit (-maxBandDb, maxBandDb, band.gainDb);
            band.q = juce::jlimit (minQ, maxQ, band.q);
            band.shape = juce::jlimit (0, lastShape, band.shape);
        }

        l.compression = juce::jlimit (0.0f, 1.0f, l.compression);
        sanitiseMonstaFxSettings (l.monstaFx);
        sanitiseDrumReverbSettings (l.drumReverb);
        sanitiseDrumTransientSettings (l.drumTransient);

        for (auto* macro : { &l.reverb, &l.gate, &l.transient, &l.drive })
            *macro = juce::jlimit (0.0f, 1.0f, *macro);

        // This comes last so that it works from values already in range: a compression of 1.7 is
        // 1.0 by now.
        sanitiseLaneSound (l);
        return l;
    }

    void prepareChannelStrip (ChannelStripState& strip, const juce::dsp::ProcessSpec& requested)
    {
        juce::dsp::ProcessSpec spec;
        spec.sampleRate = usableStripSampleRate (requested.sampleRate);
        spec.maximumBlockSize = requested.maximumBlockSize > 0 ? requested.maximumBlockSize : (juce::uint32) fallbackStripBlockSize;
        spec.numChannels = std::max<juce::uint32> (requested.numChannels, 1);

        strip.eqBands.prepare (spec);
        strip.compressorStage.prepare (spec);
        strip.glitch.prepare (spec);
        strip.reverbStage.prepare (spec);
        strip.transientStage.prepare (spec.sampleRate);
        strip.stereoFieldStage.prepare (spec.sampleRate);
        // This is the corrected count, at least 1, against which worksOnFirstChannel measures each
        // block.
        strip.preparedChannels = spec.numChannels;
        resetChannelStrip (strip);
    }

    void resetChannelStrip (ChannelStripState& strip) noexcept
    {
        strip.eqBands.reset();
        strip.compressorStage.reset();
        strip.glitch.reset();
        strip.reverbStage.reset();
        strip.transientStage.reset();
        strip.stereoFieldStage.reset();
        // The flag may rise only here, where every channel's memory has just been cleared to the
        // same state.
        strip.channelsAlike = true;
    }

    bool processChannelStrip (const juce::dsp::AudioBlock<float>& block, const SoundLayerState& layer, ChannelStripState& strip, const BlockTransportInfo& transport) noexcept
    {
        if (block.getNumChannels() == 0 || block.getNumSamples() == 0)
            return false;

        const auto l = sanitiseStripLayer (layer);
        const auto active = stripStageActivity (l);

        if (! active.any())
            return false;

        // The stages before the reverb treat every channel alike.
        const auto firstOnly = (active.compressor || active.eq || active.glitch || active.transient) && worksOnFirstChannel (strip, block);
        // Either way this is a view of the caller's samples, not a copy. With firstOnly, the other
        // channels keep their unprocessed input until the copy before the reverb.
        const auto alike = firstOnly ? block.getSubsetChannelBlock (0, 1) : block;

        auto& compressor = strip.compressorStage;
        auto compress = [&]
        { runStage (compressor, alike, [&]
                    { compressor.process (alike, l.compressor); }); };
        auto glitch = [&]
        { runStage (strip.glitch, alike, [&]
                    { strip.glitch.process (alike, l.monstaFx, transport); }); };

        // This test and the one after the EQ exclude each other, so the compressor runs once
        // whatever the order value: 1 or less here, 2 or more there.
        if (active.compressor && l.compressor.order <= 1)
            compress();

        if (active.eq)
            runStage (strip.eqBands, alike, [&]
                      { strip.eqBands.process (alike, l.eq); });

        if (active.compressor && l.compressor.order > 1)
            compress();

        // The glitch order splits at 0 rather than at 1: 0 runs here, 1 after the transient
        // shaper.
        if (active.glitch && l.monstaFx.order <= 0)
            glitch();

        if (active.transient)
            runStage (strip.transientStage, alike, [&]
                      { strip.transientStage.process (alike, l.drumTransient); });

        if (active.glitch && l.monstaFx.order > 0)
            glitch();

        // The copy has to precede the reverb and stereo field, which take the whole block and
        // would otherwise read raw input in the other channels.
        if (firstOnly)
            for (size_t ch = 1; ch < block.getNumChannels(); ++ch)
                std::copy (alike.getChannelPointer (0), alike.getChannelPointer (0) + block.getNumSamples(), block.getChannelPointer (ch));

        if (active.reverb)
            runStage (strip.reverbStage, block, [&]
                      { strip.reverbStage.process (block, l.drumReverb); });

        if (active.stereoField)
            runStage (strip.stereoFieldStage, block, [&]
                      { strip.stereoFieldStage.process (block, l); });

        return true;
    }
} // namespace dsg
