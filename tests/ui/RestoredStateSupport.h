#pragma once

#include "model/CustomLanes.h"
#include "platform/AppFolder.h"
#include "processor/DustgrooveGeneratorAudioProcessor.h"
#include "processor/LaneSampleLibrary.h"
#include "processor/SampleTestFiles.h"
#include "ui/compact/TrackListComponent.h"

#include <gtest/gtest.h>

// A host state that another instance saved, whose lanes differ from the running instance's in what
// the lane list shows, for the editors that must follow a state restored behind their back.
namespace dsg::test
{
    // Two samples in every lane folder of the application folder: "<folder>_A" and "<folder>_B".
    inline void writeTwoSamplesPerLane()
    {
        const auto root = platform::getAppFolder().getChildFile (platform::samplesFolderName);

        for (const auto type : laneTypesInSlotOrder())
        {
            const auto folder = laneSampleFolderName (type);

            for (const auto* suffix : { "_A", "_B" })
                writeWav (root.getChildFile (folder).getChildFile (folder + suffix + ".wav"), 64);
        }
    }

    // The state of a second instance over the same samples: every lane renamed (" Alt") and playing its
    // next sample, and one more, custom lane ("Shaker").
    inline juce::MemoryBlock saveStateWithOtherLanes()
    {
        DustgrooveGeneratorAudioProcessor other;
        other.generatePattern();
        other.rescanLaneSamples();

        auto project = other.getProjectSnapshot();
        std::vector<std::pair<juce::String, juce::String>> names;
        for (const auto& lane : project.runtimeLaneProfile.lanes)
            names.emplace_back (lane.laneId, lane.laneName + " Alt");
        for (const auto& [id, name] : names)
            EXPECT_TRUE (project.renameLane (id, name)) << id;
        EXPECT_TRUE (project.addLane (makeCustomLaneEntry (project, "Shaker")));
        other.setProject (project);

        for (const auto& track : other.getProjectSnapshot().tracks)
            EXPECT_TRUE (other.selectNextLaneSample (track.laneId)) << track.laneId;

        juce::MemoryBlock state;
        other.getStateInformation (state);
        return state;
    }

    // One row per lane the layout shows, each with the lane's name and the sample its track plays.
    inline void expectRowsShowTheLanes (const TrackListComponent& list, const PatternProject& project)
    {
        const auto shown = std::count_if (project.runtimeLaneProfile.lanes.begin(), project.runtimeLaneProfile.lanes.end(), [] (const RuntimeLaneLayoutEntry& lane)
                                          { return lane.isVisibleInEditor; });
        ASSERT_EQ (list.getNumRows(), (int) shown);

        for (int i = 0; i < list.getNumRows(); ++i)
        {
            const auto& row = *list.getRow (i);
            const auto* lane = project.runtimeLaneProfile.findLane (row.getLaneId());
            ASSERT_NE (lane, nullptr) << row.getLaneId();
            EXPECT_EQ (row.nameLabel.getText(), lane->laneName);

            if (const auto* track = project.findTrackForLane (row.getLaneId()))
            {
                EXPECT_EQ (row.sampleLabel.getText(), track->selectedSampleName) << row.getLaneId();
            }
        }
    }
} // namespace dsg::test
