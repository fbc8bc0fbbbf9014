#pragma once

#include "io/audio/DecoderAudioFormat.h"
#include "io/audio/ExplainingAudioFormat.h"

namespace dsg
{
    // Reads MP3 (MPEG 1, 2 and 2.5, layers I to III, layer III in free format too) through the system's
    // libmpg123, a maintained decoder, in place of the framework's own, which writes out of bounds on
    // some damaged frames. The reader decodes from any seekable input stream to 32-bit float samples,
    // mono or stereo. Only runs of frames that chain are decoded (see Mp3FrameScanner), found as
    // decoding goes on: junk before them, a hole of junk or zeros between them (up to maxMp3JunkBytes),
    // tags and whatever follows them is left out, and a stream without such a run is refused with the
    // reason. Opening reads the first frames only, so reading the first minute of a file of ten hours
    // costs what the minute does: the length is a bound by the stream's bytes (see BoundedLengthReader)
    // until decoding reaches the end, and the format is that of the first frame. Files of different
    // rates or channel counts joined into one play whole in that format (the decoder converts the other
    // frames); a free-format file joined after one of another frame length is decoded by the decoder
    // opened anew, as it is on its own. Every frame is decoded whole (no gapless trimming of the encoder's delay and padding),
    // as the framework's decoder read MPEG-1 files. Reading only: there is no writer.
    class Mpg123AudioFormat final : public DecoderAudioFormat, public ExplainingAudioFormat
    {
    public:
        Mpg123AudioFormat();

        juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;
        juce::AudioFormatReader* createReaderExplaining (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails, juce::String& problem) override;
    };
} // namespace dsg
