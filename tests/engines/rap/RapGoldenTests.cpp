/*
 * Builds text dumps of generated rap projects and compares them with stored files, one file per
 * substyle index from 0 to 6. For a substyle, four takes that differ in seed, tempo, density and
 * key go through generate, regenerateLaneVariation on the kick and mutate, with a dump after each
 * step. The three operations work on the same project in turn, so a change in an early one can
 * also alter the dumps after it.
 */
#include "engines/dustgroove/DustgrooveGoldenFiles.h"
#include "engines/rap/RapEngine.h"
#include "generation/PassTestHelpers.h"

// Checked-in dumps of Rap patterns for fixed seeds; rewrite them with VORK_UPDATE_GOLDEN=1 when a change
// of the notes is meant, and review the diff.

using namespace dsg;
using namespace dsg::goldentest;

namespace
{
    juce::String dumpPattern (int substyleIndex)
    {
        RapEngine engine;
        juce::String text;

        struct Take
        {
            int seed, bars;
            float bpm, density;
            int keyRoot;
        };

        // The tempos give the half-time levels 0 (90), 2 (150) and 1 (126).
        for (const auto& take : { Take { 1, 4, 90.0f, 0.5f, 0 },
                                  Take { 12345, 2, 90.0f, 0.9f, 5 },
                                  Take { 999999, 8, 150.0f, 0.3f, 11 },
                                  Take { 2024, 8, 126.0f, 0.6f, 3 } })
        {
            auto project = makeDefaultPatternProject();
            project.settings.genre = 1;
            project.settings.rapSubstyle = substyleIndex;
            project.settings.seed = take.seed;
            project.settings.bars = take.bars;
            project.settings.bpm = take.bpm;
            project.settings.densityAmount = take.density;
            project.settings.keyRoot = take.keyRoot;

            // These notes must be in place before generate runs, so that the dump covers a HatFX
            // lane that already has content.
            for (auto& track : project.tracks)
                if (track.type == LaneType::HatFX)
                    track.notes = { dsg::testing::note (2, 44, 70), dsg::testing::note (14, 44, 90) };

            engine.generate (project);
            // A take yields three dumps under one header, which makes twelve dumps in a file.
            text << "# seed " << take.seed << " bars " << take.bars << " bpm " << (int) take.bpm << " density " << take.density << " key " << take.keyRoot << "\n";
            appendProjectDump (text, project);

            // The follow-up operations as the processor runs them: each after one finished operation.
            project.generationCounter = 1;
            engine.regenerateLaneVariation (project, LaneType::Kick);
            text << "# regenerate variation of the kick\n";
            appendProjectDump (text, project);

            project.generationCounter = 2;
            engine.mutate (project);
            text << "# mutate, mutation counter " << project.mutationCounter << "\n";
            appendProjectDump (text, project);
        }

        return text;
    }

    juce::File rapGoldenFile (int substyleIndex)
    {
        // The file name comes from the profile's name, so renaming a substyle also means renaming
        // its dump.
        return juce::File (VORK_TEST_FIXTURES_DIR).getChildFile ("golden/rap").getChildFile (rapSubstyleProfile (substyleIndex).name + ".txt");
    }
} // namespace

TEST (RapGolden, EveryLaneOfEverySubstyleMatchesItsDump)
{
    for (int index = 0; index < 7; ++index)
        expectMatchesGolden (rapGoldenFile (index), dumpPattern (index));
}
