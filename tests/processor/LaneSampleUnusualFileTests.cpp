#include <gtest/gtest.h>

#include "ProcessorTestSupport.h"
#include "SampleTestFiles.h"
#include "io/DragLog.h"
#include "io/audio/UnusualAudioFiles.h"
#include "model/LaneTypes.h"
#include "processor/LaneSampleBank.h"

// Files from the wild as lane samples: loaded by the bank, and lying in a lane folder when the plug-in
// is created. Each loads the audio it holds or is left without audio and named in the log with the
// reason, and the other lanes' samples load all the same.
namespace dsg
{
    namespace
    {
        class SamplesUnusualFiles : public ::testing::TestWithParam<const char*>
        {
        protected:
            test::TemporarySampleRoot samples;
        };

        std::string caseTestName (const ::testing::TestParamInfo<const char*>& info)
        {
            return juce::String (info.param).retainCharacters ("abcdefghijklmnopqrstuvwxyz0123456789").toStdString();
        }
    } // namespace

    TEST_P (SamplesUnusualFiles, LoadWhatTheyHoldBesideTheOtherLanes)
    {
        // The file is alone in its lane folder (the files it was made from stay aside).
        const test::loops::ScratchFolder scratch;
        auto c = test::unusual::writeCase (GetParam(), scratch.folder);
        const auto kickFolder = samples.root.getChildFile ("Kick");
        ASSERT_TRUE (kickFolder.createDirectory() && c.file.moveFileTo (kickFolder.getChildFile (c.file.getFileName())));
        c.file = kickFolder.getChildFile (c.file.getFileName());
        test::writeWav (samples.root.getChildFile ("Snare/snare.wav"), 4410);

        LaneSampleBank bank;
        SampleBufferRef loaded;
        juce::String problem;
        const auto ok = bank.loadSampleFile (c.file, loaded, &problem);

        if (c.refusal.isNotEmpty())
        {
            EXPECT_FALSE (ok);
            EXPECT_EQ (loaded, nullptr);
            EXPECT_TRUE (problem.contains (c.refusal)) << problem;
        }
        else
        {
            // A longer file than a lane sample keeps is cut, and says so, with no length it does not know.
            auto kept = c;
            kept.frames = c.laneFrames > 0 ? c.laneFrames : c.frames;
            ASSERT_TRUE (ok) << problem;
            EXPECT_EQ (loaded->sampleRate, c.rate);
            test::unusual::expectHolds (loaded->audio, kept);
            EXPECT_EQ (problem, c.laneNote);
        }

        // Only WAV files are listed in a lane folder.
        if (! c.file.hasFileExtension ("wav"))
            return;

        DustgrooveGeneratorAudioProcessor processor;
        const auto snare = ProcessorTestAccess::laneSample (processor, LaneType::Snare);
        ASSERT_NE (snare, nullptr);
        EXPECT_EQ (snare->audio.getNumSamples(), 4410);

        const auto kick = ProcessorTestAccess::laneSample (processor, LaneType::Kick);

        if (c.refusal.isNotEmpty())
        {
            EXPECT_EQ (kick, nullptr);
            const auto log = dragLogPath().loadFileAsString();
            EXPECT_TRUE (log.contains ("lane sample not loaded: " + c.file.getFullPathName() + ": ") && log.contains (c.refusal)) << log;
        }
        else
        {
            ASSERT_NE (kick, nullptr);
            EXPECT_EQ (kick->audio.getNumSamples(), c.laneFrames > 0 ? c.laneFrames : c.frames);

            if (c.laneNote.isNotEmpty())
            {
                EXPECT_TRUE (dragLogPath().loadFileAsString().contains ("lane sample cut: " + c.file.getFullPathName() + ": " + c.laneNote));
            }
        }
    }

    INSTANTIATE_TEST_SUITE_P (Inputs, SamplesUnusualFiles, ::testing::ValuesIn (test::unusual::caseNames), caseTestName);
} // namespace dsg
