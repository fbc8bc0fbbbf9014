#include "io/audio/Mp3FrameScan.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <iterator>
#include <optional>
#include <utility>

namespace dsg
{
    namespace
    {
        // The scan reads the stream a window at a time; a chain check looks a few frames (14 KB at
        // most) ahead of where the search stands.
        constexpr int windowBytes = 64 * 1024;

        // A free-format frame is as long as the distance from its header to the next header of its
        // stream: looked for from 5 bytes after it to the longest frame the decoder (libmpg123) takes.
        constexpr int minFreeFormatDistance = 5, maxFreeFormatFrameBytes = 3456 + 4;

        class ByteWindow
        {
        public:
            explicit ByteWindow (juce::InputStream& streamToUse)
                : total (std::max<juce::int64> (0, streamToUse.getTotalLength()))
                , stream (streamToUse)
                , buffer ((size_t) windowBytes)
            {
            }

            // The `count` bytes at `position`, or null when they do not all lie before `limit`.
            const std::uint8_t* at (juce::int64 position, int count)
            {
                if (position < 0 || count > windowBytes || position > limit - count)
                    return nullptr;

                if (position < start || position + count > start + filled)
                {
                    start = position;
                    filled = stream.setPosition (position) ? std::max (0, stream.read (buffer.data(), (int) std::min<juce::int64> (windowBytes, total - position))) : 0;
                }

                return position + count <= start + filled ? buffer.data() + (position - start) : nullptr;
            }

            const juce::int64 total;
            juce::int64 limit = total; // where reads end: the stream, or the audio in it

        private:
            juce::InputStream& stream;
            std::vector<std::uint8_t> buffer;
            juce::int64 start = 0;
            int filled = 0;
        };

        struct FrameHeader
        {
            int version = 0, layer = 0, rateIndex = 0, channelMode = 0, modeExtension = 0, emphasis = 0; // as the header codes them
            bool crc = false; // a CRC follows the header
            bool freeFormat = false; // no bit rate from the table: the length is found from the next header
            int padding = 0; // the bytes the padding bit adds
            int bytes = 0; // the whole frame, header included; for free format, once its stream's length is known
            int sideInfoBytes = 0; // layer III: the side information after the header and CRC
            int minFreeFormatBytes = 0; // the shortest free-format frame taken (see parseHeader)

            bool mono() const noexcept { return channelMode == 3; }
            bool mpeg1() const noexcept { return version == 3; }
        };

