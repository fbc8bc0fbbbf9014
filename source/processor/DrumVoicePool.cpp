/*
 * Plays lane samples through a fixed set of voices and adds them into float buffers. A trigger
 * chooses a sample, takes a free voice or steals one, and stores its start, cut and retarget as
 * delays in samples; rendering counts these down, so a voice must be rendered once, and only once,
 * for each stretch of output. Voices that read frames prepared for the session rate are mixed in
 * pairs, while others interpolate the sample itself. A stolen voice can move to a second set of
 * slots, where it sounds until the note that displaced it begins.
 */
#include "processor/DrumVoicePool.h"

#include "processor/FloatBits.h"
#include "processor/SoftClip.h"
#include "processor/WideRegisters.h"

#include <algorithm>
#include <cmath>

namespace dsg
{
    namespace
    {
        // Keeps the pitch factor above zero: with a factor of 0 a voice would stay on one frame
        // and never reach the end of its sample.
        constexpr float minimumPitchRatio = 0.01f;
        constexpr double lowestSessionRate = 1000.0; // rates at or below it are not believed
        constexpr double fallbackSessionRate = 44100.0;
        // A lane's sum counts as sound only above this magnitude; a value exactly at it is treated
        // as silence.
        constexpr float audibleThreshold = 1.0e-8f;

        // The lane whose sample stands in for a lane without one, or -1 when there is none. The
        // lookup goes one step only: a missing HatFX sample tries HiHat and nothing after that.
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

        // The plain runs' frames added to destination, one run or two in pool order; sample k of
        // destination takes frame k - start of each run that covers it.
        DSG_WIDE_REGISTERS void addPlainRuns (float* destination, const DrumVoice::PlainRun& a, const DrumVoice::PlainRun* b) noexcept
        {
            auto addOne = [destination] (const DrumVoice::PlainRun& run, int from, int to)
            {
                const auto* frames = run.frames - run.start;
                const auto g = run.gain;

                for (int k = from; k < to; ++k)
                    destination[k] += frames[k] * g;
            };

            if (b == nullptr)
            {
                addOne (a, a.start, a.start + a.count);
                return;
            }

            // The sorted borders split the block into at most three stretches, within each of
            // which the same runs play throughout. Runs over 0..512 and 100..400 give the cuts 0,
            // 100, 400, 512: a alone, both, a alone.
            std::array<int, 4> cuts { a.start, a.start + a.count, b->start, b->start + b->count };
            std::sort (cuts.begin(), cuts.end());

            for (size_t c = 0; c + 1 < cuts.size(); ++c)
            {
                const auto from = cuts[c], to = cuts[c + 1];

                // Borders that coincide, such as two runs that both start at 0, leave an empty
                // stretch.
                if (from >= to)
                    continue;

                // No border lies inside a stretch, so its first sample answers for all of it.
                const auto inA = a.start <= from && from < a.start + a.count;
                const auto inB = b->start <= from && from < b->start + b->count;

                if (inA && inB)
                {
                    const auto* framesA = a.frames - a.start;
                    const auto* framesB = b->frames - b->start;
                    const auto gainA = a.gain, gainB = b->gain;

                    for (int k = from; k < to; ++k)
                    {
                        // Two separate additions, a before b, give the same rounding as adding the
                        // runs one after the other; summing the two products first could change
                        // the last bits.
                        auto sum = destination[k] + framesA[k] * gainA;
                        sum = sum + framesB[k] * gainB;
                        destination[k] = sum;
                    }
                }
                else if (inA)
                {
                    addOne (a, from, to);
                }
                else if (inB)
                {
                    addOne (*b, from, to);
                }
            }
        }

        bool hasFrames (const SampleBufferRef& sample) noexcept
        {
            return sample != nullptr && sample->audio.getNumSamples() > 0 && sample->audio.getNumChannels() > 0;
        }
    } // namespace

    bool isProtectedLaneKind (int laneKind) noexcept
    {
        return laneKind == LaneType::Snare || laneKind == LaneType::Kick || laneKind == LaneType::Sub808;
    }

