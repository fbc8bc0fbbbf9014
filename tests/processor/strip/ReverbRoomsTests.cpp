#include "processor/strip/ReverbRooms.h"
#include "processor/strip/StripTestSupport.h"

#include <gtest/gtest.h>

using namespace dsg;

namespace
{
    using test::RenderRun;

    // Settings that each room glides to in turn: unequal rooms, then the tail frozen (its input gain
    // drops to zero while the early room keeps its own), then both rooms alike.
    std::array<juce::Reverb::Parameters, ReverbRooms::roomCount> roomsAt (int stage)
    {
        std::array<juce::Reverb::Parameters, ReverbRooms::roomCount> rooms;
        rooms[0].roomSize = 0.3f;
        rooms[0].damping = 0.7f;
        rooms[0].width = 0.6f;
        rooms[1].roomSize = 0.9f;
        rooms[1].damping = 0.2f;
        rooms[1].wetLevel = 0.5f;
        rooms[1].dryLevel = 0.1f;

        if (stage == 1)
            rooms[1].freezeMode = 1.0f;

        if (stage == 2)
            rooms[1] = rooms[0];

        return rooms;
    }

    // The largest difference between the rooms and two juce::Reverb objects fed the same drum hits
    // block by block, the settings moving a third and two thirds of the way in.
    float largestDifference (const RenderRun& run, bool wideRegisters)
    {
        const auto length = (int) run.rate;
        const auto input = test::drumHits (run.channels, length, run.rate, length / 7);
        ReverbRooms rooms;
        rooms.setWideRegisters (wideRegisters);
        rooms.setSampleRate (run.rate);
        std::array<juce::Reverb, ReverbRooms::roomCount> references;
        std::array<juce::AudioBuffer<float>, ReverbRooms::roomCount> expected, actual;

        for (int r = 0; r < ReverbRooms::roomCount; ++r)
        {
            references[(size_t) r].setSampleRate (run.rate);
            expected[(size_t) r] = input;
            actual[(size_t) r].setSize (run.channels, length);
        }

        for (int start = 0; start < length; start += run.blockSize)
        {
            const auto n = std::min (run.blockSize, length - start);
            const auto settings = roomsAt (start * 3 / length);
            std::array<const float*, 2> in {};
            std::array<float*, 2> early {}, tail {};

            for (int ch = 0; ch < run.channels; ++ch)
            {
                in[(size_t) ch] = input.getReadPointer (ch, start);
                early[(size_t) ch] = actual[0].getWritePointer (ch, start);
                tail[(size_t) ch] = actual[1].getWritePointer (ch, start);
            }

            for (int r = 0; r < ReverbRooms::roomCount; ++r)
            {
                rooms.setParameters (r, settings[(size_t) r]);
                auto& reference = references[(size_t) r];
                auto& out = expected[(size_t) r];
                reference.setParameters (settings[(size_t) r]);

                if (run.channels == 1)
                    reference.processMono (out.getWritePointer (0, start), n);
                else
                    reference.processStereo (out.getWritePointer (0, start), out.getWritePointer (1, start), n);
            }

            rooms.process (in.data(), early.data(), tail.data(), run.channels, n);
        }

        auto largest = 0.0f;

        for (int r = 0; r < ReverbRooms::roomCount; ++r)
            largest = std::max (largest, test::largestSampleDifference (actual[(size_t) r], expected[(size_t) r]));

        return largest;
    }
} // namespace

TEST (StripReverbRooms, FourAndEightLanesToARegisterBothGiveTheFrameworksRooms)
{
    // Odd block sizes, a rate whose shortest line is shorter than a chunk, mono and stereo.
    const RenderRun runs[] = {
        { 48000.0, 128, 2 },
        { 44100.0, 13, 2 },
        { 96000.0, 1000, 2 },
        { 8000.0, 77, 2 },
        { 48000.0, 128, 1 },
        { 22050.0, 45, 1 },
    };

    std::vector<bool> paths { false };

    if (processorHasAvx())
        paths.push_back (true);

    for (const auto wide : paths)
    {
        for (const auto& run : runs)
        {
            SCOPED_TRACE (test::describe (run) + (wide ? ", eight lanes" : ", four lanes"));
            EXPECT_EQ (largestDifference (run, wide), 0.0f);
        }
    }
}

TEST (StripReverbRooms, WideRegistersAreUsedWhereverTheProcessorHasThem)
{
    ReverbRooms rooms;
    EXPECT_EQ (rooms.usesWideRegisters(), processorHasAvx());
    rooms.setWideRegisters (false);
    EXPECT_FALSE (rooms.usesWideRegisters());
}
