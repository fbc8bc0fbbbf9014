/*
 * Adds a predelayed reverb of two rooms to a block in place. prepare must run before process,
 * because it sets the sample rate, the longest predelay and the line length that the other methods
 * rely on. For an active block, process copies the input into a circular line, reads it back
 * delayed, feeds that to both rooms, weights and band-limits their outputs and blends the result
 * with the input. The line, its write position, the rooms and two filter values per channel carry
 * over from one block to the next.
 */
#include "processor/strip/DrumReverbStage.h"

#include "processor/strip/StripDsp.h"

namespace dsg
{
    namespace
    {
        constexpr double maxPredelaySeconds = 0.06;

        // Compares exactly, with no tolerance: the same settings give the same floats, so
        // unchanged rooms are recognised, and the smallest change counts as a new room.
        bool sameRoom (const juce::Reverb::Parameters& a, const juce::Reverb::Parameters& b) noexcept
        {
            return a.roomSize == b.roomSize && a.damping == b.damping && a.wetLevel == b.wetLevel && a.dryLevel == b.dryLevel
                   && a.width == b.width && a.freezeMode == b.freezeMode;
        }

        // A room that gives its wet signal only.
        juce::Reverb::Parameters room (float roomSize, float damping, float width) noexcept
        {
            juce::Reverb::Parameters p;
            p.roomSize = roomSize;
            p.damping = damping;
            p.wetLevel = 1.0f;
            // The dry signal is added by process from the undelayed block; a dry share here would
            // add a second, predelayed copy.
            p.dryLevel = 0.0f;
            p.width = width;
            p.freezeMode = 0.0f;
            return p;
        }
    } // namespace

    std::array<juce::Reverb::Parameters, 2> drumReverbRoomsFor (const DrumReverbSettings& settings) noexcept
    {
        const auto a = settings.mix;
        const auto sz = settings.size;
        const auto et = settings.erTail;

        // With size, erTail and mix all 0.5, the first room gets size 0.295, damping 0.705 and
        // width 0.41, and the second 0.52, 0.77 and 0.60. The second is the larger and wider one,
        // and a higher mix damps both more.
        return { room (std::clamp (0.26f * sz + 0.14f + 0.05f * et, 0.12f, 0.48f),
                       std::clamp (0.15f * sz + 0.58f + 0.1f * a, 0.45f, 0.92f),
                       std::clamp (0.22f * sz + 0.3f, 0.2f, 0.75f)),
                 room (std::clamp (0.44f * sz + 0.26f + 0.08f * et, 0.24f, 0.78f),
                       std::clamp (0.18f * sz + 0.62f + 0.12f * a, 0.52f, 0.97f),
                       std::clamp (0.24f * sz + 0.48f, 0.35f, 0.92f)) };
    }

    DrumReverbMix drumReverbMixFor (const DrumReverbSettings& settings, double sampleRate) noexcept
    {
        constexpr auto halfPi = juce::MathConstants<float>::halfPi;
        const auto a = settings.mix;
        const auto sz = settings.size;
        // Limited to 0..1 so that the angle stays within a quarter turn; at 1.2 the cosine below
        // would turn negative and flip the early signal's sign.
        const auto balance = std::clamp (settings.erTail, 0.0f, 1.0f);

        DrumReverbMix mix;
        // The two weights cross over along a quarter circle. With balance and size 0.5, early is
        // 0.707 * 0.68 = 0.48 and tail 0.707 * 0.66 = 0.47; at balance 0 the tail is silent.
        mix.earlyWeight = std::cos (balance * halfPi) * (0.08f * (1.0f - sz) + 0.64f);
        mix.tailWeight = std::sin (balance * halfPi) * (0.12f * sz + 0.56f + 0.08f * balance);
        mix.lowCornerHz = std::clamp (65.0f * (1.0f - balance) + 115.0f + 20.0f * sz, 95.0f, 220.0f);
        mix.highCornerHz = std::clamp (10400.0f - 2600.0f * sz - 1700.0f * a - 900.0f * balance, 3600.0f, 12000.0f);
        mix.lowPole = onePoleFromFrequency (mix.lowCornerHz, sampleRate);
        mix.highPole = onePoleFromFrequency (mix.highCornerHz, sampleRate);
        // Equal-power blend: the squares of both gains add up to 1, so a mix of 0.5 gives 0.707
        // each and a mix of 0 leaves the dry signal at full level.
        mix.dryGain = std::cos (a * halfPi);
        mix.wetGain = std::sin (a * halfPi);
        return mix;
    }