        // A frame header with a defined version, layer, rate and bit rate: from the table, or free
        // format, whose length the header does not give. Free format is taken in layer III only, where
        // encoders write it: quiet 16-bit PCM is full of free-format headers of layer I (0xffff, then a
        // small positive sample), and lengths found from such data would make frames of it. It holds
        // layer III headers too (a sample of -5 or -6, then one of about 250), so a free-format run
        // proves itself by its side information as well (see Walk::chainAt).
        std::optional<FrameHeader> parseHeader (const std::uint8_t* h) noexcept
        {
            if (h[0] != 0xff || (h[1] & 0xe0) != 0xe0)
                return std::nullopt;

            FrameHeader header;
            header.version = (h[1] >> 3) & 3; // 0: MPEG 2.5, 2: MPEG 2, 3: MPEG 1
            header.layer = (h[1] >> 1) & 3; // 1: layer III, 2: layer II, 3: layer I
            header.crc = (h[1] & 1) == 0;
            header.rateIndex = (h[2] >> 2) & 3;
            header.channelMode = h[3] >> 6; // 0: stereo, 1: joint stereo, 2: dual channel, 3: mono
            header.modeExtension = (h[3] >> 4) & 3;
            header.emphasis = h[3] & 3;
            const auto bitRateIndex = h[2] >> 4;
            const auto padding = (h[2] >> 1) & 1;

            if (header.version == 1 || header.layer == 0 || header.rateIndex == 3 || bitRateIndex == 15 || (bitRateIndex == 0 && header.layer != 1))
                return std::nullopt;

            static constexpr int kbps[5][15] = {
                { 0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448 }, // MPEG 1, layer I
                { 0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384 }, // MPEG 1, layer II
                { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 }, // MPEG 1, layer III
                { 0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256 }, // MPEG 2 and 2.5, layer I
                { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 } // MPEG 2 and 2.5, layers II and III
            };
            static constexpr int rates[3] = { 44100, 48000, 32000 }; // MPEG 1; halved for 2, quartered for 2.5

            const auto mpeg1 = header.mpeg1();
            const auto layerNumber = 4 - header.layer;
            const auto table = mpeg1 ? layerNumber - 1 : (layerNumber == 1 ? 3 : 4);
            const auto bitRate = kbps[table][bitRateIndex] * 1000;
            const auto rate = rates[header.rateIndex] >> (mpeg1 ? 0 : (header.version == 2 ? 1 : 2));

            // Bytes per bit of rate: 12 x 4 for layer I, 144 for layers II and III (72 for layer III
            // of MPEG 2 and 2.5, whose frames hold half the samples).
            const auto slot = layerNumber == 1 ? 4 : 1;
            const auto perBit = layerNumber == 1 ? 12 : (layerNumber == 3 && ! mpeg1 ? 72 : 144);
            header.padding = padding * slot;
            header.freeFormat = bitRateIndex == 0;

            if (layerNumber == 3)
                header.sideInfoBytes = mpeg1 ? (header.mono() ? 17 : 32) : (header.mono() ? 9 : 17);

            // A free-format frame holds at least its header, CRC and side information, and carries at
            // least the 8 kb/s of the lowest rate of the table, its length rounded down as the table's
            // own frames are, so that no stream holds more frames per byte than minMp3BytesPerSecond
            // allows for.
            if (header.freeFormat)
                header.minFreeFormatBytes = std::max (4 + (header.crc ? 2 : 0) + header.sideInfoBytes, perBit * 8000 / rate);
            else
                header.bytes = perBit * bitRate / rate * slot + header.padding;

            return header;
        }

        // Frames of one stream: the same version, layer, rate and channels, in free format or not. A
        // free-format stream keeps its channel mode too (stereo, joint stereo, dual channel or mono):
        // the decoder finds the length of its frames by the next header that agrees in all of these.
        bool agree (const FrameHeader& a, const FrameHeader& b) noexcept
        {
            return a.version == b.version && a.layer == b.layer && a.rateIndex == b.rateIndex && a.freeFormat == b.freeFormat
                   && (a.freeFormat ? a.channelMode == b.channelMode : a.mono() == b.mono());
        }

        // The stream a free-format layer III header may belong to, by its version, rate and channel
        // mode (what agree compares): 0 to freeFormatStreams - 1.
        constexpr int freeFormatStreams = 3 * 3 * 4;

        size_t freeFormatStream (const FrameHeader& header) noexcept
        {
            const auto version = header.version == 3 ? 2 : (header.version == 2 ? 1 : 0);
            return (size_t) ((version * 3 + header.rateIndex) * 4 + header.channelMode);
        }

        // Frames of one free-format stream that proves itself: as their encoder writes them, with or
        // without a CRC throughout (which the decoder does not compare).
        bool agreeInProof (const FrameHeader& a, const FrameHeader& b) noexcept
        {
            return agree (a, b) && (! a.freeFormat || a.crc == b.crc);
        }

        // What a layer III frame's side information says of its main data: where it begins, in bytes
        // before the frame's own (the bit reservoir), and the bits it takes.
        struct MainData
        {
            int begin = 0, bits = 0;
        };

