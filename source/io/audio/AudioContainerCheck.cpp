#include "io/audio/AudioContainerCheck.h"

#include "io/audio/AudioFileReading.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>

namespace dsg
{
    namespace
    {
        // The walk reads chunk headers a few bytes at a time; a buffer keeps a file of many small chunks
        // cheap to walk.
        constexpr int walkBufferBytes = 4096;

        // Samples of 8 to 32 bits, stored in whole bytes: 1 to 4 bytes per sample.
        constexpr int minSampleBits = 8, maxSampleBits = 32;

        // The framework's AIFF reader takes the FORM size as a signed 32-bit number.
        constexpr juce::int64 maxAiffDataBytes = std::numeric_limits<std::int32_t>::max() - 64;

        // Above this a WAV header needs 64-bit sizes (RF64).
        constexpr juce::int64 maxRiffDataBytes = 0xffffffffLL - 64;

        constexpr juce::uint32 rf64PlaceholderSize = 0xffffffffu;

        // WAV format tags.
        constexpr int wavPcm = 1, wavFloat = 3, wavMpeg = 0x50, wavMpegLayer3 = 0x55, wavExtensible = 0xfffe;

        // Reads whole byte runs at given positions of a stream of known size.
        class ChunkBytes
        {
        public:
            explicit ChunkBytes (juce::InputStream& stream)
                : total (std::max<juce::int64> (0, stream.getTotalLength()))
                , buffered (&stream, walkBufferBytes, false)
            {
            }

            // False unless all `count` bytes lie in the file and were read.
            bool readAt (juce::int64 position, void* dest, int count)
            {
                return position >= 0 && count >= 0 && position <= total - count && buffered.setPosition (position)
                       && buffered.read (dest, count) == count;
            }

            // Calls visit (id, body, span) for each chunk from byte 12 on while it returns true, `span`
            // being the bytes the body takes, which `visit` may change, as it may move `end`. Every step
            // moves on by at least a chunk header, and nothing is read but the headers and what `visit`
            // reads: a chunk is skipped by its size, and one that runs past the end ends the walk. An
            // odd-sized chunk is followed by a pad byte, which some writers leave out: where the byte
            // before the next chunk's place starts a likelier chunk ID than its place does (one of the
            // chunks read here, or any ID where its place holds none), the walk goes on from that byte.
            // In a file that has its pad bytes, the byte before an ID is a pad byte (a zero, as writers
            // write it), and the walk is as it always was.
            template <typename Visit>
            void walkChunks (juce::int64& end, bool bigEndian, Visit&& visit)
            {
                for (juce::int64 position = 12; position <= end - 8;)
                {
                    unsigned char chunk[8];

                    if (! readAt (position, chunk, sizeof (chunk)))
                        return;

                    const auto body = position + 8;
                    auto span = (juce::int64) (bigEndian ? juce::ByteOrder::bigEndianInt (chunk + 4) : juce::ByteOrder::littleEndianInt (chunk + 4));

                    if (! visit (chunk, body, span))
                        return;

                    position = body + span + (span & 1);

                    if ((span & 1) != 0 && position <= end - 8 && chunkIdLikelihood (position - 1) > chunkIdLikelihood (position))
                        --position;
                }
            }

            // 2 when the four bytes at `position` are the ID of a chunk read here, 1 for any other ID
            // (printable ASCII), 0 for none.
            int chunkIdLikelihood (juce::int64 position)
            {
                unsigned char id[4];

                if (! readAt (position, id, sizeof (id)) || ! std::all_of (id, id + sizeof (id), [] (unsigned char c)
                                                                           { return c >= 0x20 && c < 0x7f; }))
                    return 0;

                for (const auto* read : { "fmt ", "data", "COMM", "SSND" })
                    if (std::memcmp (id, read, sizeof (id)) == 0)
                        return 2;

                return 1;
            }

            const juce::int64 total;

        private:
            juce::BufferedInputStream buffered;
        };

        bool isId (const unsigned char* bytes, const char* id) noexcept
        {
            return std::memcmp (bytes, id, 4) == 0;
        }

