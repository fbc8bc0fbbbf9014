#include <gtest/gtest.h>

#include "engines/rap/RapEngine.h"
#include "processor/ParameterIds.h"
#include "processor/ProcessorTestSupport.h"

#include <set>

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
        std::set<int> pitches;

        for (int type : { LaneType::HiHat, LaneType::Snare, LaneType::Kick })
        {
            const auto* lane = project.firstTrackOfType (type);
            ASSERT_NE (lane, nullptr);
            ASSERT_FALSE (lane->notes.empty()) << name << " lane " << type;
            EXPECT_EQ (lane->subProfile, name);
        }

        for (const auto& lane : project.tracks)
            if (lane.enabled && ! lane.muted)
                for (const auto& note : lane.notes)
                    pitches.insert (note.pitch);

        test::BlockDriver driver (processor, 44100.0, 512);
        driver.startHost();
        driver.run (ProcessorTestAccess::loopLength (processor), 512);

        std::set<int> sent;

        for (const auto& m : driver.midi)
            if (m.on)
                sent.insert (m.note);

        for (int pitch : pitches)
            EXPECT_EQ (sent.count (pitch), 1u) << name << " pitch " << pitch;
    }
}
