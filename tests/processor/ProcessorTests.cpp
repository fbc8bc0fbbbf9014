/*
 * Checks the plugin processor from outside: what a new instance holds, which bus layouts it takes,
 * how its settings follow the parameters and the host tempo, and how previews start and queue
 * notes. The usual path is to set parameters or install a project, trigger a sync, a preview or an
 * audio block, and then read a project snapshot or inner state through ProcessorTestAccess. Work
 * that a block puts off to the message thread is run by hand with runPendingWork. Samples that the
 * constructor should pick must be on disk before the processor is built.
 */
#include <gtest/gtest.h>

#include "generation/SubstyleCatalogue.h"
#include "model/ProjectTree.h"
#include "processor/ParameterIds.h"
#include "processor/ProcessorTestSupport.h"

#include <cmath>

using namespace dsg;

namespace
{
    // Reads the parameter's current value in its own units, not scaled to 0..1. The pointer is
    // used unchecked, so the id must be one the processor has registered.
    float raw (DustgrooveGeneratorAudioProcessor& p, const char* id)
    {
        return p.parameters.getRawParameterValue (id)->load();
    }

    // Compares the parameters, not the project, with the catalogue entry. The tolerances are just
    // over half of 0.1 for swing and half of 0.01 for the amounts, so a value rounded to one or
    // two decimals still passes: 0.125 stored as 0.13 is off by 0.005.
    void expectGrooveOf (DustgrooveGeneratorAudioProcessor& p, const SubstyleDefinition& d)
    {
        EXPECT_NEAR (raw (p, ParamIDs::swingPercent), d.swingPercent, 0.051f);
        EXPECT_NEAR (raw (p, ParamIDs::velocityAmount), d.velocityAmount, 0.0051f);
        EXPECT_NEAR (raw (p, ParamIDs::timingAmount), d.timingAmount, 0.0051f);
        EXPECT_NEAR (raw (p, ParamIDs::humanizeAmount), d.humanizeAmount, 0.0051f);
        EXPECT_NEAR (raw (p, ParamIDs::densityAmount), d.densityAmount, 0.0051f);
    }
} // namespace

TEST (ProcessorLifetime, ANewInstanceHoldsTheFirstSubstyleAndNamesEveryLaneSample)
{
    DustgrooveGeneratorAudioProcessor processor;
    const auto project = processor.getProjectSnapshot();
    const auto& classic = getSubstyle (0, 0);

    expectGrooveOf (processor, classic);
    EXPECT_FLOAT_EQ (project.settings.swingPercent, raw (processor, ParamIDs::swingPercent));
    // The constructor has already generated one pattern, and that one is counted.
    EXPECT_EQ (project.generationCounter, 1);

    for (const auto& track : project.tracks)
    {
        // A lane that has found no sample still carries a name, so that it is never blank.
        EXPECT_EQ (track.selectedSampleName, "(empty)") << track.type;
        EXPECT_EQ (track.enabled, laneProfileForKind (classic, track.type).enabled) << track.type;
        // The lane volume is expected within 0 to 1.5, so a profile volume of 1.8 would have to
        // arrive as 1.5.
        EXPECT_FLOAT_EQ (track.laneVolume, std::clamp (laneProfileForKind (classic, track.type).volume, 0.0f, 1.5f));
    }
}

TEST (ProcessorLifetime, ANewInstanceStartsFromTheFirstSampleAndItsFirstPatternMovesItOn)
{
    // Declared before the processor, so that the files exist when the constructor looks for them
    // and are still there when the processor is destroyed.
    test::TemporarySampleRoot samples;
    // In name order the files are A-kick, b-kick, c-kick. Starting at index 0 and moved on once by
    // the constructor's pattern, the lane ends at index 1, b-kick.
    test::writeImpulseSample (samples.root, "Dustgroove", "Kick", "c-kick");
    test::writeImpulseSample (samples.root, "Dustgroove", "Kick", "b-kick");
    test::writeImpulseSample (samples.root, "Dustgroove", "Kick", "A-kick");

    DustgrooveGeneratorAudioProcessor processor;

    for (const auto& track : processor.getProjectSnapshot().tracks)
    {
        const auto isKick = track.type == LaneType::Kick;
        EXPECT_EQ (track.selectedSampleName, isKick ? "b-kick" : "(empty)") << track.type;
        // Lanes without files stay at index 0: there is nothing to move on to.
        EXPECT_EQ (track.selectedSampleIndex, isKick ? 1 : 0);
    }
}

