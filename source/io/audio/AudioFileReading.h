#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Opening and decoding the audio files a user hands over (lane samples, loops for the analysis). A file
// is opened only when it is a regular file, its header is checked before anything is allocated, no
// more frames are read than the file can hold, and the samples come back finite and bounded.
namespace dsg
{
    // WAV and AIFF (behind a check of their chunks, see CheckedAudioFormats), FLAC (through libFLAC, see
    // LibFlacAudioFormat), Ogg Vorbis (through libvorbisfile, see VorbisAudioFormat) and MP3 (through
    // libmpg123, see Mpg123AudioFormat).
    void registerAudioFileFormats (juce::AudioFormatManager& formats);

    // Rates a file may have. Work on a lane sample grows with the ratio of the session rate to the
    // file's rate (its copy at the session rate) and with the inverse ratio (its table of progress
    // steps), so a header claiming 1 Hz or 4 GHz would make a small file size a huge allocation.
    inline constexpr double minFileSampleRate = 8000.0, maxFileSampleRate = 384000.0;

    // Channels a file may have: up to 64 keep every frame of the WAV and AIFF readers within 256 bytes.
    inline constexpr unsigned int maxFileChannels = 64;

    // True for 1 to maxFileChannels channels at minFileSampleRate to maxFileSampleRate.
    bool isReadableLayout (unsigned int channels, double sampleRate) noexcept;

    // What a refusal by isReadableLayout says, after the layout it names.
    inline constexpr const char* readableLayoutText = "outside what is read (1 to 64 channels at 8 to 384 kHz)";

    enum class AudioOpenStatus
    {
        ok,
        missing, // no such file, a folder, or a link that leads nowhere
        notRegular, // a FIFO, device or socket: never read
        unsupported // no format reads it, or its header describes what no reader here can read
    };

    struct OpenedAudioFile
    {
        AudioOpenStatus status = AudioOpenStatus::missing;
        std::unique_ptr<juce::AudioFormatReader> reader;
        juce::int64 fileBytes = 0; // the size of what the reader reads
        juce::String problem; // unless ok: a sentence on why the file is not read
    };

    // Opens a reader of the regular file by what its first bytes say it holds, never by its name:
    // RIFF, RIFX and RF64 go to the WAV reader, FORM to the AIFF reader, fLaC (after an ID3v2 tag or
    // not) to the FLAC reader, OggS to the Ogg Vorbis reader; a MIDI file is refused; anything else
    // goes to the MP3 reader, which decodes only frames that chain and refuses other bytes. Never
    // throws: a file that makes opening fail in any way (memory running out included) is unsupported.
    OpenedAudioFile openAudioFile (const juce::File& file, juce::AudioFormatManager& formats);

    // The same for a file's contents in memory; the data must outlive the reader.
    OpenedAudioFile openAudioData (const void* data, size_t size, juce::AudioFormatManager& formats);

    // True for WAV and AIFF, whose frames take a fixed number of bytes: what a file holds bounds their
    // length exactly, while a compressed file's bytes bound it only loosely.
    bool isUncompressedAudio (const juce::AudioFormatReader& reader);

    // The frames worth reading from the start: what the header claims, but no more than `maxSeconds`
    // at the file's rate (infinity for no such limit), and no more than the file's bytes can hold
    // (exactly for uncompressed formats, by a generous bound for compressed ones), so a header
    // claiming more costs nothing.
    juce::int64 readableFrames (const juce::AudioFormatReader& reader, juce::int64 fileBytes, double maxSeconds);

    // The file's length in frames where it is known: what an uncompressed file's bytes hold of what
    // its header claims, what a compressed stream says of itself, or where decoding found its end. None
    // for a compressed stream that does not say and has not been decoded to its end: its
    // lengthInSamples is only a bound (see BoundedLengthReader).
    std::optional<juce::int64> knownLength (const juce::AudioFormatReader& reader, juce::int64 fileBytes);

    // True when the file holds a frame at `frame`: what a compressed file holds is found by decoding
    // there (a block at most), so this is best asked where the last read ended.
    bool holdsFrameAt (juce::AudioFormatReader& reader, juce::int64 fileBytes, juce::int64 frame);

    // No compressed format here stores more frames per byte than this; silence in long FLAC blocks
    // comes closest, at a few thousand.
    inline constexpr juce::int64 maxCompressedFramesPerByte = 8192;

    // Samples further from zero than this are taken as broken data and clamped (+18 dB over full scale).
    inline constexpr float maxDecodedSampleMagnitude = 8.0f;

    // Empty unless a read of the reader's file failed since it was opened (an I/O error, as on a bad
    // block or a share that went away, rather than its end); then a sentence saying so, with what the
    // system said.
    juce::String fileReadProblem (const juce::AudioFormatReader& reader);

    // Decodes `frames` frames of the first `channels` channels from the start of the file into `out`,
    // made finite and bounded: NaN and infinities become 0, values beyond maxDecodedSampleMagnitude
    // are clamped to it. A compressed file is decoded block by block and ends where its data ends
    // (within a block of padding), however many frames its header claims, so `out` may be shorter.
    // False, with `out` empty, when memory runs out, the reader fails or a read of the file failed
    // (see fileReadProblem): frames after a failed read are not the file's; never throws.
    bool decodeAudioFrames (juce::AudioFormatReader& reader, int channels, juce::int64 frames, juce::AudioBuffer<float>& out);

    // Frame i of the first `frames` heard in mono: the first channel, or, with `mixFirstTwo` and two
    // channels or more, the mean of the first two.
    void mixDownToMono (const juce::AudioBuffer<float>& audio, int frames, bool mixFirstTwo, float* mono) noexcept;

    // Decodes as decodeAudioFrames does, one block at a time, and hands the mono mix of each block
    // (mixDownToMono) to `take`: no more than a block of the file's channels is held at once. False
    // when the reader fails or a read of the file failed; what was taken stays taken. Memory running out throws std::bad_alloc, so
    // the caller can say so.
    bool decodeMonoBlocks (juce::AudioFormatReader& reader, juce::int64 frames, bool mixFirstTwo, const std::function<void (const float* mono, int count)>& take);

    // The same into `out`, which holds the decoded frames and has room for `spareFrames` more. False,
    // with `out` empty, when the reader fails or a read of the file failed; std::bad_alloc, with `out`
    // empty, when memory runs out.
    bool decodeMonoFrames (juce::AudioFormatReader& reader, juce::int64 frames, bool mixFirstTwo, std::vector<float>& out, size_t spareFrames = 0);
} // namespace dsg
