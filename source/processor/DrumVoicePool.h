#pragma once

#include "model/LaneTypes.h"
#include "processor/LaneSampleBank.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace dsg
{
    // How one trigger plays its sample. Block processing leaves the defaults for drum lanes.
    struct VoiceTriggerParams
    {
        float pitchRatio = 1.0f;
        juce::int64 lengthSamples = -1; // output samples; -1 plays to the end of the sample
        bool mono = true;
        bool cutItself = true;
        bool legato = false;
        bool glide = false;
        juce::int64 glideSamples = 0;
    };

    // Snare, Kick and Sub808 voices are not stolen by notes of those lanes.
    bool isProtectedLaneKind (int laneKind) noexcept;

    // Frame i of a sample heard mono: channel 0, or the mean of channels 0 and 1.
    float monoSampleAt (const juce::AudioBuffer<float>& audio, int frame) noexcept;

    // Linear interpolation between the mono frames around `position`, clamped into the sample.
    float interpolatedSampleAt (const juce::AudioBuffer<float>& audio, double position) noexcept;

    // One mono sample player. Positions are in frames of its own sample; increments already include
    // the ratio of the sample's rate to the session rate. Counters are 64-bit.
    struct DrumVoice
    {
        SampleBufferRef sample; // shared with the bank; never the last holder on the audio thread
        int laneKind = LaneType::Kick;
        bool active = false;
        double position = 0.0;
        juce::int64 startDelay = 0;
        float gain = 1.0f;
        double increment = 1.0;
        double targetIncrement = 1.0;
        double glideStep = 0.0;
        juce::int64 glideSamplesLeft = 0;
        juce::int64 samplesLeft = -1; // -1 or 0: no limit
        bool pendingRetarget = false;
        juce::int64 pendingDelay = 0;
        double pendingIncrement = 1.0;
        float pendingGain = 1.0f;
        juce::int64 pendingSamplesLeft = -1;
        bool pendingGlide = false;
        juce::int64 pendingGlideSamples = 0;

        // The voice's contribution to one output sample, advancing it by one sample.
        float renderSample() noexcept;

        // Takes over the pending pitch, gain and length without moving the read position.
        void applyPendingRetarget() noexcept;
    };

    // The fixed pool of 64 voices. Triggering and rendering allocate nothing. [project lock]
    class DrumVoicePool
    {
    public:
        static constexpr int voiceCount = 64;

        DrumVoicePool() = default;

        // Stores the session rate (44100 when it is 1000 or less) and resets every voice.
        void prepare (double newSampleRate) noexcept;
        void reset() noexcept;

        // Starts a voice for the lane's selected sample, retargets the sounding Sub808 voice, or does
        // nothing when the lane has no usable sample.
        void trigger (int laneKind, float gain, int startOffset, const LaneSampleBank& bank, const VoiceTriggerParams& params) noexcept;
        void triggerNow (int laneKind, float gain, const LaneSampleBank& bank, const VoiceTriggerParams& params) noexcept;

        // Index of the voice that a new note of that lane kind takes.
        int findVoiceToSteal (int laneKind) const noexcept;

        DrumVoice* findActiveSub808Voice() noexcept;
        bool anyVoiceActive() const noexcept;

        // One output sample: the sum of all voices.
        float renderSampleSum() noexcept;

        // One output sample: each voice added to the entry of its lane kind (kinds outside 0..10 advance
        // but are not heard).
        void renderSampleIntoLanes (std::array<float, laneTypeCount>& accumulator) noexcept;

        // The voices into eleven lane buffers, which the caller has sized to at least numSamples and
        // cleared. Returns which lane buffers were written.
        std::array<bool, laneTypeCount> renderToLaneBuffers (std::array<juce::AudioBuffer<float>, laneTypeCount>& laneBuffers, int numSamples) noexcept;

        // The soft-clipped voice sum added to every channel of the output's first numSamples samples.
        void renderMonoSum (juce::AudioBuffer<float>& output, int numSamples) noexcept;

        const DrumVoice& getVoice (int index) const noexcept { return voices[(size_t) index]; }
        double getSampleRate() const noexcept { return sampleRate; }

    private:
        const SampleBufferRef& usableSample (int laneKind, const LaneSampleBank& bank) const noexcept;
        double rateRatio (const SampleBuffer& buffer) const noexcept;

        std::array<DrumVoice, voiceCount> voices;
        double sampleRate = 44100.0;
    };
} // namespace dsg