    //==============================================================================
    void DrumReverbState::prepare (const juce::dsp::ProcessSpec& spec)
    {
        // Comes first because the predelay limit, the rooms and the filter poles are all derived
        // from this rate rather than from the one in the spec.
        sampleRate = usableStripSampleRate (spec.sampleRate);
        maxBlock = std::max ((int) spec.maximumBlockSize, 1);
        maxPredelay = std::max ((int) std::lround (maxPredelaySeconds * sampleRate), 1);
        // At 48 kHz with blocks of 512 this is 512 + 2880 + 2 = 3394 samples.
        lineLength = maxBlock + maxPredelay + 2;
        largestBlock = 0;

        const auto channels = std::max ((int) spec.numChannels, 1);
        line.setSize (channels, lineLength);

        for (auto* buffer : { &delayedBuffer, &earlyBuffer, &tailBuffer })
            buffer->setSize (channels, maxBlock);

        wetLow.assign ((size_t) channels, 0.0f);
        wetBand.assign ((size_t) channels, 0.0f);

        rooms.setSampleRate (sampleRate);
        // Forces updateRooms to set both rooms on the next active block, whatever parameters they
        // hold now.
        roomsConfigured = false;
        reset();
    }

    // Clears signal memory only: buffer sizes and room parameters stay, so roomsConfigured is left
    // alone.
    void DrumReverbState::reset() noexcept
    {
        writeIndex = 0;
        line.clear();

        for (auto* buffer : { &delayedBuffer, &earlyBuffer, &tailBuffer })
            buffer->clear();

        std::fill (wetLow.begin(), wetLow.end(), 0.0f);
        std::fill (wetBand.begin(), wetBand.end(), 0.0f);
        rooms.reset();
    }

    int DrumReverbState::predelaySamples (const DrumReverbSettings& settings) const noexcept
    {
        // 20 ms at 48 kHz gives 960 samples. The clamp keeps the delay within what the line length
        // was computed for.
        const auto samples = std::lround ((double) settings.predelayMs / 1000.0 * sampleRate);
        return (int) std::clamp<long> (samples, 0, maxPredelay);
    }

    // Grows the buffers only when a block is larger than any before or the channel count changed: the
    // storage that prepare made is kept otherwise.
    void DrumReverbState::fitBuffers (int channels, int numSamples) noexcept
    {
        largestBlock = std::max (largestBlock, numSamples);
        const auto neededLength = maxPredelay + 2 + largestBlock;

        if (channels != line.getNumChannels() || lineLength < neededLength)
        {
            // The length never shrinks here. A new size or channel count moves the samples' places
            // in storage, so the line restarts silent at index 0 and audio still waiting in the
            // predelay is dropped.
            lineLength = std::max (lineLength, neededLength);
            line.setSize (channels, lineLength, false, false, true);
            line.clear();
            writeIndex = 0;
        }

        for (auto* buffer : { &delayedBuffer, &earlyBuffer, &tailBuffer })
            buffer->setSize (channels, numSamples, false, false, true);

        // Only grows, so existing channels keep their filter memory and added ones start from
        // silence.
        if ((int) wetLow.size() < channels)
        {
            wetLow.resize ((size_t) channels, 0.0f);
            wetBand.resize ((size_t) channels, 0.0f);
        }
    }

    void DrumReverbState::updateRooms (const DrumReverbSettings& settings) noexcept
    {
        const auto wanted = drumReverbRoomsFor (settings);

        for (int index = 0; index < ReverbRooms::roomCount; ++index)
            if (! roomsConfigured || ! sameRoom (wanted[(size_t) index], rooms.getParameters (index)))
                rooms.setParameters (index, wanted[(size_t) index]);

        roomsConfigured = true;
    }

