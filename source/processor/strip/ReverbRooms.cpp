#include "processor/strip/ReverbRooms.h"

#include "processor/strip/StripAvx.h"

#include <algorithm>
#include <cstring>

#if JUCE_USE_SSE_INTRINSICS
 #include <xmmintrin.h>
#endif

namespace dsg
{
    namespace
    {
        // juce::Reverb's tunings: delay lengths in samples at 44.1 kHz, the right channel's lines
        // longer by the stereo spread.
        constexpr std::array<int, 8> combTunings { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };
        constexpr std::array<int, 4> allPassTunings { 556, 441, 341, 225 };
        constexpr int stereoSpread = 23;
        constexpr int tuningRate = 44100;

        // juce::Reverb's parameter scaling and smoothing.
        constexpr float wetScaleFactor = 3.0f;
        constexpr float dryScaleFactor = 2.0f;
        constexpr float inputGain = 0.015f;
        constexpr float roomScaleFactor = 0.28f;
        constexpr float roomOffset = 0.7f;
        constexpr float dampScaleFactor = 0.4f;
        constexpr double smoothingSeconds = 0.01;
        constexpr float allPassFeedback = 0.5f;

        bool isFrozen (float freezeMode) noexcept { return freezeMode >= 0.5f; }

        int lineLength (int sampleRate, int tuning) noexcept
        {
            return std::max (1, (sampleRate * tuning) / tuningRate);
        }

        using Register = juce::dsp::SIMDRegister<float>;
        static_assert (Register::SIMDNumElements == 4);

        // Four samples from or to memory of any alignment.
        Register loadFour (const float* from) noexcept
        {
            Register four;
            std::memcpy (&four.value, from, sizeof (four.value));
            return four;
        }

        void storeFour (const Register& four, float* to) noexcept
        {
            std::memcpy (to, &four.value, sizeof (four.value));
        }

        // Four registers as the rows of a 4 x 4 matrix, transposed in place.
        void transposeFour (std::array<Register, 4>& rows) noexcept
        {
#if JUCE_USE_SSE_INTRINSICS
            _MM_TRANSPOSE4_PS (rows[0].value, rows[1].value, rows[2].value, rows[3].value);
#else
            alignas (Register::SIMDRegisterSize) float m[4][4];

            for (size_t r = 0; r < 4; ++r)
                rows[r].copyToRawArray (m[r]);

            for (size_t r = 0; r < 4; ++r)
                for (size_t c = r + 1; c < 4; ++c)
                    std::swap (m[r][c], m[c][r]);

            for (size_t r = 0; r < 4; ++r)
                rows[r] = Register::fromRawArray (m[r]);
#endif
        }

        // Runs of four lines side by side: out[4 i + l] = runs[l][i], each sample also added to sum[i]
        // in line order. Four samples at a time go through a transpose.
        void interleaveAndSum (const std::array<float*, 4>& runs, float* out, float* sum, int count) noexcept
        {
            const auto *a = runs[0], *b = runs[1], *c = runs[2], *d = runs[3];
            int i = 0;

            for (; i + 4 <= count; i += 4)
            {
                std::array<Register, 4> rows { loadFour (a + i), loadFour (b + i), loadFour (c + i), loadFour (d + i) };
                storeFour ((((loadFour (sum + i) + rows[0]) + rows[1]) + rows[2]) + rows[3], sum + i);
                transposeFour (rows);

                for (size_t k = 0; k < 4; ++k)
                    storeFour (rows[k], out + 4 * (i + (int) k));
            }

            for (; i < count; ++i)
            {
                out[4 * i] = a[i];
                out[4 * i + 1] = b[i];
                out[4 * i + 2] = c[i];
                out[4 * i + 3] = d[i];
                sum[i] = sum[i] + a[i] + b[i] + c[i] + d[i];
            }
        }

        // And back: runs[l][i] = in[4 i + l].
        void deinterleave (const float* in, const std::array<float*, 4>& runs, int count) noexcept
        {
            auto *a = runs[0], *b = runs[1], *c = runs[2], *d = runs[3];
            int i = 0;

            for (; i + 4 <= count; i += 4)
            {
                std::array<Register, 4> rows;

                for (size_t k = 0; k < 4; ++k)
                    rows[k] = loadFour (in + 4 * (i + (int) k));

                transposeFour (rows);
                storeFour (rows[0], a + i);
                storeFour (rows[1], b + i);
                storeFour (rows[2], c + i);
                storeFour (rows[3], d + i);
            }

            for (; i < count; ++i)
            {
                a[i] = in[4 * i];
                b[i] = in[4 * i + 1];
                c[i] = in[4 * i + 2];
                d[i] = in[4 * i + 3];
            }
        }

