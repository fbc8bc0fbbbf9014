#pragma once

#include "processor/LaneSampleBank.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <functional>

namespace dsg::test
{
    // A temporary folder that is removed with the object.
    struct TempFolder
    {
        TempFolder() { folder.createDirectory(); }
        ~TempFolder() { folder.deleteRecursively(); }

        juce::File folder = juce::File::createTempFile ("vork-samples");
    };

    inline float silence (int) { return 0.0f; }
    inline float halfScale (int) { return 0.5f; }

    // Writes a WAV file (16-bit, or 32-bit float) whose frame i holds value (i) on every channel;
    // creates parent folders.
    inline void writeWav (const juce::File& file, int frames, double sampleRate = 44100.0, int channels = 1, std::function<float (int)> value = halfScale, int bits = 16)
    {
        file.getParentDirectory().createDirectory();
        file.deleteFile();

        juce::AudioBuffer<float> audio (channels, frames);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < frames; ++i)
                audio.setSample (c, i, value (i));

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), sampleRate, (unsigned int) channels, bits, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (audio, 0, frames);
    }

    // An in-memory sample: frame i holds value (i) on every channel.
    inline SampleBufferRef makeSample (int frames, double sampleRate, std::function<float (int)> value, int channels = 1)
    {
        auto buffer = std::make_shared<SampleBuffer>();
        buffer->audio.setSize (channels, frames);
        buffer->sampleRate = sampleRate;
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < frames; ++i)
                buffer->audio.setSample (c, i, value (i));

        return buffer;
    }

    // Replaces one slot of the bank with the given entries and buffers (names "sample0", ... when no
    // names are given; null buffers when none are given); the other slots stay as they are.
    inline void replaceSlot (LaneSampleBank& bank, int laneType, std::vector<juce::String> names, std::vector<SampleBufferRef> buffers = {})
    {
        LaneSampleSlots slots;
        for (size_t s = 0; s < slots.size(); ++s)
        {
            slots[s].entries = bank.getSlot (laneTypesInSlotOrder()[s]).entries;
            slots[s].buffers = bank.getSlot (laneTypesInSlotOrder()[s]).buffers;
        }

        if (names.empty())
            for (size_t i = 0; i < buffers.size(); ++i)
                names.push_back ("sample" + juce::String ((int) i));

        buffers.resize (names.size());

        auto& slot = slots[(size_t) laneSampleSlot (laneType)];
        slot.entries.clear();
        for (const auto& name : names)
            slot.entries.push_back ({ juce::File ("/samples/Kick").getChildFile (name + ".wav"), name });
        slot.buffers = std::move (buffers);

        bank.install (slots);
    }
} // namespace dsg::test
