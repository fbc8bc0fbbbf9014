#include "io/audio/Mpg123AudioFormat.h"

#include "io/audio/Mp3FrameScan.h"

#include <mpg123.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace dsg
{
    namespace
    {
        // Interleaved floats decoded per call of the decoder.
        constexpr size_t decodeChunkFloats = 4608;

        // The runs of frames of a stream, back to back: what the decoder is given to read, so that it
        // never meets the junk around them.
        class FrameRunsInputStream final : public juce::InputStream
        {
        public:
            FrameRunsInputStream (juce::InputStream& sourceToUse, std::vector<Mp3FrameRun> runsToUse)
                : source (sourceToUse)
                , runs (std::move (runsToUse))
            {
                for (const auto& run : runs)
                    length += run.bytes;
            }

            juce::int64 getTotalLength() override { return length; }
            juce::int64 getPosition() override { return position; }
            bool isExhausted() override { return position >= length; }

            bool setPosition (juce::int64 newPosition) override
            {
                position = juce::jlimit<juce::int64> (0, length, newPosition);
                return true;
            }

            int read (void* destBuffer, int maxBytesToRead) override
            {
                auto* dest = static_cast<char*> (destBuffer);
                auto done = 0;
                juce::int64 runStart = 0;

                for (const auto& run : runs)
                {
                    if (done >= maxBytesToRead)
                        break;

                    const auto offset = position - runStart;
                    runStart += run.bytes;

                    if (offset < 0 || offset >= run.bytes)
                        continue;

                    const auto wanted = (int) std::min<juce::int64> (maxBytesToRead - done, run.bytes - offset);

                    if (! source.setPosition (run.start + offset))
                        break;

                    const auto got = std::max (0, source.read (dest + done, wanted));
                    done += got;
                    position += got;

                    if (got < wanted)
                        break;
                }

                return done;
            }

        private:
            juce::InputStream& source;
            const std::vector<Mp3FrameRun> runs;
            juce::int64 length = 0, position = 0;

            JUCE_DECLARE_NON_COPYABLE (FrameRunsInputStream)
        };

        class Mpg123Reader final : public juce::AudioFormatReader
        {
        public:
            explicit Mpg123Reader (juce::InputStream* source)
                : juce::AudioFormatReader (source, "MP3 file")
            {
                auto runs = findMp3FrameRuns (*source);

                if (runs.empty())
                {
                    problem = "Its bytes are not audio: it is no WAV, AIFF, FLAC or Ogg Vorbis file, and no run of MP3 frames starts in its first "
                              + juce::String (maxMp3JunkBytes / 1024) + " KB.";
                    return;
                }

                frameRuns.emplace (*source, std::move (runs));
                int error = MPG123_OK;
                handle = mpg123_new (nullptr, &error);

                if (handle == nullptr)
                    return;

                mpg123_param (handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);

                // Every decoded frame is kept, the encoder's delay and padding included: files read as
                // long as they always did, and a sample stays where it was in the loop.
                mpg123_param (handle, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0.0);

                // Any rate and channel count while the frames are counted.
                const long* rates = nullptr;
                size_t rateCount = 0;
                mpg123_rates (&rates, &rateCount);
                mpg123_format_none (handle);

                for (size_t i = 0; i < rateCount; ++i)
                    mpg123_format (handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);

                if (mpg123_replace_reader_handle (handle, readCallback, seekCallback, nullptr) != MPG123_OK
                    || mpg123_open_handle (handle, this) != MPG123_OK)
                    return;

                // The length by a walk over every frame, not by what a header says.
                const auto count = countFrames();

                if (count.firstRate <= 0 || count.frameCount == 0)
                    return;

                // The whole stream comes out at the rate it begins with: frames of another rate (files
                // of different rates joined) are converted to it by the decoder, and a stereo part makes
                // all of it stereo, so the interleaving never changes.
                const auto channels = count.anyStereo ? 2 : 1;
                mpg123_format_none (handle);
                mpg123_format (handle, count.firstRate, channels == 1 ? MPG123_MONO : MPG123_STEREO, MPG123_ENC_FLOAT_32);

                long rate = 0;
                int decodedChannels = 0, encoding = 0;

                if (mpg123_seek (handle, 0, SEEK_SET) != 0 || mpg123_getformat (handle, &rate, &decodedChannels, &encoding) != MPG123_OK
                    || rate != count.firstRate || decodedChannels != channels || encoding != MPG123_ENC_FLOAT_32)
                    return;

                // Converted frames yield about their share at the first rate; the conversion rounds each
                // frame, so its count is an upper bound that the end of decoding corrects.
                const auto length = count.samplesAtFirstRate + (double) count.convertedFrames;

                if (! (length >= 1.0) || length > (double) std::numeric_limits<juce::int64>::max() / 2)
                    return;

                sampleRate = (double) rate;
                numChannels = (unsigned int) channels;
                bitsPerSample = 32;
                usesFloatingPointData = true;
                lengthInSamples = (juce::int64) std::ceil (length);
                rateChanges = count.convertedFrames > 0;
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

            juce::String problem { "Its MP3 frames could not be decoded." }; // why a reader that is not open refused the stream

            bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer, juce::int64 startSampleInFile, int numSamples) override
            {
                clearSamplesBeyondAvailableLength (destSamples, numDestChannels, startOffsetInDestBuffer, startSampleInFile, numSamples, lengthInSamples);

                if (numSamples <= 0)
                    return true;

                if (startSampleInFile != position && ! moveTo (startSampleInFile))
                {
                    writeSilence (destSamples, numDestChannels, startOffsetInDestBuffer, numSamples);
                    return false;
                }

                const auto decoded = decode (destSamples, numDestChannels, startOffsetInDestBuffer, numSamples);

                // The stream yields fewer frames than its walk counted (frames converted from another
                // rate yield a little less than their bound; a file cut short while it is read): the
                // file ends where the frames ran out.
                if (decoded < numSamples)
                {
                    lengthInSamples = std::min (lengthInSamples, position);
                    writeSilence (destSamples, numDestChannels, startOffsetInDestBuffer + decoded, numSamples - decoded);
                }

                return true;
            }

        private:
            std::optional<FrameRunsInputStream> frameRuns; // what the decoder reads
            mpg123_handle* handle = nullptr;
            juce::int64 position = 0;
            bool rateChanges = false; // frames of another rate follow the first
            std::array<float, decodeChunkFloats> chunk {};

            struct FrameCount
            {
                long firstRate = 0;
                bool anyStereo = false;
                juce::int64 frameCount = 0;
                juce::int64 convertedFrames = 0; // frames at another rate than the first
                double samplesAtFirstRate = 0.0;
            };

            // Walks the frame headers from the start (nothing is decoded) and adds up their samples at
            // the rate of the first frame.
            FrameCount countFrames()
            {
                FrameCount count;

                for (auto status = mpg123_framebyframe_next (handle); status == MPG123_OK || status == MPG123_NEW_FORMAT; status = mpg123_framebyframe_next (handle))
                {
                    mpg123_frameinfo info {};
                    const auto samples = mpg123_spf (handle);

                    if (mpg123_info (handle, &info) != MPG123_OK || info.rate <= 0 || samples <= 0)
                        break;

                    if (count.frameCount++ == 0)
                        count.firstRate = info.rate;

                    count.anyStereo = count.anyStereo || info.mode != MPG123_M_MONO;

                    if (info.rate == count.firstRate)
                    {
                        count.samplesAtFirstRate += samples;
                    }
                    else
                    {
                        count.samplesAtFirstRate += (double) samples * (double) count.firstRate / (double) info.rate;
                        ++count.convertedFrames;
                    }
                }

                return count;
            }

            // Frames at another rate make the decoder's own seek miss (it counts every frame at the
            // output rate): such a stream is read again from the start up to the target.
            bool moveTo (juce::int64 target)
            {
                if (! rateChanges)
                {
                    const auto reached = mpg123_seek (handle, (off_t) target, SEEK_SET);
                    position = (juce::int64) std::max<off_t> (reached, 0);
                    return reached >= 0;
                }

                if (target < position)
                {
                    if (mpg123_seek (handle, 0, SEEK_SET) != 0)
                        return false;

                    position = 0;
                }

                while (position < target)
                    if (decode (nullptr, 0, 0, (int) std::min<juce::int64> (target - position, decodeChunkFloats)) == 0)
                        break;

                return true;
            }

            // Decodes up to `numSamples` frames into the destination channels (none: the frames are
            // skipped); returns how many the stream yielded.
            int decode (int* const* destSamples, int numDestChannels, int startOffset, int numSamples)
            {
                const auto channels = (int) numChannels;
                auto done = 0, emptyReads = 0;

                while (done < numSamples)
                {
                    const auto wantedFrames = std::min ((size_t) (numSamples - done), decodeChunkFloats / (size_t) channels);
                    size_t bytes = 0;
                    const auto status = mpg123_read (handle, chunk.data(), wantedFrames * (size_t) channels * sizeof (float), &bytes);
                    const auto frames = (int) (bytes / (sizeof (float) * (size_t) channels));

                    for (int c = 0; c < numDestChannels; ++c)
                    {
                        if (destSamples[c] == nullptr)
                            continue;

                        auto* dest = reinterpret_cast<float*> (destSamples[c]) + startOffset + done;
                        const auto source = std::min (c, channels - 1);

                        for (int i = 0; i < frames; ++i)
                            dest[i] = chunk[(size_t) (i * channels + source)];
                    }

                    done += frames;
                    position += frames;
                    emptyReads = frames > 0 ? 0 : emptyReads + 1;

                    // A change of format is announced once, with no samples; the decoder converts the
                    // new frames to the format pinned at opening, so decoding goes on.
                    if (status == MPG123_NEW_FORMAT && emptyReads < 2)
                        continue;

                    if (frames == 0 || status != MPG123_OK)
                        break;
                }

                return done;
            }

            static mpg123_ssize_t readCallback (void* self, void* buffer, size_t bytes)
            {
                auto& in = *static_cast<Mpg123Reader*> (self)->frameRuns;
                return (mpg123_ssize_t) in.read (buffer, (int) std::min<size_t> (bytes, (size_t) std::numeric_limits<int>::max()));
            }

            static off_t seekCallback (void* self, off_t offset, int whence)
            {
                auto& in = *static_cast<Mpg123Reader*> (self)->frameRuns;
                const auto target = seekTarget (in, offset, whence);

                if (! target.has_value() || ! in.setPosition (*target))
                    return -1;

                return (off_t) in.getPosition();
            }

            JUCE_DECLARE_NON_COPYABLE (Mpg123Reader)
        };
    } // namespace

    Mpg123AudioFormat::Mpg123AudioFormat()
        : DecoderAudioFormat ("MP3 file", ".mp3")
    {
    }

    juce::AudioFormatReader* Mpg123AudioFormat::createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails)
    {
        juce::String problem;
        return createReaderExplaining (sourceStream, deleteStreamIfOpeningFails, problem);
    }

    juce::AudioFormatReader* Mpg123AudioFormat::createReaderExplaining (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails, juce::String& problem)
    {
        return openReader<Mpg123Reader> (sourceStream, deleteStreamIfOpeningFails, problem);
    }
} // namespace dsg
