/*
 * Runs the whole processor for the seven rap substyles: after generatePattern the core lanes must
 * be written, and the pitches of the playing lanes must be among those sent over one loop.
 */
#include <gtest/gtest.h>

#include "engines/EngineTestSupport.h"
#include "engines/rap/RapEngine.h"

using namespace dsg;

TEST (RapProcessor, GenerateWritesEverySubstyleAndTheLanesPlayAsMidi)
{
    for (int index = 0; index < 7; ++index)
    {
        const auto name = rapSubstyleProfile (index).name;
        // A new processor per substyle keeps earlier patterns out of the result.
        DustgrooveGeneratorAudioProcessor processor;
        processor.setParameterValue (ParamIDs::genre, 1.0f);
        processor.setParameterValue (ParamIDs::rapSubstyle, (float) index);
        processor.generatePattern();

        const auto project = processor.getProjectSnapshot();

        enginetest::expectCoreLanesWritten (project, name);
        const auto pitches = enginetest::pitchesOfPlayingLanes (project);
        const auto sent = enginetest::pitchesSentOverOneLoop (processor);

        for (int pitch : pitches)
            EXPECT_EQ (sent.count (pitch), 1u) << name << " pitch " << pitch;
    }
}