        // juce::Reverb's four all-passes in series over a stretch of their lines. No line is shorter
        // than a chunk, so no sample reads what another wrote and the samples run side by side.
        DSG_WIDE_REGISTERS void runAllPassChunk (float* __restrict x, float* __restrict a, float* __restrict b, float* __restrict c, float* __restrict d, int count) noexcept
        {
            auto allPass = [] (float& line, float input) noexcept
            {
                const auto buffered = line;
                auto written = input + (buffered * allPassFeedback);
                JUCE_UNDENORMALISE (written);
                line = written;
                return buffered - input;
            };

            for (int i = 0; i < count; ++i)
                x[i] = allPass (d[i], allPass (c[i], allPass (b[i], allPass (a[i], x[i]))));
        }

#if DSG_HAS_AVX_VERSIONS
        // Eight registers as the rows of an 8 x 8 matrix, transposed in place.
        DSG_AVX_TARGET inline void transposeEight (__m256* rows) noexcept
        {
            __m256 pairs[8], quads[8];

            for (int k = 0; k < 8; k += 2)
            {
                pairs[k] = _mm256_unpacklo_ps (rows[k], rows[k + 1]);
                pairs[k + 1] = _mm256_unpackhi_ps (rows[k], rows[k + 1]);
            }

            // Each holds one column of four rows, in the low half for columns 0..3, the high for 4..7.
            for (int k = 0; k < 8; k += 4)
            {
                quads[k] = _mm256_shuffle_ps (pairs[k], pairs[k + 2], 0x44);
                quads[k + 1] = _mm256_shuffle_ps (pairs[k], pairs[k + 2], 0xee);
                quads[k + 2] = _mm256_shuffle_ps (pairs[k + 1], pairs[k + 3], 0x44);
                quads[k + 3] = _mm256_shuffle_ps (pairs[k + 1], pairs[k + 3], 0xee);
            }

            for (int k = 0; k < 4; ++k)
            {
                rows[k] = _mm256_permute2f128_ps (quads[k], quads[k + 4], 0x20);
                rows[k + 4] = _mm256_permute2f128_ps (quads[k], quads[k + 4], 0x31);
            }
        }
#endif
    } // namespace

    bool ReverbRooms::Room::isSmoothing() const noexcept
    {
        return damping.isSmoothing() || feedback.isSmoothing() || dryGain.isSmoothing() || wetGain1.isSmoothing() || wetGain2.isSmoothing();
    }

    ReverbRooms::ReverbRooms()
    {
        // As juce::Reverb's constructor: the default parameters reached at once, then 44.1 kHz.
        for (int room = 0; room < roomCount; ++room)
            setParameters (room, {});

        setSampleRate (44100.0);
    }

    void ReverbRooms::setSampleRate (double sampleRate)
    {
        const auto rate = (int) sampleRate;
        size_t total = 0;
        longestChunk = chunkCapacity;

        auto place = [&] (Line& line, int size)
        {
            line.offset = total;
            line.size = size;
            line.index = 0;
            total += (size_t) (size + chunkCapacity); // room after the line for a chunk that runs over its end
            longestChunk = std::min (longestChunk, size);
        };

        for (int channel = 0; channel < maxChannels; ++channel)
        {
            const auto spread = channel * stereoSpread;

            for (int room = 0; room < roomCount; ++room)
            {
                for (int k = 0; k < combsPerChannel; ++k)
                    place (combs[(size_t) ((channel * roomCount + room) * combsPerChannel + k)], lineLength (rate, combTunings[(size_t) k] + spread));

                for (int k = 0; k < allPassesPerChannel; ++k)
                    place (allPasses[(size_t) channel][(size_t) room][(size_t) k], lineLength (rate, allPassTunings[(size_t) k] + spread));
            }
        }

        memory.assign (total, 0.0f);
        combLast.fill (0.0f);

        for (auto& room : rooms)
            for (auto* value : { &room.damping, &room.feedback, &room.dryGain, &room.wetGain1, &room.wetGain2 })
                value->reset (sampleRate, smoothingSeconds);
    }

    void ReverbRooms::reset() noexcept
    {
        std::fill (memory.begin(), memory.end(), 0.0f);
        combLast.fill (0.0f);
    }

