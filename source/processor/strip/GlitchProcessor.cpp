/*
 * Cuts the signal into slices along the beat and replaces some of them with repeated, windowed,
 * reversed or rotated audio from the slice before, optionally gated and crushed. `process` copies
 * the input aside, decides whether the recorded history still joins up with the song position, and
 * splits the block into runs of one slice. Random choices come from hashes of the seed and the
 * slice index, so a slice gets the same treatment whenever it is played with the same settings and
 * length. `processRun` first fills per-sample tables and then renders the channels from them. The
 * history is written last, as the runs expect it to end just before the block.
 */
#include "processor/strip/GlitchProcessor.h"

#include "processor/WideRegisters.h"
#include "processor/strip/StripDsp.h"

#include <array>
#include <limits>
#include <numeric>

namespace dsg
{
    namespace
    {
        // Added whenever a draw advances its state. lowbias32 maps 0 to 0, so without it a state
        // of 0 would repeat forever.
        constexpr std::uint32_t goldenGamma = 0x9e3779b9u;
        // How near wet has to be to 0, and dry to 1, to count as being there.
        constexpr float tolerance = 0.001f;
        // Reads reach back less than two slices. The longest slice is half a beat at 45 BPM, 0.67
        // s, so 1.33 s are needed at most and 2.5 s leave room.
        constexpr double historySeconds = 2.5;
        constexpr int minHistoryLength = 2048;
        constexpr double minTempo = 45.0, maxTempo = 240.0, defaultTempo = 120.0;
        constexpr double tempoTolerance = 0.05; // BPM moves up to this keep the history
        constexpr int minRepeatLength = 12; // repeats shorter than this many samples are halved away
        // A step opens when its draw is above this, so about 62 in 100 steps are open.
        constexpr float gateOpenAbove = 0.38f;

        // Slice length in beats by division index.
        constexpr std::array<double, 6> sliceBeats { 0.5, 1.0 / 3.0, 0.25, 1.0 / 6.0, 0.125, 0.0625 };

        // floor (u * n) for a draw u in [0, 1), kept below n.
        std::int64_t scaledDraw (float u, std::int64_t n) noexcept
        {
            // For u = 0.9 and n = 5 this is floor (4.5) = 4. The lower bound makes an n of 0 give
            // 0 rather than -1.
            return std::min ((std::int64_t) std::floor ((double) u * (double) n), std::max<std::int64_t> (n - 1, 0));
        }

        // One of the table's entries, picked by a draw.
        template <size_t N>
        int pick (const std::array<int, N>& table, float u) noexcept
        {
            return table[(size_t) scaledDraw (u, (std::int64_t) N)];
        }

        // lo, or lo plus a drawn share of hi - lo when hi is above lo.
        std::int64_t drawnFromRange (std::uint32_t& state, std::int64_t lo, std::int64_t hi) noexcept
        {
            // No draw is used up here, so for such short slices the values drawn afterwards come
            // from one place earlier in the sequence.
            if (hi <= lo)
                return lo;

            // The + 1 lets `hi` itself come up: 8 to 10 is a choice of three values.
            return lo + scaledDraw (glitchNextUniform (state), hi - lo + 1);
        }

        float gateBit (std::uint32_t mask, int bit) noexcept
        {
            // The range check comes first because shifting a 32-bit value by 32 or more is
            // undefined. Steps outside the mask count as closed.
            return bit >= 0 && bit < 32 && (mask >> bit) & 1u ? 1.0f : 0.0f;
        }

        // The gate's gain in step k of a slice, m samples into the step (step k is the last one for
        // every offset past the last whole step): the open and closed steps ramp into each other over
        // up to 24 samples instead of clicking.
        float gateGain (const GlitchSliceEvent& event, std::int64_t k, std::int64_t m, std::int64_t stepLength, std::int64_t fade) noexcept
        {
            const auto steps = (std::int64_t) event.gateSteps;
            const auto current = gateBit (event.gateMask, (int) k);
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

        // Fades a manipulated slice in and out at its edges, over `span` samples (a whole number).
        float edgeFade (std::int64_t offset, std::int64_t length, float span) noexcept
        {
            // In slices of one or two samples every offset is an edge, so the formula below would
            // give 0 throughout.
            if (length <= 2)
                return 1.0f;

            // Whole numbers at least `span` apart from both edges give 1 without dividing.
            if ((float) offset >= span && (float) (length - offset - 1) >= span)
                return 1.0f;

            // The nearer edge decides. With a span of 32 in a slice of 6000, offset 8 gives 0.25,
            // and offsets 0 and 5999 give 0.
            const auto a = std::clamp ((float) offset / span, 0.0f, 1.0f);
            const auto b = std::clamp ((float) (length - offset - 1) / span, 0.0f, 1.0f);
            return std::clamp (std::min (a, b), 0.0f, 1.0f);
        }

        // A count that starts at `value` and wraps at `period`.
        struct WrappingCount
        {
            // `value` has to start below `period`, since advance tests for equality only. The
            // default period of 1 keeps the value at 0.
            std::int64_t value = 0, period = 1;

            void advance() noexcept
            {
                if (++value == period)
                    value = 0;
            }
        };

        int historyLengthFor (double sampleRate) noexcept
        {
            // At 48 kHz this is 120000 samples.
            return std::max (minHistoryLength, (int) std::ceil (sampleRate * historySeconds));
        }
    } // namespace