        CheckedContainer refuse (const juce::String& problem)
        {
            CheckedContainer result;
            result.verdict = CheckedContainer::Verdict::refused;
            result.problem = problem;
            return result;
        }

        int bytesPerSample (int bits) noexcept { return (bits + 7) / 8; }

        // Where the chunk walk ends: at the size the container declares, within the file; a size of
        // 0 is what streaming writers leave before they know it, and the chunks run to the file's end.
        juce::int64 walkEnd (juce::int64 fileBytes, juce::uint32 declaredBytes) noexcept
        {
            return declaredBytes == 0 ? fileBytes : std::min (fileBytes, 8 + (juce::int64) declaredBytes);
        }

        // A four-character code as a refusal names it: its letters, digits and blanks.
        juce::String codeText (const void* code)
        {
            juce::String text;

            for (int i = 0; i < 4; ++i)
                if (const auto c = static_cast<const unsigned char*> (code)[i]; c < 0x80 && (std::isalnum (c) || c == ' '))
                    text += (char) c;

            return text;
        }

        // What no sample size may be: the readers decode integer samples of 8 to 32 bits and float
        // samples of 32.
        juce::String sampleSizeProblem (int channels, int bits, bool isFloat)
        {
            if (channels < 1)
                return "It declares no channels.";

            // The framework's readers take the channel count as a signed 16-bit number.
            if ((unsigned int) channels > maxFileChannels)
                return "It has " + juce::String (channels) + " channels, " + readableLayoutText + ".";

            if (isFloat && bits != 32)
                return "Its " + juce::String (bits) + "-bit float samples are not read: float samples of 32 bits are.";

            if (bits < minSampleBits || bits > maxSampleBits)
                return "Its " + juce::String (bits) + "-bit samples are not read: integer samples of 8 to 32 bits are.";

            return {};
        }

        //==============================================================================
        struct WavFormat
        {
            int tag = 0; // the sub-format's tag for an extensible file
            int channels = 0, blockAlign = 0, bits = 0;
            juce::uint32 sampleRate = 0;
        };

        bool isOggVorbisTag (int tag) noexcept
        {
            return tag == 0x674f || tag == 0x6750 || tag == 0x6751 || tag == 0x676f || tag == 0x6770 || tag == 0x6771;
        }

        // The tag an extensible format's sub-format GUID stands for: the tag in its first bytes under the
        // standard GUID suffix, PCM for the ambisonic B-format GUID that the framework reads too, and the
        // extensible tag itself for any other GUID.
        int extensibleSubFormatTag (const unsigned char* guid) noexcept
        {
            static const unsigned char standardSuffix[14] = { 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };
            static const unsigned char ambisonicSuffix[12] = { 0x21, 0x07, 0xd3, 0x11, 0x86, 0x44, 0xc8, 0xc1, 0xca, 0x00, 0x00, 0x00 };

            if (std::memcmp (guid + 2, standardSuffix, sizeof (standardSuffix)) == 0)
                return (int) juce::ByteOrder::littleEndianShort (guid);

            if (juce::ByteOrder::littleEndianInt (guid) == (juce::uint32) wavPcm && std::memcmp (guid + 4, ambisonicSuffix, sizeof (ambisonicSuffix)) == 0)
                return wavPcm;

            return wavExtensible;
        }

        // What makes the format unreadable; empty when its frames can be read as whole-byte samples.
        juce::String wavFormatProblem (const WavFormat& f)
        {
            if (f.tag == wavExtensible)
                return "Its extensible format chunk names no sub-format a reader here decodes.";

            if (f.tag != wavPcm && f.tag != wavFloat)
                return "Its samples are compressed (WAV format 0x" + juce::String::toHexString (f.tag).paddedLeft ('0', 4) + "), which no reader here decodes.";

            if (auto problem = sampleSizeProblem (f.channels, f.bits, f.tag == wavFloat); problem.isNotEmpty())
                return problem;

            // A sample size between whole bytes (12, 20 bits) fills its bytes, left-justified, when the
            // block size says so; packed any tighter, no reader here decodes it.
            if (f.bits % 8 != 0 && f.blockAlign != f.channels * bytesPerSample (f.bits))
                return "Its " + juce::String (f.bits) + "-bit samples are packed in " + juce::String (f.blockAlign) + "-byte frames of "
                       + juce::String (f.channels) + " channels, which no reader here decodes.";

            return {};
        }