        // The bits of scale factors a granule's channel starts its main data with (MPEG 1, or MPEG 2
        // and 2.5, whose right channel in intensity stereo is left out: 0).
        int scaleFactorBits (const FrameHeader& header, int granule, int channel, int shared, int compression, int blockType, bool mixed) noexcept
        {
            if (header.mpeg1())
            {
                static constexpr int lengths[2][16] = { { 0, 0, 0, 0, 3, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4 }, { 0, 1, 2, 3, 0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 2, 3 } };
                const auto first = lengths[0][compression], second = lengths[1][compression];

                if (blockType == 2)
                    return (mixed ? 17 : 18) * first + 18 * second;

                // The second granule leaves out the groups of bands it shares with the first.
                static constexpr int bands[4] = { 6, 5, 5, 5 };
                auto bits = 0;

                for (int group = 0; group < 4; ++group)
                    if (granule == 0 || ((shared >> (3 - group)) & 1) == 0)
                        bits += bands[group] * (group < 2 ? first : second);

                return bits;
            }

            if (channel == 1 && header.channelMode == 1 && (header.modeExtension & 1) != 0)
                return 0;

            // The lengths of the four groups' scale factors, and which table of bands they take.
            const auto table = compression < 400 ? 0 : (compression < 500 ? 1 : 2);
            const auto c = compression - (table == 0 ? 0 : (table == 1 ? 400 : 500));
            const int lengths[3][4] = {
                { (c >> 4) / 5, (c >> 4) % 5, (c & 15) >> 2, c & 3 },
                { (c >> 2) / 5, (c >> 2) % 5, c & 3, 0 },
                { c / 3, c % 3, 0, 0 }
            };

            static constexpr int bands[3][3][4] = { // [table][long, short, mixed blocks][group]
                { { 6, 5, 5, 5 }, { 9, 9, 9, 9 }, { 6, 9, 9, 9 } },
                { { 6, 5, 7, 3 }, { 9, 9, 12, 6 }, { 6, 9, 12, 6 } },
                { { 11, 10, 0, 0 }, { 18, 18, 0, 0 }, { 15, 18, 0, 0 } }
            };
            const auto blocks = blockType == 2 ? (mixed ? 2 : 1) : 0;
            auto bits = 0;

            for (int group = 0; group < 4; ++group)
                bits += lengths[table][group] * bands[table][blocks][group];

            return bits;
        }

        // The side information of the layer III frame at `frame` (its header, CRC and side information
        // readable), or none where it, or the header, holds what no encoder writes: the reserved
        // emphasis, a mode extension outside joint stereo, more than the 288 pairs of values a granule
        // has room for, a switched window of the normal block type (which the decoder refuses), the
        // Huffman tables that are not used (4 and 14), or fewer bits of main data than its scale
        // factors take.
        std::optional<MainData> readSideInfo (const std::uint8_t* frame, const FrameHeader& header) noexcept
        {
            if (header.emphasis == 2 || (header.channelMode != 1 && header.modeExtension != 0))
                return std::nullopt;

            const auto* bytes = frame + 4 + (header.crc ? 2 : 0);
            auto bit = 0;
            const auto read = [&] (int count)
            {
                auto value = 0;

                for (int i = 0; i < count; ++i, ++bit)
                    value = (value << 1) | ((bytes[bit >> 3] >> (7 - (bit & 7))) & 1);

                return value;
            };

            const auto mpeg1 = header.mpeg1();
            const auto channels = header.mono() ? 1 : 2;
            MainData data;
            data.begin = read (mpeg1 ? 9 : 8);
            bit += mpeg1 ? (channels == 1 ? 5 : 3) : channels; // private bits
            int shared[2] = {}; // the groups of scale factor bands the second granule takes from the first

            for (int channel = 0; mpeg1 && channel < channels; ++channel)
                shared[channel] = read (4);

            for (int granule = 0; granule < (mpeg1 ? 2 : 1); ++granule)
            {
                for (int channel = 0; channel < channels; ++channel)
                {
                    const auto mainBits = read (12);
                    const auto bigValues = read (9);
                    bit += 8; // global gain
                    const auto compression = read (mpeg1 ? 4 : 9);
                    auto blockType = 0, mixed = 0;
                    int tables[3] = {};

                    if (read (1) == 1) // a switched window: two tables, three sub-block gains
                    {
                        blockType = read (2);
                        mixed = read (1);
                        tables[0] = read (5);
                        tables[1] = read (5);
                        bit += 3 * 3;

                        if (blockType == 0)
                            return std::nullopt;
                    }
                    else // three tables, two region counts
                    {
                        for (auto& table : tables)
                            table = read (5);

                        bit += 4 + 3;
                    }

                    bit += mpeg1 ? 3 : 2; // pre-emphasis (MPEG 1), scale factor scale, count1 table

                    if (bigValues > 288 || std::any_of (std::begin (tables), std::end (tables), [] (int table)
                                                        { return table == 4 || table == 14; })
                        || mainBits < scaleFactorBits (header, granule, channel, shared[channel], compression, blockType, mixed == 1))
                        return std::nullopt;

                    data.bits += mainBits;
                }
            }

            return data;
        }

