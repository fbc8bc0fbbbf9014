#include "processor/strip/CompressorStage.h"

#include "processor/strip/StripAvx.h"
#include "processor/strip/StripDsp.h"

namespace dsg
{
    namespace
    {
        constexpr float silentLevel = 1.0e-6f; // below this a sample carries no transient
        constexpr float reductionFloor = 1.5848932e-5f; // -96 dB: levels are measured no lower
        constexpr float makeupSmoothingSeconds = 0.045f;

        // The constants of gainPower (and of its eight-lane form).
        constexpr std::int32_t mantissaMask = 0x7fffff, oneBits = 0x3f800000, sqrtTwoBits = 0x3fb504f3;
        constexpr std::int32_t infinityBits = 0x7f800000;
        constexpr std::int32_t lowestExponent = -126;
        constexpr float log2e = 1.44269504f, ln2 = 0.693147181f;

        // x^p for x >= 1 and -1 < p < 0, the gain curve of the compressor above its threshold: the
        // power through log2 and exp2 on the float's exponent and mantissa, within a few parts in 10^7
        // of powf. No branch and no float compare, so loops over it vectorise. NaN stays NaN.
        float gainPower (float x, float p) noexcept
        {
            std::int32_t bits;
            std::memcpy (&bits, &x, sizeof (bits));

            // x = 2^e m with m in [sqrt(1/2), sqrt 2).
            auto mantissaBits = (bits & mantissaMask) | oneBits;
            const auto above = mantissaBits > sqrtTwoBits ? 1 : 0;
            mantissaBits -= above << 23;
            const auto e = ((bits >> 23) & 0xff) - 127 + above;
            float m;
            std::memcpy (&m, &mantissaBits, sizeof (m));

            // ln m = 2 atanh t with t = (m - 1) / (m + 1), |t| < 0.172: the series to t^7 is within 3e-8.
            const auto t = (m - 1.0f) / (m + 1.0f);
            const auto t2 = t * t;
            const auto lnM = 2.0f * t * (1.0f + t2 * (1.0f / 3.0f + t2 * (1.0f / 5.0f + t2 * (1.0f / 7.0f))));
            const auto y = p * ((float) e + lnM * log2e);

            // 2^y = 2^n e^(f ln 2) with n the nearest integer to y (y <= 0) and f in [-1/2, 1/2], where
            // the series to f^6 is within 2e-7; n stays above the smallest exponent (below it the power
            // is under 2^-126 and only roughly right).
            const auto n = std::max ((std::int32_t) (y - 0.5f), lowestExponent);
            const auto g = (y - (float) n) * ln2;
            const auto expG = 1.0f + g * (1.0f + g * (1.0f / 2.0f + g * (1.0f / 6.0f + g * (1.0f / 24.0f + g * (1.0f / 120.0f + g * (1.0f / 720.0f))))));
            std::int32_t resultBits;
            std::memcpy (&resultBits, &expG, sizeof (resultBits));
            resultBits += n * (1 << 23);

            float result;
            std::memcpy (&result, &resultBits, sizeof (result));
            return pick ((bits & 0x7fffffff) > infinityBits, x, result);
        }

        // The gain curve over one channel of a chunk, (envelope / threshold)^(1 / ratio - 1) above the
        // threshold; returns the largest gain reduction as the bits of a level ratio, at least those of 1.
        std::int32_t applyGainCurve (float* data, const float* envelope, int numSamples, std::int32_t thresholdBits, float thresholdInverse, float gainExponent) noexcept
        {
            auto largestBits = levelBits (1.0f);

            for (int i = 0; i < numSamples; ++i)
            {
                // The envelope is a level: NaN counts as above the threshold.
                const auto above = gainPower (envelope[i] * thresholdInverse, gainExponent);
                const auto gain = pick (levelBits (envelope[i]) < thresholdBits, 1.0f, above);
                const auto u = data[i];
                const auto y = gain * u;
                data[i] = y;

                // The reduction as a level ratio, both levels floored at -96 dB. Where nothing was
                // reduced it comes out as 1 by itself: the gain was 1, or the input lay below the
                // silence level, which lies below the floor.
                const auto reduction = largerLevel (std::abs (u), reductionFloor) / largerLevel (std::abs (y), reductionFloor);
                largestBits = std::max (largestBits, levelBits (reduction));
            }

            return largestBits;
        }

#if DSG_HAS_AVX_VERSIONS
        // Integer operations on the two halves of an eight-float register (AVX has them for floats only).
        template <typename Operation>
        DSG_AVX_TARGET inline __m256i onHalves (__m256i a, __m256i b, Operation&& operation) noexcept
        {
            const auto low = operation (_mm256_castsi256_si128 (a), _mm256_castsi256_si128 (b));
            const auto high = operation (_mm256_extractf128_si256 (a, 1), _mm256_extractf128_si256 (b, 1));
            return _mm256_insertf128_si256 (_mm256_castsi128_si256 (low), high, 1);
        }

