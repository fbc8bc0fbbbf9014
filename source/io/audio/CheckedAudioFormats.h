#pragma once

#include "io/audio/ExplainingAudioFormat.h"

namespace dsg
{
    // The framework's WAV and AIFF readers behind a check of the file's chunks (see AudioContainerCheck):
    // the reader is handed only the format and the audio, under a header it decodes correctly, and a
    // file whose samples no reader here decodes is refused with the reason. An Ogg Vorbis stream in a
    // WAV file goes to VorbisAudioFormat, MPEG audio frames in one to Mpg123AudioFormat.
    class CheckedWavAudioFormat final : public juce::WavAudioFormat, public ExplainingAudioFormat
    {
    public:
        juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;
        juce::AudioFormatReader* createReaderExplaining (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails, juce::String& problem) override;
    };

    // Also takes ".aifc" files, whose NONE, twos, sowt and fl32 samples the reader decodes.
    class CheckedAiffAudioFormat final : public juce::AiffAudioFormat, public ExplainingAudioFormat
    {
    public:
        juce::StringArray getFileExtensions() const override;
        juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;
        juce::AudioFormatReader* createReaderExplaining (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails, juce::String& problem) override;
    };
} // namespace dsg