    //==============================================================================
    void DrumVoice::render (float* destination, int blockSamples) noexcept
    {
        if (! active || sample == nullptr)
            return;

        // A voice that a later note cuts off plays up to that note's sample.
        const auto numSamples = cutDelay >= 0 ? (int) std::min<juce::int64> (cutDelay, blockSamples) : blockSamples;

        // The cut is counted across blocks: 300 with blocks of 128 plays 128, 128 and 44 samples,
        // then stands at 0, which ends the voice below. A negative value means no cut and must not
        // be counted down.
        if (cutDelay >= 0)
            cutDelay -= numSamples;

        auto done = 0;

        // A note may start several blocks ahead: a delay of 700 with blocks of 512 skips a whole
        // block, then 188 samples of the next. When the wait fills the block, the loop below does
        // not run.
        if (startDelay > 0)
        {
            const auto wait = (int) std::min<juce::int64> (startDelay, numSamples);
            startDelay -= wait;
            done = wait;
        }

        // Runs of samples between the moments that change how the voice plays: a retarget taking over,
        // the length running out (the sample's end and a glide are met inside a run).
        while (done < numSamples && active)
        {
            // Applied before the run is measured, because it replaces the remaining length that
            // bounds the run.
            if (pendingRetarget && pendingDelay <= 0)
                applyPendingRetarget();

            auto run = numSamples - done;

            if (pendingRetarget)
                run = (int) std::min<juce::int64> (run, pendingDelay);

            // Only a positive value limits the note; zero or less lets the sample play to its end.
            if (samplesLeft > 0)
                run = (int) std::min<juce::int64> (run, samplesLeft);

            const auto produced = renderRun (destination + done, run);

            // A run comes back short only when the sample ended, and that has already stopped the
            // voice, so the counters below need no update.
            if (! active)
                return;

            done += produced;

            // Only samples actually played lower this delay; the wait for the voice's start does
            // not, which is why trigger subtracts that wait beforehand.
            if (pendingRetarget)
                pendingDelay -= produced;

            if (samplesLeft > 0)
            {
                samplesLeft -= produced;

                if (samplesLeft == 0)
                    stop();
            }
        }

        // Stopping here, not at the next call, frees the slot for a note triggered between the two
        // blocks.
        if (active && cutDelay == 0)
            stop();
    }

    DSG_WIDE_REGISTERS int DrumVoice::renderRun (float* destination, int numSamples) noexcept
    {
        // A non-negative sessionFrame selects the prepared frames; -1 selects interpolation from
        // position.
        if (sessionFrame >= 0)
        {
            // Pitch 1: the frames at the session rate, a gain and an add per sample.
            const auto count = (int) std::clamp<juce::int64> (sample->sessionFrameCount() - sessionFrame, 0, numSamples);
            const auto* source = sample->sessionFrames() + sessionFrame;
            const auto g = gain;

            for (int k = 0; k < count; ++k)
                destination[k] += source[k] * g;

            sessionFrame += count;
            // Position follows the frame counter so that progress() can use it when no progress
            // steps are prepared. With an increment of 0.5, frame 200 stands at position 100.
            position = (double) sessionFrame * increment;

            // Frames that exactly fill the run leave the voice active; the next run then finds a
            // count of 0 and stops it.
            if (count < numSamples)
                stop(); // the next sample finds the end

            return count;
        }

        // Taken before the loop because stop() drops the sample reference inside interpolateRun,
        // which returns right afterwards without reading again.
        const auto length = (double) sample->audio.getNumSamples();

        if (! sample->mono.empty())
            return interpolateRun (destination, numSamples, length, [mono = sample->mono.data()] (double p)
                                   { return interpolatedMonoAt (mono, p); });

        return interpolateRun (destination, numSamples, length, [&audio = sample->audio] (double p)
                               { return interpolatedSampleAt (audio, p); });
    }

