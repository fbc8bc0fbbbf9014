#include <gtest/gtest.h>

#include "processor/ProcessorTestSupport.h"

#include "platform/AppFolder.h"
#include "processor/ParameterIds.h"

#include <cmath>
#include <map>

namespace dsg::test
{
    BlockDriver::BlockDriver (DustgrooveGeneratorAudioProcessor& processorToDrive, double sampleRateToUse, int maxBlockSize)
        : processor (processorToDrive)
        , sampleRate (sampleRateToUse)
        , maxBlock (maxBlockSize)
    {
        // A new instance draws its tempo from its substyle; the runs play the processor at the host's tempo.
        processor.setParameterValue (ParamIDs::bpm, (float) hostBpm);
        processor.setPlayHead (&head);
        processor.prepareToPlay (sampleRate, maxBlock);
    }

    void BlockDriver::startHost (double atPpq)
    {
        head.playing = true;
        hostPpq = onTransportGrid (atPpq);
        timeline.push_back ({ samplesRun, pluginPosition (hostPpq) });
    }

    void BlockDriver::stopHost()
    {
        head.playing = false;
    }

    void BlockDriver::jumpHost (double toPpq)
    {
        hostPpq = onTransportGrid (toPpq);
        timeline.push_back ({ samplesRun, pluginPosition (hostPpq) });
    }

    double BlockDriver::pluginPosition (double ppq) const
    {
        const auto quartersPerSample = hostBpm / 60.0 / sampleRate * speed;
        auto reported = ppq + latencySamples * quartersPerSample;

        if (hostLoop.has_value())
            if (const auto loop = transportLoop(); ppq < loop.ppqEnd && reported >= loop.ppqEnd - 1.0e-9)
                reported -= loop.ppqEnd - loop.ppqStart;

        return reported;
    }

    double BlockDriver::onTransportGrid (double ppq) const
    {
        const auto samplesPerQuarter = 60.0 / hostBpm * sampleRate;
        return wholeSamples ? std::floor (ppq * samplesPerQuarter + 1.0e-6) / samplesPerQuarter : ppq;
    }

    juce::AudioPlayHead::LoopPoints BlockDriver::transportLoop() const
    {
        return { onTransportGrid (hostLoop->ppqStart), onTransportGrid (hostLoop->ppqEnd) };
    }

    void BlockDriver::run (std::int64_t numSamples, int blockSize)
    {
        run (numSamples, [blockSize] (std::int64_t)
             { return blockSize; });
    }

    void BlockDriver::run (std::int64_t numSamples, const std::function<int (std::int64_t)>& nextBlockSize)
    {
        juce::AudioBuffer<float> buffer (2, maxBlock);
        juce::MidiBuffer midiBuffer;

        for (std::int64_t left_ = numSamples; left_ > 0;)
        {
            const auto n = (int) std::min<std::int64_t> ({ (std::int64_t) nextBlockSize (left_), left_, (std::int64_t) maxBlock });
            const auto quartersPerSample = hostBpm / 60.0 / sampleRate * speed;
            auto first = remainderSamples > 0 && n > remainderSamples ? n - remainderSamples : n;

            if (splitAtLoopEnd && hostLoop.has_value() && head.playing && ! positionStands && hostPpq < transportLoop().ppqEnd)
                first = std::min (first, std::max (1, (int) std::ceil ((transportLoop().ppqEnd - hostPpq) / quartersPerSample - 1.0e-6)));

            const auto reportedFrom = hostPpq;
            processOneBlock (buffer, midiBuffer, first, reportedFrom);

            if (first < n)
                processOneBlock (buffer, midiBuffer, n - first, splitRepeatsPosition ? reportedFrom : hostPpq);

            left_ -= n;
        }
    }

