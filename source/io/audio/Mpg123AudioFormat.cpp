#include "io/audio/Mpg123AudioFormat.h"

#include "io/audio/Mp3FrameScan.h"

#include <mpg123.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace dsg
{
    namespace
    {
        // Interleaved floats decoded per call of the decoder.
        constexpr size_t decodeChunkFloats = 4608;

        // Bytes read from the source at a time: the decoder asks for a frame at a time.
        constexpr int sourceBufferBytes = 64 * 1024;

        // The runs of frames of a stream, back to back: what the decoder is given to read, so that it
        // never meets the junk around them. The runs are found as the decoder reads on, so opening a
        // long file and decoding its first minute costs what that minute does. The decoder reads one
        // stream at a time (see Mp3FrameRun::newStream): from the start of the current one to the
        // start of the next, as if it were the whole file.
        class FrameRunsInputStream final : public juce::InputStream
        {
        public:
            explicit FrameRunsInputStream (juce::InputStream& sourceToUse)
                : source (sourceToUse)
                , sourceLength (std::max<juce::int64> (0, sourceToUse.getTotalLength()))
                , scanner (sourceToUse)
                , buffer ((size_t) sourceBufferBytes)
            {
            }

            // True when a run of frames starts within maxMp3JunkBytes of the start.
            bool holdsFrames()
            {
                scanner.scanUntil (1);
                return scanner.getFrameBytes() > 0;
            }

            // The bytes of the stream where frames may stand: more than the runs hold when junk or a
            // tag lies between them.
            juce::int64 getAudioBytes() const noexcept { return scanner.getAudioEnd(); }

            // Reads the first stream from its start.
            void rewind()
            {
                streamStart = position = 0;
            }

            // Moves on to the stream after the current one, at its start, once the current one has
            // been read to its end; false when there is none.
            bool nextStream()
            {
                const auto end = streamEnd (position + 1);

                if (position < end || end >= scanner.getFrameBytes())
                    return false;

                streamStart = position = end;
                return true;
            }

            // Known only once every run of the current stream is found: this walks on to its end.
            juce::int64 getTotalLength() override
            {
                return streamEnd (std::numeric_limits<juce::int64>::max()) - streamStart;
            }

            juce::int64 getPosition() override { return position - streamStart; }

            bool isExhausted() override
            {
                return position >= streamEnd (position + 1);
            }

            bool setPosition (juce::int64 newPosition) override
            {
                const auto target = streamStart + std::max<juce::int64> (0, newPosition);
                position = std::min (target, streamEnd (target));
                return true;
            }

            int read (void* destBuffer, int maxBytesToRead) override
            {
                auto* dest = static_cast<char*> (destBuffer);
                auto done = 0;
                const auto end = streamEnd (position + std::max (0, maxBytesToRead));

                while (done < maxBytesToRead && position < end)
                {
                    const auto index = runAt (position);
                    const auto& run = scanner.getRuns()[index];
                    const auto offset = position - runStarts[index];
                    const auto wanted = (int) std::min<juce::int64> ({ (juce::int64) (maxBytesToRead - done), run.bytes - offset, end - position });
                    const auto got = readSource (run.start + offset, dest + done, wanted);
                    done += got;
                    position += got;

                    if (got < wanted)
                        break;
                }

                return done;
            }

        private:
            juce::InputStream& source;
            const juce::int64 sourceLength;
            Mp3FrameScanner scanner;
            std::vector<juce::int64> runStarts; // where each run found starts in this stream
            std::vector<juce::int64> streamStarts; // where each stream after the first starts in it
            size_t current = 0; // the run the last read was in
            juce::int64 position = 0, streamStart = 0; // in the runs back to back
            std::vector<char> buffer; // the source's bytes from bufferStart on
            juce::int64 bufferStart = 0;
            int buffered = 0;

            // Where the current stream ends, once the runs are found up to `needed` (or to their
            // end): where the next stream starts, or the end of the runs found.
            juce::int64 streamEnd (juce::int64 needed)
            {
                scanner.scanUntil (needed);
                const auto& runs = scanner.getRuns();

                // Only the last run grows: a run's bytes, and so where the next starts, are fixed once
                // the next is found.
                while (runStarts.size() < runs.size())
                {
                    runStarts.push_back (runStarts.empty() ? 0 : runStarts.back() + runs[runStarts.size() - 1].bytes);

                    if (runs[runStarts.size() - 1].newStream)
                        streamStarts.push_back (runStarts.back());
                }

                const auto next = std::upper_bound (streamStarts.begin(), streamStarts.end(), streamStart);
                return next != streamStarts.end() ? *next : scanner.getFrameBytes();
            }

            // The run that holds `at`, which lies before the end of the runs found (streamEnd has
            // listed them): the current one or the next for a read that goes on, else found by its
            // start.
            size_t runAt (juce::int64 at)
            {
                const auto& runs = scanner.getRuns();
                const auto holds = [&] (size_t run)
                { return run < runs.size() && at >= runStarts[run] && at < runStarts[run] + runs[run].bytes; };

                if (! holds (current))
                    current = holds (current + 1) ? current + 1 : (size_t) (std::upper_bound (runStarts.begin(), runStarts.end(), at) - runStarts.begin()) - 1;

                return current;
            }

            // Up to `count` bytes of the source from `at`, through the buffer.
            int readSource (juce::int64 at, char* dest, int count)
            {
                auto done = 0;

                while (done < count)
                {
                    const auto from = at + done;

                    if (from < bufferStart || from >= bufferStart + buffered)
                    {
                        const auto wanted = (int) std::min<juce::int64> (sourceBufferBytes, sourceLength - from);
                        bufferStart = from;
                        buffered = wanted > 0 && source.setPosition (from) ? std::max (0, source.read (buffer.data(), wanted)) : 0;

                        if (buffered == 0)
                            break;
                    }

                    const auto part = (int) std::min<juce::int64> (count - done, bufferStart + buffered - from);
                    std::memcpy (dest + done, buffer.data() + (from - bufferStart), (size_t) part);
                    done += part;
                }

                return done;
            }

            JUCE_DECLARE_NON_COPYABLE (FrameRunsInputStream)
        };

        class Mpg123Reader final : public juce::AudioFormatReader, public BoundedLengthReader
        {
        public:
            explicit Mpg123Reader (juce::InputStream* source)
                : juce::AudioFormatReader (source, "MP3 file")
                , frameRuns (*source)
            {
                if (! frameRuns.holdsFrames())
                {
                    problem = "Its bytes are not audio: it is no WAV, AIFF, FLAC or Ogg Vorbis file, and no run of MP3 frames starts in its first "
                              + juce::String (maxMp3JunkBytes / 1024) + " KB.";
                    return;
                }

                int error = MPG123_OK;
                handle = mpg123_new (nullptr, &error);

                if (handle == nullptr)
                    return;

                // The stream is read from its start on and never looked at from its end, which would
                // find every run of frames first.
                mpg123_param (handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_NO_PEEK_END | MPG123_FORCE_SEEKABLE, 0.0);

                // Every decoded frame is kept, the encoder's delay and padding included: files read as
                // long as they always did, and a sample stays where it was in the loop.
                mpg123_param (handle, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0.0);

                // Any rate and channel count until the first frame is read.
                const long* rates = nullptr;
                size_t rateCount = 0;
                mpg123_rates (&rates, &rateCount);
                mpg123_format_none (handle);

                for (size_t i = 0; i < rateCount; ++i)
                    mpg123_format (handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);

                long firstRate = 0;
                int firstChannels = 0, encoding = 0;

                if (mpg123_replace_reader_handle (handle, readCallback, seekCallback, nullptr) != MPG123_OK
                    || mpg123_open_handle (handle, this) != MPG123_OK
                    || mpg123_getformat (handle, &firstRate, &firstChannels, &encoding) != MPG123_OK || firstRate <= 0
                    || (firstChannels != 1 && firstChannels != 2))
                    return;

                // The whole stream comes out in the format it begins with: frames of another rate (files
                // of different rates joined) are converted to it by the decoder, and frames of another
                // channel count are mixed down or doubled, so the interleaving never changes.
                mpg123_format_none (handle);
                mpg123_format (handle, firstRate, firstChannels == 1 ? MPG123_MONO : MPG123_STEREO, MPG123_ENC_FLOAT_32);

                long rate = 0;
                int channels = 0;

                if (! restart() || mpg123_getformat (handle, &rate, &channels, &encoding) != MPG123_OK
                    || rate != firstRate || channels != firstChannels || encoding != MPG123_ENC_FLOAT_32)
                    return;

                // The length is known once decoding reaches the end; until then, what the stream's bytes
                // could hold at the lowest bit rate bounds it.
                const auto bound = std::ceil ((double) frameRuns.getAudioBytes() * (double) rate / minMp3BytesPerSecond);

                if (! (bound >= 1.0) || bound > (double) std::numeric_limits<juce::int64>::max() / 2)
                    return;

                sampleRate = (double) rate;
                numChannels = (unsigned int) channels;
                bitsPerSample = 32;
                usesFloatingPointData = true;
                lengthInSamples = (juce::int64) bound;
            }

            ~Mpg123Reader() override
            {
                if (handle != nullptr)
                {
                    mpg123_close (handle);
                    mpg123_delete (handle);
                }
            }

            bool knowsLength() const noexcept override { return ranOut; }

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

                // The frames have run out: the file ends here.
                if (decoded < numSamples)
                {
                    lengthInSamples = std::min (lengthInSamples, position);
                    ranOut = true;
                    writeSilence (destSamples, numDestChannels, startOffsetInDestBuffer + decoded, numSamples - decoded);
                }

                return true;
            }

        private:
            FrameRunsInputStream frameRuns; // what the decoder reads
            mpg123_handle* handle = nullptr;
            juce::int64 position = 0;
            bool ranOut = false; // decoding has reached the end: the length is what it yielded
            std::array<float, decodeChunkFloats> chunk {};

            // Opens the decoder anew on the first stream of frames (which forgets what it learnt of
            // another, the length of free-format frames above all), with the output format it had.
            bool restart()
            {
                frameRuns.rewind();
                position = 0;
                mpg123_close (handle);
                return mpg123_open_handle (handle, this) == MPG123_OK;
            }

            // The decoder's own seek counts every frame at the output rate, which frames of another
            // rate make miss, and finds frames beyond those read by reading them: a read elsewhere than
            // where the last ended decodes on from the start, or from there.
            bool moveTo (juce::int64 target)
            {
                if (target < position && ! restart())
                    return false;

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

                    // At the end of a stream of frames, the next (a free-format file joined after
                    // another) is decoded by the decoder opened anew, as if it were a file of its own.
                    if (status == MPG123_DONE && frameRuns.nextStream())
                    {
                        mpg123_close (handle);

                        if (mpg123_open_handle (handle, this) != MPG123_OK)
                            break;

                        emptyReads = 0;
                        continue;
                    }

                    if (frames == 0 || status != MPG123_OK)
                        break;
                }

                return done;
            }

            static mpg123_ssize_t readCallback (void* self, void* buffer, size_t bytes)
            {
                auto& in = static_cast<Mpg123Reader*> (self)->frameRuns;
                return (mpg123_ssize_t) in.read (buffer, (int) std::min<size_t> (bytes, (size_t) std::numeric_limits<int>::max()));
            }

            static off_t seekCallback (void* self, off_t offset, int whence)
            {
                auto& in = static_cast<Mpg123Reader*> (self)->frameRuns;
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