        void writeWavHeader (juce::MemoryBlock& header, const WavFormat& f, juce::int64 dataBytes)
        {
            juce::MemoryOutputStream out (header, false);
            const auto sampleBytes = bytesPerSample (f.bits);
            const auto blockAlign = std::min (f.channels * sampleBytes, 0xffff);
            constexpr juce::int64 formatChunkBytes = 8 + 16, dataHeaderBytes = 8, ds64ChunkBytes = 8 + 28;
            const auto big = dataBytes > maxRiffDataBytes;

            if (big)
            {
                out.write ("RF64", 4);
                out.writeInt ((int) rf64PlaceholderSize);
                out.write ("WAVEds64", 8);
                out.writeInt (28);
                out.writeInt64 (4 + ds64ChunkBytes + formatChunkBytes + dataHeaderBytes + dataBytes);
                out.writeInt64 (dataBytes);
                out.writeInt64 (0);
                out.writeInt (0);
            }
            else
            {
                out.write ("RIFF", 4);
                out.writeInt ((int) (4 + formatChunkBytes + dataHeaderBytes + dataBytes));
                out.write ("WAVE", 4);
            }

            out.write ("fmt ", 4);
            out.writeInt (16);
            out.writeShort ((short) f.tag);
            out.writeShort ((short) f.channels);
            out.writeInt ((int) f.sampleRate);
            out.writeInt ((int) (f.sampleRate * (juce::uint32) blockAlign));
            out.writeShort ((short) blockAlign);
            out.writeShort ((short) (sampleBytes * 8)); // 12-bit samples are read as the 16-bit ones they fill
            out.write ("data", 4);
            out.writeInt (big ? (int) rf64PlaceholderSize : (int) dataBytes);
        }

        //==============================================================================
        struct AiffFormat
        {
            int channels = 0, bits = 0;
            juce::uint32 frames = 0;
            unsigned char sampleRate[10] {}; // an 80-bit float, passed on as it stands
            char compression[4] { 'N', 'O', 'N', 'E' };
        };

        bool isCompression (const AiffFormat& f, const char* id) noexcept
        {
            return std::memcmp (f.compression, id, 4) == 0;
        }

        bool isFloatAiff (const AiffFormat& f) noexcept
        {
            return isCompression (f, "fl32") || isCompression (f, "FL32");
        }

        juce::String aiffFormatProblem (const AiffFormat& f)
        {
            if (! (isFloatAiff (f) || isCompression (f, "NONE") || isCompression (f, "twos") || isCompression (f, "sowt")))
                return "Its samples are compressed ('" + codeText (f.compression)
                       + "'), which no reader here decodes.";

            return sampleSizeProblem (f.channels, f.bits, isFloatAiff (f));
        }

        void writeAiffHeader (juce::MemoryBlock& header, const AiffFormat& f, juce::int64 dataBytes)
        {
            juce::MemoryOutputStream out (header, false);
            const auto sampleBytes = bytesPerSample (f.bits);
            const auto frameBytes = (juce::int64) f.channels * sampleBytes;
            // A count of 0 is what streaming writers leave before they know the length: the sound data says it.
            const auto claimed = f.frames > 0 ? (juce::int64) f.frames : std::numeric_limits<juce::int64>::max();
            const auto frames = std::min ({ claimed, dataBytes / frameBytes, (juce::int64) std::numeric_limits<std::int32_t>::max() });
            constexpr int commBytes = 22;

            out.write ("FORM", 4);
            out.writeIntBigEndian ((int) (4 + 8 + commBytes + 8 + 8 + dataBytes));
            out.write ("AIFCCOMM", 8);
            out.writeIntBigEndian (commBytes);
            out.writeShortBigEndian ((short) f.channels);
            out.writeIntBigEndian ((int) frames);
            out.writeShortBigEndian ((short) (sampleBytes * 8)); // samples between whole bytes fill them, left-justified
            out.write (f.sampleRate, sizeof (f.sampleRate));
            out.write (isFloatAiff (f) ? "fl32" : (isCompression (f, "sowt") ? "sowt" : "NONE"), 4);
            out.write ("SSND", 4);
            out.writeIntBigEndian ((int) (8 + dataBytes));
            out.writeIntBigEndian (0);
            out.writeIntBigEndian (0);
        }
    } // namespace