        bool isId (const std::uint8_t* bytes, const char* id) noexcept
        {
            return std::memcmp (bytes, id, std::strlen (id)) == 0;
        }

        // Zeros, and the line ends a copy in text mode adds: what one-shots are often saved with after
        // their frames.
        bool isPadding (const std::uint8_t* byte) noexcept
        {
            return byte != nullptr && (*byte == 0 || *byte == '\r' || *byte == '\n');
        }

        // An APE tag's header and footer: "APETAGEX", version, the bytes of its items and footer, the
        // item count and flags (little-endian), 8 bytes reserved.
        constexpr int apeTagMarkBytes = 32;
        constexpr std::uint32_t apeHasHeader = 1u << 31, apeIsHeader = 1u << 29;

        std::uint32_t apeSize (const std::uint8_t* mark) noexcept { return juce::ByteOrder::littleEndianInt (mark + 12); }
        std::uint32_t apeFlags (const std::uint8_t* mark) noexcept { return juce::ByteOrder::littleEndianInt (mark + 20); }

        // A Lyrics3v2 tag ends in its size (six digits, the end mark not counted) and "LYRICS200", and
        // begins with "LYRICSBEGIN".
        constexpr int lyrics3EndBytes = 15;
    } // namespace

    struct Mp3FrameScanner::Walk
    {
        explicit Walk (juce::InputStream& stream)
            : window (stream)
        {
            window.limit = findAudioEnd();
        }

        ByteWindow window;
        juce::int64 position = 0;
        juce::int64 junk = 0; // bytes of junk crossed since the last frame
        juce::int64 spent = 0; // junk crossed and tags passed over the whole stream (see maxMp3JunkBytes)
        std::optional<FrameHeader> previous; // the frame just taken, while a run goes on
        int freeFormatBytes = 0; // the length of the run's free-format frames, padding not counted
        int learntFreeFormatBytes = 0; // the same, as the decoder learnt it in its stream (0: not yet)

        // The free-format headers from where the last length was looked for up to `headersScanned`,
        // by stream (see freeFormatBytesAt).
        std::array<std::deque<juce::int64>, freeFormatStreams> freeFormatHeaders;
        juce::int64 headersScanned = 0;

        // The stretches of padding between the walk's position and `paddingScanned`, in order, each
        // from its first byte to the byte after it; the other bytes there are not padding. Chains end
        // at most a few frames ahead of the position, so each byte is looked at once, however many of
        // them end near it.
        std::deque<std::pair<juce::int64, juce::int64>> paddingRuns;
        juce::int64 paddingScanned = 0;

        // Where the audio ends: before the tags players look for at the end of a stream, in whatever
        // order they were added (each is looked for once).
        juce::int64 findAudioEnd()
        {
            auto end = window.total;
            auto id3v1 = false, ape = false, lyrics3 = false;

            for (auto found = true; found;)
            {
                found = false;

                if (const auto* tag = window.at (end - 128, 3); ! id3v1 && tag != nullptr && isId (tag, "TAG"))
                {
                    end -= 128;
                    id3v1 = found = true;
                }

                if (const auto* footer = window.at (end - apeTagMarkBytes, apeTagMarkBytes); ! ape && footer != nullptr && isId (footer, "APETAGEX") && (apeFlags (footer) & apeIsHeader) == 0)
                {
                    const auto bytes = (juce::int64) apeSize (footer) + ((apeFlags (footer) & apeHasHeader) != 0 ? apeTagMarkBytes : 0);

                    if (bytes >= apeTagMarkBytes && bytes <= end)
                    {
                        end -= bytes;
                        ape = found = true;
                    }
                }

                if (const auto* mark = window.at (end - lyrics3EndBytes, lyrics3EndBytes); ! lyrics3 && mark != nullptr && isId (mark + 6, "LYRICS200"))
                {
                    const auto digits = juce::String::fromUTF8 ((const char*) mark, 6);
                    const auto bytes = (juce::int64) digits.getLargeIntValue() + lyrics3EndBytes;
                    const auto* begin = window.at (end - bytes, 11);

                    if (digits.containsOnly ("0123456789") && begin != nullptr && isId (begin, "LYRICSBEGIN"))
                    {
                        end -= bytes;
                        lyrics3 = found = true;
                    }
                }
            }

            return end;
        }

