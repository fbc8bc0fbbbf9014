/*
 * Drives a full DustgrooveGeneratorAudioProcessor through its generation operations and checks
 * what they leave in the parameters and the project snapshot. A typical test puts the processor in
 * a known state with setParameterValue, setSeed or ProcessorTestAccess::setProject, runs an
 * operation, then reads a fresh snapshot. The seed moves before an engine draws, so expected
 * values belong to the seed after the one that was set. Where a block driver is used, a processed
 * block carries host tempo or parameter changes into the processor, so it has to run before the
 * result is read.
 */
#include <gtest/gtest.h>

#include "generation/TempoChoice.h"
#include "io/midi/MidiFileExport.h"
#include "model/CustomLanes.h"
#include "processor/ParameterIds.h"
#include "processor/ProcessorTestSupport.h"

using namespace dsg;

namespace
{
    // Reads the live parameter value, which can differ from the tempo or seed stored in a project
    // snapshot. The id has to name an existing parameter, because the returned pointer is
    // dereferenced unchecked.
    float raw (DustgrooveGeneratorAudioProcessor& p, const char* id)
    {
        return p.parameters.getRawParameterValue (id)->load();
    }

    int seedOf (DustgrooveGeneratorAudioProcessor& p)
    {
        return (int) raw (p, ParamIDs::seed);
    }

    juce::StringArray reportLines (const PatternProject& project)
    {
        return juce::StringArray::fromLines (project.lastActionReport);
    }

    // Counts the change gestures the processor opens on one parameter: every write goes through one.
    struct ParameterWrites final : juce::AudioProcessorListener
    {
        // The parameter index is looked up once here, because the gesture callback receives an
        // index and not an id. Counting starts at construction, so create the object after the
        // setup writes that should not be counted.
        ParameterWrites (DustgrooveGeneratorAudioProcessor& p, const char* id)
            : processor (p)
            , index (p.parameters.getParameter (id)->getParameterIndex())
        {
            processor.addListener (this);
        }

        // Unregisters from the processor, which must therefore outlive this object. The tests get
        // that by declaring the processor first, since locals are destroyed in reverse order.
        ~ParameterWrites() override { processor.removeListener (this); }

        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex) override
        {
            // Gestures on other parameters, such as the seed written by the same generation, are
            // left out of the count.
            if (parameterIndex == index)
                ++count;
        }

        DustgrooveGeneratorAudioProcessor& processor;
        int index;
        int count = 0;
    };
} // namespace

//==============================================================================
TEST (GenerationSeed, AdvanceMovesByOneOrByTheLaneStepAndWrapsIntoTheSeedRange)
{
    struct Case
    {
        int start;
        // An empty step means the plain advance by one. A lane type selects that lane's own step.
        std::optional<int> step;
        int expected;
    };

    DustgrooveGeneratorAudioProcessor processor;

    // Valid seeds run from 1 to 999999, so a wrap subtracts 999999 and never yields 0. The hi-hat
    // step is 7: 999995 + 7 = 1000002, which becomes 3. The Sub808 step is 37: 999990 + 37 =
    // 1000027, which becomes 28. Distinct steps per lane also show that the lane type is really
    // used.
    for (const auto& c : { Case { 5, std::nullopt, 6 },
                           Case { 999999, std::nullopt, 1 },
                           Case { 999995, LaneType::HiHat, 3 },
                           Case { 100, LaneType::Snare, 113 },
                           Case { 100, LaneType::Kick, 119 },
                           Case { 100, LaneType::Sub808, 137 },
                           Case { 999990, LaneType::Sub808, 28 } })
    {
        processor.setSeed (c.start);
        processor.advanceSeed (c.step);
        // An empty step is printed as -1 in the failure message.
        EXPECT_EQ (seedOf (processor), c.expected) << c.start << " step " << c.step.value_or (-1);
    }
}

