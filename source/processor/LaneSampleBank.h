#pragma once

#include "processor/LaneSampleLibrary.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace dsg
{
    // A decoded sample file: all its channels and frames, and the file's own sample rate.
    struct SampleBuffer
    {
        juce::AudioBuffer<float> audio;
        double sampleRate = 0.0; // 0 when unknown: played as if recorded at the session rate
    };

    // Voices and the bank share decoded samples; a voice keeps its sample alive past a reload.
    using SampleBufferRef = std::shared_ptr<const SampleBuffer>;

    struct LaneSampleSlot
    {
        std::vector<LaneSampleEntry> entries;
        std::vector<SampleBufferRef> buffers; // one per entry; null where the file could not be read
        int selectedIndex = 0; // inside 0..count - 1 while there are entries, else 0
        juce::String selectedName; // "(empty)" once loaded or selected without entries
    };

    using LaneSampleSlots = std::array<LaneSampleSlot, laneSampleSlotCount>;

    // The samples of the eleven lane slots and their selection. Decoding runs aside on the message
    // thread (decode); the result is swapped in cheaply under the project lock (install). Buffers that
    // a swap removes are kept on a retired list while a voice may still play them, so the audio thread
    // never drops the last reference to a buffer and never frees sample memory.
    class LaneSampleBank
    {
    public:
        LaneSampleBank();

        // Lists the library's entries into new slots and decodes every file. Reads nothing else of the
        // bank than its format manager, so it runs without the project lock. [message thread]
        LaneSampleSlots decode (const LaneSampleLibrary& library);

        // Swaps decoded slots in; `decoded` receives the old content (destroy it after unlocking).
        // Each selection is kept by position, clamped into the new list. [project lock]
        void install (LaneSampleSlots& decoded);

        // decode and install in one go, for a bank that no other thread sees yet.
        void load (const LaneSampleLibrary& library);

        // The retired buffers that no voice holds any more, handed over to be dropped outside the lock.
        // [project lock]
        std::vector<SampleBufferRef> takeReleasableBuffers();

        // Decodes a whole file. False, with `out` null, when no reader accepts it or reading fails.
        bool loadSampleFile (const juce::File& file, SampleBufferRef& out);

        // Selection of a lane type's slot. [project lock]
        bool select (int laneType, int index);
        bool selectNext (int laneType);
        bool selectPrevious (int laneType);
        bool selectNextMatching (int laneType, const std::vector<juce::String>& keywords);

        // True when one non-empty keyword occurs, ignoring case, in "name path".
        static bool entryMatches (const LaneSampleEntry& entry, const std::vector<juce::String>& keywords);

        // The selected buffer of the lane type's slot (null when none); never allocates. [project lock]
        const SampleBufferRef& getSampleBuffer (int laneType) const noexcept;

        bool hasSamples (int laneType) const noexcept;
        juce::String getSelectedName (int laneType) const;
        int getSelectedIndex (int laneType) const noexcept;
        const LaneSampleSlot& getSlot (int laneType) const noexcept;

    private:
        LaneSampleSlot& slotOf (int laneType) noexcept { return slots[(size_t) laneSampleSlot (laneType)]; }

        LaneSampleSlots slots; // [project lock]
        std::vector<SampleBufferRef> retiredBuffers; // [project lock]
        juce::AudioFormatManager formatManager; // [message thread]

        JUCE_DECLARE_NON_COPYABLE (LaneSampleBank)
    };
} // namespace dsg