    // Adds up to numSamples interpolated samples and returns how many were written. Fewer than
    // asked means the end was met and the voice has stopped. Both loops share k, so the checked
    // one continues where the unchecked one left off.
    template <typename ReadFrame>
    int DrumVoice::interpolateRun (float* destination, int numSamples, double length, ReadFrame&& read) noexcept
    {
        auto k = 0;

        // Without a glide, the samples that surely stay inside the sample (two to spare for the
        // rounding of the sum of increments) need no check of the end.
        if (glideSamplesLeft <= 0 && increment > 0.0)
        {
            // With length 1000, position 990 and increment 0.5 this gives 10 / 0.5 - 2 = 18
            // unchecked samples; the checked loop writes the last two and then meets the end.
            // Close to the end the value turns negative and is clamped to 0.
            const auto inside = std::clamp ((length - position) / increment - 2.0, 0.0, (double) numSamples);

            // Local copies: the compiler cannot tell that writing the destination leaves them alone.
            auto p = position;
            const auto step = increment;
            const auto g = gain;

            for (const auto end = (int) inside; k < end; ++k)
            {
                destination[k] += read (p) * g;
                p += step;
            }

            position = p;
        }

        for (; k < numSamples; ++k)
        {
            // Tested before the read, since a position equal to the length already lies past the
            // last frame.
            if (position >= length)
            {
                stop();
                return k;
            }

            const auto value = read (position) * gain;

            if (glideSamplesLeft > 0)
            {
                // The increment changes after the read and before the advance, so the first glide
                // sample still sounds from where the voice stood. The last step assigns the target
                // itself, so rounding gathered over many additions does not leave the pitch
                // slightly off.
                increment += glideStep;
                if (--glideSamplesLeft == 0)
                    increment = targetIncrement;
            }

            position += increment;
            destination[k] += value;
        }

        return numSamples;
    }

    void DrumVoice::applyPendingRetarget() noexcept
    {
        // The new pitch is read from the sample itself, from where the voice stands.
        sessionFrame = -1;
        // The new note's length replaces whatever was left of the old one and counts from this
        // moment.
        samplesLeft = pendingSamplesLeft;
        gain = juce::jlimit (0.0f, 1.0f, pendingGain);

        // A glide of zero samples takes the other branch, which jumps to the pitch and avoids a
        // division by zero.
        if (pendingGlide && pendingGlideSamples > 0)
        {
            glideSamplesLeft = pendingGlideSamples;
            targetIncrement = pendingIncrement;
            // The slope starts from the current increment, even in the middle of an earlier glide.
            // From 1.0 to 2.0 over 4 samples the step is 0.25.
            glideStep = (targetIncrement - increment) / (double) pendingGlideSamples;
        }
        else
        {
            increment = targetIncrement = pendingIncrement;
            // Ends a glide that may still be running; otherwise it would go on bending the pitch
            // just set.
            glideSamplesLeft = 0;
            glideStep = 0.0;
        }

        pendingRetarget = false;
    }

    // True when one run of prepared frames describes the whole block: no retarget, length limit or
    // cut can split it. A start delay is allowed, since planPlainRun accounts for it.
    bool DrumVoice::isPlain() const noexcept
    {
        return active && sample != nullptr && sessionFrame >= 0 && ! pendingRetarget && samplesLeft <= 0 && cutDelay < 0;
    }

    void DrumVoice::cutAfter (juce::int64 offset) noexcept
    {
        // A voice still waiting for its start at or past the cut never sounds.
        if (offset <= 0 || startDelay >= offset)
        {
            *this = DrumVoice {};
            return;
        }

        // The earlier cut wins: a voice due to end after 200 samples keeps that when a cut at 300
        // arrives.
        cutDelay = cutDelay >= 0 ? std::min (cutDelay, offset) : offset;
    }

    // render() for a plain voice: the start delay, then one run of frames that ends the voice when the
    // frames run out.
    DrumVoice::PlainRun DrumVoice::planPlainRun (int numSamples) const noexcept
    {
        // Planning changes nothing in the voice; finishPlainRun must follow with the same run once
        // its frames are added. A delay of 100 and 300 frames left in a block of 512 give start
        // 100 and count 300. A voice waiting through the whole block gets count 0.
        PlainRun run;
        run.numSamples = numSamples;
        run.start = (int) std::min<juce::int64> (startDelay, numSamples);
        run.count = (int) std::clamp<juce::int64> (sample->sessionFrameCount() - sessionFrame, 0, numSamples - run.start);
        run.frames = sample->sessionFrames() + sessionFrame;
        run.gain = gain;
        return run;
    }

    void DrumVoice::finishPlainRun (const PlainRun& run) noexcept
    {
        startDelay -= run.start;

        if (run.start == run.numSamples)
            return; // still waiting

        sessionFrame += run.count;
        position = (double) sessionFrame * increment;

        // Compared with the room after the start delay: 300 frames in the 412 samples left of a
        // 512 block end the voice.
        if (run.count < run.numSamples - run.start)
            stop(); // the next sample finds the end
    }

