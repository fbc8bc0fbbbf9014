/*
 * Checks how a sample analysis moves from the processor's request through its stored result into
 * the guidance, the summary text and the notes of a pattern. Some tests store a hand-made result
 * directly, which needs no audio; others write a rendered drum loop to a temporary folder and
 * analyse that file. The order of calls matters: with analysis mode 3 a successful analysis
 * rewrites the project at once, while with mode 2 it waits for generatePattern, so those tests
 * choose the mode before the analysis arrives.
 */
#include <gtest/gtest.h>

#include "processor/ProcessorTestSupport.h"

#include "../io/analysis/SyntheticLoops.h"
#include "processor/ParameterIds.h"
#include "processor/ParameterLayout.h"

using namespace dsg;

namespace
{
    // Velocity and strength are fixed, so hits differ just in lane, step, length and pitch. Steps
    // count from the start of the loop, 16 to a bar.
    TranscribedHit hit (int lane, int step, int length = 1, int pitch = 36)
    {
        TranscribedHit h;
        h.laneType = lane;
        h.step = step;
        h.lengthSteps = length;
        h.pitch = pitch;
        h.velocity = 110;
        h.strength = 0.9f;
        return h;
    }

    // A valid analysis of `bars` bars with a kick on every downbeat, a snare on every backbeat and
    // one bass note per bar.
    SampleAnalysisResult fakeAnalysis (int bars)
    {
        SampleAnalysisResult result;
        result.stepAnalysis.valid = true;
        result.stepAnalysis.bpm = 96.0;
        result.stepAnalysis.bars = bars;
        result.stepAnalysis.stepCount = bars * 16;

        for (int bar = 0; bar < bars; ++bar)
        {
            // Three bars put kicks on steps 0, 16 and 32 and snares on 4, 20 and 36: six drum
            // hits, with three bass notes beside them.
            result.drumHits.push_back (hit (LaneType::Kick, bar * 16));
            result.drumHits.push_back (hit (LaneType::Snare, bar * 16 + 4));
            result.bassHits.push_back (hit (LaneType::Sub808, bar * 16, 4, 33));
        }

        result.hasDrumHits = result.hasBassHits = true;
        return result;
    }

    // Notes taken from a sample carry the role "sample_copy", which separates them from the
    // generated notes of the same lane. The lane must exist in the project, since the found track
    // is dereferenced straight away.
    std::vector<NoteEvent> copiedNotes (const PatternProject& project, int laneType)
    {
        std::vector<NoteEvent> copies;

        for (const auto& n : project.firstTrackOfType (laneType)->notes)
            if (n.semanticRole == "sample_copy")
                copies.push_back (n);

        return copies;
    }

    // Cuts away the action report, whose text changes with the last action, together with the
    // heading, so the result begins at "Analysis mode:" and can be tested with startsWith. Without
    // the heading the result is empty and the checks on it fail.
    juce::String summaryLines (const DustgrooveGeneratorAudioProcessor& p)
    {
        return p.buildAnalysisSummary().fromFirstOccurrenceOf ("\n\nAnalysis\n", false, false);
    }
} // namespace

TEST (AnalysisProcessor, AFreshInstanceSummarisesNoAnalysisAfterItsFirstReport)
{
    DustgrooveGeneratorAudioProcessor p;
    const auto report = p.getProjectSnapshot().lastActionReport;
    ASSERT_TRUE (report.startsWith ("Generate Pattern") || report.contains ("Generate Pattern")) << report;

    // The report is read back from the project and not spelled out, so the exact comparison pins
    // the analysis block alone: its line order, its wording and its two decimals.
    EXPECT_EQ (p.buildAnalysisSummary(),
               report + "\n\nAnalysis\n"
                   + "Analysis mode: Off\n"
                     "Sample-aware: off\n"
                     "Analysis ready: no\n"
                     "Detected BPM: 0.00\n"
                     "Bars: 0\n"
                     "Support vs Contrast: 0.50\n"
                     "Reactivity: 0.70\n"
                     "Apply mode: Blend\n"
                     "Apply weights: drums sample 0.60 / genre 0.60 | bass sample 0.65 / genre 0.55 | fill 0.35\n"
                     "Lane evidence: 0 steps\n"
                     "Transcription: drums 0 | bass 0\n"
                     "Hints: kick 0 | snare 0 | bass 0\n"
                     "Copy bias: drums no | bass no");
}

