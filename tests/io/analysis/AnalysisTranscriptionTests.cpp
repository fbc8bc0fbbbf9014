/*
 * Checks how per-step scores turn into drum hits and how a bass curve plus mono audio turn into
 * pitched bass notes. The drum tests feed hand-built evidence for one bar to transcribeHits, so
 * expected lanes, velocities and lengths follow from the scores alone, with no audio involved. The
 * bass tests work upwards: first the note spans found in a curve, then the pitch estimated from a
 * sine, then transcribeBassNotes, which needs both to give a finished note.
 */
#include <gtest/gtest.h>

#include "io/analysis/Transcription.h"
#include "model/LaneTypes.h"

#include "SyntheticLoops.h"

#include <cmath>

using namespace dsg;

namespace
{
    // A hit list of one bar whose steps all score 0 except the given ones.
    DetectedHitList barWith (std::initializer_list<std::pair<int, StepHitEvidence>> scored)
    {
        DetectedHitList list;
        list.bars = 1;
        // One bar is 16 steps and nothing below checks the range, so a given step must lie in
        // 0..15. kickAt also writes the step after its own, which limits it to 14.
        list.steps.resize (16);

        for (int p = 0; p < 16; ++p)
        {
            // Steps 0, 4, 8 and 12 are quarters, 2, 6, 10 and 14 offbeat eighths, and odd steps
            // neither.
            list.steps[(size_t) p].onQuarter = p % 4 == 0;
            list.steps[(size_t) p].onOffbeatEighth = p % 2 == 0 && p % 4 != 0;
        }

        for (const auto& [step, evidence] : scored)
        {
            auto e = evidence;
            // The evidence replaces the whole step, so its position flags must be set again or the
            // ones from the first loop would be lost.
            e.onQuarter = step % 4 == 0;
            e.onOffbeatEighth = step % 2 == 0 && step % 4 != 0;
            list.steps[(size_t) step] = e;
        }

        return list;
    }

    // Pointers to members let a case name the score it sets; a null second pointer leaves every
    // other field at its default.
    StepHitEvidence scores (float StepHitEvidence::*field, float value, float StepHitEvidence::*other = nullptr, float otherValue = 0.0f)
    {
        StepHitEvidence e;
        e.*field = value;
        if (other != nullptr)
            e.*other = otherValue;
        return e;
    }

    std::vector<TranscribedHit> drumsOf (const DetectedHitList& list)
    {
        return transcribeHits (list, {}, SampleAnalysisRequest {}).drumHits;
    }
} // namespace

