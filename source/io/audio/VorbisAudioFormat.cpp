#include "io/audio/VorbisAudioFormat.h"

#include "io/audio/AudioFileReading.h"
#include "platform/RegularFile.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

namespace dsg
{
    namespace
    {
        // Frames asked of the decoder per call: with the largest rate ratio a link can have (8 to 384 kHz),
        // one call yields at most 48 times as many frames at the file's rate.
        constexpr int decodeCallFrames = 1024;

        // Output channel `channel` of a file with more channels than the link: a mono link on all of
        // them, a wider link's channels where it has them, silence beyond (-1).
        int linkChannelFor (int channel, int linkChannels) noexcept
        {
            if (linkChannels == 1)
                return 0;

            return channel < linkChannels ? channel : -1;
        }

        // Converts one link up to the file's rate by cubic (Catmull-Rom) interpolation between its frames.
        // Output frame k lies at input position k x step (step = link rate / file rate, below 1), so a
        // link of n frames yields ceil (n / step) frames, and the link's frames stand where they did.
        class LinkResampler
        {
        public:
            void start (int linkChannels, double stepToUse)
            {
                step = stepToUse;
                pending.assign ((size_t) linkChannels, {});
                firstPending = 0;
                received = 0;
                produced = 0;
            }

            void push (float* const* frames, int count)
            {
                for (size_t c = 0; c < pending.size(); ++c)
                    pending[c].insert (pending[c].end(), frames[c], frames[c] + count);

                received += count;
            }

            // Appends every output frame whose neighbours have arrived; all the rest once the link ended.
            void pull (std::vector<std::vector<float>>& out, bool linkEnded)
            {
                const auto linkChannels = (int) pending.size();

                for (;; ++produced)
                {
                    const auto position = (double) produced * step;
                    const auto i = (juce::int64) position;

                    if (linkEnded ? position >= (double) received : i + 2 >= received)
                        break;

                    const auto t = (float) (position - (double) i);

                    for (size_t c = 0; c < out.size(); ++c)
                    {
                        const auto source = linkChannelFor ((int) c, linkChannels);
                        out[c].push_back (source < 0 ? 0.0f : interpolate ((size_t) source, i, t));
                    }
                }

                // Frames before the one left of the next position are no longer needed.
                const auto keepFrom = std::max<juce::int64> (0, (juce::int64) ((double) produced * step) - 1);

                if (keepFrom - firstPending > (juce::int64) decodeCallFrames)
                {
                    for (auto& channel : pending)
                        channel.erase (channel.begin(), channel.begin() + (std::ptrdiff_t) (keepFrom - firstPending));

                    firstPending = keepFrom;
                }
            }

        private:
            float frameAt (size_t channel, juce::int64 frame) const noexcept
            {
                const auto clamped = juce::jlimit<juce::int64> (0, received - 1, frame);
                return pending[channel][(size_t) (clamped - firstPending)];
            }

            float interpolate (size_t channel, juce::int64 i, float t) const noexcept
            {
                const auto x0 = frameAt (channel, i - 1), x1 = frameAt (channel, i), x2 = frameAt (channel, i + 1), x3 = frameAt (channel, i + 2);
                return x1 + 0.5f * t * (x2 - x0 + t * (2.0f * x0 - 5.0f * x1 + 4.0f * x2 - x3 + t * (3.0f * (x1 - x2) + x3 - x0)));
            }

            double step = 1.0;
            std::vector<std::vector<float>> pending; // the link's frames from firstPending on
            juce::int64 firstPending = 0, received = 0, produced = 0;
        };

        size_t readCallback (void* dest, size_t size, size_t count, void* source)
        {
            const auto bytes = size * count;

            if (size == 0 || bytes > (size_t) std::numeric_limits<int>::max())
                return 0;

            const auto got = static_cast<juce::InputStream*> (source)->read (dest, (int) bytes);
            return got > 0 ? (size_t) got / size : 0;
        }

        int seekCallback (void* source, ogg_int64_t offset, int whence)
        {
            auto& stream = *static_cast<juce::InputStream*> (source);
            const auto target = seekTarget (stream, offset, whence);

            return target.has_value() && *target <= stream.getTotalLength() && stream.setPosition (*target) ? 0 : -1;
        }

