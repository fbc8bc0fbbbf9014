#pragma once

#include "io/audio/DecoderAudioFormat.h"
#include "io/audio/ExplainingAudioFormat.h"

namespace dsg
{
    // Reads Ogg Vorbis through the system's libvorbisfile, in place of the framework's reader, which
    // takes the first link's channels and rate for the whole of a chained file (overflowing its buffer
    // on a link with more channels) and seeks whenever the decoder's position disagrees with its own
    // (repeating audio after a page with a wrong granule position).
    //
    // Every link of a chained file is checked when it is opened and played at its own speed: the file
    // reads at the highest rate of its links, and a link of a lower rate is converted up to it, as a
    // player would play it; the file has as many channels as its widest link, and a mono link is heard
    // on all of them. Decoding runs straight through from the start (reading from an earlier position
    // decodes again from the start), so the decoder's own position never matters. Where the audio ends
    // before the length the granule positions claim, the file ends there: its length drops to what was
    // decoded and the rest reads as silence.
    class VorbisAudioFormat final : public DecoderAudioFormat, public ExplainingAudioFormat
    {
    public:
        VorbisAudioFormat();

        juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;
        juce::AudioFormatReader* createReaderExplaining (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails, juce::String& problem) override;
    };
} // namespace dsg
