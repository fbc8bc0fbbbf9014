/*
 * Drives the generator from its parameters down to MIDI output. For indices 0 to 5 it selects the
 * substyle, generates a pattern, gathers the pitches of the hat, snare and kick lanes from a
 * project snapshot, then plays one loop under a simulated host. The snapshot is the reference for
 * the playback check, so it is taken after generatePattern.
 */
#include <gtest/gtest.h>

#include "engines/dustgroove/DustgrooveEngine.h"
#include "processor/ParameterIds.h"
#include "processor/ProcessorTestSupport.h"

#include <set>

using namespace dsg;

TEST (DustgrooveProcessor, GenerateFillsTheCoreLanesOfEverySubstyleAndTheyPlay)
{
    for (int index = 0; index < 6; ++index)
    {
        const auto name = dustgrooveSubstyleProfile (index).name;
        DustgrooveGeneratorAudioProcessor processor;
        processor.setParameterValue (ParamIDs::genre, 0.0f);
        processor.setParameterValue (ParamIDs::dustgrooveSubstyle, (float) index);
        processor.generatePattern();

        const auto project = processor.getProjectSnapshot();
        std::set<int> pitches;

        for (int type : { LaneType::HiHat, LaneType::Snare, LaneType::Kick })
        {
            const auto* lane = findLaneTrack (project, type);
            ASSERT_NE (lane, nullptr);
            ASSERT_FALSE (lane->notes.empty()) << name << " lane " << type;
            EXPECT_EQ (lane->subProfile, name);

            for (const auto& note : lane->notes)
                pitches.insert (note.pitch);
        }

        // One loop of host playback sends every core lane's notes as MIDI.
        test::BlockDriver driver (processor, 44100.0, 512);
        driver.startHost();
        driver.run (ProcessorTestAccess::loopLength (processor), 512);

        std::set<int> sent;

        for (const auto& m : driver.midi)
            if (m.on)
                sent.insert (m.note);

        // A set holds a pitch at most once, so a count of 1 means sent at least once; further
        // pitches from other lanes do not fail the test.
        for (int pitch : pitches)
            EXPECT_EQ (sent.count (pitch), 1u) << name << " pitch " << pitch;
    }
}
