/*
 * Finds WAV files for each lane, decodes them into memory and plays them through a fixed set of
 * voices. LaneSampleLibrary lists the files, LaneSampleBank loads that list and keeps one
 * selection per slot, and DrumVoicePool::trigger takes the selected buffer for renderSample to mix
 * frame by frame. Library and bank are indexed by slot, while the rendered output is indexed by
 * lane type. Voices hold plain pointers into the bank's buffers, so a buffer must outlive the
 * voices that play it.
 */
#include "processor/SampleStandIns.h"

#include "platform/AppFolder.h"

#include <algorithm>

namespace dsg::standin
{
    namespace
    {
        constexpr double lowestSampleRate = 1000.0;
        constexpr double fallbackSampleRate = 44100.0;
        // Keeps a voice moving: with a ratio of 0 it would never reach the end of its sample. At
        // 0.01 one sample frame lasts 100 output frames.
        constexpr float lowestPitchRatio = 0.01f;

        // Lane types in slot order.
        constexpr std::array<int, laneSlotCount> slotLaneTypes { LaneType::HiHat, LaneType::HatFX, LaneType::OpenHat, LaneType::Snare, LaneType::ClapGhost, LaneType::Kick, LaneType::GhostKick, LaneType::Sub808, LaneType::Ride, LaneType::Cymbal, LaneType::Perc };

        juce::String laneFolderName (int laneType)
        {
            // Ordered by lane type value, not by slot: HatFX is ninth counting from 0 here but has
            // slot 1.
            static const std::array<const char*, laneTypeCount> names { "HiHat", "OpenHat", "Snare", "ClapGhost", "Kick", "GhostKick", "Ride", "Cymbal", "Perc", "HatFX", "Sub808" };
            return isBuiltInLaneType (laneType) ? names[(size_t) laneType] : "Misc";
        }

        juce::String genreFolderName (int genre)
        {
            switch (genre)
            {
                case 1: return "Rap";
                case 2: return "Trap";
                case 3: return "Drill";
                default: return "Dustgroove";
            }
        }

        // The first existing folder wins: working directory, then beside the executable, then the
        // app folder. If none exists the working directory's path is returned anyway, and a rescan
        // then finds no lane folders.
        juce::File resolveRoot()
        {
            const auto cwd = juce::File::getCurrentWorkingDirectory().getChildFile (platform::samplesFolderName);
            const auto module = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile (platform::samplesFolderName);
            const auto app = platform::getAppSubfolder (platform::samplesFolderName, false);

            for (const auto& candidate : { cwd, module, app })
                if (candidate.getFullPathName().isNotEmpty() && candidate.isDirectory())
                    return candidate;

            return cwd;
        }
    } // namespace

    // Kick gives 5 and Sub808 gives 7. A type outside the table gives 0, the slot of HiHat, so the
    // result is always a valid index.
    int laneSampleSlot (int laneType) noexcept
    {
        for (size_t slot = 0; slot < slotLaneTypes.size(); ++slot)
            if (slotLaneTypes[slot] == laneType)
                return (int) slot;

        return 0;
    }

    void LaneSampleLibrary::rescan()
    {
        // Cleared first, so lanes whose folder has gone end up empty instead of keeping old files.
        for (auto& list : entries)
            list.clear();

        root = resolveRoot();
        const auto genreFolder = root.getChildFile (genreFolderName (genre));

        for (const auto laneType : slotLaneTypes)
        {
            // The genre's folder is preferred lane by lane. With Trap/Kick present but no
            // Trap/Snare, kicks come from Trap and snares from the root's Snare folder. A genre
            // lane folder that exists but holds no files does not fall back.
            auto laneFolder = (genreFolder.isDirectory() ? genreFolder : root).getChildFile (laneFolderName (laneType));

            if (! laneFolder.isDirectory() && genreFolder.isDirectory())
                laneFolder = root.getChildFile (laneFolderName (laneType));

            if (! laneFolder.isDirectory())
                continue;

            auto files = laneFolder.findChildFiles (juce::File::findFiles, false, "*.wav");
            // Selections are kept as indices, so the order must not depend on how the system lists
            // files. Case is ignored and digits compare as text: "Kick10" comes before "kick2".
            std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b) { return a.getFileNameWithoutExtension().toUpperCase() < b.getFileNameWithoutExtension().toUpperCase(); });