    //==============================================================================
    std::uint32_t lowbias32 (std::uint32_t h) noexcept
    {
        // The xor-shifts and the multiplications by odd numbers can each be undone on 32 bits, so
        // different inputs give different results. Stored seeds depend on these exact steps:
        // changing one changes the choices made for every slice.
        h ^= h >> 16;
        h *= 0x7feb352du;
        h ^= h >> 15;
        h *= 0x846ca68bu;
        h ^= h >> 16;
        return h;
    }

    // Not symmetrical: swapping seed and value gives another result. The sums wrap at 32 bits,
    // which is defined for unsigned numbers.
    std::uint32_t glitchHashCombine (std::uint32_t seed, std::uint32_t value) noexcept
    {
        return seed ^ (value + goldenGamma + (seed << 6) + (seed >> 2));
    }

    // Advances the caller's state and returns a number from 0 up to, but not including, 1. A float
    // holds 24-bit integers exactly, so the largest result is 1 - 2^-24 and no rounding reaches 1.
    float glitchNextUniform (std::uint32_t& state) noexcept
    {
        constexpr std::uint32_t low24Bits = 0xffffffu;
        constexpr float scale = 1.0f / 16777216.0f; // 2^-24
        state = lowbias32 (state + goldenGamma);
        return (float) (state & low24Bits) * scale;
    }

    // Rounds to a grid of 2^bits steps per unit. With 4 bits the step is 1/16, so 0.3 becomes 4.8,
    // rounds to 5 and returns as 0.3125. Input outside -1 to 1 is clipped first.
    float glitchQuantise (float y, int bits) noexcept
    {
        const auto levels = (float) (1 << std::clamp (bits, 4, 12));
        return (float) std::lround (std::clamp (y, -1.0f, 1.0f) * levels) / levels;
    }

    // A tempo of 0, a negative one or NaN fails the comparison and gives 120; 300 is limited to
    // 240. The result is therefore fit to divide by.
    double glitchTempo (double transportBpm) noexcept
    {
        return transportBpm > 0.0 ? std::clamp (transportBpm, minTempo, maxTempo) : defaultTempo;
    }

    // `bpm` must be above 0. At 120 BPM and 48 kHz a beat is 24000 samples, and a quarter-beat
    // slice 6000. At 130 BPM that slice is 5538.46 samples and `length` becomes 5538, so slice
    // starts have to be worked out from the unrounded values or they would drift.
    GlitchSliceGrid glitchSliceGrid (int divisionIndex, double bpm, double sampleRate) noexcept
    {
        GlitchSliceGrid grid;
        grid.beats = sliceBeats[(size_t) std::clamp (divisionIndex, 0, (int) sliceBeats.size() - 1)];
        grid.samplesPerBeat = 60.0 / bpm * sampleRate;
        grid.sliceSamples = grid.beats * grid.samplesPerBeat;
        grid.length = std::max<std::int64_t> (1, std::llround (grid.sliceSamples));
        return grid;
    }

    //==============================================================================
    void GlitchProcessor::generateParameters (std::uint32_t seed) noexcept
    {
        parameters = glitchParametersFor (seed);
        // The kept event was drawn from the old parameters, so the current slice has to be drawn
        // again.
        keptEvent.reset();
    }

    // Draws with `activeSeed`, so updateSeed has to come first in a block.
    GlitchSliceEvent GlitchProcessor::makeSliceEvent (std::int64_t sliceIndex, std::int64_t length) const noexcept
    {
        return glitchSliceEventFor (parameters, activeSeed, sliceIndex, length);
    }

    GlitchParameters glitchParametersFor (std::uint32_t seed) noexcept
    {
        // Indices into `sliceBeats`. Repeated entries act as weights: index 2, a quarter of a
        // beat, is picked in four of ten cases.
        static constexpr std::array<int, 10> divisions { 2, 2, 0, 1, 2, 3, 4, 2, 1, 5 };
        static constexpr std::array<int, 5> gateStepChoices { 2, 4, 4, 8, 8 };
        static constexpr std::array<int, 5> holdChoices { 2, 3, 4, 6, 8 };

        GlitchParameters parameters;
        // From here each value depends on its place in the sequence of draws. Adding, removing or
        // reordering a draw changes every later parameter for existing seeds.
        auto state = lowbias32 (glitchHashCombine (seed, goldenGamma));
        auto draw = [&state]
        { return glitchNextUniform (state); };

        parameters.divisionIndex = pick (divisions, draw());
        parameters.eventProbability = 0.42f + 0.34f * draw();
        parameters.repeatWeight = 0.32f + 0.26f * draw();
        parameters.windowWeight = 0.18f + 0.2f * draw();
        parameters.reverseWeight = 0.1f + 0.18f * draw();
        parameters.rotateWeight = 0.05f + 0.1f * draw();
        parameters.crushProbability = 0.12f + 0.3f * draw();
        parameters.gateProbability = 0.18f + 0.34f * draw();
        draw(); // drawn and unused, so the later values keep their place in the sequence
        parameters.gateSteps = pick (gateStepChoices, draw());
        parameters.holdBase = pick (holdChoices, draw());
        // Gives 5 to 9 bits; glitchSliceEventFor takes up to 2 off again for a single slice.
        parameters.bitsBase = 5 + (int) scaledDraw (draw(), 5);
        parameters.levelBase = 0.84f + 0.12f * draw();
        return parameters;
    }

