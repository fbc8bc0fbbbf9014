/*
 * Generates each substyle for three fixed takes and compares the resulting text with a stored
 * file. One text holds nine dumps: for each take the generated pattern, then the same project
 * after a variation of the kick lane, then after a mutation. The later dumps build on the earlier
 * ones, so a changed note in the generation can carry through all three.
 */
#include "engines/dustgroove/DustgrooveGoldenFiles.h"
#include "engines/trap/TrapEngine.h"

// Checked-in dumps of Trap patterns for fixed seeds; rewrite them with VORK_UPDATE_GOLDEN=1 when a change
// of the notes is meant, and review the diff.

using namespace dsg;
using namespace dsg::goldentest;

namespace
{
    juce::String dumpPattern (int substyleIndex)
    {
        TrapEngine engine;
        juce::String text;

        struct Take
        {
            int seed, bars;
            float bpm, density;
            int keyRoot, interpretation;
        };

        for (const auto& take : { Take { 1, 4, 140.0f, 0.5f, 0, 0 }, Take { 12345, 2, 90.0f, 0.9f, 5, 1 }, Take { 999999, 8, 150.0f, 0.3f, 11, 2 } })
        {
            auto project = makeDefaultPatternProject();
            project.settings.genre = genreTrap;
            project.settings.trapSubstyle = substyleIndex;
            project.settings.seed = take.seed;
            project.settings.bars = take.bars;
            project.settings.bpm = take.bpm;
            project.settings.densityAmount = take.density;
            project.settings.keyRoot = take.keyRoot;
            project.settings.tempoInterpretation = take.interpretation;

            engine.generate (project);
            // The settings go in front of the dumps, so a difference can be traced to its take.
            text << "# seed " << take.seed << " bars " << take.bars << " bpm " << (int) take.bpm << " density " << take.density << " key " << take.keyRoot
                 << " tempo reading " << take.interpretation << "\n";
            appendProjectDump (text, project);

            // The follow-up operations as the processor runs them: each after one finished operation.
            project.generationCounter = 1;
            engine.regenerateLaneVariation (project, LaneType::Kick);
            text << "# regenerate variation of the kick\n";
            appendProjectDump (text, project);

            // The counter moves on before each follow-up, and the mutation starts from the kick
            // variation, not from the freshly generated pattern.
            project.generationCounter = 2;
            engine.mutate (project);
            text << "# mutate\n";
            appendProjectDump (text, project);
        }

        return text;
    }

    juce::File trapGoldenFile (int substyleIndex)
    {
        // The file name comes from the profile, so renaming a substyle means renaming its dump
        // too.
        return juce::File (VORK_TEST_FIXTURES_DIR).getChildFile ("golden/trap").getChildFile (trapSubstyleProfile (substyleIndex).name + ".txt");
    }
} // namespace

TEST (TrapGolden, EveryLaneOfEverySubstyleMatchesItsDump)
{
    for (int index = 0; index < 6; ++index)
        expectMatchesGolden (trapGoldenFile (index), dumpPattern (index));
}