TEST (AnalysisProcessor, ModesAmountsAndApplyModesAreStoredAsTheSettersSay)
{
    DustgrooveGeneratorAudioProcessor p;

    auto request = p.getSampleAnalysisRequest();
    // The switches start off so that those turned on by a mode change can be told from those that
    // were on already.
    request.analyseSpectrum = request.detectHits = request.buildLaneCurves = false;
    request.transcribeBass = request.transcribeDrums = request.scoreFrameClasses = false;
    request.detectSections = false;
    p.setSampleAnalysisRequest (request);

    p.setAnalysisMode (1);
    EXPECT_FALSE (p.getSampleAnalysisRequest().detectHits);

    p.setAnalysisMode (2);
    const auto switched = p.getSampleAnalysisRequest();
    EXPECT_TRUE (switched.analyseSpectrum && switched.detectHits && switched.buildLaneCurves && switched.transcribeBass && switched.transcribeDrums && switched.scoreFrameClasses);
    EXPECT_FALSE (switched.detectSections); // only the six transcription switches
    EXPECT_TRUE (summaryLines (p).contains ("Sample-aware: on"));

    // An unknown analysis mode is stored as given, yet the summary treats it as Off. The unknown
    // apply mode further down is different: it reads back as Blend.
    p.setAnalysisMode (9);
    EXPECT_EQ (p.getAnalysisMode(), 9);
    EXPECT_TRUE (summaryLines (p).startsWith ("Analysis mode: Off\nSample-aware: off"));

    // Both amounts are limited to the range 0 to 1, so 2.0 becomes 1 and -1.0 becomes 0.
    p.setAnalysisSupportContrast (2.0f);
    p.setAnalysisReactivity (-1.0f);
    EXPECT_EQ (p.getSampleGuidance().supportContrast, 1.0f);
    EXPECT_EQ (p.getSampleGuidance().reactivity, 0.0f);

    p.setSampleApplyMode (7);
    EXPECT_EQ (p.readSampleApplyMode(), SampleApplyMode::Blend);
    p.setSampleApplyMode (SampleApplyMode::ExactCopy);
    EXPECT_EQ (p.getSampleGuidance().applyMode, SampleApplyMode::ExactCopy);
    EXPECT_TRUE (p.getSampleGuidance().applyWeights.exact);
}

TEST (AnalysisProcessor, CopyBiasFollowsTheModesWeightsAndHits)
{
    // One pair of modes and what it should give: the weights as the summary prints them, the copy
    // bias of drums and bass, and whether the guidance counts as valid.
    struct Case
    {
        int analysisMode, applyMode;
        const char* weights;
        bool drums, bass, valid;
    };

    DustgrooveGeneratorAudioProcessor p;
    // One stored analysis serves the whole table. Changing the modes afterwards must be enough to
    // change the guidance, with no new analysis.
    ProcessorTestAccess::storeAnalysis (p, fakeAnalysis (2), 0);
    ASSERT_TRUE (p.hasAnalysisResult());

    // Under Blend, going from mode 2 to mode 3 lifts the drum weight from 0.58 to 0.66 and turns
    // the drum bias on, while bass has it at both 0.66 and 0.74. The last row prints the same
    // weights as mode 2 but has no bias and no valid guidance, so the weights alone do not decide.
    for (const auto& c : { Case { 3, SampleApplyMode::Blend, "drums sample 0.66 / genre 0.54 | bass sample 0.74 / genre 0.48 | fill 0.24", true, true, true },
                           Case { 2, SampleApplyMode::Blend, "drums sample 0.58 / genre 0.62 | bass sample 0.66 / genre 0.56 | fill 0.30", false, true, true },
                           Case { 2, SampleApplyMode::ExactCopy, "drums sample 1.00 / genre 0.00 | bass sample 1.00 / genre 0.00 | fill 0.00 | exact", true, true, true },
                           Case { 3, SampleApplyMode::ExactCopy, "drums sample 1.00 / genre 0.00 | bass sample 1.00 / genre 0.00 | fill 0.00 | exact", true, true, true },
                           Case { 2, SampleApplyMode::GenreFirst, "drums sample 0.32 / genre 0.88 | bass sample 0.40 / genre 0.82 | fill 0.42", false, false, true },
                           Case { 1, SampleApplyMode::Blend, "drums sample 0.58 / genre 0.62 | bass sample 0.66 / genre 0.56 | fill 0.30", false, false, false } })
    {
        SCOPED_TRACE (juce::String (c.analysisMode) + " / " + juce::String (c.applyMode));
        p.setAnalysisMode (c.analysisMode);
        p.setSampleApplyMode (c.applyMode);

        const auto summary = summaryLines (p);
        // The newline ends the match: without it, a row that expects no "exact" would still pass
        // if the line went on to say it.
        EXPECT_TRUE (summary.contains ("Apply weights: " + juce::String (c.weights) + "\n")) << summary;
        EXPECT_TRUE (summary.contains (juce::String ("Copy bias: drums ") + (c.drums ? "yes" : "no") + " | bass " + (c.bass ? "yes" : "no"))) << summary;
        EXPECT_EQ (p.getSampleGuidance().valid, c.valid);
    }
}