    // Depends on nothing but its arguments, so looping over a passage, or splitting it into other
    // block sizes, repeats the same events. `length` matters too: it bounds several of the draws.
    GlitchSliceEvent glitchSliceEventFor (const GlitchParameters& parameters, std::uint32_t activeSeed, std::int64_t sliceIndex, std::int64_t length) noexcept
    {
        static constexpr std::array<int, 3> repeatChoices { 2, 4, 8 };

        GlitchSliceEvent event;

        if (length <= 0)
            return event;

        // Folds the 64-bit index into 32 bits. The upper half is hashed first so that it spreads
        // over the lower one; below 2^32 it is 0 and leaves the index as it is. Negative indices
        // wrap in the unsigned conversion.
        const auto index = (std::uint64_t) sliceIndex;
        const auto c = lowbias32 ((std::uint32_t) (index >> 32)) ^ (std::uint32_t) index;
        auto state = lowbias32 (glitchHashCombine (activeSeed, lowbias32 (c)));
        auto draw = [&state]
        { return glitchNextUniform (state); };

        // A slice that fails this draw keeps the mode of a default event but can still be crushed
        // or gated below.
        if (parameters.eventProbability > draw())
        {
            const std::array<float, 4> weights { std::max (parameters.repeatWeight, 0.0f),
                                                 std::max (parameters.windowWeight, 0.0f),
                                                 std::max (parameters.reverseWeight, 0.0f),
                                                 std::max (parameters.rotateWeight, 0.0f) };
            const auto sum = weights[0] + weights[1] + weights[2] + weights[3];

            // With no positive weight there is nothing to share out, so no draw is made and the
            // mode is fixed.
            if (sum <= 0.0f)
            {
                event.mode = GlitchSliceEvent::repeat;
            }
            else
            {
                // Picks in proportion to the weights. With 0.4, 0.3, 0.2 and 0.1 and a target of
                // 0.65, the running total passes it at the second weight, which gives mode 2. The
                // order of `weights` must therefore follow the mode numbers.
                const auto target = draw() * sum;
                auto running = 0.0f;
                event.mode = GlitchSliceEvent::rotate;

                for (int k = 0; k < 4; ++k)
                {
                    running += weights[(size_t) k];

                    if (running >= target)
                    {
                        event.mode = k + 1;
                        break;
                    }
                }
            }
        }

        event.crush = parameters.crushProbability > draw();
        event.gate = parameters.gateProbability > draw();
        event.level = std::clamp (parameters.levelBase - 0.05f * draw(), 0.7f, 1.0f);

        auto repeats = (std::int64_t) pick (repeatChoices, draw());

        // A slice of 40 samples with 8 repeats would give 5 samples each; 4 repeats give 10, still
        // below 12, so it ends at 2, where halving stops regardless of length.
        while (repeats > 2 && length / repeats < minRepeatLength)
            repeats /= 2;

        event.repeats = (int) repeats;

        // The window is between a tenth and a third of the slice, 600 to 2000 samples for a slice
        // of 6000, and no shorter than 8.
        const auto windowLow = std::max<std::int64_t> (8, length / 10);
        event.windowLength = (int) drawnFromRange (state, windowLow, std::max (windowLow, length / 3));

        // Can be negative when the slice is shorter than the 8-sample minimum; the window then
        // starts at 0 and processRun limits the source index to the slice.
        const auto windowRoom = length - event.windowLength;
        event.windowStart = windowRoom >= 2 ? (int) scaledDraw (draw(), windowRoom) : 0;

        // Between an eighth and half of the slice: 750 to 3000 samples for a slice of 6000.
        event.shift = (int) drawnFromRange (state, std::max<std::int64_t> (1, length / 8), std::max<std::int64_t> (1, length / 2));
        event.holdSamples = std::max (1, parameters.holdBase + (int) scaledDraw (draw(), 4));
        event.bits = std::clamp (parameters.bitsBase - (int) scaledDraw (draw(), 3), 4, 10);
        event.gateSteps = parameters.gateSteps;

        if (event.gate)
        {
            // One draw per step, bit i for step i, and no more steps than the mask has bits.
            for (int i = 0; i < event.gateSteps && i < 32; ++i)
                if (draw() > gateOpenAbove)
                    event.gateMask |= 1u << i;

            // A gated slice always keeps one step open.
            if (event.gateMask == 0)
            {
                // A mask of 0 would mute the whole slice. With two steps that comes up in about
                // 0.38 * 0.38 = 14 % of cases, so one step is then drawn to open.
                const auto k = event.gateSteps >= 2 ? (int) scaledDraw (draw(), std::min (event.gateSteps, 32)) : 0;
                event.gateMask = 1u << k;
            }
        }

        return event;
    }

