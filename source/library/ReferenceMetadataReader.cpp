/*
 * Turns the metadata.json files of the reference library into records for display, newest folder
 * name first. The scan lists the folders, decodes each file to text, parses it as JSON and passes
 * the root down through the record, lane, parameter, sound and equaliser readers. Missing members
 * mostly take defaults; a record is refused only for an unreadable or invalid file, a root that is
 * no object, a missing lane array, or a lane order that names an unknown lane. A refused folder
 * becomes a warning and the scan goes on.
 */
#include "library/ReferenceMetadataReader.h"

#include "library/ReferenceJson.h"
#include "model/UnicodeText.h"
#include "platform/FileNames.h"
#include "platform/FolderListing.h"
#include "platform/RegularFile.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>

namespace dsg
{
    using namespace stylelab;

    namespace
    {
        constexpr const char* metadataFileName = "metadata.json";
        constexpr const char* metadataNotAFile = "metadata.json is not a regular file.";
        constexpr const char* metadataUnreadable = "metadata.json could not be read.";
        // Band shapes read from a file are clamped to 0 up to this value.
        constexpr int lastBandShape = 2;

        // Callers that do not want the reason pass null.
        void setError (juce::String* error, const juce::String& text)
        {
            if (error != nullptr)
                *error = text;
        }

        // A JSON null counts as absent, but a value of the wrong kind counts as present. The
        // choice between the two lane layouts depends on this difference.
        bool isPresent (const juce::var& value) noexcept
        {
            return ! value.isVoid() && ! value.isUndefined();
        }

        // Tags may be an array or one comma-separated text: " dark, , slow" gives "dark" and
        // "slow". Array elements are not split, so ["a, b"] stays the single tag "a, b".
        juce::StringArray readTags (const juce::var& value)
        {
            juce::StringArray tags;

            if (const auto* array = value.getArray())
            {
                for (const auto& element : *array)
                {
                    const auto tag = textFromVar (element, {}).trim();

                    if (tag.isNotEmpty())
                        tags.add (tag);
                }

                return tags;
            }

            // A missing value reads as empty text here and so gives no tags.
            tags.addTokens (textFromVar (value, {}), ",", {});
            tags.trim();
            tags.removeEmptyStrings();
            return tags;
        }

        // A sample name is shown, never opened: only the last part of a path-like text is kept.
        juce::String sampleDisplayName (const juce::String& text)
        {
            // Both separators are cut on every platform, since the file may come from another one:
            // "kits\a/kick.wav" gives "kick.wav". A text without separators is kept whole.
            return text.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false);
        }

        void readReferenceProjectCounts (const juce::var& project, StyleLabReferenceRecord& record)
        {
            // Without this object the counts keep their initial values, and the record is still
            // accepted.
            if (! isJsonObject (project))
                return;

            record.selectedTrackLaneId = readText (project, "selectedTrackLaneId");
            record.soundModuleTrackLaneId = readText (project, "soundModuleTrackLaneId");
            record.totalRuntimeLaneCount = readInt (project, "totalRuntimeLaneCount", 0);
            record.backedLaneCount = readInt (project, "backedLaneCount", 0);
            record.unbackedLaneCount = readInt (project, "unbackedLaneCount", 0);
            record.totalNotes = readInt (project, "totalNotes", 0);
            record.taggedNotes = readInt (project, "taggedNotes", 0);
        }

