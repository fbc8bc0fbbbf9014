#pragma once

#include "engines/dustgroove/DustgrooveEngine.h"
#include "platform/Environment.h"

#include <gtest/gtest.h>

// Checked-in dumps of Dustgroove patterns for fixed seeds. Any change of the notes, the draw order
// or the arithmetic shows up as a difference. When a change is meant, rewrite the dumps with
// VORK_UPDATE_GOLDEN=1 and review the diff before committing it.

namespace dsg::goldentest
{
    // One line per note: step pitch velocity micro, then "g" for a ghost or "-".
    inline void appendLaneDump (juce::String& text, const LaneTrack& lane, bool withLength = false)
    {
        text << laneKindName (lane.type) << " (" << (int) lane.notes.size() << " notes: step pitch velocity micro" << (withLength ? " length" : "") << " ghost)\n";

        for (const auto& n : lane.notes)
        {
            text << "  " << n.step << " " << n.pitch << " " << n.velocity << " " << n.microOffset;

            if (withLength)
                text << " " << n.length;

            text << (n.isGhost ? " g" : " -") << "\n";
        }
    }

    // Every lane of the project, in track order, with note lengths.
    inline void appendProjectDump (juce::String& text, const PatternProject& project)
    {
        for (const auto& lane : project.tracks)
            appendLaneDump (text, lane, true);
    }

    inline juce::File dustgrooveGoldenFile (const juce::String& folder, int substyleIndex)
    {
        return juce::File (VORK_TEST_FIXTURES_DIR).getChildFile (folder).getChildFile (dustgrooveSubstyleProfile (substyleIndex).name + ".txt");
    }

    inline bool updatingGoldens()
    {
        return platform::getEnvironmentVariable ("VORK_UPDATE_GOLDEN").value_or (juce::String()) == "1";
    }

    // Compares the text with the dump, or rewrites the dump when asked to.
    inline void expectMatchesGolden (const juce::File& file, const juce::String& actual)
    {
        if (updatingGoldens())
        {
            file.getParentDirectory().createDirectory();
            ASSERT_TRUE (file.replaceWithText (actual)) << file.getFullPathName();
            return;
        }

        ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName() << " is missing; run with VORK_UPDATE_GOLDEN=1";
        const auto expectedLines = juce::StringArray::fromLines (file.loadFileAsString());
        const auto actualLines = juce::StringArray::fromLines (actual);

        for (int line = 0; line < std::max (expectedLines.size(), actualLines.size()); ++line)
        {
            if (expectedLines[line] != actualLines[line])
            {
                ADD_FAILURE() << file.getFileName() << " line " << line + 1 << ": expected \"" << expectedLines[line] << "\", got \"" << actualLines[line] << "\"";
                return;
            }
        }
    }
} // namespace dsg::goldentest
