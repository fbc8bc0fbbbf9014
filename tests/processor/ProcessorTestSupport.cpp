/*
 * Helpers for processor tests: some build input, others judge output. A test starts from a project
 * stripped of notes, adds its own notes one at a time, and can write short impulse WAVs under a
 * sample root that lives as long as its guard object. The checks then go over the sent MIDI or
 * rendered audio and stop at the first fault.
 */
#include <gtest/gtest.h>

#include "processor/ProcessorTestSupport.h"

#include "platform/AppFolder.h"
#include "processor/ParameterIds.h"

#include <cmath>
#include <map>

namespace dsg::test
{
    ::testing::AssertionResult midiIsPaired (const std::vector<SentMidi>& midi)
    {
        // Holds 0 or 1 per note number; a note seen for the first time starts at 0.
        std::map<int, int> sounding;

        for (const auto& m : midi)
        {
            auto& count = sounding[m.note];

            if (m.on)
            {
                // Overlaps fail even if the offs would balance: on 60, on 60, off 60, off 60 stops
                // at the second on.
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

        // Order faults have already returned, so a count of 1 here is a note-on that never got its
        // off.
        for (const auto& [note, count] : sounding)
            if (count != 0)
                return ::testing::AssertionFailure() << "note " << note << " left on";

        return ::testing::AssertionSuccess();
    }

    bool isCleanSample (float value) noexcept
    {
        // Zero needs its own test because fpclassify reports it as FP_ZERO, not FP_NORMAL.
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
            // Only the first matching track gets the note; if none matches, the project stays
            // unchanged.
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
        // A FileOutputStream appends to an existing file, so an old one must go first.
        file.deleteFile();

        juce::AudioBuffer<float> audio (1, frames);
        audio.clear();
        // Needs at least one frame.
        audio.setSample (0, 0, 1.0f);

        juce::WavAudioFormat wav;
        // The writer owns the stream; its destruction on return completes the file before the
        // caller reads it.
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
        // Removes the whole folder, including samples written during the test.
        root.deleteRecursively();
    }
} // namespace dsg::test
