#pragma once

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <cstdint>

namespace dsg::test
{
    // Runs every file of a fuzzer's seed corpus through its entry; each file the entry rejects fails
    // the test with its name.
    template <typename Entry>
    void replayCorpus (const juce::File& folder, Entry&& entry)
    {
        const auto files = folder.findChildFiles (juce::File::findFiles, false);
        ASSERT_FALSE (files.isEmpty());

        for (const auto& file : files)
        {
            juce::MemoryBlock block;
            ASSERT_TRUE (file.loadFileAsData (block));
            EXPECT_TRUE (entry (static_cast<const std::uint8_t*> (block.getData()), block.getSize())) << file.getFileName();
        }
    }
} // namespace dsg::test
