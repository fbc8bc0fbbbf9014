#pragma once

#include "io/audio/DecoderAudioFormat.h"
#include "io/audio/ExplainingAudioFormat.h"

namespace dsg
{
    // Reads FLAC through libFLAC's stream decoder, placing every frame where its header says it starts:
    // a frame the decoder cannot find (a damaged sync code or header) leaves silence of its length, so
    // what follows keeps its timing (no more than 5 seconds or 50 frames of it, as `flac -F` writes),
    // and a frame whose checksum fails plays as silence. Samples of any depth FLAC allows are read. A stream whose
    // information block gives no length is read until its frames run out, never scanned at opening.
    // Samples come out as floats; reading only: there is no writer.
    class LibFlacAudioFormat final : public DecoderAudioFormat, public ExplainingAudioFormat
    {
    public:
        LibFlacAudioFormat();

        juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;
        juce::AudioFormatReader* createReaderExplaining (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails, juce::String& problem) override;
    };
} // namespace dsg