        // A tag where the frames may end: ID3v1 or APE at the end of a file, ID3v2 before a file
        // joined after it, Lyrics3 before ID3v1.
        bool isTagAt (juce::int64 at)
        {
            if (const auto* bytes = window.at (at, 10); bytes != nullptr && id3v2TagBytes (bytes) > 0)
                return true;

            if (const auto* bytes = window.at (at, 11); bytes != nullptr && isId (bytes, "LYRICSBEGIN"))
                return true;

            if (const auto* bytes = window.at (at, 8); bytes != nullptr && isId (bytes, "APETAGEX"))
                return true;

            const auto* bytes = window.at (at, 3);
            return bytes != nullptr && isId (bytes, "TAG");
        }

        // The bytes of a tag at `at` that says its size, to be passed over: ID3v2, an APE tag from its
        // header (its items and footer with it) or an APE footer alone. 0 when none stands there.
        juce::int64 sizedTagBytesAt (juce::int64 at)
        {
            if (const auto* bytes = window.at (at, 10); bytes != nullptr && id3v2TagBytes (bytes) > 0)
                return id3v2TagBytes (bytes);

            if (const auto* mark = window.at (at, apeTagMarkBytes); mark != nullptr && isId (mark, "APETAGEX"))
                return apeTagMarkBytes + ((apeFlags (mark) & apeIsHeader) != 0 ? (juce::int64) apeSize (mark) : 0);

            return 0;
        }

        // Where the padding from `from` (ahead of the walk's position) ends: at the first byte that is
        // neither a zero nor a line end, at the end of the audio, or, once it runs on for more than
        // maxMp3JunkBytes, where the walk gives up crossing it.
        juce::int64 paddingEndFrom (juce::int64 from)
        {
            while (! paddingRuns.empty() && paddingRuns.front().second <= position)
                paddingRuns.pop_front();

            paddingScanned = std::max (paddingScanned, position);
            const auto reach = std::min (window.limit, from + maxMp3JunkBytes + 1);
            const auto runGoesOnFrom = [&]
            { return ! paddingRuns.empty() && paddingRuns.back().first <= from && paddingRuns.back().second == paddingScanned; };

            while (paddingScanned < reach && (paddingScanned <= from || runGoesOnFrom()))
            {
                if (isPadding (window.at (paddingScanned, 1)))
                {
                    if (! paddingRuns.empty() && paddingRuns.back().second == paddingScanned)
                        ++paddingRuns.back().second;
                    else
                        paddingRuns.emplace_back (paddingScanned, paddingScanned + 1);
                }

                ++paddingScanned;
            }

            const auto run = std::upper_bound (paddingRuns.begin(), paddingRuns.end(), std::pair { from, window.total + 1 });
            const auto inRun = run != paddingRuns.begin() && std::prev (run)->second > from;
            return inRun ? std::min (std::prev (run)->second, reach) : std::min (from, window.limit);
        }

        // True when nothing but zeros and line ends follows `from`, up to the end of the audio or a tag,
        // or for longer than the walk crosses junk: then the walk ends in them, and whatever lies beyond
        // is never reached.
        bool onlyPaddingFollows (juce::int64 from)
        {
            const auto end = paddingEndFrom (from);
            return end == window.limit || end - from > maxMp3JunkBytes || isTagAt (end);
        }

