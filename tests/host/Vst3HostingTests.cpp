// Loads the built Vork.vst3 through JUCE's VST3 hosting, as a DAW would: scans its description,
// creates an instance, lists its parameters and plays blocks with a running transport.
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>
#include <map>
#include <optional>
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
        PlayingHead (double rate, double tempo)
            : sampleRate (rate)
            , bpm (tempo)
        {
        }

        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (bpm);
            info.setIsPlaying (playing);
            info.setTimeInSamples (timeInSamples);
            info.setPpqPosition (static_cast<double> (timeInSamples) / sampleRate * bpm / 60.0);
            info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });

            if (loop.has_value())
            {
                info.setIsLooping (true);
                info.setLoopPoints (*loop);
            }

            return info;
        }

        // Moves the transport on by a block, back to the loop start where it passes the loop end;
        // returns the block sample of the wrap, or -1.
        int advance (int numSamples)
        {
            if (! playing)
                return -1;

            timeInSamples += numSamples;

            if (! loop.has_value())
                return -1;

            const auto samplesPerQuarter = sampleRate * 60.0 / bpm;
            const auto loopStart = static_cast<juce::int64> (loop->ppqStart * samplesPerQuarter);
            const auto loopEnd = static_cast<juce::int64> (loop->ppqEnd * samplesPerQuarter);

            if (timeInSamples < loopEnd)
                return -1;

            timeInSamples -= loopEnd - loopStart;
            return numSamples - static_cast<int> (timeInSamples - loopStart);
        }

        double sampleRate;
        double bpm;
        juce::int64 timeInSamples = 0;
        bool playing = true;
        std::optional<LoopPoints> loop;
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

    // The known pattern, stored with "Start play with DAW" on.
    juce::String knownPatternStateWithPlayWithHost()
    {
        return juce::String (knownPatternState).replace ("root_schema_version=\"4\"", "root_schema_version=\"4\" play_with_host=\"1\"");
    }

    // A component state as the hosting side's wrapper keeps it, around the plug-in's own state.
    juce::MemoryBlock hostStateAround (const juce::String& pluginXml)
    {
        juce::MemoryBlock pluginState;
        juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (pluginXml), pluginState);
        juce::XmlElement hostState ("VST3PluginState");
        hostState.createNewChildElement ("IComponent")->addTextElement (pluginState.toBase64Encoding());
        juce::MemoryBlock state;
        juce::AudioProcessor::copyXmlToBinary (hostState, state);
        return state;
    }

    // A 16-bit mono WAV whose first frame is full scale and the rest silence.
    void writeImpulseWav (const juce::File& file, int sampleRate)
    {
        constexpr int frames = 64;
        juce::MemoryOutputStream out;
        out.write ("RIFF", 4);
        out.writeInt (36 + frames * 2);
        out.write ("WAVEfmt ", 8);
        out.writeInt (16);
        out.writeShort (1); // PCM
        out.writeShort (1); // mono
        out.writeInt (sampleRate);
        out.writeInt (sampleRate * 2);
        out.writeShort (2);
        out.writeShort (16);
        out.write ("data", 4);
        out.writeInt (frames * 2);
        out.writeShort (32767);

        for (int i = 1; i < frames; ++i)
            out.writeShort (0);

        file.getParentDirectory().createDirectory();
        file.replaceWithData (out.getData(), out.getDataSize());
    }

    // A home folder of the test's own, with a kick sample where the plug-in looks for its samples, for
    // as long as it lives.
    struct HomeWithKickSample
    {
        HomeWithKickSample()
            : previousHome (juce::SystemStats::getEnvironmentVariable ("HOME", {}))
        {
            home.createDirectory();
            writeImpulseWav (home.getChildFile ("Documents/KITLOOM/Samples/Dustgroove/Kick/kick.wav"), 48000);
            setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        }

        ~HomeWithKickSample()
        {
            setenv ("HOME", previousHome.toRawUTF8(), 1);
            home.deleteRecursively();
        }

        juce::String previousHome;
        juce::File home { juce::File::createTempFile ("vork-host-home") };
    };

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

        // An instance that restored a state as a host restores a session.
        std::unique_ptr<juce::AudioPluginInstance> createInstance (double sampleRate, int blockSize, const juce::MemoryBlock& state)
        {
            auto instance = createInstance (sampleRate, blockSize);

            if (instance != nullptr)
                instance->setStateInformation (state.getData(), static_cast<int> (state.getSize()));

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
    // The plug-in's own state is the component state inside the hosting side's wrapper.
    auto instance = createInstance (sampleRate, blockSize, hostStateAround (knownPatternState));
    ASSERT_NE (instance, nullptr);

    PlayingHead head { sampleRate, 120.0 };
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

TEST_F (HostVst3Hosting, StartPlayWithDawComesBackWithTheSession)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    HomeWithKickSample home;

    // Two bars with a running transport: the output's peak and the note-ons sent.
    const auto play = [] (juce::AudioPluginInstance& instance)
    {
        PlayingHead head { sampleRate, 120.0 };
        instance.setPlayHead (&head);
        instance.prepareToPlay (sampleRate, blockSize);

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        float peak = 0.0f;
        int noteOns = 0;

        for (int block = 0; block < 2 * 96000 / blockSize; ++block)
        {
            buffer.clear();
            midi.clear();
            instance.processBlock (buffer, midi);
            peak = std::max (peak, buffer.getMagnitude (0, blockSize));

            for (const auto metadata : midi)
                noteOns += metadata.getMessage().isNoteOn() ? 1 : 0;

            head.advance (blockSize);
        }

        instance.releaseResources();
        instance.setPlayHead (nullptr);
        return std::pair (peak, noteOns);
    };

    // A session saved with "Start play with DAW" on plays its sound, saves the setting again, and the
    // reopened session plays as well.
    auto first = createInstance (sampleRate, blockSize, hostStateAround (knownPatternStateWithPlayWithHost()));
    ASSERT_NE (first, nullptr);
    const auto [firstPeak, firstOns] = play (*first);
    EXPECT_GT (firstPeak, 0.1f);
    EXPECT_EQ (firstOns, 12);

    juce::MemoryBlock saved;
    first->getStateInformation (saved);
    first.reset();

    auto reopened = createInstance (sampleRate, blockSize, saved);
    ASSERT_NE (reopened, nullptr);
    const auto [reopenedPeak, reopenedOns] = play (*reopened);
    EXPECT_GT (reopenedPeak, 0.1f);
    EXPECT_EQ (reopenedOns, 12);

    // A session stored before the setting was saved opens with it off: the MIDI plays, the voices not.
    auto older = createInstance (sampleRate, blockSize, hostStateAround (knownPatternState));
    ASSERT_NE (older, nullptr);
    const auto [olderPeak, olderOns] = play (*older);
    EXPECT_EQ (olderPeak, 0.0f);
    EXPECT_EQ (olderOns, 12);
}