    //==============================================================================
    // Where the untouched sample at song position `source` is kept: its index in this block's own input,
    // or, when it came before the block, its history index h as -(2 + h). `source` lies before the
    // block's sample being made and within the filled history.
    int GlitchProcessor::sourceIndex (std::int64_t source, std::int64_t blockStart) const noexcept
    {
        // Negative for a sample from before the block, whose place in the ring is found by
        // counting back from `writePosition`.
        const auto inBlock = source - blockStart;

        if (inBlock >= 0)
            return (int) inBlock;

        // writePosition is where the block's first sample goes.
        auto index = (std::int64_t) writePosition + inBlock;

        // One turn is enough, because the source lies at most `historyLength` samples back. With
        // writePosition 100 and a ring of 120000, a source 150 samples before the block gives -50,
        // then 119950, returned as -119952.
        if (index < 0)
            index += historyLength;

        return -2 - (int) index;
    }

    // Samples [from, to) of the block, all in one slice.
    DSG_WIDE_REGISTERS void GlitchProcessor::processRun (const juce::dsp::AudioBlock<float>& block, int from, int to, SliceRun& run) noexcept
    {
        // Expects the untouched input in `workBuffer` and a history that does not contain this
        // block yet. Its counts are derived afresh from the slice offset, so a slice can go on in
        // a later block without saved state.
        const auto channels = (int) block.getNumChannels();
        const auto& event = run.event;
        const auto length = run.grid.length;
        const auto lastOffset = std::max<std::int64_t> (0, length - 1);
        // Only a moved or gated slice gets the edge fades. Crush alone stays at full strength up
        // to the slice's edges.
        const auto shaped = event.mode != GlitchSliceEvent::none || event.gate;

        // A slice with nothing to do is the mix of the untouched signal with itself.
        if (! shaped && ! event.crush)
        {
            for (int ch = 0; ch < channels; ++ch)
            {
                const auto* untouched = workBuffer.getReadPointer (ch);
                auto* out = block.getChannelPointer ((size_t) ch);

                const auto level = event.level, wet = run.wet, dry = run.dry;

                for (int i = from; i < to; ++i)
                    out[i] = level * untouched[i] * wet + untouched[i] * dry;
            }

            return;
        }

        // The clamp covers slices whose true length is not whole. At 130 BPM and 48 kHz, slice 1
        // starts at 5538 and slice 2 at 11077, one more than the length of 5538, so the last
        // sample repeats offset 5537. It also holds the offset in range if the beat and sample
        // positions disagree.
        auto offsetAt = [&] (int i)
        { return std::clamp<std::int64_t> (run.blockStart + i - run.sliceStart, 0, lastOffset); };

        // The slice before is the source; it must have begun at or after position 0.
        const auto sourceStart = run.sliceStart - length;
        // Without a usable source the slice plays the current input, and its gate, crush and fades
        // still apply.
        const auto hasSource = event.mode != GlitchSliceEvent::none && length > 0 && sourceStart >= 0;

        // Counts that follow the offset, which moves on by at most one a sample: the source index
        // within the slice, the gate step and the offset within it, the crush's hold step.
        auto offset = offsetAt (from);
        WrappingCount cycle;

        // Sets the cycle for a run that may begin in mid-slice. Four repeats of a 6000-sample
        // slice have a period of 1500, so offset 4000 starts at 1000. Rotating by 750 puts offset
        // 5500 at 250.
        switch (event.mode)
        {
            case GlitchSliceEvent::repeat: cycle.period = std::max<std::int64_t> (1, length / std::max (1, event.repeats)); cycle.value = offset % cycle.period; break;
            case GlitchSliceEvent::window: cycle.period = std::max (1, event.windowLength); cycle.value = offset % cycle.period; break;
            case GlitchSliceEvent::rotate: cycle.period = std::max<std::int64_t> (1, length); cycle.value = (event.shift + offset) % cycle.period; break;
            default: break;
        }

        constexpr std::int64_t minGateFade = 2, maxGateFade = 24;
        const auto steps = (std::int64_t) std::max (event.gateSteps, 1);
        // Rounded down, so the last step takes the remainder: 6002 samples in 8 steps are 750 each
        // with 2 left over. The clamp on `step` below keeps those in the last step.
        const auto stepLength = std::max<std::int64_t> (1, length / steps);
        const auto gateFade = std::clamp<std::int64_t> (stepLength / 3, minGateFade, maxGateFade);
        auto step = std::clamp<std::int64_t> (offset / stepLength, 0, steps - 1);
        auto inStep = offset - stepLength * step;
        const auto gated = event.gate && event.gateSteps > 0 && length > 0;

        constexpr std::int64_t minEdge = 2, maxEdge = 32;
        const auto edgeSpan = (float) std::clamp<std::int64_t> (length / 5, minEdge, maxEdge);

        // The hold steps count from the start of the slice, so the crush's grid does not depend on
        // where blocks begin.
        const auto hold = (std::int64_t) std::max (1, event.holdSamples);
        auto holdStep = offset / hold;
        auto inHold = offset - holdStep * hold;

        const auto dir = event.mode == GlitchSliceEvent::reverse ? -1 : 1;

        // The source index within the slice before, at this sample's counts.
        auto sourceIndexNow = [&]
        {
            switch (event.mode)
            {
                case GlitchSliceEvent::repeat: return cycle.value;
                case GlitchSliceEvent::window: return cycle.value + event.windowStart;
                // Reverse reads from the end: offset 0 of a 6000-sample slice takes index 5999. It
                // needs the offset alone and no cycle.
                case GlitchSliceEvent::reverse: return length - offset - 1;
                default: return cycle.value;
            }
        };

        // First, for each sample: where its source lies (sourceAt), the gate's gain and the edge fade,
        // and whether the crush takes a new value there. The counts describe sample i. Where the offset
        // rises by one a sample and neither the source cycle nor the gate step wraps, a stretch is
        // filled at once.
        for (int i = from; i < to;)
        {
            // The unclamped offset. If it equals `offset`, the clamp is not at work and the offset
            // follows the samples one for one, as a longer stretch needs.
            const auto raw = run.blockStart + i - run.sliceStart;
            std::int64_t n = 1;

            if (raw == offset)
            {
                // The stretch ends at whichever limit comes first. At offset 700 with 512 samples
                // left, gate steps of 750 and a repeat period of 1500, the gate leaves 50 samples;
                // the next stretch begins on the new step.
                n = std::min<std::int64_t> (to - i, lastOffset - offset + 1);

                if (gated && step < steps - 1)
                    n = std::min (n, stepLength - inStep);

                if (hasSource)
                {
                    const auto index = sourceIndexNow();

                    if (event.mode != GlitchSliceEvent::reverse)
                        n = std::min (n, cycle.period - cycle.value);

                    // Unclamped source indices throughout.
                    if (index < 0 || index > length - 1)
                        n = 1;
                    else
                        n = std::min (n, dir > 0 ? length - index : index + 1);
                }
            }

            if (n > 1)
            {
                const auto count = (int) n;

                if (hasSource)
                {
                    const auto first = sourceStart + sourceIndexNow();

                    for (int k = 0; k < count; ++k)
                    {
                        // For reverse `dir` is -1, so the source moves back as the output moves
                        // on.
                        const auto sourcePosition = first + dir * k;
                        const auto position = run.blockStart + i + k;
                        // What can be read grows with the block: the recorded history plus the
                        // samples of this block before the one being made, up to the size of the
                        // ring.
                        const auto filled = std::min<std::int64_t> (historyLength, (std::int64_t) filledCount + i + k);
                        // A source that is not available falls back to the sample itself. Just
                        // after a restart, with nothing recorded, sample 100 of the block cannot
                        // reach 150 samples back and plays its own input.
                        sourceAt[(size_t) (i + k)] = sourcePosition < position && position - sourcePosition - 1 < filled ? sourceIndex (sourcePosition, run.blockStart) : i + k;
                    }
                }
                else
                {
                    std::iota (sourceAt.begin() + i, sourceAt.begin() + i + count, i);
                }

                if (gated)
                {
                    const auto current = gateBit (event.gateMask, (int) step);
                    const auto rampIn = step > 0 ? gateFade : 0;
                    // The last step has no following step to ramp into, so its limit is set beyond
                    // any offset.
                    const auto rampOutAfter = step + 1 < steps ? stepLength - gateFade : std::numeric_limits<std::int64_t>::max();

                    for (int k = 0; k < count; ++k)
                    {
                        const auto m = inStep + k;
                        // gateGain is needed only near a step's ends; in between the gain is the
                        // step's own bit.
                        gateAt[(size_t) (i + k)] = m < rampIn || m > rampOutAfter ? gateGain (event, step, m, stepLength, gateFade) : current;
                    }
                }
                else
                {
                    std::fill_n (gateAt.begin() + i, count, 1.0f);
                }

                if (shaped)
                {
                    // 1 away from the edges; edgeFade near them.
                    const auto span = (std::int64_t) edgeSpan;
                    // Both limits count from the start of the stretch. For a span of 32 in a
                    // 6000-sample slice, offsets 32 to 5967 are flat, so a stretch starting at
                    // offset 10 has 22 faded samples first.
                    const auto flatFrom = (int) std::clamp<std::int64_t> (span - offset, 0, n);
                    // The lower bound is `flatFrom`, so in slices too short for a flat part the
                    // two faded ranges still do not overlap.
                    const auto flatTo = (int) std::clamp<std::int64_t> (length - span - offset, flatFrom, n);

                    for (int k = 0; k < flatFrom; ++k)
                        fadeAt[(size_t) (i + k)] = edgeFade (offset + k, length, edgeSpan);

                    std::fill (fadeAt.begin() + i + flatFrom, fadeAt.begin() + i + flatTo, 1.0f);

                    for (int k = flatTo; k < count; ++k)
                        fadeAt[(size_t) (i + k)] = edgeFade (offset + k, length, edgeSpan);
                }
                else
                {
                    std::fill_n (fadeAt.begin() + i, count, 1.0f);
                }

                if (event.crush)
                {
                    // The run's step is -1 when a slice begins in this block, so the first sample
                    // always takes a new value, even in the middle of a hold.
                    newHoldAt[(size_t) i] = holdStep != run.holdStep;
                    auto phase = inHold;

                    for (int k = 1; k < count; ++k)
                    {
                        // With a hold of 1 the phase is 0 at each sample, and each one is taken
                        // anew.
                        phase = phase + 1 == hold ? 0 : phase + 1;
                        newHoldAt[(size_t) (i + k)] = phase == 0;
                    }
                }
                else
                {
                    std::fill_n (newHoldAt.begin() + i, count, std::uint8_t {});
                }

                // The counts move on to the stretch's last sample.
                const auto moved = n - 1;
                offset += moved;
                // The remainder matters when there is no source: the stretch was then not cut at
                // the cycle's end and can run over it.
                cycle.value = (cycle.value + moved) % cycle.period;
                inStep += moved;

                // Without a gate the stretch is not limited to one step, so several may have to be
                // passed here.
                while (inStep >= stepLength && step < steps - 1)
                {
                    inStep -= stepLength;
                    ++step;
                }

                // With hold 5, 3 samples into a step and 9 samples moved, 12 / 5 adds 2 steps and
                // leaves 2 samples into the new one.
                holdStep += (inHold + moved) / hold;
                inHold = (inHold + moved) % hold;

                if (event.crush)
                    run.holdStep = holdStep;
            }
            else
            {
                const auto position = run.blockStart + i;
                auto source = i;

                if (hasSource)
                {
                    // Readable when it lies before this sample and within the history filled so far.
                    const auto sourcePosition = sourceStart + std::clamp<std::int64_t> (sourceIndexNow(), 0, length - 1);
                    const auto filled = std::min<std::int64_t> (historyLength, (std::int64_t) filledCount + i);

                    if (sourcePosition < position && position - sourcePosition - 1 < filled)
                        source = sourceIndex (sourcePosition, run.blockStart);
                }

                sourceAt[(size_t) i] = source;
                gateAt[(size_t) i] = gated ? gateGain (event, step, inStep, stepLength, gateFade) : 1.0f;
                fadeAt[(size_t) i] = shaped ? edgeFade (offset, length, edgeSpan) : 1.0f;
                newHoldAt[(size_t) i] = event.crush && holdStep != run.holdStep;

                if (event.crush)
                    run.holdStep = holdStep;
            }

            i += (int) n;

            if (i < to)
            {
                // The counts stand at the sample just written, so one more advance brings them to
                // sample i. If the clamp holds the offset still, they all stay too.
                const auto next = offsetAt (i);

                if (next != offset)
                {
                    offset = next;
                    cycle.advance();

                    // In the last step `inStep` is allowed to grow past the step length, which
                    // covers the remainder of the slice.
                    if (++inStep == stepLength && step < steps - 1)
                    {
                        ++step;
                        inStep = 0;
                    }

                    if (++inHold == hold)
                    {
                        ++holdStep;
                        inHold = 0;
                    }
                }
            }
        }

        // Then each channel: its source samples (held by the crush), gated and faded, mixed with the
        // untouched signal.
        for (int ch = 0; ch < channels; ++ch)
        {
            // Reads come from the copy, not the block: `out` is overwritten as the loops go, while
            // later samples may still need earlier input.
            const auto* untouched = workBuffer.getReadPointer (ch);
            const auto* ring = history.getReadPointer (std::min (ch, history.getNumChannels() - 1));
            auto* out = block.getChannelPointer ((size_t) ch);
            auto held = heldValues[(size_t) ch];

            if (event.crush)
            {
                for (int i = from; i < to; ++i)
                {
                    const auto source = sourceAt[(size_t) i];

                    // Negative entries are history indices as packed by sourceIndex. Only the
                    // first sample of a hold is read and rounded; the rest repeat it.
                    if (newHoldAt[(size_t) i])
                        held = glitchQuantise (source >= 0 ? untouched[source] : ring[ringIndexOf (source)], event.bits);

                    out[i] = held;
                }
            }
            else
            {
                for (int i = from; i < to; ++i)
                {
                    const auto source = sourceAt[(size_t) i];
                    out[i] = source >= 0 ? untouched[source] : ring[ringIndexOf (source)];
                }
            }

            heldValues[(size_t) ch] = held;

            // Locals, so that no store to the block can change them and the loops vectorise.
            const auto level = event.level, wet = run.wet, dry = run.dry;
            const auto* gate = gateAt.data();
            const auto* fade = fadeAt.data();

            if (shaped)
            {
                for (int i = from; i < to; ++i)
                {
                    // The fade leads from the untouched signal to the glitched one. With 0.5
                    // untouched, 0.2 from the source, an open gate and a fade of 0.25, it gives
                    // 0.5 - 0.3 * 0.25 = 0.425.
                    const auto glitched = untouched[i] + (out[i] * gate[i] - untouched[i]) * fade[i];
                    out[i] = level * glitched * wet + untouched[i] * dry;
                }
            }
            else
            {
                for (int i = from; i < to; ++i)
                    out[i] = level * (out[i] * gate[i]) * wet + untouched[i] * dry;
            }
        }
    }

