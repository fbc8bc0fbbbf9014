#pragma once

#include <juce_core/juce_core.h>

// The structure of a WAV or AIFF(-C) file, found before any framework reader sees it. The framework's
// readers parse every metadata chunk they know (cue points, labels, loops, instrument and broadcast
// data) with the sizes and counts the file claims, and decode only some sample sizes: a claimed size
// can make them allocate gigabytes or loop forever, and a sample size they do not decode leaves their
// buffer unwritten. So the chunks are walked here within the file's size, only the format and audio
// chunks are read, and the reader is handed a header of its own (see SplicedInputStream) that holds a
// layout it decodes correctly.
namespace dsg
{
    struct CheckedContainer
    {
        enum class Verdict
        {
            notThisFormat, // the file does not start as this container: another format may read it
            refused, // the container, but nothing here reads what it holds: `problem` says why
            readable, // uncompressed frames: hand the reader `header` and then the data range
            oggVorbis, // an Ogg Vorbis stream in a WAV file's data chunk, for the Ogg Vorbis reader
            mpeg // MPEG audio frames in a WAV file's data chunk (format 0x0050 or 0x0055), for the MP3 reader
        };

        Verdict verdict = Verdict::notThisFormat;
        juce::String problem; // a sentence on what makes the file unreadable, when refused
        juce::MemoryBlock header; // a file header that describes the data range alone
        juce::int64 dataStart = 0, dataBytes = 0; // the audio, within the file's size
    };

    // The stream is read from its start (whatever its position) and left anywhere.
    CheckedContainer checkWavContainer (juce::InputStream& stream);
    CheckedContainer checkAiffContainer (juce::InputStream& stream);
} // namespace dsg
