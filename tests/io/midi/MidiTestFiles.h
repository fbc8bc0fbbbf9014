#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <utility>
#include <vector>

namespace dsg::test
{
    using TimedMidi = std::pair<double, juce::MidiMessage>; // tick, message

    inline juce::MidiMessage noteOn (int note, int velocity = 100, int channel = 1)
    {
        return juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity);
    }

    inline juce::MidiMessage noteOff (int note, int channel = 1)
    {
        return juce::MidiMessage::noteOff (channel, note, (juce::uint8) 0);
    }

    // The bytes of a format-1 file with the tracks given, at that many ticks per quarter note; a time
    // format of 0 or less writes an SMPTE time base (25 frames, 40 subframes) instead.
    inline juce::MemoryBlock midiFileBytes (int ticksPerQuarterNote, const std::vector<std::vector<TimedMidi>>& tracks)
    {
        juce::MidiFile midi;

        if (ticksPerQuarterNote > 0)
            midi.setTicksPerQuarterNote (ticksPerQuarterNote);
        else
            midi.setSmpteTimeFormat (25, 40);

        for (const auto& events : tracks)
        {
            juce::MidiMessageSequence track;
            for (const auto& [tick, message] : events)
                track.addEvent (message, tick);
            track.sort();
            midi.addTrack (track);
        }

        juce::MemoryOutputStream out;
        midi.writeTo (out, 1);
        return out.getMemoryBlock();
    }
    // A format-0 file at 960 ticks per quarter note around the raw bytes of one track (without its
    // end-of-track event), for what a writer would never produce.
    inline juce::MemoryBlock rawMidiFileBytes (std::initializer_list<juce::uint8> trackBytes)
    {
        juce::MemoryOutputStream out;
        out.write ("MThd", 4);
        out.writeIntBigEndian (6);
        out.writeShortBigEndian (0);
        out.writeShortBigEndian (1);
        out.writeShortBigEndian (960);
        out.write ("MTrk", 4);
        out.writeIntBigEndian ((int) trackBytes.size() + 4);

        for (const auto byte : trackBytes)
            out.writeByte ((char) byte);

        const juce::uint8 endOfTrack[] = { 0x00, 0xff, 0x2f, 0x00 };
        out.write (endOfTrack, sizeof (endOfTrack));
        return out.getMemoryBlock();
    }
} // namespace dsg::test
