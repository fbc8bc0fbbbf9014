/*
 * Measures the spectrum of a mono signal in short frames and turns it into scores for how well
 * each step of a loop fits each drum or bass lane. computeSpectralFrames comes first,
 * computeOnsetCurve works on its frames, and classifyFrames needs both. buildStepHitEvidence takes
 * all three, averages the frames of each step through summariseStepSpectrum and mixes them with
 * the step grid and the position in the bar. The frame lists are matched by index, so they must
 * stem from the same frame set. Band levels, onsets, class scores and lane scores are scaled by
 * their own peaks, so they are relative to the loop.
 */
#include "io/analysis/SpectralEvidence.h"

#include "io/analysis/AnalysisCurves.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <cstdint>

namespace dsg
{
    using analysis::clamp01;

    namespace
    {
        // Must agree with the frameSize of SpectralFrameSet: the work buffer is sized from that
        // field, while the transform always reads and writes for 1024 points.
        constexpr int fftOrder = 10; // 1024 points
        constexpr int usedBins = 511; // bins 1..511; bin 0 and the upper half are not used
        // The bands are cut by bin frequency, so they shift with the sample rate. At 48 kHz a bin
        // is 46.875 Hz wide, which puts bins 1 to 3 in the low band, 4 to 46 in the middle and 47
        // to 511 in the high band.
        constexpr float lowBandTopHz = 180.0f, midBandTopHz = 2200.0f;
        constexpr float minMagnitude = 1.0e-6f; // keeps the logarithm of an empty bin finite
        constexpr float minThreshold = 0.18f, maxThreshold = 0.72f;
        constexpr double minUsableTempo = 20.0;

        // Divides one field of every element by the field's largest value when that exceeds the silence floor.
        template <typename Element, typename Field>
        void normaliseField (std::vector<Element>& elements, Field field)
        {
            float peak = 0.0f;

            for (const auto& e : elements)
                peak = std::max (peak, e.*field);

            // A field that never rises above the floor stays as it is, which avoids a division by
            // zero and keeps near-silence from being blown up to full scale.
            if (peak > analysis::silenceFloor)
                for (auto& e : elements)
                    e.*field /= peak;
        }

        // The weight of a step's position in the bar for each lane family.
        struct PositionWeights
        {
            float kick, snare, hat, perc;
        };

        // The fixed positions assume 16 steps to the bar, while the quarter and offbeat flags come
        // from the caller. Position 3, with neither flag set, gives kick 0.15, snare 0.12, hat
        // 0.55 and perc 0.75.
        PositionWeights positionWeights (int p, bool onQuarter, bool onOffbeatEighth) noexcept
        {
            PositionWeights w {};
            w.kick = onQuarter ? 1.0f : (p == 14 || p == 15) ? 0.45f
                                                             : 0.15f;
            w.snare = (p == 4 || p == 12) ? 1.0f : onOffbeatEighth ? 0.42f
                                                                   : 0.12f;
            w.hat = p % 2 == 0 ? 0.8f : 0.55f;
            w.perc = ! onQuarter && ! onOffbeatEighth ? 0.75f : 0.25f;
            return w;
        }
    } // namespace

