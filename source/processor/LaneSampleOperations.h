#pragma once

#include "model/PatternProject.h"
#include "processor/LaneSampleBank.h"

#include <mutex>

namespace dsg
{
    // The listing and decoded samples of one rescan, made without the project lock.
    struct LaneSampleRescan
    {
        LaneSampleLibrary library;
        LaneSampleSlots slots;
        std::vector<SampleBufferRef> released; // retired buffers that no voice holds any more
    };

    // The track takes the slot's selection: its index, and its name or "(empty)".
    void takeSlotSelection (LaneTrack& track, const LaneSampleBank& bank);

    // Every track takes its slot's selection. The engines' style step may reset the tracks' sample
    // choice, but the bank's selection is what plays and what a rescan restores.
    void takeBankSelections (PatternProject& project, const LaneSampleBank& bank);

    // True when some track's slot lists at least one sample.
    bool anyTrackHasLaneSamples (const PatternProject& project, const LaneSampleBank& bank);

    // The keywords that the sample rotation prefers: the three spellings of "Dirty South" under the
    // Rap substyle DirtySouthClassic, none otherwise.
    std::vector<juce::String> dirtySouthSampleKeywords (const GenerationSettings& settings);

    // Moves every unlocked lane type that has samples on to its next sample (the keyword preference
    // included); locked lanes keep theirs. `previous` is the project before the generation. Lists and
    // decodes nothing: the caller rescans beforehand when anyTrackHasLaneSamples is false.
    // [project lock held by the caller]
    void rotateLaneSamples (const PatternProject& previous, PatternProject& live, LaneSampleBank& bank);

    // The operations of the lane menus and the full rescan. Each one takes the project lock itself,
    // only around reading or changing the project and the bank: files are listed, copied, deleted and
    // decoded while the lock is free. The library is touched only here, on the message thread.
    class LaneSampleOperations
    {
    public:
        LaneSampleOperations (LaneSampleLibrary& library, LaneSampleBank& bank, PatternProject& project, std::mutex& projectLock);

        // Lists and decodes the samples of `genre` without the lock. [message thread]
        LaneSampleRescan prepareRescan (int genre);

        // Swaps a prepared rescan in and lets every track select its stored index again; `rescan`
        // receives the old content, to be destroyed after unlocking. [project lock held by the caller]
        void installRescan (LaneSampleRescan& rescan);

        // The full rescan for the project's current genre (prepare, then install under the lock).
        void rescanLaneSamples();

        bool importLaneSample (int laneType, const juce::File& sampleFile, juce::String* error);
        bool importLaneSample (const juce::String& laneId, const juce::File& sampleFile, juce::String* error);

        bool deleteSelectedLaneSample (int laneType, juce::String* error);
        bool deleteSelectedLaneSample (const juce::String& laneId, juce::String* error);

        juce::File getLaneSampleDirectory (int laneType);
        juce::File getLaneSampleDirectory (const juce::String& laneId);

        bool selectPreviousLaneSample (int laneType);
        bool selectPreviousLaneSample (const juce::String& laneId);
        bool selectNextLaneSample (int laneType);
        bool selectNextLaneSample (const juce::String& laneId);

        // Drops retired sample buffers that no voice plays any more (call from a message-thread timer).
        void releaseUnusedBuffers();

    private:
        int readGenre();
        std::optional<int> laneTypeOf (const juce::String& laneId);
        void rescanThenSelectFirstTrack (int laneType);
        bool stepSelection (int laneType, bool forward);

        LaneSampleLibrary& library; // [message thread]
        LaneSampleBank& bank; // [project lock]
        PatternProject& project; // [project lock]
        std::mutex& lock;
    };
} // namespace dsg