TEST (AnalysisTranscription, DrumFamiliesFollowTheirScoresAndPositions)
{
    struct Case
    {
        const char* name;
        DetectedHitList list;
        int lane, step, velocity, length;
        bool ghost;
    };

    // Neighbours score 0, so a lone score is a local peak; a stronger next step makes it none.
    const auto kickAt = [] (int step, float k, float neighbour = 0.0f)
    { return barWith ({ { step, scores (&StepHitEvidence::kickScore, k) }, { step + 1, scores (&StepHitEvidence::kickScore, neighbour) } }); };

    // Score and position decide together: a kick score of 0.5 is a full kick on step 4, even
    // beside a 0.9, but a ghost on step 6, where 0.65 is a full kick again. Ghosting changes the
    // lane and flag, not the velocity (97 both times). An open hat score only 0.05 above the
    // closed one still gives the closed hat lane.
    for (const auto& c : { Case { "kick on a quarter", kickAt (4, 0.5f, 0.9f), LaneType::Kick, 4, 97, 1, false },
                           Case { "weak kick off the quarters is a ghost kick", kickAt (6, 0.5f), LaneType::GhostKick, 6, 97, 1, true },
                           Case { "strong kick off the quarters", kickAt (6, 0.65f), LaneType::Kick, 6, 104, 1, false },
                           Case { "snare on the backbeat", barWith ({ { 4, scores (&StepHitEvidence::snareScore, 0.5f) } }), LaneType::Snare, 4, 94, 1, false },
                           Case { "weak snare elsewhere is a ghost", barWith ({ { 6, scores (&StepHitEvidence::snareScore, 0.5f) } }), LaneType::ClapGhost, 6, 94, 1, true },
                           Case { "open hat must beat the closed hat", barWith ({ { 2, scores (&StepHitEvidence::openHatScore, 0.65f, &StepHitEvidence::hatScore, 0.6f) } }), LaneType::HiHat, 2, 67, 1, false },
                           Case { "percussion", barWith ({ { 3, scores (&StepHitEvidence::percScore, 0.6f) } }), LaneType::Perc, 3, 64, 1, false } })
    {
        SCOPED_TRACE (c.name);
        std::vector<TranscribedHit> atStep;
        for (const auto& hit : drumsOf (c.list))
            if (hit.step == c.step)
                atStep.push_back (hit);

        // Stops the test before atStep[0] is read from an empty list. Filtering by step first
        // keeps a scored neighbour, such as step 5 in the first case, out of the count.
        ASSERT_EQ (atStep.size(), 1u);
        EXPECT_EQ (atStep[0].laneType, c.lane);
        EXPECT_EQ (atStep[0].velocity, c.velocity);
        EXPECT_EQ (atStep[0].lengthSteps, c.length);
        EXPECT_EQ (atStep[0].isGhost, c.ghost);
    }

    // A middling kick off the quarters that is no local peak gives nothing; its stronger neighbour does.
    const auto notPeak = drumsOf (kickAt (6, 0.5f, 0.9f));
    ASSERT_EQ (notPeak.size(), 1u);
    EXPECT_EQ (notPeak[0].step, 7);

    // An open hat with ringing content lasts two steps.
    auto ringing = scores (&StepHitEvidence::openHatScore, 0.7f);
    ringing.sustain = 0.5f;
    const auto open = drumsOf (barWith ({ { 2, ringing } }));
    ASSERT_EQ (open.size(), 1u);
    EXPECT_EQ (open[0].laneType, LaneType::OpenHat);
    EXPECT_EQ (open[0].lengthSteps, 2);
    EXPECT_EQ (open[0].pitch, 46);
}

TEST (AnalysisTranscription, OneStepGivesItsFamiliesInOrderAndTheSwitchesGateTheLists)
{
    StepHitEvidence all;
    all.kickScore = all.snareScore = all.hatScore = all.percScore = 0.9f;
    const auto list = barWith ({ { 0, all } });

    const auto hits = drumsOf (list);
    // Scores of different families on one step don't compete: each gives its own hit, and the
    // order of the list is part of what is checked.
    ASSERT_EQ (hits.size(), 4u);
    EXPECT_EQ (hits[0].laneType, LaneType::Kick);
    EXPECT_EQ (hits[1].laneType, LaneType::Snare);
    EXPECT_EQ (hits[2].laneType, LaneType::HiHat);
    EXPECT_EQ (hits[3].laneType, LaneType::Perc);

    TranscribedHit bass;
    bass.laneType = LaneType::Sub808;

    SampleAnalysisRequest noBass;
    noBass.transcribeBass = false;
    const auto withoutBass = transcribeHits (list, { bass }, noBass);
    // The bass hit was passed in, so the empty list comes from the switch, not from missing input.
    EXPECT_TRUE (withoutBass.bassHits.empty());
    EXPECT_FALSE (withoutBass.hasBassHits);
    EXPECT_TRUE (withoutBass.hasDrumHits);

    SampleAnalysisRequest noDrums;
    noDrums.transcribeDrums = false;
    const auto withoutDrums = transcribeHits (list, { bass }, noDrums);
    EXPECT_TRUE (withoutDrums.drumHits.empty());
    EXPECT_FALSE (withoutDrums.hasDrumHits);
    EXPECT_TRUE (withoutDrums.hasBassHits);
}

