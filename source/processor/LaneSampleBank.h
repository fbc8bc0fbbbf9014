#pragma once

#include "processor/LaneSampleLibrary.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

namespace dsg
{
    // A decoded sample file: its frames, and the file's own sample rate.
    struct SampleBuffer
    {
        // The frames; once prepared (prepareSampleForSession) one channel, the frames heard mono,
        // showing the frames of `mono` rather than holding a copy of them.
        juce::AudioBuffer<float> audio;
        double sampleRate = 0.0; // 0 when unknown (a buffer not read from a file): played at the session rate

        // Plain arrays for the voices, made beside the decoding (prepareSampleForSession): the frames
        // heard mono with the last one repeated once, so that interpolation needs no clamp; and what a
        // voice at pitch 1 reads at sessionRate, frame by frame (empty when the file's rate is the
        // session rate: then `mono` is that). Empty on a buffer nobody prepared: voices then read
        // `audio` itself.
        std::vector<float> mono;
        std::vector<float> atSessionRate;
        double sessionRate = 0.0;

        // For the voice stealing, which weighs how far a voice is through its sample: entry p is the
        // first session frame at which a voice at pitch 1 is p thousandths through (as its position
        // would say).
        std::vector<juce::int64> progressSteps;

        // The frames a voice at pitch 1 plays at sessionRate; null when not prepared.
        const float* sessionFrames() const noexcept
        {
            if (! atSessionRate.empty())
                return atSessionRate.data();

            return mono.empty() ? nullptr : mono.data();
        }

        juce::int64 sessionFrameCount() const noexcept
        {
            if (! atSessionRate.empty())
                return (juce::int64) atSessionRate.size();

            return mono.empty() ? 0 : (juce::int64) mono.size() - 1;
        }
    };

    // Frame i of a sample heard mono: channel 0, or the mean of channels 0 and 1.
    float monoSampleAt (const juce::AudioBuffer<float>& audio, int frame) noexcept;

    // Linear interpolation between the mono frames around `position`, clamped into the sample.
    float interpolatedSampleAt (const juce::AudioBuffer<float>& audio, double position) noexcept;

    // The same on prepared mono frames (whose last frame is repeated), for 0 <= position < frames:
    // equal to interpolatedSampleAt there, without the clamp.
    inline float interpolatedMonoAt (const float* mono, double position) noexcept
    {
        const auto i = (std::size_t) position;
        const auto f = (float) (position - (double) i);
        const auto a = mono[i];
        return a + (mono[i + 1] - a) * f;
    }

    // How far a read position is through a sample, in whole thousandths.
    inline juce::int64 progressThousandths (double position, int frames) noexcept
    {
        return (juce::int64) (position * 1000.0 / (double) std::max (frames, 1));
    }

    // Pitch ratio 1 reads a sample at this many of its frames per session sample.
    double sessionReadRatio (const SampleBuffer& buffer, double sessionRate) noexcept;

    // Fills the buffer's mono frames (unless `audio` already shows them; it does afterwards) and its
    // frames at the session rate: the values a voice at pitch 1 reads, interpolated at exactly the
    // positions it passes (so playing them is the same as reading the file), up to where it stops.
    void prepareSampleForSession (SampleBuffer& buffer, double sessionRate);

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
        // bank than its format manager, so it runs without the project lock. A file that is not read
        // stays listed without audio, and the diagnostic log names it with the reason. [message thread]
        LaneSampleSlots decode (const LaneSampleLibrary& library);

        // Swaps decoded slots in; `decoded` receives the old content (destroy it after unlocking).
        // Each selection is kept by position, clamped into the new list. [project lock]
        void install (LaneSampleSlots& decoded);

        // decode and install in one go, for a bank that no other thread sees yet.
        void load (const LaneSampleLibrary& library);

        // The retired buffers that no voice holds any more, handed over to be dropped outside the lock.
        // [project lock]
        std::vector<SampleBufferRef> takeReleasableBuffers();

        // Decodes a regular file (its first minute at most; finite samples) as the voices hear it, mono,
        // and prepares it for the session rate. False, with `out` null and a sentence on why in `problem`
        // (when given), when it is not a regular file, no reader accepts it (rates outside 8..384 kHz
        // included), reading fails or memory runs out. True for a longer file too, with what was left
        // out in `problem`; otherwise `problem` is left as it is. Never throws.
        bool loadSampleFile (const juce::File& file, SampleBufferRef& out, juce::String* problem = nullptr);

        // Installed buffers remade for a new session rate: `before` are the buffers as installed,
        // `after` their copies prepared for the new rate.
        struct SessionRateChange
        {
            double sessionRate = 0.0;
            std::vector<SampleBufferRef> before, after;
        };

        // A new session rate in three steps, so that the conversion runs outside the lock. First the
        // rate is stored for the files decoded from now on and the installed buffers prepared for
        // another rate are listed [project lock]; then prepareSessionRateChange makes their copies
        // [no lock]; then installSessionRateChange puts each copy in where its original still stands
        // (a voice must not be playing those: the caller resets the voices) [project lock]. The
        // replaced buffers stay in `change`, to be dropped after unlocking.
        SessionRateChange beginSessionRateChange (double newSessionRate);
        static void prepareSessionRateChange (SessionRateChange& change);
        void installSessionRateChange (SessionRateChange& change);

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
        std::atomic<double> sessionRate { 44100.0 };

        JUCE_DECLARE_NON_COPYABLE (LaneSampleBank)
    };
} // namespace dsg
