#pragma once

#include "model/AnalysisRecords.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstddef>

namespace dsg
{
    // The audio-loop analysis: reads a drum loop or beat and derives its tempo, step curves, hit
    // evidence, transcribed drum hits and bass notes and lane evidence curves. A pure computation on
    // values, for the message thread: it touches no project and takes no lock.
    //
    // On failure the result is the default (invalid) one and `error`, when given, receives the reason:
    // "Audio file does not exist.", "Unsupported audio file format." (also for what is not a regular
    // file, such as a FIFO or a device, and for sample rates outside 8 kHz..384 kHz, more than 64
    // channels or samples of other than 8 to 32 bits), "Audio file is empty.", "Failed to read audio
    // file samples.", "Audio file is silent." (its loudest sample 60 dB or more under full scale:
    // nothing to find a tempo or hits in) or "Analysis completed with invalid result.". At most the
    // first 240 seconds are read, and no more frames than the file's bytes hold; only the mono mix
    // that is analysed is kept, at no more than 48 kHz. Nothing is thrown.

    // Reads the file (WAV, AIFF, FLAC, Ogg Vorbis or MP3, by its extension) and analyses it.
    SampleAnalysisResult readAndAnalyseAudioFile (const juce::File& file, const SampleAnalysisRequest& request, double tempoHint, juce::String* error = nullptr);

    // The same for a file's contents in memory, whatever its format; there is no name to go by.
    SampleAnalysisResult readAndAnalyseAudioData (const void* data, size_t size, const SampleAnalysisRequest& request, double tempoHint, juce::String* error = nullptr);

    // Runs the analysis stages on one or two channels of samples; a silent signal gives the default
    // (invalid) result.
    SampleAnalysisResult runSampleAnalysis (const juce::AudioBuffer<float>& buffer, double sampleRate, const SampleAnalysisRequest& request, double tempoHint);
} // namespace dsg
