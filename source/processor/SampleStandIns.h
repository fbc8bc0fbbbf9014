#pragma once

#include "model/LaneTypes.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <memory>
#include <vector>

namespace dsg::standin
{
    // Stand-ins for the lane sample library, the sample bank and the drum voice pool, which the
    // processor plays through before they exist. Only what the processor calls is here. Delete this
    // file once the real ones land.

    constexpr int laneSlotCount = 11;

    int laneSampleSlot (int laneType) noexcept;

    struct LaneSampleEntry
    {
        juce::File file;
        juce::String name;
    };

    struct LaneSampleLibrary
    {
        juce::File root;
        int genre = 0;
        std::array<std::vector<LaneSampleEntry>, laneSlotCount> entries;

        // Lists the "*.wav" files of each lane folder of the genre, sorted by name.
        void rescan();
    };

    using SampleBuffer = std::shared_ptr<juce::AudioBuffer<float>>;

    struct LaneSampleSlot
    {
        std::vector<LaneSampleEntry> entries;
        std::vector<SampleBuffer> buffers;
        int selectedIndex = 0;
        juce::String selectedName;
    };

    class LaneSampleBank
    {
    public:
        LaneSampleBank();

        void load (const LaneSampleLibrary& library);
        bool select (int laneType, int index);
        bool hasSamples (int laneType) const noexcept;
        const juce::AudioBuffer<float>* getSampleBuffer (int laneType) const noexcept;
        juce::String getSelectedName (int laneType) const;
        int getSelectedIndex (int laneType) const noexcept;

        // Exchanges the loaded slots with another bank without allocating.
        void swapSlots (LaneSampleBank& other) noexcept;

    private:
        std::array<LaneSampleSlot, laneSlotCount> slots;
        juce::AudioFormatManager formats;
    };

    struct VoiceTriggerParams
    {
        float pitchRatio = 1.0f;
        int lengthSamples = -1; // -1: to the end of the sample
        bool mono = true;
        bool cutItself = true;
        bool legato = false;
        bool glide = false;
        int glideSamples = 0;
    };

    class DrumVoicePool
    {
    public:
        static constexpr int voiceCount = 64;

        void prepare (double sampleRate) noexcept;
        void reset() noexcept;
        void trigger (int laneKind, float gain, int startOffset, const LaneSampleBank& bank, const VoiceTriggerParams& params) noexcept;
        bool anyVoiceActive() const noexcept;

        // Adds each voice's next sample to the entry of its lane kind (0..10).
        void renderSample (std::array<float, laneSlotCount>& perLane) noexcept;

    private:
        struct Voice
        {
            const juce::AudioBuffer<float>* sample = nullptr;
            int laneKind = LaneType::Kick;
            bool active = false;
            double position = 0.0;
            int startDelay = 0;
            float gain = 1.0f;
            float increment = 1.0f;
            int samplesLeft = -1;
        };

        std::array<Voice, voiceCount> voices;
        double sampleRate = 44100.0;
    };
} // namespace dsg::standin
