#include "DustgrooveTestSupport.h"
#include "engines/dustgroove/DustgrooveCoreLanes.h"

#include <gtest/gtest.h>

using namespace dsg;

namespace
{
    NoteEvent note (int step, int pitch, int velocity, bool ghost = false)
    {
        return makeLaneNote (pitch, step, velocity, 0, ghost);
    }

    DustgrooveBarContext context (int phraseRole = phraseStatement, bool sparse = false)
    {
        DustgrooveBarContext c;
        c.phraseRole = phraseRole;
        c.sparse = sparse;
        return c;
    }
} // namespace

TEST (DustgrooveNoteOrder, OneNotePerStepAndPitchWhateverLiesBetween)
{
    // The non-ghost note survives over a louder ghost.
    std::vector<NoteEvent> notes { note (4, 38, 110, true), note (4, 38, 90) };
    sortAndDedupeLaneNotes (notes);
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_EQ (notes[0].velocity, 90);
    EXPECT_FALSE (notes[0].isGhost);

    // Two pitch-38 notes with a pitch-40 note between them after the sort: only the louder 38 stays,
    // so the step never triggers pitch 38 twice.
    notes = { note (4, 38, 80), note (4, 40, 90), note (4, 38, 100), note (2, 38, 70) };
    sortAndDedupeLaneNotes (notes);
    ASSERT_EQ (notes.size(), 3u);
    EXPECT_EQ (stepsOf (notes), (std::vector<int> { 2, 4, 4 }));
    EXPECT_EQ (notes[1].pitch, 38);
    EXPECT_EQ (notes[1].velocity, 100);
    EXPECT_EQ (notes[2].pitch, 40);

    // Notes equal in step, ghost flag and velocity keep their input order: the first one stays.
    auto first = note (8, 42, 90);
    first.microOffset = 7;
    auto second = first;
    second.microOffset = -3;
    notes = { first, second };
    sortAndDedupeLaneNotes (notes);
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_EQ (notes[0].microOffset, 7);
}

