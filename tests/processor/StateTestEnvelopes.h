#pragma once

// Host-state blobs for the state tests, the corpus replay and the benchmarks.

#include <juce_core/juce_core.h>

#include <string>

namespace dsg::teststate
{
    constexpr juce::uint32 envelopeMagic = 0x21324356;

    // The framework's binary envelope around arbitrary text, with the length field given explicitly.
    inline juce::MemoryBlock envelopeWithLength (const std::string& text, juce::int32 length)
    {
        juce::MemoryOutputStream out;
        out.writeInt (static_cast<int> (envelopeMagic));
        out.writeInt (length);
        out.write (text.data(), text.size());
        out.writeByte (0);
        return out.getMemoryBlock();
    }

    inline juce::MemoryBlock envelope (const std::string& text)
    {
        return envelopeWithLength (text, static_cast<juce::int32> (text.size()));
    }

    inline juce::File fixtureFile (const juce::String& relativePath)
    {
        return juce::File (VORK_TEST_FIXTURES_DIR).getChildFile (relativePath);
    }

    inline juce::MemoryBlock fixtureEnvelope (const juce::String& name)
    {
        return envelope (fixtureFile ("state/" + name).loadFileAsString().toStdString());
    }
} // namespace dsg::teststate
