#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <vector>

// Where a stream holds MP3 audio. Sync words are common in any bytes (PCM, random data, a renamed
// WAV), so a header alone proves nothing: audio starts only where frames chain, each header followed,
// at the length it gives, by further headers that agree on version, layer, rate and channels. A
// free-format header gives no length: the first frame of a run is as long as the distance to the next
// header of its stream, the others as long as it, with their own padding, as the decoder reads them.
// That distance is found, not foretold, so it proves nothing: each frame of a free-format run that is
// to prove itself must hold side information an encoder would write, for main data that fits it, and
// before padding such a run needs a frame more than a standard one. The decoder is handed these runs
// of frames and nothing else.
namespace dsg
{
    // Bytes of junk crossed between runs of frames (a hole of 64 KB of zeros that an interrupted
    // download leaves, with the frames it broke), and before the first. Further on, the stream has
    // ended. Over the whole stream, the junk crossed and the tags passed (each counts as
    // mp3TagJunkBytes) may come to this much plus the bytes of the frames found, so that the search
    // costs what the frames it yields cost to decode, and a fixed amount more.
    inline constexpr juce::int64 maxMp3JunkBytes = 128 * 1024;

    // What passing a tag by its size costs the search: a read at its end.
    inline constexpr juce::int64 mp3TagJunkBytes = 1024;

    // Frames a run must show in a row before it counts as audio, unless fewer end the stream cleanly
    // (see Mp3FrameScanner).
    inline constexpr int mp3ChainFrames = 4;

    // No MPEG audio frame carries less than 8 kb/s, a little under 1,000 bytes a second once frame
    // lengths are rounded down: a stream of N bytes plays for less than N / 900 seconds.
    inline constexpr double minMp3BytesPerSecond = 900.0;

    struct Mp3FrameRun
    {
        juce::int64 start = 0, bytes = 0; // whole frames, back to back, in the stream

        // The decoder starts anew here: a free-format stream begins whose frame length differs from
        // the one the decoder learnt (from the first free-format frame it met), as where files are joined.
        bool newStream = false;
    };

    // Finds the runs of chaining MPEG audio frames from the start of a stream, in order, only as far
    // as it is asked to: what reading the first minute of a file costs does not grow with the file.
    // Tags are passed over by their sizes: ID3v2 wherever it stands, an APE tag that starts with its
    // header, and the tags players look for at the end of a stream (ID3v1, an APE tag found by its
    // footer, Lyrics3v2), before which the frames end. Fewer than mp3ChainFrames frames count as a
    // run only where they end the stream cleanly: at its end or at a tag, or, two or more of them
    // (three in free format), where nothing but zeros or line ends follows them (the padding one-shots
    // are often saved with), to the end, a tag, or further than the scan crosses junk. Reads only
    // frame headers and side information, tags' sizes, the junk it searches and at most
    // maxMp3JunkBytes of padding beyond it, each byte once, whatever follows; the stream, which must
    // outlive the scanner, is left anywhere.
    class Mp3FrameScanner
    {
    public:
        explicit Mp3FrameScanner (juce::InputStream& stream);
        ~Mp3FrameScanner();

        // Scans on until the runs hold `frameBytes` bytes, or the frames have ended: no run starts
        // within maxMp3JunkBytes of the last, the junk crossed has used up what the frames allow, or
        // the stream's audio ends.
        void scanUntil (juce::int64 frameBytes);

        // The runs found so far; the last may still grow as the scan goes on.
        const std::vector<Mp3FrameRun>& getRuns() const noexcept { return runs; }

        // The bytes of all the runs found so far.
        juce::int64 getFrameBytes() const noexcept { return frameBytes; }

        // The bytes where frames may stand: the stream up to the tags at its end.
        juce::int64 getAudioEnd() const noexcept;

    private:
        struct Walk;
        std::unique_ptr<Walk> walk;
        std::vector<Mp3FrameRun> runs;
        juce::int64 frameBytes = 0;
        bool finished = false;

        JUCE_DECLARE_NON_COPYABLE (Mp3FrameScanner)
    };

    // The bytes of an ID3v2 tag that begins at `bytes` (its header, body and footer), or 0 when the
    // ten bytes there are no tag header.
    juce::int64 id3v2TagBytes (const std::uint8_t* bytes) noexcept;
} // namespace dsg
