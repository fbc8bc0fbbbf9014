/*
 * Runs a layer's channel strip in place on a block: equaliser, compressor, glitch, transient
 * shaper, reverb and stereo field. Strip cleans the layer's settings, works out which stages are
 * active and calls them in an order partly chosen by the layer. The equaliser, compressor and
 * reverb defined here keep filter, envelope and delay state between blocks, so blocks must arrive
 * in sequence. prepare has to come before process, since it sizes that state for the sample rate
 * and channel count.
 */
#include "ReferenceStripStages.h"

#include "processor/strip/StripDsp.h"

namespace dsg::test::reference
{
    //==============================================================================
    void Strip::prepare (const juce::dsp::ProcessSpec& spec)
    {
        eq.prepare (spec);
        compressor.prepare (spec);
        glitch.prepare (spec);
        transient.prepare (spec.sampleRate);
        reverb.prepare (spec);
        stereo.prepare (spec.sampleRate);
    }

    // The stage tests use the sanitised copy, not the caller's layer. A stage that is skipped
    // keeps its state as it was.
    void Strip::process (const juce::dsp::AudioBlock<float>& block, const SoundLayerState& layer, const BlockTransportInfo& transport) noexcept
    {
        const auto l = sanitiseStripLayer (layer);
        const auto active = stripStageActivity (l);

        // The compressor appears twice with opposite tests, so it runs once at most: an order of 0
        // or 1 puts it before the equaliser, 2 or more after it.
        if (active.compressor && l.compressor.order <= 1)
            compressor.process (block, l.compressor);

        if (active.eq)
            eq.process (block, l.eq);

        if (active.compressor && l.compressor.order > 1)
            compressor.process (block, l.compressor);

        // The same pattern places the glitch before the transient shaper for an order of 0 or less
        // and after it otherwise.
        if (active.glitch && l.monstaFx.order <= 0)
            glitch.process (block, l.monstaFx, transport);

        if (active.transient)
            transient.process (block, l.drumTransient);

        if (active.glitch && l.monstaFx.order > 0)
            glitch.process (block, l.monstaFx, transport);

        if (active.reverb)
            reverb.process (block, l.drumReverb);

        if (active.stereoField)
            stereo.process (block, l);
    }

    //==============================================================================
    void Eq::prepare (const juce::dsp::ProcessSpec& spec)
    {
        sampleRate = usableStripSampleRate (spec.sampleRate);

        for (auto& band : bands)
        {
            // A flat placeholder with a gain of 1. The channels' filters share this one object,
            // which is why process assigns new values into it instead of replacing the pointer.
            band.coefficients = new juce::dsp::IIR::Coefficients<float> (juce::dsp::IIR::ArrayCoefficients<float>::makePeakFilter (sampleRate, 1000.0f, 1.0f, 1.0f));
            band.filters.clear();

            for (size_t ch = 0; ch < std::max<size_t> (spec.numChannels, 1); ++ch)
                band.filters.emplace_back (band.coefficients);
        }

        reset();
    }

    void Eq::reset() noexcept
    {
        for (auto& band : bands)
            for (auto& filter : band.filters)
                filter.reset();
    }

    // Runs the enabled bands in series, designing the coefficients anew for every block while the
    // filters keep their memory. A disabled band is passed over and its filter state stays frozen.
    void Eq::process (const juce::dsp::AudioBlock<float>& block, const EqSettings& eq) noexcept
    {
        using Design = juce::dsp::IIR::ArrayCoefficients<float>;

        for (size_t i = 0; i < bands.size(); ++i)
        {
            const auto& settings = eq.bands[i];

            if (! settings.enabled)
                continue;

            auto& band = bands[i];
            const auto frequency = filterDesignFrequency (settings.freqHz, sampleRate);

            // Shape 0 is a high pass, 2 a low pass and any other value a peak. Only the peak uses
            // the band's gain.
            if (settings.shape == 0)
                *band.coefficients = Design::makeHighPass (sampleRate, frequency, settings.q);
            else if (settings.shape == 2)
                *band.coefficients = Design::makeLowPass (sampleRate, frequency, settings.q);
            else
                *band.coefficients = Design::makePeakFilter (sampleRate, frequency, settings.q, stripDecibelsToGain (settings.gainDb));

            // Channels beyond the prepared count have no filter and pass through unequalised.
            for (size_t ch = 0; ch < std::min (block.getNumChannels(), band.filters.size()); ++ch)
            {
                auto channel = block.getSingleChannelBlock (ch);
                band.filters[ch].process (juce::dsp::ProcessContextReplacing<float> (channel));
            }
        }
    }

