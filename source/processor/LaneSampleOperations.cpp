#include "processor/LaneSampleOperations.h"

#include "generation/RapSubstyleProfiles.h"
#include "platform/AtomicFileWrite.h"
#include "platform/FileNames.h"
#include "platform/Trash.h"

namespace dsg
{
    namespace
    {
        const juce::String emptySampleName { "(empty)" };
        constexpr int rapGenre = 1;
        constexpr int dirtySouthClassicId = 2;


        void setError (juce::String* error, const juce::String& text)
        {
            if (error != nullptr)
                *error = text;
        }

        // A regular file below the folder, reached without any symbolic link below the folder: deleting
        // it can touch nothing outside the folder.
        bool isPlainFileInside (const juce::File& file, const juce::File& folder)
        {
            if (folder.getFullPathName().isEmpty() || ! file.isAChildOf (folder) || ! file.existsAsFile())
                return false;

            for (auto f = file; f != folder; f = f.getParentDirectory())
                if (f.isSymbolicLink())
                    return false;

            return true;
        }

        // Copies the file into the folder as "<stem><extension>", or "<stem>2<extension>", ... when the
        // name is held by anything (a file, a folder, a link that leads nowhere); a stem too long for the
        // number is shortened to fit the file system's limit. The copy is written
        // whole under a hidden name first and takes its name only then, in one step that never
        // replaces a file: a full disk or a failed read leaves nothing, and two imports of one name at
        // once keep both files.
        bool copyUnderFreeName (const juce::File& source, const juce::File& folder, const juce::String& stem, const juce::String& extension)
        {
            constexpr int maxNameAttempts = 10000;

            const auto maxNameBytes = platform::maxFileNameBytes (folder);
            const auto nameFor = [&] (int attempt)
            {
                const auto target = folder.getChildFile (platform::numberedFileName (stem, extension, attempt, false, maxNameBytes));
                return target.getParentDirectory() == folder ? target : juce::File();
            };

            return platform::copyFileToFreeName (source, maxNameAttempts, nameFor) != juce::File();
        }
    } // namespace

    void takeSlotSelection (LaneTrack& track, const LaneSampleBank& bank)
    {
        track.selectedSampleIndex = bank.getSelectedIndex (track.type);
        track.selectedSampleName = bank.hasSamples (track.type) ? bank.getSlot (track.type).selectedName : emptySampleName;
    }

    void takeBankSelections (PatternProject& project, const LaneSampleBank& bank)
    {
        for (auto& track : project.tracks)
            takeSlotSelection (track, bank);
    }

    bool anyTrackHasLaneSamples (const PatternProject& project, const LaneSampleBank& bank)
    {
        for (const auto& track : project.tracks)
            if (bank.hasSamples (track.type))
                return true;

        return false;
    }

    std::vector<juce::String> dirtySouthSampleKeywords (const GenerationSettings& settings)
    {
        if (settings.genre == rapGenre && rapSubstyleProfile (settings.rapSubstyle).id == dirtySouthClassicId)
            return { "Dirty_South", "Dirty South", "DirtySouth" };

        return {};
    }

    void rotateLaneSamples (const PatternProject& previous, PatternProject& live, LaneSampleBank& bank)
    {
        const auto keywords = dirtySouthSampleKeywords (live.settings);

        std::array<bool, laneTypeCount> seen {}, locked {}, rotate {}, advanced {};
        std::array<int, laneTypeCount> rememberedIndex {};

        for (const auto& track : live.tracks)
        {
            if (! isBuiltInLaneType (track.type))
                continue;

            const auto t = (size_t) track.type;
            const auto* before = previous.firstTrackOfType (track.type);

            if (track.locked || (before != nullptr && before->locked))
                locked[t] = true;
            else if (bank.hasSamples (track.type))
                rotate[t] = true;
            else
                continue;

            if (! seen[t])
            {
                rememberedIndex[t] = before != nullptr ? before->selectedSampleIndex : track.selectedSampleIndex;
                seen[t] = true;
            }
        }

        for (int type = 0; type < laneTypeCount; ++type)
        {
            const auto t = (size_t) type;
            if (! rotate[t] || locked[t])
                continue;

            bank.select (type, rememberedIndex[t]);
            advanced[t] = keywords.empty() ? bank.selectNext (type) : bank.selectNextMatching (type, keywords);
        }

        for (auto& track : live.tracks)
        {
            if (! isBuiltInLaneType (track.type))
                continue;

            const auto t = (size_t) track.type;
            if (! locked[t])
            {
                if (advanced[t])
                    takeSlotSelection (track, bank);
            }
            else if (bank.select (track.type, rememberedIndex[t]))
            {
                takeSlotSelection (track, bank);
            }
            else if (const auto* before = previous.firstTrackOfType (track.type))
            {
                track.selectedSampleIndex = before->selectedSampleIndex;
                track.selectedSampleName = before->selectedSampleName;
            }
        }
    }

