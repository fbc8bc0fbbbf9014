#pragma once

#include "generation/StyleProfile.h"
#include "library/ReferenceMetadataReader.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// Finding, reading and ranking the Style Lab references saved for a genre and substyle.
namespace dsg
{
    // A style profile built from the references below root/<genre word>/<substyle word> whose metadata
    // names that genre and substyle (ignoring case), best-ranked first and cut to the configured top N;
    // nothing when none is usable, and `message` says why. The report is filled in every case. Reads
    // the file system only; unreadable references are counted and skipped.
    std::optional<StyleLabProfile> loadStyleLabReferenceSet (const juce::String& genreName,
                                                             const juce::String& substyleName,
                                                             const juce::File& libraryRoot,
                                                             juce::String* message,
                                                             ReferenceSelectionReport* report);

    // Best first: higher priority, more tagged notes, more notes, later time, then the smaller folder
    // path; cut to the top N of Vork_STYLELAB_TOP_N when that is set and smaller.
    std::vector<StyleLabReferenceRecord> rankStyleLabReferences (std::vector<StyleLabReferenceRecord> records);

    // The record's export time in milliseconds since 1970, or the modification time of its
    // metadata.json (of its folder when that file is missing) when the export time is unreadable.
    juce::int64 referenceSortTime (const StyleLabReferenceRecord& record);

    // The number of folders directly inside a folder; 0 when it is not a folder.
    int countStyleFolders (const juce::File& folder);

    // The status of a selection that built no profile.
    ReferenceInputStatus referenceSelectionMessage (bool otherFoldersExist, int candidateCount, int failedCount, const juce::String& message);
} // namespace dsg
