/*
 * Turns scanned reference records into list indices, menu choices and display text, leaving the
 * records untouched. Filtering returns positions in the record vector rather than copies, so its
 * result holds just as long as that vector keeps its order and size. The text builders share small
 * helpers that put a dash where a text is empty, which keeps the lines in a fixed shape whatever a
 * record lacks.
 */
#include "ui/stylelab/ReferenceBrowserTexts.h"

#include <algorithm>

namespace dsg
{
    namespace
    {
        constexpr const char* allChoice = "All";
        constexpr int amountDecimals = 2;

        juce::String orDash (const juce::String& text) { return text.isEmpty() ? juce::String ("-") : text; }
        juce::String yesNo (bool flag) { return flag ? "yes" : "no"; }
        // The quotes tell a stored text of a single dash from a missing one, which shows a bare
        // dash.
        juce::String quotedOrDash (const juce::String& text) { return text.isEmpty() ? juce::String ("-") : text.quoted(); }
        juce::String amount (float value) { return juce::String (value, amountDecimals); }
        juce::String folderName (const StyleLabReferenceRecord& record) { return record.folder.getFileName(); }

        // The comparison is exact and case-sensitive. A record with an empty value passes just
        // when nothing is chosen, or "All" is.
        bool choicePasses (const juce::String& choice, const juce::String& value)
        {
            return choice.isEmpty() || choice == allChoice || choice == value;
        }

        juce::String laneHeading (const StyleLabReferenceLane& lane, const StyleLabReferenceRecord& record)
        {
            auto line = "[" + juce::String (lane.orderIndex) + "] " + lane.laneName + "  <" + lane.bindingKind + ">";

            // The two marks are independent, so one lane can carry both.
            if (lane.laneId == record.selectedTrackLaneId)
                line << "  [selected]";

            if (lane.laneId == record.soundModuleTrackLaneId)
                line << "  [sound]";

            return line;
        }

        juce::String laneParamLines (const StyleLabReferenceLaneParams& p)
        {
            const auto& s = p.sound;
            juce::String text;
            text << "  laneParams: enabled=" << yesNo (p.enabled) << ", muted=" << yesNo (p.muted) << ", solo=" << yesNo (p.solo)
                 << ", locked=" << yesNo (p.locked) << ", volume=" << amount (p.laneVolume) << "\n";
            text << "  sample: idx=" << p.selectedSampleIndex << " name=" << quotedOrDash (p.selectedSampleName)
                 << " | laneRole=" << quotedOrDash (p.laneRole) << "\n";
            text << "  notes/tagged: " << p.noteCount << " / " << p.taggedNoteCount << "\n";
            text << "  sound: pan=" << amount (s.pan) << ", width=" << amount (s.width) << ", eq=" << amount (s.eqTone)
                 << ", comp=" << amount (s.compression) << ", rev=" << amount (s.reverb) << ", gate=" << amount (s.gate)
                 << ", trans=" << amount (s.transient) << ", drive=" << amount (s.drive) << "\n";
            return text;
        }

        juce::String laneBlock (const StyleLabReferenceLane& lane, const StyleLabReferenceRecord& record)
        {
            juce::String text;
            text << laneHeading (lane, record) << "\n";
            text << "  laneId: " << lane.laneId << "\n";
            text << "  runtimeTrackType: " << orDash (lane.runtimeTrackType) << " | trackType: " << orDash (lane.trackType) << "\n";
            text << "  group/dependency: " << quotedOrDash (lane.groupName) << " / " << quotedOrDash (lane.dependencyName) << "\n";
            text << "  registry/core/visible/drag/ghost: "
                 << yesNo (lane.isRuntimeRegistryLane) << " / " << yesNo (lane.isCore) << " / " << yesNo (lane.isVisibleInEditor)
                 << " / " << yesNo (lane.supportsDragExport) << " / " << yesNo (lane.isGhostTrack)
                 << "\n";
            text << "  defaultMidiNote: " << lane.defaultMidiNote << " | enabledByDefault: " << yesNo (lane.enabledByDefault)
                 << " | hasBackingTrack: " << yesNo (lane.hasBackingTrack) << "\n";

            // Both flags must hold before the parameters are read. The other branch still writes
            // one line, so a lane without parameters is reported rather than left short.
            if (lane.laneParamsAvailable && lane.params.present)
                text << laneParamLines (lane.params);
            else
                text << "  laneParams: unavailable for this lane metadata entry\n";

            // The extra newline leaves a blank line after each block, the last one included.
            return text + "\n";
        }
    } // namespace

    bool referenceMatchesTagFilter (const StyleLabReferenceRecord& record, const juce::String& normalisedTag)
    {
        // Needed for records without tags: any_of over an empty list is false, so an empty filter
        // would hide them.
        if (normalisedTag.isEmpty())
            return true;

        // Matches inside a tag, so "ra" finds "Trap". Only the tag is lower-cased here; a filter
        // with capitals would match nothing.
        return std::any_of (record.tags.begin(), record.tags.end(), [&normalisedTag] (const juce::String& tag)
                            { return tag.toLowerCase().contains (normalisedTag); });
    }

    bool referencePriorityOrder (const StyleLabReferenceRecord& a, const StyleLabReferenceRecord& b)
    {
        if (a.referencePriority != b.referencePriority)
            return a.referencePriority > b.referencePriority;

        // Compares character by character, not by number: "ref_9" comes before "ref_10", since '9'
        // is greater than '1'. Two equal names give false both ways, as the sort requires of its
        // comparison.
        return folderName (a).compare (folderName (b)) > 0;
    }