    void ReverbRooms::setParameters (int roomIndex, const juce::Reverb::Parameters& p) noexcept
    {
        auto& room = rooms[(size_t) roomIndex];
        const auto wet = p.wetLevel * wetScaleFactor;
        room.dryGain.setTargetValue (p.dryLevel * dryScaleFactor);
        room.wetGain1.setTargetValue (0.5f * wet * (1.0f + p.width));
        room.wetGain2.setTargetValue (0.5f * wet * (1.0f - p.width));
        room.gain = isFrozen (p.freezeMode) ? 0.0f : inputGain;
        room.parameters = p;

        if (isFrozen (p.freezeMode))
        {
            room.damping.setTargetValue (0.0f);
            room.feedback.setTargetValue (1.0f);
        }
        else
        {
            room.damping.setTargetValue (p.damping * dampScaleFactor);
            room.feedback.setTargetValue (p.roomSize * roomScaleFactor + roomOffset);
        }
    }

    void ReverbRooms::process (const float* const* input, float* const* early, float* const* tail, int channels, int numSamples) noexcept
    {
        channels = std::min (channels, maxChannels);

        if (channels <= 0 || memory.empty())
            return;

        for (int start = 0; start < numSamples; start += longestChunk)
        {
            const auto length = std::min (longestChunk, numSamples - start);
            const float* in[maxChannels] {};
            float* earlyOut[maxChannels] {};
            float* tailOut[maxChannels] {};

            for (int ch = 0; ch < channels; ++ch)
            {
                in[ch] = input[ch] + start;
                earlyOut[ch] = early[ch] + start;
                tailOut[ch] = tail[ch] + start;
            }

            if (channels == 1)
                processChunk<combLanes / 2> (in, earlyOut, tailOut, 1, length);
            else
                processChunk<combLanes> (in, earlyOut, tailOut, 2, length);
        }
    }

    // The smoothed parameters sample by sample, advanced as juce::Reverb advances them: processMono
    // leaves the second wet gain alone.
    void ReverbRooms::fillRamps (int channels, int numSamples) noexcept
    {
        for (int r = 0; r < roomCount; ++r)
        {
            auto& room = rooms[(size_t) r];
            auto& ramp = ramps[(size_t) r];

            for (int i = 0; i < numSamples; ++i)
            {
                ramp.damping[(size_t) i] = room.damping.getNextValue();
                ramp.feedback[(size_t) i] = room.feedback.getNextValue();
                ramp.dry[(size_t) i] = room.dryGain.getNextValue();
                ramp.wet1[(size_t) i] = room.wetGain1.getNextValue();
                ramp.wet2[(size_t) i] = channels > 1 ? room.wetGain2.getNextValue() : 0.0f;
            }
        }
    }

    template <int Lanes>
    void ReverbRooms::processChunk (const float* const* input, float* const* early, float* const* tail, int channels, int numSamples) noexcept
    {
        const auto steady = std::none_of (rooms.begin(), rooms.end(), [channels] (const Room& room)
                                          { return room.damping.isSmoothing() || room.feedback.isSmoothing() || room.dryGain.isSmoothing()
                                                   || room.wetGain1.isSmoothing() || (channels > 1 && room.wetGain2.isSmoothing()); });

        if (! steady)
            fillRamps (channels, numSamples);

        // What the comb filters take, before each room's input gain: the sum of the two channels.
        std::array<float, chunkCapacity> roomInput;

        if (channels == 1)
            std::copy (input[0], input[0] + numSamples, roomInput.begin());
        else
            for (int i = 0; i < numSamples; ++i)
                roomInput[(size_t) i] = input[0][i] + input[1][i];

#if DSG_HAS_AVX_VERSIONS
        if (wideRegisters)
        {
            runCombsWide<Lanes> (roomInput.data(), numSamples, steady);
        }
        else
#endif
        {
            readCombs (Lanes, numSamples);
            runCombs<Lanes> (roomInput.data(), numSamples, steady);
            writeCombs (Lanes, numSamples);
        }

        for (int ch = 0; ch < channels; ++ch)
            for (int r = 0; r < roomCount; ++r)
                runAllPasses (sums[(size_t) ch][(size_t) r].data(), ch, r, numSamples);

        for (int r = 0; r < roomCount; ++r)
        {
            auto* const* out = r == 0 ? early : tail;
            const auto& room = rooms[(size_t) r];
            const auto& ramp = ramps[(size_t) r];
            const auto* left = sums[0][(size_t) r].data();

            if (channels == 1)
            {
                auto* o = out[0];
                const auto* x = input[0];

                if (steady)
                {
                    const auto dry = room.dryGain.getTargetValue(), wet1 = room.wetGain1.getTargetValue();

                    for (int i = 0; i < numSamples; ++i)
                        o[i] = left[i] * wet1 + x[i] * dry;
                }
                else
                {
                    for (int i = 0; i < numSamples; ++i)
                        o[i] = left[i] * ramp.wet1[(size_t) i] + x[i] * ramp.dry[(size_t) i];
                }

                continue;
            }

            const auto* right = sums[1][(size_t) r].data();

            for (int ch = 0; ch < 2; ++ch)
            {
                // Each channel's own combs at the first wet gain, the other channel's at the second.
                const auto* own = ch == 0 ? left : right;
                const auto* other = ch == 0 ? right : left;
                auto* o = out[ch];
                const auto* x = input[ch];

                if (steady)
                {
                    const auto dry = room.dryGain.getTargetValue(), wet1 = room.wetGain1.getTargetValue(), wet2 = room.wetGain2.getTargetValue();

                    for (int i = 0; i < numSamples; ++i)
                        o[i] = own[i] * wet1 + other[i] * wet2 + x[i] * dry;
                }
                else
                {
                    for (int i = 0; i < numSamples; ++i)
                        o[i] = own[i] * ramp.wet1[(size_t) i] + other[i] * ramp.wet2[(size_t) i] + x[i] * ramp.dry[(size_t) i];
                }
            }
        }
    }