    // How far the voice has played, used to rank voices for stealing.
    juce::int64 DrumVoice::progress() const noexcept
    {
        if (sample == nullptr)
            return 0;

        if (sessionFrame >= 0 && ! sample->progressSteps.empty())
        {
            // The steps must be in ascending order. The result is the index of the last step at or
            // before the frame: with steps 0, 50, 100 and frame 60, two steps are not past it,
            // which gives 1.
            const auto& steps = sample->progressSteps;
            return (juce::int64) (std::upper_bound (steps.begin(), steps.end(), sessionFrame) - steps.begin()) - 1;
        }

        return progressThousandths (position, sample->audio.getNumSamples());
    }

    // Delays, gain and lane kind keep their old values, so check active before trusting them;
    // trigger resets the whole slot before reusing it.
    void DrumVoice::stop() noexcept
    {
        active = false;
        position = 0.0;
        pendingRetarget = false;
        sessionFrame = -1;
        sample = nullptr; // the bank or its retired list still holds the buffer
    }

    //==============================================================================
    double DrumVoicePool::sessionRateFor (double hostSampleRate) noexcept
    {
        // A rate of exactly 1000, zero, a negative rate and NaN, which fails the comparison, all
        // give 44100.
        return hostSampleRate > lowestSessionRate ? hostSampleRate : fallbackSessionRate;
    }

    void DrumVoicePool::prepare (double newSampleRate) noexcept
    {
        sampleRate = sessionRateFor (newSampleRate);
        // Sounding voices hold increments and frame positions worked out for the previous rate, so
        // none may carry over.
        reset();
    }

    void DrumVoicePool::reset() noexcept
    {
        for (auto& voice : voices)
            voice = DrumVoice {};

        for (auto& voice : handedOver)
            voice = DrumVoice {};
    }

    const SampleBufferRef& DrumVoicePool::usableSample (int laneKind, const LaneSampleBank& bank) const noexcept
    {
        const auto& own = bank.getSampleBuffer (laneKind);
        if (hasFrames (own))
            return own;

        // The fallback's buffer is returned even when it has no frames either, so the caller has
        // to test the result again.
        const auto fallback = fallbackLaneKind (laneKind);
        if (fallback >= 0)
            return bank.getSampleBuffer (fallback);

        return own;
    }

    double DrumVoicePool::rateRatio (const SampleBuffer& buffer) const noexcept
    {
        // A sample keeps its own pitch and length at any session rate.
        return sessionReadRatio (buffer, sampleRate);
    }

    void DrumVoicePool::trigger (int laneKind, float gain, int startOffset, const LaneSampleBank& bank, const VoiceTriggerParams& params) noexcept
    {
        const auto& chosen = usableSample (laneKind, bank);
        if (! hasFrames (chosen))
            return;

        // A note that lies before the block starts at its first sample.
        const auto offset = (juce::int64) juce::jmax (startOffset, 0);
        const auto g = juce::jlimit (0.0f, 1.0f, gain);
        const auto pitch = (double) juce::jmax (params.pitchRatio, minimumPitchRatio);

        if (laneKind == LaneType::Sub808)
        {
            // A connected 808 note redirects the sounding voice and takes no new one. Without a
            // voice to redirect, it goes on below as an ordinary start.
            if (params.mono && (params.legato || params.glide))
            {
                if (auto* sounding = findActiveSub808Voice())
                {
                    // The retarget counts from the voice's own start when that is still to come.
                    sounding->pendingRetarget = true;
                    // For a voice that starts at 100 and a note at 300, the retarget falls due
                    // after 200 played samples. A second retarget before then replaces the first.
                    sounding->pendingDelay = std::max<juce::int64> (offset - sounding->startDelay, 0);
                    // Uses the sample the voice is already playing, not the one chosen above,
                    // because the voice carries on in its own buffer.
                    sounding->pendingIncrement = pitch * rateRatio (*sounding->sample);
                    sounding->pendingGain = g;
                    sounding->pendingSamplesLeft = params.lengthSamples;
                    sounding->pendingGlide = params.glide;
                    sounding->pendingGlideSamples = juce::jmax<juce::int64> (params.glideSamples, 0);
                    return;
                }
            }

            // The sounding 808 ends where the new note starts.
            if (params.mono || params.cutItself)
                for (auto& voice : voices)
                    if (voice.active && voice.laneKind == LaneType::Sub808)
                        voice.cutAfter (offset);
        }

        // An 808 voice cut at offset 0 is already inactive here, so its slot can serve the new
        // note.
        auto index = -1;
        for (int i = 0; i < voiceCount && index < 0; ++i)
            if (! voices[(size_t) i].active)
                index = i;

        if (index < 0)
            index = findVoiceToSteal (laneKind);

        auto& voice = voices[(size_t) index];

        // A stolen voice sounds on up to the new note's sample, from a slot of its own while one is free.
        if (voice.active && offset > 0)
        {
            // With every slot taken, the stolen voice is overwritten below and falls silent from
            // the start of the block instead of at the new note.
            for (auto& slot : handedOver)
            {
                if (slot.active)
                    continue;

                // The copy keeps its position, delays and any glide, so it continues where the
                // voice stood.
                slot = voice;
                slot.cutAfter (offset);
                break;
            }
        }

        // Clears what the previous note left behind, above all a cut or a pending retarget, which
        // would otherwise act on the new one.
        voice = DrumVoice {};
        voice.active = true;
        voice.sample = chosen;
        voice.laneKind = laneKind;
        voice.startDelay = offset;
        voice.gain = g;
        voice.increment = voice.targetIncrement = pitch * rateRatio (*chosen);

        // At pitch 1 the frames prepared for this session rate are exactly what the voice would read.
        // The 808 line keeps reading the sample itself: its notes may slide to another pitch from
        // where the voice stands.
        if (pitch == 1.0 && laneKind != LaneType::Sub808 && chosen->sessionFrames() != nullptr && chosen->sessionRate == sampleRate)
            voice.sessionFrame = 0;

        // A positive length also keeps the voice out of the paired mixing, because its end may
        // fall inside a block.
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
            // Protection holds only between protected lanes: a snare does not take a kick's voice,
            // but a hat may.
            if (voice.sample == nullptr || (newIsProtected && isProtectedLaneKind (voice.laneKind)))
                continue;

            const auto progress = voice.progress();
            // The voice furthest through its sample is taken; on a tie the lower index stays.
            if (progress > bestProgress)
            {
                best = i;
                bestProgress = progress;
            }
        }

