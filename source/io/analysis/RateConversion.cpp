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

            const float* row (int phase) const noexcept { return weights.data() + (size_t) phase * (size_t) taps; }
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

    std::vector<float> convertDownToRate (const std::vector<float>& signal, double inputRate, double outputRate)
    {
        if (signal.empty() || ! isUsableRate (inputRate) || ! isUsableRate (outputRate) || outputRate >= inputRate)
            return {};

        const auto ratio = inputRate / outputRate;
        const auto n = (std::int64_t) signal.size();
        const auto count = std::max<std::int64_t> (1, std::llround ((double) n / ratio));
        const auto kernel = makeKernel (ratio);
        std::vector<float> output ((size_t) count);

        for (std::int64_t j = 0; j < count; ++j)
        {
            const auto position = (double) j * ratio;
            auto base = (std::int64_t) std::floor (position);
            auto phase = (int) std::lround ((position - (double) base) * phaseCount);

            if (phase == phaseCount)
            {
                phase = 0;
                ++base;
            }

            const auto* weights = kernel.row (phase);
            const auto first = base - kernel.reach;

            // Past either end the signal counts as silence.
            if (first >= 0 && first + kernel.taps <= n)
            {
                output[(size_t) j] = analysis::dotProduct (weights, signal.data() + first, (std::int64_t) kernel.taps);
                continue;
            }

            const auto from = std::max<std::int64_t> (first, 0);
            const auto to = std::min<std::int64_t> (first + kernel.taps, n);
            output[(size_t) j] = from < to ? analysis::dotProduct (weights + (from - first), signal.data() + from, to - from) : 0.0f;
        }

        return output;
    }
} // namespace dsg
