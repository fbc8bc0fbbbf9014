#include <gtest/gtest.h>

#include "model/CustomLanes.h"
#include "processor/GenerationReport.h"
#include "processor/ProcessorTestSupport.h"

using namespace dsg;

namespace
{
    // The other fields keep their defaults, so two notes made with the same step and velocity
    // count as unchanged when projects are compared.
    NoteEvent note (int step, int velocity = 100)
    {
        NoteEvent n;
        n.step = step;
        n.velocity = velocity;
        return n;
    }

    void setNotes (PatternProject& project, int laneType, std::vector<NoteEvent> notes)
    {
        // Replaces the lane's whole note list. The lane must exist, since the lookup result is
        // dereferenced unchecked.
        project.findTrackForType (laneType)->notes = std::move (notes);
    }

    juce::StringArray linesOf (const juce::String& report)
    {
        return juce::StringArray::fromLines (report);
    }

    // The defaults describe an action on the whole pattern with the audio layer off, so a test
    // names just the inputs it varies.
    juce::String report (const PatternProject& before, const PatternProject& after, std::optional<int> laneType = std::nullopt, bool aware = false, bool ready = false)
    {
        return buildLastActionReport ("Generate Pattern", before, after, laneType, aware, ready);
    }

    // The lines after "Lane changes:".
    juce::StringArray laneChangeLines (const juce::String& text)
    {
        auto lines = linesOf (text);
        // If the heading is missing, indexOf gives -1 and nothing is removed. The full report then
        // comes back and the comparison fails visibly.
        lines.removeRange (0, lines.indexOf ("Lane changes:") + 1);
        return lines;
    }
} // namespace

TEST (GenerationReport, AFreshGenerationReadsLineByLine)
{
    auto before = test::emptyProject();
    auto after = before;
    after.settings.bpm = 92.46f;
    after.settings.seed = 4242;
    after.phraseLengthBars = 2;
    // The blank entry between the bars must vanish from the phrase plan, without leaving an empty
    // arrow.
    after.phraseRoleSummary = "statement|variation| |ending";
    // Steps 0 and 8 count as kick anchors and step 10 as support. The average velocity is (110 +
    // 90 + 70) / 3 = 90.
    setNotes (after, LaneType::Kick, { note (0, 110), note (8, 90), note (10, 70) });
    setNotes (after, LaneType::Snare, { note (4), note (12) });

    // Pins the complete text. The tempo 92.46 is shown with one decimal as 92.5, and the lanes
    // without changes get no line.
    const juce::String expected = "Last action: Generate Pattern\n"
                                  "Style: Dust Groove / Classic | 2 bars | 92.5 BPM | seed 4242\n"
                                  "Phrase plan: statement -> variation -> ending | span 2 bars\n"
                                  "Decision basis: kick weight 1.00 | hat weight 1.00 | support accent 1.00\n"
                                  "Pocket: kick anchors 2 | snare backbeats 2 | carrier hihat\n"
                                  "Audio-reactive layer: off.\n"
                                  "Reference influence:\n"
                                  "- Ref scan: candidates 0 | matched 0 | selected 0 | parse failures 0\n"
                                  "- Hat refs: requested 0 | resolved 0\n"
                                  "- Kick refs: requested 0 | resolved 0\n"
                                  "- With no loaded refs, this pass relied on style defaults, lane biases and front-panel knobs.\n"
                                  "Lane changes:\n"
                                  "- Snare: 2 notes (new), avg vel 100.0. backbeats 2, extra hits 0; kept the readable backbeat intact.\n"
                                  "- Kick: 3 notes (new), avg vel 90.0. anchors 2, support 1; driven by style kick density and pocket rules.";

    EXPECT_EQ (report (before, after), expected);
}

