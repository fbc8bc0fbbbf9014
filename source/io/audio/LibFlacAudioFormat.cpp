#include "io/audio/LibFlacAudioFormat.h"

#include "io/audio/AudioFileReading.h"

#include <FLAC/stream_decoder.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <optional>
#include <vector>

namespace dsg
{
    namespace
    {
        // Frame positions beyond this are taken as this: far past anything read, and sums stay in range.
        constexpr FLAC__uint64 farthestFrame = (FLAC__uint64) 1 << 48;

        // A gap before a frame is filled with no more silence than this, as `flac -F` fills it: a frame
        // number damaged into a huge one cannot make a small file hours long.
        constexpr juce::int64 maxGapSeconds = 5, maxGapFrames = 50;

        class LibFlacReader final : public juce::AudioFormatReader, public BoundedLengthReader
        {
        public:
            explicit LibFlacReader (juce::InputStream* source)
                : juce::AudioFormatReader (source, "FLAC file")
            {
                decoder = FLAC__stream_decoder_new();

                if (decoder == nullptr)
                    return;

                // Checksums of the whole stream are not checked (a damaged frame is handled as it comes),
                // and of the metadata only the stream information is reported (the default).
                FLAC__stream_decoder_set_md5_checking (decoder, false);

                if (FLAC__stream_decoder_init_stream (decoder, readCallback, seekCallback, tellCallback, lengthCallback, eofCallback, writeCallback, metadataCallback, errorCallback, this)
                        != FLAC__STREAM_DECODER_INIT_STATUS_OK
                    || ! FLAC__stream_decoder_process_until_end_of_metadata (decoder) || ! info.has_value())
                    return;

                sampleRate = (double) info->sample_rate;
                numChannels = info->channels;
                bitsPerSample = info->bits_per_sample;
                usesFloatingPointData = true;

                // Without a length in the stream information the frames are read until they run out; no
                // more can come than the stream's bytes can hold.
                const auto bytes = std::max<juce::int64> (0, input->getTotalLength());
                lengthInSamples = info->total_samples > 0 ? (juce::int64) std::min (info->total_samples, farthestFrame)
                                                          : std::min<juce::int64> ((juce::int64) farthestFrame, bytes * maxCompressedFramesPerByte);
            }

            ~LibFlacReader() override
            {
                if (decoder != nullptr)
                    FLAC__stream_decoder_delete (decoder);
            }

            bool isOpen() const noexcept { return info.has_value() && lengthInSamples > 0; }

            bool knowsLength() const noexcept override { return ranOut || (info.has_value() && info->total_samples > 0); }

            const juce::String problem { "Its FLAC stream information is missing or cannot be read." }; // when not open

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

                while (numSamples > 0)
                {
                    if (! fillAhead())
                    {
                        // No frame follows: the stream ends here, whatever its information said.
                        lengthInSamples = std::min (lengthInSamples, position);
                        ranOut = true;
                        writeSilence (destSamples, numDestChannels, startOffsetInDestBuffer, numSamples);
                        break;
                    }

                    const auto count = (int) std::min<juce::int64> (numSamples, aheadInRun());
                    const auto& run = runs.front();

                    for (int c = 0; c < numDestChannels; ++c)
                    {
                        if (destSamples[c] == nullptr)
                            continue;

                        auto* dest = reinterpret_cast<float*> (destSamples[c]) + startOffsetInDestBuffer;

                        if (run.silence > 0 || c >= (int) numChannels)
                            std::fill (dest, dest + count, 0.0f);
                        else
                            std::copy_n (run.samples.data() + (size_t) c * (size_t) run.length + (size_t) run.read, count, dest);
                    }

                    skip (count);
                    startOffsetInDestBuffer += count;
                    numSamples -= count;
                }

                return true;
            }

        private:
            FLAC__StreamDecoder* decoder = nullptr;
            std::optional<FLAC__StreamMetadata_StreamInfo> info;

            // The samples between `position` and `decodedEnd`, in runs of a decoded frame each (the
            // decoder may hand over more than one frame at a time): first the silence where frames
            // before it are missing, then its samples.
            struct Run
            {
                juce::int64 silence = 0;
                int length = 0, read = 0;
                std::vector<float> samples; // numChannels rows of `length`
            };

            juce::int64 position = 0;
            juce::int64 decodedEnd = 0;
            bool ranOut = false; // no frame followed the last: the length is what the stream held
            std::deque<Run> runs;
            std::optional<FLAC__FrameHeader> previousHeader; // of the frame decoded last

            // Samples ahead in the first run, its silence or its frame.
            juce::int64 aheadInRun() const noexcept
            {
                if (runs.empty())
                    return 0;

                const auto& run = runs.front();
                return run.silence > 0 ? run.silence : (juce::int64) (run.length - run.read);
            }

            void skip (juce::int64 count)
            {
                auto& run = runs.front();

                if (run.silence > 0)
                    run.silence -= count;
                else
                    run.read += (int) count;

                position += count;

                if (run.silence == 0 && run.read == run.length)
                    runs.pop_front();
            }

            // True when samples are ahead; decodes until a frame arrives or the stream ends.
            bool fillAhead()
            {
                while (runs.empty())
                {
                    const auto state = FLAC__stream_decoder_get_state (decoder);

                    if (state == FLAC__STREAM_DECODER_END_OF_STREAM || state > FLAC__STREAM_DECODER_END_OF_STREAM
                        || ! FLAC__stream_decoder_process_single (decoder))
                        return false;
                }

                return true;
            }