    CheckedContainer checkWavContainer (juce::InputStream& stream)
    {
        ChunkBytes bytes (stream);
        unsigned char head[12];

        if (! bytes.readAt (0, head, sizeof (head)) || ! (isId (head, "RIFF") || isId (head, "RF64") || isId (head, "RIFX")))
            return {};

        if (! isId (head + 8, "WAVE"))
            return refuse ("It is a RIFF file of another kind ('" + codeText (head + 8) + "'), not WAV audio.");

        if (isId (head, "RIFX"))
            return refuse ("It is a big-endian WAV (RIFX) file, which no reader here decodes.");

        const auto rf64 = isId (head, "RF64");
        const auto riffBytes = juce::ByteOrder::littleEndianInt (head + 4);
        auto end = rf64 ? bytes.total : walkEnd (bytes.total, riffBytes);
        auto streamed = ! rf64 && riffBytes == 0;
        juce::uint64 rf64DataBytes = 0;
        WavFormat format;
        auto haveFormat = false, haveData = false;
        juce::String problem;
        CheckedContainer result;

        bytes.walkChunks (end, false, [&] (const unsigned char* id, juce::int64 body, juce::int64& span)
                          {
                              if (rf64 && body == 20 && isId (id, "ds64")) // the first chunk
                              {
                                  unsigned char sizes[16];

                                  if (span >= 16 && bytes.readAt (body, sizes, sizeof (sizes)))
                                  {
                                      const auto rf64Bytes = juce::ByteOrder::littleEndianInt64 (sizes);
                                      rf64DataBytes = juce::ByteOrder::littleEndianInt64 (sizes + 8);
                                      end = rf64Bytes > 0 && rf64Bytes < (juce::uint64) bytes.total ? 8 + (juce::int64) rf64Bytes : bytes.total;
                                      streamed = rf64Bytes == 0;
                                  }
                              }
                              else if (isId (id, "fmt ") && ! haveFormat)
                              {
                                  unsigned char fmt[40] {};
                                  const auto extensible = span >= 40;

                                  if (span < 16 || ! bytes.readAt (body, fmt, extensible ? 40 : 16))
                                  {
                                      problem = "Its format chunk is cut short.";
                                      return false;
                                  }

                                  format.tag = (int) juce::ByteOrder::littleEndianShort (fmt);
                                  format.channels = (int) juce::ByteOrder::littleEndianShort (fmt + 2);
                                  format.sampleRate = juce::ByteOrder::littleEndianInt (fmt + 4);
                                  format.blockAlign = (int) juce::ByteOrder::littleEndianShort (fmt + 12);
                                  format.bits = (int) juce::ByteOrder::littleEndianShort (fmt + 14);

                                  // An extensible format without its sub-format GUID stays extensible: unreadable.
                                  if (format.tag == wavExtensible && extensible)
                                      format.tag = extensibleSubFormatTag (fmt + 24);

                                  haveFormat = true;
                              }
                              else if (isId (id, "data") && ! haveData)
                              {
                                  if (rf64 && span == rf64PlaceholderSize)
                                      span = (juce::int64) std::min (rf64DataBytes, (juce::uint64) bytes.total);

                                  if (streamed && span == 0)
                                      span = bytes.total - body;

                                  result.dataStart = body;
                                  result.dataBytes = juce::jlimit<juce::int64> (0, std::max<juce::int64> (0, bytes.total - body), span);
                                  haveData = true;
                              }

                              return ! (haveFormat && haveData); });

        if (problem.isNotEmpty())
            return refuse (problem);

        if (! haveFormat)
            return refuse ("It has no format chunk before the end of the file.");

        if (! haveData)
            return refuse ("It has no data chunk before the end of the file.");

        if (isOggVorbisTag (format.tag))
        {
            result.verdict = CheckedContainer::Verdict::oggVorbis;
            return result;
        }

        if (format.tag == wavMpeg || format.tag == wavMpegLayer3)
        {
            result.verdict = CheckedContainer::Verdict::mpeg;
            return result;
        }

        if (const auto unreadable = wavFormatProblem (format); unreadable.isNotEmpty())
            return refuse (unreadable);

        result.verdict = CheckedContainer::Verdict::readable;
        writeWavHeader (result.header, format, result.dataBytes);
        return result;
    }