    // The samples of a line that the next chunk reads and writes, as one run: a chunk that goes over
    // the line's end goes on in the room after it, which takes the line's first samples here and gives
    // them back in closeChunk. A chunk is never longer than a line.
    float* ReverbRooms::openChunk (const Line& line, int numSamples) noexcept
    {
        auto* data = lineData (line);
        std::copy (data, data + std::max (0, line.index + numSamples - line.size), data + line.size);
        return data + line.index;
    }

    // Hands back what a chunk wrote after the line's end and moves the line on by the chunk.
    void ReverbRooms::closeChunk (Line& line, int numSamples) noexcept
    {
        auto* data = lineData (line);
        std::copy (data + line.size, data + std::max (line.size, line.index + numSamples), data);
        line.index += numSamples;

        if (line.index >= line.size)
            line.index -= line.size;
    }

    // Takes each comb's delayed samples of the chunk out of its line into the work space, four lanes side
    // by side, and adds them up per channel and room in comb order.
    void ReverbRooms::readCombs (int lanes, int numSamples) noexcept
    {
        for (int group = 0; group < lanes / laneGroup; ++group)
        {
            const auto combGroup = group * laneGroup / combsPerChannel;
            auto* sum = sums[(size_t) (combGroup / roomCount)][(size_t) (combGroup % roomCount)].data();

            if (group % (combsPerChannel / laneGroup) == 0)
                std::fill (sum, sum + numSamples, 0.0f);

            std::array<float*, laneGroup> runs;

            for (size_t l = 0; l < runs.size(); ++l)
                runs[l] = openChunk (combs[(size_t) group * runs.size() + l], numSamples);

            interleaveAndSum (runs, laneSamples.data() + group * chunkCapacity * laneGroup, sum, numSamples);
        }
    }

    // Stores what each comb wrote back and moves its line on by the chunk.
    void ReverbRooms::writeCombs (int lanes, int numSamples) noexcept
    {
        for (int group = 0; group < lanes / laneGroup; ++group)
        {
            std::array<float*, laneGroup> runs;

            for (size_t l = 0; l < runs.size(); ++l)
            {
                const auto& line = combs[(size_t) group * runs.size() + l];
                runs[l] = lineData (line) + line.index; // opened by readCombs
            }

            deinterleave (laneSamples.data() + group * chunkCapacity * laneGroup, runs, numSamples);

            for (size_t l = 0; l < runs.size(); ++l)
                closeChunk (combs[(size_t) group * runs.size() + l], numSamples);
        }
    }

