/*
 * Runs the whole processor with Trap selected, from parameters through generation to playback, to
 * show that what the lanes hold is what gets played. The first test compares the lanes' pitches
 * with the MIDI sent over one loop. The second follows the 808 lane from its notes to playback
 * events and then to the MIDI and audio of a host run.
 */
#include <gtest/gtest.h>

#include "engines/EngineTestSupport.h"
#include "engines/trap/TrapEngine.h"
#include "processor/ParameterIds.h"
#include "processor/ProcessorTestSupport.h"

#include <algorithm>

using namespace dsg;

TEST (TrapProcessor, GenerateWritesEverySubstyleAndTheLanesPlayAsMidi)
{
    for (int index = 0; index < 6; ++index)
    {
        const auto name = trapSubstyleProfile (index).name;
        DustgrooveGeneratorAudioProcessor processor;
        processor.setParameterValue (ParamIDs::genre, 2.0f);
        processor.setParameterValue (ParamIDs::trapSubstyle, (float) index);
        processor.generatePattern();

        const auto project = processor.getProjectSnapshot();

        enginetest::expectCoreLanesWritten (project, name);
        const auto pitches = enginetest::pitchesOfPlayingLanes (project);
        const auto sent = enginetest::pitchesSentOverOneLoop (processor);

        for (int pitch : pitches)
            EXPECT_EQ (sent.count (pitch), 1u) << name << " pitch " << pitch;
    }
}

// The 808 line plays through the Sub808 voice with the lane's own settings: mono, cutting itself and
// gliding as they say, each note held for its length.
TEST (TrapProcessor, The808LinePlaysWithItsLaneSettings)
{
    // Declared before the processor, so it is destroyed after it and the sample folder outlasts
    // its user.
    const test::TemporarySampleRoot samples;
    test::writeImpulseSample (samples.root, "Trap", "Sub808", "sub", 64, 44100.0);

    DustgrooveGeneratorAudioProcessor processor;
    processor.setParameterValue (ParamIDs::genre, 2.0f);
    processor.setParameterValue (ParamIDs::trapSubstyle, 3.0f);
    processor.generatePattern();

    const auto project = processor.getProjectSnapshot();
    const auto* sub = project.firstTrackOfType (LaneType::Sub808);
    ASSERT_NE (sub, nullptr);
    ASSERT_FALSE (sub->notes.empty());
    // The lane keeps its line in two forms, and they must agree, because the events below are
    // compared with the plain notes.
    EXPECT_EQ (toNoteEvents (sub->sub808Notes), sub->notes);

    std::vector<PlaybackEvent> low;

    for (const auto& event : ProcessorTestAccess::playbackEvents (processor))
        if (event.laneKind == LaneType::Sub808)
            low.push_back (event);

    // Events and notes are paired by index below, so the counts must match first.
    ASSERT_EQ (low.size(), sub->notes.size());
    const auto& settings = sub->sub808Settings;

    for (size_t i = 0; i < low.size(); ++i)
    {
        const auto& note = sub->notes[i];
        EXPECT_EQ (low[i].note, note.pitch);
        EXPECT_EQ (low[i].mono, settings.mono);
        EXPECT_EQ (low[i].cutItself, settings.cutItself);
        // Any one of three things makes a note glide: its slide flag, its glide-to-next flag or
        // the lane's overlap mode.
        EXPECT_EQ (low[i].glide, note.isSlide || note.glideToNext || settings.overlapMode == Sub808OverlapMode::Glide);
        // A step is 240 ticks, so a note three steps long must last 720.
        EXPECT_EQ (low[i].endTick - low[i].startTick, note.length * 240);
    }

    processor.setPlayWithHost (true);
    test::BlockDriver driver (processor, 44100.0, 512);
    driver.hostBpm = project.settings.bpm;
    driver.startHost();
    driver.run (ProcessorTestAccess::loopLength (processor), 512);
    driver.stopHost();
    // One more block after the stop lets pending note-offs come out before the pairing check.
    driver.run (512, 512);

    EXPECT_TRUE (test::midiIsPaired (driver.midi));
    EXPECT_TRUE (std::any_of (driver.left.begin(), driver.left.end(), [] (float s)
                              { return s != 0.0f; })); // only the 808 lane has a sample
}
