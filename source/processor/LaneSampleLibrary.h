#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <optional>
#include <vector>

namespace dsg
{
    // The lane sample slots: HiHat, HatFX, OpenHat, Snare, ClapGhost, Kick, GhostKick, Sub808, Ride,
    // Cymbal, Perc. Library and bank lists are indexed by slot, not by lane type.
    constexpr int laneSampleSlotCount = 11;

    // Slot of a lane type; any code outside 0..10 shares slot 0 with HiHat.
    int laneSampleSlot (int laneType) noexcept;

    // Lane folder name of a lane type ("HiHat", "Sub808", ...); "Misc" for any other code.
    juce::String laneSampleFolderName (int laneType);

    // Genre folder name: 1 "Rap", 2 "Trap", 3 "Drill", anything else "Dustgroove".
    juce::String laneSampleGenreFolder (int genre);

    // The lane types in slot order.
    const std::array<int, laneSampleSlotCount>& laneTypesInSlotOrder();

    // One listed sample file.
    struct LaneSampleEntry
    {
        juce::File file;
        juce::String name; // file name without extension, as shown and stored (what is no character as U+FFFD)
    };

    // The candidate roots in order of preference: "Samples" in the working directory, beside the
    // plug-in's module file and in the application folder. A candidate that cannot be built (no
    // application folder) is an empty File.
    std::vector<juce::File> laneSampleRootCandidates();

    // The first candidate that is an existing folder, else the last one (the application folder's,
    // which an import creates; empty without a Documents folder).
    juce::File resolveLaneSampleRoot (const std::vector<juce::File>& candidates);
    juce::File resolveLaneSampleRoot();

    // True for a file whose name the library lists: extension ".wav" in any case (read from the name's
    // bytes, see platform::splitFileName).
    bool isListedSampleFile (const juce::File& file);

    // The listed sample files of one genre. [message thread]
    struct LaneSampleLibrary
    {
        juce::File root; // root of the last rescan
        int genre = 0; // genre of the last rescan; set by the caller before rescanning
        std::array<std::vector<LaneSampleEntry>, laneSampleSlotCount> entries; // sorted, per slot
        std::optional<juce::File> explicitRoot; // used instead of resolveLaneSampleRoot when set

        // Lists every slot again for `genre` under the resolved (or explicit) root.
        void rescan();

        // The folder the last rescan listed the lane's samples from. Empty when there is no root.
        juce::File listedLaneFolder (int laneType) const;

        // The lane's folder under the genre folder of `genreCode` in `root`, whether or not it
        // exists; imports go there. Empty when there is no root.
        juce::File laneFolderForImport (int laneType, int genreCode) const;
    };
} // namespace dsg