        // The length of the free-format frame at `at`, which lies at or after where the last was
        // looked for: the distance to the next header of its stream (as libmpg123 finds it, from 5
        // bytes on), less its padding. 0 when there is none within the longest frame, or the frame
        // would carry less than any frame of the table. The headers met on the way are kept by stream
        // for the searches after it, so each byte is looked at once, however many searches cross it
        // (junk can be a free-format header every 4 bytes).
        int freeFormatBytesAt (juce::int64 at, const FrameHeader& header)
        {
            const auto from = at + minFreeFormatDistance, to = at + maxFreeFormatFrameBytes;
            auto& found = freeFormatHeaders[freeFormatStream (header)];

            while (! found.empty() && found.front() < from)
                found.pop_front();

            for (headersScanned = std::max (headersScanned, from); found.empty() && headersScanned <= to; ++headersScanned)
            {
                const auto* bytes = window.at (headersScanned, 4);

                if (bytes == nullptr)
                    break;

                if (const auto next = parseHeader (bytes); next.has_value() && next->freeFormat)
                    freeFormatHeaders[freeFormatStream (*next)].push_back (headersScanned);
            }

            if (found.empty() || found.front() > to)
                return 0;

            const auto distance = (int) (found.front() - at);
            return distance - header.padding >= header.minFreeFormatBytes ? distance - header.padding : 0;
        }

        // The header with the length of its frame: from the table, or, in free format, the length of
        // the run's frames (`unpadded`) and its padding.
        static FrameHeader sized (FrameHeader header, int unpadded) noexcept
        {
            if (header.freeFormat)
                header.bytes = unpadded + header.padding;

            return header;
        }

        // The side information of the sized frame at `at`, where it can be read and is valid.
        std::optional<MainData> mainDataAt (juce::int64 at, const FrameHeader& frame)
        {
            const auto* bytes = window.at (at, 4 + (frame.crc ? 2 : 0) + frame.sideInfoBytes);
            return bytes != nullptr ? readSideInfo (bytes, frame) : std::nullopt;
        }

        // True when the main data of `frame` fits in the bit reservoir before it and its own bytes,
        // ending where that of the next frame (which begins `nextBegin` bytes back) begins.
        static bool fits (const MainData& data, const FrameHeader& frame, int nextBegin) noexcept
        {
            const auto ownBytes = frame.bytes - 4 - (frame.crc ? 2 : 0) - frame.sideInfoBytes;
            return ownBytes >= 0 && data.bits <= 8 * (data.begin + ownBytes - nextBegin);
        }

        // Where the frame at `at` starts a chain: mp3ChainFrames agreeing frames back to back, or
        // fewer that end the stream cleanly. The chain's free-format frames, if any, are as long as the
        // first one's distance to the next header says; the length of the chain's free-format frames
        // (0 for frames of the table), or none.
        //
        // That distance makes the second free-format frame stand where it was looked for, so it proves
        // nothing: a free-format chain needs three frames to end before padding (a standard one two),
        // and the side information of each of its frames must be valid, and describe main data that
        // fits the frame and the reservoir before it. Quiet PCM holds free-format layer III headers
        // where they stand close enough to chain now and then; it rarely holds side information that
        // an encoder would write as well.
        std::optional<int> chainAt (juce::int64 at, const FrameHeader& first)
        {
            const auto unpadded = first.freeFormat ? freeFormatBytesAt (at, first) : 0;

            if (first.freeFormat && unpadded == 0)
                return std::nullopt;

            // Where the frames stand first (most junk fails there, at a header or two), then what
            // their side information says.
            struct Frame
            {
                juce::int64 start = 0;
                FrameHeader header;
            };

            std::array<Frame, mp3ChainFrames> chain { Frame { at, sized (first, unpadded) } };
            const auto framesBeforePadding = first.freeFormat ? 3 : 2;
            auto count = 1;

            for (auto next = at + chain[0].header.bytes; count < mp3ChainFrames; next += chain[(size_t) count++].header.bytes)
            {
                if (next == window.limit)
                    break;

                const auto* bytes = window.at (next, 4);
                const auto header = bytes != nullptr ? parseHeader (bytes) : std::nullopt;

                if (! header.has_value() || ! agreeInProof (first, *header))
                {
                    if (isTagAt (next) || (count >= framesBeforePadding && next < window.limit && onlyPaddingFollows (next)))
                        break;

                    return std::nullopt;
                }

                chain[(size_t) count] = { next, sized (*header, unpadded) };
            }

            if (! first.freeFormat)
                return unpadded;

            std::array<MainData, mp3ChainFrames> data;

            for (size_t i = 0; i < (size_t) count; ++i)
            {
                const auto frameData = mainDataAt (chain[i].start, chain[i].header);

                if (! frameData.has_value())
                    return std::nullopt;

                data[i] = *frameData;
            }

            for (size_t i = 0; i < (size_t) count; ++i)
                if (! fits (data[i], chain[i].header, i + 1 < (size_t) count ? data[i + 1].begin : 0))
                    return std::nullopt;

            return unpadded;
        }

