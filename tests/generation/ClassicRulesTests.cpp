/*
 * Runs applyClassicRules on a crowded two-bar pattern and compares the notes left, the prune
 * count, the changed lanes and the text from describeClassicRules. The rules edit the project in
 * place, so the tests copy notes beforehand to prove which lanes stayed untouched. Further cases
 * cover a substyle where the rules are inactive, a locked lane and a pattern with nothing to
 * prune.
 */
#include "generation/ClassicRules.h"

#include "PassTestHelpers.h"

#include <gtest/gtest.h>

using namespace dsg;
using namespace dsg::testing;

namespace
{
    // Two bars: 32 hats, four snares, claps doubling three snares, open hats (one beyond the pattern).
    PatternProject decoratedProject (int genre, int substyle)
    {
        PatternProject project;
        project.settings.genre = genre;
        project.settings.dustgrooveSubstyle = project.settings.rapSubstyle = project.settings.trapSubstyle = substyle;
        project.settings.bars = 2;

        std::vector<NoteEvent> hats;

        for (int step = 0; step < 32; ++step)
            hats.push_back (note (step, 42, 80));

        // The tests address these lanes by position: 0 hats, 1 snare, 2 claps, 3 open hats, 4
        // kick. Keep the order when adding a lane.
        project.tracks = { lane (LaneType::HiHat, hats),
                           lane (LaneType::Snare, { note (4, 38), note (12, 38), note (20, 38), note (28, 38) }),
                           lane (LaneType::ClapGhost, { note (4, 39), note (6, 39), note (10, 39), note (12, 39), note (20, 39), note (22, 39) }),
                           lane (LaneType::OpenHat, { note (2, 46), note (14, 46), note (18, 46), note (40, 46) }),
                           lane (LaneType::Kick, { note (0), note (3), note (8), note (11) }) };
        return project;
    }
} // namespace

TEST (GenerationClassicRules, PrunesDecorativeLanesOfClassicSubstyles)
{
    struct Case
    {
        int genre, substyle;
        bool active, hatsCapped;
    };

    // Claps: 3 snare doubles + 1 over the cap of bar 0; open hats: 1 over the cap (40 goes uncounted);
    // hats: 4 per bar over twelve.
    for (const auto& c : { Case { 0, 0, true, true }, Case { 1, 2, true, true }, Case { 2, 0, true, false }, Case { 0, 1, false, false } })
    {
        auto project = decoratedProject (c.genre, c.substyle);
        // The pass changes project itself, so this copy is the only record of the original notes.
        const auto before = project;
        const auto result = applyClassicRules (project);
        SCOPED_TRACE (c.genre * 10 + c.substyle);

        EXPECT_EQ (result.active, c.active);

        if (! c.active)
        {
            EXPECT_EQ (result.prunedCount, 0);
            EXPECT_TRUE (result.changedLaneTypes.empty());
            EXPECT_EQ (describeClassicRules (result), juce::String ("Classic rules: inactive"));

            for (size_t i = 0; i < project.tracks.size(); ++i)
                EXPECT_EQ (project.tracks[i].notes, before.tracks[i].notes);

            continue;
        }

        // The 5 is three claps on snare steps, one clap over the cap and one open hat over the
        // cap. With the hat cap, 32 - 24 = 8 more are cut, giving 13.
        const auto expectedCount = 5 + (c.hatsCapped ? 8 : 0);
        EXPECT_EQ (result.prunedCount, expectedCount);
        EXPECT_EQ (describeClassicRules (result), "Classic rules: pruned " + juce::String (expectedCount) + " decorative notes");

        std::set<int> changed { LaneType::ClapGhost, LaneType::OpenHat };

        if (c.hatsCapped)
            changed.insert (LaneType::HiHat);

        EXPECT_EQ (result.changedLaneTypes, changed);
        EXPECT_EQ (project.tracks[0].notes.size(), c.hatsCapped ? 24u : 32u);
        // Claps 4, 12 and 20 go because a snare sits there. That leaves 6 and 10 in bar 0, where
        // the equal notes tie to the earlier step, and 22 alone in bar 1.
        EXPECT_EQ (stepsOf (project.tracks[2].notes), (std::vector<int> { 6, 22 }));
        EXPECT_EQ (stepsOf (project.tracks[3].notes), (std::vector<int> { 14, 18 })); // late in the bar wins
        // Snare and kick are not decorative and must come through note for note.
        EXPECT_EQ (project.tracks[1].notes, before.tracks[1].notes);
        EXPECT_EQ (project.tracks[4].notes, before.tracks[4].notes);
    }
}

TEST (GenerationClassicRules, LockedLanesAndQuietPatterns)
{
    auto project = decoratedProject (0, 0);
    // The lock has to hold against both clap rules, the snare doubles and the cap, and the lane
    // must not be reported as changed.
    project.tracks[2].locked = true;
    const auto claps = project.tracks[2].notes;

    const auto result = applyClassicRules (project);
    EXPECT_EQ (project.tracks[2].notes, claps);
    EXPECT_EQ (result.changedLaneTypes.count (LaneType::ClapGhost), 0u);

    // Active with nothing to prune still reports its line.
    PatternProject plain;
    // The settings stay at their defaults, which therefore have to count as a classic substyle.
    // The empty open hat lane checks that a lane without notes is accepted.
    plain.tracks = { lane (LaneType::Kick, { note (0), note (8) }), lane (LaneType::OpenHat) };
    const auto quiet = applyClassicRules (plain);
    EXPECT_TRUE (quiet.active);
    EXPECT_TRUE (quiet.changedLaneTypes.empty());
    EXPECT_EQ (describeClassicRules (quiet), juce::String ("Classic rules: pruned 0 decorative notes"));
}
