/*
 * Replaces slices of the input with rearranged pieces of the slice before and mixes the result
 * with the dry signal. process maps each sample to a slice of the beat grid, takes that slice's
 * event, reads a source sample from a ring buffer of past input and shapes it with crush, gate,
 * edge fade and level. The ring buffer stores untouched input, so the effect does not feed on its
 * own output. prepare must run first, as it sets the sample rate and buffers. A jump in position,
 * a tempo change or an unusable beat position restarts the history.
 */
#include "ReferenceStripStages.h"

#include "processor/strip/StripDsp.h"

#include <array>

namespace dsg::test::reference
{
    namespace
    {
        constexpr float tolerance = 0.001f;
        constexpr double historySeconds = 2.5;
        constexpr int minHistoryLength = 2048;
        constexpr double defaultTempo = 120.0;
        constexpr double tempoTolerance = 0.05; // BPM moves up to this keep the history

        // Bits outside 0 to 31 count as closed. The range test has to come before the shift,
        // because shifting a 32-bit value by 32 or more is undefined.
        float gateBit (std::uint32_t mask, int bit) noexcept
        {
            return bit >= 0 && bit < 32 && (mask >> bit) & 1u ? 1.0f : 0.0f;
        }

        // The gate's gain at an offset into a slice: the open and closed steps ramp into each other over
        // up to 24 samples instead of clicking.
        float gateGain (const GlitchSliceEvent& event, std::int64_t offset, std::int64_t length) noexcept
        {
            if (! event.gate || event.gateSteps <= 0 || length <= 0)
                return 1.0f;

            constexpr std::int64_t minFade = 2, maxFade = 24;
            const auto steps = (std::int64_t) event.gateSteps;
            // At least 1, so a slice with fewer samples than steps does not cause a division by
            // zero below.
            const auto stepLength = std::max<std::int64_t> (1, length / steps);
            // The clamp gives the remainder of the division to the last step: 100 samples in 8
            // steps make steps of 12, so offset 99 lands in step 8 and is pulled back to 7.
            const auto k = std::clamp<std::int64_t> (offset / stepLength, 0, steps - 1);
            const auto current = gateBit (event.gateMask, (int) k);
            // A third of the step, held between 2 and 24 samples: a step of 30 gives 10, a step of
            // 300 gives 24.
            const auto fade = std::clamp<std::int64_t> (stepLength / 3, minFade, maxFade);
            const auto m = offset - stepLength * k;
            auto gain = current;

            if (k > 0 && m < fade)
            {
                const auto previous = gateBit (event.gateMask, (int) k - 1);
                gain = previous + (current - previous) * (float) m / (float) fade;
            }
            else if (k + 1 < steps && m > stepLength - fade)
            {
                const auto next = gateBit (event.gateMask, (int) k + 1);
                gain = current + (next - current) * (float) (m - stepLength + fade) / (float) fade;
            }

            return std::clamp (gain, 0.0f, 1.0f);
        }

        // Fades a manipulated slice in and out at its edges.
        float edgeFade (std::int64_t offset, std::int64_t length) noexcept
        {
            // With two samples or fewer, both ends would get a gain of 0 and the slice would fall
            // silent.
            if (length <= 2)
                return 1.0f;

            // A slice of 100 samples fades over 20: offset 0 gives 0, offset 10 gives 0.5, the
            // middle gives 1 and offset 99 gives 0 again.
            const auto f = (float) std::clamp<std::int64_t> (length / 5, 2, 32);
            const auto a = std::clamp ((float) offset / f, 0.0f, 1.0f);
            const auto b = std::clamp ((float) (length - offset - 1) / f, 0.0f, 1.0f);
            return std::clamp (std::min (a, b), 0.0f, 1.0f);
        }

        // 44100 Hz gives 110250 samples; the minimum takes over only at rates below about 820 Hz.
        int historyLengthFor (double sampleRate) noexcept
        {
            return std::max (minHistoryLength, (int) std::ceil (sampleRate * historySeconds));
        }
    } // namespace