TEST (GenerationReport, LaneChangesSayHowEachLaneMoved)
{
    auto before = test::emptyProject();
    setNotes (before, LaneType::Kick, { note (0), note (4), note (8), note (12) });
    setNotes (before, LaneType::Snare, { note (4), note (12), note (20), note (28) });
    setNotes (before, LaneType::HiHat, { note (0), note (2), note (4), note (6) });
    // Filled before the copy is made, so both projects start with the same 808 line.
    before.findTrackForType (LaneType::Sub808)->sub808Notes = toSub808Notes ({ note (0) });

    auto after = before;
    // Two more notes than before give "+2". Steps 0 and 8 are the anchors, the other four are
    // support, and the average is 620 / 6, shown as 103.3.
    setNotes (after, LaneType::Kick, { note (0, 120), note (4), note (8), note (12), note (14), note (15) });
    // The count stays at four while the last note moves from step 28 to 29, so the lane is
    // "reshaped" and shows no difference in number. Step 20 is step 4 of the second bar and still
    // a backbeat, which leaves 3 backbeats and 1 extra hit.
    setNotes (after, LaneType::Snare, { note (4), note (12), note (20), note (29) });
    setNotes (after, LaneType::HiHat, {});
    // The average is (100 + 40 + 40) / 3 = 60, and steps 13 and 14 are the two late-bar accents.
    setNotes (after, LaneType::Perc, { note (1), note (13, 40), note (14, 40) });

    // A lane type the earlier project lacked gets a line even without notes.
    before.tracks.erase (std::remove_if (before.tracks.begin(), before.tracks.end(), [] (const LaneTrack& t)
                                         { return t.type == LaneType::Cymbal; }),
                         before.tracks.end());

    // The 808 line is what the Sub808 lane reports: an equal 808 line is no change.
    after.findTrackForType (LaneType::Sub808)->notes = toNoteEvents (before.findTrackForType (LaneType::Sub808)->sub808Notes);

    // A lane without notes has no average velocity in its line, as HiHat and Cymbal show.
    const juce::StringArray expected {
        "- HiHat: 0 notes (cleared). carrier anchors 0, support hits 0; carrier feel came from style defaults.",
        "- Snare: 4 notes (reshaped), avg vel 100.0. backbeats 3, extra hits 1; kept the readable backbeat intact.",
        "- Kick: 6 notes (+2), avg vel 103.3. anchors 2, support 4; driven by style kick density and pocket rules.",
        "- Cymbal: 0 notes (reshaped). transition markers 0, ending accents 0; kept as section punctuation.",
        "- Perc: 3 notes (new), avg vel 60.0. texture hits 3, late-bar accents 2; filled available support space without crowding anchors.",
    };

    EXPECT_EQ (laneChangeLines (report (before, after)), expected);

    // The earlier project still has four kicks, so a single note gives "-3".
    setNotes (after, LaneType::Kick, { note (0) });
    EXPECT_TRUE (laneChangeLines (report (before, after)).contains ("- Kick: 1 notes (-3), avg vel 100.0. anchors 1, support 0; driven by style kick density and pocket rules."));
}

TEST (GenerationReport, NothingChangedSaysSoForTheActionOrTheLane)
{
    const auto project = test::emptyProject();
    EXPECT_EQ (laneChangeLines (report (project, project)), juce::StringArray ("- No lane note content changed in this pass."));
    // A lane named in the call gets its own sentence in place of the general one, and its name is
    // added to the action line.
    EXPECT_EQ (laneChangeLines (report (project, project, LaneType::Snare)), juce::StringArray ("- Snare: unchanged under the current locks/constraints."));
    EXPECT_EQ (linesOf (report (project, project, LaneType::Snare))[0], "Last action: Generate Pattern [Snare]");
}

