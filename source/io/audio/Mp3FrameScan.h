#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

// Where a stream holds MP3 audio. Sync words are common in any bytes (PCM, random data, a renamed
// WAV), so a header alone proves nothing: audio starts only where frames chain, each header followed,
// at the length it gives, by further headers that agree on version, layer, rate and channels. The
// decoder is handed these runs of frames and nothing else.
namespace dsg
{
    // Bytes of junk crossed between runs of frames (a hole of 64 KB of zeros that an interrupted
    // download leaves, with the frames it broke), and before the first. Further on, the stream has
    // ended.
    inline constexpr juce::int64 maxMp3JunkBytes = 128 * 1024;

    // Frames a run must show in a row (or end the stream cleanly) before it counts as audio.
    inline constexpr int mp3ChainFrames = 4;

    struct Mp3FrameRun
    {
        juce::int64 start = 0, bytes = 0; // whole frames, back to back, in the stream
    };

    // The runs of chaining MPEG audio frames from the start of the stream, in order; empty when none
    // starts within maxMp3JunkBytes of the start (ID3v2 tags aside, which are passed over by their
    // size wherever they stand). Reads only frame headers and the junk it searches; the stream is
    // left anywhere.
    std::vector<Mp3FrameRun> findMp3FrameRuns (juce::InputStream& stream);

    // The bytes of an ID3v2 tag that begins at `bytes` (its header, body and footer), or 0 when the
    // ten bytes there are no tag header.
    juce::int64 id3v2TagBytes (const std::uint8_t* bytes) noexcept;
} // namespace dsg
