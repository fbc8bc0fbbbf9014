#include "io/AudioFileReading.h"

#include "io/Mpg123AudioFormat.h"
#include "platform/RegularFile.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace dsg
{
    namespace
    {
        // Rates a file may have. Work on a lane sample grows with the ratio of the session rate to the
        // file's rate (its copy at the session rate) and with the inverse ratio (its table of progress
        // steps), so a header claiming 1 Hz or 4 GHz would make a small file size a huge allocation.
        constexpr double minFileSampleRate = 8000.0, maxFileSampleRate = 384000.0;

        // The framework's WAV and AIFF readers never finish reading frames larger than their 5760-byte
        // buffer, and the AIFF reader divides by the frame size: a header claiming thousands of channels
        // or samples of thousands of bits would hang a reader, one of 4 bits would crash it. Up to 64
        // channels of 8 to 32 bits keep every frame within 1..256 bytes.
        constexpr unsigned int maxFileChannels = 64;
        constexpr unsigned int minFileBits = 8, maxFileBits = 32;

        // No compressed format here stores more frames per byte than this; silence in long FLAC blocks
        // comes closest, at a few thousand.
        constexpr juce::int64 maxCompressedFramesPerByte = 8192;

        bool isReadableLayout (const juce::AudioFormatReader& reader) noexcept
        {
            return reader.numChannels >= 1 && reader.numChannels <= maxFileChannels
                   && reader.bitsPerSample >= minFileBits && reader.bitsPerSample <= maxFileBits
                   && reader.sampleRate >= minFileSampleRate && reader.sampleRate <= maxFileSampleRate;
        }

        OpenedAudioFile checked (std::unique_ptr<juce::AudioFormatReader> reader, juce::int64 fileBytes)
        {
            OpenedAudioFile opened;
            opened.status = AudioOpenStatus::unsupported;
            opened.fileBytes = fileBytes;

            if (reader != nullptr && isReadableLayout (*reader))
            {
                opened.status = AudioOpenStatus::ok;
                opened.reader = std::move (reader);
            }

            return opened;
        }

        // NaN and infinities become 0; values beyond maxDecodedSampleMagnitude are clamped to it.
        void makeSamplesFinite (juce::AudioBuffer<float>& buffer) noexcept
        {
            for (int c = 0; c < buffer.getNumChannels(); ++c)
            {
                auto* samples = buffer.getWritePointer (c);

                for (int i = 0; i < buffer.getNumSamples(); ++i)
                {
                    const auto x = samples[i];
                    samples[i] = std::isfinite (x) ? juce::jlimit (-maxDecodedSampleMagnitude, maxDecodedSampleMagnitude, x) : 0.0f;
                }
            }
        }
    } // namespace

    bool isUncompressedAudio (const juce::AudioFormatReader& reader)
    {
        // An Ogg Vorbis stream inside a WAV file is read by the Ogg Vorbis reader, under its own name.
        const auto name = reader.getFormatName();
        return name.containsIgnoreCase ("wav") || name.containsIgnoreCase ("aiff");
    }

    void registerAudioFileFormats (juce::AudioFormatManager& formats)
    {
        // Named one by one rather than the framework's basic set, which would bring its own MP3 decoder.
        formats.registerFormat (new juce::WavAudioFormat(), true);
        formats.registerFormat (new juce::AiffAudioFormat(), false);
        formats.registerFormat (new juce::FlacAudioFormat(), false);
        formats.registerFormat (new juce::OggVorbisAudioFormat(), false);
        formats.registerFormat (new Mpg123AudioFormat(), false);
    }

    OpenedAudioFile openAudioFile (const juce::File& file, juce::AudioFormatManager& formats)
    {
        OpenedAudioFile opened;

        if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
            return opened;

        opened.status = AudioOpenStatus::unsupported;

        for (int i = 0; i < formats.getNumKnownFormats(); ++i)
        {
            auto* format = formats.getKnownFormat (i);

            if (! format->canHandleFile (file))
                continue;

            auto regular = platform::openRegularFile (file, std::numeric_limits<juce::int64>::max());

            if (regular.status != platform::RegularFileStatus::ok)
            {
                opened.status = regular.status == platform::RegularFileStatus::notRegular ? AudioOpenStatus::notRegular
                                                                                          : AudioOpenStatus::unsupported;
                return opened;
            }

            std::unique_ptr<juce::AudioFormatReader> reader (format->createReaderFor (regular.stream.release(), true));

            if (reader != nullptr)
                return checked (std::move (reader), regular.size);
        }

        return opened;
    }

    OpenedAudioFile openAudioData (const void* data, size_t size, juce::AudioFormatManager& formats)
    {
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (data, size, false)));
        return checked (std::move (reader), (juce::int64) size);
    }

    juce::int64 readableFrames (const juce::AudioFormatReader& reader, juce::int64 fileBytes, double maxSeconds)
    {
        auto frames = reader.lengthInSamples;
        const auto framesInTime = reader.sampleRate * maxSeconds; // any limit, infinity included

        if (framesInTime < (double) frames)
            frames = (juce::int64) framesInTime;

        const auto bytes = std::max<juce::int64> (0, fileBytes);

        if (isUncompressedAudio (reader))
        {
            const auto bytesPerFrame = std::max<juce::int64> (1, (juce::int64) reader.numChannels * std::max (1, (int) reader.bitsPerSample / 8));
            frames = std::min (frames, bytes / bytesPerFrame);
        }
        else if (bytes < std::numeric_limits<juce::int64>::max() / maxCompressedFramesPerByte)
        {
            frames = std::min (frames, bytes * maxCompressedFramesPerByte);
        }

        return juce::jlimit<juce::int64> (0, std::numeric_limits<int>::max(), frames);
    }

    bool decodeAudioFrames (juce::AudioFormatReader& reader, int channels, juce::int64 frames, juce::AudioBuffer<float>& out)
    {
        out.setSize (0, 0);

        if (channels < 1 || frames <= 0 || frames > std::numeric_limits<int>::max())
            return false;

        try
        {
            out.setSize (channels, (int) frames);
        }
        catch (const std::bad_alloc&)
        {
            out.setSize (0, 0);
            return false;
        }

        if (! reader.read (&out, 0, (int) frames, 0, true, channels > 1))
        {
            out.setSize (0, 0);
            return false;
        }

        makeSamplesFinite (out);
        return true;
    }
} // namespace dsg