    //==============================================================================
    LaneSampleOperations::LaneSampleOperations (LaneSampleLibrary& libraryToUse, LaneSampleBank& bankToUse, PatternProject& projectToUse, std::mutex& projectLock)
        : library (libraryToUse)
        , bank (bankToUse)
        , project (projectToUse)
        , lock (projectLock)
    {
    }

    int LaneSampleOperations::readGenre()
    {
        const std::lock_guard<std::mutex> guard (lock);
        return project.settings.genre;
    }

    std::optional<int> LaneSampleOperations::laneTypeOf (const juce::String& laneId)
    {
        const std::lock_guard<std::mutex> guard (lock);
        return project.getRuntimeTrackType (laneId);
    }

    LaneSampleRescan LaneSampleOperations::prepareRescan (int genre)
    {
        LaneSampleRescan rescan;
        rescan.library.explicitRoot = library.explicitRoot;
        rescan.library.genre = genre;
        rescan.library.rescan();
        rescan.slots = bank.decode (rescan.library);
        return rescan;
    }

    void LaneSampleOperations::installRescan (LaneSampleRescan& rescan)
    {
        std::swap (library, rescan.library);
        bank.install (rescan.slots);
        rescan.released = bank.takeReleasableBuffers();

        for (auto& track : project.tracks)
        {
            bank.select (track.type, track.selectedSampleIndex);
            takeSlotSelection (track, bank);
        }
    }

    void LaneSampleOperations::rescanLaneSamples()
    {
        auto rescan = prepareRescan (readGenre());

        const std::lock_guard<std::mutex> guard (lock);
        installRescan (rescan);
    }

    void LaneSampleOperations::rescanThenSelectFirstTrack (int laneType)
    {
        auto rescan = prepareRescan (readGenre());

        const std::lock_guard<std::mutex> guard (lock);
        installRescan (rescan);

        if (auto* track = project.firstTrackOfType (laneType))
            takeSlotSelection (*track, bank);
    }

    bool LaneSampleOperations::importLaneSample (int laneType, const juce::File& sampleFile, juce::String* error)
    {
        if (sampleFile.getFullPathName().isEmpty() || ! sampleFile.existsAsFile())
        {
            setError (error, "Sample file not found.");
            return false;
        }

        // Only WAV files are ever listed; copying anything else would report a success that never shows.
        if (! isListedSampleFile (sampleFile))
        {
            setError (error, "Only .wav samples can be imported.");
            return false;
        }

        // Another instance may create the same folder at the same moment; that counts as created.
        const auto folder = library.laneFolderForImport (laneType, readGenre());
        if (! platform::createFolderTolerantly (folder))
        {
            setError (error, "Failed to create lane sample directory.");
            return false;
        }

        // The copy keeps the source's name, made legal, directly inside the lane folder. Split and
        // cleaned on its bytes: a name that is not UTF-8 keeps them, and its ".wav".
        const auto name = platform::splitFileName (sampleFile);
        auto stem = platform::legalFileName (name.stem);
        if (stem.isEmpty() || stem == "." || stem == "..")
            stem = "sample";

        if (! copyUnderFreeName (sampleFile, folder, stem, name.extension))
        {
            setError (error, "Failed to copy sample into lane directory.");
            return false;
        }

        rescanThenSelectFirstTrack (laneType);
        return true;
    }

