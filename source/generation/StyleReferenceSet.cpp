/*
 * Finds the saved references of one genre and substyle on disk, ranks them and builds a profile
 * from the ones kept. The loader walks from library root to genre folder to substyle folder, reads
 * each candidate's metadata through the cache and drops those that name another style. The
 * survivors are ranked and cut, the best one starts the profile and the whole selection is then
 * applied to it. One report is filled along the way and handed out on success and failure alike.
 */
#include "generation/StyleReferenceSet.h"

#include "generation/ReferenceMetadataCache.h"
#include "generation/ReferenceProfileBuilder.h"
#include "library/ReferenceLibrary.h"
#include "library/StyleReferenceLookups.h"
#include "platform/FolderListing.h"

#include <algorithm>

namespace dsg
{
    namespace
    {
        constexpr const char* metadataFileName = "metadata.json";

        // An empty parent gives an empty folder back, so a missing root passes through both nested
        // calls and is caught by the single path check in the loader.
        juce::File childFolder (const juce::File& parent, const juce::String& name)
        {
            return parent.getFullPathName().isEmpty() ? juce::File() : parent.getChildFile (sanitiseReferenceFolderWord (name));
        }

        // Reference folders of a substyle folder, in path order so that every run reports the same last
        // failure.
        juce::Array<juce::File> candidateFolders (const juce::File& substyleFolder)
        {
            juce::Array<juce::File> candidates;

            // A folder without metadata.json is no candidate at all: it raises neither the
            // candidate count nor the failure count.
            for (const auto& folder : platform::listFolder (substyleFolder, platform::FolderEntries::folders))
                if (folder.getChildFile (metadataFileName).existsAsFile())
                    candidates.add (folder);

            std::sort (candidates.begin(), candidates.end(), [] (const juce::File& a, const juce::File& b)
                       { return a.getFullPathName().compare (b.getFullPathName()) < 0; });
            return candidates;
        }

        // Both outputs are optional. Returning the empty result from here lets each failing path
        // hand out its text and report in one statement.
        std::optional<StyleLabProfile> noProfile (const juce::String& text, const ReferenceSelectionReport& built, juce::String* message, ReferenceSelectionReport* report)
        {
            if (message != nullptr)
                *message = text;

            if (report != nullptr)
                *report = built;

            return std::nullopt;
        }
    } // namespace

    std::optional<StyleLabProfile> loadStyleLabReferenceSet (const juce::String& genreName,
                                                             const juce::String& substyleName,
                                                             const juce::File& libraryRoot,
                                                             juce::String* message,
                                                             ReferenceSelectionReport* report)
    {
        // Every reference is looked at once in this selection, however many inputs are built from it.
        const ReferenceReadScope readOnce;
        const auto genre = genreIndexFromName (genreName);
        const auto genreFolder = childFolder (libraryRoot, genreName);
        const auto substyleFolder = childFolder (genreFolder, substyleName);
        ReferenceSelectionReport built;

        if (substyleFolder.getFullPathName().isEmpty() || ! substyleFolder.isDirectory())
        {
            const auto text = "No Style Lab reference directory for " + genreName + " / " + substyleName + ".";
            // The substyle folder is absent here, so one folder inside the genre folder already
            // proves that another style exists. With none, the zero counts lead to code 1 and this
            // text.
            built.hatStatus = built.kickStatus = referenceSelectionMessage (countStyleFolders (genreFolder) >= 1, 0, 0, text);
            built.message = text;
            return noProfile (text, built, message, report);
        }

        std::vector<StyleLabReferenceRecord> matched;
        juce::String lastError;

        for (const auto& folder : candidateFolders (substyleFolder))
        {
            // Counted before parsing, so failedCount can't exceed candidateCount;
            // referenceSelectionMessage compares the two.
            ++built.candidateCount;
            const auto entry = readCachedReferenceMetadata (folder.getChildFile (metadataFileName));

            if (! entry->record.has_value())
            {
                ++built.failedCount;
                // Later failures overwrite earlier ones, so the text kept is that of the last
                // failing folder in path order.
                lastError = "Failed to parse Style Lab metadata at " + folder.getFullPathName() + ": " + entry->error;
                continue;
            }

            const auto& record = *entry->record;

            // The folder was found by a sanitised name, so the names inside the metadata decide. A
            // mismatch is neither a match nor a failure.
            if (record.genre.equalsIgnoreCase (genreName) && record.substyle.equalsIgnoreCase (substyleName))
                matched.push_back (record);
        }

        built.matchedCount = (int) matched.size();

        if (matched.empty())
        {
            const auto text = lastError.isNotEmpty() ? lastError : juce::String ("No valid Style Lab reference metadata found.");
            // With 3 candidates, 1 unreadable and 2 of another style, 1 < 3 gives code 1 with the
            // parse error as text; with all 3 unreadable it gives code 6.
            built.hatStatus = built.kickStatus = referenceSelectionMessage (false, built.candidateCount, built.failedCount, text);
            built.message = text;
            return noProfile (text, built, message, report);
        }

        // The match count had to be taken before this move. The selection holds at least one
        // record, because matched wasn't empty and the cut keeps one or more, so front() below is
        // valid.
        const auto selected = rankStyleLabReferences (std::move (matched));
        built.selectedCount = (int) selected.size();
        built.hatStatus = checkReferenceInput (selected, 0);
        built.kickStatus = checkReferenceInput (selected, 1);

        auto profile = buildSingleReferenceProfile (genre, selected.front());
        buildRankedReferenceProfile (profile, genre, selected);
        // This is the number of matches before the top-N cut: 4 matches cut to 2 still store 4
        // here, while selectedCount is 2.
        profile.features.set ("stylelab.reference_candidate_count", built.matchedCount);
        profile.selectionReport = built;

        if (message != nullptr)
            message->clear();

        if (report != nullptr)
            *report = built;

        return profile;
    }