    //==============================================================================
    //==============================================================================
    float Glitch::readHistory (int channel, std::int64_t back) const noexcept
    {
        // writePosition is the slot written next, so a back of 0 means the newest sample. One wrap
        // is enough as long as back stays below historyLength, which readSliceSource ensures by
        // checking it against filledCount.
        auto index = (std::int64_t) writePosition - 1 - back;

        if (index < 0)
            index += historyLength;

        return history.getSample (channel, (int) index);
    }

    // The sample of the slice before that this offset of the slice plays, or the untouched sample when
    // that source is not (yet) in the history.
    float Glitch::readSliceSource (int channel, float untouched, std::int64_t position, std::int64_t sliceStart, std::int64_t length, std::int64_t offset, const GlitchSliceEvent& event) const noexcept
    {
        // The source is the slice before, so a slice whose predecessor would begin before sample 0
        // has nothing to play.
        if (event.mode == GlitchSliceEvent::none || length <= 0 || sliceStart - length < 0)
            return untouched;

        std::int64_t i = 0;

        switch (event.mode)
        {
            case GlitchSliceEvent::repeat:
                // Loops the first part of the source: with a length of 1000 and 4 repeats the part
                // is 250 samples, and offset 600 reads sample 100. Both maxima keep the divisors
                // above zero.
                i = offset % std::max<std::int64_t> (1, length / std::max (1, event.repeats));
                break;
            case GlitchSliceEvent::window:
                // Loops a window that begins at windowStart; the clamp below holds it inside the
                // slice if it runs over the end.
                i = offset % std::max (1, event.windowLength) + event.windowStart;
                break;
            case GlitchSliceEvent::reverse:
                i = length - offset - 1;
                break;
            default:
                // Rotates the slice: with a length of 1000 and a shift of 300, offset 800 reads
                // sample 100.
                i = (event.shift + offset) % length;
                break;
        }

        const auto source = sliceStart - length + std::clamp<std::int64_t> (i, 0, length - 1);

        // Slice starts come from the beat position and sample positions from the transport, so the
        // two can disagree and put the source at or after the current sample, which is not in the
        // history yet.
        if (source >= position)
            return untouched;

        // The current sample is written to the history only after it has been processed, so the
        // newest entry is position - 1: source 999 at position 1000 gives a back of 0.
        const auto back = position - source - 1;

        // Either the sample predates the last restart of the history or the ring has already
        // overwritten it.
        if (back >= filledCount)
            return untouched;

        return readHistory (channel, back);
    }

    // Makes old samples unreachable without touching them, since a filledCount of 0 rejects every
    // read. Dropping nextBlockPosition keeps the next block from being taken for a jump.
    void Glitch::resetHistoryPosition() noexcept
    {
        writePosition = 0;
        filledCount = 0;
        nextBlockPosition.reset();
    }

    // Zeroes the buffer only when something may have been written to it, so repeated resets cost
    // little.
    void Glitch::clearHistory() noexcept
    {
        if (historyHasContent)
            history.clear();

        historyHasContent = false;
    }

    // Sets the length and always restarts the history, because ring positions from another length
    // would point at the wrong samples.
    void Glitch::resizeHistory (int channels, int length) noexcept
    {
        historyLength = length;

        if (history.getNumChannels() != channels || history.getNumSamples() != length)
        {
            history.setSize (channels, length, false, false, true);
            historyHasContent = true; // whatever the kept storage holds
        }

        resetHistoryPosition();
    }

    // Grows and never shrinks, so blocks of varying size do not resize the storage back and forth.
    void Glitch::resizeWorkBuffer (int channels, int numSamples) noexcept
    {
        if (workBuffer.getNumChannels() < channels || workBuffer.getNumSamples() < numSamples)
            workBuffer.setSize (std::max (channels, workBuffer.getNumChannels()), std::max (numSamples, workBuffer.getNumSamples()), false, false, true);

        if ((int) heldValues.size() < channels)
            heldValues.resize ((size_t) channels);
    }