TEST (ProcessorLifetime, ANewInstancesPatternIsFinalWhenTheConstructorReturns)
{
    // A host may save the state before the first block: what it stores must be what plays.
    for (const auto rate : { 44100.0, 48000.0 })
    {
        DustgrooveGeneratorAudioProcessor processor;
        // The whole project is compared as XML text, so a change to anything that gets saved shows
        // up, not just a change to the notes.
        const auto constructed = writePatternProject (processor.getProjectSnapshot()).toXmlString();

        processor.prepareToPlay (rate, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;

        // 100 blocks of 512 frames are a little over one second at either rate. Pending work runs
        // after every block, so a late rewrite asked for by the audio thread would land in the
        // project and be caught.
        for (int block = 0; block < 100; ++block)
        {
            processor.processBlock (buffer, midi);
            ProcessorTestAccess::runPendingWork (processor);
        }

        EXPECT_EQ (writePatternProject (processor.getProjectSnapshot()).toXmlString(), constructed) << rate;
    }
}

TEST (ProcessorLifetime, OnlyAStereoOutputIsAccepted)
{
    DustgrooveGeneratorAudioProcessor processor;

    struct Case
    {
        // An empty channel set counts as disabled, which is how the rows with {} say that there is
        // no input.
        juce::AudioChannelSet input, output;
        bool accepted;
    };

    for (const auto& c : { Case { {}, juce::AudioChannelSet::stereo(), true },
                           Case { juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo(), true },
                           Case { juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::stereo(), true },
                           Case { {}, juce::AudioChannelSet::mono(), false },
                           Case { {}, juce::AudioChannelSet::create5point1(), false },
                           Case { {}, juce::AudioChannelSet::disabled(), false } })
    {
        // A disabled set is left out, so the last row offers a layout with no output bus at all
        // rather than one with a silent bus.
        juce::AudioProcessor::BusesLayout layout;
        if (! c.input.isDisabled())
            layout.inputBuses.add (c.input);
        if (! c.output.isDisabled())
            layout.outputBuses.add (c.output);

        EXPECT_EQ (processor.isBusesLayoutSupported (layout), c.accepted) << c.output.getDescription();
    }
}

TEST (ProcessorLifetime, ProgramsAndFixedAnswers)
{
    DustgrooveGeneratorAudioProcessor processor;
    // Both calls must be without effect: the program stays 0 of 1 and keeps its name.
    processor.setCurrentProgram (5);
    processor.changeProgramName (0, "x");

    EXPECT_EQ (processor.getName(), "Vork");
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Default");
    EXPECT_TRUE (processor.acceptsMidi() && processor.producesMidi() && ! processor.isMidiEffect());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
}

TEST (ProcessorLifetime, ASampleRateOfZeroIsKeptButPlaysNothing)
{
    DustgrooveGeneratorAudioProcessor processor;
    auto project = test::emptyProject();
    // The note gives the preview something to play, so that an empty MIDI output is not merely
    // down to an empty pattern.
    test::addNote (project, LaneType::Kick, 0);
    ProcessorTestAccess::setProject (processor, project);

    // The rate of 0.0 must come back unchanged from currentSampleRate below, not replaced by a
    // default.
    test::BlockDriver driver (processor, 0.0, 256);
    processor.startPreview();
    driver.run (2048, 256);

    EXPECT_EQ (ProcessorTestAccess::currentSampleRate (processor), 0.0);
    EXPECT_TRUE (driver.midi.empty());
    EXPECT_TRUE (std::all_of (driver.left.begin(), driver.left.end(), [] (float v)
                              { return v == 0.0f; }));
}

TEST (ProcessorLifetime, ReleaseThenPrepareLeavesNoVoiceAndNoQueuedNote)
{
    test::TemporarySampleRoot samples;
    // The sample is long, 44100 frames, so its voice is still sounding after the single block of
    // 512.
    test::writeImpulseSample (samples.root, "Dustgroove", "Sub808", "sub", 44100);
    DustgrooveGeneratorAudioProcessor processor;
    test::BlockDriver driver (processor, 44100.0, 512);

    // The arguments are note, velocity and length in ticks. At 960 ticks to the quarter note, 9600
    // ticks last ten quarters, far beyond the block that follows.
    processor.previewSub808Note (36, 100, 9600);
    driver.run (512, 512);
    // Without a sounding voice here, the check after the release would pass for nothing.
    ASSERT_TRUE (ProcessorTestAccess::anyVoiceActive (processor));

    // No block follows this note, so only the release and prepare can take it out of the queue.
    processor.previewSub808Note (38, 100, 960);
    processor.releaseResources();
    processor.prepareToPlay (44100.0, 512);

    EXPECT_FALSE (ProcessorTestAccess::anyVoiceActive (processor));
    EXPECT_TRUE (ProcessorTestAccess::queuedPreviewNotes (processor).empty());
    EXPECT_FALSE (processor.isPreviewPlaying());
}

TEST (ProcessorSettings, TheSnapshotTakesTheHostTempoOnlyWhenSyncedAndReported)
{
    DustgrooveGeneratorAudioProcessor processor;
    // 97 is the plugin's own tempo, the value each fallback below must return to.
    processor.setParameterValue (ParamIDs::bpm, 97.0f);
    processor.setParameterValue (ParamIDs::bars, 3.0f); // choice index 3: 8 bars
    processor.setParameterValue (ParamIDs::genre, 2.0f);

    HostPositionSnapshot host;
    host.hasBpm = true;
    host.bpm = 200.0;

    EXPECT_FLOAT_EQ (processor.readSettingsSnapshot (host).bpm, 97.0f); // not synced

    processor.setParameterValue (ParamIDs::syncDawTempo, 1.0f);
    const auto synced = processor.readSettingsSnapshot (host);
    EXPECT_FLOAT_EQ (synced.bpm, 200.0f); // beyond the parameter's range, taken as it is
    EXPECT_EQ (synced.bars, 8);
    EXPECT_EQ (synced.genre, 2);
    EXPECT_TRUE (synced.syncDawTempo);

    // A reported tempo of zero counts as no report, even with the flag set.
    host.bpm = 0.0;
    EXPECT_FLOAT_EQ (processor.readSettingsSnapshot (host).bpm, 97.0f);
    // The reverse case: 150 is a usable tempo, but without the flag it must be ignored.
    host.hasBpm = false;
    host.bpm = 150.0;
    EXPECT_FLOAT_EQ (processor.readSettingsSnapshot (host).bpm, 97.0f);
}

TEST (ProcessorSettings, AnySubstyleChangeRewritesTheGrooveAndTheLaneProfiles)
{
    DustgrooveGeneratorAudioProcessor processor;
    // Moves swing by hand, to show below when a sync leaves it alone and when it writes the
    // catalogue's value.
    processor.setParameterValue (ParamIDs::swingPercent, 70.0f);

    // Groove controls alone never run the sync.
    processor.syncGenreSubstyle (false);
    EXPECT_NEAR (raw (processor, ParamIDs::swingPercent), 70.0f, 0.001f);

    // A Rap substyle change while the first genre is chosen writes the first genre's defaults again.
    processor.setParameterValue (ParamIDs::rapSubstyle, 3.0f);
    // The sync reacts to the change of any substyle parameter, but takes its values from the genre
    // that is chosen, here still 0 with substyle 0.
    processor.syncGenreSubstyle (false);
    expectGrooveOf (processor, getSubstyle (0, 0));

    // Lanes the user switched off come back with the substyle's profile.
    auto project = processor.getProjectSnapshot();
    // With every lane off, a lane found on afterwards can only have been switched on by the sync.
    // The loop edits a local copy, which setProject then installs.
    for (auto& track : project.tracks)
        track.enabled = false;
    ProcessorTestAccess::setProject (processor, project);

    // Genre and substyle both change before the one sync, which must end at getSubstyle (2, 1) and
    // not at a mix of old and new.
    processor.setParameterValue (ParamIDs::genre, 2.0f);
    processor.setParameterValue (ParamIDs::trapSubstyle, 1.0f);
    processor.syncGenreSubstyle (false);

    const auto& dark = getSubstyle (2, 1);
    expectGrooveOf (processor, dark);
    const auto synced = processor.getProjectSnapshot();
    // The project's stored settings have to follow too, not only the parameters.
    EXPECT_EQ (synced.settings.genre, 2);
    EXPECT_EQ (synced.settings.trapSubstyle, 1);

    for (const auto& track : synced.tracks)
        EXPECT_EQ (track.enabled, laneProfileForKind (dark, track.type).enabled) << track.type;
}

TEST (ProcessorSettings, AGenreChangeRescansTheLaneSamplesAndASubstyleChangeDoesNot)
{
    test::TemporarySampleRoot samples;
    test::writeImpulseSample (samples.root, "Dustgroove", "Kick", "dusty");
    DustgrooveGeneratorAudioProcessor processor;

    // Takes a new snapshot at each call, since an earlier one would not show what a sync has
    // changed.
    auto kickName = [&processor]
    {
        for (const auto& track : processor.getProjectSnapshot().tracks)
            if (track.type == LaneType::Kick)
                return track.selectedSampleName;
        return juce::String();
    };

    ASSERT_EQ (kickName(), "dusty");
    // Written after the constructor has run, so only a later scan can find it.
    test::writeImpulseSample (samples.root, "Trap", "Kick", "trappy");

    // A new substyle within the same genre keeps the sample the lane already has.
    processor.setParameterValue (ParamIDs::dustgrooveSubstyle, 2.0f);
    processor.syncGenreSubstyle (false);
    EXPECT_EQ (kickName(), "dusty");

    // Genre 2 looks in the Trap folder, so the lane can take the new file only if this sync scans
    // again.
    processor.setParameterValue (ParamIDs::genre, 2.0f);
    processor.syncGenreSubstyle (false);
    EXPECT_EQ (kickName(), "trappy");
}

TEST (ProcessorPreview, Sub808PreviewNotesAreClampedAndTheNewest32Kept)
{
    DustgrooveGeneratorAudioProcessor processor;

    // The note number equals the call index, which shows at the front of the queue which notes are
    // left: of calls 0 to 39 the last 32 are 8 to 39. The last call is out of range in all three
    // values: 200 becomes 127, and a velocity and length of 0 become 1. No block runs, so nothing
    // else empties the queue.
    for (int i = 0; i < 40; ++i)
        processor.previewSub808Note (i == 39 ? 200 : i, 0, 0);

    const auto queue = ProcessorTestAccess::queuedPreviewNotes (processor);
    ASSERT_EQ (queue.size(), 32u);
    EXPECT_EQ (queue.front().note, 8); // the oldest eight were dropped
    EXPECT_EQ (queue.back().note, 127);
    EXPECT_EQ (queue.back().velocity, 1);
    EXPECT_EQ (queue.back().lengthTicks, 1);
    EXPECT_EQ (queue.back().laneKind, LaneType::Sub808);
}

TEST (ProcessorPreview, APreviewStartSeatsThePositionAtTheLoopStart)
{
    DustgrooveGeneratorAudioProcessor processor;
    test::BlockDriver driver (processor, 48000.0, 512);
    // At 120 BPM and 48000 Hz a quarter note is 24000 samples, which makes a step of a quarter of
    // that 6000.
    processor.setParameterValue (ParamIDs::bpm, 120.0f);

    auto project = test::emptyProject();
    // In mode 1 the loop start wins over the start step: 960 ticks are one quarter note, so the
    // position is 24000 and step 7 plays no part.
    project.previewPlaybackMode = 1;
    project.previewLoop = PreviewLoopRange { 960, 3840 };
    project.previewStartStep = 7;
    ProcessorTestAccess::setProject (processor, project);

    processor.startPreview();
    EXPECT_EQ (ProcessorTestAccess::playPosition (processor), 24000);

    // In mode 0 the loop is ignored and step 7 counts, giving 42000. The second start must seat
    // the position anew although a preview has already been started.
    project.previewPlaybackMode = 0;
    ProcessorTestAccess::setProject (processor, project);
    processor.startPreview();
    EXPECT_EQ (ProcessorTestAccess::playPosition (processor), 7 * 6000);
}

TEST (ProcessorSettings, LanesWithoutStoredSettingsTakeTheBlocksSettingsOnTheMessageThread)
{
    DustgrooveGeneratorAudioProcessor processor;
    test::BlockDriver driver (processor, 44100.0, 512);
    auto project = test::emptyProject();
    // Only the Snare lane gets a note, which is what later sets it apart from lanes that must stay
    // without stored settings.
    test::addNote (project, LaneType::Snare, 4);
    ProcessorTestAccess::setProject (processor, project);

    // Changed after the project is installed, so the 61 found later must come from the settings in
    // force when the block ran.
    processor.setParameterValue (ParamIDs::swingPercent, 61.0f);
    driver.run (512, 512);
    ASSERT_TRUE (ProcessorTestAccess::hasPendingWork (processor));
    for (const auto& track : processor.getProjectSnapshot().tracks)
        EXPECT_FALSE (track.hasPerformanceBase); // the audio thread only asked

    // Plays the message thread's part: the project is changed here, outside the audio callback.
    ProcessorTestAccess::runPendingWork (processor);
    EXPECT_FALSE (ProcessorTestAccess::hasPendingWork (processor));

    for (const auto& track : processor.getProjectSnapshot().tracks)
    {
        // A lane without notes has nothing to base a performance on and is left as it was.
        EXPECT_EQ (track.hasPerformanceBase, track.type == LaneType::Snare) << track.type;

        if (track.type == LaneType::Snare)
        {
            EXPECT_FLOAT_EQ (track.performanceBase.swingPercent, 61.0f);
            // The notes as they stood become the base, so taking up the settings must not alter
            // what is heard.
            EXPECT_EQ (track.baseNotes, track.notes);
        }
    }
}
