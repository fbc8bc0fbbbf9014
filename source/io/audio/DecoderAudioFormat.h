#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdio>
#include <memory>
#include <optional>

namespace dsg
{
    // What the formats that decode through a system library share: they read any rate, depth and
    // channel count their stream has into float samples, and write nothing.
    class DecoderAudioFormat : public juce::AudioFormat
    {
    public:
        using juce::AudioFormat::AudioFormat;

        juce::Array<int> getPossibleSampleRates() override { return {}; }
        juce::Array<int> getPossibleBitDepths() override { return {}; }
        bool canDoStereo() override { return true; }
        bool canDoMono() override { return true; }
        bool isCompressed() override { return true; }

        juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int, const juce::StringPairArray&, int) override
        {
            return nullptr;
        }

        using juce::AudioFormat::createWriterFor;

    protected:
        // A Reader of the stream when it opens it (its isOpen()); otherwise none, with the reader's
        // `problem` in `problem`, and the stream is deleted only when asked.
        template <typename Reader>
        static juce::AudioFormatReader* openReader (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails, juce::String& problem)
        {
            if (sourceStream == nullptr)
                return nullptr;

            auto reader = std::make_unique<Reader> (sourceStream);

            if (reader->isOpen())
                return reader.release();

            problem = reader->problem;

            if (! deleteStreamIfOpeningFails)
                reader->input = nullptr;

            return nullptr;
        }
    };

    // A reader that may not know its length before decoding reaches the end of its stream (the
    // stream does not say it, and finding it would cost a walk over the whole file): lengthInSamples
    // is then a bound, which falls to the frames the stream held once they run out.
    class BoundedLengthReader
    {
    public:
        virtual ~BoundedLengthReader() = default;

        // True when lengthInSamples is the stream's length: given by the stream, or found at its end.
        virtual bool knowsLength() const noexcept = 0;
    };

    // Silence in `numSamples` float samples of each destination channel from `startOffset` on.
    inline void writeSilence (int* const* destSamples, int numDestChannels, int startOffset, int numSamples) noexcept
    {
        for (int c = 0; c < numDestChannels; ++c)
            if (destSamples[c] != nullptr)
                juce::zeromem (destSamples[c] + startOffset, (size_t) numSamples * sizeof (float));
    }

    // Where a C library's seek call (fseek's offset and whence) asks `stream` to go; none for a whence
    // it does not name or a place before the start.
    inline std::optional<juce::int64> seekTarget (juce::InputStream& stream, juce::int64 offset, int whence)
    {
        if (whence == SEEK_CUR)
            offset += stream.getPosition();
        else if (whence == SEEK_END)
            offset += stream.getTotalLength();
        else if (whence != SEEK_SET)
            return std::nullopt;

        if (offset < 0)
            return std::nullopt;

        return offset;
    }
} // namespace dsg