            auto& list = entries[(size_t) laneSampleSlot (laneType)];

            for (const auto& file : files)
                list.push_back ({ file, file.getFileNameWithoutExtension() });
        }
    }

    LaneSampleBank::LaneSampleBank()
    {
        // Without registered formats createReaderFor would find no reader and every buffer would
        // stay null.
        formats.registerBasicFormats();
    }

    void LaneSampleBank::load (const LaneSampleLibrary& library)
    {
        for (size_t s = 0; s < slots.size(); ++s)
        {
            auto& slot = slots[s];
            slot.entries = library.entries[s];
            // One place per entry, filled with null, so a file that fails to decode does not shift
            // the indices of those after it. This also drops the bank's hold on the buffers loaded
            // before.
            slot.buffers.assign (slot.entries.size(), nullptr);

            for (size_t i = 0; i < slot.entries.size(); ++i)
            {
                std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (slot.entries[i].file));

                if (reader == nullptr)
                    continue;

                auto buffer = std::make_shared<juce::AudioBuffer<float>> ((int) reader->numChannels, (int) reader->lengthInSamples);

                if (reader->read (buffer.get(), 0, (int) reader->lengthInSamples, 0, true, true))
                    slot.buffers[i] = std::move (buffer);
            }

            // The earlier index is kept where it fits: index 5 in a list that now has 3 files
            // becomes 2. It may name a different file than before.
            select (slotLaneTypes[s], slot.selectedIndex);
        }
    }

    bool LaneSampleBank::select (int laneType, int index)
    {
        auto& slot = slots[(size_t) laneSampleSlot (laneType)];

        // Handled apart because the clamp below would get an upper bound of -1.
        if (slot.entries.empty())
        {
            slot.selectedIndex = 0;
            slot.selectedName = "(empty)";
            return false;
        }

        // Out-of-range indices stop at the ends and do not wrap: with 3 entries, -1 gives 0 and 9
        // gives 2.
        slot.selectedIndex = std::clamp (index, 0, (int) slot.entries.size() - 1);
        slot.selectedName = slot.entries[(size_t) slot.selectedIndex].name;
        return true;
    }

    bool LaneSampleBank::hasSamples (int laneType) const noexcept
    {
        return ! slots[(size_t) laneSampleSlot (laneType)].entries.empty();
    }

    // The bank keeps ownership of the result. It is null for an empty slot and also when the
    // selected file could not be decoded.
    const juce::AudioBuffer<float>* LaneSampleBank::getSampleBuffer (int laneType) const noexcept
    {
        const auto& slot = slots[(size_t) laneSampleSlot (laneType)];

        if (slot.buffers.empty())
            return nullptr;

        const auto index = std::clamp (slot.selectedIndex, 0, (int) slot.buffers.size() - 1);
        return slot.buffers[(size_t) index].get();
    }

    juce::String LaneSampleBank::getSelectedName (int laneType) const
    {
        const auto& slot = slots[(size_t) laneSampleSlot (laneType)];
        return slot.entries.empty() ? juce::String ("(empty)") : slot.selectedName;
    }

    int LaneSampleBank::getSelectedIndex (int laneType) const noexcept
    {
        return slots[(size_t) laneSampleSlot (laneType)].selectedIndex;
    }

    void LaneSampleBank::swapSlots (LaneSampleBank& other) noexcept
    {
        // The buffers keep their addresses, so pointers already handed out stay valid, but from
        // here on they depend on the other bank's lifetime.
        std::swap (slots, other.slots);
    }

    //==============================================================================
    void DrumVoicePool::prepare (double newSampleRate) noexcept
    {
        // Zero, negative and NaN rates all fail this comparison and get the fallback.
        sampleRate = newSampleRate > lowestSampleRate ? newSampleRate : fallbackSampleRate;
        reset();
    }

    void DrumVoicePool::reset() noexcept
    {
        voices.fill (Voice {});
    }

    bool DrumVoicePool::anyVoiceActive() const noexcept
    {
        return std::any_of (voices.begin(), voices.end(), [] (const Voice& v) { return v.active; });
    }

    void DrumVoicePool::trigger (int laneKind, float gain, int startOffset, const LaneSampleBank& bank, const VoiceTriggerParams& params) noexcept
    {
        const auto* sample = bank.getSampleBuffer (laneKind);
        auto usable = [] (const juce::AudioBuffer<float>* b) { return b != nullptr && b->getNumSamples() > 0; };

        if (! usable (sample))
        {
            // Three lanes borrow a related sound when their own sample is missing or empty; other
            // lanes stay silent.
            const auto fallback = laneKind == LaneType::HatFX ? LaneType::HiHat : laneKind == LaneType::ClapGhost ? LaneType::Snare
                                                                             : laneKind == LaneType::GhostKick   ? LaneType::Kick
                                                                                                                 : -1;
            sample = fallback >= 0 ? bank.getSampleBuffer (fallback) : nullptr;
        }

        if (! usable (sample))
            return;

        // Done before the search below, so a freed voice can be reused. It comes after the sample
        // check, so an 808 that cannot sound does not cut one that is ringing.
        if (laneKind == LaneType::Sub808 && (params.mono || params.cutItself))
            for (auto& v : voices)
                if (v.active && v.laneKind == LaneType::Sub808)
                    v = Voice {};

        auto* voice = std::find_if (voices.begin(), voices.end(), [] (const Voice& v) { return ! v.active; });

        // With every voice busy the first in the array is replaced, whatever its age.
        if (voice == voices.end())
            voice = voices.begin();

        *voice = Voice {};
        voice->sample = sample;
        voice->laneKind = laneKind;
        voice->active = true;
        voice->startDelay = std::max (startOffset, 0);
        voice->gain = std::clamp (gain, 0.0f, 1.0f);
        voice->increment = std::max (params.pitchRatio, lowestPitchRatio);
        // Zero or less means no limit: the sample then plays to its end.
        voice->samplesLeft = params.lengthSamples;
    }

    // Produces one output frame per call and adds to perLane, so the caller has to clear the array
    // beforehand.
    void DrumVoicePool::renderSample (std::array<float, laneSlotCount>& perLane) noexcept
    {
        for (auto& v : voices)
        {
            if (! v.active || v.sample == nullptr)
                continue;

            // An offset of 3 gives three silent calls and sound on the fourth.
            if (v.startDelay > 0)
            {
                --v.startDelay;
                continue;
            }

            const auto length = v.sample->getNumSamples();

            if (v.position >= length)
            {
                v.active = false;
                continue;
            }

            auto frame = [&v] (int i)
            {
                const auto* s = v.sample;
                // Stereo is averaged to mono; channels past the second are not read.
                return s->getNumChannels() >= 2 ? (s->getSample (0, i) + s->getSample (1, i)) * 0.5f : s->getSample (0, i);
            };

            // Linear interpolation between neighbours: at position 2.25, with frames 2 and 3 at
            // 0.4 and 0.8, the value is 0.5 before gain. At the last frame both indices coincide,
            // so nothing is read past the end.
            const auto i = std::clamp ((int) v.position, 0, std::max (length - 1, 0));
            const auto j = std::clamp (i + 1, 0, std::max (length - 1, 0));
            const auto f = (float) (v.position - i);
            const auto a = frame (i);
            const auto value = (a + (frame (j) - a) * f) * v.gain;

            if (isBuiltInLaneType (v.laneKind))
                perLane[(size_t) v.laneKind] += value;

            v.position += v.increment;

            // Counts output frames, not sample frames, so pitch does not change the note's length.
            // The start delay is not counted either, as those calls leave the loop body earlier.
            if (v.samplesLeft > 0 && --v.samplesLeft == 0)
                v.active = false;
        }
    }
} // namespace dsg::standin