TEST (GenerationSeed, TheSeedLockHoldsTheSeedWhileGenerationsStillCount)
{
    DustgrooveGeneratorAudioProcessor processor;
    processor.setSeed (500);
    processor.setParameterValue (ParamIDs::seedLock, 1.0f);
    // The counter is read after the setup, so the later comparison is relative and does not depend
    // on what constructing the processor already counted.
    const auto before = processor.getProjectSnapshot().generationCounter;

    processor.generatePattern();
    processor.mutatePattern();
    processor.regenerateLane (LaneType::Kick);

    const auto project = processor.getProjectSnapshot();
    EXPECT_EQ (seedOf (processor), 500);
    // The parameter and the copy in the project settings are separate values, so both have to hold
    // still under the lock.
    EXPECT_EQ (project.settings.seed, 500);
    // One count for each of generate, mutate and regenerate. The lock freezes the seed but not the
    // generation count.
    EXPECT_EQ (project.generationCounter, before + 3);

    // setSeed ignores the lock and clamps.
    processor.setSeed (0);
    EXPECT_EQ (seedOf (processor), 1);
    processor.setSeed (1234567);
    EXPECT_EQ (seedOf (processor), 999999);
}

//==============================================================================
TEST (GenerationTempo, GenerateTakesTheHostTheLockedOrTheDrawnTempo)
{
    struct Case
    {
        const char* name;
        // Together with hostTempo this decides the source. A positive host tempo under sync comes
        // first, then the locked current tempo, then a draw from genre, substyle and seed.
        bool sync;
        // Empty means that the host reports no position at all, which is a different case from a
        // reported tempo of 0.
        std::optional<double> hostTempo;
        bool locked;
        int genre;
        int seedBefore; // the generation draws with the next seed
        float bpmBefore;
        float expectedTempo;
        // Says whether the bpm parameter itself is written, which is separate from the tempo the
        // project ends up with.
        bool bpmWritten;
    };

    // Seed 41 advances to 42 and seed 999999 wraps to 1 before the draw, which is why the names
    // mention 42 and 1. ATLClassic with the same seed 1 draws 144 where Classic draws 91, so the
    // genre takes part in the draw.
    const std::vector<Case> cases {
        { "draw, Classic, seed 42", false, 120.0, false, 0, 41, 90.0f, 89.0f, true },
        { "draw, Classic, seed 1 after the wrap", false, std::nullopt, false, 0, 999999, 90.0f, 91.0f, true },
        { "draw, ATLClassic, seed 1", false, std::nullopt, false, 2, 999999, 90.0f, 144.0f, true },
        { "draw equal to the current tempo is not written", false, std::nullopt, false, 0, 41, 89.0f, 89.0f, false },
        { "bpm lock keeps the current tempo", false, std::nullopt, true, 0, 41, 95.5f, 95.5f, false },
        { "host tempo with DAW sync", true, 101.5, false, 0, 41, 90.0f, 101.5f, false },
        { "host tempo wins over the lock", true, 101.5, true, 0, 41, 90.0f, 101.5f, false },
        { "DAW sync without a host tempo draws", true, std::nullopt, false, 0, 41, 90.0f, 89.0f, true },
        { "DAW sync with a host tempo of 0 draws", true, 0.0, false, 0, 41, 90.0f, 89.0f, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DustgrooveGeneratorAudioProcessor processor;
        test::BlockDriver driver (processor, 44100.0, 512);
        driver.reportPosition = c.hostTempo.has_value();
        // The fallback of 90 has no effect on the expected result, because in those cases the
        // driver reports no position.
        driver.hostBpm = c.hostTempo.value_or (90.0);
        driver.run (512, 512); // the block hands the host's tempo to the processor

        processor.setParameterValue (ParamIDs::genre, (float) c.genre);
        processor.setParameterValue (ParamIDs::syncDawTempo, c.sync ? 1.0f : 0.0f);
        processor.setParameterValue (ParamIDs::bpmLock, c.locked ? 1.0f : 0.0f);
        processor.setParameterValue (ParamIDs::bpm, c.bpmBefore);
        // Read back from the parameter, so that the cases without a write compare with what it
        // really holds and not with the number in the table.
        const auto bpmParameter = raw (processor, ParamIDs::bpm);
        processor.setSeed (c.seedBefore);

        // Created after the setup, so the bpm write above is not counted and the total belongs to
        // generatePattern alone.
        ParameterWrites writes (processor, ParamIDs::bpm);
        processor.generatePattern();

        const auto project = processor.getProjectSnapshot();
        // The project takes the effective tempo even when the parameter is left alone. With a host
        // at 101.5 the settings say 101.5 while the bpm parameter stays at 90.
        EXPECT_FLOAT_EQ (project.settings.bpm, c.expectedTempo);
        // At most one gesture is expected. A draw that equals the current tempo, 89 against 89,
        // must cause none, so the count catches a redundant write that the value check would miss.
        EXPECT_EQ (writes.count, c.bpmWritten ? 1 : 0);
        EXPECT_FLOAT_EQ (raw (processor, ParamIDs::bpm), c.bpmWritten ? c.expectedTempo : bpmParameter);
    }
}

//==============================================================================
TEST (GenerationCounters, EachOperationAdvancesTheSeedCountsOneGenerationAndReportsItself)
{
    struct Case
    {
        const char* name;
        int genre;
        std::function<void (DustgrooveGeneratorAudioProcessor&)> run;
        // Distance from the starting seed of 1000. Generate and mutate move by 1, while a
        // regenerate moves by its lane's step, so Snare ends at 1013 and Sub808 at 1037.
        int seedStep;
        const char* firstLine;
        const char* lastLine;
    };

    const std::vector<Case> cases {
        { "generate", 0, [] (auto& p)
          { p.generatePattern(); },
          1,
          "Last action: Generate Pattern",
          "- No lane note content changed in this pass." },
        { "mutate", 1, [] (auto& p)
          { p.mutatePattern(); },
          1,
          "Last action: Mutate Pattern",
          "- No lane note content changed in this pass." },
        { "regenerate snare", 2, [] (auto& p)
          { p.regenerateLane (LaneType::Snare); },
          13,
          "Last action: Regenerate Variation [Snare]",
          "- Snare: unchanged under the current locks/constraints." },
        { "Drill mutate", 3, [] (auto& p)
          { p.mutatePattern(); },
          1,
          "Last action: Mutate Pattern",
          "- No lane note content changed in this pass." },
        // Drill regenerates no lane for OpenHat; seed, counter and report still move.
        { "Drill regenerate open hat", 3, [] (auto& p)
          { p.regenerateLane (LaneType::OpenHat); },
          10,
          "Last action: Regenerate Variation [OpenHat]",
          "- OpenHat: unchanged under the current locks/constraints." },
        { "regenerate by lane id", 0, [] (auto& p)
          { p.regenerateLaneById (registryLaneId (LaneType::Sub808)); },
          37,
          "Last action: Regenerate Variation [Sub808]",
          "- Sub808: unchanged under the current locks/constraints." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DustgrooveGeneratorAudioProcessor processor;
        processor.setParameterValue (ParamIDs::genre, (float) c.genre);
        // Starting at 1000 keeps the largest step, 37, far away from the wrap.
        processor.setSeed (1000);

        // Every lane locked: no engine may change a note, so the report's closing line is known. The
        // lanes hold the instance's first pattern; a few notes stand in where that left a lane empty.
        auto project = processor.getProjectSnapshot();

        // Makes sure these three lanes hold notes, so that the comparison at the end has content
        // that an engine could have changed. Lanes the first pattern already filled keep their
        // notes.
        for (const auto& [laneType, step] : { std::pair { LaneType::Kick, 0 }, std::pair { LaneType::Snare, 4 }, std::pair { LaneType::Sub808, 8 } })
            if (project.findTrackForType (laneType)->notes.empty())
                test::addNote (project, laneType, step);

        // Locks are set on the copy after the notes are added, and take effect when the copy is
        // handed back to the processor.
        for (auto& track : project.tracks)
            track.locked = true;

        ProcessorTestAccess::setProject (processor, project);
        // Taken after setProject, so the comparison starts from the locked lanes and the notes
        // added above, and not from the instance's first pattern.
        const auto before = processor.getProjectSnapshot();

        c.run (processor);

        const auto after = processor.getProjectSnapshot();
        const auto lines = reportLines (after);
        EXPECT_EQ (seedOf (processor), 1000 + c.seedStep);
        EXPECT_EQ (after.settings.seed, 1000 + c.seedStep);
        // The genre was set as a parameter. This checks that it also stands in the project's
        // settings after the operation.
        EXPECT_EQ (after.settings.genre, c.genre);
        EXPECT_EQ (after.generationCounter, before.generationCounter + 1);
        EXPECT_EQ (lines[0], c.firstLine);
        EXPECT_EQ (lines[lines.size() - 1], c.lastLine);

        // Tracks are compared by position, so the operation must also keep their number and order.
        // The 808 line is stored apart from the plain notes and needs its own check.
        for (size_t i = 0; i < after.tracks.size(); ++i)
        {
            EXPECT_EQ (after.tracks[i].notes, before.tracks[i].notes) << after.tracks[i].type;
            EXPECT_EQ (after.tracks[i].sub808Notes, before.tracks[i].sub808Notes) << after.tracks[i].type;
        }
    }
}

TEST (GenerationCounters, RegenerateByIdIgnoresUnknownIdsAndLanesWithoutATrack)
{
    DustgrooveGeneratorAudioProcessor processor;
    auto project = processor.getProjectSnapshot();
    // A marker text that no operation writes. If it survives, the report was not rebuilt.
    project.lastActionReport = "kept";
    const auto custom = makeCustomLaneEntry (project, "Shaker");
    project.addLane (custom);
    ProcessorTestAccess::setProject (processor, project);
    // Read after setProject, so the comparisons below see just the effect of the regenerate calls.
    const auto seed = seedOf (processor);

    // Three ways to miss: a custom lane that has an entry but no track, a registry id with no such
    // lane, and one whose lane name is written in lower case. Each must return before the seed,
    // the counter or the report is touched. The loop keeps one processor, so a change by an
    // earlier id would also show up in the later checks.
    for (const auto& id : { custom.laneId, juce::String ("registry:Nothing"), juce::String ("registry:snare") })
    {
        processor.regenerateLaneById (id);
        const auto after = processor.getProjectSnapshot();
        EXPECT_EQ (seedOf (processor), seed) << id;
        EXPECT_EQ (after.generationCounter, project.generationCounter) << id;
        EXPECT_EQ (after.lastActionReport, "kept") << id;
    }
}

//==============================================================================
TEST (GenerationPlayback, GenerateOnAFreshInstanceSetsCountersAndTempoAndTheNextBlocksPlayTheProject)
{
    DustgrooveGeneratorAudioProcessor processor;
    test::BlockDriver driver (processor, 44100.0, 512);
    // Without a host position the processor plays from its own preview transport, which
    // startPreview starts below.
    driver.reportPosition = false;

    // Starts from a small known project, so what is played later comes from the generation and not
    // from the instance's first pattern.
    auto project = test::emptyProject();
    test::addNote (project, LaneType::Kick, 0, 1, 100, 36);
    test::addNote (project, LaneType::Snare, 4, 1, 100, 38);
    ProcessorTestAccess::setProject (processor, project);
    const auto before = processor.getProjectSnapshot();

    processor.setSeed (41);
    processor.generatePattern();

    const auto after = processor.getProjectSnapshot();
    // Computed by the function that draws the tempo, with genre 0, substyle 0 and the advanced
    // seed 42. The report line below pins the same draw to 89.0 BPM.
    const auto tempo = substyleTempoFor (0, 0, 42);
    EXPECT_EQ (after.generationCounter, before.generationCounter + 1);
    EXPECT_EQ (after.settings.seed, 42);
    EXPECT_FLOAT_EQ (after.settings.bpm, tempo);
    EXPECT_FLOAT_EQ (raw (processor, ParamIDs::bpm), tempo);
    EXPECT_TRUE (after.lastActionReport.startsWith ("Last action: Generate Pattern\nStyle: Dust Groove / Classic | 2 bars | 89.0 BPM | seed 42\n"));

    // The playback was rebuilt from what the engine left, at the new tempo, before any block ran.
    const auto loop = ticksToSamples (after.settings.bars * ticksPerBar, tempo, 44100.0);
    processor.startPreview();
    driver.run (loop, 512);

    std::vector<test::SentMidi> expected, sent;
    // Playback is compared with the merged export of the same snapshot, so both have to agree on
    // which notes sound and when.
    const auto merged = buildMergedMidiSequence (after, MidiExportOptions {}, true, true);

    for (const auto* event : merged)
        if (event->message.isNoteOn())
            expected.push_back ({ ticksToSamples (event->message.getTimeStamp(), tempo, 44100.0), true, event->message.getNoteNumber() });

    for (const auto& m : driver.midi)
        if (m.on)
            sent.push_back (m);

    // Notes on the same sample may arrive in a different order from the two sources. Breaking ties
    // by note number gives both lists one order, so the comparison does not depend on it.
    const auto bySampleThenNote = [] (const test::SentMidi& a, const test::SentMidi& b)
    { return a.sample != b.sample ? a.sample < b.sample : a.note < b.note; };
    std::sort (expected.begin(), expected.end(), bySampleThenNote);
    std::sort (sent.begin(), sent.end(), bySampleThenNote);

    // Two empty lists would compare equal, so this stops the test from passing when nothing was
    // generated.
    ASSERT_FALSE (expected.empty());
    EXPECT_EQ (sent, expected);
}

//==============================================================================
class GenerationSamples : public ::testing::Test
{
protected:
    // Creates the sample files on disk. Call it before the processor is constructed if its first
    // pattern should already find them.
    void writeLane (const char* lane, std::initializer_list<const char*> names)
    {
        for (const auto* name : names)
            test::writeImpulseSample (samples.root, "Dustgroove", lane, name);
    }

    // Looks the lane up in a fresh snapshot and returns copies, so the result stays as it was when
    // the processor moves on.
    static std::pair<int, juce::String> sampleOf (DustgrooveGeneratorAudioProcessor& p, int laneType)
    {
        for (const auto& track : p.getProjectSnapshot().tracks)
            if (track.type == laneType)
                return { track.selectedSampleIndex, track.selectedSampleName };

        // A missing lane gives index 0 and an empty name, which matches none of the expected
        // pairs.
        return {};
    }

    // Built before the test body runs and destroyed after it, so the folder outlives the
    // processors that read from it.
    test::TemporarySampleRoot samples;
};

TEST_F (GenerationSamples, GenerateMovesUnlockedLanesOnAndMutateAndRegenerateDoNot)
{
    writeLane ("Kick", { "k0", "k1", "k2" });
    writeLane ("Snare", { "s0", "s1" });

    DustgrooveGeneratorAudioProcessor processor; // its first pattern moved both lanes to index 1
    auto project = processor.getProjectSnapshot();
    // With Kick locked and Snare free, one generate call shows both outcomes.
    project.findTrackForType (LaneType::Kick)->locked = true;
    ProcessorTestAccess::setProject (processor, project);

    processor.generatePattern();
    EXPECT_EQ (sampleOf (processor, LaneType::Kick), std::make_pair (1, juce::String ("k1")));
    // Snare has two files, so moving on from index 1 wraps round to 0. The locked Kick has three
    // and stays at 1.
    EXPECT_EQ (sampleOf (processor, LaneType::Snare), std::make_pair (0, juce::String ("s0")));

    processor.mutatePattern();
    processor.regenerateLane (LaneType::Snare);
    EXPECT_EQ (sampleOf (processor, LaneType::Snare), std::make_pair (0, juce::String ("s0")));
}

TEST_F (GenerationSamples, GenerateReadsTheFoldersAgainWhenNoLaneListedASample)
{
    DustgrooveGeneratorAudioProcessor processor;
    // The lane holds this placeholder name because no files existed when the processor was
    // constructed.
    EXPECT_EQ (sampleOf (processor, LaneType::Kick).second, "(empty)");

    writeLane ("Kick", { "k0", "k1" });
    // The generate call finds the new files and moves the selection on within the same pass, so
    // the lane ends at index 1 and not on the first file.
    processor.generatePattern();
    EXPECT_EQ (sampleOf (processor, LaneType::Kick), std::make_pair (1, juce::String ("k1")));
}

//==============================================================================
TEST (GenerationPostPass, TheSamplePassRunsOnlyInASampleModeWithAReadyAnalysis)
{
    struct Case
    {
        // Modes 2 and 3 let the sample pass run, while 0 and 1 report the layer as off even when
        // an analysis is ready.
        int mode;
        bool ready;
        const char* reactiveLine;
        const char* applyReport;
    };

    // The two lines the pass leaves when it runs but has no extracted notes to apply. The weights
    // in the first line are the ones used for both mode 2 and mode 3 here.
    const char* noPattern = "Sample apply: Blend | drums sample 0.60 / genre 0.60 | bass sample 0.65 / genre 0.55 | fill 0.35\n"
                            "Sample apply result: no extracted drum or bass pattern was available.";

    for (const auto& c : { Case { 0, true, "Audio-reactive layer: off.", "" },
                           Case { 1, true, "Audio-reactive layer: off.", "" },
                           Case { 2, false, "Audio-reactive layer: armed, but no analysis was ready for this pass.", "" },
                           Case { 2, true, "Audio-reactive layer: analysis existed, but no feature map reached the generation pass.", noPattern },
                           Case { 3, true, "Audio-reactive layer: analysis existed, but no feature map reached the generation pass.", noPattern } })
    {
        SCOPED_TRACE (c.mode);
        DustgrooveGeneratorAudioProcessor processor;
        auto project = processor.getProjectSnapshot();

        for (auto& track : project.tracks)
            track.locked = true; // no lane changes: the report ends with the lane-change summary

        ProcessorTestAccess::setProject (processor, project);
        ProcessorTestAccess::setAnalysisState (processor, c.mode, c.ready);
        processor.generatePattern();

        const auto report = processor.getProjectSnapshot().lastActionReport;
        // The string array lookup compares whole lines, so a longer line that merely contains this
        // text would not count.
        EXPECT_TRUE (reportLines (processor.getProjectSnapshot()).contains (c.reactiveLine));
        EXPECT_EQ (ProcessorTestAccess::sampleApplyReport (processor), c.applyReport);

        // The apply text follows the lane summary after a single line break. When the pass did not
        // run, the report has to end at the summary, with no trailing break or stale text.
        if (juce::String (c.applyReport).isEmpty())
            EXPECT_TRUE (report.endsWith ("- No lane note content changed in this pass."));
        else
            EXPECT_TRUE (report.endsWith ("- No lane note content changed in this pass.\n" + juce::String (c.applyReport)));
    }
}

TEST (GenerationPostPass, ExtractWithoutAnAnalysisOrWithoutNotesChangesNothing)
{
    // Covers both reasons for refusing: no analysis is ready, or one is ready but holds no notes
    // to extract. Both must return false and leave the counter, the report and the phrase summary
    // alone.
    for (const auto ready : { false, true })
    {
        DustgrooveGeneratorAudioProcessor processor;
        ProcessorTestAccess::setAnalysisState (processor, 3, ready);
        const auto before = processor.getProjectSnapshot();

        EXPECT_FALSE (processor.extractPatternFromSample());

        const auto after = processor.getProjectSnapshot();
        EXPECT_EQ (after.generationCounter, before.generationCounter);
        EXPECT_EQ (after.lastActionReport, before.lastActionReport);
        EXPECT_EQ (after.phraseRoleSummary, before.phraseRoleSummary);
    }
}

//==============================================================================
TEST (GenerationSub808, AfterGenerateThe808LineAndItsBaselineAreWhatTheEngineLeftAndAGrooveMoveKeepsThem)
{
    DustgrooveGeneratorAudioProcessor processor;
    test::BlockDriver driver (processor, 44100.0, 512);

    // An old 808 line that an engine may clear or replace.
    auto project = processor.getProjectSnapshot();
    // Refers to the track inside the local copy, so the edits below reach the processor only
    // through setProject.
    auto& sub = *project.findTrackForType (LaneType::Sub808);
    sub.notes.clear();

    // Pitch 30 marks these four notes, so that they can be recognised later whatever the engine
    // adds.
    for (const auto step : { 1, 5, 9, 13 })
        test::addNote (project, LaneType::Sub808, step, 1, 100, 30);

    // The 808 line is a separate list, so it has to be rebuilt from the notes before the baseline
    // is captured. Otherwise the baseline would be taken from a line that does not match them.
    sub.sub808Notes = toSub808Notes (sub.notes);
    project.capturePerformanceBase ({ LaneType::Sub808 });
    ProcessorTestAccess::setProject (processor, project);

    processor.generatePattern();
    // Copies the whole track within this statement. Keeping the pointer instead would tie it to
    // the lifetime of the snapshot it points into.
    const auto generated = *processor.getProjectSnapshot().findTrackForType (LaneType::Sub808);
    EXPECT_EQ (generated.sub808Notes, toSub808Notes (generated.notes));
    // A groove change starts again from this baseline. If it still held the old line, the next
    // change would bring back notes that the engine had removed.
    EXPECT_EQ (generated.sub808BaseNotes, generated.sub808Notes);

    processor.setParameterValue (ParamIDs::swingPercent, 63.0f);
    // The block lets the processor notice the new swing value, and the pending work then applies
    // it to the project. The snapshot below needs both steps, in this order.
    driver.run (512, 512);
    ProcessorTestAccess::runPendingWork (processor);

    const auto moved = *processor.getProjectSnapshot().findTrackForType (LaneType::Sub808);
    const auto oldLineNotes = [] (const LaneTrack& lane)
    { return std::count_if (lane.notes.begin(), lane.notes.end(), [] (const NoteEvent& n)
                            { return n.pitch == 30; }); };
    // The count is compared with the generated state and not with zero, because the engine is free
    // to keep or write notes at pitch 30 itself. Counting by pitch is not disturbed by a groove
    // move that shifts timing.
    EXPECT_EQ (oldLineNotes (moved), oldLineNotes (generated));
}
