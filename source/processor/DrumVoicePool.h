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
        juce::int64 cutDelay = -1; // output samples, waiting included, until a later note cuts the voice off; -1: none
        bool pendingRetarget = false;
        juce::int64 pendingDelay = 0;
        double pendingIncrement = 1.0;
        float pendingGain = 1.0f;
        juce::int64 pendingSamplesLeft = -1;
        bool pendingGlide = false;
        juce::int64 pendingGlideSamples = 0;

        // While a drum voice plays at pitch 1, the frame of its sample's session-rate frames it reads
        // next (its position follows as frames times increment, which may differ from the sum of the
        // increments in the last bits; progress() is exact); -1 while it interpolates the sample itself.
        juce::int64 sessionFrame = -1;

        // Adds the voice's next numSamples output samples to `destination`, advancing it as many
        // samples (the same values, sample by sample, as reading the sample one output sample at a
        // time).
        void render (float* destination, int numSamples) noexcept;

        // Takes over the pending pitch, gain and length without moving the read position.
        void applyPendingRetarget() noexcept;

        // What a plain voice (sounding at pitch 1 from frames made for the session rate, with no
        // retarget waiting and no length limit) adds to the next numSamples output samples: `count`
        // frames from `frames`, times `gain`, from sample `start` on. The voice moves on by that
        // many samples with finishPlainRun.
        struct PlainRun
        {
            const float* frames = nullptr;
            float gain = 0.0f;
            int start = 0, count = 0, numSamples = 0;
        };

        bool isPlain() const noexcept;
        PlainRun planPlainRun (int numSamples) const noexcept;
        void finishPlainRun (const PlainRun& run) noexcept;

        // How far the voice is through its sample, in whole thousandths of its frames.
        juce::int64 progress() const noexcept;

        // Ends the voice where a later note starts, `offset` output samples from now: at once at 0.
        void cutAfter (juce::int64 offset) noexcept;

    private:
        int renderRun (float* destination, int numSamples) noexcept;
        template <typename ReadFrame>
        int interpolateRun (float* destination, int numSamples, double length, ReadFrame&& read) noexcept;
        void stop() noexcept;
    };

    // The fixed pool of 64 voices. Triggering and rendering allocate nothing. [project lock]
    class DrumVoicePool
    {
    public:
        static constexpr int voiceCount = 64;

        DrumVoicePool() = default;

        // The session rate the voices use for a host rate: 44100 when the host's is 1000 or less.
        static double sessionRateFor (double hostSampleRate) noexcept;

        // Stores the session rate and resets every voice.
        void prepare (double newSampleRate) noexcept;
        void reset() noexcept;

        // Starts a voice for the lane's selected sample, retargets the sounding Sub808 voice, or does
        // nothing when the lane has no usable sample.
        void trigger (int laneKind, float gain, int startOffset, const LaneSampleBank& bank, const VoiceTriggerParams& params) noexcept;
        void triggerNow (int laneKind, float gain, const LaneSampleBank& bank, const VoiceTriggerParams& params) noexcept;

        // Index of the voice that a new note of that lane kind takes.
        int findVoiceToSteal (int laneKind) const noexcept;

        // The first active Sub808 voice that no later note cuts off.
        DrumVoice* findActiveSub808Voice() noexcept;
        bool anyVoiceActive() const noexcept;

        // The voices' next numSamples samples added to `destination`, voice by voice in pool order, so
        // that each output sample sums its voices in that order.
        void renderSum (float* destination, int numSamples) noexcept;

        // The voices into eleven lane buffers, which the caller has sized to at least numSamples and
        // cleared: each voice into the buffer of its lane kind (kinds outside 0..10 advance but are not
        // heard), a lane's sample written where it is audible (above 1e-8). Returns which lane buffers
        // were written.
        std::array<bool, laneTypeCount> renderToLaneBuffers (std::array<juce::AudioBuffer<float>, laneTypeCount>& laneBuffers, int numSamples) noexcept;

        // The soft-clipped voice sum added to every channel of the output's first numSamples samples.
        void renderMonoSum (juce::AudioBuffer<float>& output, int numSamples) noexcept;

        // Voices whose slot a note stole while they sound on up to its start.
        static constexpr int handoverCount = 8;

        const DrumVoice& getVoice (int index) const noexcept { return voices[(size_t) index]; }
        DrumVoice& getVoice (int index) noexcept { return voices[(size_t) index]; }
        const DrumVoice& getHandedOverVoice (int index) const noexcept { return handedOver[(size_t) index]; }
        DrumVoice& getHandedOverVoice (int index) noexcept { return handedOver[(size_t) index]; }
        double getSampleRate() const noexcept { return sampleRate; }

    private:
        // Blocks are rendered in pieces of this many samples through the pool's own sums.
        static constexpr int renderChunk = 512;

        // Renders the voices that `takes` accepts into `destination`, in pool order; two plain voices
        // in a row are added in one pass (each sample still sums them in pool order).
        template <typename Takes>
        void renderInOrder (float* destination, int numSamples, Takes&& takes) noexcept;

        const SampleBufferRef& usableSample (int laneKind, const LaneSampleBank& bank) const noexcept;
        double rateRatio (const SampleBuffer& buffer) const noexcept;

        std::array<DrumVoice, voiceCount> voices;
        std::array<DrumVoice, handoverCount> handedOver;
        double sampleRate = 44100.0;
        std::array<float, renderChunk> sumChunk {};
        std::array<std::array<float, renderChunk>, laneTypeCount + 1> laneChunks {}; // the last one takes unheard kinds
    };
} // namespace dsg