TEST_F (HostVst3Hosting, ALoopingHostAndARePrepareKeepEveryNoteWholeAndInOrder)
{
    constexpr double sampleRate = 48000.0;
    constexpr int noteLength = 6000; // a 16th at 120 bpm; hats sound half of it
    constexpr int hatNote = 42;
    auto instance = createInstance (sampleRate, 1024, hostStateAround (knownPatternState));
    ASSERT_NE (instance, nullptr);

    // The loop runs from the first hat before the second kick (12000 to 75000 samples): it wraps inside
    // blocks of 1024 and cuts the snare at 72000 short.
    PlayingHead head { sampleRate, 120.0 };
    head.loop = juce::AudioPlayHead::LoopPoints { 0.5, 3.125 };
    instance->setPlayHead (&head);
    instance->prepareToPlay (sampleRate, 1024);

    juce::AudioBuffer<float> buffer (2, 1024);
    juce::MidiBuffer midi;
    juce::int64 runSample = 0;
    std::vector<juce::int64> cuts; // wraps and the re-prepare: where sounding notes may end early
    std::map<int, juce::int64> sounding;
    int noteOns = 0;

    const auto playBlocks = [&] (int count, int blockSize)
    {
        for (int block = 0; block < count; ++block)
        {
            buffer.setSize (2, blockSize, false, false, true);
            buffer.clear();
            midi.clear();
            instance->processBlock (buffer, midi);
            int previous = 0;

            if (const auto wrap = head.advance (blockSize); wrap >= 0)
                cuts.push_back (runSample + wrap);

            for (const auto metadata : midi)
            {
                const auto message = metadata.getMessage();
                const auto at = runSample + metadata.samplePosition;
                ASSERT_TRUE (metadata.samplePosition >= previous && metadata.samplePosition < blockSize) << "event at " << at;
                previous = metadata.samplePosition;

                if (message.isNoteOn())
                {
                    ASSERT_EQ (sounding.count (message.getNoteNumber()), 0u) << "note " << message.getNoteNumber() << " on again at " << at;
                    sounding[message.getNoteNumber()] = at;
                    ++noteOns;
                    continue;
                }

                const auto it = sounding.find (message.getNoteNumber());
                ASSERT_NE (it, sounding.end()) << "note-off without a note-on at " << at;

                auto due = it->second + (message.getNoteNumber() == hatNote ? noteLength / 2 : noteLength);
                for (const auto cut : cuts)
                    if (cut > it->second)
                        due = std::min (due, cut);

                EXPECT_EQ (at, due) << "note " << message.getNoteNumber() << " from " << it->second;
                sounding.erase (it);
            }

            runSample += blockSize;
        }
    };

    playBlocks (100, 1024);

    // The host re-prepares with another block size while the transport plays on.
    ASSERT_FALSE (sounding.empty());
    cuts.push_back (runSample);
    instance->releaseResources();
    instance->prepareToPlay (sampleRate, 512);
    playBlocks (400, 512);

    head.playing = false;
    cuts.push_back (runSample);
    playBlocks (1, 512);
    instance->releaseResources();

    EXPECT_GE (cuts.size(), 5u) << "three wraps or more";
    EXPECT_TRUE (sounding.empty());
    EXPECT_GT (noteOns, 20);
}
