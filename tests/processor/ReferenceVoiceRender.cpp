/*
 * Steps drum voices one output sample at a time and sums them, per lane or into one soft-clipped
 * signal. The block functions walk the pool through forEachVoice and call renderSample, which puts
 * the cut-off countdown around renderUncut, where the sound is read. All progress is kept in the
 * voices, so each render uses them up: comparing two renders takes two pools in the same state.
 * Results are added to the buffers, never written over them.
 */
#include "ReferenceVoiceRender.h"

#include <cmath>

namespace dsg::test::reference
{
    namespace
    {
        // Clears the sample pointer, so renderUncut must not use its audio reference after calling
        // this. Counters such as startDelay and cutDelay keep their values.
        void stop (DrumVoice& voice) noexcept
        {
            voice.active = false;
            voice.position = 0.0;
            voice.pendingRetarget = false;
            voice.sample = nullptr;
        }
    } // namespace

    namespace
    {
        float renderUncut (DrumVoice& voice) noexcept;

        // Every voice in the order the pool sums them: its 64, then those whose slot a note stole.
        template <typename Visit>
        void forEachVoice (DrumVoicePool& pool, Visit&& visit)
        {
            // The order matters for exact comparisons, because float sums depend on the order of
            // their terms.
            for (int i = 0; i < DrumVoicePool::voiceCount; ++i)
                visit (pool.getVoice (i));

            for (int i = 0; i < DrumVoicePool::handoverCount; ++i)
                visit (pool.getHandedOverVoice (i));
        }
    } // namespace

    float renderSample (DrumVoice& voice) noexcept
    {
        // A voice that a later note cuts off stops after its last sample before that note.
        const auto cutting = voice.active && voice.cutDelay > 0;
        const auto value = renderUncut (voice);

        // A cutDelay of 3 lets three more output samples through, silent ones of a start delay
        // included, and 0 means no cut. The voice may already have ended inside renderUncut, hence
        // the second look at active.
        if (cutting && --voice.cutDelay == 0 && voice.active)
            stop (voice);

        return value;
    }

    float renderSampleSum (DrumVoicePool& pool) noexcept
    {
        auto sum = 0.0f;
        forEachVoice (pool, [&sum] (DrumVoice& voice)
                      { sum += renderSample (voice); });
        return sum;
    }

    namespace
    {
    float renderUncut (DrumVoice& voice) noexcept
    {
        // Read from the sample itself: the voice's progress follows its position.
        voice.sessionFrame = -1;

        if (! voice.active || voice.sample == nullptr)
            return 0.0f;

        // While the start delay runs nothing else moves: a delay of 2 gives two silent samples,
        // and the other counters wait.
        if (voice.startDelay > 0)
        {
            --voice.startDelay;
            return 0.0f;
        }

        // A pendingDelay of 2 lets two samples pass unchanged; the retarget is applied in the
        // third, before that sample is read.
        if (voice.pendingRetarget)
        {
            if (voice.pendingDelay > 0)
                --voice.pendingDelay;
            else
                voice.applyPendingRetarget();
        }

        const auto& audio = voice.sample->audio;
        if (voice.position >= (double) audio.getNumSamples())
        {
            stop (voice);
            return 0.0f;
        }

        const auto value = interpolatedSampleAt (audio, voice.position) * voice.gain;

        // The last glide step sets the target itself, so rounding errors from the repeated
        // additions do not remain in the pitch.
        if (voice.glideSamplesLeft > 0)
        {
            voice.increment += voice.glideStep;
            if (--voice.glideSamplesLeft == 0)
                voice.increment = voice.targetIncrement;
        }

        voice.position += voice.increment;

        // A samplesLeft of 0 means no limit. At 1 this is the last sample, and its value, taken
        // above, is still returned.
        if (voice.samplesLeft > 0 && --voice.samplesLeft == 0)
            stop (voice);

        return value;
    }
    } // namespace

    std::array<bool, laneTypeCount> renderToLaneBuffers (DrumVoicePool& pool, std::array<juce::AudioBuffer<float>, laneTypeCount>& laneBuffers, int numSamples) noexcept
    {
        std::array<bool, laneTypeCount> written {};
        std::array<float, laneTypeCount> accumulator {};

        for (int s = 0; s < numSamples; ++s)
        {
            accumulator.fill (0.0f);

            forEachVoice (pool, [&accumulator] (DrumVoice& voice)
                          {
                              const auto kind = voice.laneKind;
                              // The voice is rendered even if its lane has no buffer, as it must
                              // advance all the same. The check then keeps a foreign kind from
                              // indexing past the array.
                              const auto value = renderSample (voice);
                              if (isBuiltInLaneType (kind))
                                  accumulator[(size_t) kind] += value;
                          });

            for (size_t k = 0; k < accumulator.size(); ++k)
            {
                // The limit applies to the lane's sum, not to single voices: 0.5 and -0.5 cancel,
                // and the lane counts as unwritten for this sample.
                if (std::abs (accumulator[k]) <= 1.0e-8f)
                    continue;

                auto& buffer = laneBuffers[k];
                for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                    buffer.addSample (channel, s, accumulator[k]);

                written[k] = true;
            }
        }

        return written;
    }

    void renderMonoSum (DrumVoicePool& pool, juce::AudioBuffer<float>& output, int numSamples) noexcept
    {
        for (int s = 0; s < numSamples; ++s)
        {
            // Computed once per frame, outside the channel loop, because every call advances the
            // voices. A sum of 2.0 becomes tanh (1.7), about 0.935.
            const auto y = std::tanh (0.85f * renderSampleSum (pool));
            for (int channel = 0; channel < output.getNumChannels(); ++channel)
                output.addSample (channel, s, y);
        }
    }
} // namespace dsg::test::reference
