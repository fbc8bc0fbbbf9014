/*
 * Generates nine patterns for each substyle index and compares their text with one stored dump per
 * index. The dump depends on the nesting of the loops as well as on the notes: all lengths of seed
 * 1 come first, then those of 12345, then those of 999999, each behind its own header line.
 */
#include "DustgrooveGoldenFiles.h"

using namespace dsg;
using namespace dsg::goldentest;

namespace
{
    // Every lane of "Generate Pattern" for three seeds and three lengths, lane after lane in project order.
    juce::String dumpCompletePatterns (int substyleIndex)
    {
        DustgrooveEngine engine;
        juce::String text;

        for (const auto seed : { 1, 12345, 999999 })
        {
            for (const auto bars : { 1, 4, 16 })
            {
                // Each combination starts from a default project, so no notes or counters of the
                // previous pattern reach this dump.
                auto project = makeDefaultPatternProject();
                project.settings.dustgrooveSubstyle = substyleIndex;
                project.settings.seed = seed;
                project.settings.bars = bars;
                engine.generate (project);

                text << "# seed " << seed << " bars " << bars << " phrase " << project.phraseRoleSummary << "\n";

                for (const auto& lane : project.tracks)
                    appendLaneDump (text, lane, true);
            }
        }

        return text;
    }
} // namespace

TEST (DustgrooveGolden, CompletePatternsOfEverySubstyleMatchTheirDumps)
{
    for (int index = 0; index < 6; ++index)
        expectMatchesGolden (dustgrooveGoldenFile ("golden/dustgroove/complete", index), dumpCompletePatterns (index));
}