    void BlockDriver::processOneBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiBuffer, int n, double reportedFrom)
    {
        buffer.setSize (2, n, false, false, true);

        const auto quartersPerSample = hostBpm / 60.0 / sampleRate * speed;
        auto reported = pluginPosition (reportedFrom);

        if (staleEvery > 0 && ++blocksReported % staleEvery == 0)
            reported = lastReported;

        lastReported = reported;

        head.bpm = reportPosition ? std::optional<double> (hostBpm) : std::nullopt;
        head.ppq = reportPosition ? std::optional<double> (reportedPpq ? reportedPpq (reported) : reported) : std::nullopt;
        head.loop = reportPosition ? hostLoop : std::nullopt;
        head.timeInSamples = reportPosition && reportSamples ? std::optional<juce::int64> (std::max<juce::int64> (0, std::llround (reported * 60.0 / hostBpm * sampleRate) + reportedSampleOffset))
                                                             : std::nullopt;

        processor.processBlock (buffer, midiBuffer);

        int previous = 0;
        std::map<int, int> onsAtPrevious; // note-ons at the sample of the previous event, by note

        for (const auto metadata : midiBuffer)
        {
            const auto message = metadata.getMessage();
            const auto at = metadata.samplePosition;

            if (at < 0 || at >= n || at < previous)
                blockFaults.add ("event at " + juce::String (at) + " in a block of " + juce::String (n) + " after one at " + juce::String (previous));

            if (at != previous)
                onsAtPrevious.clear();

            previous = at;

            if (! message.isNoteOnOrOff())
                continue;

            if (message.isNoteOn())
                ++onsAtPrevious[message.getNoteNumber()];
            else if (onsAtPrevious[message.getNoteNumber()] > 0)
                blockFaults.add ("note-off of " + juce::String (message.getNoteNumber()) + " after its note-on at " + juce::String (samplesRun + at));

            midi.push_back ({ samplesRun + at, message.isNoteOn(), message.getNoteNumber(), hostPpq + at * quartersPerSample });
        }

        for (int s = 0; s < n; ++s)
        {
            if (buffer.getSample (0, s) != 0.0f)
                sounding.push_back (samplesRun + s);

            if (keepAudio)
            {
                left.push_back (buffer.getSample (0, s));
                right.push_back (buffer.getSample (1, s));
            }
        }

        advanceHost (n);
        samplesRun += n;
    }

    void BlockDriver::advanceHost (int n)
    {
        if (! head.playing || positionStands)
            return;

        const auto quartersPerSample = hostBpm / 60.0 / sampleRate * speed;
        const auto before = hostPpq;
        hostPpq = onWholeSample (hostPpq + n * quartersPerSample);

        if (! hostLoop.has_value())
            return;

        if (const auto loop = transportLoop(); before < loop.ppqEnd && hostPpq >= loop.ppqEnd - 1.0e-9)
        {
            wraps.push_back (samplesRun + (std::int64_t) std::ceil ((loop.ppqEnd - before) / quartersPerSample - 1.0e-6));
            hostPpq = onWholeSample (hostPpq - (loop.ppqEnd - loop.ppqStart));
            timeline.push_back ({ wraps.back() - latencySamples, loop.ppqStart });
        }
    }

    double BlockDriver::onWholeSample (double ppq) const
    {
        // A transport that counts whole samples stays on them, however many blocks its position adds up.
        const auto samplesPerQuarter = 60.0 / hostBpm * sampleRate;
        return wholeSamples ? std::round (ppq * samplesPerQuarter) / samplesPerQuarter : ppq;
    }

    void BlockDriver::reprepare (double newSampleRate, int newMaxBlockSize)
    {
        sampleRate = newSampleRate;
        maxBlock = newMaxBlockSize;
        processor.releaseResources();
        processor.prepareToPlay (sampleRate, maxBlock);
    }

    ::testing::AssertionResult midiIsPaired (const std::vector<SentMidi>& midi)
    {
        std::map<int, int> sounding;

        for (const auto& m : midi)
        {
            auto& count = sounding[m.note];

            if (m.on)
            {
                if (count != 0)
                    return ::testing::AssertionFailure() << "note " << m.note << " on again at " << m.sample << " before its note-off";

                ++count;
            }
            else
            {
                if (count == 0)
                    return ::testing::AssertionFailure() << "note-off of " << m.note << " at " << m.sample << " without a note-on";

                --count;
            }
        }

        for (const auto& [note, count] : sounding)
            if (count != 0)
                return ::testing::AssertionFailure() << "note " << note << " left on";

        return ::testing::AssertionSuccess();
    }

    bool isCleanSample (float value) noexcept
    {
        return std::isfinite (value) && (value == 0.0f || std::fpclassify (value) == FP_NORMAL);
    }

    bool isCleanBuffer (const juce::AudioBuffer<float>& buffer) noexcept
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! isCleanSample (buffer.getSample (channel, i)))
                    return false;

        return true;
    }

    PatternProject emptyProject()
    {
        auto project = makeDefaultPatternProject();

        for (auto& track : project.tracks)
        {
            track.enabled = true;
            track.notes.clear();
            track.sub808Notes.clear();
        }

        return project;
    }

    void addNote (PatternProject& project, int laneType, int step, int length, int velocity, int pitch, int microOffset)
    {
        for (auto& track : project.tracks)
        {
            if (track.type != laneType)
                continue;

            NoteEvent note;
            note.step = step;
            note.length = length;
            note.velocity = velocity;
            note.pitch = pitch;
            note.microOffset = microOffset;
            track.notes.push_back (note);
            return;
        }
    }

    juce::File writeImpulseSample (const juce::File& root, const juce::String& genreFolder, const juce::String& laneFolder, const juce::String& name, int frames, double sampleRate)
    {
        const auto folder = root.getChildFile (genreFolder).getChildFile (laneFolder);
        folder.createDirectory();
        const auto file = folder.getChildFile (name + ".wav");
        file.deleteFile();

        juce::AudioBuffer<float> audio (1, frames);
        audio.clear();
        audio.setSample (0, 0, 1.0f);

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), sampleRate, 1, 24, {}, 0));
        writer->writeFromAudioSampleBuffer (audio, 0, frames);
        return file;
    }

    TemporarySampleRoot::TemporarySampleRoot()
        : root (platform::getAppSubfolder (platform::samplesFolderName, true))
    {
    }

    TemporarySampleRoot::~TemporarySampleRoot()
    {
        root.deleteRecursively();
    }
} // namespace dsg::test