        // When a protected note finds only protected voices there is no candidate, and slot 0
        // gives way.
        return best < 0 ? 0 : best;
    }

    DrumVoice* DrumVoicePool::findActiveSub808Voice() noexcept
    {
        // A voice with a cut pending is passed over: it is about to end, so a retarget would be
        // lost with it.
        for (auto& voice : voices)
            if (voice.active && voice.laneKind == LaneType::Sub808 && voice.cutDelay < 0)
                return &voice;

        return nullptr;
    }

    bool DrumVoicePool::anyVoiceActive() const noexcept
    {
        const auto active = [] (const DrumVoice& voice)
        { return voice.active; };

        return std::any_of (voices.begin(), voices.end(), active) || std::any_of (handedOver.begin(), handedOver.end(), active);
    }

    // Adds the accepted voices in pool order, joining plain neighbours in pairs. For plain, plain,
    // gliding, plain the first two are added together, then the third, then the last alone.
    template <typename Takes>
    void DrumVoicePool::renderInOrder (float* destination, int numSamples, Takes&& takes) noexcept
    {
        DrumVoice* waiting = nullptr; // a plain voice whose run waits for a second one
        DrumVoice::PlainRun waitingRun;

        auto flush = [&]
        {
            if (waiting != nullptr)
            {
                addPlainRuns (destination, waitingRun, nullptr);
                waiting->finishPlainRun (waitingRun);
                waiting = nullptr;
            }
        };

        for (auto& voice : voices)
        {
            if (! voice.active || voice.sample == nullptr || ! takes (voice))
                continue;

            if (! voice.isPlain())
            {
                // The waiting run goes first: float sums depend on their order, and this voice
                // comes later in the pool.
                flush();
                voice.render (destination, numSamples);
                continue;
            }

            const auto run = voice.planPlainRun (numSamples);

            if (waiting == nullptr)
            {
                waiting = &voice;
                waitingRun = run;
                continue;
            }

            // Both runs are added before either voice is finished, since finishing may stop a
            // voice and drop its reference to the frames.
            addPlainRuns (destination, waitingRun, &run);
            waiting->finishPlainRun (waitingRun);
            voice.finishPlainRun (run);
            waiting = nullptr;
        }

        flush();

        // Stolen voices sound on up to the notes that took their slots.
        for (auto& voice : handedOver)
            if (voice.active && voice.sample != nullptr && takes (voice))
                voice.render (destination, numSamples);
    }

    void DrumVoicePool::renderSum (float* destination, int numSamples) noexcept
    {
        renderInOrder (destination, numSamples, [] (const DrumVoice&)
                       { return true; });
    }

    // Adds each lane's voices to every channel of that lane's buffer, without clearing it first.
    // The returned flags mark lanes that received at least one audible sample; a lane whose voices
    // stayed too quiet remains false.
    std::array<bool, laneTypeCount> DrumVoicePool::renderToLaneBuffers (std::array<juce::AudioBuffer<float>, laneTypeCount>& laneBuffers, int numSamples) noexcept
    {
        std::array<bool, laneTypeCount> written {};
        // One index past the lanes collects voices whose kind has no buffer. They are still
        // rendered, so they advance and end on time, but their sum goes nowhere.
        constexpr auto unheard = (size_t) laneTypeCount;
        const auto laneOf = [] (const DrumVoice& voice)
        { return isBuiltInLaneType (voice.laneKind) ? (size_t) voice.laneKind : unheard; };

        for (int start = 0; start < numSamples && anyVoiceActive(); start += renderChunk)
        {
            const auto length = std::min (renderChunk, numSamples - start);
            // Built anew for each chunk, because voices may have ended in the one before.
            std::array<bool, laneTypeCount + 1> used {};

            for (const auto& voice : voices)
                if (voice.active)
                    used[laneOf (voice)] = true;

            for (const auto& voice : handedOver)
                if (voice.active)
                    used[laneOf (voice)] = true;

            // Each lane's voices into its own sum, in pool order.
            for (size_t lane = 0; lane < used.size(); ++lane)
            {
                if (! used[lane])
                    continue;

                auto* sum = laneChunks[lane].data();
                std::fill_n (sum, length, 0.0f);
                // Each voice maps to exactly one index, so it advances once per chunk although the
                // pool is walked once per lane.
                renderInOrder (sum, length, [&laneOf, lane] (const DrumVoice& voice)
                               { return laneOf (voice) == lane; });
            }

            // A lane's sum reaches its buffer where it is audible: elsewhere zero is added, which
            // leaves the cleared buffer as it is.
            for (size_t k = 0; k < unheard; ++k)
            {
                if (! used[k])
                    continue;

                auto& buffer = laneBuffers[k];
                const auto* sum = laneChunks[k].data();
                auto audible = 0;

                // The whole chunk is examined before anything is written, so a lane without
                // audible samples leaves both its flag and its buffer alone.
                for (int s = 0; s < length; ++s)
                    audible |= levelBits (std::abs (sum[s])) > levelBits (audibleThreshold) ? 1 : 0;

                if (audible == 0)
                    continue;

                written[k] = true;

                for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                {
                    auto* out = buffer.getWritePointer (channel, start);

                    for (int s = 0; s < length; ++s)
                        out[s] += pick (levelBits (std::abs (sum[s])) > levelBits (audibleThreshold), sum[s], 0.0f);
                }
            }
        }

        return written;
    }

    // Sums all voices to mono, soft-clips that sum and adds it to each output channel. What the
    // output already held is not clipped.
    DSG_WIDE_REGISTERS void DrumVoicePool::renderMonoSum (juce::AudioBuffer<float>& output, int numSamples) noexcept
    {
        // Silence stays as it is: the soft clip of nothing is nothing.
        for (int start = 0; start < numSamples && anyVoiceActive(); start += renderChunk)
        {
            const auto length = std::min (renderChunk, numSamples - start);
            // renderSum only adds, so the chunk must start from zero or the previous one would
            // sound again.
            std::fill_n (sumChunk.data(), length, 0.0f);
            renderSum (sumChunk.data(), length);
            const auto* sum = sumChunk.data();

            if (output.getNumChannels() == 2)
            {
                // The common stereo output in one pass.
                auto* left = output.getWritePointer (0, start);
                auto* right = output.getWritePointer (1, start);

                for (int k = 0; k < length; ++k)
                {
                    const auto y = softClip (sum[k]);
                    left[k] += y;
                    right[k] += y;
                }

                continue;
            }

            // Clips in place; sum points at the same memory, so the loop below adds the clipped
            // values.
            softClipBlock (sumChunk.data(), length);

            for (int channel = 0; channel < output.getNumChannels(); ++channel)
                juce::FloatVectorOperations::add (output.getWritePointer (channel, start), sum, length);
        }
    }
} // namespace dsg
