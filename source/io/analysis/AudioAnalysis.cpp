#include "io/analysis/AudioAnalysis.h"

#include "io/analysis/AnalysisCurves.h"
#include "io/analysis/LaneEvidence.h"
#include "io/analysis/RateConversion.h"
#include "io/analysis/SpectralEvidence.h"
#include "io/analysis/TempoAndSteps.h"
#include "io/analysis/Transcription.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

namespace dsg
{
    namespace
    {
        constexpr double maxSecondsRead = 240.0;
        constexpr double minFileSampleRate = 8000.0, maxFileSampleRate = 384000.0;

        // The framework's WAV and AIFF readers never finish reading frames larger than their 5760-byte
        // buffer, and the AIFF reader divides by the frame size: a header claiming thousands of channels
        // or samples of thousands of bits would hang the analysis, one of 4 bits would crash it. Up to 64
        // channels of 8 to 32 bits keep every frame within 1..256 bytes.
        constexpr unsigned int maxFileChannels = 64;
        constexpr unsigned int minFileBits = 8, maxFileBits = 32;

        bool isReadableLayout (const juce::AudioFormatReader& reader) noexcept
        {
            return reader.numChannels >= 1 && reader.numChannels <= maxFileChannels
                   && reader.bitsPerSample >= minFileBits && reader.bitsPerSample <= maxFileBits;
        }
        constexpr float normalisedPeak = 0.95f;

        SampleAnalysisResult fail (juce::String* error, const char* message)
        {
            if (error != nullptr)
                *error = message;

            return {};
        }

        // Reads at most the first 240 seconds of one or two channels and analyses them. A header may
        // claim any length, rate or channel count: none of them sizes an allocation unchecked.
        SampleAnalysisResult analyseReader (std::unique_ptr<juce::AudioFormatReader> reader, const SampleAnalysisRequest& request, double tempoHint, juce::String* error)
        {
            if (reader == nullptr)
                return fail (error, "Unsupported audio file format.");

            if (reader->lengthInSamples <= 0)
                return fail (error, "Audio file is empty.");

            const auto rate = reader->sampleRate;

            if (! (rate >= minFileSampleRate && rate <= maxFileSampleRate) || ! isReadableLayout (*reader))
                return fail (error, "Unsupported audio file format.");

            const auto channels = (int) std::min<unsigned int> (reader->numChannels, 2);
            const auto samples = std::min (reader->lengthInSamples, (juce::int64) (rate * maxSecondsRead));

            // The samples live in a vector so that a failed allocation throws instead of leaving a
            // null buffer behind.
            std::vector<float> storage;
            float* channelData[2] {};

            try
            {
                storage.resize ((size_t) channels * (size_t) samples);

                for (int c = 0; c < channels; ++c)
                    channelData[c] = storage.data() + (size_t) c * (size_t) samples;
            }
            catch (const std::exception&)
            {
                return fail (error, "Failed to read audio file samples.");
            }

            juce::AudioBuffer<float> buffer (channelData, channels, (int) samples);

            if (! reader->read (&buffer, 0, (int) samples, 0, true, channels > 1))
                return fail (error, "Failed to read audio file samples.");

            reader.reset();

            try
            {
                auto result = runSampleAnalysis (buffer, rate, request, tempoHint);

                if (! result.stepAnalysis.valid && error != nullptr)
                    *error = "Analysis completed with invalid result.";

                return result;
            }
            catch (const std::exception&)
            {
                return fail (error, "Analysis completed with invalid result.");
            }
        }
    } // namespace

    SampleAnalysisResult readAndAnalyseAudioFile (const juce::File& file, const SampleAnalysisRequest& request, double tempoHint, juce::String* error)
    {
        if (! file.existsAsFile())
            return fail (error, "Audio file does not exist.");

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        return analyseReader (std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file)), request, tempoHint, error);
    }

    SampleAnalysisResult readAndAnalyseAudioData (const void* data, size_t size, const SampleAnalysisRequest& request, double tempoHint, juce::String* error)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        auto stream = std::make_unique<juce::MemoryInputStream> (data, size, false);
        return analyseReader (std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (std::move (stream))), request, tempoHint, error);
    }

    SampleAnalysisResult runSampleAnalysis (const juce::AudioBuffer<float>& buffer, double sampleRate, const SampleAnalysisRequest& request, double tempoHint)
    {
        SampleAnalysisResult result;
        auto mono = mixToMono (buffer, request.mixStereo);

        // A float file may hold NaN or infinity: they count as silence, so no curve turns NaN.
        for (auto& x : mono)
            if (! std::isfinite (x))
                x = 0.0f;

        auto rate = sampleRate;

        if (rate > maxAnalysisSampleRate)
        {
            mono = convertDownToRate (mono, rate, maxAnalysisSampleRate);
            rate = maxAnalysisSampleRate;
        }

        if (const auto peak = analysis::peakOf (mono); peak >= analysis::silenceFloor)
        {
            const auto gain = normalisedPeak / peak;

            for (auto& x : mono)
                x *= gain;
        }

        result.stepAnalysis = analyseTempoAndSteps (mono, rate, request, tempoHint);
        result.stepAnalysis.sampleRate = sampleRate; // the file's own rate, whatever rate was measured

        if (! result.stepAnalysis.valid)
            return result;

        result.stepGrid = buildStepEvidenceGrid (result.stepAnalysis);

        if (! (request.analyseSpectrum || request.detectHits || request.buildLaneCurves || request.transcribeBass || request.transcribeDrums))
            return result;

        const auto frames = computeSpectralFrames (mono, rate);
        const auto onsets = computeOnsetCurve (frames);
        const auto classes = request.scoreFrameClasses ? classifyFrames (frames, onsets) : std::vector<FrameClassScores> (frames.frames.size());

        result.stepHits = buildStepHitEvidence (result.stepGrid, result.stepAnalysis, frames, onsets, classes);

        const auto bassNotes = request.transcribeBass ? transcribeBassNotes (mono, rate, result.stepAnalysis, result.stepHits) : std::vector<TranscribedHit>();
        TranscribedHits hits;

        if (request.detectHits || request.transcribeBass || request.transcribeDrums)
        {
            hits = transcribeHits (result.stepHits, bassNotes, request);
            result.drumHits = hits.drumHits;
            result.bassHits = hits.bassHits;
            result.hasDrumHits = hits.hasDrumHits;
            result.hasBassHits = hits.hasBassHits;
        }

        if (request.buildLaneCurves)
            result.laneEvidence = buildLaneEvidence (result.stepHits, hits, result.stepAnalysis.boundaries);

        return result;
    }
} // namespace dsg