TEST (AnalysisProcessor, AnExtractCopyAnalysisSetsTheBarsAndExtractsAtOnce)
{
    DustgrooveGeneratorAudioProcessor p;
    p.setAnalysisMode (3);
    // Taken before the analysis is stored, because storing it generates by itself; the counter
    // must then have moved by exactly one.
    const auto counter = p.getProjectSnapshot().generationCounter;

    EXPECT_TRUE (ProcessorTestAccess::storeAnalysis (p, fakeAnalysis (3), 3));
    EXPECT_EQ (readIntParameter (p.parameters, ParamIDs::bars, -1), 2); // 4 bars hold the 3

    const auto project = p.getProjectSnapshot();
    EXPECT_EQ (project.generationCounter, counter + 1);
    // The project keeps the analysis's own 3 bars, although the parameter, which has no such
    // choice, moved up to 4.
    EXPECT_EQ (project.settings.bars, 3);
    EXPECT_EQ (project.phraseLengthBars, 3);
    EXPECT_TRUE (project.lastActionReport.contains ("Extract From Sample"));
    // One kick and one bass note per bar, so three bars copy three of each.
    EXPECT_EQ (copiedNotes (project, LaneType::Kick).size(), 3u);
    EXPECT_EQ (copiedNotes (project, LaneType::Sub808).size(), 3u);

    const auto summary = summaryLines (p);
    EXPECT_TRUE (summary.contains ("Bars: 3\n"));
    EXPECT_TRUE (summary.contains ("Transcription: drums 6 | bass 3\n"));
    EXPECT_TRUE (summary.contains ("Sample apply result: ")) << summary;
}

// A loop of exactly 8 bars at the project's 120 BPM (16 s at 44.1 kHz) extracts into 8 bars.
TEST (AnalysisProcessor, AnExactEightBarLoopExtractsIntoEightBars)
{
    auto loop = test::loops::drumLoop (120.0, 8);
    // The length is forced to 16 x 44100 = 705600 samples with the audio kept, so a tail cannot
    // push the loop into a ninth bar.
    loop.audio.setSize (1, 705600, true);
    // createTempFile just picks an unused name, which then becomes a folder that can be removed
    // whole at the end.
    const auto folder = juce::File::createTempFile ("vork-analysis-loop");
    folder.createDirectory();
    const auto file = folder.getChildFile ("exact.wav");
    ASSERT_TRUE (test::loops::writeWav (loop, file));

    DustgrooveGeneratorAudioProcessor p;
    p.setParameterValue (ParamIDs::bpmLock, 1.0f);
    p.setParameterValue (ParamIDs::bpm, 120.0f);
    p.generatePattern(); // takes the locked tempo into the project
    // The bar count rests on this tempo: at 120 BPM a bar lasts 2 s and 16 s make 8 bars, whereas
    // at 96 BPM the same file would span 6.4.
    ASSERT_EQ (p.getProjectSnapshot().settings.bpm, 120.0f);
    p.setAnalysisMode (3);

    juce::String error;
    ASSERT_TRUE (p.analyseAudioFile (file.getFullPathName(), &error)) << error.toStdString();
    EXPECT_EQ (p.getProjectSnapshot().settings.bars, 8);
    EXPECT_EQ (readIntParameter (p.parameters, ParamIDs::bars, -1), 3); // choice "8"

    folder.deleteRecursively();
}

