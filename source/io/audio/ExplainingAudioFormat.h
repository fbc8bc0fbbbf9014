#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace dsg
{
    // An audio format that says why it refused a stream, so that a refused file can be named with its
    // reason.
    class ExplainingAudioFormat
    {
    public:
        virtual ~ExplainingAudioFormat() = default;

        // As juce::AudioFormat::createReaderFor. When it returns null, `problem` is a sentence on what
        // makes the stream unreadable, or empty when the stream is not of this format at all.
        virtual juce::AudioFormatReader* createReaderExplaining (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails, juce::String& problem) = 0;
    };
} // namespace dsg