    CheckedContainer checkAiffContainer (juce::InputStream& stream)
    {
        ChunkBytes bytes (stream);
        unsigned char head[12];

        if (! bytes.readAt (0, head, sizeof (head)) || ! isId (head, "FORM"))
            return {};

        const auto compressed = isId (head + 8, "AIFC");

        if (! compressed && ! isId (head + 8, "AIFF"))
            return refuse ("It is an IFF file of another kind ('" + codeText (head + 8) + "'), not AIFF audio.");

        const auto formBytes = juce::ByteOrder::bigEndianInt (head + 4);
        auto end = walkEnd (bytes.total, formBytes);
        AiffFormat format;
        auto haveFormat = false, haveData = false;
        juce::String problem;
        CheckedContainer result;

        bytes.walkChunks (end, true, [&] (const unsigned char* id, juce::int64 body, juce::int64& span)
                          {
                              if (isId (id, "COMM") && ! haveFormat)
                              {
                                  // 18 bytes, and in an AIFF-C file the compression type after them when the chunk holds it.
                                  unsigned char comm[22];
                                  const auto withCompression = compressed && span >= 22;

                                  if (span < 18 || ! bytes.readAt (body, comm, withCompression ? 22 : 18))
                                  {
                                      problem = "Its COMM chunk is cut short.";
                                      return false;
                                  }

                                  format.channels = (int) juce::ByteOrder::bigEndianShort (comm);
                                  format.frames = juce::ByteOrder::bigEndianInt (comm + 2);
                                  format.bits = (int) juce::ByteOrder::bigEndianShort (comm + 6);
                                  std::memcpy (format.sampleRate, comm + 8, sizeof (format.sampleRate));

                                  if (withCompression)
                                      std::memcpy (format.compression, comm + 18, 4);

                                  haveFormat = true;
                              }
                              else if (isId (id, "SSND") && ! haveData)
                              {
                                  unsigned char offset[4];

                                  if (formBytes == 0 && span == 0)
                                      span = bytes.total - body;

                                  if (span >= 8 && bytes.readAt (body, offset, sizeof (offset)))
                                  {
                                      const auto skipped = (juce::int64) juce::ByteOrder::bigEndianInt (offset);
                                      result.dataStart = std::min (bytes.total, body + 8 + skipped);
                                      result.dataBytes = juce::jlimit<juce::int64> (0, bytes.total - result.dataStart, span - 8 - skipped);
                                  }

                                  haveData = true;
                              }

                              return ! (haveFormat && haveData); });

        if (problem.isNotEmpty())
            return refuse (problem);

        if (! haveFormat)
            return refuse ("It has no COMM chunk before the end of the file.");

        if (! haveData)
            return refuse ("It has no SSND chunk before the end of the file.");

        if (const auto unreadable = aiffFormatProblem (format); unreadable.isNotEmpty())
            return refuse (unreadable);

        result.dataBytes = std::min (result.dataBytes, maxAiffDataBytes);
        result.verdict = CheckedContainer::Verdict::readable;
        writeAiffHeader (result.header, format, result.dataBytes);
        return result;
    }
} // namespace dsg
