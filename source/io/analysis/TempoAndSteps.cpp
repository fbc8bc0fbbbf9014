/*
 * Turns a mono signal into a step grid in one or two passes. The first pass measures levels at the
 * hinted tempo or at 120 BPM. Without a hint, its energy curve can feed a period search, and the
 * whole measurement then runs again at the tempo found, because the step length depends on the
 * tempo. Within a pass the order matters: raw levels become normalised curves, these give flux and
 * onset, and flux and energy give the bar densities behind the boundaries and character flags. The
 * grid builder copies a valid result into cells and adds position flags.
 */
#include "io/analysis/TempoAndSteps.h"

#include "io/audio/AudioFileReading.h"
#include "io/analysis/AnalysisCurves.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>

namespace dsg
{
    namespace
    {
        constexpr int analysisStepsPerBar = 16;
        constexpr double fallbackTempo = 120.0;
        constexpr double minUsableTempo = 20.0; // a hint or tempo must lie above this
        constexpr double minUsableSampleRate = 1000.0; // and a sample rate above this
        constexpr double minTempo = 60.0, maxTempo = 180.0;
        constexpr float bandSplitHz = 120.0f; // the one-pole low-pass between lowBand and highBand
        constexpr double lastStepTolerance = 0.01; // a loop may end this share of a step early and keep it

        // A step is busy when its level rises or stands this high.
        constexpr float busyFlux = 0.24f, busyEnergy = 0.44f;

        // Section boundaries: a density drop, or a change of either sign on a four-bar line.
        constexpr float boundaryDrop = 0.22f, fourBarChange = 0.12f;

        float meanOf (const std::vector<float>& values) noexcept
        {
            if (values.empty())
                return 0.0f;

            double sum = 0.0;

            for (const auto v : values)
                sum += v;

            return (float) (sum / (double) values.size());
        }

        // NaN and infinity fail, and so does a value equal to the floor: a tempo of exactly 20 is
        // refused.
        bool isUsable (double value, double floor) noexcept { return std::isfinite (value) && value > floor; }
    } // namespace

    std::vector<float> mixToMono (const juce::AudioBuffer<float>& buffer, bool mixStereo)
    {
        if (buffer.getNumChannels() <= 0 || buffer.getNumSamples() <= 0)
            return {};

        std::vector<float> mono ((size_t) buffer.getNumSamples());
        mixDownToMono (buffer, buffer.getNumSamples(), mixStereo, mono.data());
        return mono;
    }

    // Multiplies the curve by itself shifted by each lag and keeps the lag with the largest sum.
    // The sums are not divided by the number of products, so a longer lag, which overlaps less,
    // needs a stronger match to win. From 120 BPM and 16 steps, lag 20 gives 120 * 16 / 20 = 96
    // BPM, while lag 8 gives 240, clamped to 180.
    double estimateBpmByAutocorrelation (const std::vector<float>& energy, int stepsPerBar, double tempo)
    {
        const auto n = (int) energy.size();
        const auto s = stepsPerBar;

        // With fewer than two bars a lag of one bar would exceed n / 2. The tempo goes back as it
        // came, without the clamp to 60..180.
        if (s < 1 || n < 2 * s)
            return tempo;

        const auto firstLag = std::max (2, s / 2);
        const auto lastLag = std::min (n / 2, 4 * s);
        auto bestLag = firstLag;
        auto bestScore = -std::numeric_limits<double>::infinity();

        for (int lag = firstLag; lag <= lastLag; ++lag)
        {
            double score = 0.0;

            for (int j = lag; j < n; ++j)
                score += (double) energy[(size_t) (j - lag)] * (double) energy[(size_t) j];

            // The strict comparison keeps the shorter lag, and so the faster tempo, when two sums
            // are equal.
            if (score > bestScore)
            {
                bestScore = score;
                bestLag = lag;
            }
        }

        // The strongest period is taken as the bar: a peak at half a bar doubles the tempo.
        return std::clamp (tempo * s / bestLag, minTempo, maxTempo);
    }