    std::vector<StyleLabReferenceRecord> rankStyleLabReferences (std::vector<StyleLabReferenceRecord> records)
    {
        // The sort time may need a file lookup, so it is taken once per record and stored; the
        // comparator then sees fixed values throughout the sort.
        struct Ranked
        {
            juce::int64 time;
            StyleLabReferenceRecord record;
        };

        std::vector<Ranked> ranked;
        ranked.reserve (records.size());

        for (auto& record : records)
        {
            // Must be read before the record is moved into the list on the next line.
            const auto time = referenceSortTime (record);
            ranked.push_back ({ time, std::move (record) });
        }

        // Each key counts only when all earlier ones tie: priority 5 with 10 tagged notes beats
        // priority 3 with 40. The path comes last because std::sort doesn't keep equal elements in
        // order.
        std::sort (ranked.begin(), ranked.end(), [] (const Ranked& a, const Ranked& b)
                   {
                       const auto& x = a.record;
                       const auto& y = b.record;

                       if (x.referencePriority != y.referencePriority)
                           return x.referencePriority > y.referencePriority;

                       if (x.taggedNotes != y.taggedNotes)
                           return x.taggedNotes > y.taggedNotes;

                       if (x.totalNotes != y.totalNotes)
                           return x.totalNotes > y.totalNotes;

                       if (a.time != b.time)
                           return a.time > b.time;

                       return x.folder.getFullPathName().compare (y.folder.getFullPathName()) < 0; });

        const auto n = styleLabTopN();
        // Zero, a negative number or one not below the size keeps everything: of 5 records, 3
        // keeps 3 and 8 keeps 5.
        const auto keep = n > 0 && (size_t) n < ranked.size() ? (size_t) n : ranked.size();

        std::vector<StyleLabReferenceRecord> result;
        result.reserve (keep);

        for (size_t i = 0; i < keep; ++i)
            result.push_back (std::move (ranked[i].record));

        return result;
    }

    juce::int64 referenceSortTime (const StyleLabReferenceRecord& record)
    {
        if (record.exportedAt.isNotEmpty())
        {
            // An unreadable date parses to time zero, so only a positive result is accepted and
            // the file times below take over otherwise.
            const auto exported = juce::Time::fromISO8601 (record.exportedAt).toMilliseconds();

            if (exported > 0)
                return exported;
        }

        const auto& metadata = record.metadataJsonPath;
        const auto& timed = metadata.getFullPathName().isNotEmpty() && metadata.existsAsFile() ? metadata : record.folder;

        // Without any path the record gets the earliest ordinary time, so it loses a time
        // tie-break against dated records.
        if (timed.getFullPathName().isEmpty())
            return 0;

        return timed.getLastModificationTime().toMilliseconds();
    }

    int countStyleFolders (const juce::File& folder)
    {
        if (folder.getFullPathName().isEmpty() || ! folder.isDirectory())
            return 0;

        return platform::listFolder (folder, platform::FolderEntries::folders).size();
    }

    ReferenceInputStatus referenceSelectionMessage (bool otherFoldersExist, int candidateCount, int failedCount, const juce::String& message)
    {
        ReferenceInputStatus status;

        // Tested first, so it overrides both the counts and the caller's message.
        if (otherFoldersExist)
        {
            status.code = 2;
            status.message = "Current genre/substyle has no Style Lab reference folder, but other style folders exist in this genre.";
        }
        else if (candidateCount <= 0 || failedCount < candidateCount)
        {
            // Reached when there were no candidates, or when at least one was readable but none
            // was usable.
            status.code = 1;
            status.message = message;
        }
        else
        {
            status.code = 6;
            status.message = juce::String (failedCount) + "/" + juce::String (candidateCount) + " candidate metadata files failed to parse.";
        }

        return status;
    }
} // namespace dsg