    std::vector<int> filterAndSortReferences (const std::vector<StyleLabReferenceRecord>& records, const ReferenceBrowserFilter& filter)
    {
        // Normalised once here, because referenceMatchesTagFilter() expects it done and runs for
        // each record.
        const auto tag = filter.tag.trim().toLowerCase();
        std::vector<int> indices;

        for (size_t i = 0; i < records.size(); ++i)
        {
            const auto& record = records[i];

            if (referenceMatchesTagFilter (record, tag) && choicePasses (filter.mood, record.mood) && choicePasses (filter.density, record.densityProfile))
                indices.push_back (static_cast<int> (i));
        }

        // Sorts the indices and looks the records up through them. Records equal in both priority
        // and folder name keep their scan order, because the sort is stable.
        if (filter.byPriority)
            std::stable_sort (indices.begin(), indices.end(), [&records] (int a, int b)
                              { return referencePriorityOrder (records[(size_t) a], records[(size_t) b]); });

        return indices;
    }

    juce::StringArray collectReferenceChoices (const std::vector<StyleLabReferenceRecord>& records, juce::String StyleLabReferenceRecord::*field)
    {
        // The pointer to member picks the field to read, so one function serves different
        // selectors, for example with &StyleLabReferenceRecord::mood. Duplicates are found
        // case-sensitively: "Dark" and "dark" both stay, and the sort puts "Dark" first.
        juce::StringArray values;

        for (const auto& record : records)
            if ((record.*field).isNotEmpty())
                values.addIfNotAlreadyThere (record.*field);

        std::sort (values.begin(), values.end(), [] (const juce::String& a, const juce::String& b)
                   { return a.compare (b) < 0; });
        return values;
    }

    juce::String buildReferenceLoadStatus (int recordCount, int warningCount)
    {
        // Warnings are tested first and hide the record count: 12 records with 3 warnings give
        // "Loaded with warnings: 3", and so do 0 records with 3 warnings.
        if (warningCount > 0)
            return "Loaded with warnings: " + juce::String (warningCount);

        if (recordCount == 0)
            return "No references found.";

        return "Loaded " + juce::String (recordCount) + " references.";
    }

    juce::String buildReferenceFilterStatus (int recordCount, int shownCount)
    {
        // Tells an empty library from filters that are too narrow. Both would otherwise read as
        // nothing shown.
        if (recordCount == 0)
            return "No references found.";

        if (shownCount == 0)
            return "No references match current filters.";

        return "Showing " + juce::String (shownCount) + " of " + juce::String (recordCount) + " references.";
    }

    juce::String formatTagList (const juce::StringArray& tags)
    {
        return tags.isEmpty() ? juce::String ("-") : tags.joinIntoString (", ");
    }

    juce::String buildReferenceSummaryText (const StyleLabReferenceRecord& r)
    {
        juce::String text;
        text << "Folder: " << folderName (r) << "\n";
        text << "Genre/Substyle: " << r.genre << " / " << r.substyle << "\n";
        text << "Bars/BPM Range: " << r.bars << " / " << r.tempoMin << "-" << r.tempoMax << "\n";
        text << "Mood/Density/Priority: " << orDash (r.mood) << " / " << orDash (r.densityProfile) << " / " << r.referencePriority << "\n";
        text << "Tags: " << formatTagList (r.tags) << "\n";

        // The two notes lines are left out when empty, unlike mood and density, which keep their
        // place with a dash. Nine lines are fixed; these two and the designer line make up the
        // rest.
        if (r.notesSummary.isNotEmpty())
            text << "Notes Summary: " << r.notesSummary << "\n";

        if (r.authoringNotes.isNotEmpty())
            text << "Authoring Notes: " << r.authoringNotes << "\n";

        text << "Runtime Lanes: " << r.totalRuntimeLaneCount << " total, " << r.backedLaneCount << " backed, " << r.unbackedLaneCount << " unbacked\n";
        text << "Notes: " << r.totalNotes << " total, " << r.taggedNotes << " tagged\n";
        text << "Selected Lane: " << orDash (r.selectedTrackLaneId) << "\n";
        text << "Sound Target: " << orDash (r.soundModuleTrackLaneId);

        // The line above ends without a newline, so this optional one starts with its own and the
        // text has no trailing line break in either case.
        if (r.hasDesignerLaneLayout)
            text << "\nDesigner Metadata: secondary only (" << r.designerLaneCount << " lanes)";

        return text;
    }

    juce::String buildLaneDetailsText (const StyleLabReferenceRecord& record)
    {
        juce::String text;

        if (record.authoringNotes.isNotEmpty())
            text << "Authoring Notes: " << record.authoringNotes << "\n\n";

        // A record without lanes still shows its authoring notes above this message.
        if (record.lanes.empty())
            return text + "No runtime lane metadata available.";

        for (const auto& lane : record.lanes)
            text << laneBlock (lane, record);

        return text;
    }

    juce::String buildReferenceRowDetail (const StyleLabReferenceRecord& r)
    {
        // Gives, for example, "Trap / Dark Trap  |  P70  |  Moody  |  -" for a record without a
        // density. Genre and substyle get no dash when empty.
        return r.genre + " / " + r.substyle + "  |  P" + juce::String (r.referencePriority) + "  |  " + orDash (r.mood) + "  |  " + orDash (r.densityProfile);
    }
} // namespace dsg