    //==============================================================================
    void Compressor::prepare (const juce::dsp::ProcessSpec& spec)
    {
        sampleRate = usableStripSampleRate (spec.sampleRate);
        // At least one channel, so process, which limits the block to this count, cannot be left
        // without state by an empty spec.
        preparedChannels = std::max<size_t> (spec.numChannels, 1);
        core.prepare ({ sampleRate, spec.maximumBlockSize, (juce::uint32) preparedChannels });
        reset();
    }

    void Compressor::reset() noexcept
    {
        core.reset();
        fastEnvelope = slowEnvelope = makeupDb = 0.0f;
    }

    // Trims the input, softens onsets, compresses, saturates, applies the output gain and finally
    // blends with the dry copy. The saturation and makeup stages need the block's largest gain
    // reduction, so they run in passes of their own after the compression loop.
    void Compressor::process (const juce::dsp::AudioBlock<float>& fullBlock, const CompressorSettings& stored) noexcept
    {
        auto settings = stored;
        sanitiseCompressorSettings (settings);

        if (! settings.enabled)
        {
            // Makeup starts from 0 dB when the compressor is enabled again; the detector envelopes
            // keep their values.
            makeupDb = 0.0f;
            return;
        }

        // The core holds state for the prepared channels only, so further channels stay untouched.
        const auto block = fullBlock.getSubsetChannelBlock (0, std::min (fullBlock.getNumChannels(), preparedChannels));
        const auto channels = (int) block.getNumChannels();
        const auto numSamples = (int) block.getNumSamples();
        // Taken before the input trim, so the dry part of the mix keeps its original level.
        dryBuffer.setSize (channels, numSamples);
        block.copyTo (dryBuffer);
        block.multiplyBy (stripDecibelsToGain (settings.inputTrimDb));

        const auto timing = compressorTimingFor (settings);
        core.setThreshold (settings.thresholdDb);
        core.setRatio (settings.ratio);
        core.setAttack (timing.attackMs);
        core.setRelease (timing.releaseMs);

        // Turns a time constant into a one-pole coefficient, with 0.5 ms as the shortest time: 10
        // ms at 48000 Hz gives exp(-1/480), about 0.998.
        const auto onePole = [this] (float ms)
        { return (float) std::exp (-1.0 / (std::max ((double) ms / 1000.0, 0.0005) * sampleRate)); };
        const auto cf = onePole (timing.fastDetectorMs);
        const auto cs = onePole (timing.slowDetectorMs);
        auto largestReduction = 1.0f;

        for (int i = 0; i < numSamples; ++i)
        {
            auto m = 0.0f;

            for (int ch = 0; ch < channels; ++ch)
                m += std::abs (block.getSample (ch, i));

            // The detector follows the mean level over the channels, so they share one softening
            // factor, while the core compresses each on its own.
            m *= 1.0f / (float) channels;
            fastEnvelope = (fastEnvelope - m) * cf + m;
            slowEnvelope = (slowEnvelope - m) * cs + m;
            // Measures an onset from 0 to 1 by how far the fast envelope leads the slow one: a
            // level of 0.5 with envelopes of 0.4 and 0.1 gives 0.3 / 0.501, about 0.6. Near
            // silence it is 0, as the ratio would mean little there.
            const auto t = m > 1.0e-6f ? std::clamp (std::max (fastEnvelope - slowEnvelope, 0.0f) / (m + 0.001f), 0.0f, 1.0f) : 0.0f;

            for (int ch = 0; ch < channels; ++ch)
            {
                // With a softening depth of 0.5, an onset of 0.6 lowers the sample to 0.7 of its
                // level before it reaches the core.
                const auto u = (1.0f - timing.softeningDepth * t) * block.getSample (ch, i);
                const auto y = core.processSample (ch, u);
                block.setSample (ch, i, y);

                // The largest reduction as a level ratio, floored at -96 dB.
                if (std::abs (u) > 1.0e-6f && std::abs (y) < std::abs (u))
                    largestReduction = std::max (largestReduction, std::max (std::abs (u), 1.5848932e-5f) / std::max (std::abs (y), 1.5848932e-5f));
            }
        }

        // The ratio starts at 1, so a block without reduction gives 0 dB; a ratio of 2 gives about
        // 6 dB.
        const auto reductionDb = 20.0f * std::log10 (largestReduction);

        // Gain reduction adds up to 30 % to the saturation, reached at 5.4 dB: a saturation of 0.5
        // with 3.6 dB of reduction becomes 0.6. A saturation of 0 stays 0 whatever the reduction.
        const auto amount = std::clamp ((1.0f + std::clamp (reductionDb / 18.0f, 0.0f, 0.3f)) * settings.saturation, 0.0f, 1.0f);

        if (amount > 0.001f)
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < numSamples; ++i)
                    block.setSample (ch, i, driveShaper (block.getSample (ch, i), amount, settings.saturationMode, settings.character));