        // Collects the lanes: the lanes the order names must exist, and come first; the others follow by
        // lane id. The final order is by orderIndex, then lane id.
        bool collectLanes (const juce::Array<juce::var>& order, const juce::Array<juce::var>& layout, std::vector<StyleLabReferenceLane>& lanes, juce::String* error)
        {
            // The map is sorted by lane id, which gives the lanes left over at the end their
            // order. When two layout entries share an id, the later one replaces the earlier.
            std::map<juce::String, juce::var> byId;

            for (const auto& element : layout)
            {
                // Entries that are no objects or have no lane id are skipped without an error, but
                // an order that names such a lane then fails below.
                if (! isJsonObject (element))
                    continue;

                const auto laneId = readText (element, "laneId");

                if (laneId.isNotEmpty())
                    byId[laneId] = element;
            }

            for (const auto& element : order)
            {
                const auto laneId = textFromVar (element, {});

                if (laneId.isEmpty())
                    continue;

                const auto found = byId.find (laneId);

                if (found == byId.end())
                {
                    // One unknown id refuses the whole record, as the lane order would otherwise
                    // be incomplete.
                    setError (error, "metadata.laneLayout is missing laneId from runtimeLaneOrder: " + laneId);
                    return false;
                }

                lanes.push_back (parseRuntimeLaneEntry (found->second));
                // Erasing keeps a lane from being added again by the loop over the leftovers. It
                // also means an id may stand in the order only once: a second mention no longer
                // finds its entry.
                byId.erase (found);
            }

            for (const auto& [laneId, element] : byId)
                lanes.push_back (parseRuntimeLaneEntry (element));

            // A lane without an orderIndex reads as -1 and so comes before those numbered from 0.
            // For example, b with 1, c with -1 and a with -1 end up as a, c, b, whatever the order
            // array said.
            std::stable_sort (lanes.begin(), lanes.end(), orderIndexThenLaneIdLess);
            return true;
        }
    } // namespace

    // Saved folder names start with date and time, so descending names mean newest first. The
    // comparison is strict, as the sort requires: equal names come neither before nor after each
    // other.
    bool compareFolderNamesDescending (const juce::File& a, const juce::File& b)
    {
        // Compared as bytes: the framework reads a name that is not UTF-8 by another count than it cuts it.
        return platform::nameBytesOf (a) > platform::nameBytesOf (b);
    }

    bool orderIndexThenLaneIdLess (const StyleLabReferenceLane& a, const StyleLabReferenceLane& b)
    {
        // The indexes are compared, not subtracted, because values from a file can lie at either
        // end of the int range, where a difference would overflow.
        if (a.orderIndex != b.orderIndex)
            return a.orderIndex < b.orderIndex;

        return a.laneId.compare (b.laneId) < 0;
    }

    bool readMetadataFileText (const juce::File& file, juce::String& text, juce::String& error)
    {
        // Both outputs are cleared first, so nothing from an earlier call remains whichever way
        // this one ends.
        text.clear();
        error.clear();

        juce::MemoryBlock data;

        // The 8 MiB limit is given to the read itself, so a larger file is turned away before any
        // decoding or parsing.
        switch (platform::readRegularFile (file, (juce::int64) maxMetadataBytes, data))
        {
            case platform::RegularFileStatus::ok:
                text = metadataTextFromData (data.getData(), data.getSize());
                return true;
            case platform::RegularFileStatus::tooLarge:
                error = metadataTooLarge;
                return false;
            // A missing file and something that is no regular file, such as a folder of that name,
            // share one message.
            case platform::RegularFileStatus::missing:
            case platform::RegularFileStatus::notRegular:
                error = metadataNotAFile;
                return false;
            case platform::RegularFileStatus::unreadable:
                // Leaves the switch for the general failure below, which also catches a status
                // without a case of its own.
                break;
        }

        error = metadataUnreadable;
        return false;
    }

    // The first bytes choose the decoding: a UTF-16 mark in either byte order goes to the
    // framework's decoder, while everything else is taken as UTF-8 with an optional mark. Each way
    // ends in withValidCodePoints.
    juce::String metadataTextFromData (const void* data, size_t size)
    {
        const auto* bytes = static_cast<const char*> (data);
        // The length is tested before the bytes are compared, so an empty or very short file is
        // never read past its end.
        const auto startsWith = [bytes, size] (const char* mark, size_t length) { return size >= length && std::memcmp (bytes, mark, length) == 0; };

        // The framework keeps each UTF-16 unit of a file with a byte-order mark as a character of its own.
        if (startsWith ("\xff\xfe", 2) || startsWith ("\xfe\xff", 2))
            return withValidCodePoints (juce::String::createStringFromData (data, (int) std::min<size_t> (size, (size_t) std::numeric_limits<int>::max())));

        // Anything else is UTF-8, its bytes taken as they are: the framework would read the whole file as
        // Windows-1252 for one byte that is no UTF-8, where the text is meant as written.
        if (startsWith ("\xef\xbb\xbf", 3))
        {
            // Pointer and size move together past the three mark bytes. A file holding only the
            // mark becomes an empty text, which parseMetadataJson refuses.
            bytes += 3;
            size -= 3;
        }

        return withValidCodePoints (platform::textOfBytes ({ bytes, size }));
    }

    StyleLabReferenceScan scanStyleLabReferences (const juce::File& root)
    {
        StyleLabReferenceScan scan;

        // A library that does not exist yet gives an empty scan without a warning.
        if (root.getFullPathName().isEmpty() || ! root.isDirectory())
            return scan;

        juce::Array<juce::File> folders;
        constexpr auto subfolders = platform::FolderEntries::folders;

        // The three loops are the genre, substyle and reference levels. A folder without
        // metadata.json is passed over silently. A staging folder lies at the genre level, so the
        // files directly inside it are never looked at.
        for (const auto& genre : platform::listFolder (root, subfolders))
            for (const auto& substyle : platform::listFolder (genre, subfolders))
                for (const auto& reference : platform::listFolder (substyle, subfolders))
                    if (reference.getChildFile (metadataFileName).existsAsFile())
                        folders.add (reference);

        // Sorted across all genres before loading, so records and warnings both come out in this
        // order. Folders with equal names keep the order in which they were listed.
        std::stable_sort (folders.begin(), folders.end(), compareFolderNamesDescending);

        for (const auto& folder : folders)
        {
            // Declared inside the loop so that one folder's error or record cannot carry over to
            // the next.
            juce::String text, error;
            std::optional<StyleLabReferenceRecord> record;

            // Either step can fail. Both then leave the record empty and the reason in error,
            // which becomes the warning below.
            if (readMetadataFileText (folder.getChildFile (metadataFileName), text, error))
                record = loadReferenceMetadataFile (text, folder, &error);

            if (record.has_value())
                scan.records.push_back (std::move (*record));
            else
                scan.warnings.add (withValidCodePoints (platform::textOfBytes (platform::nameBytesOf (folder))) + ": " + error);
        }

        return scan;
    }

    std::optional<StyleLabReferenceRecord> loadReferenceMetadataFile (const juce::String& text, const juce::File& folder, juce::String* error)
    {
        juce::var root;
        juce::String parseError;

        // The parser needs a string to write to, while error may be null, hence the local one.
        if (! parseMetadataJson (text, root, parseError))
        {
            setError (error, parseError);
            return std::nullopt;
        }

        return parseStyleLabReference (root, folder, error);
    }

    // The record is filled as the checks go along but handed out only at the end, so a caller
    // never sees a half-read one.
    std::optional<StyleLabReferenceRecord> parseStyleLabReference (const juce::var& root, const juce::File& folder, juce::String* error)
    {
        if (! isJsonObject (root))
        {
            setError (error, "metadata must be an object.");
            return std::nullopt;
        }

        StyleLabReferenceRecord record;
        record.folder = folder;

        // With an empty folder the three paths stay empty, so metadata that belongs to no folder
        // can be parsed as well.
        if (folder.getFullPathName().isNotEmpty())
        {
            record.metadataJsonPath = folder.getChildFile (metadataFileName);
            record.patternJsonPath = folder.getChildFile ("pattern.json");
            record.patternMidPath = folder.getChildFile ("pattern.mid");
        }

        record.genre = readText (root, "genre");
        record.substyle = readText (root, "substyle");
        record.bars = readInt (root, "bars", 0);
        record.tempoMin = readInt (root, "tempoMin", 0);
        record.tempoMax = readInt (root, "tempoMax", 0);
        record.tags = readTags (root.getProperty ("tags", {}));
        record.mood = readText (root, "mood");
        record.densityProfile = readText (root, "densityProfile");
        record.referencePriority = readInt (root, "referencePriority", 50);
        record.notesSummary = readText (root, "notesSummary");
        record.authoringNotes = readText (root, "authoringNotes");
        record.exportedAt = readText (root, "exportedAt");
        record.conflictMessage = readText (root, "conflictMessage");

        // The pointer outlives the temporary var because arrays are reference counted and root
        // still holds this one.
        const auto* order = root.getProperty ("runtimeLaneOrder", {}).getArray();

        if (order == nullptr)
        {
            setError (error, "metadata.runtimeLaneOrder must be an array.");
            return std::nullopt;
        }

        const auto runtimeLayout = root.getProperty ("runtimeLaneLayout", {});
        // The fallback applies only when runtimeLaneLayout is missing or null. If it is there but
        // is no array, say the number 5, the record is refused even when laneLayout is a valid
        // array.
        const auto* layout = (isPresent (runtimeLayout) ? runtimeLayout : root.getProperty ("laneLayout", {})).getArray();

        if (layout == nullptr)
        {
            setError (error, "metadata.laneLayout must be an array.");
            return std::nullopt;
        }

        // The designer layout is optional, and only its presence and size are kept.
        if (const auto* designer = root.getProperty ("designerLaneLayout", {}).getArray())
        {
            record.hasDesignerLaneLayout = true;
            record.designerLaneCount = designer->size();
        }

        readReferenceProjectCounts (root.getProperty ("referenceProject", {}), record);

        // Needs the counts read just above. With 12 notes, 3 tagged and 5 lanes, an empty summary
        // becomes "12 notes, 3 tagged, 5 lanes"; without notes or lanes it stays empty.
        if (record.notesSummary.isEmpty() && (record.totalNotes > 0 || record.totalRuntimeLaneCount > 0))
            record.notesSummary = juce::String (record.totalNotes) + " notes, " + juce::String (record.taggedNotes) + " tagged, "
                                  + juce::String (record.totalRuntimeLaneCount) + " lanes";

        // collectLanes has already set the error text.
        if (! collectLanes (*order, *layout, record.lanes, error))
            return std::nullopt;

        // Clears what an earlier failure may have left in the caller's string.
        setError (error, {});
        return record;
    }

    StyleLabReferenceLane parseRuntimeLaneEntry (const juce::var& element)
    {
        StyleLabReferenceLane lane;

        if (! isJsonObject (element))
            return lane;

        // -1 stands for a missing index and affects where collectLanes sorts the lane.
        lane.orderIndex = readInt (element, "orderIndex", -1);
        lane.generationPriority = readInt (element, "generationPriority", 50);
        lane.laneId = readText (element, "laneId");
        lane.laneName = readText (element, "laneName");
        lane.groupName = readText (element, "groupName");
        lane.dependencyName = readText (element, "dependencyName");
        lane.bindingKind = readText (element, "bindingKind");
        lane.runtimeTrackType = readText (element, "runtimeTrackType");
        lane.trackType = readText (element, "trackType");
        lane.hasBackingTrack = readBool (element, "hasBackingTrack", false);
        lane.laneParamsAvailable = readBool (element, "laneParamsAvailable", false);
        lane.isRuntimeRegistryLane = readBool (element, "isRuntimeRegistryLane", false);
        // Absent flags do not all read as false: this one, visibility, enabled by default and drag
        // export are true unless the file says otherwise.
        lane.isCore = readBool (element, "isCore", true);
        lane.isVisibleInEditor = readBool (element, "isVisibleInEditor", true);
        lane.enabledByDefault = readBool (element, "enabledByDefault", true);
        lane.supportsDragExport = readBool (element, "supportsDragExport", true);
        lane.isGhostTrack = readBool (element, "isGhostTrack", false);
        lane.defaultMidiNote = readInt (element, "defaultMidiNote", 36);
        lane.params = parseLaneParams (element.getProperty ("laneParams", {}));

        // Parameters that are really there override a false or missing flag. The reverse does not
        // hold: a true flag without an object stays true, so params.present is what tells whether
        // values were read.
        if (lane.params.present)
            lane.laneParamsAvailable = true;

        return lane;
    }

    StyleLabReferenceLaneParams parseLaneParams (const juce::var& value)
    {
        StyleLabReferenceLaneParams params;

        if (! isJsonObject (value))
            return params;

        // Marks an object that was read, even an empty one, and so tells it apart from a lane
        // without parameters, whose fields hold only initial values.
        params.present = true;
        params.enabled = readBool (value, "enabled", true);
        params.muted = readBool (value, "muted", false);
        params.solo = readBool (value, "solo", false);
        params.locked = readBool (value, "locked", false);
        params.laneRole = readText (value, "laneRole");
        params.laneVolume = readFloat (value, "laneVolume", 0.85f);
        params.selectedSampleIndex = readInt (value, "selectedSampleIndex", 0);
        params.selectedSampleName = sampleDisplayName (readText (value, "selectedSampleName"));
        // A missing sound object gives the default sound settings, not an error.
        params.sound = parseSoundSettings (value.getProperty ("sound", {}));
        params.noteCount = readInt (value, "noteCount", 0);
        params.taggedNoteCount = readInt (value, "taggedNoteCount", 0);
        return params;
    }

    SoundLayerState parseSoundSettings (const juce::var& value)
    {
        SoundLayerState sound;

        if (! isJsonObject (value))
            return sound;

        // Each fallback is the value the fresh object already has, so the defaults are kept in
        // SoundLayerState alone.
        sound.pan = readFloat (value, "pan", sound.pan);
        sound.width = readFloat (value, "width", sound.width);
        sound.eqTone = readFloat (value, "eqTone", sound.eqTone);
        // eqTone has to be read before this call, which builds the bands from it when the file has
        // none.
        sound.eq = parseEqSettings (value.getProperty ("eq", {}), sound.eqTone);
        // The tone is then taken back from the selected band so that the two agree; when the file
        // has bands, its own eqTone number has no effect on the result.
        sound.eqTone = eqToneFromSelectedBand (sound.eq);
        sound.compression = readFloat (value, "compression", sound.compression);
        sound.reverb = readFloat (value, "reverb", sound.reverb);
        sound.gate = readFloat (value, "gate", sound.gate);
        sound.transient = readFloat (value, "transient", sound.transient);
        sound.drive = readFloat (value, "drive", sound.drive);

        // These members lie flat in the sound object under prefixed names, although they fill a
        // nested struct.
        auto& t = sound.drumTransient;
        t.attack = readFloat (value, "drumTransientAttack", t.attack);
        t.sustain = readFloat (value, "drumTransientSustain", t.sustain);
        t.gainDb = readFloat (value, "drumTransientGainDb", t.gainDb);
        t.smooth = readBool (value, "drumTransientSmooth", t.smooth);
        t.limit = readBool (value, "drumTransientLimit", t.limit);
        return sound;
    }

    EqSettings parseEqSettings (const juce::var& value, float tone)
    {
        if (! isJsonObject (value))
            return eqSettingsFromTone (tone);

        auto eq = defaultEqBands();
        // Clamped so that it is a valid band index: -3 becomes 0, and a value past the end becomes
        // the last band.
        eq.selectedBand = juce::jlimit (0, eqBandCount - 1, readInt (value, "selectedBand", eq.selectedBand));

        const auto* bands = value.getProperty ("bands", {}).getArray();

        // Without a bands array the selection just read is dropped too, and everything comes from
        // the tone.
        if (bands == nullptr)
            return eqSettingsFromTone (tone);

        // Surplus elements are ignored, and bands the file does not list keep their defaults.
        for (int i = 0; i < std::min (bands->size(), eqBandCount); ++i)
        {
            const auto& element = bands->getReference (i);

            // Skipping does not shift the rest: element 2 still fills band 2 when element 1 is no
            // object.
            if (! isJsonObject (element))
                continue;

            auto& band = eq.bands[(size_t) i];
            band.enabled = readBool (element, "enabled", band.enabled);
            band.freqHz = readFloat (element, "freqHz", band.freqHz);
            band.gainDb = readFloat (element, "gainDb", band.gainDb);
            band.q = readFloat (element, "q", band.q);
            // A shape outside the range moves to the nearest end: 7 becomes 2 and -1 becomes 0.
            band.shape = juce::jlimit (0, lastBandShape, readInt (element, "shape", band.shape));
        }

        return eq;
    }
} // namespace dsg
