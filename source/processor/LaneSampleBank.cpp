#include "processor/LaneSampleBank.h"

#include "io/audio/AudioFileReading.h"
#include "io/DragLog.h"

#include <cmath>

namespace dsg
{
    namespace
    {
        const juce::String emptySampleName { "(empty)" };
        const SampleBufferRef noSample; // constant-initialised: no guard on the audio thread

        // Of any file, only the first minute is kept: what a sample costs (its frames, and their copy at
        // the session rate) then stays within a few hundred megabytes and a second or so at any rate,
        // however long the file is or claims to be.
        constexpr double maxLaneSampleSeconds = 60.0;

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

        // True when `audio` shows the frames of `mono`, which repeats its last frame once.
        bool audioShowsMono (const SampleBuffer& buffer) noexcept
        {
            return buffer.audio.getNumChannels() == 1 && ! buffer.mono.empty() && buffer.audio.getReadPointer (0) == buffer.mono.data()
                   && (size_t) buffer.audio.getNumSamples() + 1 == buffer.mono.size();
        }

        // The mono frames are all a voice reads of a sample: `audio` shows them instead of holding its
        // own copy (its storage, if any, is freed).
        void showMonoAsAudio (SampleBuffer& buffer)
        {
            float* channels[] { buffer.mono.data() };
            buffer.audio.setDataToReferTo (channels, 1, (int) buffer.mono.size() - 1);
        }
    } // namespace

    float monoSampleAt (const juce::AudioBuffer<float>& audio, int frame) noexcept
    {
        if (audio.getNumChannels() >= 2)
            return (audio.getSample (0, frame) + audio.getSample (1, frame)) * 0.5f;

        return audio.getSample (0, frame);
    }

    float interpolatedSampleAt (const juce::AudioBuffer<float>& audio, double position) noexcept
    {
        const auto last = juce::jmax (audio.getNumSamples() - 1, 0);
        const auto i = (int) juce::jlimit<double> (0.0, (double) last, std::floor (position));
        const auto j = juce::jmin (i + 1, last);
        const auto f = (float) (position - (double) i);
        const auto a = monoSampleAt (audio, i);
        const auto b = monoSampleAt (audio, j);
        return a + (b - a) * f;
    }

    double sessionReadRatio (const SampleBuffer& buffer, double sessionRate) noexcept
    {
        return buffer.sampleRate > 0.0 && sessionRate > 0.0 ? buffer.sampleRate / sessionRate : 1.0;
    }

    void prepareSampleForSession (SampleBuffer& buffer, double sessionRate)
    {
        const auto& audio = buffer.audio;
        const auto frames = audio.getNumSamples();
        buffer.atSessionRate.clear();
        buffer.progressSteps.clear();
        buffer.sessionRate = sessionRate;

        if (frames <= 0 || audio.getNumChannels() <= 0)
        {
            buffer.mono.clear();
            return;
        }

        if (! audioShowsMono (buffer))
        {
            buffer.mono.resize ((size_t) frames + 1);
            for (int i = 0; i < frames; ++i)
                buffer.mono[(size_t) i] = monoSampleAt (audio, i);

            buffer.mono[(size_t) frames] = buffer.mono[(size_t) frames - 1];
            showMonoAsAudio (buffer);
        }

        // The positions accumulate as a voice's do, so the values, the count and the progress are the
        // voice's own.
        const auto ratio = sessionReadRatio (buffer, sessionRate);
        const auto resampled = ratio != 1.0;

        if (resampled)
            buffer.atSessionRate.reserve ((size_t) std::ceil (frames / ratio) + 1);

        // The progress is kept up to the position past the last frame, where the voice still stands
        // until its next sample finds the end.
        juce::int64 frame = 0;
        for (auto position = 0.0;; position += ratio, ++frame)
        {
            for (auto reached = progressThousandths (position, frames); (juce::int64) buffer.progressSteps.size() <= reached;)
                buffer.progressSteps.push_back (frame);

            if (position >= (double) frames)
                break;

            if (resampled)
                buffer.atSessionRate.push_back (interpolatedMonoAt (buffer.mono.data(), position));
        }
    }