    // The block's untouched input into the history, after it.
    void GlitchProcessor::writeHistory (int channels, int numSamples) noexcept
    {
        const auto kept = std::min (numSamples, historyLength); // a block longer than the history keeps its end
        const auto first = numSamples - kept;
        // Skipped samples still count towards the position, so the ring stays aligned with
        // `writePosition` below.
        const auto start = (int) (((std::int64_t) writePosition + first) % historyLength);
        // With a ring of 2048, position 2000 and 100 samples, 48 go to the end and 52 to the
        // start, and the next position is 52.
        const auto untilWrap = std::min (kept, historyLength - start);

        for (int ch = 0; ch < channels; ++ch)
        {
            const auto* untouched = workBuffer.getReadPointer (ch, first);
            auto* ring = history.getWritePointer (ch);
            std::copy (untouched, untouched + untilWrap, ring + start);
            std::copy (untouched + untilWrap, untouched + kept, ring);
        }

        historyHasContent = historyHasContent || numSamples > 0;
        writePosition = (int) (((std::int64_t) writePosition + numSamples) % historyLength);
        // Stops at the ring's size: from then on each new sample replaces the oldest.
        filledCount = (int) std::min<std::int64_t> (historyLength, (std::int64_t) filledCount + numSamples);
    }

    void GlitchProcessor::copyFirstChannelMemory() noexcept
    {
        // Copies the whole ring unshifted, which is right because the channels share one
        // `writePosition`.
        for (int ch = 1; ch < history.getNumChannels(); ++ch)
            history.copyFrom (ch, 0, history, 0, 0, history.getNumSamples());
    }