        DSG_AVX_TARGET inline __m256 floatOf (std::int32_t bits) noexcept
        {
            return _mm256_castsi256_ps (_mm256_set1_epi32 (bits));
        }

        // applyGainCurve eight samples at a time, the same operations on the same values: the integer
        // steps of gainPower are done on floats where that is exact (masking the mantissa, halving it,
        // reading the exponent, the smallest exponent), on the halves where it is not.
        DSG_AVX_TARGET std::int32_t applyGainCurveAvx (float* data, const float* envelope, int numSamples, std::int32_t thresholdBits, float thresholdInverse, float gainExponent) noexcept
        {
            const auto less = [] (__m128i a, __m128i b) DSG_AVX_TARGET
            { return _mm_cmplt_epi32 (a, b); };
            const auto larger = [] (__m128i a, __m128i b) DSG_AVX_TARGET
            { return _mm_max_epi32 (a, b); };
            const auto add = [] (__m128i a, __m128i b) DSG_AVX_TARGET
            { return _mm_add_epi32 (a, b); };

            const auto one = _mm256_set1_ps (1.0f);
            const auto magnitudeMask = floatOf (0x7fffffff);
            const auto floor = _mm256_set1_ps (reductionFloor);
            const auto thresholds = _mm256_set1_epi32 (thresholdBits);
            auto largest = _mm256_castps_si256 (one);
            int i = 0;

            for (; i + 8 <= numSamples; i += 8)
            {
                const auto level = _mm256_loadu_ps (envelope + i);
                const auto x = _mm256_mul_ps (level, _mm256_set1_ps (thresholdInverse));

                // x = 2^e m with m in [sqrt(1/2), sqrt 2). The mantissa with the exponent of 1 lies in
                // [1, 2): comparing it as a float orders it as its bits, and halving it is exact. The
                // exponent field, read as an integer, converts to a float exactly.
                const auto mantissa = _mm256_or_ps (_mm256_and_ps (x, floatOf (mantissaMask)), one);
                const auto above = _mm256_cmp_ps (mantissa, floatOf (sqrtTwoBits), _CMP_GT_OQ);
                const auto m = avx::blendBySign (above, _mm256_mul_ps (mantissa, _mm256_set1_ps (0.5f)), mantissa);
                const auto exponentField = _mm256_mul_ps (_mm256_cvtepi32_ps (_mm256_castps_si256 (_mm256_and_ps (x, floatOf (infinityBits)))), _mm256_set1_ps (1.0f / 8388608.0f));
                const auto e = _mm256_add_ps (_mm256_sub_ps (exponentField, _mm256_set1_ps (127.0f)), _mm256_and_ps (above, one));

                const auto t = _mm256_div_ps (_mm256_sub_ps (m, one), _mm256_add_ps (m, one));
                const auto t2 = _mm256_mul_ps (t, t);
                auto series = _mm256_add_ps (_mm256_set1_ps (1.0f / 5.0f), _mm256_mul_ps (t2, _mm256_set1_ps (1.0f / 7.0f)));
                series = _mm256_add_ps (_mm256_set1_ps (1.0f / 3.0f), _mm256_mul_ps (t2, series));
                series = _mm256_add_ps (one, _mm256_mul_ps (t2, series));
                const auto lnM = _mm256_mul_ps (_mm256_mul_ps (_mm256_set1_ps (2.0f), t), series);
                const auto y = _mm256_mul_ps (_mm256_set1_ps (gainExponent), _mm256_add_ps (e, _mm256_mul_ps (lnM, _mm256_set1_ps (log2e))));

                // n and its floor on whole floats, exact; 2^n enters the result's bits as an integer add.
                const auto n = _mm256_max_ps (_mm256_cvtepi32_ps (_mm256_cvttps_epi32 (_mm256_sub_ps (y, _mm256_set1_ps (0.5f)))), _mm256_set1_ps ((float) lowestExponent));
                const auto g = _mm256_mul_ps (_mm256_sub_ps (y, n), _mm256_set1_ps (ln2));
                auto expG = _mm256_add_ps (_mm256_set1_ps (1.0f / 120.0f), _mm256_mul_ps (g, _mm256_set1_ps (1.0f / 720.0f)));
                expG = _mm256_add_ps (_mm256_set1_ps (1.0f / 24.0f), _mm256_mul_ps (g, expG));
                expG = _mm256_add_ps (_mm256_set1_ps (1.0f / 6.0f), _mm256_mul_ps (g, expG));
                expG = _mm256_add_ps (_mm256_set1_ps (1.0f / 2.0f), _mm256_mul_ps (g, expG));
                expG = _mm256_add_ps (one, _mm256_mul_ps (g, expG));
                expG = _mm256_add_ps (one, _mm256_mul_ps (g, expG));

                const auto shift = [] (__m128i a, __m128i) DSG_AVX_TARGET
                { return _mm_slli_epi32 (a, 23); };
                const auto scale = onHalves (_mm256_cvttps_epi32 (n), _mm256_setzero_si256(), shift);
                const auto power = _mm256_castsi256_ps (onHalves (_mm256_castps_si256 (expG), scale, add));
                const auto curve = avx::blendBySign (_mm256_cmp_ps (x, x, _CMP_UNORD_Q), x, power);

                // The envelope's bits compared as integers, as levelBits does (a NaN envelope with the
                // sign set counts as below).
                const auto below = _mm256_castsi256_ps (onHalves (_mm256_castps_si256 (level), thresholds, less));
                const auto gain = avx::blendBySign (below, one, curve);
                const auto u = _mm256_loadu_ps (data + i);
                const auto out = _mm256_mul_ps (gain, u);
                _mm256_storeu_ps (data + i, out);

                // max (floor, v) gives v where v is NaN, as largerLevel does.
                const auto reduction = _mm256_div_ps (_mm256_max_ps (floor, _mm256_and_ps (u, magnitudeMask)), _mm256_max_ps (floor, _mm256_and_ps (out, magnitudeMask)));
                largest = onHalves (largest, _mm256_castps_si256 (reduction), larger);
            }

            alignas (32) std::array<std::int32_t, 8> lanes;
            _mm256_store_si256 (reinterpret_cast<__m256i*> (lanes.data()), largest);
            const auto largestBits = *std::max_element (lanes.begin(), lanes.end());
            return std::max (largestBits, applyGainCurve (data + i, envelope + i, numSamples - i, thresholdBits, thresholdInverse, gainExponent));
        }
#endif

