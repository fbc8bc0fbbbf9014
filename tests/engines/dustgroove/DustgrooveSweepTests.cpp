#include "engines/dustgroove/DustgrooveCoreLanes.h"

#include <gtest/gtest.h>

using namespace dsg;

namespace
{
    struct SweepCase
    {
        int substyleIndex;
        std::uint32_t seed;
        int bars;
        float bpm;
    };

    std::string describe (const SweepCase& c)
    {
        return dustgrooveSubstyleProfile (c.substyleIndex).name.toStdString() + " seed " + std::to_string (c.seed) + " bars "
               + std::to_string (c.bars) + " bpm " + std::to_string ((int) c.bpm);
    }

    // The bar contexts that `generate` builds: its first draws come from the seed alone.
    std::vector<DustgrooveBarContext> contextsOf (const PatternProject& project)
    {
        const auto& profile = dustgrooveSubstyleProfile (project.settings.dustgrooveSubstyle);
        RandomSource rng ((std::uint32_t) project.settings.seed);
        const auto groove = DustgrooveEngine().chooseGrooveMode (project, profile, rng);
        const auto plan = buildDustgroovePhrasePlan (project.settings.bars, groove.barEnergy, profile.id, project.settings.densityAmount, rng);
        return buildDustgrooveBarContexts (project, profile, plan, groove.busy, rng).contexts;
    }

    // Two notes of one step and pitch would trigger twice.
    void expectOneNotePerStepAndPitch (const LaneTrack& lane, const std::string& where)
    {
        for (size_t i = 0; i < lane.notes.size(); ++i)
            for (size_t j = i + 1; j < lane.notes.size(); ++j)
            {
                EXPECT_FALSE (lane.notes[i].step == lane.notes[j].step && lane.notes[i].pitch == lane.notes[j].pitch)
                    << where << " step " << lane.notes[i].step;
            }
    }

    // Jazzy swings its off-beats by up to 196 ticks; every other offset stays within -120..120.
    void expectSoundLane (const LaneTrack& lane, int bars, int latestOffset, const std::string& where)
    {
        for (const auto& n : lane.notes)
        {
            EXPECT_TRUE (n.velocity >= 1 && n.velocity <= 127) << where;
            EXPECT_TRUE (n.step >= 0 && n.step < bars * 16) << where;
            EXPECT_TRUE (n.microOffset >= -120 && n.microOffset <= latestOffset) << where << " step " << n.step << " micro " << n.microOffset;
            EXPECT_TRUE (n.length == 1 || n.length == 2) << where; // open hats of ending bars and crashes ring for two steps
        }

        expectOneNotePerStepAndPitch (lane, where);
    }
} // namespace

TEST (DustgrooveSweep, EverySubstyleSeedAndLengthGivesASoundBackbone)
{
    DustgrooveEngine engine;
    std::vector<SweepCase> cases;

    for (int index = 0; index < 6; ++index)
        for (std::uint32_t seed : { 1u, 12345u, 999999u })
            for (int bars : { 1, 2, 4, 8, 16 })
                for (float bpm : { 90.0f, 150.0f })
                    cases.push_back ({ index, seed, bars, bpm });

    for (const auto& c : cases)
    {
        const auto where = describe (c);
        auto project = makeDefaultPatternProject();
        project.settings.dustgrooveSubstyle = c.substyleIndex;
        project.settings.seed = (int) c.seed;
        project.settings.bars = c.bars;
        project.settings.bpm = c.bpm;

        // Locked lanes with notes of their own must come through untouched: no repair reaches
        // the ride or the percussion.
        auto* ride = findLaneTrack (project, LaneType::Ride);
        ride->locked = true;
        ride->notes = { NoteEvent {} };
        ride->templateId = 77;
        const auto lockedBefore = *ride;
        auto* perc = findLaneTrack (project, LaneType::Perc);
        perc->locked = true;
        perc->notes = { makeLaneNote (50, 3, 60, 0, false), makeLaneNote (50, 6, 60, 0, false), makeLaneNote (50, 14, 60, 0, false) };
        const auto lockedPerc = perc->notes;

        engine.generate (project);

        const auto fullTime = halfTimeLevel (project) == 0;
        const auto contexts = contextsOf (project);
        ASSERT_EQ (contexts.size(), (size_t) c.bars) << where;

        const auto latestOffset = dustgrooveSubstyleProfile (c.substyleIndex).id == dustgrooveJazzyId ? ticksPerStep - 1 : 120;

        for (const auto& lane : project.tracks)
            expectSoundLane (lane, c.bars, latestOffset, where + " lane " + std::to_string (lane.type));

        const auto& hat = *findLaneTrack (project, LaneType::HiHat);
        const auto& snare = *findLaneTrack (project, LaneType::Snare);
        const auto& kick = *findLaneTrack (project, LaneType::Kick);

        if (c.bars >= 4)
        {
            EXPECT_FALSE (hat.notes.empty()) << where;
        }

        for (int b = 0; b < c.bars; ++b)
        {
            const auto k = 16 * b;

            // The backbeat on beats two and four at full time. (The half-time backbeat on step eight
            // is the core lane's; the rebuilding finishes put theirs back on the quarters.)
            if (fullTime)
            {
                EXPECT_TRUE (laneHasStep (snare.notes, k + 4)) << where << " bar " << b;
                EXPECT_TRUE (laneHasStep (snare.notes, k + 12)) << where << " bar " << b;
            }

            if (contexts[(size_t) b].energy >= 0.42f)
            {
                EXPECT_TRUE (laneHasStep (kick.notes, k)) << where << " bar " << b;
            }
        }

        const auto* rideAfter = findLaneTrack (project, LaneType::Ride);
        EXPECT_EQ (rideAfter->notes, lockedBefore.notes) << where;
        EXPECT_EQ (rideAfter->templateId, 77) << where;
        EXPECT_FALSE (rideAfter->hasPerformanceBase) << where;
        EXPECT_EQ (findLaneTrack (project, LaneType::Perc)->notes, lockedPerc) << where;

        // The generators append whatever they make; every operation still ends with one note per step
        // and pitch in each lane.
        project.generationCounter = 1;
        engine.mutate (project);

        for (const auto laneType : { LaneType::HiHat, LaneType::Snare, LaneType::Kick })
            engine.regenerateLaneVariation (project, laneType);

        engine.regenerateLane (project, LaneType::OpenHat);

        for (const auto& lane : project.tracks)
            expectOneNotePerStepAndPitch (lane, where + " after the follow-up operations, lane " + std::to_string (lane.type));
    }
}