TEST (DustgrooveNoteOrder, BarCapTable)
{
    struct Case
    {
        int laneType;
        int profileId;
        int phraseRole;
        bool sparse;
        bool backbeat;
        float hatDensity, energy, percDensity, openHatLift, density;
        int cap;
    };

    // clang-format off
    const Case cases[] {
        // HiHat: int (hatDensity * 9 + 5 + 2d), Classic floor 8, sparse 6, LofiRap 8, clamps.
        { HiHat, dustgrooveDustyId,      0, false, false, 0.5f, 0, 0, 0, 0.5f, 10 },
        { HiHat, dustgrooveDustyId,      0, true,  false, 0.5f, 0, 0, 0, 0.5f, 6 },
        { HiHat, dustgrooveDustyId,      0, false, false, 0.0f, 0, 0, 0, 0.0f, 5 },
        { HiHat, dustgrooveJazzyId,      0, false, false, 1.0f, 0, 0, 0, 1.0f, 16 },
        { HiHat, dustgrooveClassicId,    0, false, false, 0.0f, 0, 0, 0, 0.0f, 8 },
        { HiHat, dustgrooveClassicId,    0, false, false, 1.0f, 0, 0, 0, 1.0f, 12 },
        { HiHat, dustgrooveClassicId,    0, true,  false, 1.0f, 0, 0, 0, 1.0f, 6 },
        { HiHat, dustgrooveLofiRapId,    0, false, false, 1.0f, 0, 0, 0, 1.0f, 8 },
        { HiHat, dustgrooveDustyId,      0, false, false, 0.0f, 0, 0, 0, 7.0f, 7 }, // density clamped to 1
        // OpenHat: lift above 0.6 adds one; Gold endings start from 2; Classic needs an ending or density.
        { OpenHat, dustgrooveDustyId,    0, false, false, 0, 0, 0, 0.6f, 0.5f, 1 },
        { OpenHat, dustgrooveDustyId,    0, false, false, 0, 0, 0, 0.61f, 0.5f, 2 },
        { OpenHat, dustgrooveGoldId,     3, false, false, 0, 0, 0, 0.7f, 0.5f, 3 },
        { OpenHat, dustgrooveGoldId,     3, true,  false, 0, 0, 0, 0.7f, 0.5f, 0 },
        { OpenHat, dustgrooveClassicId,  0, false, false, 0, 0, 0, 0.9f, 0.68f, 0 },
        { OpenHat, dustgrooveClassicId,  0, false, false, 0, 0, 0, 0.0f, 0.69f, 1 },
        { OpenHat, dustgrooveClassicId,  3, true,  false, 0, 0, 0, 0.0f, 0.9f, 0 },
        // ClapGhost: 2 on a backbeat bar, +1 in an ending, Classic by role, at most 1 for three substyles.
        { ClapGhost, dustgrooveDustyId,  3, false, true,  0, 0, 0, 0, 0.5f, 3 },
        { ClapGhost, dustgrooveDustyId,  0, false, false, 0, 0, 0, 0, 0.5f, 1 },
        { ClapGhost, dustgrooveClassicId, 2, false, true, 0, 0, 0, 0, 0.5f, 0 },
        { ClapGhost, dustgrooveClassicId, 1, false, true, 0, 0, 0, 0, 0.5f, 1 },
        { ClapGhost, dustgrooveRussianUndergroundId, 3, false, true, 0, 0, 0, 0, 0.5f, 1 },
        { ClapGhost, dustgrooveJazzyId,  3, true,  true,  0, 0, 0, 0, 0.5f, 0 },
        // GhostKick: int (2d + energy * 4), Classic by energy or ending, LofiRap at most 1.
        { GhostKick, dustgrooveDustyId,  0, false, false, 0, 0.9f, 0, 0, 0.5f, 4 },
        { GhostKick, dustgrooveDustyId,  0, false, false, 0, 0.2f, 0, 0, 0.1f, 1 },
        { GhostKick, dustgrooveClassicId, 0, false, false, 0, 0.58f, 0, 0, 1.0f, 0 },
        { GhostKick, dustgrooveClassicId, 0, false, false, 0, 0.59f, 0, 0, 0.0f, 1 },
        { GhostKick, dustgrooveLofiRapId, 0, false, false, 0, 0.9f, 0, 0, 1.0f, 1 },
        // Ride: int (hatDensity * 5 + 2), +1 in an ending; none for three substyles.
        { Ride, dustgrooveJazzyId,       3, false, false, 1.0f, 0, 0, 0, 0.5f, 8 },
        { Ride, dustgrooveJazzyId,       0, false, false, 0.5f, 0, 0, 0, 0.5f, 4 },
        { Ride, dustgrooveClassicId,     3, false, false, 1.0f, 0, 0, 0, 0.5f, 0 },
        { Ride, dustgrooveLofiRapId,     0, false, false, 1.0f, 0, 0, 0, 0.5f, 0 },
        { Ride, dustgrooveRussianUndergroundId, 0, false, false, 1.0f, 0, 0, 0, 0.5f, 0 },
        // Cymbal: one in an ending bar that is not sparse.
        { Cymbal, dustgrooveDustyId,     3, false, false, 0, 0, 0, 0, 0.5f, 1 },
        { Cymbal, dustgrooveDustyId,     2, false, false, 0, 0, 0, 0, 0.5f, 0 },
        { Cymbal, dustgrooveDustyId,     3, true,  false, 0, 0, 0, 0, 0.5f, 0 },
        // Perc: int (2d + percDensity * 4), +1 in an ending, Classic by role and density.
        { Perc, dustgrooveGoldId,        3, false, false, 0, 0, 1.0f, 0, 1.0f, 5 },
        { Perc, dustgrooveGoldId,        0, false, false, 0, 0, 0.5f, 0, 0.5f, 3 },
        { Perc, dustgrooveClassicId,     1, false, false, 0, 0, 0, 0, 0.62f, 0 },
        { Perc, dustgrooveClassicId,     1, false, false, 0, 0, 0, 0, 0.63f, 1 },
        { Perc, dustgrooveClassicId,     3, false, false, 0, 0, 0, 0, 0.0f, 1 },
        { Perc, dustgrooveLofiRapId,     3, false, false, 0, 0, 1.0f, 0, 1.0f, 1 },
        // Lanes without a per-bar limit.
        { Snare, dustgrooveClassicId,    3, true,  false, 0, 0, 0, 0, 0.5f, 16 },
        { Kick, dustgrooveLofiRapId,     0, true,  false, 0, 0, 0, 0, 0.5f, 16 },
        { HatFX, dustgrooveDustyId,      0, false, false, 0, 0, 0, 0, 0.5f, 16 },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        auto ctx = context (c.phraseRole, c.sparse);
        ctx.backbeat = c.backbeat;
        ctx.hatDensity = c.hatDensity;
        ctx.energy = c.energy;
        ctx.percDensity = c.percDensity;
        ctx.openHatLift = c.openHatLift;
        EXPECT_EQ (laneBarCap (c.laneType, ctx, c.profileId, c.density), c.cap)
            << "type " << c.laneType << " profile " << c.profileId << " role " << c.phraseRole << " sparse " << c.sparse;
    }
}

TEST (DustgrooveNoteOrder, CapsKeepQuartersThenTheLoudestPerBar)
{
    // Ghost-kick bars: cap int (2 * 0.5 + 0.5 * 4) = 3 in bar 0, int (1 + 0) = 1 in bar 1.
    std::vector<DustgrooveBarContext> contexts (2, context());
    contexts[0].energy = 0.5f;
    contexts[1].energy = 0.0f;

    LaneTrack lane;
    lane.type = LaneType::GhostKick;
    lane.notes = { note (1, 35, 100), note (2, 35, 60), note (4, 35, 30, true), note (6, 35, 90), note (8, 35, 20), note (-1, 35, 50), // bar 0 (truncating division)
                   note (17, 35, 40),
                   note (18, 35, 45, true),
                   note (20, 35, 10),
                   note (40, 35, 70) }; // bar 2: beyond the contexts, kept

    capLaneNotesPerBar (lane, contexts, dustgrooveDustyId, 0.5f);

    // Bar 0: the quarters 4 and 8 (non-ghost 8 first), then the loudest of the rest (step 1).
    EXPECT_EQ (stepsOf (lane.notes), (std::vector<int> { 1, 4, 8, 20, 40 }));

    // A cap of 0 empties the bar; a lane without notes stays empty.
    lane.notes = { note (3, 35, 90) };
    contexts[0].sparse = true;
    capLaneNotesPerBar (lane, contexts, dustgrooveDustyId, 0.5f);
    EXPECT_TRUE (lane.notes.empty());
    capLaneNotesPerBar (lane, contexts, dustgrooveDustyId, 0.5f);
    EXPECT_TRUE (lane.notes.empty());
}