    // juce::Reverb's comb filter, sample by sample, on all lanes at once:
    //     output = line; last = output (1 - damp) + last damp; line = input + last feedback.
    // Both sums are undenormalised as the framework does it, which also rounds them.
    template <int Lanes>
    void ReverbRooms::runCombs (const float* roomInput, int numSamples, bool steady) noexcept
    {
        constexpr int groups = Lanes / laneGroup;
        alignas (LaneVector::SIMDRegisterSize) std::array<float, (size_t) Lanes> values;

        auto perLane = [&values] (auto&& valueOfLane)
        {
            for (int lane = 0; lane < Lanes; ++lane)
                values[(size_t) lane] = valueOfLane ((lane / combsPerChannel) % roomCount, lane);

            std::array<LaneVector, (size_t) groups> vectors;

            for (int g = 0; g < groups; ++g)
                vectors[(size_t) g] = LaneVector::fromRawArray (values.data() + g * laneGroup);

            return vectors;
        };

        auto last = perLane ([this] (int, int lane)
                             { return combLast[(size_t) lane]; });
        const auto gain = perLane ([this] (int room, int)
                                   { return rooms[(size_t) room].gain; });
        auto damp = perLane ([this] (int room, int)
                             { return rooms[(size_t) room].damping.getTargetValue(); });
        auto feedback = perLane ([this] (int room, int)
                                 { return rooms[(size_t) room].feedback.getTargetValue(); });
        std::array<LaneVector, (size_t) groups> undamped;

        auto updateUndamped = [&]
        {
            for (int g = 0; g < groups; ++g)
                undamped[(size_t) g] = LaneVector::expand (1.0f) - damp[(size_t) g];
        };

        updateUndamped();

        // One sample of every comb; fed (group) is what the group's combs take in.
        auto combStep = [&] (int i, auto&& fed)
        {
            for (int g = 0; g < groups; ++g)
            {
                auto* x = laneSamples.data() + (g * chunkCapacity + i) * laneGroup;
                const auto output = LaneVector::fromRawArray (x);
                auto kept = (output * undamped[(size_t) g]) + (last[(size_t) g] * damp[(size_t) g]);
                JUCE_UNDENORMALISE (kept);
                last[(size_t) g] = kept;

                auto written = fed (g) + (kept * feedback[(size_t) g]);
                JUCE_UNDENORMALISE (written);
                written.copyToRawArray (x);
            }
        };

        if (steady && rooms[0].gain == rooms[1].gain)
        {
            // Settled rooms with one input gain (not frozen): the input is scaled once for all lanes.
            const auto roomGain = rooms[0].gain;

            for (int i = 0; i < numSamples; ++i)
            {
                const auto fed = LaneVector::expand (roomInput[i] * roomGain);
                combStep (i, [&fed] (int) { return fed; });
            }
        }
        else
        {
            for (int i = 0; i < numSamples; ++i)
            {
                if (! steady)
                {
                    damp = perLane ([this, i] (int room, int)
                                    { return ramps[(size_t) room].damping[(size_t) i]; });
                    feedback = perLane ([this, i] (int room, int)
                                        { return ramps[(size_t) room].feedback[(size_t) i]; });
                    updateUndamped();
                }

                const auto in = LaneVector::expand (roomInput[i]);
                combStep (i, [&in, &gain] (int g) { return in * gain[(size_t) g]; });
            }
        }

        for (int g = 0; g < groups; ++g)
            last[(size_t) g].copyToRawArray (values.data() + g * laneGroup);

        std::copy (values.begin(), values.end(), combLast.begin());
    }

#if DSG_HAS_AVX_VERSIONS
    // The comb filters with eight lanes to a register, one register for each channel and room, straight
    // on their lines: eight samples of a group's lines at a time go through a transpose into the
    // registers, through the comb step sample by sample, and back.
    template <int Lanes>
    void ReverbRooms::runCombsWide (const float* roomInput, int numSamples, bool steady) noexcept
    {
        // What each room's combs take in, sample by sample.
        std::array<std::array<float, chunkCapacity>, roomCount> fed;

        for (size_t r = 0; r < fed.size(); ++r)
            for (int i = 0; i < numSamples; ++i)
                fed[r][(size_t) i] = roomInput[i] * rooms[r].gain;

        std::array<float*, (size_t) Lanes> runs;

        for (size_t lane = 0; lane < runs.size(); ++lane)
            runs[lane] = openChunk (combs[lane], numSamples);

        constexpr size_t groups = Lanes / wideGroup, roomRegisters = roomCount, width = wideGroup;
        const auto one = _mm256_set1_ps (1.0f), undenormaliser = _mm256_set1_ps (0.1f);
        __m256 last[groups], damp[roomRegisters], undamped[roomRegisters], feedback[roomRegisters];

        for (size_t r = 0; r < roomRegisters; ++r)
        {
            damp[r] = _mm256_set1_ps (rooms[r].damping.getTargetValue());
            feedback[r] = _mm256_set1_ps (rooms[r].feedback.getTargetValue());
            undamped[r] = _mm256_sub_ps (one, damp[r]);
        }

        for (size_t g = 0; g < groups; ++g)
            last[g] = _mm256_loadu_ps (combLast.data() + g * width);

        // One sample of every group: x[g] holds what the lines gave and takes what they keep.
        auto step = [&] (__m256* x, size_t i) DSG_AVX_LAMBDA
        {
            if (! steady)
            {
                for (size_t r = 0; r < roomRegisters; ++r)
                {
                    damp[r] = _mm256_broadcast_ss (&ramps[r].damping[i]);
                    feedback[r] = _mm256_broadcast_ss (&ramps[r].feedback[i]);
                    undamped[r] = _mm256_sub_ps (one, damp[r]);
                }
            }

            for (size_t g = 0; g < groups; ++g)
            {
                const auto r = g % roomRegisters;
                auto kept = _mm256_add_ps (_mm256_mul_ps (x[g], undamped[r]), _mm256_mul_ps (last[g], damp[r]));
                kept = _mm256_sub_ps (_mm256_add_ps (kept, undenormaliser), undenormaliser);
                last[g] = kept;

                auto written = _mm256_add_ps (_mm256_broadcast_ss (&fed[r][i]), _mm256_mul_ps (kept, feedback[r]));
                x[g] = _mm256_sub_ps (_mm256_add_ps (written, undenormaliser), undenormaliser);
            }
        };

        auto sumOf = [this] (size_t g)
        { return sums[g / roomCount][g % roomCount].data(); };
        size_t i = 0;

        for (; i + width <= (size_t) numSamples; i += width)
        {
            // rows[g][k]: first lane k's run, then after the transpose sample k of every lane.
            __m256 rows[groups][width];

            for (size_t g = 0; g < groups; ++g)
            {
                auto total = _mm256_setzero_ps();

                for (size_t k = 0; k < width; ++k)
                {
                    rows[g][k] = _mm256_loadu_ps (runs[g * width + k] + i);
                    total = _mm256_add_ps (total, rows[g][k]);
                }

                _mm256_storeu_ps (sumOf (g) + i, total);
                transposeEight (rows[g]);
            }

            for (size_t k = 0; k < width; ++k)
            {
                __m256 x[groups];

                for (size_t g = 0; g < groups; ++g)
                    x[g] = rows[g][k];

                step (x, i + k);

                for (size_t g = 0; g < groups; ++g)
                    rows[g][k] = x[g];
            }

            for (size_t g = 0; g < groups; ++g)
            {
                transposeEight (rows[g]);

                for (size_t k = 0; k < width; ++k)
                    _mm256_storeu_ps (runs[g * width + k] + i, rows[g][k]);
            }
        }

        for (; i < (size_t) numSamples; ++i)
        {
            alignas (32) float lanes[groups][width];
            __m256 x[groups];

            for (size_t g = 0; g < groups; ++g)
            {
                auto total = 0.0f;

                for (size_t k = 0; k < width; ++k)
                {
                    lanes[g][k] = runs[g * width + k][i];
                    total = total + lanes[g][k];
                }

                sumOf (g)[i] = total;
                x[g] = _mm256_load_ps (lanes[g]);
            }

            step (x, i);

            for (size_t g = 0; g < groups; ++g)
            {
                _mm256_store_ps (lanes[g], x[g]);

                for (size_t k = 0; k < width; ++k)
                    runs[g * width + k][i] = lanes[g][k];
            }
        }

        for (size_t g = 0; g < groups; ++g)
            _mm256_storeu_ps (combLast.data() + g * width, last[g]);

        for (size_t lane = 0; lane < runs.size(); ++lane)
            closeChunk (combs[lane], numSamples);
    }
#endif

    // juce::Reverb's all-pass filters of one channel and room, in series sample by sample:
    //     output = line - input; line = input + line / 2.
    // The four run together over the chunk, each line opened as one run.
    void ReverbRooms::runAllPasses (float* signal, int channel, int room, int numSamples) noexcept
    {
        auto& lines = allPasses[(size_t) channel][(size_t) room];
        static_assert (allPassesPerChannel == 4);
        runAllPassChunk (signal, openChunk (lines[0], numSamples), openChunk (lines[1], numSamples), openChunk (lines[2], numSamples), openChunk (lines[3], numSamples), numSamples);

        for (auto& line : lines)
            closeChunk (line, numSamples);
    }
} // namespace dsg