    double resolveAnalysisTempo (double tempo, int tempoHandling)
    {
        auto t = std::clamp (tempo, minTempo, maxTempo);

        switch (tempoHandling)
        {
            case SampleAnalysisRequest::Half:
                if (t >= 120.0)
                    t *= 0.5;
                break;
            case SampleAnalysisRequest::Double:
                if (t <= 95.0)
                    t *= 2.0;
                break;
            case SampleAnalysisRequest::Orig:
                break;
            // Other handling values halve only fast estimates: 160 becomes 80, while 140 stays.
            default:
                if (t >= 150.0)
                    t *= 0.5;
                break;
        }

        // Only doubling can leave the range: 95 becomes 190 and is cut to 180. Halving starts at
        // 120 or 150, so it ends at 60 or above.
        return std::clamp (t, minTempo, maxTempo);
    }

    // The rate, tempo, bars and step count are written before the input check, so an invalid
    // result still carries the requested size but gets no curves from this call. Boundaries are
    // appended rather than replaced, so the target must arrive without any.
    void analyseStepEnergies (StepEnergyAnalysis& target, const std::vector<float>& mono, double sampleRate, double tempo, const SampleAnalysisRequest& request)
    {
        target.sampleRate = sampleRate;
        target.bpm = tempo;
        target.valid = false;
        target.stepsPerBar = analysisStepsPerBar;
        target.bars = std::max (1, request.scanBars);
        // The product is taken in 64 bits because a large scanBars would overflow an int; the cap
        // makes the cast below fit.
        const auto requestedSteps = std::min<std::int64_t> ((std::int64_t) target.bars * analysisStepsPerBar, INT_MAX);
        target.stepCount = (int) requestedSteps;

        if (mono.empty() || ! isUsable (sampleRate, minUsableSampleRate) || ! isUsable (tempo, minUsableTempo))
            return;

        // A 16th note lasts 15 / tempo seconds; each step is measured over that many samples, rounded.
        const auto exactStep = std::clamp (240.0 / (tempo * analysisStepsPerBar) * sampleRate, 1.0, 1.0e15);
        // The upper clamp on the exact length keeps llround within range for extreme sample rates,
        // and the lower limit of 1 keeps the divisions below from dividing by zero.
        const auto samplesPerStep = std::max<std::int64_t> (1, std::llround (exactStep));
        const auto n = (std::int64_t) mono.size();

        // The loop holds the steps whose rounded windows fit in it, or as many steps of the exact length
        // as it lasts when rounding up would lose the last one: a loop of exactly N bars gives N bars
        // (at 120 BPM and 44.1 kHz a step is 5512.5 samples, measured over 5513), also when it ends a
        // hair early. The last step is then measured over the samples it has.
        const auto roundedSteps = n / samplesPerStep;
        const auto exactSteps = (std::int64_t) std::floor ((double) n / exactStep + lastStepTolerance);
        const auto startedSteps = (n + samplesPerStep - 1) / samplesPerStep;
        // Four bars at 120 BPM and 44.1 kHz are 352800 samples: 63 rounded windows fit, the exact
        // length gives 64 and 64 windows have started, so 64 are held. The last one runs from
        // 347319 and has 5481 samples. Limiting the exact count to the started windows means no
        // step begins past the end.
        const auto heldSteps = std::max (roundedSteps, std::min (exactSteps, startedSteps));
        const auto steps = (int) std::max<std::int64_t> (1, std::min (heldSteps, requestedSteps));

        target.stepCount = steps;
        // Only whole bars count, with a minimum of one: 40 steps give 2 bars, and the last 8 steps
        // keep their curve values but enter no bar density.
        target.bars = std::max (1, steps / analysisStepsPerBar);

        for (auto* curve : { &target.energy, &target.flux, &target.onset, &target.lowBand, &target.body, &target.highBand })
            curve->assign ((size_t) steps, 0.0f);

        const auto a = std::exp (-2.0f * juce::MathConstants<float>::pi * bandSplitHz / (float) sampleRate);
        // The filter state lives outside the step loop, so the low-pass runs on across step edges
        // instead of restarting from zero in each step.
        float lp = 0.0f;

        for (int i = 0; i < steps; ++i)
        {
            // A signal shorter than one step, or a last step that ends early, is measured over the
            // samples that exist.
            const auto begin = (std::int64_t) i * samplesPerStep;
            const auto end = std::min (begin + samplesPerStep, n);
            double level = 0.0, low = 0.0, high = 0.0;

            for (auto k = begin; k < end; ++k)
            {
                const auto x = mono[(size_t) k];
                lp = (1.0f - a) * x + a * lp;
                level += std::abs (x);
                low += std::abs (lp);
                high += std::abs (x - lp);
            }

            if (end <= begin)
                continue;

            const auto count = (double) (end - begin);
            const auto energy = (float) (level / count);
            const auto lowBand = (float) (low / count);
            const auto highBand = (float) (high / count);
            const auto s = (size_t) i;
            target.energy[s] = energy;
            target.lowBand[s] = lowBand;
            target.highBand[s] = highBand;
            // Taken from the raw levels, while all three still share one scale; after the
            // normalisation below, each curve is relative to its own peak and such a difference
            // would mean something else.
            target.body[s] = std::max (0.0f, energy - (0.45f * highBand + 0.55f * lowBand));
        }

        for (auto* curve : { &target.energy, &target.lowBand, &target.body, &target.highBand })
            analysis::normaliseToPeak (*curve);

        const auto& energy = target.energy;

        // Step 0 has no predecessor and keeps the flux of 0 it was assigned, however loud it is.
        for (int i = 1; i < steps; ++i)
            target.flux[(size_t) i] = std::max (0.0f, energy[(size_t) i] - energy[(size_t) i - 1]);

        analysis::normaliseToPeak (target.flux);

        // Blends how far a step stands above its neighbours' mean, its rise and its level. With
        // energy 1, both neighbours at 0.2 and flux 0.8 it gives 0.32 + 0.36 + 0.15 = 0.83. At
        // either end the step stands in for its missing neighbour, which halves its lead over the
        // other one.
        for (int i = 0; i < steps; ++i)
        {
            const auto e = energy[(size_t) i];
            const auto next = energy[(size_t) std::min (i + 1, steps - 1)];
            const auto prev = energy[(size_t) std::max (i - 1, 0)];
            target.onset[(size_t) i] = 0.4f * std::max (0.0f, e - 0.5f * (next + prev)) + 0.45f * target.flux[(size_t) i] + 0.15f * e;
        }

        analysis::normaliseToPeak (target.onset);

        target.barDensity.assign ((size_t) target.bars, 0.0f);

        for (int b = 0; b < target.bars; ++b)
        {
            const auto from = b * analysisStepsPerBar;
            const auto to = std::min (from + analysisStepsPerBar, steps);
            int busy = 0;

            for (int i = from; i < to; ++i)
                if (target.flux[(size_t) i] > busyFlux || energy[(size_t) i] > busyEnergy)
                    ++busy;

            // Divides by the steps the bar really has, since a loop shorter than one bar still
            // counts as one: 5 busy steps of 10 give 0.5.
            target.barDensity[(size_t) b] = (float) busy / (float) std::max (1, to - from);
        }

        if (request.detectSections)
        {
            for (int b = 1; b < target.bars; ++b)
            {
                // Positive when the density falls. In 16-step bars, losing 4 busy steps (0.25)
                // marks a boundary on any bar, losing 3 (0.1875) does not; on a four-bar line a
                // change of 2 (0.125) is enough.
                const auto d = target.barDensity[(size_t) b - 1] - target.barDensity[(size_t) b];

                if (d > boundaryDrop || (b % 4 == 0 && std::abs (d) > fourBarChange))
                    target.boundaries.push_back (b);
            }
        }

        const auto meanDensity = meanOf (target.barDensity);
        const auto meanFlux = meanOf (target.flux);
        target.sparse = meanDensity < 0.24f;
        target.dense = meanDensity > 0.62f;
        target.transientRich = meanFlux > 0.34f;
        // For 16-step bars the limit lets the first and last bar differ by one busy step (0.0625)
        // but not by two (0.125).
        target.loopLike = target.bars >= 4 && std::abs (target.barDensity.front() - target.barDensity.back()) < 0.08f;
        target.valid = true;
    }

