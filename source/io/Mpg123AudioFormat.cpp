#include "io/Mpg123AudioFormat.h"

#include <mpg123.h>

#include <algorithm>
#include <array>
#include <limits>

namespace dsg
{
    namespace
    {
        // Interleaved floats decoded per call of the decoder.
        constexpr size_t decodeChunkFloats = 4608;

        class Mpg123Reader final : public juce::AudioFormatReader
        {
        public:
            explicit Mpg123Reader (juce::InputStream* source)
                : juce::AudioFormatReader (source, "MP3 file")
            {
                int error = MPG123_OK;
                handle = mpg123_new (nullptr, &error);

                if (handle == nullptr)
                    return;

                mpg123_param (handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);

                // Every decoded frame is kept, the encoder's delay and padding included: files read as
                // long as they always did, and a sample stays where it was in the loop.
                mpg123_param (handle, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0.0);

                // Float output at whatever rate and channel count the stream has.
                const long* rates = nullptr;
                size_t rateCount = 0;
                mpg123_rates (&rates, &rateCount);
                mpg123_format_none (handle);

                for (size_t i = 0; i < rateCount; ++i)
                    mpg123_format (handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);

                if (mpg123_replace_reader_handle (handle, readCallback, seekCallback, nullptr) != MPG123_OK
                    || mpg123_open_handle (handle, this) != MPG123_OK)
                    return;

                long rate = 0;
                int channels = 0, encoding = 0;

                // The length by a scan of every frame, not by what a header says.
                if (mpg123_getformat (handle, &rate, &channels, &encoding) != MPG123_OK || mpg123_scan (handle) != MPG123_OK
                    || rate <= 0 || channels < 1 || channels > 2 || encoding != MPG123_ENC_FLOAT_32)
                    return;

                // From here on the format stays as the stream began, so the interleaving never changes.
                mpg123_format_none (handle);
                mpg123_format (handle, rate, channels == 1 ? MPG123_MONO : MPG123_STEREO, MPG123_ENC_FLOAT_32);

                const auto length = mpg123_length (handle);

                if (length <= 0 || mpg123_seek (handle, 0, SEEK_SET) != 0)
                    return;

                sampleRate = (double) rate;
                numChannels = (unsigned int) channels;
                bitsPerSample = 32;
                usesFloatingPointData = true;
                lengthInSamples = (juce::int64) length;
            }

            ~Mpg123Reader() override
            {
                if (handle != nullptr)
                {
                    mpg123_close (handle);
                    mpg123_delete (handle);
                }
            }

            bool isOpen() const noexcept { return lengthInSamples > 0; }

            bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer, juce::int64 startSampleInFile, int numSamples) override
            {
                clearSamplesBeyondAvailableLength (destSamples, numDestChannels, startOffsetInDestBuffer, startSampleInFile, numSamples, lengthInSamples);

                if (numSamples <= 0)
                    return true;

                if (startSampleInFile != position)
                {
                    const auto reached = mpg123_seek (handle, (off_t) startSampleInFile, SEEK_SET);

                    if (reached < 0)
                    {
                        silence (destSamples, numDestChannels, startOffsetInDestBuffer, numSamples);
                        return false;
                    }

                    position = (juce::int64) reached;
                }

                const auto channels = (int) numChannels;
                auto emptyReads = 0;

                while (numSamples > 0)
                {
                    const auto wantedFrames = std::min ((size_t) numSamples, decodeChunkFloats / (size_t) channels);
                    size_t bytes = 0;
                    const auto status = mpg123_read (handle, chunk.data(), wantedFrames * (size_t) channels * sizeof (float), &bytes);
                    const auto frames = (int) (bytes / (sizeof (float) * (size_t) channels));

                    for (int c = 0; c < numDestChannels; ++c)
                    {
                        if (destSamples[c] == nullptr)
                            continue;

                        auto* dest = reinterpret_cast<float*> (destSamples[c]) + startOffsetInDestBuffer;
                        const auto source = std::min (c, channels - 1);

                        for (int i = 0; i < frames; ++i)
                            dest[i] = chunk[(size_t) (i * channels + source)];
                    }

                    startOffsetInDestBuffer += frames;
                    numSamples -= frames;
                    position += frames;

                    emptyReads = frames > 0 ? 0 : emptyReads + 1;

                    // A change of format is announced once, with no samples; the decoder converts the
                    // new frames to the format pinned at opening, so decoding goes on.
                    if (status == MPG123_NEW_FORMAT && emptyReads < 2)
                        continue;

                    if (frames == 0 || status != MPG123_OK)
                        break;
                }

                // The stream yields fewer frames than its scan counted (a stream whose sample rate
                // changes is converted to the first rate, which the count ignores; a file cut short
                // while it is read): the file ends where the frames ran out.
                if (numSamples > 0)
                {
                    lengthInSamples = std::min (lengthInSamples, position);
                    silence (destSamples, numDestChannels, startOffsetInDestBuffer, numSamples);
                }

                return true;
            }

        private:
            mpg123_handle* handle = nullptr;
            juce::int64 position = 0;
            std::array<float, decodeChunkFloats> chunk {};

            // What the stream does not hold reads as silence.
            static void silence (int* const* destSamples, int numDestChannels, int startOffset, int numSamples)
            {
                for (int c = 0; c < numDestChannels; ++c)
                    if (destSamples[c] != nullptr)
                        juce::zeromem (destSamples[c] + startOffset, (size_t) numSamples * sizeof (float));
            }

            static mpg123_ssize_t readCallback (void* self, void* buffer, size_t bytes)
            {
                auto& in = *static_cast<Mpg123Reader*> (self)->input;
                return (mpg123_ssize_t) in.read (buffer, (int) std::min<size_t> (bytes, (size_t) std::numeric_limits<int>::max()));
            }

            static off_t seekCallback (void* self, off_t offset, int whence)
            {
                auto& in = *static_cast<Mpg123Reader*> (self)->input;
                juce::int64 target = offset;

                if (whence == SEEK_CUR)
                    target += in.getPosition();
                else if (whence == SEEK_END)
                    target += in.getTotalLength();
                else if (whence != SEEK_SET)
                    return -1;

                if (target < 0 || ! in.setPosition (target))
                    return -1;

                return (off_t) in.getPosition();
            }

            JUCE_DECLARE_NON_COPYABLE (Mpg123Reader)
        };
    } // namespace

    Mpg123AudioFormat::Mpg123AudioFormat()
        : CompressedAudioFormat ("MP3 file", ".mp3")
    {
    }

    juce::AudioFormatReader* Mpg123AudioFormat::createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails)
    {
        if (sourceStream == nullptr)
            return nullptr;

        auto reader = std::make_unique<Mpg123Reader> (sourceStream);

        if (reader->isOpen())
            return reader.release();

        if (! deleteStreamIfOpeningFails)
            reader->input = nullptr;

        return nullptr;
    }
} // namespace dsg