    SpectralFrameSet computeSpectralFrames (const std::vector<float>& mono, double sampleRate)
    {
        SpectralFrameSet set;
        // A rate that is zero, negative or not a number is replaced, since the bin frequencies and
        // the centroid depend on it.
        set.sampleRate = sampleRate > 0.0 ? sampleRate : 44100.0;

        if (mono.empty())
            return set;

        const auto n = (std::int64_t) mono.size();
        const auto size = set.frameSize;
        const auto hop = set.hopSize;
        // Rounds up, so the tail of the signal gets a frame of its own. With a hop of 256, for
        // example, 1000 samples give 4 frames, starting at 0, 256, 512 and 768.
        const auto frameCount = std::max<std::int64_t> (1, (n + hop - 1) / hop);
        const auto rate = (float) set.sampleRate;

        const juce::dsp::FFT fft (fftOrder);
        juce::dsp::WindowingFunction<float> window ((size_t) size, juce::dsp::WindowingFunction<float>::hann, true);
        // Twice the frame size, because JUCE's frequency-only transform works in place and needs
        // the extra room.
        std::vector<float> work ((size_t) size * 2);
        // Starts at zero, so the first frame's flux is its whole spectrum and a sound that begins
        // with the file still counts as a rise.
        std::vector<float> previous ((size_t) usedBins + 1, 0.0f);

        set.frames.resize ((size_t) frameCount);

        for (std::int64_t j = 0; j < frameCount; ++j)
        {
            const auto start = j * hop;
            const auto m = (int) std::clamp<std::int64_t> (n - start, 0, size);

            // The transform of the previous frame left its magnitudes here. Clearing the buffer
            // also pads a frame that runs past the end of the signal with zeros.
            std::fill (work.begin(), work.end(), 0.0f);
            double squares = 0.0;

            for (int i = 0; i < m; ++i)
            {
                const auto x = mono[(size_t) (start + i)];
                work[(size_t) i] = x;
                squares += (double) x * x;
            }

            auto& frame = set.frames[(size_t) j];
            // Divides by the samples actually read, not the frame size, so a short last frame does
            // not look quieter than it is. The level is taken before the window is applied.
            frame.rms = (float) std::sqrt (squares / std::max (1, m));

            window.multiplyWithWindowingTable (work.data(), (size_t) size);
            fft.performFrequencyOnlyForwardTransform (work.data(), true);

            double low = 0.0, mid = 0.0, high = 0.0, flux = 0.0, weighted = 0.0, total = 0.0, logs = 0.0;

            for (int k = 1; k <= usedBins; ++k)
            {
                // With the floor, a silent frame has equal magnitudes in all bins. It then reads
                // as flatness 1 and a centroid of about 0.5 (mean bin 256 of the 512 up to half
                // the rate), not as zeros.
                const auto e = std::max (work[(size_t) k], minMagnitude);
                const auto f = (float) k * rate / (float) size;

                if (f < lowBandTopHz)
                    low += e;
                else if (f < midBandTopHz)
                    mid += e;
                else
                    high += e;

                // Only rises count, so a band that decays cannot cancel one that starts.
                flux += std::max (0.0f, e - previous[(size_t) k]);
                previous[(size_t) k] = e;
                weighted += (double) e * f;
                total += e;
                logs += std::log ((double) e);
            }

            frame.low = (float) low;
            frame.mid = (float) mid;
            frame.high = (float) high;
            frame.flux = (float) (flux / usedBins);
            // The magnitude-weighted mean frequency as a share of half the sample rate.
            frame.centroid = total != 0.0 ? (float) ((weighted / total) / (set.sampleRate * 0.5)) : 0.0f;
            const auto meanMagnitude = total / usedBins;
            // The geometric mean over the arithmetic mean: 1 when all bins are equal, near 0 when
            // a few bins hold almost everything. Summing logarithms avoids the underflow a product
            // of 511 small numbers would cause.
            frame.flatness = meanMagnitude != 0.0 ? (float) (std::exp (logs / usedBins) / meanMagnitude) : 0.0f;
        }

        // Each field has its own peak, so the bands are not comparable with each other: quiet
        // highs still reach 1 at their loudest frame. Centroid and flatness are ratios already and
        // are only clamped.
        for (auto field : { &SpectralFrame::rms, &SpectralFrame::low, &SpectralFrame::mid, &SpectralFrame::high, &SpectralFrame::flux })
            normaliseField (set.frames, field);

        for (auto& frame : set.frames)
        {
            frame.centroid = clamp01 (frame.centroid);
            frame.flatness = clamp01 (frame.flatness);
        }

        return set;
    }