TEST (AnalysisTranscription, UpsertKeepsTheStrongerHitOfALaneAndStep)
{
    const auto hit = [] (int lane, int step, float strength)
    {
        TranscribedHit h;
        h.laneType = lane;
        h.step = step;
        h.strength = strength;
        return h;
    };

    std::vector<TranscribedHit> hits;
    // 0.5 is stored, 0.4 is dropped, lane 2 is added although it shares the step, and 0.8 replaces
    // the first entry in place, so lane 4 stays at index 0.
    upsertHit (hits, hit (4, 0, 0.5f));
    upsertHit (hits, hit (4, 0, 0.4f));
    upsertHit (hits, hit (2, 0, 0.3f));
    upsertHit (hits, hit (4, 0, 0.8f));

    ASSERT_EQ (hits.size(), 2u);
    EXPECT_FLOAT_EQ (hits[0].strength, 0.8f);
    EXPECT_EQ (hits[1].laneType, 2);
}

TEST (AnalysisTranscription, BassNotesStartAtPeaksAndHoldWhileTheCurveStaysUp)
{
    const auto spans = findBassNoteSpans ({ 0.0f, 1.0f, 0.0f, 0.5f, 0.45f, 0.0f });
    ASSERT_EQ (spans.size(), 2u);
    // Both ends of a span are inclusive: the first note covers step 1 alone, the second steps 3
    // and 4, since 0.45 still holds against its peak of 0.5.
    EXPECT_EQ (spans[0].first, 1);
    EXPECT_EQ (spans[0].last, 1);
    EXPECT_EQ (spans[1].first, 3);
    EXPECT_EQ (spans[1].last, 4);
    EXPECT_FLOAT_EQ (spans[1].peak, 0.5f);

    const auto held = findBassNoteSpans ({ 0.0f, 1.0f, 0.3f, 0.3f, 0.2f });
    ASSERT_EQ (held.size(), 1u);
    EXPECT_EQ (held[0].first, 1);
    // After a peak of 1.0 the note holds at 0.3 and ends at 0.2; the plateau starts no second
    // note.
    EXPECT_EQ (held[0].last, 3);

    // Being the highest step is not enough: 0.41 barely rises above the 0.4 before it.
    EXPECT_TRUE (findBassNoteSpans ({ 0.4f, 0.41f, 0.3f }).empty());
}

TEST (AnalysisTranscription, BassPitchIsTheStrongestPeriodOfTheNotesAudio)
{
    const auto sine = test::loops::sineLoop (55.0, 1.0);
    const std::vector<float> mono (sine.audio.getReadPointer (0), sine.audio.getReadPointer (0) + sine.audio.getNumSamples());

    StepEnergyAnalysis analysis;
    analysis.bpm = 120.0; // steps of 0.125 s

    // MIDI note 69 + 12 * log2(55 / 440) = 33.
    EXPECT_EQ (estimateBassPitch (mono, 44100.0, analysis, 0, 1), 33); // A1
    EXPECT_EQ (estimateBassPitch (mono, 44100.0, analysis, 2, 7), 33);
    // 36 is the fallback pitch. 100 samples are far less than one 55 Hz period, about 802 samples.
    EXPECT_EQ (estimateBassPitch (std::vector<float> (100, 0.5f), 44100.0, analysis, 0, 0), 36); // too short
    EXPECT_EQ (estimateBassPitch (std::vector<float> (20000, 0.0f), 44100.0, analysis, 0, 3), 36); // no pitch

    // The whole transcription: one held note at the pitch of the sine.
    DetectedHitList list;
    // Eight steps of 0.125 s span exactly the one second of the sine.
    list.steps.resize (8);
    for (auto& step : list.steps)
        step.bassScore = 1.0f;

    const auto notes = transcribeBassNotes (mono, 44100.0, analysis, list);
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_EQ (notes[0].laneType, LaneType::Sub808);
    EXPECT_EQ (notes[0].lengthSteps, 8);
    EXPECT_EQ (notes[0].pitch, 33);
    EXPECT_EQ (notes[0].velocity, 118);

    for (auto& step : list.steps)
        step.bassScore = 0.0f;
    // The same audio without bass scores gives nothing: the curve decides whether a note exists,
    // the audio only its pitch.
    EXPECT_TRUE (transcribeBassNotes (mono, 44100.0, analysis, list).empty());
}
