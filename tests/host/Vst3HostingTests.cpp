// Loads the built Vork.vst3 through JUCE's VST3 hosting, as a DAW would: scans its description,
// creates an instance, lists its parameters and plays blocks with a running transport.
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <vector>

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
            info.setBpm (bpm);
            info.setIsPlaying (true);
            info.setTimeInSamples (timeInSamples);
            info.setPpqPosition (static_cast<double> (timeInSamples) / sampleRate * bpm / 60.0);
            info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
            return info;
        }

        double sampleRate = 44100.0;
        double bpm = 90.0;
        juce::int64 timeInSamples = 0;
    };

    // A saved state of one bar at 120 bpm: kicks on steps 0 and 8, snares on 4 and 12, and hats on 2
    // and 6 played 60 ticks late. The other lanes are empty.
    const char* const knownPatternState = R"(<?xml version="1.0" encoding="UTF-8"?>
<DustgrooveState root_schema_version="4">
  <PARAM id="bpm" value="120.0"/>
  <PARAM id="bars" value="0.0"/>
  <PARAM id="sync_daw_tempo" value="0.0"/>
  <PATTERN_PROJECT>
    <TRACK type="4" lane_id="registry:Kick"><NOTE pitch="36" step="0" velocity="120"/><NOTE pitch="36" step="8" velocity="110"/></TRACK>
    <TRACK type="2" lane_id="registry:Snare"><NOTE pitch="38" step="4" velocity="100"/><NOTE pitch="38" step="12" velocity="100"/></TRACK>
    <TRACK type="0" lane_id="registry:HiHat"><NOTE pitch="42" step="2" velocity="80" micro_offset="60"/><NOTE pitch="42" step="6" velocity="80" micro_offset="60"/></TRACK>
  </PATTERN_PROJECT>
</DustgrooveState>)";

    struct HostNote
    {
        juce::int64 sample; // from the start of the run
        int note;

        bool operator== (const HostNote& other) const { return sample == other.sample && note == other.note; }
    };

    std::ostream& operator<< (std::ostream& out, const HostNote& n)
    {
        return out << n.note << " @" << n.sample;
    }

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

TEST_F (HostVst3Hosting, PlaysARestoredPatternAsMidiInTimeWithTheTransport)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    auto instance = createInstance (sampleRate, blockSize);
    ASSERT_NE (instance, nullptr);

    // The plug-in's own state is the component state inside the hosting side's wrapper.
    juce::MemoryBlock pluginState;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (juce::String (knownPatternState)), pluginState);
    juce::XmlElement hostState ("VST3PluginState");
    hostState.createNewChildElement ("IComponent")->addTextElement (pluginState.toBase64Encoding());
    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary (hostState, state);
    instance->setStateInformation (state.getData(), static_cast<int> (state.getSize()));

    PlayingHead head;
    head.sampleRate = sampleRate;
    head.bpm = 120.0;
    instance->setPlayHead (&head);
    instance->prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    std::vector<HostNote> noteOns;
    std::map<int, int> sounding;
    bool pairedOnAndOff = true;

    // Two passes of the one-bar loop (96000 samples each) and a block more.
    constexpr int blocks = 2 * 96000 / blockSize + 1;

    for (int block = 0; block < blocks; ++block)
    {
        buffer.clear();
        midi.clear();
        instance->processBlock (buffer, midi);

        for (const auto metadata : midi)
        {
            const auto message = metadata.getMessage();

            if (message.isNoteOn())
            {
                noteOns.push_back ({ head.timeInSamples + metadata.samplePosition, message.getNoteNumber() });
                pairedOnAndOff = pairedOnAndOff && sounding[message.getNoteNumber()]++ == 0;
            }
            else if (message.isNoteOff())
            {
                pairedOnAndOff = pairedOnAndOff && sounding[message.getNoteNumber()]-- == 1;
            }
        }

        head.timeInSamples += blockSize;

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (channel, i)));
    }

    instance->releaseResources();

    // 6000 samples per step at 120 bpm and 48 kHz; 60 ticks late is 1500 samples.
    std::vector<HostNote> expected;

    for (const juce::int64 loopStart : { 0, 96000 })
    {
        expected.insert (expected.end(), { { loopStart, 36 }, { loopStart + 13500, 42 }, { loopStart + 24000, 38 }, { loopStart + 37500, 42 },
                                           { loopStart + 48000, 36 }, { loopStart + 72000, 38 } });
    }

    expected.push_back ({ 192000, 36 });
    EXPECT_EQ (noteOns, expected);
    EXPECT_TRUE (pairedOnAndOff) << "every note-on is closed before its note sounds again";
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
