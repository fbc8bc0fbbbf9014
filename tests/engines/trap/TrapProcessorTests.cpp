#include <gtest/gtest.h>

#include "engines/EngineTestSupport.h"
#include "engines/trap/TrapEngine.h"

using namespace dsg;

TEST (TrapProcessor, GenerateWritesEverySubstyleAndTheLanesPlayAsMidi)
{
    for (int index = 0; index < 6; ++index)
    {
        const auto name = trapSubstyleProfile (index).name;
        DustgrooveGeneratorAudioProcessor processor;
        processor.setParameterValue (ParamIDs::genre, 2.0f);
        processor.setParameterValue (ParamIDs::trapSubstyle, (float) index);
        processor.generatePattern();

        const auto project = processor.getProjectSnapshot();

        enginetest::expectCoreLanesWritten (project, name);
        const auto pitches = enginetest::pitchesOfPlayingLanes (project);
        const auto sent = enginetest::pitchesSentOverOneLoop (processor);

        for (int pitch : pitches)
            EXPECT_EQ (sent.count (pitch), 1u) << name << " pitch " << pitch;
    }
}
