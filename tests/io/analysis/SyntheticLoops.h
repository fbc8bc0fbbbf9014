#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <vector>

// Loops with known hits, tempo and pitch for the analysis tests and benchmarks: a click loop, a
// sine, silence and a drum loop assembled from synthesised kick, snare and hat hits.
namespace dsg::test::loops
{
    // A written hit: where it starts (16th steps of the loop's own tempo) and what it is.
    struct WrittenHit
    {
        enum Kind
        {
            kick,
            snare,
            hat,
            click,
            accentClick
        };

        int step = 0;
        Kind kind = kick;
    };

    struct Loop
    {
        juce::AudioBuffer<float> audio;
        double sampleRate = 44100.0;
        double bpm = 120.0;
        std::vector<WrittenHit> hits;

        double stepSeconds() const { return 15.0 / bpm; }
    };

    inline constexpr double twoPi = 6.283185307179586;

    // Adds one synthesised hit at `start` (samples) to every channel.
    inline void addHit (juce::AudioBuffer<float>& audio, double sampleRate, int start, WrittenHit::Kind kind, juce::Random& noise)
    {
        const auto total = audio.getNumSamples();
        auto phase = 0.0;

        const auto lengthSeconds = kind == WrittenHit::kick ? 0.35 : kind == WrittenHit::snare ? 0.2
                                                                 : kind == WrittenHit::hat     ? 0.05
                                                                                               : 0.02;
        const auto length = (int) (lengthSeconds * sampleRate);
        float previousNoise = 0.0f;

        for (int i = 0; i < length && start + i < total; ++i)
        {
            const auto t = i / sampleRate;
            float value = 0.0f;

            switch (kind)
            {
                case WrittenHit::kick:
                {
                    // A sine falling from 110 Hz to 48 Hz under a slow decay.
                    const auto frequency = 48.0 + 62.0 * std::exp (-t * 30.0);
                    phase += twoPi * frequency / sampleRate;
                    value = (float) (0.9 * std::sin (phase) * std::exp (-t * 9.0));
                    break;
                }
                case WrittenHit::snare:
                {
                    phase += twoPi * 190.0 / sampleRate;
                    const auto body = 0.35 * std::sin (phase) * std::exp (-t * 30.0);
                    const auto rattle = 0.6 * (noise.nextFloat() * 2.0 - 1.0) * std::exp (-t * 18.0);
                    value = (float) (body + rattle);
                    break;
                }
                case WrittenHit::hat:
                {
                    // White noise minus its last value: most of its energy lies high up.
                    const auto white = noise.nextFloat() * 2.0f - 1.0f;
                    value = (float) ((white - previousNoise) * 0.25 * std::exp (-t * 90.0));
                    previousNoise = white;
                    break;
                }
                case WrittenHit::click:
                case WrittenHit::accentClick:
                {
                    phase += twoPi * 1500.0 / sampleRate;
                    const auto level = kind == WrittenHit::accentClick ? 0.9 : 0.3;
                    value = (float) (level * std::sin (phase) * std::exp (-t * 150.0));
                    break;
                }
            }

            for (int c = 0; c < audio.getNumChannels(); ++c)
                audio.addSample (c, start + i, value);
        }
    }

    // A loop of `bars` bars whose hits are given by a one-bar pattern (steps 0..15 of each bar), with a
    // beat of silence after it so that rounding never cuts the last bar short.
    inline Loop makeLoop (double bpm, int bars, const std::vector<WrittenHit>& barPattern, double sampleRate = 44100.0, int channels = 1)
    {
        Loop loop;
        loop.sampleRate = sampleRate;
        loop.bpm = bpm;
        const auto stepSamples = loop.stepSeconds() * sampleRate;
        loop.audio.setSize (channels, (int) std::ceil ((bars * 16 + 4) * stepSamples));
        loop.audio.clear();

        juce::Random noise (1234);

        for (int bar = 0; bar < bars; ++bar)
        {
            for (auto hit : barPattern)
            {
                hit.step += bar * 16;
                addHit (loop.audio, sampleRate, (int) std::lround (hit.step * stepSamples), hit.kind, noise);
                loop.hits.push_back (hit);
            }
        }

        return loop;
    }

    // A click on every beat, louder on the downbeat.
    inline Loop clickLoop (double bpm, int bars, double sampleRate = 44100.0)
    {
        return makeLoop (bpm, bars, { { 0, WrittenHit::accentClick }, { 4, WrittenHit::click }, { 8, WrittenHit::click }, { 12, WrittenHit::click } }, sampleRate);
    }

    // Kick on 0, 7 and 10, snare on the backbeats, closed hats on the eighths.
    inline std::vector<WrittenHit> drumPattern()
    {
        std::vector<WrittenHit> pattern { { 0, WrittenHit::kick }, { 7, WrittenHit::kick }, { 10, WrittenHit::kick }, { 4, WrittenHit::snare }, { 12, WrittenHit::snare } };

        for (int step = 0; step < 16; step += 2)
            pattern.push_back ({ step, WrittenHit::hat });

        return pattern;
    }

    inline Loop drumLoop (double bpm, int bars, double sampleRate = 44100.0, int channels = 1)
    {
        return makeLoop (bpm, bars, drumPattern(), sampleRate, channels);
    }

    inline Loop sineLoop (double frequency, double seconds, double sampleRate = 44100.0, float level = 0.8f)
    {
        Loop loop;
        loop.sampleRate = sampleRate;
        loop.audio.setSize (1, (int) (seconds * sampleRate));

        for (int i = 0; i < loop.audio.getNumSamples(); ++i)
            loop.audio.setSample (0, i, level * (float) std::sin (twoPi * frequency * i / sampleRate));

        return loop;
    }

    inline Loop silentLoop (double seconds, double sampleRate = 44100.0)
    {
        Loop loop;
        loop.sampleRate = sampleRate;
        loop.audio.setSize (1, (int) (seconds * sampleRate));
        loop.audio.clear();
        return loop;
    }

    // Writes the loop as a 16-bit WAV file. False when the file cannot be written.
    inline bool writeWav (const Loop& loop, const juce::File& file)
    {
        file.deleteFile();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), loop.sampleRate, (unsigned int) loop.audio.getNumChannels(), 16, {}, 0));
        return writer != nullptr && writer->writeFromAudioSampleBuffer (loop.audio, 0, loop.audio.getNumSamples());
    }
} // namespace dsg::test::loops
