#pragma once

#include "library/ReferenceMetadataReader.h"

#include <vector>

// What the reference browser shows, as free functions of the scanned records: which references pass
// its filters and in what order, its status lines, and the summary and lane report of one reference.
namespace dsg
{
    // The browser's filter and sort controls. Empty mood or density texts, and "All", pass everything.
    struct ReferenceBrowserFilter
    {
        juce::String tag; // as typed: trimmed and lower-cased before use
        juce::String mood;
        juce::String density;
        bool byPriority = false; // "Priority"; otherwise "Newest", the scan order
    };

    // True when the filter is empty or one of the record's tags, lower-cased, contains it. The filter
    // must already be trimmed and lower-cased.
    bool referenceMatchesTagFilter (const StyleLabReferenceRecord& record, const juce::String& normalisedTag);

    // Higher priority first; equal priorities by folder name, the greater name first.
    bool referencePriorityOrder (const StyleLabReferenceRecord& a, const StyleLabReferenceRecord& b);

    // The indices into records of the references that pass the filter, in display order.
    std::vector<int> filterAndSortReferences (const std::vector<StyleLabReferenceRecord>& records, const ReferenceBrowserFilter& filter);

    // The distinct non-empty values of one text field of the records, sorted case-sensitively.
    juce::StringArray collectReferenceChoices (const std::vector<StyleLabReferenceRecord>& records, juce::String StyleLabReferenceRecord::*field);

    // The status after a scan: the warning count when there are warnings, else the record count.
    juce::String buildReferenceLoadStatus (int recordCount, int warningCount);

    // The status after filtering: how many of how many references are shown.
    juce::String buildReferenceFilterStatus (int recordCount, int shownCount);

    // Tags joined with ", ", or "-" when there are none.
    juce::String formatTagList (const juce::StringArray& tags);

    // The summary label's text of one reference (up to twelve lines).
    juce::String buildReferenceSummaryText (const StyleLabReferenceRecord& record);

    // The lane report: one block per runtime lane, preceded by the authoring notes when there are any.
    juce::String buildLaneDetailsText (const StyleLabReferenceRecord& record);

    // The second line of a list row: genre, substyle, priority, mood and density.
    juce::String buildReferenceRowDetail (const StyleLabReferenceRecord& record);
} // namespace dsg