    StepEnergyAnalysis analyseTempoAndSteps (const std::vector<float>& mono, double sampleRate, const SampleAnalysisRequest& request, double tempoHint)
    {
        StepEnergyAnalysis result;
        // A hint that is taken is used as given: it skips both the estimate and the folding, so it
        // may lie outside 60..180.
        const auto hintTaken = request.useTempoHint && isUsable (tempoHint, minUsableTempo);
        const auto tempo = hintTaken ? tempoHint : fallbackTempo;
        result.tempoFromRequest = hintTaken;
        result.bpmReliable = hintTaken;

        analyseStepEnergies (result, mono, sampleRate, tempo, request);

        // A window without any level has no period to find: its tempo stays the unreliable fallback.
        if (result.valid && ! hintTaken && request.estimateTempo && analysis::peakOf (result.energy) > 0.0f)
        {
            const auto estimate = estimateBpmByAutocorrelation (result.energy, result.stepsPerBar, tempo);
            const auto resolved = resolveAnalysisTempo (estimate, request.tempoHandling);

            StepEnergyAnalysis again;
            // Starts from the request again, not from the first pass, as another tempo can fit a
            // different number of steps. It cannot come back invalid: signal and rate have already
            // passed, and the resolved tempo is at least 60.
            analyseStepEnergies (again, mono, sampleRate, resolved, request);
            again.bpm = resolved;
            again.bpmReliable = true;
            result = std::move (again);
        }

        return result;
    }

