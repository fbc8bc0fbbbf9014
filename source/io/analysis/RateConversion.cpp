#include "io/analysis/RateConversion.h"

#include "io/analysis/AnalysisCurves.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace dsg
{
    namespace
    {
        constexpr double cutoffShare = 0.45; // of the output rate: the pass band ends a little below its Nyquist frequency
        constexpr int halfWidth = 16; // output samples on either side that the kernel spans
        constexpr double kaiserBeta = 9.0; // about 90 dB of stop-band rejection
        constexpr int phaseCount = 256; // fractional input positions the kernel is tabulated for
        constexpr double pi = 3.141592653589793;

        // The modified Bessel function of the first kind, order 0, by its power series.
        double besselI0 (double x) noexcept
        {
            const auto quarterSquare = x * x * 0.25;
            double sum = 1.0, term = 1.0;

            for (int k = 1; k < 64 && term > sum * 1.0e-17; ++k)
            {
                term *= quarterSquare / ((double) k * k);
                sum += term;
            }

            return sum;
        }

        // The low-pass kernel tabulated for `phaseCount` fractional positions: row p holds the weights of
        // the input samples around a position p / phaseCount of a sample past an input sample, each row
        // scaled to a gain of 1 at 0 Hz.
        struct KernelTable
        {
            int reach = 0; // input samples on either side of the position
            int taps = 1; // 2 * reach + 1
            std::vector<float> weights; // phaseCount rows of `taps`
        };

        KernelTable makeKernel (double ratio)
        {
            KernelTable table;
            table.reach = (int) std::ceil (halfWidth * ratio);
            table.taps = 2 * table.reach + 1;
            table.weights.resize ((size_t) phaseCount * (size_t) table.taps);

            const auto cutoff = cutoffShare / ratio; // cycles per input sample
            const auto windowReach = table.reach + 1.0;
            const auto windowNorm = besselI0 (kaiserBeta);
            std::vector<double> row ((size_t) table.taps);

            for (int p = 0; p < phaseCount; ++p)
            {
                auto* weights = table.weights.data() + (size_t) p * (size_t) table.taps;
                const auto fraction = (double) p / phaseCount;
                double sum = 0.0;

                for (int k = 0; k < table.taps; ++k)
                {
                    const auto t = (double) (k - table.reach) - fraction;
                    const auto x = 2.0 * cutoff * t;
                    const auto sinc = std::abs (x) < 1.0e-12 ? 1.0 : std::sin (pi * x) / (pi * x);
                    const auto r = t / windowReach;
                    const auto window = std::abs (r) < 1.0 ? besselI0 (kaiserBeta * std::sqrt (1.0 - r * r)) / windowNorm : 0.0;
                    row[(size_t) k] = sinc * window;
                    sum += row[(size_t) k];
                }

                for (int k = 0; k < table.taps; ++k)
                    weights[k] = (float) (row[(size_t) k] / sum);
            }

            return table;
        }

        bool isUsableRate (double rate) noexcept { return std::isfinite (rate) && rate > 0.0; }
    } // namespace

    bool RateDownConverter::converts (double inputRate, double outputRate) noexcept
    {
        return isUsableRate (inputRate) && isUsableRate (outputRate) && outputRate < inputRate;
    }

    RateDownConverter::RateDownConverter (double inputRate, double outputRate)
        : ratio (converts (inputRate, outputRate) ? inputRate / outputRate : 1.0)
    {
        if (converts (inputRate, outputRate))
        {
            auto table = makeKernel (ratio);
            reach = table.reach;
            taps = table.taps;
            weights = std::move (table.weights);
        }
    }

    std::int64_t RateDownConverter::firstInputOf (std::int64_t output, int& phase) const noexcept
    {
        const auto position = (double) output * ratio;
        auto base = (std::int64_t) std::floor (position);
        phase = (int) std::lround ((position - (double) base) * phaseCount);

        if (phase == phaseCount)
        {
            phase = 0;
            ++base;
        }

        return base - reach;
    }

    float RateDownConverter::outputAt (std::int64_t first, int phase, std::int64_t inputEnd) const noexcept
    {
        const auto* row = weights.data() + (size_t) phase * (size_t) taps;

        // Past either end the signal counts as silence.
        if (first >= 0 && first + taps <= inputEnd)
            return analysis::dotProduct (row, history.data() + (first - historyStart), (std::int64_t) taps);

        const auto from = std::max<std::int64_t> (first, 0);
        const auto to = std::min<std::int64_t> (first + taps, inputEnd);
        return from < to ? analysis::dotProduct (row + (from - first), history.data() + (from - historyStart), to - from) : 0.0f;
    }

    void RateDownConverter::push (const float* samples, int count, std::vector<float>& output)
    {
        if (weights.empty() || count <= 0)
            return;

        history.insert (history.end(), samples, samples + count);
        received += count;

        // Every output whose kernel lies within what has arrived.
        for (int phase = 0;; ++produced)
        {
            const auto first = firstInputOf (produced, phase);

            if (first + taps > received)
            {
                // The input before the next output's kernel is no longer needed.
                const auto unused = std::max<std::int64_t> (0, first) - historyStart;

                if (unused > (std::int64_t) history.size() / 2)
                {
                    history.erase (history.begin(), history.begin() + unused);
                    historyStart += unused;
                }

                return;
            }

            output.push_back (outputAt (first, phase, received));
        }
    }

    void RateDownConverter::finish (std::vector<float>& output)
    {
        if (weights.empty() || received == 0)
            return;

        const auto count = std::max<std::int64_t> (1, std::llround ((double) received / ratio));

        for (int phase = 0; produced < count; ++produced)
        {
            const auto first = firstInputOf (produced, phase);
            output.push_back (outputAt (first, phase, received));
        }

        history = {};
    }

    std::vector<float> convertDownToRate (const std::vector<float>& signal, double inputRate, double outputRate)
    {
        if (signal.empty() || ! RateDownConverter::converts (inputRate, outputRate))
            return {};

        RateDownConverter converter (inputRate, outputRate);
        std::vector<float> output;
        output.reserve ((size_t) std::llround ((double) signal.size() * outputRate / inputRate) + 1);

        for (size_t done = 0; done < signal.size();)
        {
            const auto count = (int) std::min<size_t> (signal.size() - done, 1 << 20);
            converter.push (signal.data() + done, count, output);
            done += (size_t) count;
        }

        converter.finish (output);
        return output;
    }
} // namespace dsg
