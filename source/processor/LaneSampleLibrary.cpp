#include "processor/LaneSampleLibrary.h"

#include "model/LaneTypes.h"
#include "platform/AppFolder.h"

#include <algorithm>

namespace dsg
{
    namespace
    {
        // Ascending by name with every character upper-cased; equal keys fall back to the exact file
        // name so that the order does not depend on the directory listing.
        bool sampleNameLess (const juce::File& a, const juce::File& b)
        {
            auto pa = a.getFileNameWithoutExtension().getCharPointer();
            auto pb = b.getFileNameWithoutExtension().getCharPointer();

            for (;;)
            {
                const auto ca = juce::CharacterFunctions::toUpperCase (pa.getAndAdvance());
                const auto cb = juce::CharacterFunctions::toUpperCase (pb.getAndAdvance());

                if (ca != cb)
                    return ca < cb;

                if (ca == 0)
                    break;
            }

            return a.getFileName() < b.getFileName();
        }

        juce::File laneFolderToScan (const juce::File& root, int genre, int laneType)
        {
            const auto genreFolder = root.getChildFile (laneSampleGenreFolder (genre));
            const auto laneName = laneSampleFolderName (laneType);

            // A genre that lacks a lane folder of its own uses the one directly under the root.
            if (genreFolder.isDirectory())
            {
                const auto own = genreFolder.getChildFile (laneName);
                return own.isDirectory() ? own : root.getChildFile (laneName);
            }

            return root.getChildFile (laneName);
        }

        std::vector<LaneSampleEntry> listLaneFolder (const juce::File& folder)
        {
            std::vector<LaneSampleEntry> result;
            if (! folder.isDirectory())
                return result;

            // Hidden files are listed too; the extension is matched in any case on every platform.
            auto files = folder.findChildFiles (juce::File::findFiles, false, "*");
            files.removeIf ([] (const juce::File& f)
                            { return ! isListedSampleFileName (f.getFileName()); });
            std::sort (files.begin(), files.end(), sampleNameLess);

            result.reserve ((size_t) files.size());
            for (const auto& f : files)
                result.push_back ({ f, f.getFileNameWithoutExtension() });

            return result;
        }
    } // namespace

    const std::array<int, laneSampleSlotCount>& laneTypesInSlotOrder()
    {
        static const std::array<int, laneSampleSlotCount> order {
            LaneType::HiHat, LaneType::HatFX, LaneType::OpenHat, LaneType::Snare, LaneType::ClapGhost, LaneType::Kick, LaneType::GhostKick, LaneType::Sub808, LaneType::Ride, LaneType::Cymbal, LaneType::Perc
        };
        return order;
    }

    int laneSampleSlot (int laneType) noexcept
    {
        const auto& order = laneTypesInSlotOrder();
        for (int slot = 0; slot < laneSampleSlotCount; ++slot)
            if (order[(size_t) slot] == laneType)
                return slot;

        return 0;
    }

    juce::String laneSampleFolderName (int laneType)
    {
        switch (laneType)
        {
            case LaneType::HiHat:
                return "HiHat";
            case LaneType::HatFX:
                return "HatFX";
            case LaneType::OpenHat:
                return "OpenHat";
            case LaneType::Snare:
                return "Snare";
            case LaneType::ClapGhost:
                return "ClapGhost";
            case LaneType::Kick:
                return "Kick";
            case LaneType::GhostKick:
                return "GhostKick";
            case LaneType::Sub808:
                return "Sub808";
            case LaneType::Ride:
                return "Ride";
            case LaneType::Cymbal:
                return "Cymbal";
            case LaneType::Perc:
                return "Perc";
            default:
                return "Misc";
        }
    }

    juce::String laneSampleGenreFolder (int genre)
    {
        switch (genre)
        {
            case 1:
                return "Rap";
            case 2:
                return "Trap";
            case 3:
                return "Drill";
            default:
                return "Dustgroove";
        }
    }

    bool isListedSampleFileName (const juce::String& fileName)
    {
        return fileName.endsWithIgnoreCase (".wav");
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

        return candidates.empty() ? juce::File() : candidates.front();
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

        const auto& order = laneTypesInSlotOrder();
        for (size_t slot = 0; slot < order.size(); ++slot)
            entries[slot] = listLaneFolder (laneFolderToScan (root, genre, order[slot]));
    }

    juce::File LaneSampleLibrary::laneFolderForImport (int laneType, int genreCode) const
    {
        auto base = root;
        if (base.getFullPathName().isEmpty())
            base = explicitRoot.has_value() ? *explicitRoot : resolveLaneSampleRoot();

        return base.getChildFile (laneSampleGenreFolder (genreCode)).getChildFile (laneSampleFolderName (laneType));
    }
} // namespace dsg