        // The coefficient of a level follower with that time constant.
        float onePole (float timeMs, double sampleRate) noexcept
        {
            constexpr double shortestSeconds = 0.0005;
            return (float) std::exp (-1.0 / (std::max ((double) timeMs / 1000.0, shortestSeconds) * sampleRate));
        }
    } // namespace

    CompressorTiming compressorTimingFor (const CompressorSettings& settings) noexcept
    {
        constexpr float minAttackMs = 1.0f, maxAttackMs = 80.0f;
        constexpr float minReleaseMs = 20.0f, maxReleaseMs = 400.0f;
        constexpr float softeningEndsAtMs = 12.0f; // attacks this slow or slower soften nothing
        constexpr float softeningRangeMs = 10.0f;

        const auto punch = settings.character != 0;
        CompressorTiming timing;

        timing.attackMs = punch ? std::clamp (std::max (settings.attackMs * 1.22f, 4.5f), minAttackMs, maxAttackMs)
                                : std::clamp (settings.attackMs * 0.82f, minAttackMs, maxAttackMs);
        timing.releaseMs = std::clamp (punch ? settings.releaseMs * 0.84f : settings.releaseMs * 1.12f + 12.0f, minReleaseMs, maxReleaseMs);
        timing.fastDetectorMs = settings.character == 1 ? 1.6f : 2.4f;
        timing.slowDetectorMs = settings.character == 1 ? 18.0f : 26.0f;
        timing.softeningDepth = (settings.character == 1 ? 0.24f : 0.11f) * std::clamp ((softeningEndsAtMs - timing.attackMs) / softeningRangeMs, 0.0f, 1.0f);
        return timing;
    }