    void GlitchProcessor::resetHistoryPosition() noexcept
    {
        writePosition = 0;
        // With a count of 0 processRun treats everything recorded before as unreadable, so the
        // samples themselves can stay.
        filledCount = 0;
        nextBlockPosition.reset();
    }

    void GlitchProcessor::clearHistory() noexcept
    {
        // Skips the clearing if nothing was written since the last one, which keeps repeated
        // resets cheap.
        if (historyHasContent)
            history.clear();

        historyHasContent = false;
    }

    void GlitchProcessor::resizeHistory (int channels, int length) noexcept
    {
        historyLength = length;

        if (history.getNumChannels() != channels || history.getNumSamples() != length)
        {
            history.setSize (channels, length, false, false, true);
            historyHasContent = true; // whatever the kept storage holds
        }

        // Needed even if the storage is unchanged: the old position and count belong to the
        // previous length or channel layout.
        resetHistoryPosition();
    }

    void GlitchProcessor::resizeWorkBuffer (int channels, int numSamples) noexcept
    {
        // Grows but never shrinks, so blocks within the prepared size and channel count cause no
        // allocation here.
        if (workBuffer.getNumChannels() < channels || workBuffer.getNumSamples() < numSamples)
            workBuffer.setSize (std::max (channels, workBuffer.getNumChannels()), std::max (numSamples, workBuffer.getNumSamples()), false, false, true);

        if ((int) heldValues.size() < channels)
            heldValues.resize ((size_t) channels);

        sizePerSampleWork ((size_t) workBuffer.getNumSamples());
    }