    OnsetCurve computeOnsetCurve (const SpectralFrameSet& set)
    {
        OnsetCurve curve;
        const auto& frames = set.frames;

        if (frames.empty())
            return curve;

        curve.frames.resize (frames.size());

        for (size_t i = 0; i < frames.size(); ++i)
        {
            const auto& now = frames[i];
            // The first frame is compared with itself, so its rises are 0 and only its flux gives
            // it strength.
            const auto& before = frames[i == 0 ? 0 : i - 1];
            auto& onset = curve.frames[i];
            onset.lowRise = std::max (0.0f, now.low - before.low);
            onset.midRise = std::max (0.0f, now.mid - before.mid);
            onset.highRise = std::max (0.0f, now.high - before.high);
            const auto levelRise = std::max (0.0f, now.rms - before.rms);
            // The mean band rise counts 0.2, the flux 0.5 and the level rise 0.3. The shares add
            // up to 1, so inputs within 0..1 keep the strength there.
            onset.strength = (onset.lowRise + onset.midRise + onset.highRise) * 0.2f / 3.0f + now.flux * 0.5f + levelRise * 0.3f;
        }

        // Must come after the loop, which mixes the unscaled rises into the strength, and before
        // the threshold, which is meant for a strength whose peak is 1.
        for (auto field : { &OnsetFrame::strength, &OnsetFrame::lowRise, &OnsetFrame::midRise, &OnsetFrame::highRise })
            normaliseField (curve.frames, field);

        double sum = 0.0;

        for (const auto& onset : curve.frames)
            sum += onset.strength;

        const auto count = (double) curve.frames.size();
        const auto mean = sum / count;
        double deviation = 0.0;

        if (curve.frames.size() >= 2)
        {
            double squares = 0.0;

            for (const auto& onset : curve.frames)
                squares += (onset.strength - mean) * (onset.strength - mean);

            deviation = std::sqrt (squares / count);
        }

        // A mean of 0.3 with a deviation of 0.2 gives 0.37. A sparse loop with 0.1 and 0.1 would
        // give 0.135 and is raised to 0.18, so faint ripples do not pass as onsets.
        curve.threshold = std::clamp ((float) (mean + 0.35 * deviation), minThreshold, maxThreshold);

        for (auto& onset : curve.frames)
            onset.aboveThreshold = onset.strength >= curve.threshold;

        return curve;
    }

    std::vector<FrameClassScores> classifyFrames (const SpectralFrameSet& set, const OnsetCurve& onsets)
    {
        const auto& frames = set.frames;
        const auto count = (int) frames.size();
        std::vector<FrameClassScores> rows ((size_t) count);

        // Onsets from another frame set cannot be matched by index; the result is then one zeroed
        // row per frame, so its size still fits the frames.
        if (onsets.frames.size() != frames.size())
            return rows;

        for (int i = 0; i < count; ++i)
        {
            // The mean level and body of the two frames on either side.
            const auto from = std::max (0, i - 2);
            // The window of five frames is cut at both ends of the signal, and the means divide by
            // the frames it really holds: three for the first frame of a longer signal.
            const auto to = std::min (i + 2, count - 1);
            float levelSum = 0.0f, bodySum = 0.0f;

            for (int k = from; k <= to; ++k)
            {
                levelSum += frames[(size_t) k].rms;
                bodySum += (frames[(size_t) k].low + frames[(size_t) k].mid) * 0.5f;
            }

            const auto span = (float) (to - from + 1);
            const auto meanLevel = levelSum / span;
            const auto meanBody = bodySum / span;
            const auto& frame = frames[(size_t) i];
            const auto& onset = onsets.frames[(size_t) i];
            auto& row = rows[(size_t) i];

            row.transient = clamp01 (onset.highRise * 0.2f + onset.strength * 0.55f + frame.flux * 0.15f + std::max (0.0f, frame.rms - meanLevel) * 0.1f);
            // An onset pulls the sustain down. With a mean level of 0.5 and a mean body of 0.4, a
            // strength of 0 gives 0.46 and a strength of 1 gives 0.25.
            row.sustain = clamp01 (std::max (0.0f, meanLevel - onset.strength * 0.35f) * 0.6f + meanBody * 0.4f);
            // Uses the sustain just computed, before it is scaled by its peak, so this line must
            // follow it and the scaling must wait until all rows are filled.
            row.tonal = clamp01 ((1.0f - frame.flatness) * 0.32f + row.sustain * 0.42f + meanBody * 0.26f);
        }

        for (auto field : { &FrameClassScores::transient, &FrameClassScores::tonal, &FrameClassScores::sustain })
            normaliseField (rows, field);

        return rows;
    }

