#include <gtest/gtest.h>

#include "TrackLookup.h"
#include "ProcessorTestSupport.h"
#include "processor/ParameterIds.h"

// The groove controls re-shape a generated pattern while the host plays: unlocked lanes follow them
// from their baseline, locked lanes keep their notes, and moving the controls back restores the pattern.
namespace dsg
{
    namespace
    {
        void setGroove (DustgrooveGeneratorAudioProcessor& processor, float swing, float density, float timing)
        {
            processor.setParameterValue (ParamIDs::swingPercent, swing);
            processor.setParameterValue (ParamIDs::densityAmount, density);
            processor.setParameterValue (ParamIDs::timingAmount, timing);
        }

        // Plays a few blocks with the transport running, then runs what the blocks posted to the
        // message thread.
        void playAndSettle (DustgrooveGeneratorAudioProcessor& processor, test::BlockDriver& driver)
        {
            driver.run (4096, 512);
            ProcessorTestAccess::runPendingWork (processor);
        }
    } // namespace

    TEST (AdaptationProcessor, GrooveMovesDuringPlaybackReshapeUnlockedLanesAndComeBack)
    {
        DustgrooveGeneratorAudioProcessor processor;
        test::BlockDriver driver (processor, 48000.0, 512);

        // Lock the Snare lane of the instance's first pattern; Generate leaves it as it is.
        auto project = processor.getProjectSnapshot();
        for (auto& track : project.tracks)
            track.locked = track.type == LaneType::Snare;
        ProcessorTestAccess::setProject (processor, project);
        processor.generatePattern();

        driver.startHost();
        playAndSettle (processor, driver);
        const auto before = processor.getProjectSnapshot();
        ASSERT_FALSE (test::requireTrack (before, LaneType::HiHat).notes.empty());
        ASSERT_FALSE (test::requireTrack (before, LaneType::Snare).notes.empty());

        const auto swing = before.settings.swingPercent;
        const auto density = before.settings.densityAmount;
        const auto timing = before.settings.timingAmount;

        setGroove (processor, 66.0f, 0.1f, 0.9f);
        playAndSettle (processor, driver);
        const auto moved = processor.getProjectSnapshot();

        EXPECT_FLOAT_EQ (moved.settings.swingPercent, 66.0f);
        EXPECT_NE (test::requireTrack (moved, LaneType::HiHat).notes, test::requireTrack (before, LaneType::HiHat).notes);
        EXPECT_EQ (test::requireTrack (moved, LaneType::Snare).notes, test::requireTrack (before, LaneType::Snare).notes);
        EXPECT_EQ (test::requireTrack (moved, LaneType::HiHat).baseNotes, test::requireTrack (before, LaneType::HiHat).baseNotes);

        setGroove (processor, swing, density, timing);
        playAndSettle (processor, driver);
        const auto back = processor.getProjectSnapshot();

        for (const auto& track : back.tracks)
            EXPECT_EQ (track.notes, test::requireTrack (before, track.type).notes) << laneKindName (track.type);
    }
} // namespace dsg