    //==============================================================================
    DriveShaper::DriveShaper (float amount, int saturationMode, int character) noexcept
        : hard (saturationMode != 0)
    {
        constexpr float maxWeight = 1.25f;
        constexpr float smallestNormaliser = 0.001f;
        const auto w = std::clamp (amount * (character != 0 ? 1.08f : 0.94f), 0.0f, maxWeight);

        if (hard)
        {
            drive = 1.08f * (6.6f * w + 1.0f);
            normaliser = 1.0f / std::max (fastTanh (drive), smallestNormaliser);
            cleanDrive = 0.32f * w + 1.0f;
        }
        else
        {
            drive = 4.8f * w + 1.0f;
            normaliser = 1.0f / std::max (fastTanh (drive), smallestNormaliser);
            cleanDrive = 1.0f;
        }
    }

    float DriveShaper::operator() (float x) const noexcept
    {
        return hard ? shapeHard (x) : shapeSoft (x);
    }

    float DriveShaper::shapeSoft (float x) const noexcept
    {
        return fastTanh (drive * x) * normaliser;
    }

    float DriveShaper::shapeHard (float x) const noexcept
    {
        // 72 % shaped, 28 % nearly clean, with a touch of even-order asymmetry.
        constexpr float ceiling = 1.25f;
        const auto y = std::abs (x) * x * 0.18f + x;
        const auto shaped = fastTanh (drive * y) * normaliser * 0.72f;
        const auto clean = clampMagnitude (cleanDrive * y, ceiling) * 0.28f;
        return clampMagnitude (shaped + clean, ceiling);
    }

    void DriveShaper::process (float* data, int numSamples) const noexcept
    {
        // One loop per curve, so that each vectorises.
        if (hard)
            for (int i = 0; i < numSamples; ++i)
                data[i] = shapeHard (data[i]);
        else
            for (int i = 0; i < numSamples; ++i)
                data[i] = shapeSoft (data[i]);
    }

    float driveShaper (float x, float amount, int saturationMode, int character) noexcept
    {
        return DriveShaper (amount, saturationMode, character) (x);
    }

    //==============================================================================
    void CompressorStageState::prepare (const juce::dsp::ProcessSpec& spec)
    {
        sampleRate = usableStripSampleRate (spec.sampleRate);
        preparedChannels = std::max<size_t> (spec.numChannels, 1);
        const auto blockSize = spec.maximumBlockSize > 0 ? (int) spec.maximumBlockSize : fallbackStripBlockSize;

        peakEnvelopes.assign (preparedChannels, 0.0f);
        envelopeWork.assign (preparedChannels * (size_t) chunkCapacity, 0.0f);
        coreConfigured = false;
        configureCore (0.0f, 1.0f, 1.0f, 100.0f);
        detectorFastMs = detectorSlowMs = -1.0f;
        makeupCoefficient = (float) std::exp (-1.0 / (sampleRate * makeupSmoothingSeconds));

        dryBuffer.setSize ((int) preparedChannels, blockSize);
        wideRegisters = processorHasAvx();
        reset();
    }

    void CompressorStageState::reset() noexcept
    {
        std::fill (peakEnvelopes.begin(), peakEnvelopes.end(), 0.0f);
        dryBuffer.clear();
        fastEnvelope = 0.0f;
        slowEnvelope = 0.0f;
        makeupDb = 0.0f;
    }

    void CompressorStageState::copyFirstChannelMemory() noexcept
    {
        std::fill (peakEnvelopes.begin(), peakEnvelopes.end(), peakEnvelopes.front());
    }

    // The constants of the framework's compressor and of its envelope follower for these settings.
    void CompressorStageState::configureCore (float thresholdDb, float ratio, float attackMs, float releaseMs) noexcept
    {
        if (coreConfigured && thresholdDb == coreThresholdDb && ratio == coreRatio && attackMs == coreAttackMs && releaseMs == coreReleaseMs)
            return;

        coreConfigured = true;
        coreThresholdDb = thresholdDb;
        coreRatio = ratio;
        coreAttackMs = attackMs;
        coreReleaseMs = releaseMs;

        constexpr float silenceDb = -200.0f;
        threshold = juce::Decibels::decibelsToGain (thresholdDb, silenceDb);
        thresholdInverse = 1.0f / threshold;
        gainExponent = 1.0f / ratio - 1.0f;

        // The peak follower moves towards a level above it at the attack's pace, towards one below it
        // at the release's: exp (-2 pi 1000 / (rate time)).
        const auto expFactor = -2.0 * juce::MathConstants<double>::pi * 1000.0 / sampleRate;
        const auto coefficient = [expFactor] (float timeMs)
        { return timeMs < 1.0e-3f ? 0.0f : (float) std::exp (expFactor / timeMs); };
        attackCoefficient = coefficient (attackMs);
        releaseCoefficient = coefficient (releaseMs);
    }

