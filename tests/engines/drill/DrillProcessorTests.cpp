/*
 * Drives the whole plugin processor through a Drill session, from parameters to MIDI and audio.
 * One pattern is generated, mutated and given a new kick, with a project snapshot taken after each
 * step so that the steps can be compared. A simulated host then plays one loop, and the pitches
 * sent are checked against the last snapshot.
 */
#include <gtest/gtest.h>

#include "engines/drill/DrillEngine.h"
#include "processor/ParameterIds.h"
#include "processor/ProcessorTestSupport.h"

#include <set>

using namespace dsg;

namespace
{
    const LaneTrack& laneOf (const PatternProject& project, int type)
    {
        const auto* lane = project.firstTrackOfType (type);
        EXPECT_NE (lane, nullptr);
        return *lane;
    }
} // namespace

TEST (DrillProcessor, GenerateMutateAndRegenerateWriteDrillLanesThatPlay)
{
    // Declared before the processor, so it is destroyed after it.
    const test::TemporarySampleRoot samples;
    test::writeImpulseSample (samples.root, "Drill", "Sub808", "sub", 64, 44100.0);

    DustgrooveGeneratorAudioProcessor processor;
    processor.setPlayWithHost (true); // the voices follow the host transport
    processor.setParameterValue (ParamIDs::genre, 3.0f);
    processor.setParameterValue (ParamIDs::bars, 2.0f); // choice "4"
    // Read before the first action, so the checks below need no fixed starting value.
    const auto counter = processor.getProjectSnapshot().generationCounter;
    processor.generatePattern();

    auto project = processor.getProjectSnapshot();
    EXPECT_EQ (project.phraseLengthBars, 4);
    EXPECT_TRUE (project.phraseRoleSummary.startsWith ("B1:Statement/"));
    EXPECT_EQ (project.generationCounter, counter + 1);

    for (int type : { LaneType::HiHat, LaneType::Snare, LaneType::Kick, LaneType::Sub808 })
    {
        EXPECT_FALSE (laneOf (project, type).notes.empty()) << laneKindName (type);
        EXPECT_EQ (laneOf (project, type).subProfile, "Main");
    }

    EXPECT_EQ (laneOf (project, LaneType::Sub808).notes, toNoteEvents (laneOf (project, LaneType::Sub808).sub808Notes));

    // Mutate rewrites the six lanes; a regeneration of the kick rewrites the kick and the 808 only.
    processor.mutatePattern();
    const auto mutated = processor.getProjectSnapshot();
    // Mutating counts as another generation here; the mutation counter stays where it was.
    EXPECT_EQ (mutated.generationCounter, counter + 2);
    EXPECT_EQ (mutated.mutationCounter, project.mutationCounter);

    processor.regenerateLane (LaneType::Kick);
    const auto regenerated = processor.getProjectSnapshot();
    EXPECT_EQ (laneOf (regenerated, LaneType::HiHat).notes, laneOf (mutated, LaneType::HiHat).notes);
    EXPECT_EQ (laneOf (regenerated, LaneType::Snare).notes, laneOf (mutated, LaneType::Snare).notes);
    EXPECT_TRUE (regenerated.lastActionReport.contains ("Regenerate Variation"));

    // Every pitch of the audible lanes goes out as MIDI, and the 808 voice sounds its sample.
    std::set<int> pitches;

    // A set drops repeats and timing: the comparison below asks which pitches go out, not how
    // often or when.
    for (const auto& lane : regenerated.tracks)
        if (lane.enabled && ! lane.muted)
            for (const auto& note : lane.notes)
                pitches.insert (note.pitch);

    test::BlockDriver driver (processor, 44100.0, 512);
    driver.hostBpm = regenerated.settings.bpm; // the host plays at the pattern's tempo
    driver.startHost();
    // The run covers one full loop, so notes from the last bar are reached too; a shorter run
    // could miss a pitch that occurs only there.
    driver.run (ProcessorTestAccess::loopLength (processor), 512);
    driver.stopHost();
    // One more block after the stop catches the note-offs it brings, before the pairing check.
    driver.run (512, 512);

    std::set<int> sent;

    for (const auto& m : driver.midi)
        if (m.on)
            sent.insert (m.note);

    EXPECT_EQ (sent, pitches);

    EXPECT_TRUE (test::midiIsPaired (driver.midi));

    const auto heard = std::any_of (driver.left.begin(), driver.left.end(), [] (float s)
                                    { return s != 0.0f; });
    EXPECT_TRUE (heard); // only the 808 lane has a sample
}
