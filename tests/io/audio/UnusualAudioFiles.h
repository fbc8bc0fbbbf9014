#pragma once

#include "../analysis/AudioFiles.h"
#include "../midi/MidiTestFiles.h"
#include "SilentMp3Frames.h"
#include "io/audio/AudioFileReading.h"

#include <FLAC/stream_encoder.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

// Audio files as real tools and broken downloads leave them, written by the tests: metadata chunks
// that claim gigabytes or end without their pad byte, sample sizes between whole bytes, float tags over
// integer data, AIFF-C, chained Ogg Vorbis streams whose links differ in rate and channels, files
// named for another format, MP3 frames among other bytes or before tags and padding, sizes left at 0
// by streaming writers, FLAC of few bits, with a frame numbered far ahead or without a length, MP3 in
// free format. Each comes with what reading it must give: the audio it holds, or a refusal with its
// reason.
namespace dsg::test::unusual
{
    // Frames of the decoded file that must hold a reference: frame at + k x every holds reference frame
    // k x referenceEvery, on every channel (a mono reference on all of them), within `tolerance`.
    struct Held
    {
        juce::AudioBuffer<float> reference;
        juce::int64 at = 0;
        int every = 1, referenceEvery = 1;
        float tolerance = 0.0f;
    };

    struct Case
    {
        juce::File file;
        juce::String refusal; // a part of the reason a refused file is given; empty when it decodes
        double rate = 0.0;
        int channels = 0;
        juce::int64 frames = 0;
        juce::int64 laneFrames = 0; // what a lane sample keeps of a longer file; 0: all the frames
        juce::String laneNote; // what the lane-sample load says it left out, when it keeps less
        std::vector<Held> held;
    };

    inline const char* const caseNames[] = {
        "label-without-pad.wav",
        "unpadded-list-then-data.wav",
        "unpadded-list-then-data-sized-like-an-id.wav",
        "no-data-chunk.wav",
        "no-ssnd-chunk.aiff",
        "cue-claiming-2-gb.wav",
        "smpl-claiming-2-gb.wav",
        "rf64.wav",
        "12-bit.wav",
        "20-bit.wav",
        "12-bit.aiff",
        "20-bit.aiff",
        "sowt.aifc",
        "float-tag-16-bit.wav",
        "float-tag-24-bit.wav",
        "12-bit-packed.wav",
        "ulaw.aifc",
        "no-channels.aifc",
        "chained-stereo-then-mono.ogg",
        "chained-ogg-in-a.wav",
        "chained-mono-then-stereo.ogg",
        "chained-44-then-48-khz.ogg",
        "wrong-granule.ogg",
        "wav-named.mp3",
        "mp3-named.wav",
        "mp3-in-a.wav",
        "mp3-then-wav.mp3",
        "quiet-pcm-then-mono.mp3",
        "quiet-pcm-then-zeros.mp3",
        "big-endian-one-shot.au",
        "big-endian-one-shot.caf",
        "one-shot-then-zeros.mp3",
        "one-shot-then-1-mb-of-zeros.mp3",
        "frame-pairs-then-1-mb-of-zeros-and-a-byte.mp3",
        "free-format.mp3",
        "free-format-160-then-320.mp3",
        "one-shot-then-crlf.mp3",
        "one-shot-then-lyrics3-and-id3v1.mp3",
        "mp3-then-ape-tag-with-frames.mp3",
        "ape-tag-between-two-mp3s.mp3",
        "random-bytes.mp3",
        "midi-named.wav",
        "riff-size-0.wav",
        "rf64-size-0.wav",
        "form-size-0.aiff",
        "comm-frames-0.aiff",
        "4-bit.flac",
        "frame-numbered-2-to-the-30.flac",
        "piped-90-s.flac",
        "65535-channels.wav",
        "65535-channels.aiff",
        "70-s-at-8-khz.wav",
    };

    inline constexpr double fileRate = 44100.0;

    // A decaying 60 Hz kick of 0.18 s as integer samples of `bits`, and the values they stand for.
    struct IntegerKick
    {
        explicit IntegerKick (int bitsToUse)
            : bits (bitsToUse)
        {
            const auto frames = (int) (0.18 * fileRate);
            const auto top = (1 << (bits - 1)) - 1;
            values.setSize (1, frames);

            for (int i = 0; i < frames; ++i)
            {
                const auto x = 0.9 * std::exp (-i / (0.05 * fileRate)) * std::sin (loops::twoPi * 60.0 * i / fileRate);
                codes.push_back ((int) std::lround (x * top));
                values.setSample (0, i, (float) codes.back() / (float) (1 << (bits - 1)));
            }
        }

        // The codes left-justified in `sampleBytes` bytes each.
        juce::MemoryBlock bytes (int sampleBytes, bool bigEndian) const
        {
            juce::MemoryOutputStream out;

            for (const auto code : codes)
            {
                const auto word = (std::uint32_t) code << (32 - bits);

                for (int b = 0; b < sampleBytes; ++b)
                    out.writeByte ((char) (word >> (bigEndian ? 24 - 8 * b : 32 - 8 * sampleBytes + 8 * b)));
            }

            return out.getMemoryBlock();
        }

        Held held() const { return { values, 0, 1, 1, 1.0f / (float) (1 << (bits - 1)) }; }

        int bits;
        std::vector<int> codes;
        juce::AudioBuffer<float> values;
    };

    inline void writeChunk (juce::MemoryOutputStream& out, const char* id, const juce::MemoryBlock& body, bool pad = true)
    {
        out.write (id, 4);
        out.writeInt ((int) body.getSize());
        out << body;

        if (pad && body.getSize() % 2 != 0)
            out.writeByte (0);
    }

    inline juce::MemoryBlock formatChunk (int tag, int channels, int bits, int blockAlign)
    {
        juce::MemoryOutputStream fmt;
        fmt.writeShort ((short) tag);
        fmt.writeShort ((short) channels);
        fmt.writeInt ((int) fileRate);
        fmt.writeInt ((int) fileRate * blockAlign);
        fmt.writeShort ((short) blockAlign);
        fmt.writeShort ((short) bits);
        return fmt.getMemoryBlock();
    }

