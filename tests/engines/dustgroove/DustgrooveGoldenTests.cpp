/*
 * Runs the engine for each of six substyles and compares the text of all resulting lanes with a
 * checked-in dump. One dump holds three takes, and each take has three sections: the generated
 * pattern, then the same project after a kick variation, then after a mutation. Because the
 * project is carried along, a change in the first section can also alter the later ones.
 */
#include "DustgrooveGoldenFiles.h"

using namespace dsg;
using namespace dsg::goldentest;

namespace
{
    void dumpLanes (juce::String& text, const PatternProject& project)
    {
        for (const auto& lane : project.tracks)
            appendLaneDump (text, lane, true);
    }

    juce::String dumpPattern (int substyleIndex)
    {
        DustgrooveEngine engine;
        juce::String text;

        struct Take
        {
            int seed, bars;
            float bpm, density;
        };

        for (const auto& take : { Take { 1, 4, 90.0f, 0.5f }, Take { 12345, 2, 90.0f, 0.8f }, Take { 999999, 8, 150.0f, 0.3f } })
        {
            // A fresh project per take keeps the notes and counters of the previous take out of
            // this one.
            auto project = makeDefaultPatternProject();
            project.settings.dustgrooveSubstyle = substyleIndex;
            project.settings.seed = take.seed;
            project.settings.bars = take.bars;
            project.settings.bpm = take.bpm;
            project.settings.densityAmount = take.density;
            engine.generate (project);
            text << "# seed " << take.seed << " bars " << take.bars << " bpm " << (int) take.bpm << " density " << take.density
                 << " phrase " << project.phraseRoleSummary << "\n";
            dumpLanes (text, project);

            // The follow-up operations as the processor runs them: each after one finished operation.
            project.generationCounter = 1;
            engine.regenerateLaneVariation (project, LaneType::Kick);
            text << "# regenerate variation of the kick\n";
            dumpLanes (text, project);

            project.generationCounter = 2;
            engine.mutate (project);
            text << "# mutate, mutation counter " << project.mutationCounter << "\n";
            dumpLanes (text, project);
        }

        return text;
    }
} // namespace

TEST (DustgrooveGolden, EveryLaneOfEverySubstyleMatchesItsDump)
{
    // A missing or differing dump only ends expectMatchesGolden, not this loop, so one run reports
    // on all six substyles.
    for (int index = 0; index < 6; ++index)
        expectMatchesGolden (dustgrooveGoldenFile ("golden/dustgroove", index), dumpPattern (index));
}
