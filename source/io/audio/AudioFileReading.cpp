#include "io/audio/AudioFileReading.h"

#include "io/audio/CheckedAudioFormats.h"
#include "io/audio/DecoderAudioFormat.h"
#include "io/audio/LibFlacAudioFormat.h"
#include "io/audio/Mp3FrameScan.h"
#include "io/audio/Mpg123AudioFormat.h"
#include "io/audio/VorbisAudioFormat.h"
#include "platform/RegularFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace dsg
{
    namespace
    {
        // The framework's WAV and AIFF readers never finish reading frames larger than their 5760-byte
        // buffer, and the AIFF reader divides by the frame size: a header claiming thousands of channels
        // or samples of thousands of bits would hang a reader, one of 4 bits would crash it. Up to 64
        // channels of 8 to 32 bits keep every frame within 1..256 bytes.
        constexpr unsigned int minFileBits = 8, maxFileBits = 32;

        // Files are decoded in reads of this many frames (0.19 s at 44.1 kHz); a compressed one until
        // its decoder runs dry: what it costs follows what it holds, and the silence a reader pads the
        // last read with is at most one read long.
        constexpr int readBlockFrames = 8192;

        // Hands a reader its file and notes when the reader wants bytes past the end: a decoder that
        // asks for more once the data is gone has decoded all it will, whatever the header claims. A
        // read of the file that failed is reported as the file's stream reports it: to a decoder it
        // looks like the end, but what it decoded is not the whole file.
        class EndWatchingInputStream final : public juce::InputStream,
                                             public platform::ReadFailureReporting
        {
        public:
            explicit EndWatchingInputStream (std::unique_ptr<juce::InputStream> sourceToUse)
                : source (std::move (sourceToUse))
            {
            }

            // The reader's decoder has asked for data past the end since forgetEnd.
            bool hasRunDry() const noexcept { return ranDry; }

            // Opening may read to the end (some readers scan the file for its length); decoding from
            // the start begins afresh.
            void forgetEnd() noexcept { ranDry = false; }

            juce::int64 getTotalLength() override { return source->getTotalLength(); }
            juce::int64 getPosition() override { return source->getPosition(); }
            juce::String getReadFailure() const override { return platform::readFailureOf (*source); }
            bool setPosition (juce::int64 newPosition) override { return source->setPosition (newPosition); }

            // The FLAC decoder asks whether the stream is exhausted before each read.
            bool isExhausted() override
            {
                const auto exhausted = source->isExhausted();
                ranDry = ranDry || exhausted;
                return exhausted;
            }

            int read (void* destBuffer, int maxBytesToRead) override
            {
                const auto got = source->read (destBuffer, maxBytesToRead);

                if (maxBytesToRead > 0 && got <= 0)
                    ranDry = true;

                return got;
            }

        private:
            std::unique_ptr<juce::InputStream> source;
            bool ranDry = false;

            JUCE_DECLARE_NON_COPYABLE (EndWatchingInputStream)
        };

        const juce::String noReaderProblem { "No reader here reads this kind of file." };
        const juce::String noMemoryProblem { "Opening it needs more memory than is left." };
        const juce::String failedProblem { "Opening it failed." };

        juce::String readFailureProblem (const juce::String& failure) { return "Reading it failed (" + failure + ")."; }

        OpenedAudioFile unsupported (const juce::String& problem)
        {
            OpenedAudioFile opened;
            opened.status = AudioOpenStatus::unsupported;
            opened.problem = problem.isNotEmpty() ? problem : noReaderProblem;
            return opened;
        }

        OpenedAudioFile checked (std::unique_ptr<juce::AudioFormatReader> reader, juce::int64 fileBytes, const juce::String& problem)
        {
            if (reader == nullptr)
                return unsupported (problem);

            if (! isReadableLayout (reader->numChannels, reader->sampleRate))
                return unsupported ("It has " + juce::String (reader->numChannels) + (reader->numChannels == 1 ? " channel" : " channels") + " at "
                                    + juce::String (reader->sampleRate, 0) + " Hz, " + readableLayoutText + ".");

            // The decoders hand over samples of any depth as floats; only the framework's WAV and AIFF
            // readers need whole bytes of 8 to 32 bits.
            if (isUncompressedAudio (*reader) && (reader->bitsPerSample < minFileBits || reader->bitsPerSample > maxFileBits))
                return unsupported ("Its " + juce::String (reader->bitsPerSample) + "-bit samples are not read: samples of 8 to 32 bits are.");

            OpenedAudioFile opened;
            opened.status = AudioOpenStatus::ok;
            opened.fileBytes = fileBytes;
            opened.reader = std::move (reader);
            return opened;
        }

        // A reader of the stream by the format, and why there is none.
        std::unique_ptr<juce::AudioFormatReader> createReader (juce::AudioFormat& format, juce::InputStream* stream, bool deleteStreamIfOpeningFails, juce::String& problem)
        {
            if (auto* explaining = dynamic_cast<ExplainingAudioFormat*> (&format))
                return std::unique_ptr<juce::AudioFormatReader> (explaining->createReaderExplaining (stream, deleteStreamIfOpeningFails, problem));

            return std::unique_ptr<juce::AudioFormatReader> (format.createReaderFor (stream, deleteStreamIfOpeningFails));
        }

        // NaN and infinities become 0; values beyond maxDecodedSampleMagnitude are clamped to it.
        void makeSamplesFinite (juce::AudioBuffer<float>& buffer, int frames) noexcept
        {
            for (int c = 0; c < buffer.getNumChannels(); ++c)
            {
                auto* samples = buffer.getWritePointer (c);

                for (int i = 0; i < frames; ++i)
                {
                    const auto x = samples[i];
                    samples[i] = std::isfinite (x) ? juce::jlimit (-maxDecodedSampleMagnitude, maxDecodedSampleMagnitude, x) : 0.0f;
                }
            }
        }

        bool startsWith (const std::uint8_t* bytes, const char* magic) noexcept
        {
            return std::memcmp (bytes, magic, 4) == 0;
        }

        // The extension of the format the stream's first bytes name, whatever the file is called: a
        // container's own mark, FLAC behind an ID3v2 tag (the FLAC decoder passes over it), and MP3
        // for anything else, as its reader takes only frames that chain. ".mid" for a MIDI file.
        juce::String contentExtension (juce::InputStream& stream)
        {
            std::uint8_t head[10] {};

            if (! stream.setPosition (0) || stream.read (head, sizeof (head)) < 4)
                return ".mp3";

            static constexpr std::pair<const char*, const char*> marks[] = { { "RIFF", ".wav" }, { "RIFX", ".wav" }, { "RF64", ".wav" }, { "FORM", ".aiff" },
                                                                               { "fLaC", ".flac" }, { "OggS", ".ogg" }, { "MThd", ".mid" } };

            for (const auto& [mark, extension] : marks)
                if (startsWith (head, mark))
                    return extension;

            std::uint8_t afterTag[4] {};

            if (const auto tag = id3v2TagBytes (head); tag > 0 && stream.setPosition (tag) && stream.read (afterTag, 4) == 4 && startsWith (afterTag, "fLaC"))
                return ".flac";

            return ".mp3";
        }

        // Opens a reader of the stream by the format its bytes name. The stream goes to the reader,
        // or is deleted.
        OpenedAudioFile openStream (std::unique_ptr<EndWatchingInputStream> stream, juce::int64 size, juce::AudioFormatManager& formats)
        {
            const auto extension = contentExtension (*stream);

            if (const auto failure = platform::readFailureOf (*stream); failure.isNotEmpty())
                return unsupported (readFailureProblem (failure));

            if (extension == ".mid")
                return unsupported ("It is a MIDI file, which holds notes, not audio.");

            auto* format = formats.findFormatForFileExtension (extension);

            if (format == nullptr || ! stream->setPosition (0))
                return unsupported (noReaderProblem);

            juce::String problem;
            auto reader = createReader (*format, stream.get(), false, problem);

            if (reader != nullptr)
                stream.release(); // the reader's now
            else if (const auto failure = platform::readFailureOf (*stream); failure.isNotEmpty())
                problem = readFailureProblem (failure);
            else if (problem.isEmpty())
                problem = "It starts as a " + format->getFormatName() + ", but not one a reader here reads.";

            return checked (std::move (reader), size, problem);
        }
    } // namespace

    bool isUncompressedAudio (const juce::AudioFormatReader& reader)
    {
        // An Ogg Vorbis stream inside a WAV file is read by the Ogg Vorbis reader, under its own name.
        const auto name = reader.getFormatName();
        return name.containsIgnoreCase ("wav") || name.containsIgnoreCase ("aiff");
    }

    bool isReadableLayout (unsigned int channels, double sampleRate) noexcept
    {
        return channels >= 1 && channels <= maxFileChannels && sampleRate >= minFileSampleRate && sampleRate <= maxFileSampleRate;
    }

    void registerAudioFileFormats (juce::AudioFormatManager& formats)
    {
        // Named one by one rather than the framework's basic set, which would bring its own MP3 decoder.
        formats.registerFormat (new CheckedWavAudioFormat(), true);
        formats.registerFormat (new CheckedAiffAudioFormat(), false);
        formats.registerFormat (new LibFlacAudioFormat(), false);
        formats.registerFormat (new VorbisAudioFormat(), false);
        formats.registerFormat (new Mpg123AudioFormat(), false);
    }

    OpenedAudioFile openAudioFile (const juce::File& file, juce::AudioFormatManager& formats)
    {
        OpenedAudioFile opened;

        if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        {
            opened.problem = "It does not exist.";
            return opened;
        }

        try
        {
            auto regular = platform::openRegularFile (file, std::numeric_limits<juce::int64>::max());

            if (regular.status == platform::RegularFileStatus::notRegular)
            {
                opened.status = AudioOpenStatus::notRegular;
                opened.problem = "It is not a regular file.";
                return opened;
            }

            if (regular.status != platform::RegularFileStatus::ok)
                return unsupported ("It cannot be opened for reading.");

            return openStream (std::make_unique<EndWatchingInputStream> (std::move (regular.stream)), regular.size, formats);
        }
        catch (const std::bad_alloc&)
        {
            return unsupported (noMemoryProblem);
        }
        catch (...)
        {
            return unsupported (failedProblem);
        }
    }

    OpenedAudioFile openAudioData (const void* data, size_t size, juce::AudioFormatManager& formats)
    {
        try
        {
            return openStream (std::make_unique<EndWatchingInputStream> (std::make_unique<juce::MemoryInputStream> (data, size, false)), (juce::int64) size, formats);
        }
        catch (const std::bad_alloc&)
        {
            return unsupported (noMemoryProblem);
        }
        catch (...)
        {
            return unsupported (failedProblem);
        }
    }

    namespace
    {
        // What the header claims, but no more than the file's bytes hold: exactly for uncompressed
        // formats, by a generous bound for compressed ones.
        juce::int64 framesInBytes (const juce::AudioFormatReader& reader, juce::int64 fileBytes)
        {
            const auto bytes = std::max<juce::int64> (0, fileBytes);

            if (isUncompressedAudio (reader))
            {
                const auto bytesPerFrame = std::max<juce::int64> (1, (juce::int64) reader.numChannels * std::max (1, (int) reader.bitsPerSample / 8));
                return std::min (reader.lengthInSamples, bytes / bytesPerFrame);
            }

            if (bytes < std::numeric_limits<juce::int64>::max() / maxCompressedFramesPerByte)
                return std::min (reader.lengthInSamples, bytes * maxCompressedFramesPerByte);

            return reader.lengthInSamples;
        }
    } // namespace

    juce::int64 readableFrames (const juce::AudioFormatReader& reader, juce::int64 fileBytes, double maxSeconds)
    {
        auto frames = framesInBytes (reader, fileBytes);
        const auto framesInTime = reader.sampleRate * maxSeconds; // any limit, infinity included

        if (framesInTime < (double) frames)
            frames = (juce::int64) framesInTime;

        return juce::jlimit<juce::int64> (0, std::numeric_limits<int>::max(), frames);
    }

    std::optional<juce::int64> knownLength (const juce::AudioFormatReader& reader, juce::int64 fileBytes)
    {
        if (const auto* bounded = dynamic_cast<const BoundedLengthReader*> (&reader); bounded != nullptr && ! bounded->knowsLength())
            return std::nullopt;

        return std::max<juce::int64> (0, framesInBytes (reader, fileBytes));
    }

    bool holdsFrameAt (juce::AudioFormatReader& reader, juce::int64 fileBytes, juce::int64 frame)
    {
        if (frame < 0 || frame >= framesInBytes (reader, fileBytes))
            return false;

        if (isUncompressedAudio (reader))
            return true;

        // A decoder that finds no frame there lowers its length to where its stream ended.
        juce::AudioBuffer<float> probe (1, 1);
        return reader.read (&probe, 0, 1, frame, true, false) && frame < reader.lengthInSamples;
    }

    juce::String fileReadProblem (const juce::AudioFormatReader& reader)
    {
        // A reader that keeps its stream to itself reports for it.
        const auto* reporting = dynamic_cast<const platform::ReadFailureReporting*> (&reader);
        const auto failure = reporting != nullptr ? reporting->getReadFailure()
                             : reader.input != nullptr ? platform::readFailureOf (*reader.input)
                                                       : juce::String();
        return failure.isNotEmpty() ? readFailureProblem (failure) : juce::String();
    }

    namespace
    {
        // A reader pads what a failed read of its file left out with silence: only the file's stream
        // tells that the frames are not the file's.
        bool readFrames (juce::AudioFormatReader& reader, juce::AudioBuffer<float>& into, juce::int64 firstFrame, int frames)
        {
            return reader.read (&into, 0, frames, firstFrame, true, into.getNumChannels() > 1) && fileReadProblem (reader).isEmpty();
        }

        // The frames of an uncompressed file are there: its size bounded `frames` exactly.
        bool decodeWhole (juce::AudioFormatReader& reader, int channels, int frames, juce::AudioBuffer<float>& out)
        {
            // Cleared first: a reader that leaves samples unwritten leaves silence, not old memory.
            out.setSize (channels, frames);
            out.clear();
            return readFrames (reader, out, 0, frames);
        }

        // Decodes up to `frames` frames of the first `channels` channels from the start, one block at a
        // time, made finite and bounded, and hands each block to `take` with the frames it holds. A
        // compressed file's header may claim far more than its data decodes to, and the framework's
        // readers pad what is missing with silence: its reads go on until the decoder has run dry (or
        // the reader has found its end earlier than it said), so a small file costs little whatever
        // its header claims.
        template <typename Take>
        bool decodeInBlocks (juce::AudioFormatReader& reader, int channels, juce::int64 frames, Take&& take)
        {
            auto* watch = dynamic_cast<EndWatchingInputStream*> (reader.input);
            const auto compressed = ! isUncompressedAudio (reader);

            if (watch != nullptr)
                watch->forgetEnd();

            juce::AudioBuffer<float> block (channels, readBlockFrames);

            for (juce::int64 done = 0; done < frames;)
            {
                const auto count = (int) std::min<juce::int64> (readBlockFrames, frames - done);

                // A reader that leaves frames unwritten leaves silence, not the last block's samples.
                block.clear();

                if (! readFrames (reader, block, done, count))
                    return false;

                makeSamplesFinite (block, count);
                const auto held = compressed ? (int) juce::jlimit<juce::int64> (0, count, reader.lengthInSamples - done) : count;
                take (block, held);
                done += count;

                if (compressed && ((watch != nullptr && watch->hasRunDry()) || reader.lengthInSamples <= done))
                    break;
            }

            return true;
        }

        // The claimed frames are reserved, not written: what a file holds is what it costs.
        bool decodeUntilTheEnd (juce::AudioFormatReader& reader, int channels, int frames, juce::AudioBuffer<float>& out)
        {
            out.setSize (channels, (int) std::min<juce::int64> (frames, std::max<juce::int64> (0, reader.lengthInSamples)));
            auto framesRead = 0;

            const auto decoded = decodeInBlocks (reader, channels, out.getNumSamples(), [&] (const juce::AudioBuffer<float>& block, int count)
                                                 {
                                                     for (int c = 0; c < channels; ++c)
                                                         out.copyFrom (c, framesRead, block, c, 0, count);

                                                     framesRead += count; });

            out.setSize (channels, framesRead, true, false, true);
            return decoded;
        }
    } // namespace

    void mixDownToMono (const juce::AudioBuffer<float>& audio, int frames, bool mixFirstTwo, float* mono) noexcept
    {
        const auto* left = audio.getReadPointer (0);

        if (audio.getNumChannels() < 2 || ! mixFirstTwo)
        {
            std::copy (left, left + frames, mono);
            return;
        }

        const auto* right = audio.getReadPointer (1);

        // Halving each side first gives the same mean and cannot overflow at the ends of the float range.
        for (int i = 0; i < frames; ++i)
            mono[i] = left[i] * 0.5f + right[i] * 0.5f;
    }

    bool decodeMonoBlocks (juce::AudioFormatReader& reader, juce::int64 frames, bool mixFirstTwo, const std::function<void (const float*, int)>& take)
    {
        if (frames <= 0 || frames > std::numeric_limits<int>::max())
            return false;

        const auto channels = mixFirstTwo && reader.numChannels >= 2 ? 2 : 1;
        std::vector<float> mono ((size_t) readBlockFrames);

        try
        {
            return decodeInBlocks (reader, channels, frames, [&] (const juce::AudioBuffer<float>& block, int count)
                                   {
                                       mixDownToMono (block, count, mixFirstTwo, mono.data());
                                       take (mono.data(), count); });
        }
        catch (const std::bad_alloc&)
        {
            throw;
        }
        catch (...)
        {
            return false;
        }
    }

    bool decodeMonoFrames (juce::AudioFormatReader& reader, juce::int64 frames, bool mixFirstTwo, std::vector<float>& out, size_t spareFrames)
    {
        out.clear();

        try
        {
            // Room for what the header claims is reserved, not written: a claim of more than the file
            // holds costs address space only until the end, when the vector is fitted to what it holds.
            out.reserve ((size_t) juce::jlimit<juce::int64> (0, frames, reader.lengthInSamples) + spareFrames);

            if (! decodeMonoBlocks (reader, frames, mixFirstTwo, [&out] (const float* mono, int count)
                                    { out.insert (out.end(), mono, mono + count); }))
            {
                out = {};
                return false;
            }

            if (out.capacity() > out.size() + spareFrames + (size_t) readBlockFrames)
            {
                std::vector<float> fitted;
                fitted.reserve (out.size() + spareFrames);
                fitted.assign (out.begin(), out.end());
                out = std::move (fitted);
            }

            return true;
        }
        catch (const std::bad_alloc&)
        {
            out = {};
            throw;
        }
        catch (...)
        {
            out = {};
            return false;
        }
    }

    bool decodeAudioFrames (juce::AudioFormatReader& reader, int channels, juce::int64 frames, juce::AudioBuffer<float>& out)
    {
        out.setSize (0, 0);

        if (channels < 1 || frames <= 0 || frames > std::numeric_limits<int>::max())
            return false;

        try
        {
            const auto decoded = isUncompressedAudio (reader) ? decodeWhole (reader, channels, (int) frames, out)
                                                              : decodeUntilTheEnd (reader, channels, (int) frames, out);

            if (! decoded)
            {
                out.setSize (0, 0);
                return false;
            }
        }
        catch (...)
        {
            out.setSize (0, 0);
            return false;
        }

        makeSamplesFinite (out, out.getNumSamples());
        return true;
    }
} // namespace dsg
