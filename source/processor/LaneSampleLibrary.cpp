#include "processor/LaneSampleLibrary.h"

#include "model/LaneTypes.h"
#include "model/UnicodeText.h"
#include "platform/AppFolder.h"
#include "platform/FileNames.h"
#include "platform/FolderListing.h"

#include <algorithm>

namespace dsg
{
    namespace
    {
        // The name a sample is shown and stored by: its file name without the extension, split on the
        // bytes of the path (see platform::splitFileName), with what is no character as U+FFFD.
        juce::String sampleNameOf (const juce::File& file)
        {
            return withValidCodePoints (platform::splitFileName (file).stem);
        }

        // Ascending by name with every character upper-cased; equal keys fall back to the exact file
        // name so that the order does not depend on the directory listing.
        bool sampleNameLess (const LaneSampleEntry& a, const LaneSampleEntry& b)
        {
            auto pa = a.name.getCharPointer();
            auto pb = b.name.getCharPointer();

            for (;;)
            {
                const auto ca = juce::CharacterFunctions::toUpperCase (pa.getAndAdvance());
                const auto cb = juce::CharacterFunctions::toUpperCase (pb.getAndAdvance());

                if (ca != cb)
                    return ca < cb;

                if (ca == 0)
                    break;
            }

            return platform::nameBytesOf (a.file) < platform::nameBytesOf (b.file);
        }

        // The sample files a rescan lists in a folder, unsorted. Only names ending in .wav (in any
        // case); hidden files are listed too.
        juce::Array<juce::File> listedSampleFiles (const juce::File& folder)
        {
            if (! folder.isDirectory())
                return {};

            auto files = platform::listFolder (folder, platform::FolderEntries::files);
            files.removeIf ([] (const juce::File& f)
                            { return ! isListedSampleFile (f); });
            return files;
        }

        juce::File laneFolderToScan (const juce::File& root, int genre, int laneType)
        {
            const auto genreFolder = root.getChildFile (laneSampleGenreFolder (genre));
            const auto laneName = laneSampleFolderName (laneType);

            // A genre that lacks a lane folder of its own uses the one directly under the root; so does
            // a genre whose lane folder holds no sample (such as the empty one "Open lane sample
            // folder" creates), or it would hide the shared samples.
            if (genreFolder.isDirectory())
            {
                const auto own = genreFolder.getChildFile (laneName);
                return ! listedSampleFiles (own).isEmpty() ? own : root.getChildFile (laneName);
            }

            return root.getChildFile (laneName);
        }

        std::vector<LaneSampleEntry> listLaneFolder (const juce::File& folder)
        {
            std::vector<LaneSampleEntry> result;
            const auto files = listedSampleFiles (folder);
            result.reserve ((size_t) files.size());

            for (const auto& f : files)
                result.push_back ({ f, sampleNameOf (f) });

            std::sort (result.begin(), result.end(), sampleNameLess);
            return result;
        }
    } // namespace

    namespace
    {
        struct SlotRow
        {
            int laneType;
            const char* folderName;
        };

        // In slot order.
        constexpr SlotRow slotTable[laneSampleSlotCount] {
            { LaneType::HiHat, "HiHat" },
            { LaneType::HatFX, "HatFX" },
            { LaneType::OpenHat, "OpenHat" },
            { LaneType::Snare, "Snare" },
            { LaneType::ClapGhost, "ClapGhost" },
            { LaneType::Kick, "Kick" },
            { LaneType::GhostKick, "GhostKick" },
            { LaneType::Sub808, "Sub808" },
            { LaneType::Ride, "Ride" },
            { LaneType::Cymbal, "Cymbal" },
            { LaneType::Perc, "Perc" },
        };

        // Indexed by genre code.
        constexpr const char* genreFolders[] { "Dustgroove", "Rap", "Trap", "Drill" };
    } // namespace

    const std::array<int, laneSampleSlotCount>& laneTypesInSlotOrder()
    {
        static const auto order = []
        {
            std::array<int, laneSampleSlotCount> types {};
            for (size_t slot = 0; slot < types.size(); ++slot)
                types[slot] = slotTable[slot].laneType;
            return types;
        }();
        return order;
    }

    int laneSampleSlot (int laneType) noexcept
    {
        for (int slot = 0; slot < laneSampleSlotCount; ++slot)
            if (slotTable[slot].laneType == laneType)
                return slot;

        return 0;
    }

    juce::String laneSampleFolderName (int laneType)
    {
        for (const auto& row : slotTable)
            if (row.laneType == laneType)
                return row.folderName;

        return "Misc";
    }

    juce::String laneSampleGenreFolder (int genre)
    {
        return genreFolders[genre >= 1 && genre <= 3 ? genre : 0];
    }

    bool isListedSampleFile (const juce::File& file)
    {
        return platform::splitFileName (file).extension.equalsIgnoreCase (".wav");
    }

    std::vector<juce::File> laneSampleRootCandidates()
    {
        const juce::String samples { platform::samplesFolderName };

        // currentExecutableFile is the plug-in's own module when running inside a host.
        const auto moduleFolder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();

        // Without a Documents folder there is no third candidate (never a path relative to anything).
        const auto appFolder = platform::getAppFolder();

        return { juce::File::getCurrentWorkingDirectory().getChildFile (samples),
                 moduleFolder.getFullPathName().isEmpty() ? juce::File() : moduleFolder.getChildFile (samples),
                 appFolder == juce::File() ? juce::File() : appFolder.getChildFile (samples) };
    }

    juce::File resolveLaneSampleRoot (const std::vector<juce::File>& candidates)
    {
        for (const auto& candidate : candidates)
            if (candidate.getFullPathName().isNotEmpty() && candidate.isDirectory())
                return candidate;

        // Never the working directory: inside a host that is an install or system folder, and an
        // import would create folders there.
        return candidates.empty() ? juce::File() : candidates.back();
    }

    juce::File resolveLaneSampleRoot()
    {
        return resolveLaneSampleRoot (laneSampleRootCandidates());
    }

    void LaneSampleLibrary::rescan()
    {
        for (auto& list : entries)
            list.clear();

        root = explicitRoot.has_value() ? *explicitRoot : resolveLaneSampleRoot();

        // No application folder: nothing to list (an empty path would name the filesystem's root).
        if (root.getFullPathName().isEmpty())
            return;

        const auto& order = laneTypesInSlotOrder();
        for (size_t slot = 0; slot < order.size(); ++slot)
            entries[slot] = listLaneFolder (laneFolderToScan (root, genre, order[slot]));
    }

    juce::File LaneSampleLibrary::listedLaneFolder (int laneType) const
    {
        if (root.getFullPathName().isEmpty())
            return {};

        return laneFolderToScan (root, genre, laneType);
    }

    juce::File LaneSampleLibrary::laneFolderForImport (int laneType, int genreCode) const
    {
        auto base = root;
        if (base.getFullPathName().isEmpty())
            base = explicitRoot.has_value() ? *explicitRoot : resolveLaneSampleRoot();

        if (base.getFullPathName().isEmpty())
            return {};

        return base.getChildFile (laneSampleGenreFolder (genreCode)).getChildFile (laneSampleFolderName (laneType));
    }
} // namespace dsg