    // Averages the frames whose centres fall within one step, with step 0 starting at the first
    // sample of the signal. An unusable tempo or grid, or an empty frame set, gives a summary of
    // default values.
    StepSpectrumSummary summariseStepSpectrum (int step, const StepEnergyAnalysis& analysis, const SpectralFrameSet& set, const std::vector<OnsetFrame>& onsets, const std::vector<FrameClassScores>& classes)
    {
        StepSpectrumSummary summary;
        const auto frameCount = (std::int64_t) set.frames.size();

        // The negated comparison also rejects a tempo that is not a number.
        if (frameCount == 0 || analysis.stepsPerBar <= 0 || ! (analysis.bpm > minUsableTempo))
            return summary;

        const auto rate = set.sampleRate;
        const auto hop = (double) set.hopSize;
        const auto halfFrame = set.frameSize * 0.5;
        // Four beats of 60 seconds shared among the steps of a bar: 16 steps at 120 bpm last 0.125
        // s each.
        const auto stepSeconds = 240.0 / (analysis.stepsPerBar * analysis.bpm);
        const auto begin = step * stepSeconds;
        const auto end = (step + 1) * stepSeconds;
        const auto centre = [&] (std::int64_t j)
        { return (hop * (double) j + halfFrame) / rate; };

        // Onsets or classes shorter than the frame list are allowed; the frames they lack add
        // nothing but still count in the average.
        auto add = [&] (std::int64_t j)
        {
            const auto& frame = set.frames[(size_t) j];
            summary.low += frame.low;
            summary.mid += frame.mid;
            summary.high += frame.high;

            if (j < (std::int64_t) onsets.size())
            {
                const auto& onset = onsets[(size_t) j];
                summary.strength += onset.strength;
                summary.lowRise += onset.lowRise;
                summary.midRise += onset.midRise;
                summary.highRise += onset.highRise;
            }

            if (j < (std::int64_t) classes.size())
            {
                const auto& row = classes[(size_t) j];
                summary.transient += row.transient;
                summary.tonal += row.tonal;
                summary.sustain += row.sustain;
            }
        };

        // Frame centres rise with the index: start a little before the first candidate and walk on.
        auto j = std::clamp<std::int64_t> ((std::int64_t) std::floor ((begin * rate - halfFrame) / hop) - 1, 0, frameCount);

        while (j < frameCount && centre (j) < begin)
            ++j;

        int inside = 0;

        // The start of a step is included and its end is not, so a frame centred exactly on a
        // border belongs to the later step alone.
        for (; j < frameCount && centre (j) < end; ++j, ++inside)
            add (j);

        // When the steps are shorter than the hop, or the step lies past the last frame, no centre
        // may fall inside. One frame picked from the middle of the step then stands for it,
        // clamped to the existing frames and not averaged.
        if (inside == 0)
        {
            const auto nearest = std::llround ((begin + stepSeconds * 0.5) * rate / hop);
            add (std::clamp<std::int64_t> (nearest, 0, frameCount - 1));
            return summary;
        }

        const auto scale = 1.0f / (float) inside;

        // Every field that `add` sums has to be listed here, otherwise it would stay a sum and
        // grow with the number of frames.
        for (auto* field : { &summary.low, &summary.mid, &summary.high, &summary.strength, &summary.lowRise, &summary.midRise, &summary.highRise, &summary.transient, &summary.tonal, &summary.sustain })
            *field *= scale;

        return summary;
    }