TEST (AnalysisProcessor, GeneratingFromALongerLoopDropsTheHitsPastThePattern)
{
    DustgrooveGeneratorAudioProcessor p;
    // The parameter takes the index of a choice and not a number of bars.
    p.setParameterValue (ParamIDs::bars, 1.0f); // 2 bars
    p.setAnalysisMode (2);
    p.setSampleApplyMode (SampleApplyMode::SampleFirst);
    ProcessorTestAccess::storeAnalysis (p, fakeAnalysis (8), 2);

    p.generatePattern();
    const auto project = p.getProjectSnapshot();
    // The longer analysis must not stretch the pattern in this mode; the counts below hold for 2
    // bars alone.
    ASSERT_EQ (project.settings.bars, 2);

    // The kicks of bars 3 to 8 would all land on the last step if they were kept.
    EXPECT_EQ (copiedNotes (project, LaneType::Kick).size(), 2u);
    // Two bars cover steps 0 to 31, so of the kicks at 0, 16, 32 and on to 112 the first two fit.
    for (const auto& n : copiedNotes (project, LaneType::Kick))
        EXPECT_TRUE (n.step == 0 || n.step == 16) << n.step;

    EXPECT_TRUE (project.lastActionReport.contains ("Sample apply: Sample First | drums sample 0.84")) << project.lastActionReport;
}

TEST (AnalysisProcessor, FailedAnalysesAreKeptAndReported)
{
    DustgrooveGeneratorAudioProcessor p;
    // A valid result is stored first, so that a failure which leaves it alone can be told from one
    // which replaces it.
    ProcessorTestAccess::storeAnalysis (p, fakeAnalysis (2), 0);
    ASSERT_TRUE (p.hasAnalysisResult());

    juce::String error;
    EXPECT_FALSE (p.analyseRequestedSource (&error)); // the default source is None
    EXPECT_EQ (error, "Live input analysis is not available yet.");
    EXPECT_TRUE (p.hasAnalysisResult()); // nothing was stored

    const auto missing = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("no-such-loop.wav").getFullPathName();
    EXPECT_FALSE (p.analyseAudioFile (missing, &error));
    EXPECT_EQ (error, "Audio file does not exist.");
    EXPECT_FALSE (p.hasAnalysisResult()); // the invalid result replaced the last one
    // The request takes the source and path even though the analysis failed. That is why the
    // repeated analyseRequestedSource below now reports the missing file and no longer the live
    // input.
    EXPECT_EQ (p.getSampleAnalysisRequest().sourceType, SampleAnalysisRequest::AudioFile);
    EXPECT_EQ (p.getSampleAnalysisRequest().filePath, missing);

    EXPECT_FALSE (p.analyseRequestedSource (&error));
    EXPECT_EQ (error, "Audio file does not exist.");

    // A relative path is refused with the same message as a missing file.
    EXPECT_FALSE (p.analyseAudioFile ("relative/loop.wav", &error));
    EXPECT_EQ (error, "Audio file does not exist.");
}

TEST (AnalysisProcessor, GenerateFromSampleWaitsForTheNextGeneration)
{
    const auto folder = juce::File::createTempFile ("vork-analysis-loop");
    folder.createDirectory();
    const auto file = folder.getChildFile ("drums.wav");
    ASSERT_TRUE (test::loops::writeWav (test::loops::drumLoop (96.0, 4), file));

    DustgrooveGeneratorAudioProcessor p;
    p.setAnalysisMode (2);
    // Kept for comparison: the analysis may fill the guidance and step evidence, but must leave
    // the generation counter and the notes as they are here.
    const auto before = p.getProjectSnapshot();

    juce::String error;
    ASSERT_TRUE (p.analyseAudioFile (file.getFullPathName(), &error)) << error.toStdString();
    EXPECT_TRUE (p.getSampleGuidance().valid);
    EXPECT_EQ (p.getLastLoopAnalysis().bpm, (double) before.settings.bpm); // the project's tempo as the hint
    // The evidence has one cell per step of the analysed loop.
    EXPECT_EQ (p.getStepEvidence().cells.size(), (size_t) p.getLastLoopAnalysis().stepCount);

    const auto unchanged = p.getProjectSnapshot();
    EXPECT_EQ (unchanged.generationCounter, before.generationCounter);
    // Tracks are compared by index, which relies on the analysis leaving their number and order
    // alone.
    for (size_t t = 0; t < before.tracks.size(); ++t)
        EXPECT_EQ (unchanged.tracks[t].notes, before.tracks[t].notes);

    // This generation is what brings the waiting analysis into the pattern, seen in the report and
    // in the copied kicks.
    p.generatePattern();
    const auto after = p.getProjectSnapshot();
    EXPECT_TRUE (after.lastActionReport.contains ("Sample apply result: ")) << after.lastActionReport;
    EXPECT_FALSE (copiedNotes (after, LaneType::Kick).empty());

    folder.deleteRecursively();
}