TEST (GenerationReport, StyleAndStructureFollowTheGenre)
{
    struct Case
    {
        int genre;
        const char* style;
        const char* basis;
        const char* structure;
    };

    auto project = test::emptyProject();
    // Zero bars are reported as 1, as the expected style lines show.
    project.settings.bars = 0;
    project.settings.bpm = 90.0f;
    project.settings.rapSubstyle = 2;
    project.settings.trapSubstyle = 99; // clamped to the last entry
    project.phraseLengthBars = 2;
    project.phraseRoleSummary = "B1:a|B2:b";
    // As a float, 1.255 is stored slightly below that value, so two decimals give 1.25 and not
    // 1.26. It shows up as the "bounce" figure of the Trap line, while the other multipliers stay
    // at 1.00.
    project.styleControls.styleMultipliers[25] = 1.255f;
    setNotes (project, LaneType::Kick, { note (0), note (3) });
    setNotes (project, LaneType::HatFX, { note (5) });
    // With a ride note and no hi-hats, the Classic pocket line names the ride as carrier.
    setNotes (project, LaneType::Ride, { note (2) });
    // The "808 2" in the Trap and Drill lines comes from this list, since the lane's plain notes
    // are left empty.
    project.findTrackForType (LaneType::Sub808)->sub808Notes = toSub808Notes ({ note (0), note (8) });

    for (const auto& c : { Case { 0, "Style: Dust Groove / Classic | 1 bars | 90.0 BPM | seed 1", "Decision basis: kick weight 1.00 | hat weight 1.00 | support accent 1.00", "Pocket: kick anchors 1 | snare backbeats 0 | carrier ride" },
                           Case { 1, "Style: Rap / DirtySouthClassic | 1 bars | 90.0 BPM | seed 1", "Decision basis: kick weight 1.00 | hat weight 1.00 | clap balance 1.00", "Pocket: kick anchors 1 | snare backbeats 0 | hats 0" },
                           Case { 2, "Style: Trap / LuxuryTrap | 1 bars | 90.0 BPM | seed 1", "Decision basis: hat weight 1.00 | bounce 1.25 | low-end coupling 1.00 | bass balance 1.00", "Structure: kick 2 | 808 2 | hats 0 | hat FX 1" },
                           Case { 3, "Style: Drill / Main | 1 bars | 90.0 BPM | seed 1", "Decision basis: hat motion 1.00 | gap intent 1.00 | accent alternation 1.00 | low-end coupling 1.00", "Structure: kick 2 | 808 2 | hats 0 | phrase B1:a -> B2:b" } })
    {
        project.settings.genre = c.genre;
        // The same project serves as before and after, because the four lines checked here
        // describe one state and not a difference.
        const auto lines = linesOf (report (project, project));
        EXPECT_EQ (lines[1], c.style);
        EXPECT_EQ (lines[2], "Phrase plan: B1:a -> B2:b | span 2 bars");
        EXPECT_EQ (lines[3], c.basis);
        EXPECT_EQ (lines[4], c.structure);
    }
}

TEST (GenerationReport, TheAudioReactiveLineFollowsModeAnalysisAndGuidance)
{
    auto project = test::emptyProject();
    // Captures the project by reference, so the guidance filled in further down is seen by the
    // last call.
    const auto line = [&project] (bool aware, bool ready)
    { return linesOf (report (project, project, std::nullopt, aware, ready))[5]; };

    // The mode is decided first: with the layer off, a ready analysis makes no difference.
    EXPECT_EQ (line (false, true), "Audio-reactive layer: off.");
    EXPECT_EQ (line (true, false), "Audio-reactive layer: armed, but no analysis was ready for this pass.");
    EXPECT_EQ (line (true, true), "Audio-reactive layer: analysis existed, but no feature map reached the generation pass.");

    project.sampleGuidance.valid = true;
    // The guidance needs content as well as the valid flag for this case, and 16 cells supply it.
    // Until then a ready analysis is reported as having no feature map.
    project.sampleGuidance.stepEvidence.cells.resize (16);
    EXPECT_EQ (line (true, true), "Audio-reactive layer: on | reactivity 0.70 | support vs contrast 0.50");
}

