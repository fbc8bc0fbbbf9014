#include "processor/DrumVoicePool.h"

#include <cmath>

namespace dsg
{
    namespace
    {
        constexpr float minimumPitchRatio = 0.01f;
        constexpr double lowestSessionRate = 1000.0; // rates at or below it are not believed
        constexpr double fallbackSessionRate = 44100.0;
        constexpr double progressScale = 1000.0; // steal progress in thousandths of the sample
        constexpr float softClipDrive = 0.85f;
        constexpr float audibleThreshold = 1.0e-8f;

        int fallbackLaneKind (int laneKind) noexcept
        {
            switch (laneKind)
            {
                case LaneType::HatFX:
                    return LaneType::HiHat;
                case LaneType::ClapGhost:
                    return LaneType::Snare;
                case LaneType::GhostKick:
                    return LaneType::Kick;
                default:
                    return -1;
            }
        }

        bool hasFrames (const SampleBufferRef& sample) noexcept
        {
            return sample != nullptr && sample->audio.getNumSamples() > 0 && sample->audio.getNumChannels() > 0;
        }

        void stop (DrumVoice& voice) noexcept
        {
            voice.active = false;
            voice.position = 0.0;
            voice.pendingRetarget = false;
            voice.sample = nullptr; // the bank or its retired list still holds the buffer
        }
    } // namespace

    bool isProtectedLaneKind (int laneKind) noexcept
    {
        return laneKind == LaneType::Snare || laneKind == LaneType::Kick || laneKind == LaneType::Sub808;
    }

    float monoSampleAt (const juce::AudioBuffer<float>& audio, int frame) noexcept
    {
        if (audio.getNumChannels() >= 2)
            return (audio.getSample (0, frame) + audio.getSample (1, frame)) * 0.5f;

        return audio.getSample (0, frame);
    }

    float interpolatedSampleAt (const juce::AudioBuffer<float>& audio, double position) noexcept
    {
        const auto last = juce::jmax (audio.getNumSamples() - 1, 0);
        const auto i = (int) juce::jlimit<double> (0.0, (double) last, std::floor (position));
        const auto j = juce::jmin (i + 1, last);
        const auto f = (float) (position - (double) i);
        const auto a = monoSampleAt (audio, i);
        const auto b = monoSampleAt (audio, j);
        return a + (b - a) * f;
    }

    //==============================================================================
    float DrumVoice::renderSample() noexcept
    {
        if (! active || sample == nullptr)
            return 0.0f;

        if (startDelay > 0)
        {
            --startDelay;
            return 0.0f;
        }

        if (pendingRetarget)
        {
            if (pendingDelay > 0)
                --pendingDelay;
            else
                applyPendingRetarget();
        }

        const auto& audio = sample->audio;
        if (position >= (double) audio.getNumSamples())
        {
            stop (*this);
            return 0.0f;
        }

        const auto value = interpolatedSampleAt (audio, position) * gain;

        if (glideSamplesLeft > 0)
        {
            increment += glideStep;
            if (--glideSamplesLeft == 0)
                increment = targetIncrement;
        }

        position += increment;

        if (samplesLeft > 0 && --samplesLeft == 0)
            stop (*this);

        return value;
    }

    void DrumVoice::applyPendingRetarget() noexcept
    {
        samplesLeft = pendingSamplesLeft;
        gain = juce::jlimit (0.0f, 1.0f, pendingGain);

        if (pendingGlide && pendingGlideSamples > 0)
        {
            glideSamplesLeft = pendingGlideSamples;
            targetIncrement = pendingIncrement;
            glideStep = (targetIncrement - increment) / (double) pendingGlideSamples;
        }
        else
        {
            increment = targetIncrement = pendingIncrement;
            glideSamplesLeft = 0;
            glideStep = 0.0;
        }

        pendingRetarget = false;
    }

    //==============================================================================
    void DrumVoicePool::prepare (double newSampleRate) noexcept
    {
        sampleRate = newSampleRate > lowestSessionRate ? newSampleRate : fallbackSessionRate;
        reset();
    }

    void DrumVoicePool::reset() noexcept
    {
        for (auto& voice : voices)
            voice = DrumVoice {};
    }

    const SampleBufferRef& DrumVoicePool::usableSample (int laneKind, const LaneSampleBank& bank) const noexcept
    {
        const auto& own = bank.getSampleBuffer (laneKind);
        if (hasFrames (own))
            return own;

        const auto fallback = fallbackLaneKind (laneKind);
        if (fallback >= 0)
            return bank.getSampleBuffer (fallback);

        return own;
    }

    double DrumVoicePool::rateRatio (const SampleBuffer& buffer) const noexcept
    {
        // A sample keeps its own pitch and length at any session rate.
        return buffer.sampleRate > 0.0 ? buffer.sampleRate / sampleRate : 1.0;
    }