    // Generates the parameters again when the seed changes or on the first block after a reset. A
    // seed of 0 selects the built-in one. The reseed flag acts once per seed, so holding it on
    // does not regenerate on every block.
    void Glitch::updateSeed (const MonstaFxSettings& settings) noexcept
    {
        const auto seed = settings.chaosSeed != 0 ? settings.chaosSeed : builtInSeed;
        // Odd by construction, so it cannot equal the 0 that reset stores: seed 5 gives 11. The
        // 64-bit type keeps the doubling of a large 32-bit seed from overflowing.
        const auto marker = 2 * (std::uint64_t) seed + 1;

        if (! seeded || seed != activeSeed)
        {
            parameters = glitchParametersFor (seed);
            seeded = true;
            activeSeed = seed;
        }
        else if (settings.chaosReseed && reseedMarker != marker)
        {
            parameters = glitchParametersFor (seed);
            reseedMarker = marker;
            activeSeed = seed;
        }
    }

    //==============================================================================
    void Glitch::prepare (const juce::dsp::ProcessSpec& spec)
    {
        sampleRate = usableStripSampleRate (spec.sampleRate);
        const auto channels = std::max ((int) spec.numChannels, 1);
        const auto blockSize = spec.maximumBlockSize > 0 ? (int) spec.maximumBlockSize : fallbackStripBlockSize;

        workBuffer.setSize (channels, blockSize);
        heldValues.assign ((size_t) channels, 0.0f);
        historyLength = historyLengthFor (sampleRate);
        history.setSize (channels, historyLength);
        // Must be set before reset, which otherwise could skip zeroing the newly sized buffer.
        historyHasContent = true;
        reset();
    }

    // Clearing seeded makes the next processed block generate its parameters, whatever seed it
    // brings.
    void Glitch::reset() noexcept
    {
        workBuffer.clear();
        clearHistory();
        resetHistoryPosition();
        seeded = false;
        activeSeed = 0;
        reseedMarker = 0;
        lastBpm = defaultTempo;
        parameters = {};
    }

