#include "io/analysis/AudioAnalysis.h"

#include "io/AudioFileReading.h"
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
        constexpr int maxChannelsRead = 2;
        constexpr float normalisedPeak = 0.95f;

        SampleAnalysisResult fail (juce::String* error, const char* message)
        {
            if (error != nullptr)
                *error = message;

            return {};
        }

        // Reads at most the first 240 seconds of one or two channels, and no more than the file holds,
        // and analyses them. A header may claim any length, rate or channel count: none of them sizes
        // an allocation unchecked.
        SampleAnalysisResult analyseOpenedFile (OpenedAudioFile opened, const SampleAnalysisRequest& request, double tempoHint, juce::String* error)
        {
            if (opened.status == AudioOpenStatus::missing)
                return fail (error, "Audio file does not exist.");

            if (opened.status != AudioOpenStatus::ok)
                return fail (error, "Unsupported audio file format.");

            auto& reader = *opened.reader;
            const auto rate = reader.sampleRate;
            const auto frames = readableFrames (reader, opened.fileBytes, maxSecondsRead);

            if (frames <= 0)
                return fail (error, "Audio file is empty.");

            juce::AudioBuffer<float> buffer;

            if (! decodeAudioFrames (reader, (int) std::min<unsigned int> (reader.numChannels, maxChannelsRead), frames, buffer))
                return fail (error, "Failed to read audio file samples.");

            opened.reader.reset();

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
