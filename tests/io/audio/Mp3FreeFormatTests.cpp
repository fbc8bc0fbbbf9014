#include <gtest/gtest.h>

#include "UnusualAudioFiles.h"

// Free-format MP3 as lame writes it, at the edges of what the decoder takes: each file decodes as the
// same frames do with the bit rate of the table that is as fast written into their headers.
namespace dsg
{
    TEST (AudioMp3FreeFormat, DecodesAsTheSameFramesWithATableBitRate)
    {
        struct Case
        {
            const char* name;
            juce::StringArray options;
            int tableIndex; // 8 kb/s is the first of the MPEG 2 table, 128 kb/s the ninth of MPEG 1
            int channels;
            bool stereoHeaderInFirstFrame;
        };

        const Case cases[] = {
            { "8 kb/s at 22.05 kHz", { "-b", "8", "--resample", "22.05", "-m", "m" }, 1, 1, false },
            { "8 kb/s at 11.025 kHz", { "-b", "8", "--resample", "11.025", "-m", "m" }, 1, 1, false },
            { "a stereo header inside the first joint-stereo frame", { "-t", "-b", "128", "-m", "j" }, 9, 2, true },
        };

        const test::loops::ScratchFolder scratch;

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);

            // A header that agrees with the stream in all but its channel mode, 200 bytes into the
            // first frame (417 bytes): the decoder looks further for the next frame.
            const auto plantStereoHeader = [] (juce::MemoryBlock& bytes)
            {
                ASSERT_EQ ((std::uint8_t) bytes[3] >> 6, 1) << "not joint stereo";
                const std::uint8_t stereo[] = { 0xff, 0xfb, 0x00, 0x00 };
                bytes.copyFrom (stereo, 200, sizeof (stereo));
            };

            const auto source = test::unusual::sine (110.0, 0.5, test::unusual::fileRate, c.channels).audio;
            const auto mp3 = test::unusual::encodeFreeFormatMp3 (source, scratch.folder, "case", c.options, c.tableIndex,
                                                                 c.stereoHeaderInFirstFrame ? std::function<void (juce::MemoryBlock&)> (plantStereoHeader) : nullptr);
            const auto decoded = test::unusual::decodedByUs (scratch.folder.getChildFile ("case-free.mp3"));

            // Each case to its end, whatever the one before found.
            [&]
            {
                ASSERT_GT (mp3.decoded.getNumSamples(), 0);
                ASSERT_EQ (decoded.getNumChannels(), mp3.decoded.getNumChannels());
                ASSERT_EQ (decoded.getNumSamples(), mp3.decoded.getNumSamples());

                for (int channel = 0; channel < decoded.getNumChannels(); ++channel)
                    for (int i = 0; i < decoded.getNumSamples(); ++i)
                        ASSERT_EQ (decoded.getSample (channel, i), mp3.decoded.getSample (channel, i)) << "channel " << channel << ", frame " << i;
            }();
        }
    }
} // namespace dsg
