#include "processor/LaneSampleBank.h"

#include <limits>

namespace dsg
{
    namespace
    {
        const juce::String emptySampleName { "(empty)" };
        const SampleBufferRef noSample; // constant-initialised: no guard on the audio thread

        // The frames a reader may be asked for: never more than a 32-bit count, and for WAV never more
        // than the file can hold, whatever its header claims (a header must not size the allocation).
        juce::int64 readableFrames (const juce::AudioFormatReader& reader, const juce::File& file)
        {
            auto frames = juce::jlimit<juce::int64> (0, std::numeric_limits<int>::max(), reader.lengthInSamples);

            if (reader.getFormatName().containsIgnoreCase ("wav"))
            {
                const auto bytesPerFrame = juce::jmax<juce::int64> (1, (juce::int64) reader.numChannels * juce::jmax (1, (int) reader.bitsPerSample / 8));
                frames = juce::jmin (frames, file.getSize() / bytesPerFrame);
            }

            return frames;
        }

        void clampSelection (LaneSampleSlot& slot)
        {
            if (slot.entries.empty())
            {
                slot.selectedIndex = 0;
                slot.selectedName = emptySampleName;
                return;
            }

            slot.selectedIndex = juce::jlimit (0, (int) slot.entries.size() - 1, slot.selectedIndex);
            slot.selectedName = slot.entries[(size_t) slot.selectedIndex].name;
        }
    } // namespace

    LaneSampleBank::LaneSampleBank()
    {
        formatManager.registerBasicFormats();
    }

    LaneSampleSlots LaneSampleBank::decode (const LaneSampleLibrary& library)
    {
        LaneSampleSlots decoded;

        for (size_t slot = 0; slot < decoded.size(); ++slot)
        {
            auto& target = decoded[slot];
            target.entries = library.entries[slot];
            target.buffers.assign (target.entries.size(), nullptr);

            for (size_t i = 0; i < target.entries.size(); ++i)
                loadSampleFile (target.entries[i].file, target.buffers[i]);
        }

        return decoded;
    }

    void LaneSampleBank::install (LaneSampleSlots& decoded)
    {
        for (size_t slot = 0; slot < slots.size(); ++slot)
        {
            auto& current = slots[slot];
            auto& incoming = decoded[slot];

            std::swap (current.entries, incoming.entries);
            std::swap (current.buffers, incoming.buffers);
            clampSelection (current);

            // A buffer that a voice still holds stays referenced here until that voice lets go.
            for (const auto& old : incoming.buffers)
                if (old != nullptr && old.use_count() > 1)
                    retiredBuffers.push_back (old);
        }
    }

    void LaneSampleBank::load (const LaneSampleLibrary& library)
    {
        auto decoded = decode (library);
        install (decoded);
    }

    std::vector<SampleBufferRef> LaneSampleBank::takeReleasableBuffers()
    {
        // Under the project lock no voice can pick a retired buffer up again (it is not in the bank),
        // so a count of one means the retired list is its last holder.
        std::vector<SampleBufferRef> releasable;
        const auto firstKept = std::stable_partition (retiredBuffers.begin(), retiredBuffers.end(), [] (const SampleBufferRef& b)
                                                      { return b.use_count() == 1; });
        std::move (retiredBuffers.begin(), firstKept, std::back_inserter (releasable));
        retiredBuffers.erase (retiredBuffers.begin(), firstKept);
        return releasable;
    }

    bool LaneSampleBank::loadSampleFile (const juce::File& file, SampleBufferRef& out)
    {
        out = nullptr;

        const std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (file));
        if (reader == nullptr || reader->numChannels == 0)
            return false;

        const auto frames = (int) readableFrames (*reader, file);
        auto buffer = std::make_shared<SampleBuffer>();
        buffer->audio.setSize ((int) reader->numChannels, frames);
        buffer->sampleRate = reader->sampleRate > 0.0 ? reader->sampleRate : 0.0;

        if (! reader->read (&buffer->audio, 0, frames, 0, true, true))
            return false;

        out = std::move (buffer);
        return true;
    }

    bool LaneSampleBank::select (int laneType, int index)
    {
        auto& slot = slotOf (laneType);
        if (slot.entries.empty())
        {
            slot.selectedIndex = 0;
            slot.selectedName = emptySampleName;
            return false;
        }

        slot.selectedIndex = index;
        clampSelection (slot);
        return true;
    }

    bool LaneSampleBank::selectNext (int laneType)
    {
        const auto& slot = slotOf (laneType);
        if (slot.entries.empty())
            return false;

        return select (laneType, (slot.selectedIndex + 1) % (int) slot.entries.size());
    }

    bool LaneSampleBank::selectPrevious (int laneType)
    {
        const auto& slot = slotOf (laneType);
        if (slot.entries.empty())
            return false;

        const auto previous = slot.selectedIndex - 1;
        return select (laneType, previous < 0 ? (int) slot.entries.size() - 1 : previous);
    }

    bool LaneSampleBank::selectNextMatching (int laneType, const std::vector<juce::String>& keywords)
    {
        const auto& slot = slotOf (laneType);
        if (slot.entries.empty())
            return false;

        if (keywords.empty())
            return selectNext (laneType);

        const auto count = (int) slot.entries.size();
        std::optional<int> firstMatch;
        std::optional<int> nextMatch;

        for (int i = 0; i < count; ++i)
        {
            if (! entryMatches (slot.entries[(size_t) i], keywords))
                continue;

            if (! firstMatch.has_value())
                firstMatch = i;

            if (i > slot.selectedIndex && ! nextMatch.has_value())
                nextMatch = i;
        }

        if (! firstMatch.has_value())
            return select (laneType, (slot.selectedIndex + 1) % count);

        return select (laneType, nextMatch.value_or (*firstMatch));
    }

    bool LaneSampleBank::entryMatches (const LaneSampleEntry& entry, const std::vector<juce::String>& keywords)
    {
        const auto text = entry.name + " " + entry.file.getFullPathName();

        for (const auto& keyword : keywords)
            if (keyword.isNotEmpty() && text.containsIgnoreCase (keyword))
                return true;

        return false;
    }

    const SampleBufferRef& LaneSampleBank::getSampleBuffer (int laneType) const noexcept
    {
        const auto& slot = getSlot (laneType);
        if (slot.buffers.empty())
            return noSample;

        const auto index = juce::jlimit (0, (int) slot.buffers.size() - 1, slot.selectedIndex);
        return slot.buffers[(size_t) index];
    }

    bool LaneSampleBank::hasSamples (int laneType) const noexcept
    {
        return ! getSlot (laneType).entries.empty();
    }

    juce::String LaneSampleBank::getSelectedName (int laneType) const
    {
        const auto& slot = getSlot (laneType);
        return slot.entries.empty() ? emptySampleName : slot.selectedName;
    }

    int LaneSampleBank::getSelectedIndex (int laneType) const noexcept
    {
        return getSlot (laneType).selectedIndex;
    }

    const LaneSampleSlot& LaneSampleBank::getSlot (int laneType) const noexcept
    {
        return slots[(size_t) laneSampleSlot (laneType)];
    }
} // namespace dsg