    void CompressorStageState::configureDetectors (float fastMs, float slowMs) noexcept
    {
        if (fastMs == detectorFastMs && slowMs == detectorSlowMs)
            return;

        detectorFastMs = fastMs;
        detectorSlowMs = slowMs;
        fastCoefficient = onePole (fastMs, sampleRate);
        slowCoefficient = onePole (slowMs, sampleRate);
    }

    // Softens transients, compresses, and returns the block's largest gain reduction in dB.
    float CompressorStageState::compressBlock (const juce::dsp::AudioBlock<float>& block, const CompressorTiming& timing) noexcept
    {
        configureDetectors (timing.fastDetectorMs, timing.slowDetectorMs);
        const auto cf = fastCoefficient, cs = slowCoefficient;
        auto largestReduction = 1.0f; // as a level ratio; 20 log10 of it once at the end

        for (size_t start = 0; start < block.getNumSamples(); start += (size_t) chunkCapacity)
        {
            const auto length = std::min ((size_t) chunkCapacity, block.getNumSamples() - start);
            largestReduction = std::max (largestReduction, compressChunk (block.getSubBlock (start, length), cf, cs, timing.softeningDepth));
        }

        return 20.0f * std::log10 (largestReduction);
    }

    // The level followers, sample by sample: the transient detector on the mean level, which pulls each
    // sample down by its softening, and each channel's peak envelope of the softened signal, kept in
    // envelopeWork. Channels is the channel count, or 0 for any.
    template <size_t Channels>
    void CompressorStageState::followLevels (const juce::dsp::AudioBlock<float>& block, float cf, float cs, float depth) noexcept
    {
        const auto channels = Channels > 0 ? Channels : block.getNumChannels();
        const auto numSamples = (int) block.getNumSamples();
        const auto channelShare = 1.0f / (float) channels;
        auto fast = fastEnvelope, slow = slowEnvelope;
        const auto attack = attackCoefficient, release = releaseCoefficient; // kept out of memory the loop writes
        std::array<float, Channels> envelopes {}; // the followers' own copies when the count is known

        if constexpr (Channels > 0)
            std::copy (peakEnvelopes.begin(), peakEnvelopes.begin() + (long) Channels, envelopes.begin());

        for (int i = 0; i < numSamples; ++i)
        {
            auto m = 0.0f;

            for (size_t ch = 0; ch < channels; ++ch)
                m += std::abs (block.getChannelPointer (ch)[i]);

            m *= channelShare;
            fast = (fast - m) * cf + m;
            slow = (slow - m) * cs + m;
            const auto transientness = m > silentLevel ? std::clamp (std::max (fast - slow, 0.0f) / (m + 0.001f), 0.0f, 1.0f) : 0.0f;
            const auto softening = 1.0f - depth * transientness;

            for (size_t ch = 0; ch < channels; ++ch)
            {
                auto& sample = block.getChannelPointer (ch)[i];
                sample = softening * sample;

                // Towards a higher level at the attack's pace, towards a lower one at the release's.
                const auto level = std::abs (sample);
                auto& envelope = [&]() -> float&
                {
                    if constexpr (Channels > 0)
                        return envelopes[ch];
                    else
                        return peakEnvelopes[ch];
                }();
                const auto c = level > envelope ? attack : release;
                envelope = level + c * (envelope - level);
                envelopeWork[ch * (size_t) chunkCapacity + (size_t) i] = envelope;
            }
        }

        fastEnvelope = fast;
        slowEnvelope = slow;

        if constexpr (Channels > 0)
            std::copy (envelopes.begin(), envelopes.end(), peakEnvelopes.begin());
    }

