#include "engines/dustgroove/DustgrooveEngine.h"
#include "platform/Environment.h"

#include <gtest/gtest.h>

using namespace dsg;

// Checked-in dumps of the Dustgroove lanes for fixed seeds. Any change of the notes, the draw order
// or the arithmetic shows up here. When a change is meant, rewrite the dumps with
// VORK_UPDATE_GOLDEN=1 and review the diff before committing it.

namespace
{
    void dumpLanes (juce::String& text, const PatternProject& project)
    {
        for (const auto& lane : project.tracks)
        {
            text << laneKindName (lane.type) << " (" << (int) lane.notes.size() << " notes: step pitch velocity micro length ghost)\n";

            for (const auto& n : lane.notes)
                text << "  " << n.step << " " << n.pitch << " " << n.velocity << " " << n.microOffset << " " << n.length << (n.isGhost ? " g" : " -") << "\n";
        }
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

    juce::File goldenFile (int substyleIndex)
    {
        return juce::File (VORK_TEST_FIXTURES_DIR).getChildFile ("golden/dustgroove").getChildFile (dustgrooveSubstyleProfile (substyleIndex).name + ".txt");
    }

    bool updatingGoldens()
    {
        return platform::getEnvironmentVariable ("VORK_UPDATE_GOLDEN").value_or (juce::String()) == "1";
    }
} // namespace

TEST (DustgrooveGolden, EveryLaneOfEverySubstyleMatchesItsDump)
{
    for (int index = 0; index < 6; ++index)
    {
        const auto actual = dumpPattern (index);
        const auto file = goldenFile (index);

        if (updatingGoldens())
        {
            file.getParentDirectory().createDirectory();
            ASSERT_TRUE (file.replaceWithText (actual)) << file.getFullPathName();
            continue;
        }

        ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName() << " is missing; run with VORK_UPDATE_GOLDEN=1";
        const auto expectedLines = juce::StringArray::fromLines (file.loadFileAsString());
        const auto actualLines = juce::StringArray::fromLines (actual);

        for (int line = 0; line < std::max (expectedLines.size(), actualLines.size()); ++line)
        {
            if (expectedLines[line] != actualLines[line])
            {
                ADD_FAILURE() << file.getFileName() << " line " << line + 1 << ": expected \"" << expectedLines[line] << "\", got \"" << actualLines[line] << "\"";
                break;
            }
        }
    }
}