    // RIFF, WAVE, then the chunks; the RIFF size covers them all.
    inline juce::MemoryBlock riff (const std::function<void (juce::MemoryOutputStream&)>& chunks)
    {
        juce::MemoryOutputStream body;
        body.write ("WAVE", 4);
        chunks (body);

        juce::MemoryOutputStream out;
        out.write ("RIFF", 4);
        out.writeInt ((int) body.getDataSize());
        out << body.getMemoryBlock();
        return out.getMemoryBlock();
    }

    inline juce::MemoryBlock integerWav (const IntegerKick& kick, int tag, int sampleBytes, int blockAlign)
    {
        return riff ([&] (juce::MemoryOutputStream& out)
                     {
                         writeChunk (out, "fmt ", formatChunk (tag, 1, kick.bits, blockAlign));
                         writeChunk (out, "data", kick.bytes (sampleBytes, false)); });
    }

    inline juce::MemoryBlock aiff (const IntegerKick& kick, const char* compression, int sampleBytes, bool bigEndian)
    {
        juce::MemoryOutputStream comm, body, out;
        comm.writeShortBigEndian (1);
        comm.writeIntBigEndian (kick.values.getNumSamples());
        comm.writeShortBigEndian ((short) kick.bits);
        const unsigned char rate44100[10] = { 0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0 };
        comm.write (rate44100, sizeof (rate44100));

        if (compression != nullptr)
        {
            comm.write (compression, 4);
            comm.writeShort (0); // an empty name, padded
        }

        const auto sound = kick.bytes (sampleBytes, bigEndian);
        body.write (compression != nullptr ? "AIFCCOMM" : "AIFFCOMM", 8);
        body.writeIntBigEndian ((int) comm.getDataSize());
        body << comm.getMemoryBlock();
        body.write ("SSND", 4);
        body.writeIntBigEndian ((int) sound.getSize() + 8);
        body.writeIntBigEndian (0);
        body.writeIntBigEndian (0);
        body << sound;

        out.write ("FORM", 4);
        out.writeIntBigEndian ((int) body.getDataSize());
        out << body.getMemoryBlock();
        return out.getMemoryBlock();
    }

    // A sine at `frequency` of `seconds`, its first channel repeated on every channel.
    inline loops::Loop sine (double frequency, double seconds, double rate, int channels)
    {
        auto loop = loops::sineLoop (frequency, seconds, rate, 0.5f);
        juce::AudioBuffer<float> audio (channels, loop.audio.getNumSamples());

        for (int c = 0; c < channels; ++c)
            audio.copyFrom (c, 0, loop.audio, 0, 0, audio.getNumSamples());

        loop.audio = std::move (audio);
        return loop;
    }

    // One Ogg Vorbis link, and what the reference decoder (oggdec, 16-bit) makes of it.
    struct OggLink
    {
        juce::MemoryBlock bytes;
        juce::AudioBuffer<float> decoded;
        double rate = 0.0;
    };

    inline OggLink encodeOgg (const loops::Loop& loop, const juce::File& folder, const juce::String& name)
    {
        OggLink link;
        link.rate = loop.sampleRate;
        const auto ogg = loops::writeLoopAs (loop, folder, name, "ogg");
        EXPECT_TRUE (ogg.loadFileAsData (link.bytes));

        const auto wav = folder.getChildFile (name + "-oggdec.wav");
        EXPECT_TRUE (loops::runEncoder ({ "oggdec", "--quiet", "-b", "16", "-o", wav.getFullPathName(), ogg.getFullPathName() }));

        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (wav.createInputStream().release(), true));

        if (reader != nullptr)
        {
            link.decoded.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
            reader->read (&link.decoded, 0, link.decoded.getNumSamples(), 0, true, true);
        }

