#include "io/analysis/AudioAnalysis.h"

#include "io/audio/AudioFileReading.h"
#include "io/analysis/AnalysisCurves.h"
#include "io/analysis/LaneEvidence.h"
#include "io/analysis/RateConversion.h"
#include "io/analysis/SpectralEvidence.h"
#include "io/analysis/TempoAndSteps.h"
#include "io/analysis/Transcription.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <exception>

namespace dsg
{
    namespace
    {
        constexpr double maxSecondsRead = 240.0;
        constexpr float normalisedPeak = 0.95f;

        SampleAnalysisResult fail (juce::String* error, const char* message)
        {
            if (error != nullptr)
                *error = message;

            return {};
        }

        // A loop whose loudest sample stays 60 dB under full scale holds nothing to analyse: digital
        // silence, or dither of a few steps of a 16-bit file (a step is 90 dB under full scale), which
        // scaled up to full scale would read as a loop full of hits.
        constexpr float silentPeak = 0.001f;

        bool isSilent (const std::vector<float>& mono) noexcept { return analysis::peakOf (mono) < silentPeak; }

        // The stages on the mono signal at the rate it is measured at (`rate`), for a file of `fileRate`.
        SampleAnalysisResult analyseMono (std::vector<float>& mono, double rate, double fileRate, const SampleAnalysisRequest& request, double tempoHint)
        {
            SampleAnalysisResult result;
            const auto gain = normalisedPeak / analysis::peakOf (mono); // not silent: the peak is well above 0

            for (auto& x : mono)
                x *= gain;

            result.stepAnalysis = analyseTempoAndSteps (mono, rate, request, tempoHint);
            result.stepAnalysis.sampleRate = fileRate; // the file's own rate, whatever rate was measured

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

        // Decodes the mono mix the analysis measures, at most maxAnalysisSampleRate: a file above it
        // is converted block by block as it is decoded, so no more than a block of its channels at
        // its own rate is ever held.
        bool decodeAnalysedSignal (juce::AudioFormatReader& reader, juce::int64 frames, bool mixStereo, std::vector<float>& mono)
        {
            try
            {
                if (! RateDownConverter::converts (reader.sampleRate, maxAnalysisSampleRate))
                    return decodeMonoFrames (reader, frames, mixStereo, mono);

                RateDownConverter converter (reader.sampleRate, maxAnalysisSampleRate);
                const auto claimed = (double) juce::jlimit<juce::int64> (0, frames, reader.lengthInSamples);
                mono.reserve ((size_t) std::ceil (claimed * maxAnalysisSampleRate / reader.sampleRate) + 1);

                if (! decodeMonoBlocks (reader, frames, mixStereo, [&] (const float* samples, int count)
                                        { converter.push (samples, count, mono); }))
                    return false;

                converter.finish (mono);
                return true;
            }
            catch (const std::bad_alloc&)
            {
                return false;
            }
        }

        // Reads at most the first 240 seconds, and no more than the file holds, and analyses their
        // mono mix. A header may claim any length, rate or channel count: none of them sizes an
        // allocation unchecked.
        SampleAnalysisResult analyseOpenedFile (OpenedAudioFile opened, const SampleAnalysisRequest& request, double tempoHint, juce::String* error)
        {
            if (opened.status == AudioOpenStatus::missing)
                return fail (error, "Audio file does not exist.");

            if (opened.status != AudioOpenStatus::ok)
                return fail (error, "Unsupported audio file format.");

            auto& reader = *opened.reader;
            const auto fileRate = reader.sampleRate;
            const auto frames = readableFrames (reader, opened.fileBytes, maxSecondsRead);

            if (frames <= 0)
                return fail (error, "Audio file is empty.");

            std::vector<float> mono;

            if (! decodeAnalysedSignal (reader, frames, request.mixStereo, mono))
                return fail (error, "Failed to read audio file samples.");

            opened.reader.reset();

            if (mono.empty())
                return fail (error, "Audio file is empty.");

            if (isSilent (mono))
                return fail (error, "Audio file is silent.");

            try
            {
                auto result = analyseMono (mono, std::min (fileRate, maxAnalysisSampleRate), fileRate, request, tempoHint);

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
        juce::AudioFormatManager formats;
        registerAudioFileFormats (formats);
        return analyseOpenedFile (openAudioFile (file, formats), request, tempoHint, error);
    }

    SampleAnalysisResult readAndAnalyseAudioData (const void* data, size_t size, const SampleAnalysisRequest& request, double tempoHint, juce::String* error)
    {
        juce::AudioFormatManager formats;
        registerAudioFileFormats (formats);
        return analyseOpenedFile (openAudioData (data, size, formats), request, tempoHint, error);
    }

    SampleAnalysisResult runSampleAnalysis (const juce::AudioBuffer<float>& buffer, double sampleRate, const SampleAnalysisRequest& request, double tempoHint)
    {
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

        if (isSilent (mono))
            return {};

        return analyseMono (mono, rate, sampleRate, request, tempoHint);
    }
} // namespace dsg