    DetectedHitList buildStepHitEvidence (const StepEvidenceGrid& grid, const StepEnergyAnalysis& analysis, const SpectralFrameSet& set, const OnsetCurve& onsets, const std::vector<FrameClassScores>& classes)
    {
        DetectedHitList list;
        list.bars = grid.bars;
        list.stepsPerBar = grid.stepsPerBar;
        // Sized before the early return, so callers get one entry per grid cell even when nothing
        // could be measured.
        list.steps.resize (grid.cells.size());

        if (grid.cells.empty() || ! (analysis.bpm > minUsableTempo) || set.frames.empty())
            return list;

        // At least 1, because it is the divisor for the position in the bar below.
        const auto perBar = std::max (1, grid.stepsPerBar);

        for (size_t i = 0; i < grid.cells.size(); ++i)
        {
            const auto& c = grid.cells[i];
            const auto m = summariseStepSpectrum ((int) i, analysis, set, onsets.frames, classes);
            auto& h = list.steps[i];

            h.onQuarter = c.onQuarter;
            h.onOffbeatEighth = c.onOffbeatEighth;
            h.nearBoundary = c.nearBoundary;

            // Blends the grid's own measurement with the frame average, 0.58 to 0.42: a low band
            // of 0.8 and a frame average of 0.5 give 0.464 + 0.21 = 0.674.
            h.lowEnergy = clamp01 (c.lowBand * 0.58f + m.low * 0.42f);
            h.midEnergy = clamp01 (c.body * 0.58f + m.mid * 0.42f);
            h.highEnergy = clamp01 (c.highBand * 0.58f + m.high * 0.42f);
            h.onset = clamp01 (c.flux * 0.45f + m.strength * 0.55f);
            // The grid's flux is the same for all three attacks; the band rises, with the larger
            // share, set them apart.
            h.lowAttack = clamp01 (c.flux * 0.3f + m.lowRise * 0.7f);
            h.midAttack = clamp01 (c.flux * 0.3f + m.midRise * 0.7f);
            h.highAttack = clamp01 (c.flux * 0.3f + m.highRise * 0.7f);
            h.attack = clamp01 (m.strength * 0.55f + m.highRise * 0.25f + c.onset * 0.2f);
            h.sustain = clamp01 (m.tonal * 0.35f + m.sustain * 0.45f + c.energy * 0.2f);
            // A step without onset strength gets 0.35 from the first term even if its frames are
            // not tonal.
            h.tonal = clamp01 ((1.0f - m.strength) * 0.35f + m.tonal * 0.65f);
            h.transient = clamp01 (m.transient * 0.68f + m.strength * 0.32f);

            const auto w = positionWeights ((int) i % perBar, c.onQuarter, c.onOffbeatEighth);

            // The weights of each lane score add up to 1 and all terms lie within 0..1, so the
            // scores stay there too. The position adds at most 0.14 to these scores and cannot
            // outweigh the sound on its own.
            h.kickScore = h.lowEnergy * 0.34f + h.lowAttack * 0.24f + h.transient * 0.16f + h.onset * 0.14f + w.kick * 0.12f;
            h.snareScore = h.midAttack * 0.24f + h.midEnergy * 0.28f + h.transient * 0.16f + h.attack * 0.18f + w.snare * 0.14f;
            h.hatScore = h.highEnergy * 0.34f + h.highAttack * 0.24f + h.transient * 0.18f + h.attack * 0.12f + w.hat * 0.12f;

            h.openHatScore = h.highEnergy * 0.24f + h.highAttack * 0.16f + h.sustain * 0.22f + h.tonal * 0.18f + (c.nearBoundary ? 0.2f : 0.0f);
            // An open hat rings on, so a step with little sustain loses about a fifth of its
            // score.
            if (h.sustain < 0.2f)
                h.openHatScore *= 0.78f;

            h.percScore = h.midEnergy * 0.24f + h.highEnergy * 0.16f + h.midAttack * 0.18f + h.highAttack * 0.16f + h.transient * 0.12f + w.perc * 0.14f;

            h.bassScore = h.lowEnergy * 0.34f + h.lowAttack * 0.18f + h.sustain * 0.22f + h.tonal * 0.18f + w.kick * 0.08f;
            // Kick and bass both build on the low band. A step that is more transient than tonal
            // and also short is marked down as bass; one of the two signs alone is not enough.
            if (h.tonal < h.transient && h.sustain < 0.25f)
                h.bassScore *= 0.82f;
        }

        // Silence has no hits. Its features are not zero (positions, the magnitude floor of empty bins and
        // the tonal share of a step without onsets all score), so its lane scores are cleared.
        const auto silent = analysis::peakOf (analysis.energy) < analysis::silenceFloor;

        // Each lane is scaled by its own strongest step, so the scores rank the steps within a
        // lane and do not tell which lane is louder. The energies and attacks computed above are
        // left unscaled.
        for (auto field : { &StepHitEvidence::kickScore, &StepHitEvidence::snareScore, &StepHitEvidence::hatScore, &StepHitEvidence::openHatScore, &StepHitEvidence::percScore, &StepHitEvidence::bassScore })
        {
            if (silent)
            {
                for (auto& h : list.steps)
                    h.*field = 0.0f;

                continue;
            }

            float peak = 0.0f;

            for (const auto& h : list.steps)
                peak = std::max (peak, h.*field);

            // A peak below the floor is not used as a divisor, so tiny scores stay tiny.
            for (auto& h : list.steps)
                h.*field = clamp01 (peak >= analysis::silenceFloor ? h.*field / peak : h.*field);
        }

        return list;
    }
} // namespace dsg