    StepEvidenceGrid buildStepEvidenceGrid (const StepEnergyAnalysis& analysis)
    {
        StepEvidenceGrid grid;

        if (! analysis.valid)
            return grid;

        grid.bars = analysis.bars;
        grid.stepsPerBar = analysis.stepsPerBar;
        grid.barDensity = analysis.barDensity;

        const auto count = analysis.stepCount;
        const auto perBar = std::max (1, analysis.stepsPerBar);
        grid.cells.resize ((size_t) count);

        // Reads 0 past the end of a curve, so a curve shorter than the step count leaves the
        // remaining cells at 0.
        const auto curveAt = [] (const std::vector<float>& curve, int i)
        { return i < (int) curve.size() ? curve[(size_t) i] : 0.0f; };

        for (int i = 0; i < count; ++i)
        {
            auto& cell = grid.cells[(size_t) i];
            cell.energy = curveAt (analysis.energy, i);
            cell.onset = curveAt (analysis.onset, i);
            cell.flux = curveAt (analysis.flux, i);
            cell.lowBand = curveAt (analysis.lowBand, i);
            cell.body = curveAt (analysis.body, i);
            cell.highBand = curveAt (analysis.highBand, i);

            // With 16 steps per bar, positions 0, 4, 8 and 12 are quarters and 2, 6, 10 and 14
            // offbeat eighths; odd positions get neither flag.
            const auto p = i % perBar;
            cell.onQuarter = p % 4 == 0;
            cell.onOffbeatEighth = p % 2 == 0 && p % 4 != 0;
        }

        for (const auto bar : analysis.boundaries)
        {
            // Marks two steps on each side of the bar line as well as the line itself: a boundary
            // at bar 4 of 16 steps covers steps 62 to 66, cut off at the ends of the grid.
            const auto start = (std::int64_t) bar * analysis.stepsPerBar;
            const auto from = std::max<std::int64_t> (0, start - 2);
            const auto to = std::min<std::int64_t> (start + 3, count);

            for (auto i = from; i < to; ++i)
                grid.cells[(size_t) i].nearBoundary = true;
        }

        return grid;
    }
} // namespace dsg