    float CompressorStageState::compressChunk (const juce::dsp::AudioBlock<float>& block, float cf, float cs, float depth) noexcept
    {
        const auto channels = block.getNumChannels();
        const auto numSamples = (int) block.getNumSamples();

        if (channels == 1)
            followLevels<1> (block, cf, cs, depth);
        else if (channels == 2)
            followLevels<2> (block, cf, cs, depth);
        else
            followLevels<0> (block, cf, cs, depth);

        if (gainExponent == 0.0f)
            return 1.0f; // a ratio of 1 leaves every level as it is

        const auto thresholdBits = levelBits (threshold);
        auto largestBits = levelBits (1.0f);

        for (size_t ch = 0; ch < channels; ++ch)
        {
            auto* data = block.getChannelPointer (ch);
            const auto* envelope = envelopeWork.data() + ch * (size_t) chunkCapacity;
#if DSG_HAS_AVX_VERSIONS
            if (wideRegisters)
            {
                largestBits = std::max (largestBits, applyGainCurveAvx (data, envelope, numSamples, thresholdBits, thresholdInverse, gainExponent));
                continue;
            }
#endif
            largestBits = std::max (largestBits, applyGainCurve (data, envelope, numSamples, thresholdBits, thresholdInverse, gainExponent));
        }

        return levelFromBits (largestBits);
    }

    void CompressorStageState::process (const juce::dsp::AudioBlock<float>& fullBlock, const CompressorSettings& stored) noexcept
    {
        auto settings = stored;
        sanitiseCompressorSettings (settings);

        if (! settings.enabled)
        {
            makeupDb = 0.0f;
            return;
        }

        const auto block = fullBlock.getSubsetChannelBlock (0, std::min (fullBlock.getNumChannels(), preparedChannels));
        const auto channels = (int) block.getNumChannels();
        const auto numSamples = (int) block.getNumSamples();

        if (channels == 0 || numSamples == 0)
            return;

        // A fully wet mix needs no copy of the input.
        const auto wet = std::clamp (settings.mix, 0.0f, 1.0f);
        const auto mixesDry = 1.0f - wet > 0.0f;

        if (mixesDry)
        {
            if (dryBuffer.getNumChannels() != channels || dryBuffer.getNumSamples() != numSamples)
                dryBuffer.setSize (channels, numSamples, false, false, true);

            block.copyTo (dryBuffer);
        }

        const auto inputGain = stripDecibelsToGain (settings.inputTrimDb);

        if (inputGain != 1.0f)
            block.multiplyBy (inputGain);

        const auto timing = compressorTimingFor (settings);
        configureCore (settings.thresholdDb, settings.ratio, timing.attackMs, timing.releaseMs);
        const auto reductionDb = compressBlock (block, timing);

        // Heavier compression drives the saturation a little harder.
        constexpr float reductionForFullPush = 18.0f;
        constexpr float maxPush = 0.3f;
        const auto amount = std::clamp ((1.0f + std::clamp (reductionDb / reductionForFullPush, 0.0f, maxPush)) * settings.saturation, 0.0f, 1.0f);

        if (amount > 0.001f)
        {
            const DriveShaper shaper (amount, settings.saturationMode, settings.character);

            for (int ch = 0; ch < channels; ++ch)
                shaper.process (block.getChannelPointer ((size_t) ch), numSamples);
        }

        auto outputDb = settings.outputTrimDb;

        if (settings.autoMakeup)
        {
            constexpr float maxMakeupDb = 9.0f;
            const auto target = std::clamp (std::max (settings.inputTrimDb, 0.0f) * 0.18f + (settings.character != 0 ? 0.46f : 0.62f) * reductionDb + settings.saturation * 1.4f, 0.0f, maxMakeupDb);

            // One step of the per-sample smoother per block: the make-up gain settles slowly.
            makeupDb = makeupCoefficient * (makeupDb - target) + target;
            outputDb = makeupDb;
        }
        else
        {
            makeupDb = 0.0f;
        }

        const auto outputGain = stripDecibelsToGain (outputDb);

        if (outputGain != 1.0f)
            block.multiplyBy (outputGain);

        if (mixesDry)
        {
            for (int ch = 0; ch < channels; ++ch)
            {
                auto* data = block.getChannelPointer ((size_t) ch);
                const auto* dry = dryBuffer.getReadPointer (ch);

                for (int i = 0; i < numSamples; ++i)
                    data[i] = (1.0f - wet) * dry[i] + wet * data[i];
            }
        }
    }
} // namespace dsg