    bool LaneSampleOperations::deleteSelectedLaneSample (int laneType, juce::String* error)
    {
        juce::File file, laneFolder;
        {
            const std::lock_guard<std::mutex> guard (lock);
            const auto index = bank.getSelectedIndex (laneType);
            const auto& entries = library.entries[(size_t) laneSampleSlot (laneType)];

            if (index < 0 || index >= (int) entries.size())
            {
                setError (error, "No selected sample to delete.");
                return false;
            }

            file = entries[(size_t) index].file;
            laneFolder = library.listedLaneFolder (laneType);
        }

        // Only a plain file that sits in this lane's own folder; it goes to the trash where the system
        // has one, so a slip can be undone. A trash that cannot take it whole fails the delete and the
        // sample stays.
        const auto deletable = isPlainFileInside (file, library.root) && file.getParentDirectory() == laneFolder;
        const auto trashed = deletable ? platform::moveFileToTrash (file) : platform::TrashResult::failed;

        if (! (trashed == platform::TrashResult::moved || (trashed == platform::TrashResult::noTrash && file.deleteFile())))
        {
            setError (error, "Failed to delete selected sample.");
            return false;
        }

        rescanThenSelectFirstTrack (laneType);
        return true;
    }

    juce::File LaneSampleOperations::getLaneSampleDirectory (int laneType)
    {
        return library.laneFolderForImport (laneType, readGenre());
    }

    bool LaneSampleOperations::stepSelection (int laneType, bool forward)
    {
        bool empty = false;
        {
            const std::lock_guard<std::mutex> guard (lock);
            empty = ! bank.hasSamples (laneType);
        }

        if (empty)
            rescanLaneSamples();

        const std::lock_guard<std::mutex> guard (lock);
        auto result = false;
        if (bank.hasSamples (laneType))
            result = forward ? bank.selectNext (laneType) : bank.selectPrevious (laneType);

        if (auto* track = project.firstTrackOfType (laneType))
            takeSlotSelection (*track, bank);

        return result;
    }

    bool LaneSampleOperations::selectPreviousLaneSample (int laneType)
    {
        return stepSelection (laneType, false);
    }

    bool LaneSampleOperations::selectNextLaneSample (int laneType)
    {
        return stepSelection (laneType, true);
    }

    void LaneSampleOperations::releaseUnusedBuffers()
    {
        std::vector<SampleBufferRef> released;
        {
            const std::lock_guard<std::mutex> guard (lock);
            released = bank.takeReleasableBuffers();
        }
        // `released` frees its buffers here, outside the lock.
    }

    //==============================================================================
    // Lane-id forms: the id is resolved under the lock, which is released before the work.

    bool LaneSampleOperations::importLaneSample (const juce::String& laneId, const juce::File& sampleFile, juce::String* error)
    {
        if (const auto type = laneTypeOf (laneId))
            return importLaneSample (*type, sampleFile, error);

        setError (error, "Lane does not have a backing track.");
        return false;
    }

    bool LaneSampleOperations::deleteSelectedLaneSample (const juce::String& laneId, juce::String* error)
    {
        if (const auto type = laneTypeOf (laneId))
            return deleteSelectedLaneSample (*type, error);

        setError (error, "Lane does not have a backing track.");
        return false;
    }

    juce::File LaneSampleOperations::getLaneSampleDirectory (const juce::String& laneId)
    {
        if (const auto type = laneTypeOf (laneId))
            return getLaneSampleDirectory (*type);

        return {};
    }

    bool LaneSampleOperations::selectPreviousLaneSample (const juce::String& laneId)
    {
        const auto type = laneTypeOf (laneId);
        return type.has_value() && selectPreviousLaneSample (*type);
    }

    bool LaneSampleOperations::selectNextLaneSample (const juce::String& laneId)
    {
        const auto type = laneTypeOf (laneId);
        return type.has_value() && selectNextLaneSample (*type);
    }
} // namespace dsg
