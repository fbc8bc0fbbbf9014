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

            if (! isFiniteBlock (block))
            {
                stage.reset();
                block.clear();
            }
        }
    } // namespace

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
    }

    bool processChannelStrip (const juce::dsp::AudioBlock<float>& block, const SoundLayerState& layer, ChannelStripState& strip, const BlockTransportInfo& transport) noexcept
    {
        if (block.getNumChannels() == 0 || block.getNumSamples() == 0)
            return false;

        const auto l = sanitiseStripLayer (layer);
        const auto active = stripStageActivity (l);

        if (! active.any())
            return false;

        auto& compressor = strip.compressorStage;
        auto compress = [&]
        { runStage (compressor, block, [&]
                    { compressor.process (block, l.compressor); }); };
        auto glitch = [&]
        { runStage (strip.glitch, block, [&]
                    { strip.glitch.process (block, l.monstaFx, transport); }); };

        if (active.compressor && l.compressor.order <= 1)
            compress();

        if (active.eq)
            runStage (strip.eqBands, block, [&]
                      { strip.eqBands.process (block, l.eq); });

        if (active.compressor && l.compressor.order > 1)
            compress();

        if (active.glitch && l.monstaFx.order <= 0)
            glitch();

        if (active.transient)
            runStage (strip.transientStage, block, [&]
                      { strip.transientStage.process (block, l.drumTransient); });

        if (active.glitch && l.monstaFx.order > 0)
            glitch();

        if (active.reverb)
            runStage (strip.reverbStage, block, [&]
                      { strip.reverbStage.process (block, l.drumReverb); });

        if (active.stereoField)
            runStage (strip.stereoFieldStage, block, [&]
                      { strip.stereoFieldStage.process (block, l); });

        return true;
    }
} // namespace dsg