        long tellCallback (void* source)
        {
            return (long) static_cast<juce::InputStream*> (source)->getPosition();
        }

        class VorbisReader final : public juce::AudioFormatReader,
                                   public platform::ReadFailureReporting
        {
        public:
            // The reader reads the stream through the decoder alone, which keeps its own idea of where the
            // stream stands: it holds the stream itself and leaves `input` null, so nothing else moves it.
            // A read of it that failed is reported as the stream reports it.
            explicit VorbisReader (juce::InputStream* sourceToUse)
                : juce::AudioFormatReader (nullptr, "Ogg-Vorbis file")
                , source (sourceToUse)
            {
                const ov_callbacks callbacks { readCallback, seekCallback, nullptr, tellCallback };

                if (ov_open_callbacks (source.get(), &file, nullptr, 0, callbacks) != 0)
                {
                    problem = "It is not an Ogg Vorbis stream.";
                    return;
                }

                opened = true;
                problem = describeLinks();

                if (problem.isNotEmpty())
                    return;

                usesFloatingPointData = true;
                bitsPerSample = 32;
                ready.assign (numChannels, {});

                // Opening a chained file reads every link's headers and may leave the decoder in the
                // last link: decoding starts from the first byte.
                restart();
            }

            ~VorbisReader() override
            {
                if (opened)
                    ov_clear (&file);
            }

            // Hands the stream back to whoever gave it, when the reader is not kept.
            juce::InputStream* releaseSource() noexcept { return source.release(); }

            juce::String getReadFailure() const override { return source != nullptr ? platform::readFailureOf (*source) : juce::String(); }

            juce::String problem; // empty once open

            bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer, juce::int64 startSampleInFile, int numSamples) override
            {
                if (startSampleInFile < nextFrame)
                    restart();

                // Frames before the start are decoded and dropped.
                while (nextFrame < startSampleInFile && fillReady())
                    consume (std::min (readyFrames(), startSampleInFile - nextFrame));

                auto done = 0;

                while (done < numSamples && fillReady())
                {
                    const auto count = (int) std::min<juce::int64> (readyFrames(), numSamples - done);

                    for (int c = 0; c < numDestChannels; ++c)
                        if (auto* dest = reinterpret_cast<float*> (destChannels[c]))
                            std::copy_n (ready[(size_t) c].data() + readIndex, count, dest + startOffsetInDestBuffer + done);

                    consume (count);
                    done += count;
                }

                for (int c = 0; c < numDestChannels; ++c)
                    if (auto* dest = reinterpret_cast<float*> (destChannels[c]))
                        std::fill (dest + startOffsetInDestBuffer + done, dest + startOffsetInDestBuffer + numSamples, 0.0f);

                // The audio has ended: the file is as long as what it held.
                if (ended && readyFrames() == 0)
                    lengthInSamples = nextFrame;

                return true;
            }

        private:
            struct Link
            {
                int channels = 0;
                double rate = 0.0;
            };

            // Checks every link and sets the file's rate, channels and length from them; a sentence on
            // the first link that cannot be read, or empty.
            juce::String describeLinks()
            {
                const auto count = ov_streams (&file);

                for (long i = 0; i < count; ++i)
                {
                    const auto* info = ov_info (&file, (int) i);

                    if (info == nullptr)
                        return "Link " + juce::String (i + 1) + " of its Ogg Vorbis stream cannot be read.";

                    const Link link { info->channels, (double) info->rate };

                    if (! isReadableLayout ((unsigned int) std::max (0, link.channels), link.rate))
                        return "Link " + juce::String (i + 1) + " of its Ogg Vorbis stream has " + juce::String (link.channels) + " channels at "
                               + juce::String ((juce::int64) info->rate) + " Hz, " + readableLayoutText + ".";

                    links.push_back (link);
                    numChannels = std::max (numChannels, (unsigned int) link.channels);
                    sampleRate = std::max (sampleRate, link.rate);
                }

                if (links.empty())
                    return "It holds no Ogg Vorbis stream.";

                // The granule positions give each link's length; at the file's rate, summed without overflow.
                auto total = 0.0;

                for (size_t i = 0; i < links.size(); ++i)
                    total += std::ceil ((double) std::max<ogg_int64_t> (0, ov_pcm_total (&file, (int) i)) * sampleRate / links[i].rate);

                lengthInSamples = (juce::int64) std::min (total, (double) (std::numeric_limits<juce::int64>::max() / 2));
                return {};
            }