    void GlitchProcessor::sizePerSampleWork (size_t numSamples)
    {
        // The four tables are resized together, so the size of one stands for all.
        if (sourceAt.size() >= numSamples)
            return;

        sourceAt.resize (numSamples);
        gateAt.resize (numSamples);
        fadeAt.resize (numSamples);
        newHoldAt.resize (numSamples);
    }

    void GlitchProcessor::updateSeed (const MonstaFxSettings& settings) noexcept
    {
        const auto seed = settings.chaosSeed != 0 ? settings.chaosSeed : builtInSeed;
        // An odd number, so it can never equal the 0 that reset stores: seed 5 gives 11. The
        // 64-bit type keeps the doubling from overflowing.
        const auto marker = 2 * (std::uint64_t) seed + 1;

        // After a reset `seeded` is false, so the parameters are generated even if the seed
        // happens to equal the cleared one.
        if (! seeded || seed != activeSeed)
        {
            generateParameters (seed);
            seeded = true;
            activeSeed = seed;
        }
        else if (settings.chaosReseed && reseedMarker != marker)
        {
            generateParameters (seed);
            // Remembers that this seed's request was served, so a flag that stays on does not
            // generate the parameters again in each block.
            reseedMarker = marker;
            activeSeed = seed;
        }
    }

    //==============================================================================
    void GlitchProcessor::prepare (const juce::dsp::ProcessSpec& spec)
    {
        sampleRate = usableStripSampleRate (spec.sampleRate);
        const auto channels = std::max ((int) spec.numChannels, 1);
        const auto blockSize = spec.maximumBlockSize > 0 ? (int) spec.maximumBlockSize : fallbackStripBlockSize;

        workBuffer.setSize (channels, blockSize);
        heldValues.assign ((size_t) channels, 0.0f);
        sizePerSampleWork ((size_t) blockSize);
        historyLength = historyLengthFor (sampleRate);
        history.setSize (channels, historyLength);
        // setSize leaves the contents unspecified here, and the flag makes the reset below clear
        // them.
        historyHasContent = true;
        // Comes last, as it clears the buffers at their new size.
        reset();
    }

