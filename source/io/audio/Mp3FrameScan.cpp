#include "io/audio/Mp3FrameScan.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace dsg
{
    namespace
    {
        // The scan reads the stream a window at a time; a chain check looks a few frames (12 KB at
        // most) ahead of where the search stands.
        constexpr int windowBytes = 64 * 1024;

        class ByteWindow
        {
        public:
            explicit ByteWindow (juce::InputStream& streamToUse)
                : total (std::max<juce::int64> (0, streamToUse.getTotalLength()))
                , stream (streamToUse)
                , buffer ((size_t) windowBytes)
            {
            }

            // The `count` bytes at `position`, or null when they do not all lie in the stream.
            const std::uint8_t* at (juce::int64 position, int count)
            {
                if (position < 0 || count > windowBytes || position > total - count)
                    return nullptr;

                if (position < start || position + count > start + filled)
                {
                    start = position;
                    filled = stream.setPosition (position) ? std::max (0, stream.read (buffer.data(), windowBytes)) : 0;
                }

                return position + count <= start + filled ? buffer.data() + (position - start) : nullptr;
            }

            const juce::int64 total;

        private:
            juce::InputStream& stream;
            std::vector<std::uint8_t> buffer;
            juce::int64 start = 0;
            int filled = 0;
        };

        struct FrameHeader
        {
            int version = 0, layer = 0, rateIndex = 0; // as the header codes them
            bool mono = false;
            int bytes = 0; // the whole frame, header included
        };

        // A frame header with a bit rate from the table (free format, whose length no header gives, is
        // not taken) and a defined version, layer and rate.
        std::optional<FrameHeader> parseHeader (const std::uint8_t* h) noexcept
        {
            if (h[0] != 0xff || (h[1] & 0xe0) != 0xe0)
                return std::nullopt;

            FrameHeader header;
            header.version = (h[1] >> 3) & 3; // 0: MPEG 2.5, 2: MPEG 2, 3: MPEG 1
            header.layer = (h[1] >> 1) & 3; // 1: layer III, 2: layer II, 3: layer I
            header.rateIndex = (h[2] >> 2) & 3;
            header.mono = (h[3] >> 6) == 3;
            const auto bitRateIndex = h[2] >> 4;
            const auto padding = (h[2] >> 1) & 1;

            if (header.version == 1 || header.layer == 0 || header.rateIndex == 3 || bitRateIndex == 0 || bitRateIndex == 15)
                return std::nullopt;

            static constexpr int kbps[5][15] = {
                { 0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448 }, // MPEG 1, layer I
                { 0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384 }, // MPEG 1, layer II
                { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 }, // MPEG 1, layer III
                { 0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256 }, // MPEG 2 and 2.5, layer I
                { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 } // MPEG 2 and 2.5, layers II and III
            };
            static constexpr int rates[3] = { 44100, 48000, 32000 }; // MPEG 1; halved for 2, quartered for 2.5

            const auto mpeg1 = header.version == 3;
            const auto layerNumber = 4 - header.layer;
            const auto table = mpeg1 ? layerNumber - 1 : (layerNumber == 1 ? 3 : 4);
            const auto bitRate = kbps[table][bitRateIndex] * 1000;
            const auto rate = rates[header.rateIndex] >> (mpeg1 ? 0 : (header.version == 2 ? 1 : 2));

            if (layerNumber == 1)
                header.bytes = (12 * bitRate / rate + padding) * 4;
            else
                header.bytes = (layerNumber == 3 && ! mpeg1 ? 72 : 144) * bitRate / rate + padding;

            return header;
        }

        bool agree (const FrameHeader& a, const FrameHeader& b) noexcept
        {
            return a.version == b.version && a.layer == b.layer && a.rateIndex == b.rateIndex && a.mono == b.mono;
        }

        // A tag where the frames may end: ID3v1 or APE at the end of a file, ID3v2 before a file
        // joined after it.
        bool isTagAt (ByteWindow& window, juce::int64 position)
        {
            if (const auto* bytes = window.at (position, 10); bytes != nullptr && id3v2TagBytes (bytes) > 0)
                return true;

            if (const auto* bytes = window.at (position, 8); bytes != nullptr && std::memcmp (bytes, "APETAGEX", 8) == 0)
                return true;

            const auto* bytes = window.at (position, 3);
            return bytes != nullptr && std::memcmp (bytes, "TAG", 3) == 0;
        }

        // True when the frame at `position` starts a chain: mp3ChainFrames agreeing frames back to
        // back, or fewer that end exactly at the end of the stream or at a tag.
        bool startsChain (ByteWindow& window, juce::int64 position, const FrameHeader& first)
        {
            auto next = position + first.bytes;

            for (int k = 1; k < mp3ChainFrames; ++k)
            {
                if (next == window.total || isTagAt (window, next))
                    return true;

                const auto* bytes = window.at (next, 4);
                const auto header = bytes != nullptr ? parseHeader (bytes) : std::nullopt;

                if (! header.has_value() || ! agree (first, *header))
                    return false;

                next += header->bytes;
            }

            return true;
        }
    } // namespace

    juce::int64 id3v2TagBytes (const std::uint8_t* bytes) noexcept
    {
        if (std::memcmp (bytes, "ID3", 3) != 0 || bytes[3] == 0xff || bytes[4] == 0xff)
            return 0;

        juce::int64 size = 0;

        for (int i = 6; i < 10; ++i)
        {
            if (bytes[i] >= 0x80)
                return 0;

            size = (size << 7) | bytes[i];
        }

        const auto footer = (bytes[5] & 0x10) != 0 ? 10 : 0;
        return 10 + size + footer;
    }

    std::vector<Mp3FrameRun> findMp3FrameRuns (juce::InputStream& stream)
    {
        std::vector<Mp3FrameRun> runs;
        ByteWindow window (stream);
        std::optional<FrameHeader> previous; // the frame just taken, while a run goes on
        juce::int64 position = 0, junk = 0;

        const auto take = [&] (const FrameHeader& header)
        {
            const auto bytes = std::min<juce::int64> (header.bytes, window.total - position); // a last frame may be cut short

            if (! runs.empty() && runs.back().start + runs.back().bytes == position)
                runs.back().bytes += bytes;
            else
                runs.push_back ({ position, bytes });

            position += bytes;
            junk = 0;
            previous = header;
        };

        while (junk <= maxMp3JunkBytes)
        {
            const auto* bytes = window.at (position, 4);

            if (bytes == nullptr)
                break;

            const auto header = parseHeader (bytes);

            // Within a run, each agreeing header is the next frame.
            if (header.has_value() && previous.has_value() && agree (*previous, *header))
            {
                take (*header);
                continue;
            }

            previous.reset();

            if (const auto* tag = window.at (position, 10); tag != nullptr && id3v2TagBytes (tag) > 0)
            {
                position += id3v2TagBytes (tag);
                continue;
            }

            if (header.has_value() && startsChain (window, position, *header))
            {
                take (*header);
                continue;
            }

            ++position;
            ++junk;
        }

        return runs;
    }
} // namespace dsg
