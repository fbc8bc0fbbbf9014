#include <gtest/gtest.h>

#include "engines/EngineTestSupport.h"
#include "engines/rap/RapEngine.h"

using namespace dsg;

TEST (RapProcessor, GenerateWritesEverySubstyleAndTheLanesPlayAsMidi)
{
    for (int index = 0; index < 7; ++index)
    {
        const auto name = rapSubstyleProfile (index).name;
        DustgrooveGeneratorAudioProcessor processor;
        processor.setParameterValue (ParamIDs::genre, 1.0f);
        processor.setParameterValue (ParamIDs::rapSubstyle, (float) index);
        processor.generatePattern();

        const auto project = processor.getProjectSnapshot();

        for (int type : { LaneType::HiHat, LaneType::Snare, LaneType::Kick })
        {
            const auto* lane = project.firstTrackOfType (type);
            ASSERT_NE (lane, nullptr);
            ASSERT_FALSE (lane->notes.empty()) << name << " lane " << type;
            EXPECT_EQ (lane->subProfile, name);
        }

        const auto pitches = enginetest::pitchesOfPlayingLanes (project);
        const auto sent = enginetest::pitchesSentOverOneLoop (processor);

        for (int pitch : pitches)
            EXPECT_EQ (sent.count (pitch), 1u) << name << " pitch " << pitch;
    }
}
