/*
 * Generates patterns while a temporary library holds no references, good ones or damaged ones, and
 * reads the action report to see how many were found, matched and used. Each test creates its
 * library first, since saving, scanning and generating all have to work on that folder. As each
 * generation starts from the same seed, a difference between two results comes from the
 * references.
 */
#include "library/StyleLabTestSupport.h"

#include "model/ProjectTree.h"
#include "processor/ProcessorTestSupport.h"

using namespace dsg;
using stylelabtest::TemporaryLibrary;

namespace
{
    // Generates once with a fresh processor (same seed every time) and returns the project.
    PatternProject generateOnce()
    {
        DustgrooveGeneratorAudioProcessor processor;
        processor.generatePattern();
        return processor.getProjectSnapshot();
    }

    // One line for each track, with step, velocity and micro offset of its notes: step 4, velocity
    // 90, offset -12 reads " 4/90/-12". Other note fields are not compared.
    juce::String notesOf (const PatternProject& project)
    {
        juce::String text;

        for (const auto& track : project.tracks)
        {
            text << track.laneId << ":";

            for (const auto& n : track.notes)
                text << " " << n.step << "/" << n.velocity << "/" << n.microOffset;

            text << "\n";
        }

        return text;
    }

    void saveReference (int hatVelocity, int priority)
    {
        const auto saved = saveStyleLabReference (stylelabtest::projectWithGroove (2, hatVelocity), stylelabtest::stateFor ("Dust Groove", "Classic", priority));
        ASSERT_TRUE (saved.ok) << saved.error;
    }
} // namespace

TEST (StyleLabGeneration, SavedReferencesSteerGenerateAndAreNamedInTheReport)
{
    TemporaryLibrary library;
    // Has to run before the first reference is saved, as it is the result to compare against.
    const auto fallback = generateOnce();
    EXPECT_TRUE (fallback.lastActionReport.contains ("candidates 0 | matched 0 | selected 0"));

    saveReference (100, 80);
    saveReference (60, 40);
    const auto scan = scanStyleLabReferences (library.root());
    ASSERT_EQ (scan.records.size(), 2u);

    const auto steered = generateOnce();
    const auto& report = steered.lastActionReport;
    EXPECT_TRUE (report.contains ("candidates 2 | matched 2 | selected 2 | parse failures 0")) << report;

    for (const auto& record : scan.records)
        EXPECT_TRUE (report.contains (record.folder.getFileName())) << report;

    EXPECT_NE (notesOf (steered), notesOf (fallback));
    EXPECT_EQ (steered.styleControls.selectionReport.selectedCount, 2);
    EXPECT_TRUE (steered.styleControls.hatReferenceSet.valid);
}

TEST (StyleLabGeneration, CorruptReferenceDoesNotStopGeneration)
{
    TemporaryLibrary library;
    saveReference (100, 50);
    // The first file breaks off in the middle of an array, the second nests 5000 arrays deep. Both
    // lie in the folder of the good reference's style and substyle, so they count as candidates: 3
    // found, 1 matched, 2 that fail to parse.
    library.writeMetadata ("Dust_Groove", "Classic", "corrupt", "{\"runtimeLaneOrder\": [\"x\"], \"laneLayout\": [");
    library.writeMetadata ("Dust_Groove", "Classic", "deep", juce::String::repeatedString ("[", 5000));

    const auto project = generateOnce();
    EXPECT_TRUE (project.lastActionReport.contains ("candidates 3 | matched 1 | selected 1 | parse failures 2")) << project.lastActionReport;

    size_t notes = 0;
    for (const auto& track : project.tracks)
        notes += track.notes.size();

    EXPECT_GT (notes, 0u);
}
