// Loads the built Vork.vst3 through JUCE's VST3 hosting, as a DAW would: scans its description,
// creates an instance, lists its parameters and plays blocks with a running transport.
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
    juce::File bundleFolder()
    {
        // VORK_VST3_BINARY is Vork.vst3/Contents/<arch>-linux/Vork.so
        return juce::File (VORK_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
    }

    class PlayingHead final : public juce::AudioPlayHead
    {
    public:
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (90.0);
            info.setIsPlaying (true);
            info.setTimeInSamples (timeInSamples);
            info.setPpqPosition (static_cast<double> (timeInSamples) / sampleRate * 90.0 / 60.0);
            info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
            return info;
        }

        double sampleRate = 44100.0;
        juce::int64 timeInSamples = 0;
    };

    class HostVst3Hosting : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            formats.addFormat (new juce::VST3PluginFormat());
            ASSERT_TRUE (bundleFolder().isDirectory()) << bundleFolder().getFullPathName();

            juce::OwnedArray<juce::PluginDescription> found;
            formats.getFormat (0)->findAllTypesForFile (found, bundleFolder().getFullPathName());
            ASSERT_EQ (found.size(), 1);
            description = *found[0];
        }

        std::unique_ptr<juce::AudioPluginInstance> createInstance (double sampleRate, int blockSize)
        {
            juce::String error;
            auto instance = formats.createPluginInstance (description, sampleRate, blockSize, error);
            EXPECT_NE (instance, nullptr) << error;
            return instance;
        }

        juce::AudioPluginFormatManager formats;
        juce::PluginDescription description;
    };
} // namespace

TEST_F (HostVst3Hosting, DescriptionCarriesTheIdentity)
{
    EXPECT_EQ (description.name, "Vork");
    EXPECT_EQ (description.manufacturerName, "Ferrowick");
    EXPECT_EQ (description.version, "0.1.0");
    EXPECT_EQ (description.category, "Instrument|Synth");
    EXPECT_TRUE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 0);
    EXPECT_EQ (description.numOutputChannels, 2);
}

TEST_F (HostVst3Hosting, InstanceListsTheParametersThenTheWrapperBypass)
{
    auto instance = createInstance (44100.0, 512);
    ASSERT_NE (instance, nullptr);

    const auto& params = instance->getParameters();
    // The wrapper adds its MIDI-controller parameters after these.
    ASSERT_GE (params.size(), 24);

    const char* names[] = { "BPM", "BPM Lock", "Sync DAW Tempo", "Swing %", "Velocity Amount", "Timing Amount",
                            "Humanize Amount", "Density Amount", "Tempo Interpretation", "Bars", "Genre",
                            "Sample Apply Mode", "Key Root", "Scale", "Dustgroove Substyle", "Rap Substyle",
                            "Trap Substyle", "Drill Substyle", "Seed", "Seed Lock", "Master Volume",
                            "Master Compressor", "Master LoFi", "Bypass" };

    for (int i = 0; i < 24; ++i)
    {
        EXPECT_EQ (params[i]->getName (64), juce::String (names[i]));
        EXPECT_FALSE (std::isnan (params[i]->getValue())) << names[i];
    }
}

TEST_F (HostVst3Hosting, PlaysBlocksWithARunningTransportAndSendsThePatternAsMidi)
{
    constexpr double sampleRate = 44100.0;
    constexpr int blockSize = 512;
    auto instance = createInstance (sampleRate, blockSize);
    ASSERT_NE (instance, nullptr);

    PlayingHead head;
    head.sampleRate = sampleRate;
    instance->setPlayHead (&head);
    instance->prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    int noteOns = 0, noteOffs = 0;

    // A new instance holds a generated pattern; eight seconds cover a whole two-bar loop.
    constexpr int blocks = static_cast<int> (8.0 * sampleRate / blockSize);

    for (int block = 0; block < blocks; ++block)
    {
        buffer.clear();
        midi.clear();
        instance->processBlock (buffer, midi);
        head.timeInSamples += blockSize;

        for (const auto metadata : midi)
        {
            const auto message = metadata.getMessage();
            noteOns += message.isNoteOn() ? 1 : 0;
            noteOffs += message.isNoteOff() ? 1 : 0;
        }

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (channel, i)));
    }

    instance->releaseResources();

    EXPECT_GT (noteOns, 0);
    EXPECT_NEAR (noteOffs, noteOns, 16) << "notes still sounding at the end are the only unpaired ones";
}
