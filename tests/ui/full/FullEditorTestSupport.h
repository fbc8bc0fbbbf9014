#pragma once

#include "processor/DustgrooveGeneratorAudioProcessor.h"
#include "ui/UiTestSupport.h"
#include "ui/full/FullEditor.h"

#include <gtest/gtest.h>

namespace dsg::test
{
    // A full editor at the size where its design area is drawn unscaled (1460 x 820 inside the margin),
    // over a processor with a generated pattern.
    struct FullEditorFixture : ::testing::Test
    {
        DustgrooveGeneratorAudioProcessor processor;
        std::unique_ptr<DustGGeneratorAudioProcessorEditor> editor;

        void SetUp() override
        {
            processor.generatePattern();
            editor = std::make_unique<DustGGeneratorAudioProcessorEditor> (processor);
            editor->setSize (1476, 836);
            pumpMessages (30);
            editor->setSize (1476, 836); // the posted maximise may have resized it
        }

        void TearDown() override
        {
            editor.reset();
            pumpMessages (10);
        }

        juce::String laneOfType (int type) const
        {
            const auto snapshot = processor.getProjectSnapshot();
            const auto* track = snapshot.firstTrackOfType (type);
            return track != nullptr ? track->laneId : juce::String();
        }

        void commitTurn() { pumpMessages (20); }
    };
} // namespace dsg::test