            // Reads resume from the start of the stream when they go back: the decoders here read each
            // file once, from its start.
            bool moveTo (juce::int64 target)
            {
                if (target < position)
                {
                    if (! FLAC__stream_decoder_reset (decoder))
                        return false;

                    position = decodedEnd = 0;
                    previousHeader.reset();
                    runs.clear();
                }

                while (position < target && fillAhead())
                    skip (std::min (target - position, aheadInRun()));

                return true;
            }

            // A frame goes where its header says it starts. Frames found further on than the samples so
            // far leave silence for those missing between, up to 5 seconds or 50 frames; one that
            // starts earlier (a second stream joined to the first) follows what was read, so nothing
            // is dropped. The decoder fills a gap after a frame of the same format itself, under the
            // same bound; the gaps it leaves (before the first frame, after a change of format) are
            // filled here.
            FLAC__StreamDecoderWriteStatus takeFrame (const FLAC__Frame& decoded, const FLAC__int32* const* samples)
            {
                const auto& header = decoded.header;
                const auto start = (juce::int64) std::min (header.number.sample_number, farthestFrame);
                const auto length = (int) header.blocksize;
                const auto filledByDecoder = previousHeader.has_value() && previousHeader->sample_rate == header.sample_rate && previousHeader->channels == header.channels
                                             && previousHeader->bits_per_sample == header.bits_per_sample && previousHeader->blocksize >= 16;
                const auto gapBound = std::min (maxGapSeconds * (juce::int64) header.sample_rate,
                                                maxGapFrames * (juce::int64) (previousHeader.has_value() ? previousHeader->blocksize : header.blocksize));
                previousHeader = header;

                Run run;
                run.silence = filledByDecoder ? 0 : juce::jlimit<juce::int64> (0, gapBound, start - decodedEnd);
                run.length = length;
                run.samples.resize ((size_t) length * numChannels);
                decodedEnd += run.silence + length;

                // Full scale of the frame's sample size is 1.
                const auto scale = std::ldexp (1.0f, 1 - (int) std::clamp (header.bits_per_sample, 1u, 32u));

                for (unsigned int c = 0; c < numChannels && c < header.channels; ++c)
                {
                    auto* row = run.samples.data() + (size_t) c * (size_t) length;

                    for (int i = 0; i < length; ++i)
                        row[i] = (float) samples[c][i] * scale;
                }

                if (run.silence > 0 || run.length > 0)
                    runs.push_back (std::move (run));

                return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
            }

            static LibFlacReader& self (void* client) noexcept { return *static_cast<LibFlacReader*> (client); }

            static FLAC__StreamDecoderReadStatus readCallback (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* client)
            {
                const auto got = self (client).input->read (buffer, (int) std::min<size_t> (*bytes, (size_t) std::numeric_limits<int>::max()));
                *bytes = (size_t) std::max (got, 0);
                return got > 0 ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
            }

            static FLAC__StreamDecoderSeekStatus seekCallback (const FLAC__StreamDecoder*, FLAC__uint64 offset, void* client)
            {
                const auto ok = offset <= (FLAC__uint64) std::numeric_limits<juce::int64>::max() && self (client).input->setPosition ((juce::int64) offset);
                return ok ? FLAC__STREAM_DECODER_SEEK_STATUS_OK : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
            }

            static FLAC__StreamDecoderTellStatus tellCallback (const FLAC__StreamDecoder*, FLAC__uint64* offset, void* client)
            {
                *offset = (FLAC__uint64) std::max<juce::int64> (0, self (client).input->getPosition());
                return FLAC__STREAM_DECODER_TELL_STATUS_OK;
            }

            static FLAC__StreamDecoderLengthStatus lengthCallback (const FLAC__StreamDecoder*, FLAC__uint64* length, void* client)
            {
                *length = (FLAC__uint64) std::max<juce::int64> (0, self (client).input->getTotalLength());
                return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
            }

            static FLAC__bool eofCallback (const FLAC__StreamDecoder*, void* client)
            {
                return self (client).input->isExhausted();
            }

            static FLAC__StreamDecoderWriteStatus writeCallback (const FLAC__StreamDecoder*, const FLAC__Frame* decoded, const FLAC__int32* const buffer[], void* client)
            {
                return self (client).takeFrame (*decoded, buffer);
            }

            // The first stream information counts; a rewind reads it again.
            static void metadataCallback (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* client)
            {
                auto& reader = self (client);

                if (metadata->type == FLAC__METADATA_TYPE_STREAMINFO && ! reader.info.has_value() && isUsable (metadata->data.stream_info))
                    reader.info = metadata->data.stream_info;
            }

            // A lost frame or a failed checksum: decoding goes on with the next frame found.
            static void errorCallback (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

            static bool isUsable (const FLAC__StreamMetadata_StreamInfo& streamInfo) noexcept
            {
                return streamInfo.sample_rate > 0 && streamInfo.channels >= 1 && streamInfo.channels <= FLAC__MAX_CHANNELS
                       && streamInfo.bits_per_sample >= FLAC__MIN_BITS_PER_SAMPLE && streamInfo.bits_per_sample <= FLAC__MAX_BITS_PER_SAMPLE;
            }

            JUCE_DECLARE_NON_COPYABLE (LibFlacReader)
        };
    } // namespace

    LibFlacAudioFormat::LibFlacAudioFormat()
        : DecoderAudioFormat ("FLAC file", ".flac")
    {
    }

    juce::AudioFormatReader* LibFlacAudioFormat::createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails)
    {
        juce::String problem;
        return createReaderExplaining (sourceStream, deleteStreamIfOpeningFails, problem);
    }

    juce::AudioFormatReader* LibFlacAudioFormat::createReaderExplaining (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails, juce::String& problem)
    {
        return openReader<LibFlacReader> (sourceStream, deleteStreamIfOpeningFails, problem);
    }
} // namespace dsg