    void Glitch::process (const juce::dsp::AudioBlock<float>& block, const MonstaFxSettings& stored, const BlockTransportInfo& transport) noexcept
    {
        const auto channels = (int) block.getNumChannels();
        const auto numSamples = (int) block.getNumSamples();

        if (channels == 0 || numSamples == 0)
            return;

        auto settings = stored;
        sanitiseMonstaFxSettings (settings);

        // Full dry and no wet leave the block as it is. The history is not fed here or in the
        // dry-only path below, so nextBlockPosition goes stale and a later active block at a moved
        // position counts as a jump.
        if (std::abs (settings.dry - 1.0f) <= tolerance && settings.wet <= tolerance)
            return;

        resizeWorkBuffer (channels, numSamples);

        const auto wantedLength = historyLengthFor (sampleRate);

        if (history.getNumChannels() < channels || historyLength != wantedLength)
            resizeHistory (channels, wantedLength);

        // The block is overwritten in place, while the dry mix and the history write still need
        // the input.
        for (int ch = 0; ch < channels; ++ch)
            workBuffer.copyFrom (ch, 0, block.getChannelPointer ((size_t) ch), numSamples);

        if (settings.wet <= tolerance)
        {
            block.multiplyBy (settings.dry);
            return;
        }

        const auto bpm = glitchTempo (transport.bpm);
        // An empty nextBlockPosition, as after a reset, does not count as a jump.
        const auto jumped = nextBlockPosition.has_value() && *nextBlockPosition != transport.samplePosition;

        // Largest beat position the slice arithmetic takes; beyond it (or not finite) the position is
        // derived from the sample position instead.
        constexpr double maxBeatPosition = 1.0e12;
        const auto ppqUsable = std::isfinite (transport.ppqPosition) && std::abs (transport.ppqPosition) < maxBeatPosition;

        // The history starts over. Its old samples need no zeroing: reads reach back only over the
        // samples written since, and zeroing 2.5 s of history on every block of a tempo ramp would
        // cost more than the whole stage.
        if (jumped || ! ppqUsable || std::abs (bpm - lastBpm) > tempoTolerance)
            resetHistoryPosition();

        lastBpm = bpm;
        // Has to precede the grid, which depends on the division held in parameters.
        updateSeed (settings);

        const auto grid = glitchSliceGrid (parameters.divisionIndex, bpm, sampleRate);
        // With 24000 samples per beat, sample position 48000 stands for beat 2.
        const auto ppq = ppqUsable ? transport.ppqPosition : (double) transport.samplePosition / grid.samplesPerBeat;
        const auto dry = settings.dry;
        const auto wet = settings.wet;

        // Slice and hold state start afresh in every block; only the history, the seed and the
        // parameters carry over.
        std::fill (heldValues.begin(), heldValues.begin() + channels, 0.0f);
        bool haveSlice = false;
        std::int64_t currentSlice = 0, sliceStart = 0, holdStep = -1;
        GlitchSliceEvent event;

        for (int i = 0; i < numSamples; ++i)
        {
            const auto position = transport.samplePosition + i;
            // The small offset keeps rounding from leaving a boundary sample in the old slice:
            // 3.9999999999 becomes slice 4. floor rather than a cast keeps slices before beat 0 in
            // order.
            const auto slice = (std::int64_t) std::floor (((double) i / grid.samplesPerBeat + ppq) / grid.beats + 1.0e-9);

            if (! haveSlice || slice != currentSlice)
            {
                haveSlice = true;
                currentSlice = slice;
                // Counted from beat 0 at the current tempo: slice 3 of half a beat with 24000
                // samples per beat starts at 36000.
                sliceStart = std::llround ((double) slice * grid.beats * grid.samplesPerBeat);
                event = glitchSliceEventFor (parameters, activeSeed, slice, grid.length);
                holdStep = -1;
                std::fill (heldValues.begin(), heldValues.begin() + channels, 0.0f);
            }

            const auto length = grid.length;
            // Rounding can put a sample just before sliceStart or past the end; the clamp keeps
            // the offset a valid index into the slice.
            const auto offset = std::clamp<std::int64_t> (position - sliceStart, 0, std::max<std::int64_t> (0, length - 1));
            const auto gate = gateGain (event, offset, length);
            const auto fade = edgeFade (offset, length);
            // Crush alone does not count as shaping, so a slice with neither a mode nor a gate
            // gets no edge fade.
            const auto shaped = event.mode != GlitchSliceEvent::none || event.gate;

            if (event.crush)
            {
                // With holdSamples of 4, offsets 0 to 3 share step 0 and so one held value. A
                // holdStep of -1 matches no step and forces a fresh read.
                const auto step = offset / std::max (1, event.holdSamples);

                if (step != holdStep)
                {
                    holdStep = step;

                    for (int ch = 0; ch < channels; ++ch)
                        heldValues[(size_t) ch] = glitchQuantise (readSliceSource (ch, workBuffer.getSample (ch, i), position, sliceStart, length, offset, event), event.bits);
                }
            }

            for (int ch = 0; ch < channels; ++ch)
            {
                const auto untouched = workBuffer.getSample (ch, i);
                auto glitched = event.crush ? heldValues[(size_t) ch] : readSliceSource (ch, untouched, position, sliceStart, length, offset, event);
                glitched *= gate;

                // Crossfades towards the untouched sample instead of silence, so a shaped slice
                // joins its neighbours at the edges.
                if (shaped)
                    glitched = untouched + (glitched - untouched) * fade;

                block.setSample (ch, i, event.level * glitched * wet + untouched * dry);
            }

            // Written after the reads above, which count back from position - 1. The channels
            // share one write position, so it advances only once they are all stored.
            for (int ch = 0; ch < channels; ++ch)
                history.setSample (ch, writePosition, workBuffer.getSample (ch, i));

            historyHasContent = true;
            writePosition = (writePosition + 1) % historyLength;
            filledCount = std::min (historyLength, filledCount + 1);
        }

        nextBlockPosition = transport.samplePosition + numSamples;
    }
} // namespace dsg::test::reference