TEST (GenerationReport, ReferenceLinesSummariseTheInputsTheStyleStepFound)
{
    auto project = test::emptyProject();
    auto& controls = project.styleControls;
    auto& selection = controls.selectionReport;
    selection.candidateCount = 5;
    selection.failedCount = 1;
    selection.matchedCount = 4;
    selection.selectedCount = 3;
    // The values are requested, resolved, a reason code and a detail text. Reason and detail are
    // printed for the kicks, where nothing was resolved, and are absent from the hat line.
    selection.hatStatus = { 3, 3, 0, {} };
    selection.kickStatus = { 2, 0, 3, "2/2 selected refs had no kick lane note data." };

    controls.hatReferenceSet.valid = true;
    controls.hatReferenceSet.count = 1;

    // The repeated "A" separates two counts. Sources are counted per input, giving 4, while the
    // ids are listed once each: A and B are shown and C becomes "+1 more".
    for (const auto* id : { "A", "B", "A", "C" })
    {
        HatReferenceInput input;
        input.valid = true;
        input.referenceName = id;
        input.bars.push_back ({});
        // Each input has two hits in one bar, so the averages are 2.0 hits and (100 + 60) / 2 = 80
        // velocity. One of the two hits is an anchor, which gives 50%.
        input.bars.back().notes = { { 0, 100 }, { 1800, 60 } }; // tick 1800 lies past slot 15: late, no anchor
        controls.hatReferenceSet.inputs.push_back (input);
    }

    controls.sourceInfo = { true, "Boom Bap A", "Boom Bap B", true, 0.876f, 7 };

    auto lines = linesOf (report (project, project));
    lines.removeRange (0, lines.indexOf ("Reference influence:"));
    // The index is looked up again in the shortened list. The length passed as a count runs past
    // the end, and JUCE limits it to the lines that remain.
    lines.removeRange (lines.indexOf ("Lane changes:"), lines.size());

    const juce::StringArray expected {
        "Reference influence:",
        "- Ref scan: candidates 5 | matched 4 | selected 3 | parse failures 1",
        "- Hat refs: requested 3 | resolved 3 | sources 4 | variants 4 | avg hits/bar 2.0 | avg vel 80.0 | anchor share 50% | ids A, B +1 more",
        "- Kick refs: requested 2 | resolved 0 | reason lane mapping empty | detail 2/2 selected refs had no kick lane note data.",
        "- Use mode: influence only. The generator borrows shape, density, timing space and velocity feel instead of copying notes verbatim.",
        "- Brooklyn match: Boom Bap A + Boom Bap B | blend yes | similarity 0.88 | pool 7",
    };

    EXPECT_EQ (lines, expected);
}

TEST (GenerationReport, SampleApplyAndAnalysisNames)
{
    SampleGuidance guidance;
    guidance.applyMode = SampleApplyMode::ExactCopy;
    // The order is drums sample, drums genre, bass sample, bass genre, fill and the exact flag, as
    // the printed line shows.
    guidance.applyWeights = { 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, true };
    EXPECT_EQ (describeSampleApply (guidance), "Sample apply: Exact Copy | drums sample 1.00 / genre 0.00 | bass sample 1.00 / genre 0.00 | fill 0.00 | exact");

    // A mode number outside the known ones is described as "Blend". The exact suffix disappears
    // because the flag in the weights is now false.
    guidance.applyMode = 7;
    guidance.applyWeights = { 0.58f, 0.62f, 0.66f, 0.56f, 0.3f, false };
    EXPECT_EQ (describeSampleApply (guidance), "Sample apply: Blend | drums sample 0.58 / genre 0.62 | bass sample 0.66 / genre 0.56 | fill 0.30");

    EXPECT_EQ (analysisModeName (3), "Extract / Copy");
    // A number below the known modes falls back to "Off".
    EXPECT_EQ (analysisModeName (-1), "Off");
    EXPECT_EQ (sampleApplyModeName (0), "Genre First");
}