            juce::int64 readyFrames() const noexcept
            {
                return ready.empty() ? 0 : (juce::int64) (ready.front().size() - readIndex);
            }

            void consume (juce::int64 count)
            {
                readIndex += (size_t) count;
                nextFrame += count;

                if (readIndex == ready.front().size())
                {
                    for (auto& channel : ready)
                        channel.clear();

                    readIndex = 0;
                }
            }

            // Decodes until some frames are ready; false once the audio has ended and all were read.
            bool fillReady()
            {
                while (readyFrames() == 0 && ! ended)
                    decodeOnce();

                return readyFrames() > 0;
            }

            void decodeOnce()
            {
                float** pcm = nullptr;
                auto linkIndex = 0;
                const auto got = ov_read_float (&file, &pcm, decodeCallFrames, &linkIndex);

                // A hole (lost pages) is skipped; the decoder goes on after it.
                if (got == OV_HOLE)
                    return;

                if (got <= 0 || linkIndex < 0 || (size_t) linkIndex >= links.size())
                {
                    finishLink();
                    ended = true;
                    return;
                }

                if (linkIndex != currentLink)
                {
                    finishLink();
                    currentLink = linkIndex;
                    const auto& link = links[(size_t) linkIndex];
                    resampling = link.rate != sampleRate;

                    if (resampling)
                        resampler.start (link.channels, link.rate / sampleRate);
                }

                const auto& link = links[(size_t) currentLink];

                if (resampling)
                {
                    resampler.push (pcm, (int) got);
                    resampler.pull (ready, false);
                    return;
                }

                for (size_t c = 0; c < ready.size(); ++c)
                {
                    const auto linkChannel = linkChannelFor ((int) c, link.channels);

                    if (linkChannel < 0)
                        ready[c].insert (ready[c].end(), (size_t) got, 0.0f);
                    else
                        ready[c].insert (ready[c].end(), pcm[linkChannel], pcm[linkChannel] + got);
                }
            }

            void finishLink()
            {
                if (currentLink >= 0 && resampling)
                    resampler.pull (ready, true);

                currentLink = -1;
                resampling = false;
            }

            // Back to the first frame: the decoder starts again at the first byte, not at a granule position.
            void restart()
            {
                for (auto& channel : ready)
                    channel.clear();

                readIndex = 0;
                nextFrame = 0;
                currentLink = -1;
                resampling = false;
                ended = ov_raw_seek (&file, 0) != 0;
            }

            std::unique_ptr<juce::InputStream> source;
            OggVorbis_File file {};
            bool opened = false;
            std::vector<Link> links;

            std::vector<std::vector<float>> ready; // decoded frames at the file's rate, per channel
            size_t readIndex = 0; // the first of them not yet read
            juce::int64 nextFrame = 0; // the frame of the file that ready[readIndex] holds
            int currentLink = -1;
            bool resampling = false, ended = false;
            LinkResampler resampler;

            JUCE_DECLARE_NON_COPYABLE (VorbisReader)
        };
    } // namespace

    VorbisAudioFormat::VorbisAudioFormat()
        : DecoderAudioFormat ("Ogg-Vorbis file", ".ogg")
    {
    }

    juce::AudioFormatReader* VorbisAudioFormat::createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails)
    {
        juce::String problem;
        return createReaderExplaining (sourceStream, deleteStreamIfOpeningFails, problem);
    }

    juce::AudioFormatReader* VorbisAudioFormat::createReaderExplaining (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails, juce::String& problem)
    {
        if (sourceStream == nullptr)
            return nullptr;

        auto reader = std::make_unique<VorbisReader> (sourceStream);
        problem = reader->problem;

        if (problem.isEmpty())
            return reader.release();

        if (! deleteStreamIfOpeningFails)
            reader->releaseSource();

        return nullptr;
    }
} // namespace dsg