        return link;
    }

    inline constexpr float oggdecStep = 1.0f / 32768.0f;

    // The Ogg CRC-32 of a page (polynomial 0x04c11db7, no reflection), its checksum field taken as 0.
    inline std::uint32_t oggPageCrc (const unsigned char* page, size_t size)
    {
        std::uint32_t crc = 0;

        for (size_t i = 0; i < size; ++i)
        {
            crc ^= (std::uint32_t) (i >= 22 && i < 26 ? 0 : page[i]) << 24;

            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04c11db7u : crc << 1;
        }

        return crc;
    }

    // Gives the middle page of the stream a wrong granule position, with a valid checksum.
    inline void breakMiddleGranule (juce::MemoryBlock& ogg)
    {
        auto* data = static_cast<unsigned char*> (ogg.getData());
        std::vector<size_t> pages;

        for (size_t at = 0; at + 27 <= ogg.getSize();)
        {
            pages.push_back (at);
            const auto segments = (size_t) data[at + 26];
            size_t size = 27 + segments;

            for (size_t s = 0; s < segments; ++s)
                size += data[at + 27 + s];

            at += size;
        }

        ASSERT_GT (pages.size(), 4u);
        const auto page = pages[pages.size() / 2];
        const auto size = pages[pages.size() / 2 + 1] - page;
        const std::uint64_t wrong = 1000;
        for (int b = 0; b < 8; ++b)
            data[page + 6 + (size_t) b] = (unsigned char) (wrong >> (8 * b));

        const auto crc = oggPageCrc (data + page, size);
        for (int b = 0; b < 4; ++b)
            data[page + 22 + (size_t) b] = (unsigned char) (crc >> (8 * b));
    }

    inline juce::MemoryBlock joined (std::initializer_list<const juce::MemoryBlock*> parts)
    {
        juce::MemoryOutputStream out;

        for (const auto* part : parts)
            out << *part;

        return out.getMemoryBlock();
    }

    inline juce::int64 framesAt (const OggLink& link, double rate)
    {
        return (juce::int64) std::ceil ((double) link.decoded.getNumSamples() * rate / link.rate);
    }

    // The file's frames as the readers here decode them, all channels.
    inline juce::AudioBuffer<float> decodedByUs (const juce::File& file)
    {
        juce::AudioFormatManager formats;
        registerAudioFileFormats (formats);
        auto opened = openAudioFile (file, formats);
        juce::AudioBuffer<float> audio;
        EXPECT_EQ (opened.status, AudioOpenStatus::ok) << opened.problem;

        if (opened.reader != nullptr)
        {
            EXPECT_TRUE (decodeAudioFrames (*opened.reader, (int) opened.reader->numChannels, opened.reader->lengthInSamples, audio));
        }

        return audio;
    }

    // An MP3 of the audio (lame, 192 kb/s; mono stays mono) and what it decodes to on its own.
    struct Mp3
    {
        juce::MemoryBlock bytes;
        juce::AudioBuffer<float> decoded;
    };

    inline Mp3 encodeMp3 (const juce::AudioBuffer<float>& audio, const juce::File& folder, const juce::String& name)
    {
        loops::Loop loop;
        loop.audio = audio;
        loop.sampleRate = fileRate;
        const auto file = loops::writeLoopAs (loop, folder, name, "mp3");
        Mp3 mp3;
        EXPECT_TRUE (file.loadFileAsData (mp3.bytes));
        mp3.decoded = decodedByUs (file);
        return mp3;
    }

    // Integer samples of `bits` as a FLAC stream of that sample size (4 bits is legal FLAC, outside the
    // subset). Without `withLength` the stream information holds no length, as when the encoder
    // writes to a pipe and cannot go back to fill it in.
    inline juce::MemoryBlock encodeFlac (const std::vector<int>& codes, int bits, double rate, bool withLength)
    {
        juce::MemoryOutputStream out;
        auto* encoder = FLAC__stream_encoder_new();
        FLAC__stream_encoder_set_streamable_subset (encoder, false);
        FLAC__stream_encoder_set_channels (encoder, 1);
        FLAC__stream_encoder_set_bits_per_sample (encoder, (unsigned) bits);
        FLAC__stream_encoder_set_sample_rate (encoder, (unsigned) rate);

        if (withLength)
            FLAC__stream_encoder_set_total_samples_estimate (encoder, codes.size());

        const auto write = [] (const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes, uint32_t, uint32_t, void* client)
        {
            static_cast<juce::MemoryOutputStream*> (client)->write (buffer, bytes);
            return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
        };

        EXPECT_EQ (FLAC__stream_encoder_init_stream (encoder, write, nullptr, nullptr, nullptr, &out), FLAC__STREAM_ENCODER_INIT_STATUS_OK);
        const FLAC__int32* channel = codes.data();
        EXPECT_TRUE (FLAC__stream_encoder_process (encoder, &channel, (unsigned) codes.size()));
        FLAC__stream_encoder_finish (encoder);
        FLAC__stream_encoder_delete (encoder);
        return out.getMemoryBlock();
    }

    // The audio as an MP3 that lame writes with `options`, named `name` + `suffix`.
    inline juce::File encodeWithLame (const juce::AudioBuffer<float>& audio, const juce::File& folder, const juce::String& name, const juce::String& suffix, const juce::StringArray& options)
    {
        loops::Loop loop;
        loop.audio = audio;
        loop.sampleRate = fileRate;
        const auto wav = loops::writeLoopAs (loop, folder, name, "wav");
        const auto file = folder.getChildFile (name + suffix);
        juce::StringArray command { "lame", "--quiet" };
        command.addArray (options);
        command.addArray ({ wav.getFullPathName(), file.getFullPathName() });
        EXPECT_TRUE (loops::runEncoder (command));
        return file;
    }

    // An MP3 of the audio without an Info frame (lame -t, 192 kb/s), so that it is its frames alone,
    // and what it decodes to on its own.
    inline Mp3 encodeBareMp3 (const juce::AudioBuffer<float>& audio, const juce::File& folder, const juce::String& name)
    {
        const auto file = encodeWithLame (audio, folder, name, "-bare.mp3", { "-t", "-b", "192" });
        Mp3 mp3;
        EXPECT_TRUE (file.loadFileAsData (mp3.bytes));
        mp3.decoded = decodedByUs (file);
        return mp3;
    }

    // The audio as a free-format MP3 (lame --freeformat with `options`, 128 kb/s by default), and what
    // the same frames decode to with the bit rate of the table that is as fast (`tableIndex`) in their
    // headers: the encoder pads the frames of either to the same lengths, so only the headers differ.
    // `change`, when given, alters the free-format file's bytes first (the table's file gets the same).
    inline Mp3 encodeFreeFormatMp3 (const juce::AudioBuffer<float>& audio, const juce::File& folder, const juce::String& name,
                                    const juce::StringArray& options = { "-b", "128" }, int tableIndex = 9,
                                    const std::function<void (juce::MemoryBlock&)>& change = {})
    {
        juce::StringArray command { "--freeformat" };
        command.addArray (options);
        const auto file = encodeWithLame (audio, folder, name, "-free.mp3", command);
        Mp3 mp3;
        EXPECT_TRUE (file.loadFileAsData (mp3.bytes));

        if (change)
        {
            change (mp3.bytes);
            EXPECT_TRUE (file.replaceWithData (mp3.bytes.getData(), mp3.bytes.getSize()));
        }

        juce::MemoryBlock table (mp3.bytes);
        auto* bytes = static_cast<std::uint8_t*> (table.getData());

        for (size_t at = 0; at + 4 <= table.getSize();)
        {
            if (bytes[at] != 0xff || (bytes[at + 2] >> 4) != 0)
            {
                ADD_FAILURE() << "no free-format header at " << at;
                break;
            }

            bytes[at + 2] = (std::uint8_t) ((bytes[at + 2] & 0x0f) | (tableIndex << 4));

            // Layer III: 144 bytes per bit of rate for MPEG 1, 72 for MPEG 2 and 2.5.
            static constexpr int kbpsMpeg1[] = { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 };
            static constexpr int kbpsLsf[] = { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 };
            static constexpr int rates[] = { 44100, 48000, 32000 };
            const auto version = (bytes[at + 1] >> 3) & 3;
            const auto rate = rates[(bytes[at + 2] >> 2) & 3] >> (version == 3 ? 0 : (version == 2 ? 1 : 2));
            const auto kbps = version == 3 ? kbpsMpeg1[tableIndex] : kbpsLsf[tableIndex];
            at += (size_t) ((version == 3 ? 144 : 72) * kbps * 1000 / rate + ((bytes[at + 2] >> 1) & 1));
        }

        const auto tableFile = folder.getChildFile (name + "-table.mp3");
        EXPECT_TRUE (tableFile.replaceWithData (table.getData(), table.getSize()));
        mp3.decoded = decodedByUs (tableFile);
        return mp3;
    }

    // 8,200 bytes of 16-bit noise at -40 dBFS, then 4,096 zero bytes, without a header: quiet PCM is
    // full of free-format layer III headers (a sample of -1 to -256, then one of 250 or 251).
    inline juce::MemoryBlock quietPcmThenZeros (int seed)
    {
        juce::Random random (seed);
        juce::MemoryOutputStream out;

        for (int i = 0; i < 4100; ++i)
            out.writeShort ((short) (random.nextInt (1137) - 568)); // uniform, 328 RMS

        out.writeRepeatedByte (0, 4096);
        return out.getMemoryBlock();
    }

    // A kick of `seconds` that decays into silence, as big-endian 16-bit PCM at 44.1 kHz in an .au or a
    // .caf file (which no reader here takes): its quiet tail is full of free-format layer III headers
    // (a sample of -5 or -6, then a small positive one).
    inline juce::MemoryBlock bigEndianOneShot (bool caf, double frequency, double seconds)
    {
        juce::MemoryOutputStream sound;
        const auto frames = (int) (seconds * fileRate);

        for (int i = 0; i < frames; ++i)
        {
            const auto t = i / fileRate;
            sound.writeShortBigEndian ((short) std::lround (30000.0 * std::exp (-t / 0.04) * std::sin (loops::twoPi * frequency * t)));
        }

        juce::MemoryOutputStream out;

        if (caf)
        {
            out.write ("caff", 4);
            out.writeShortBigEndian (1); // version
            out.writeShortBigEndian (0);
            out.write ("desc", 4);
            out.writeInt64BigEndian (32);
            out.writeDoubleBigEndian (fileRate);
            out.write ("lpcm", 4);
            out.writeIntBigEndian (0); // integer samples, big-endian
            out.writeIntBigEndian (2); // bytes per packet
            out.writeIntBigEndian (1); // frames per packet
            out.writeIntBigEndian (1); // channels
            out.writeIntBigEndian (16);
            out.write ("data", 4);
            out.writeInt64BigEndian ((juce::int64) sound.getDataSize() + 4);
            out.writeIntBigEndian (0); // edit count
        }
        else
        {
            out.write (".snd", 4);
            out.writeIntBigEndian (24); // where the samples start
            out.writeIntBigEndian ((int) sound.getDataSize());
            out.writeIntBigEndian (3); // 16-bit linear PCM
            out.writeIntBigEndian ((int) fileRate);
            out.writeIntBigEndian (1);
        }

        out << sound.getMemoryBlock();
        return out.getMemoryBlock();
    }

    // An APEv2 tag with its header and footer, holding one binary item.
    inline juce::MemoryBlock apeTag (const juce::String& key, const juce::MemoryBlock& value)
    {
        juce::MemoryOutputStream item;
        item.writeInt ((int) value.getSize());
        item.writeInt (2); // binary
        item.write (key.toRawUTF8(), key.getNumBytesAsUTF8() + 1);
        item << value;

        juce::MemoryOutputStream tag;
        const auto mark = [&] (bool header)
        {
            tag.write ("APETAGEX", 8);
            tag.writeInt (2000);
            tag.writeInt ((int) item.getDataSize() + 32); // the items and the footer
            tag.writeInt (1);
            tag.writeInt ((int) (0x80000000u | (header ? 0x20000000u : 0u)));
            tag.writeRepeatedByte (0, 8);
        };

        mark (true);
        tag << item.getMemoryBlock();
        mark (false);
        return tag.getMemoryBlock();
    }

    inline std::uint32_t flacCrc (const std::uint8_t* bytes, size_t size, int width, std::uint32_t polynomial)
    {
        const auto top = 1u << (width - 1), mask = (width == 32 ? 0u : 1u << width) - 1u;
        std::uint32_t crc = 0;

        for (size_t i = 0; i < size; ++i)
        {
            crc ^= (std::uint32_t) bytes[i] << (width - 8);

            for (int b = 0; b < 8; ++b)
                crc = ((crc & top) != 0 ? (crc << 1) ^ polynomial : crc << 1) & mask;
        }

        return crc;
    }

    // A FLAC file (fixed block size, no length in its stream information) whose frame `index` carries
    // the frame number `number`, with both checksums of the frame made right, as a damaged but
    // decodable file can have it.
    inline juce::MemoryBlock renumberedFlac (const juce::File& flac, size_t index, std::uint32_t number)
    {
        const auto offsets = loops::flacFrameOffsets (flac);
        auto bytes = loops::damagedFlac (flac, std::nullopt, true);
        EXPECT_GT (offsets.size(), index + 1);
        const auto* data = static_cast<const std::uint8_t*> (bytes.getData());
        const auto start = offsets[index], end = offsets[index + 1];

        // The frame number in its UTF-8-like code after four bytes of header, the block size and rate
        // that the header codes may append, then the header's CRC-8.
        const auto lead = data[start + 4];
        const auto numberBytes = lead < 0x80 ? 1 : (lead >= 0xfc ? 6 : (lead >= 0xf8 ? 5 : (lead >= 0xf0 ? 4 : (lead >= 0xe0 ? 3 : 2))));
        const auto sizeCode = data[start + 2] >> 4, rateCode = data[start + 2] & 15;
        const auto extra = (sizeCode == 6 ? 1 : sizeCode == 7 ? 2 : 0) + (rateCode == 12 ? 1 : (rateCode == 13 || rateCode == 14) ? 2 : 0);

        juce::MemoryOutputStream frame;
        frame.write (data + start, 4);
        std::uint8_t code[6] = { (std::uint8_t) (0xfc | (number >> 30)) };

        for (int i = 5; i >= 1; --i, number >>= 6)
            code[i] = (std::uint8_t) (0x80 | (number & 0x3f));

        frame.write (code, sizeof (code));
        frame.write (data + start + 4 + numberBytes, (size_t) extra);
        frame.writeByte ((char) flacCrc (static_cast<const std::uint8_t*> (frame.getData()), frame.getDataSize(), 8, 0x07));
        const auto bodyStart = start + 4 + (size_t) numberBytes + (size_t) extra + 1;
        frame.write (data + bodyStart, end - 2 - bodyStart);
        const auto crc16 = flacCrc (static_cast<const std::uint8_t*> (frame.getData()), frame.getDataSize(), 16, 0x8005);
        frame.writeByte ((char) (crc16 >> 8));
        frame.writeByte ((char) crc16);

        juce::MemoryOutputStream out;
        out.write (data, start);
        out << frame.getMemoryBlock();
        out.write (data + end, bytes.getSize() - end);
        return out.getMemoryBlock();
    }

    // Writes the named case into the folder and says what reading it must give.
    inline Case writeCase (const juce::String& name, const juce::File& folder)
    {
        Case c;
        c.file = folder.getChildFile (name);
        c.rate = fileRate;
        c.channels = 1;
        juce::MemoryBlock bytes;

        const IntegerKick kick16 (16);

        if (name == "label-without-pad.wav")
        {
            // A cue point, then its label "Kick" in a LIST/adtl chunk of odd length that ends the file
            // without the pad byte, as several writers leave it.
            juce::MemoryOutputStream cue, adtl;
            cue.writeInt (1);
            cue.writeInt (1);
            cue.writeInt (0);
            cue.write ("data", 4);
            cue.writeInt (0);
            cue.writeInt (0);
            cue.writeInt (0);
            adtl.write ("adtllabl", 8);
            adtl.writeInt (9);
            adtl.writeInt (1);
            adtl.write ("Kick", 5);

            bytes = riff ([&] (juce::MemoryOutputStream& out)
                          {
                              writeChunk (out, "fmt ", formatChunk (1, 1, 16, 2));
                              writeChunk (out, "data", kick16.bytes (2, false));
                              writeChunk (out, "cue ", cue.getMemoryBlock());
                              writeChunk (out, "LIST", adtl.getMemoryBlock(), false); });
            c.held.push_back (kick16.held());
        }
        else if (name.startsWith ("unpadded-list-then-data") || name == "no-data-chunk.wav")
        {
            // The format, then an INFO list of odd size whose writer left out the pad byte, then (or
            // not) 940 KB of data: the kick, then silence. The data's size may end in a byte that reads
            // as a letter, so that the byte after the list starts a four-letter code as well.
            juce::MemoryOutputStream info;
            info.write ("INFOISFT", 8);
            info.writeInt (9);
            info.write ("Recorder", 9);
            auto sound = kick16.bytes (2, false);
            sound.setSize (name.endsWith ("-like-an-id.wav") ? 0xe5742 : 940000, true);

            bytes = riff ([&] (juce::MemoryOutputStream& out)
                          {
                              writeChunk (out, "fmt ", formatChunk (1, 1, 16, 2));
                              writeChunk (out, "LIST", info.getMemoryBlock(), name == "no-data-chunk.wav");

                              if (name != "no-data-chunk.wav")
                                  writeChunk (out, "data", sound); });

            if (name == "no-data-chunk.wav")
                c.refusal = "It has no data chunk";
            else
                c.held.push_back (kick16.held());

            c.frames = (juce::int64) sound.getSize() / 2;
        }
        else if (name == "cue-claiming-2-gb.wav" || name == "smpl-claiming-2-gb.wav")
        {
            // 16 KB whose last chunk claims 0x7ffffff0 bytes: a cue chunk of 0x7fffffff points, or a
            // sampler chunk of 0x7fffffff loops after its seven fields.
            const auto cueChunk = name.startsWith ("cue");
            juce::MemoryOutputStream out;
            out << integerWav (kick16, 1, 2, 2);
            out.write (cueChunk ? "cue " : "smpl", 4);
            out.writeInt (0x7ffffff0);
            out.writeRepeatedByte (0, cueChunk ? 0 : 7 * 4);
            out.writeInt (0x7fffffff);
            out.writeRepeatedByte (0, 16384 - out.getDataSize());
            bytes = out.getMemoryBlock();
            const auto riffSize = (std::uint32_t) bytes.getSize() - 8; // the RIFF size covers the whole file
            for (int b = 0; b < 4; ++b)
                bytes[4 + b] = (char) (riffSize >> (8 * b));
            c.held.push_back (kick16.held());
        }
        else if (name == "rf64.wav" || name == "rf64-size-0.wav")
        {
            // 64-bit sizes in a ds64 chunk, the data chunk's own size left at 0xffffffff; a streaming
            // writer leaves the RIFF size in it at 0.
            const auto sound = kick16.bytes (2, false);
            juce::MemoryOutputStream body;
            body.write ("WAVEds64", 8);
            body.writeInt (28);
            body.writeInt64 (name == "rf64.wav" ? 4 + 36 + 24 + 8 + (juce::int64) sound.getSize() : 0);
            body.writeInt64 ((juce::int64) sound.getSize());
            body.writeInt64 (kick16.values.getNumSamples());
            body.writeInt (0);
            writeChunk (body, "fmt ", formatChunk (1, 1, 16, 2));
            body.write ("data", 4);
            body.writeInt (-1);
            body << sound;

            juce::MemoryOutputStream out;
            out.write ("RF64", 4);
            out.writeInt (-1);
            out << body.getMemoryBlock();
            bytes = out.getMemoryBlock();
            c.held.push_back (kick16.held());
        }
        else if (name == "wav-named.mp3" || name == "riff-size-0.wav")
        {
            // A renamed WAV file is read as the WAV file it is; a streaming writer's RIFF size of 0 is read to the end.
            bytes = integerWav (kick16, 1, 2, 2);

            if (name == "riff-size-0.wav")
                std::fill_n (static_cast<char*> (bytes.getData()) + 4, 4, 0);

            c.held.push_back (kick16.held());
        }
        else if (name == "mp3-named.wav" || name == "mp3-in-a.wav" || name == "mp3-then-wav.mp3" || name == "quiet-pcm-then-mono.mp3")
        {
            // The MP3's own frames, whatever comes before them, after them or the file is called.
            const auto mp3 = encodeMp3 (kick16.values, folder, "kick");
            bytes = mp3.bytes;

            if (name == "mp3-in-a.wav")
            {
                // In the data chunk of a WAV file with the MPEG Layer 3 format tag, as some tools wrap it.
                bytes = riff ([&] (juce::MemoryOutputStream& out)
                              {
                                  writeChunk (out, "fmt ", formatChunk (0x55, 1, 0, 1));
                                  writeChunk (out, "data", mp3.bytes); });
            }
            else if (name == "mp3-then-wav.mp3")
            {
                juce::MemoryBlock loop;
                EXPECT_TRUE (loops::writeLoopAs (loops::drumLoop (90.0, 2, fileRate, 2), folder, "loop", "wav").loadFileAsData (loop));
                bytes = joined ({ &mp3.bytes, &loop });
            }
            else if (name == "quiet-pcm-then-mono.mp3")
            {
                juce::MemoryOutputStream quiet;
                juce::Random random (55);

                for (int i = 0; i < 2048; ++i)
                    quiet.writeShort ((short) (random.nextInt (7) - 3));

                const auto pcm = quiet.getMemoryBlock();
                bytes = joined ({ &pcm, &mp3.bytes });
            }

            c.channels = mp3.decoded.getNumChannels();
            c.held.push_back ({ mp3.decoded, 0, 1, 1, 0.0f });
        }
        else if (name.startsWith ("one-shot-then"))
        {
            // A one-shot of 30 ms: three frames (the 3,456 frames mpg123 decodes), then what was
            // saved after them.
            juce::AudioBuffer<float> first30ms (1, (int) (0.03 * fileRate));
            first30ms.copyFrom (0, 0, kick16.values, 0, 0, first30ms.getNumSamples());
            const auto oneShot = encodeBareMp3 (first30ms, folder, "shot");
            juce::MemoryOutputStream out;
            out << oneShot.bytes;

            if (name.endsWith ("zeros.mp3"))
            {
                // A few bytes, or more than the frame search crosses as junk.
                out.writeRepeatedByte (0, name.contains ("-1-mb-") ? 1 << 20 : 5);
            }
            else if (name.endsWith ("crlf.mp3"))
            {
                out.write ("\r\n", 2);
            }
            else
            {
                const juce::String lyrics ("LYRICSBEGININD0000210LYR00005Kick!");
                out << lyrics << juce::String (lyrics.length()).paddedLeft ('0', 6) << "LYRICS200";
                out.write ("TAG", 3);
                out.writeRepeatedByte (' ', 124);
                out.writeByte ((char) 0xff); // no genre
            }

            bytes = out.getMemoryBlock();
            c.frames = 3 * 1152;
            c.held.push_back ({ oneShot.decoded, 0, 1, 1, 0.0f });
        }
        else if (name == "mp3-then-ape-tag-with-frames.mp3" || name == "ape-tag-between-two-mp3s.mp3")
        {
            // A cover picture in an APE tag whose bytes hold MP3 frames of the same format: the tag is
            // passed over by its size, at the end or between two files joined (mpg123 decodes the file
            // before the tag to the same frames as without it).
            juce::AudioBuffer<float> first30ms (1, (int) (0.03 * fileRate));
            first30ms.copyFrom (0, 0, kick16.values, 0, 0, first30ms.getNumSamples());
            juce::MemoryOutputStream picture;
            picture.write ("\xff\xd8\xff\xe0", 4);

            for (int i = 0; i < 4; ++i)
                picture << encodeBareMp3 (first30ms, folder, "shot").bytes;

            picture.write ("\xff\xd9", 2);
            const auto tag = apeTag ("Cover Art (Front)", picture.getMemoryBlock());
            const auto mp3 = encodeBareMp3 (kick16.values, folder, "kick");

            if (name == "mp3-then-ape-tag-with-frames.mp3")
            {
                bytes = joined ({ &mp3.bytes, &tag });
            }
            else
            {
                bytes = joined ({ &mp3.bytes, &tag, &mp3.bytes });
                c.frames = 2 * (juce::int64) mp3.decoded.getNumSamples();
            }

            c.held.push_back ({ mp3.decoded, 0, 1, 1, 0.0f });
        }
        else if (name == "frame-pairs-then-1-mb-of-zeros-and-a-byte.mp3")
        {
            // Pairs of frames, each ending further back in the zeros than the one before, and a byte
            // after the zeros: the frame search gives up crossing zeros long before that byte, so the
            // first pair ends the stream, and is its silence.
            juce::MemoryOutputStream out;
            out << test::silentmp3::framePairs();
            out.writeRepeatedByte (0, 1 << 20);
            out.writeByte (1);
            bytes = out.getMemoryBlock();
            c.rate = test::silentmp3::rate;
            c.frames = 2 * test::silentmp3::samplesPerFrame;
            juce::AudioBuffer<float> silence (1, (int) c.frames);
            silence.clear();
            c.held.push_back ({ silence, 0, 1, 1, 0.0f });
        }
        else if (name == "free-format.mp3")
        {
            // Decoded as the same frames with a bit rate of the table in their headers.
            const auto mp3 = encodeFreeFormatMp3 (kick16.values, folder, "kick");
            bytes = mp3.bytes;
            c.held.push_back ({ mp3.decoded, 0, 1, 1, 0.0f });
        }
        else if (name == "free-format-160-then-320.mp3")
        {
            // Two free-format files of one stereo source, each frame length its own, joined: each
            // decodes as it does alone.
            const auto source = sine (110.0, 0.5, fileRate, 2).audio;
            juce::MemoryBlock parts[2];
            juce::AudioBuffer<float> alone[2];

            for (int i = 0; i < 2; ++i)
            {
                const auto file = encodeWithLame (source, folder, "part" + juce::String (i), ".mp3", { "-t", "--freeformat", "-b", i == 0 ? "160" : "320" });
                EXPECT_TRUE (file.loadFileAsData (parts[i]));
                alone[i] = decodedByUs (file);
            }

            bytes = joined ({ &parts[0], &parts[1] });
            c.channels = 2;
            c.frames = alone[0].getNumSamples() + alone[1].getNumSamples();
            c.held.push_back ({ alone[0], 0, 1, 1, 0.0f });
            c.held.push_back ({ alone[1], alone[0].getNumSamples(), 1, 1, 0.0f });
        }
        else if (name == "quiet-pcm-then-zeros.mp3")
        {
            bytes = quietPcmThenZeros (0);
            c.refusal = "not audio";
        }
        else if (name.startsWith ("big-endian-one-shot"))
        {
            bytes = bigEndianOneShot (name.endsWith (".caf"), 66.0, 0.25);
            c.refusal = "not audio";
        }
        else if (name == "random-bytes.mp3")
        {
            juce::Random random (55);
            bytes.setSize (1 << 20);

            for (size_t i = 0; i < bytes.getSize(); ++i)
                bytes[i] = (char) random.nextInt (256);

            c.refusal = "not audio";
        }
        else if (name == "midi-named.wav")
        {
            bytes = rawMidiFileBytes ({ 0x00, 0x99, 36, 100 });
            c.refusal = "MIDI file";
        }
        else if (name == "no-ssnd-chunk.aiff")
        {
            // The COMM chunk, and the end of the file where the sound data should follow.
            constexpr int formAndCommBytes = 12 + 8 + 18;
            bytes = aiff (kick16, nullptr, 2, true);
            bytes.setSize (formAndCommBytes);
            const auto formSize = (std::uint32_t) formAndCommBytes - 8;
            for (int b = 0; b < 4; ++b)
                bytes[4 + b] = (char) (formSize >> (24 - 8 * b));
            c.refusal = "It has no SSND chunk";
        }
        else if (name == "form-size-0.aiff" || name == "comm-frames-0.aiff" || name == "65535-channels.aiff")
        {
            // A streaming writer's FORM size or frame count of 0 is read to the end of the sound data.
            bytes = aiff (kick16, nullptr, 2, true);
            auto* data = static_cast<std::uint8_t*> (bytes.getData());

            if (name == "form-size-0.aiff")
                std::fill_n (data + 4, 4, 0);
            else if (name == "comm-frames-0.aiff")
                std::fill_n (data + 22, 4, 0);
            else
                std::fill_n (data + 20, 2, 0xff);

            if (name == "65535-channels.aiff")
                c.refusal = "It has 65535 channels, outside";
            else
                c.held.push_back (kick16.held());
        }
        else if (name == "65535-channels.wav")
        {
            bytes = riff ([&] (juce::MemoryOutputStream& out)
                          {
                              writeChunk (out, "fmt ", formatChunk (1, 65535, 16, 2));
                              writeChunk (out, "data", kick16.bytes (2, false)); });
            c.refusal = "It has 65535 channels, outside";
        }
        else if (name == "4-bit.flac")
        {
            const IntegerKick kick4 (4);
            bytes = encodeFlac (kick4.codes, kick4.bits, fileRate, true);
            c.held.push_back (kick4.held());
        }
        else if (name == "frame-numbered-2-to-the-30.flac")
        {
            // No more silence before the far frame than `flac -F` writes.
            const auto flac = loops::writeLoopAs (sine (220.0, 0.5, fileRate, 1), folder, "sine", "flac");
            bytes = renumberedFlac (flac, 1, 1u << 30);
            const auto damaged = folder.getChildFile ("damaged.flac"), reference = folder.getChildFile ("reference.wav");
            EXPECT_TRUE (damaged.replaceWithData (bytes.getData(), bytes.getSize()));
            EXPECT_TRUE (loops::runEncoder ({ "flac", "--silent", "--force", "-d", "-F", "-o", reference.getFullPathName(), damaged.getFullPathName() }));
            c.frames = decodedByUs (reference).getNumSamples();
        }
        else if (name == "piped-90-s.flac")
        {
            // 90 s at 8 kHz of a 200 Hz sine: read whole for the analysis; a lane sample keeps its
            // first minute and, not knowing the length, does not give one.
            constexpr double rate = 8000.0;
            std::vector<int> codes ((size_t) (90 * rate));
            juce::AudioBuffer<float> values (1, (int) codes.size());

            for (size_t i = 0; i < codes.size(); ++i)
            {
                codes[i] = (int) std::lround (16000.0 * std::sin (loops::twoPi * 200.0 * (double) i / rate));
                values.setSample (0, (int) i, (float) codes[i] / 32768.0f);
            }

            bytes = encodeFlac (codes, 16, rate, false);
            c.rate = rate;
            c.frames = (juce::int64) codes.size();
            c.laneFrames = 60 * (juce::int64) rate;
            c.laneNote = "only its first 60 s are kept.";
            values.setSize (1, (int) c.laneFrames, true); // the minute every reading holds
            c.held.push_back ({ values, 0, 1, 1, 0.0f });
        }
        else if (name == "70-s-at-8-khz.wav")
        {
            // Read whole for the analysis; a lane sample keeps its first minute.
            const auto wav = loops::writeRawWav (folder.getChildFile ("long.wav"), 8000, 1, 70 * 8000 * 2, 70 * 8000, 0x10);
            EXPECT_TRUE (wav.loadFileAsData (bytes));
            c.rate = 8000.0;
            c.frames = 70 * 8000;
            c.laneFrames = 60 * 8000;
            c.laneNote = "only its first 60 s of 70 s are kept.";
        }
        else if (name == "12-bit.wav" || name == "20-bit.wav")
        {
            const IntegerKick kick (name.getIntValue());
            const auto sampleBytes = (kick.bits + 7) / 8;
            bytes = integerWav (kick, 1, sampleBytes, sampleBytes);
            c.held.push_back (kick.held());
        }
        else if (name == "12-bit.aiff" || name == "20-bit.aiff")
        {
            const IntegerKick kick (name.getIntValue());
            bytes = aiff (kick, nullptr, (kick.bits + 7) / 8, true);
            c.held.push_back (kick.held());
        }
        else if (name == "sowt.aifc")
        {
            bytes = aiff (kick16, "sowt", 2, false);
            c.held.push_back (kick16.held());
        }
        else if (name == "ulaw.aifc")
        {
            bytes = aiff (kick16, "ulaw", 2, true);
            c.refusal = "'ulaw'";
        }
        else if (name == "no-channels.aifc")
        {
            // 32-bit float samples of no channels: frames of no bytes.
            bytes = aiff (kick16, "fl32", 2, true);
            constexpr size_t channelsAt = 20, bitsAt = 26; // in the COMM chunk, the first after the form type
            bytes[channelsAt] = bytes[channelsAt + 1] = 0;
            bytes[bitsAt] = 0;
            bytes[bitsAt + 1] = 32;
            c.refusal = "no channels";
        }
        else if (name.startsWith ("float-tag"))
        {
            // The float tag over integer samples: read as floats they would be noise at the clamp.
            const IntegerKick kick (name.fromFirstOccurrenceOf ("tag-", false, false).getIntValue());
            bytes = integerWav (kick, 3, kick.bits / 8, kick.bits / 8);
            c.refusal = "float samples";
        }
        else if (name == "12-bit-packed.wav")
        {
            // Two 12-bit samples in three bytes: no reader here unpacks them.
            const IntegerKick kick (12);
            bytes = riff ([&] (juce::MemoryOutputStream& out)
                          {
                              writeChunk (out, "fmt ", formatChunk (1, 2, 12, 3));
                              writeChunk (out, "data", kick.bytes (1, false)); });
            c.refusal = "packed";
        }
        else if (name == "wrong-granule.ogg")
        {
            auto link = encodeOgg (sine (220.0, 8.0, fileRate, 2), folder, "intact");
            bytes = link.bytes;
            breakMiddleGranule (bytes);
            c.channels = 2;
            c.frames = link.decoded.getNumSamples();
            c.held.push_back ({ link.decoded, 0, 1, 1, oggdecStep });
        }
        else
        {
            // Chained Ogg Vorbis: each link at its own speed, at the highest rate of the links, on as
            // many channels as the widest. Where a link is converted up, the frames at whole positions
            // of the link are its own frames.
            const auto stereo44 = encodeOgg (sine (110.0, 1.5, fileRate, 2), folder, "stereo44");
            const auto mono22 = encodeOgg (sine (220.0, 1.5, 22050.0, 1), folder, "mono22");
            c.channels = 2;

            if (name == "chained-mono-then-stereo.ogg")
            {
                bytes = joined ({ &mono22.bytes, &stereo44.bytes });
                c.held.push_back ({ mono22.decoded, 0, 2, 1, oggdecStep });
                c.held.push_back ({ stereo44.decoded, framesAt (mono22, fileRate), 1, 1, oggdecStep });
                c.frames = framesAt (mono22, fileRate) + framesAt (stereo44, fileRate);
            }
            else if (name == "chained-44-then-48-khz.ogg")
            {
                const auto stereo48 = encodeOgg (sine (330.0, 1.5, 48000.0, 2), folder, "stereo48");
                bytes = joined ({ &stereo44.bytes, &stereo48.bytes });
                c.rate = 48000.0;
                // 320 frames at 48 kHz take as long as 294 at 44.1 kHz.
                c.held.push_back ({ stereo44.decoded, 0, 320, 294, oggdecStep });
                c.held.push_back ({ stereo48.decoded, framesAt (stereo44, 48000.0), 1, 1, oggdecStep });
                c.frames = framesAt (stereo44, 48000.0) + framesAt (stereo48, 48000.0);
            }
            else
            {
                bytes = joined ({ &stereo44.bytes, &mono22.bytes });
                c.held.push_back ({ stereo44.decoded, 0, 1, 1, oggdecStep });
                c.held.push_back ({ mono22.decoded, stereo44.decoded.getNumSamples(), 2, 1, oggdecStep });
                c.frames = framesAt (stereo44, fileRate) + framesAt (mono22, fileRate);

                if (name == "chained-ogg-in-a.wav")
                {
                    // The same bytes in the data chunk of a WAV file with the Ogg Vorbis format tag.
                    const auto ogg = bytes;
                    bytes = riff ([&] (juce::MemoryOutputStream& out)
                                  {
                                      writeChunk (out, "fmt ", formatChunk (0x6750, 2, 16, 4));
                                      writeChunk (out, "data", ogg); });
                }
            }
        }

        if (c.frames == 0 && ! c.held.empty())
            c.frames = c.held.front().reference.getNumSamples();

        EXPECT_TRUE (c.file.replaceWithData (bytes.getData(), bytes.getSize()));
        return c;
    }

    // The decoded frames hold what the case says, on their first `channels` channels.
    inline void expectHolds (const juce::AudioBuffer<float>& decoded, const Case& c)
    {
        ASSERT_EQ (decoded.getNumSamples(), c.frames);

        for (const auto& held : c.held)
        {
            const auto& reference = held.reference;

            for (int c2 = 0; c2 < decoded.getNumChannels(); ++c2)
            {
                const auto referenceChannel = std::min (c2, reference.getNumChannels() - 1);
                auto worst = 0.0f;

                for (juce::int64 k = 0; k * held.referenceEvery < reference.getNumSamples(); ++k)
                {
                    const auto frame = held.at + k * held.every;
                    ASSERT_LT (frame, decoded.getNumSamples());
                    worst = std::max (worst, std::abs (decoded.getSample (c2, (int) frame) - reference.getSample (referenceChannel, (int) (k * held.referenceEvery))));
                }

                EXPECT_LE (worst, held.tolerance) << "channel " << c2 << " from frame " << held.at;
            }
        }
    }
} // namespace dsg::test::unusual