        auto outputDb = settings.outputTrimDb;

        if (settings.autoMakeup)
        {
            // Limited to 0 to 9 dB. An input trim of 6 dB, character 0, 5 dB of reduction and a
            // saturation of 0.5 give 1.08 + 3.1 + 0.7 = 4.88 dB.
            const auto target = std::clamp (std::max (settings.inputTrimDb, 0.0f) * 0.18f + (settings.character != 0 ? 0.46f : 0.62f) * reductionDb + settings.saturation * 1.4f, 0.0f, 9.0f);
            const auto c = (float) std::exp (-1.0 / (sampleRate * 0.045));
            makeupDb = c * (makeupDb - target) + target;
            // Automatic makeup replaces the output trim; the two are not added.
            outputDb = makeupDb;
        }
        else
        {
            makeupDb = 0.0f;
        }

        // Applied before the blend, so the output gain changes the wet part only.
        block.multiplyBy (stripDecibelsToGain (outputDb));
        const auto wet = std::clamp (settings.mix, 0.0f, 1.0f);

        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < numSamples; ++i)
                block.setSample (ch, i, (1.0f - wet) * dryBuffer.getSample (ch, i) + wet * block.getSample (ch, i));
    }

    //==============================================================================
    void DrumReverb::prepare (const juce::dsp::ProcessSpec& spec)
    {
        sampleRate = usableStripSampleRate (spec.sampleRate);
        const auto maxBlock = std::max ((int) spec.maximumBlockSize, 1);
        // The longest predelay is 60 ms, 2880 samples at 48000 Hz.
        maxPredelay = std::max ((int) std::lround (0.06 * sampleRate), 1);
        // With blocks of 512 samples at 48000 Hz this makes 512 + 2880 + 2 = 3394.
        lineLength = maxBlock + maxPredelay + 2;

        const auto channels = std::max ((int) spec.numChannels, 1);
        line.setSize (channels, lineLength);
        wetLow.assign ((size_t) channels, 0.0f);
        wetBand.assign ((size_t) channels, 0.0f);
        earlyRoom.setSampleRate (sampleRate);
        tailRoom.setSampleRate (sampleRate);
        reset();
    }

    void DrumReverb::reset() noexcept
    {
        writeIndex = 0;
        line.clear();
        std::fill (wetLow.begin(), wetLow.end(), 0.0f);
        std::fill (wetBand.begin(), wetBand.end(), 0.0f);
        earlyRoom.reset();
        tailRoom.reset();
    }

    // Delays the input, feeds one copy to each room, blends the two and band-limits the result
    // before adding the dry signal. The line and the filter states are sized in prepare, so a
    // block must not have more channels than were prepared.
    void DrumReverb::process (const juce::dsp::AudioBlock<float>& block, const DrumReverbSettings& stored) noexcept
    {
        auto settings = stored;
        sanitiseDrumReverbSettings (settings);
        const auto channels = (int) block.getNumChannels();
        const auto numSamples = (int) block.getNumSamples();

        if (channels == 0 || numSamples == 0 || ! isDrumReverbActive (settings))
            return;

        // A block longer than announced enlarges the line. Its contents are dropped, because the
        // old write position means nothing in the new length.
        if (lineLength < maxPredelay + 2 + numSamples)
        {
            lineLength = maxPredelay + 2 + numSamples;
            line.setSize (channels, lineLength);
            line.clear();
            writeIndex = 0;
        }

        for (auto* buffer : { &dryBuffer, &earlyBuffer, &tailBuffer })
            buffer->setSize (channels, numSamples);

        block.copyTo (dryBuffer);
        const auto delay = (int) std::clamp<long> (std::lround ((double) settings.predelayMs / 1000.0 * sampleRate), 0, maxPredelay);

        for (int i = 0; i < numSamples; ++i)
        {
            for (int ch = 0; ch < channels; ++ch)
            {
                line.setSample (ch, writeIndex, block.getSample (ch, i));
                // The input is written first, so a delay of 0 returns the current sample. Adding
                // lineLength keeps the index from going negative: write index 10 with a delay of
                // 100 in a line of 3394 reads slot 3304.
                const auto delayed = line.getSample (ch, (writeIndex - delay + lineLength) % lineLength);
                earlyBuffer.setSample (ch, i, delayed);
                tailBuffer.setSample (ch, i, delayed);
            }

            writeIndex = (writeIndex + 1) % lineLength;
        }

        // Element 0 sets the early room and element 1 the tail. Both rooms then work in place on
        // their own buffers.
        const auto rooms = drumReverbRoomsFor (settings);
        earlyRoom.setParameters (rooms[0]);
        tailRoom.setParameters (rooms[1]);

        if (channels == 1)
        {
            earlyRoom.processMono (earlyBuffer.getWritePointer (0), numSamples);
            tailRoom.processMono (tailBuffer.getWritePointer (0), numSamples);
        }
        else
        {
            earlyRoom.processStereo (earlyBuffer.getWritePointer (0), earlyBuffer.getWritePointer (1), numSamples);
            tailRoom.processStereo (tailBuffer.getWritePointer (0), tailBuffer.getWritePointer (1), numSamples);
        }

        const auto mix = drumReverbMixFor (settings, sampleRate);

        for (int ch = 0; ch < channels; ++ch)
        {
            for (int i = 0; i < numSamples; ++i)
            {
                const auto w = mix.tailWeight * tailBuffer.getSample (ch, i) + mix.earlyWeight * earlyBuffer.getSample (ch, i);
                // wetLow follows the low end, which the next line subtracts; the smoothing there
                // takes off the top, leaving a band. Both states are kept per channel and run on
                // into the next block.
                wetLow[(size_t) ch] = mix.lowPole * wetLow[(size_t) ch] + (1.0f - mix.lowPole) * w;
                wetBand[(size_t) ch] = (w - wetLow[(size_t) ch]) * (1.0f - mix.highPole) + mix.highPole * wetBand[(size_t) ch];
                block.setSample (ch, i, mix.dryGain * dryBuffer.getSample (ch, i) + mix.wetGain * wetBand[(size_t) ch]);
            }
        }
    }
} // namespace dsg::test::reference