    void DrumVoicePool::trigger (int laneKind, float gain, int startOffset, const LaneSampleBank& bank, const VoiceTriggerParams& params) noexcept
    {
        const auto& chosen = usableSample (laneKind, bank);
        if (! hasFrames (chosen))
            return;

        const auto offset = (juce::int64) juce::jmax (startOffset, 0);
        const auto g = juce::jlimit (0.0f, 1.0f, gain);
        const auto pitch = (double) juce::jmax (params.pitchRatio, minimumPitchRatio);

        if (laneKind == LaneType::Sub808)
        {
            if (params.mono && (params.legato || params.glide))
            {
                if (auto* sounding = findActiveSub808Voice())
                {
                    sounding->pendingRetarget = true;
                    sounding->pendingDelay = offset;
                    sounding->pendingIncrement = pitch * rateRatio (*sounding->sample);
                    sounding->pendingGain = g;
                    sounding->pendingSamplesLeft = params.lengthSamples;
                    sounding->pendingGlide = params.glide;
                    sounding->pendingGlideSamples = juce::jmax<juce::int64> (params.glideSamples, 0);
                    return;
                }
            }

            if (params.mono || params.cutItself)
                for (auto& voice : voices)
                    if (voice.active && voice.laneKind == LaneType::Sub808)
                        stop (voice);
        }

        auto index = -1;
        for (int i = 0; i < voiceCount && index < 0; ++i)
            if (! voices[(size_t) i].active)
                index = i;

        if (index < 0)
            index = findVoiceToSteal (laneKind);

        auto& voice = voices[(size_t) index];
        voice = DrumVoice {};
        voice.active = true;
        voice.sample = chosen;
        voice.laneKind = laneKind;
        voice.startDelay = offset;
        voice.gain = g;
        voice.increment = voice.targetIncrement = pitch * rateRatio (*chosen);
        voice.samplesLeft = params.lengthSamples;
    }

    void DrumVoicePool::triggerNow (int laneKind, float gain, const LaneSampleBank& bank, const VoiceTriggerParams& params) noexcept
    {
        trigger (laneKind, gain, 0, bank, params);
    }

    int DrumVoicePool::findVoiceToSteal (int laneKind) const noexcept
    {
        for (int i = 0; i < voiceCount; ++i)
            if (! voices[(size_t) i].active)
                return i;

        const auto newIsProtected = isProtectedLaneKind (laneKind);
        auto best = -1;
        juce::int64 bestProgress = -1;

        for (int i = 0; i < voiceCount; ++i)
        {
            const auto& voice = voices[(size_t) i];
            if (voice.sample == nullptr || (newIsProtected && isProtectedLaneKind (voice.laneKind)))
                continue;

            const auto length = (double) juce::jmax (voice.sample->audio.getNumSamples(), 1);
            const auto progress = (juce::int64) (voice.position * progressScale / length);
            if (progress > bestProgress)
            {
                best = i;
                bestProgress = progress;
            }
        }

        return best < 0 ? 0 : best;
    }

    DrumVoice* DrumVoicePool::findActiveSub808Voice() noexcept
    {
        for (auto& voice : voices)
            if (voice.active && voice.laneKind == LaneType::Sub808)
                return &voice;

        return nullptr;
    }

    bool DrumVoicePool::anyVoiceActive() const noexcept
    {
        for (const auto& voice : voices)
            if (voice.active)
                return true;

        return false;
    }

    float DrumVoicePool::renderSampleSum() noexcept
    {
        auto sum = 0.0f;
        for (auto& voice : voices)
            sum += voice.renderSample();

        return sum;
    }

    void DrumVoicePool::renderSampleIntoLanes (std::array<float, laneTypeCount>& accumulator) noexcept
    {
        for (auto& voice : voices)
        {
            const auto kind = voice.laneKind;
            const auto value = voice.renderSample();
            if (isBuiltInLaneType (kind))
                accumulator[(size_t) kind] += value;
        }
    }

    std::array<bool, laneTypeCount> DrumVoicePool::renderToLaneBuffers (std::array<juce::AudioBuffer<float>, laneTypeCount>& laneBuffers, int numSamples) noexcept
    {
        std::array<bool, laneTypeCount> written {};
        std::array<float, laneTypeCount> accumulator {};

        for (int s = 0; s < numSamples; ++s)
        {
            accumulator.fill (0.0f);
            renderSampleIntoLanes (accumulator);

            for (size_t k = 0; k < accumulator.size(); ++k)
            {
                if (std::abs (accumulator[k]) <= audibleThreshold)
                    continue;

                auto& buffer = laneBuffers[k];
                for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                    buffer.addSample (channel, s, accumulator[k]);

                written[k] = true;
            }
        }

        return written;
    }

    void DrumVoicePool::renderMonoSum (juce::AudioBuffer<float>& output, int numSamples) noexcept
    {
        for (int s = 0; s < numSamples; ++s)
        {
            const auto y = std::tanh (softClipDrive * renderSampleSum());
            for (int channel = 0; channel < output.getNumChannels(); ++channel)
                output.addSample (channel, s, y);
        }
    }
} // namespace dsg
