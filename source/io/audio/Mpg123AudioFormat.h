#pragma once

#include "io/audio/DecoderAudioFormat.h"
#include "io/audio/ExplainingAudioFormat.h"

namespace dsg
{
    // Reads MP3 (MPEG 1, 2 and 2.5, layers I to III) through the system's libmpg123, a maintained
    // decoder, in place of the framework's own, which writes out of bounds on some damaged frames. The
    // reader decodes from any seekable input stream to 32-bit float samples, mono or stereo, with the
    // length found by walking the frames, so a header cannot claim more than the stream holds. Files of
    // different rates joined into one play whole at the rate the stream begins with (the decoder
    // converts the other frames), stereo when any part is. Only runs of frames that chain are decoded
    // (see Mp3FrameScan): junk before them, a hole of junk or zeros between them (up to
    // maxMp3JunkBytes) and whatever follows them is left out, and a stream without such a run is
    // refused with the reason. Where decoding yields fewer frames than the walk counted, the file ends there
    // (its length drops to them and the rest reads as silence). Every frame is decoded whole (no
    // gapless trimming of the encoder's delay and padding), as the framework's decoder read MPEG-1
    // files. Reading only: there is no writer.
    class Mpg123AudioFormat final : public DecoderAudioFormat, public ExplainingAudioFormat
    {
    public:
        Mpg123AudioFormat();

        juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;
        juce::AudioFormatReader* createReaderExplaining (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails, juce::String& problem) override;
    };
} // namespace dsg