    void GlitchProcessor::reset() noexcept
    {
        workBuffer.clear();
        clearHistory();
        resetHistoryPosition();
        // Makes the next processed block generate its parameters from the seed in its settings.
        seeded = false;
        activeSeed = 0;
        reseedMarker = 0;
        lastBpm = defaultTempo;
        parameters = {};
        keptEvent.reset();
    }

    void GlitchProcessor::process (const juce::dsp::AudioBlock<float>& block, const MonstaFxSettings& stored, const BlockTransportInfo& transport) noexcept
    {
        const auto channels = (int) block.getNumChannels();
        const auto numSamples = (int) block.getNumSamples();

        if (channels == 0 || numSamples == 0)
            return;

        auto settings = stored;
        sanitiseMonstaFxSettings (settings);

        // Nothing to change, so the block is not recorded either. Once the stage is active again,
        // a song position that has moved on counts as a jump and the history starts over.
        if (std::abs (settings.dry - 1.0f) <= tolerance && settings.wet <= tolerance)
            return;

        resizeWorkBuffer (channels, numSamples);

        const auto wantedLength = historyLengthFor (sampleRate);

        // After prepare the length already fits, so this is for blocks with more channels than
        // prepared.
        if (history.getNumChannels() < channels || historyLength != wantedLength)
            resizeHistory (channels, wantedLength);

        for (int ch = 0; ch < channels; ++ch)
            workBuffer.copyFrom (ch, 0, block.getChannelPointer ((size_t) ch), numSamples);

        if (settings.wet <= tolerance)
        {
            // Dry only: the gain is applied in place, and the history is not written, as in the
            // early return above.
            block.multiplyBy (settings.dry);
            return;
        }

        const auto bpm = glitchTempo (transport.bpm);
        // The first block after a restart has no expected position and is not a jump. A transport
        // that stands still is one, because the position was expected to move by a block.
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

        // Compared from block to block, so a slow ramp of, say, 0.04 BPM a block keeps the history
        // however far it goes.
        lastBpm = bpm;
        // Has to precede the grid, which uses the division, and the events, which use the seed.
        updateSeed (settings);

        const auto grid = glitchSliceGrid (parameters.divisionIndex, bpm, sampleRate);
        const auto ppq = ppqUsable ? transport.ppqPosition : (double) transport.samplePosition / grid.samplesPerBeat;
        const auto dry = settings.dry;
        const auto wet = settings.wet;

        // The block in runs of one slice each. The slice index never falls along a block, so a run
        // ends where the index first differs, found by halving.
        const auto sliceAt = [&grid, ppq] (int i)
        { return (std::int64_t) std::floor (((double) i / grid.samplesPerBeat + ppq) / grid.beats + 1.0e-9); };

        SliceRun run;
        run.dry = dry;
        run.wet = wet;
        run.grid = grid;
        run.blockStart = transport.samplePosition;
        auto haveSlice = false;
        std::int64_t currentSlice = 0;
        std::fill (heldValues.begin(), heldValues.begin() + channels, 0.0f);

        for (int from = 0; from < numSamples;)
        {
            // The small offset in sliceAt absorbs rounding just below a boundary: beat
            // 0.2499999999 with quarter-beat slices gives 0.9999999996, which would otherwise
            // still be slice 0.
            const auto slice = sliceAt (from);
            auto to = numSamples;

            if (sliceAt (numSamples - 1) != slice)
            {
                // The first sample of the next slice lies between `lo` and `hi`, as the last
                // sample is known to differ. In a block of 512 this takes at most 9 tests instead
                // of one per sample.
                auto lo = from + 1, hi = numSamples - 1;

                while (lo < hi)
                {
                    const auto mid = lo + (hi - lo) / 2;

                    if (sliceAt (mid) != slice)
                        hi = mid;
                    else
                        lo = mid + 1;
                }

                to = lo;
            }

            if (! haveSlice || slice != currentSlice)
            {
                haveSlice = true;
                currentSlice = slice;
                // Rounded from the exact position rather than summed from whole lengths: at 130
                // BPM and 48 kHz slice 2 starts at 11077, while twice the length would be 11076.
                run.sliceStart = std::llround ((double) slice * grid.beats * grid.samplesPerBeat);

                // Saves drawing the event again in each block that the slice spans. The length is
                // part of the check because a tempo change alters it while the index may stay the
                // same.
                if (! keptEvent || keptEvent->slice != slice || keptEvent->length != grid.length)
                    keptEvent = KeptEvent { slice, grid.length, makeSliceEvent (slice, grid.length) };

                run.event = keptEvent->event;
                run.holdStep = -1;
                // The previous slice's held values must not carry over into this one.
                std::fill (heldValues.begin(), heldValues.begin() + channels, 0.0f);
            }

            processRun (block, from, to, run);
            from = to;
        }

        // Only after the last run: sourceIndex takes `writePosition` as the place of this block's
        // first sample, and writing earlier could overwrite old samples that are still needed.
        writeHistory (channels, numSamples);
        nextBlockPosition = transport.samplePosition + numSamples;
    }
} // namespace dsg