    LaneSampleBank::LaneSampleBank()
    {
        registerAudioFileFormats (formatManager);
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
            {
                juce::String problem;

                if (! loadSampleFile (target.entries[i].file, target.buffers[i], &problem))
                    appendLogLine (processorLogTag, "lane sample not loaded: " + target.entries[i].file.getFullPathName() + ": " + problem);
                else if (problem.isNotEmpty())
                    appendLogLine (processorLogTag, "lane sample cut: " + target.entries[i].file.getFullPathName() + ": " + problem);
            }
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

    bool LaneSampleBank::loadSampleFile (const juce::File& file, SampleBufferRef& out, juce::String* problem)
    {
        out = nullptr;

        const auto fail = [problem] (const juce::String& why)
        {
            if (problem != nullptr)
                *problem = why;

            return false;
        };

        auto opened = openAudioFile (file, formatManager);
        if (opened.status != AudioOpenStatus::ok)
            return fail (opened.problem);

        auto& reader = *opened.reader;

        try
        {
            auto buffer = std::make_shared<SampleBuffer>();
            buffer->sampleRate = reader.sampleRate;

            // Decoded straight to the mono frames the voices read, with room for the repeated last one.
            // A read of the file that failed part-way leaves no sample: its tail would be silence.
            if (! decodeMonoFrames (reader, readableFrames (reader, opened.fileBytes, maxLaneSampleSeconds), true, buffer->mono, 1))
            {
                const auto readProblem = fileReadProblem (reader);
                return fail (readProblem.isNotEmpty() ? readProblem : "Its audio could not be decoded.");
            }

            // What the file holds beyond the first minute is left out, and said, with the file's length
            // where it is known (a compressed stream that does not say it is not decoded to its end).
            const auto kept = (juce::int64) buffer->mono.size();

            if (problem != nullptr && (double) kept >= std::floor (reader.sampleRate * maxLaneSampleSeconds) && holdsFrameAt (reader, opened.fileBytes, kept))
            {
                const auto length = knownLength (reader, opened.fileBytes);
                *problem = "only its first " + juce::String (maxLaneSampleSeconds, 0) + " s"
                           + (length.has_value() ? " of " + juce::String ((juce::int64) std::ceil ((double) *length / reader.sampleRate)) + " s" : juce::String())
                           + " are kept.";
            }

            if (! buffer->mono.empty())
            {
                buffer->mono.push_back (buffer->mono.back());
                showMonoAsAudio (*buffer);
            }

            prepareSampleForSession (*buffer, sessionRate.load());
            out = std::move (buffer);
            return true;
        }
        catch (const std::bad_alloc&)
        {
            // A file too large for the memory left is listed without audio, as one that cannot be read.
            return fail ("It needs more memory than is left.");
        }
        catch (...)
        {
            return fail ("Its audio could not be decoded.");
        }
    }

    LaneSampleBank::SessionRateChange LaneSampleBank::beginSessionRateChange (double newSessionRate)
    {
        SessionRateChange change;
        change.sessionRate = newSessionRate;
        sessionRate = newSessionRate;

        for (const auto& slot : slots)
            for (const auto& buffer : slot.buffers)
                if (buffer != nullptr && buffer->sessionRate != newSessionRate)
                    change.before.push_back (buffer);

        return change;
    }

    void LaneSampleBank::prepareSessionRateChange (SessionRateChange& change)
    {
        change.after.clear();

        for (const auto& original : change.before)
        {
            auto prepared = std::make_shared<SampleBuffer>();
            prepared->audio.makeCopyOf (original->audio);
            prepared->sampleRate = original->sampleRate;
            prepareSampleForSession (*prepared, change.sessionRate);
            change.after.push_back (std::move (prepared));
        }
    }

    void LaneSampleBank::installSessionRateChange (SessionRateChange& change)
    {
        if (change.after.size() != change.before.size())
            return;

        for (auto& slot : slots)
        {
            for (auto& buffer : slot.buffers)
            {
                const auto found = std::find (change.before.begin(), change.before.end(), buffer);

                if (buffer != nullptr && found != change.before.end())
                    buffer = change.after[(size_t) (found - change.before.begin())];
            }
        }

        // A replaced buffer that a voice still holds stays referenced here until that voice lets go.
        for (const auto& old : change.before)
            if (old.use_count() > 1)
                retiredBuffers.push_back (old);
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