    void DrumReverbState::process (const juce::dsp::AudioBlock<float>& block, const DrumReverbSettings& stored) noexcept
    {
        auto settings = stored;
        sanitiseDrumReverbSettings (settings);

        const auto channels = (int) block.getNumChannels();
        const auto numSamples = (int) block.getNumSamples();

        // An inactive block passes untouched, and the line, rooms and filters stand still with
        // what they held.
        if (channels == 0 || numSamples == 0 || ! isDrumReverbActive (settings))
            return;

        fitBuffers (channels, numSamples);

        // The predelay: the block goes into the line, the block from `delay` samples before comes out.
        // The line is longer than a block and the longest delay together, so no sample is read where
        // this block writes before it was written.
        const auto delay = predelaySamples (settings);
        // With a line of 3394, a write index of 600 and a delay of 960, this is -360 and wraps to
        // 3034. The read below then takes 360 samples up to the end and the remaining 152 of a 512
        // block from the start.
        auto read = writeIndex - delay;

        if (read < 0)
            read += lineLength;

        for (int ch = 0; ch < channels; ++ch)
        {
            auto* ring = line.getWritePointer (ch);
            const auto* input = block.getChannelPointer ((size_t) ch);
            auto* delayed = delayedBuffer.getWritePointer (ch);

            const auto firstWrite = std::min (numSamples, lineLength - writeIndex);
            // Writing must precede reading: with a delay of 0 the read starts at the write index
            // and returns this very block.
            std::copy (input, input + firstWrite, ring + writeIndex);
            std::copy (input + firstWrite, input + numSamples, ring);

            const auto firstRead = std::min (numSamples, lineLength - read);
            std::copy (ring + read, ring + read + firstRead, delayed);
            std::copy (ring, ring + (numSamples - firstRead), delayed + firstRead);
        }

        writeIndex = (writeIndex + numSamples) % lineLength;

        // The rooms shape the first two channels (one when the block is mono); further channels take
        // the predelayed signal as both rooms' output.
        updateRooms (settings);
        const auto roomChannels = std::min (channels, 2);
        rooms.process (delayedBuffer.getArrayOfReadPointers(), earlyBuffer.getArrayOfWritePointers(), tailBuffer.getArrayOfWritePointers(), roomChannels, numSamples);

        const auto mix = drumReverbMixFor (settings, sampleRate);

        // Rumble under the low corner and fizz over the high corner are taken out of the wet signal:
        //     w = tail weight tail + early weight early; low = gl low + (1 - gl) w;
        //     band = (w - low)(1 - gh) + gh band; out = dry gain dry + wet gain band.
        // Two channels run side by side, so that their filters' chains overlap.
        auto mixChannels = [&] (int first, int count)
        {
            std::array<float, 2> low {}, band {};
            std::array<float*, 2> out {};
            std::array<const float*, 2> early {}, tail {};

            for (int c = 0; c < count; ++c)
            {
                const auto ch = first + c;
                low[(size_t) c] = wetLow[(size_t) ch];
                band[(size_t) c] = wetBand[(size_t) ch];
                out[(size_t) c] = block.getChannelPointer ((size_t) ch);
                // Further channels must not read the room buffers, which the rooms do not fill for
                // them.
                early[(size_t) c] = (ch < roomChannels ? earlyBuffer : delayedBuffer).getReadPointer (ch);
                tail[(size_t) c] = (ch < roomChannels ? tailBuffer : delayedBuffer).getReadPointer (ch);
            }

            for (int i = 0; i < numSamples; ++i)
            {
                for (size_t c = 0; c < (size_t) count; ++c)
                {
                    const auto w = mix.tailWeight * tail[c][i] + mix.earlyWeight * early[c][i];
                    // low must be updated before band uses it. From silence, with poles 0.98 and
                    // 0.36 and w = 1, low becomes 0.02 and band 0.98 * 0.64 = 0.627; if w stays at
                    // 1, low approaches 1 and band fades to 0.
                    low[c] = mix.lowPole * low[c] + (1.0f - mix.lowPole) * w;
                    band[c] = (w - low[c]) * (1.0f - mix.highPole) + mix.highPole * band[c];
                    // The right side reads the dry sample before it is overwritten; the line
                    // already holds its own copy of the input.
                    out[c][i] = mix.dryGain * out[c][i] + mix.wetGain * band[c];
                }
            }

            for (int c = 0; c < count; ++c)
            {
                // Without this write-back the filters would restart from old values at each block
                // edge.
                wetLow[(size_t) (first + c)] = low[(size_t) c];
                wetBand[(size_t) (first + c)] = band[(size_t) c];
            }
        };

        // An odd last channel runs alone: five channels go as 0 and 1, 2 and 3, then 4.
        for (int first = 0; first < channels; first += 2)
            mixChannels (first, std::min (2, channels - first));
    }
} // namespace dsg
