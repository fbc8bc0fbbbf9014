#pragma once

// The processor's test support needs the test framework first.
#include <gtest/gtest.h>

#include "model/PatternProject.h"
#include "processor/ParameterIds.h"
#include "processor/ProcessorTestSupport.h"

#include <set>
#include <string>
#include <vector>

// Checks and fixtures that the genre engines' tests share.

namespace dsg::enginetest
{
    // Every note sound (velocity 1..127, inside the pattern, micro-offset -120..120, length at least
    // 1), and no two notes of one pitch on one step; on the lane types of `perTickLanes`, whose
    // figures put several hits into one step, no two on one tick.
    inline void expectSoundLanes (const PatternProject& project, int bars, const std::string& where, const std::set<int>& perTickLanes = {})
    {
        for (const auto& lane : project.tracks)
        {
            const auto perTick = perTickLanes.count (lane.type) != 0;

            for (size_t i = 0; i < lane.notes.size(); ++i)
            {
                const auto& n = lane.notes[i];
                ASSERT_TRUE (n.velocity >= 1 && n.velocity <= 127) << where << " lane " << lane.type;
                ASSERT_TRUE (n.step >= 0 && n.step < bars * 16) << where << " lane " << lane.type << " step " << n.step;
                ASSERT_TRUE (n.microOffset >= -120 && n.microOffset <= 120) << where;
                ASSERT_GE (n.length, 1) << where;

                for (size_t j = i + 1; j < lane.notes.size(); ++j)
                {
                    const auto& m = lane.notes[j];
                    ASSERT_FALSE (n.step == m.step && n.pitch == m.pitch && (! perTick || n.microOffset == m.microOffset))
                        << where << " lane " << lane.type << " step " << n.step;
                }
            }
        }
    }

    // A Style Lab kick reference with the hit steps of each stored bar.
    inline KickReferenceInput kickReferenceInput (const std::vector<std::vector<int>>& barSteps, int declaredBars = 0)
    {
        KickReferenceInput input;
        input.valid = true;
        input.barCount = declaredBars;

        for (const auto& steps : barSteps)
        {
            KickReferenceBar bar;

            for (auto s : steps)
                bar.hits.push_back ({ s, 100 });

            input.bars.push_back (bar);
        }

        return input;
    }

    // The hi-hat, snare and kick lanes hold notes and carry the substyle's name.
    inline void expectCoreLanesWritten (const PatternProject& project, const juce::String& substyleName)
    {
        for (int type : { LaneType::HiHat, LaneType::Snare, LaneType::Kick })
        {
            const auto* lane = project.firstTrackOfType (type);
            ASSERT_NE (lane, nullptr);
            EXPECT_FALSE (lane->notes.empty()) << substyleName << " lane " << type;
            EXPECT_EQ (lane->subProfile, substyleName);
        }
    }

    // The pitches of the notes of the enabled, unmuted lanes.
    inline std::set<int> pitchesOfPlayingLanes (const PatternProject& project)
    {
        std::set<int> pitches;

        for (const auto& lane : project.tracks)
            if (lane.enabled && ! lane.muted)
                for (const auto& note : lane.notes)
                    pitches.insert (note.pitch);

        return pitches;
    }

    // Plays one loop of the processor's pattern with the host at the pattern's tempo and returns the
    // pitches of the note-ons sent.
    inline std::set<int> pitchesSentOverOneLoop (DustgrooveGeneratorAudioProcessor& processor)
    {
        const auto bpm = processor.getProjectSnapshot().settings.bpm;
        test::BlockDriver driver (processor, 44100.0, 512);
        driver.hostBpm = bpm;
        processor.setParameterValue (ParamIDs::bpm, bpm);
        driver.startHost();
        driver.run (ProcessorTestAccess::loopLength (processor), 512);

        std::set<int> sent;

        for (const auto& m : driver.midi)
            if (m.on)
                sent.insert (m.note);

        return sent;
    }
} // namespace dsg::enginetest