        // One step of the walk: takes a frame into `runs`, passes a tag, or moves on by a byte of junk.
        // False once the frames have ended.
        bool step (std::vector<Mp3FrameRun>& runs, juce::int64& frameBytes)
        {
            if (junk > maxMp3JunkBytes || spent > maxMp3JunkBytes + frameBytes)
                return false;

            const auto* bytes = window.at (position, 4);

            if (bytes == nullptr)
                return false;

            const auto header = parseHeader (bytes);

            // Within a run, each agreeing header is the next frame; a free-format one may begin a
            // stream of another length, as where two files are joined.
            if (header.has_value() && previous.has_value() && agree (*previous, *header))
            {
                if (header->freeFormat && freeFormatBytesAt (position, *header) != freeFormatBytes)
                {
                    if (const auto unpadded = chainAt (position, *header); unpadded.has_value() && *unpadded != freeFormatBytes)
                    {
                        take (*header, *unpadded, true, runs, frameBytes);
                        return true;
                    }
                }

                take (*header, freeFormatBytes, false, runs, frameBytes);
                return true;
            }

            previous.reset();

            if (const auto tag = sizedTagBytesAt (position); tag > 0)
            {
                position += tag;
                spent += mp3TagJunkBytes;
                return true;
            }

            if (header.has_value())
            {
                if (const auto unpadded = chainAt (position, *header); unpadded.has_value())
                {
                    take (*header, *unpadded, true, runs, frameBytes);
                    return true;
                }
            }

            ++position;
            ++junk;
            ++spent;
            return true;
        }

        // Takes the frame at the walk's position, with the length of its run's free-format frames
        // (`unpadded`), into the runs: onto the last when it follows on from it, unless the decoder
        // must start anew for it.
        void take (const FrameHeader& header, int unpadded, bool startsChain, std::vector<Mp3FrameRun>& runs, juce::int64& frameBytes)
        {
            auto newStream = false;

            if (startsChain && header.freeFormat)
            {
                newStream = learntFreeFormatBytes != 0 && learntFreeFormatBytes != unpadded;
                learntFreeFormatBytes = unpadded;
            }

            const auto frame = sized (header, unpadded);
            const auto bytes = std::min<juce::int64> (frame.bytes, window.limit - position); // a last frame may be cut short

            if (! newStream && ! runs.empty() && runs.back().start + runs.back().bytes == position)
                runs.back().bytes += bytes;
            else
                runs.push_back ({ position, bytes, newStream });

            position += bytes;
            frameBytes += bytes;
            junk = 0;
            freeFormatBytes = unpadded;
            previous = frame;
        }
    };

    Mp3FrameScanner::Mp3FrameScanner (juce::InputStream& stream)
        : walk (std::make_unique<Walk> (stream))
    {
    }

    Mp3FrameScanner::~Mp3FrameScanner() = default;

    void Mp3FrameScanner::scanUntil (juce::int64 bytes)
    {
        while (! finished && frameBytes < bytes)
            finished = ! walk->step (runs, frameBytes);
    }

    juce::int64 Mp3FrameScanner::getAudioEnd() const noexcept
    {
        return walk->window.limit;
    }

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
} // namespace dsg
