// Loads the built Vork.vst3 through JUCE's VST3 hosting, as a DAW would: scans its description,
// creates an instance, lists its parameters and plays blocks with a running transport.
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivstunits.h"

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
    ASSERT_EQ (params.size(), 24) << "the 23 and the wrapper's Bypass; no MIDI-controller parameters";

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

TEST_F (HostVst3Hosting, TheOneProgramIsNamedDefault)
{
    auto instance = createInstance (44100.0, 512);
    ASSERT_NE (instance, nullptr);

    // The program list as the SDK's validator reads it, through the component's unit information.
    struct Visitor final : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;

    instance->getExtensions (visitor);
    ASSERT_NE (visitor.component, nullptr);

    Steinberg::Vst::IUnitInfo* units = nullptr;
    ASSERT_EQ (visitor.component->queryInterface (Steinberg::Vst::IUnitInfo::iid, (void**) &units), Steinberg::kResultOk);
    ASSERT_NE (units, nullptr);

    ASSERT_EQ (units->getProgramListCount(), 1);
    Steinberg::Vst::ProgramListInfo list {};
    ASSERT_EQ (units->getProgramListInfo (0, list), Steinberg::kResultOk);
    ASSERT_EQ (list.programCount, 1);

    Steinberg::Vst::String128 name {};
    ASSERT_EQ (units->getProgramName (list.id, 0, name), Steinberg::kResultOk);
    EXPECT_EQ (juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (name))), "Default");
    units->release();
}

TEST_F (HostVst3Hosting, AStateRestoreAfterOddValuesReadsEveryParameterBack)
{
    constexpr int blockSize = 256;
    auto instance = createInstance (44100.0, blockSize);
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (44100.0, blockSize);

    const auto& params = instance->getParameters();
    ASSERT_EQ (params.size(), 24);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    // Values a host sets reach the plug-in with the next block.
    const auto setAll = [&] (float value)
    {
        for (int i = 0; i < 23; ++i)
            params[i]->setValue (value);

        instance->processBlock (buffer, midi);
    };

    const auto restoreAndRead = [&] (const juce::MemoryBlock& state)
    {
        instance->setStateInformation (state.getData(), (int) state.getSize());

        std::vector<float> values;
        for (int i = 0; i < 23; ++i)
            values.push_back (params[i]->getValue());

        return values;
    };

    // As a validator does: odd values, a saved state, other values, the state restored; twice, from
    // values either side of a bool's middle.
    setAll (0.37f);
    juce::MemoryBlock state;
    instance->getStateInformation (state);

    setAll (0.81f);
    const auto first = restoreAndRead (state);
    setAll (0.2f);
    const auto second = restoreAndRead (state);

    for (int i = 0; i < 23; ++i)
        EXPECT_EQ (second[(size_t) i], first[(size_t) i]) << params[i]->getName (64);

    for (const auto index : { 1, 2, 19 }) // "BPM Lock", "Sync DAW Tempo", "Seed Lock"
        EXPECT_EQ (first[(size_t) index], 0.0f) << params[index]->getName (64);

    instance->releaseResources();
}
