/*
 * Checks the metadata writer and reader against each other and against hand-written JSON. The
 * writer tests build a pattern project, bend it (a lane without a track, a repeated lane id, an
 * index out of range) and look at the JSON members that result. The reader tests pass text
 * straight to the loader and check three outcomes: a refusal with an exact message, a value
 * converted to the expected kind, or a default. Two tests close the circle by reading back what
 * the writer gave. Lane ids tie the parts together, since the loader demands a layout entry for
 * each id in the lane order.
 */
#include "library/StyleLabTestSupport.h"

#include "library/ReferenceJson.h"
#include "library/ReferenceMetadataReader.h"
#include "library/ReferenceMetadataWriter.h"
#include "model/CustomLanes.h"

using namespace dsg;

namespace
{
    // Returns the first entry with this id. The layout must be an array, because getArray gives a
    // null pointer for other kinds and is dereferenced here.
    juce::var laneEntryWithId (const juce::var& layout, const juce::String& laneId)
    {
        for (const auto& entry : *layout.getArray())
            if (entry["laneId"].toString() == laneId)
                return entry;

        // A void var, whose members read as empty text, so a missing lane fails the text
        // comparisons of the caller.
        return {};
    }

    std::optional<StyleLabReferenceRecord> read (const juce::String& text, juce::String& error)
    {
        // The JSON is handed over as text; the folder is named for the record but not created
        // here.
        return loadReferenceMetadataFile (text, juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("ref"), &error);
    }

    // A minimal file with the given top-level members added to an empty lane order and layout.
    juce::String minimalWith (const juce::String& members)
    {
        // With an empty lane order no id can be missing from the layout, so the added members
        // alone decide the outcome. Callers separate several members with commas themselves.
        return "{\"runtimeLaneOrder\": [], \"laneLayout\": []" + (members.isEmpty() ? juce::String() : ", " + members) + "}";
    }
} // namespace

TEST (StyleLabMetadata, LaneLayoutEntriesSayHowEachLaneIsBacked)
{
    auto project = makeDefaultPatternProject();
    ASSERT_TRUE (project.addLane (makeCustomLaneEntry (project, "Shaker")));
    // addLane puts the custom lane at the end of the profile, which is how its generated id is
    // found.
    const auto customId = project.runtimeLaneProfile.lanes.back().laneId;
    const auto kickId = registryLaneId (LaneType::Kick);
    project.findTrackByLaneId (kickId)->laneId = "moved"; // the Kick entry loses its track

    const auto root = buildReferenceMetadataJson (stylelabtest::stateFor ("Dust Groove", "Classic"), project, {});
    const auto layout = root["laneLayout"];

    const auto custom = laneEntryWithId (layout, customId);
    EXPECT_EQ (custom["bindingKind"].toString(), "unbacked");
    EXPECT_FALSE ((bool) custom["hasBackingTrack"]);
    EXPECT_FALSE ((bool) custom["laneParamsAvailable"]);
    // A custom lane has no registry type to write. The Kick entry below is unbacked too, yet keeps
    // its type, because that comes from the lane and not from the track.
    EXPECT_EQ (custom["trackType"].toString(), "");
    EXPECT_EQ (custom["runtimeTrackType"].toString(), "");
    // Asks for the member itself: indexing an absent member gives a void var, which would look the
    // same as a member written as null.
    EXPECT_FALSE (custom.getDynamicObject()->hasProperty ("laneParams"));

    const auto kick = laneEntryWithId (layout, kickId);
    EXPECT_EQ (kick["bindingKind"].toString(), "unbacked");
    EXPECT_EQ (kick["trackType"].toString(), "Kick");

    const auto snare = laneEntryWithId (layout, registryLaneId (LaneType::Snare));
    EXPECT_EQ (snare["bindingKind"].toString(), "backed");
    EXPECT_EQ (snare["trackType"].toString(), "Snare");
    EXPECT_TRUE (stylelab::isJsonObject (snare["laneParams"]));
    // Indices start at zero, so Snare is the fourth lane of the default order.
    EXPECT_EQ ((int) snare["orderIndex"], 3);
    EXPECT_EQ (root["laneLayoutSource"].toString(), "PatternProject.runtime");
}

TEST (StyleLabMetadata, RuntimeLaneOrderIsWrittenOncePerKnownLane)
{
    auto project = makeDefaultPatternProject();
    const auto hat = registryLaneId (LaneType::HiHat);
    // The front now names the hat twice and an id that no lane has. The written order drops the
    // unknown id and keeps the hat at its first place, which leaves the 11 lanes of the default
    // project.
    project.runtimeLaneOrder.insert (project.runtimeLaneOrder.begin(), { hat, "ghost-id", hat });

    const auto order = runtimeLaneOrderToJson (project);
    ASSERT_EQ (order.size(), 11);
    EXPECT_EQ (order[0].toString(), hat);

    // What the writer gives always reads back.
    juce::String error;
    // Repeats left in the order would make the loader refuse the text, since one layout entry
    // answers for one mention of an id.
    const auto text = writeReferenceMetadataText (project, stylelabtest::stateFor ("Rap", "EastCoast"), nullptr);
    const auto record = read (text, error);
    ASSERT_TRUE (record.has_value()) << error;
    EXPECT_EQ (record->lanes.size(), 11u);
    EXPECT_EQ (record->lanes[0].laneId, hat);
}

TEST (StyleLabMetadata, NotesCarryTheirTickArithmetic)
{
    NoteEvent n;
    n.step = 35;
    n.microOffset = -20;
    n.length = 2;
    const auto json = noteEventToJson (n);

    // A step is 240 ticks: 35 * 240 - 20 = 8380, and a length of 2 steps is 480. With 16 steps to
    // a bar, step 35 lies in bar 35 / 16 = 2, counted from zero, at step 35 - 32 = 3.
    EXPECT_EQ ((int) json["startTick"], 8380);
    EXPECT_EQ ((int) json["lengthTicks"], 480);
    EXPECT_EQ ((int) json["barIndex"], 2);
    EXPECT_EQ ((int) json["stepInBar"], 3);
}

TEST (StyleLabMetadata, ReferenceProjectCountsAndSub808Notes)
{
    auto project = stylelabtest::projectWithGroove (2);
    auto& sub = *project.firstTrackOfType (LaneType::Sub808);
    sub.notes = { stylelabtest::note (0, 100), stylelabtest::note (8, 90) };
    sub.notes[0].isGhost = true;
    // Leaves the notes in the general list alone, to show that they are still counted and written
    // when the Sub808 list is empty.
    sub.sub808Notes.clear();
    // Lies past the last track, so the lane id is expected to be written as empty text.
    project.selectedTrackIndex = 40;
    project.soundModuleTrackIndex = 2;
    // Goes straight into the profile without a track: 11 backed lanes and this one make 12.
    project.runtimeLaneProfile.lanes.push_back (makeCustomLaneEntry (project, "Extra"));

    const auto rp = buildReferenceProjectJson (project);
    EXPECT_EQ ((int) rp["totalRuntimeLaneCount"], 12);
    EXPECT_EQ ((int) rp["backedLaneCount"], 11);
    EXPECT_EQ ((int) rp["unbackedLaneCount"], 1);
    // The last 2 are the Sub808 notes set above; the other 26 come from the two-bar groove.
    EXPECT_EQ ((int) rp["totalNotes"], 16 + 6 + 4 + 2);
    EXPECT_EQ ((int) rp["taggedNotes"], 16);
    EXPECT_EQ (rp["selectedTrackLaneId"].toString(), "");
    EXPECT_EQ (rp["soundModuleTrackLaneId"].toString(), project.tracks[2].laneId);

    for (const auto& track : *rp["tracks"].getArray())
    {
        if (track["trackType"].toString() != "Sub808")
            continue;

        const auto params = track["laneParams"];
        EXPECT_EQ ((int) params["noteCount"], 2);
        // The ghost flag set on the first note above does not survive, as Sub808 notes are written
        // without it.
        EXPECT_FALSE ((bool) params["notes"][0]["isGhost"]);
    }
}

TEST (StyleLabMetadata, ReaderConvertsKindsAndKeepsDefaults)
{
    juce::String error;
    // Each member holds another kind than the reader wants: text where a list or number belongs,
    // null, an infinite number, an integer beyond int, a number where text belongs.
    const auto record = read (minimalWith ("\"tags\": \"a, b,,c\", \"bars\": \"4\", \"referencePriority\": null, \"tempoMin\": 1e999, "
                                           "\"tempoMax\": 123456789012345678901234567890, \"genre\": 5, \"designerLaneLayout\": [1, 2]"),
                              error);
    ASSERT_TRUE (record.has_value()) << error;
    EXPECT_EQ (record->tags, juce::StringArray ({ "a", "b", "c" }));
    EXPECT_EQ (record->bars, 4);
    // Null counts as absent and gives the default of 50.
    EXPECT_EQ (record->referencePriority, 50);
    EXPECT_EQ (record->tempoMin, 0); // not finite: the default
    EXPECT_EQ (record->tempoMax, std::numeric_limits<int>::max()); // saturated
    EXPECT_EQ (record->genre, "5");
    EXPECT_TRUE (record->hasDesignerLaneLayout);
    // Counts the elements whatever their kind; here both are plain numbers.
    EXPECT_EQ (record->designerLaneCount, 2);
    EXPECT_EQ (record->notesSummary, "");

    const auto counted = read (minimalWith ("\"referenceProject\": {\"totalNotes\": 10, \"taggedNotes\": 2, \"totalRuntimeLaneCount\": 11}"), error);
    ASSERT_TRUE (counted.has_value());
    // Without a notesSummary in the file, the summary is put together from the counts of
    // referenceProject. The record above has neither, so its summary stays empty.
    EXPECT_EQ (counted->notesSummary, "10 notes, 2 tagged, 11 lanes");

    const auto negative = read (minimalWith ("\"bars\": -99999999999, \"tags\": [\" x \", \"\", 7]"), error);
    ASSERT_TRUE (negative.has_value());
    EXPECT_EQ (negative->bars, std::numeric_limits<int>::min());
    // List elements are trimmed, empty ones dropped and numbers turned into text.
    EXPECT_EQ (negative->tags, juce::StringArray ({ "x", "7" }));
}

TEST (StyleLabMetadata, ReaderRejectsOnlyTheWrongShapes)
{
    struct Case
    {
        const char* text;
        const char* error;
    };

    // The cases follow the order of the checks: parsing, the kind of the root, the lane order, the
    // layout, then the ids. A runtimeLaneLayout that is present but no array is refused under the
    // name laneLayout, even beside a valid laneLayout.
    const Case cases[] = {
        { "", "metadata.json parse failed." },
        { "null", "metadata.json parse failed." },
        { "{\"genre\": ", "metadata.json parse failed." },
        // A minus at the end: the framework's parser would read on past the end of the text.
        { "{\"genre\": -", "metadata.json parse failed." },
        { "{\"bars\": 1, \"tempoMin\": - \n\t", "metadata.json parse failed." },
        { "[-", "metadata.json parse failed." },
        { "[1, 2]", "metadata must be an object." },
        { "{\"laneLayout\": []}", "metadata.runtimeLaneOrder must be an array." },
        { "{\"runtimeLaneOrder\": \"a\", \"laneLayout\": []}", "metadata.runtimeLaneOrder must be an array." },
        { "{\"runtimeLaneOrder\": []}", "metadata.laneLayout must be an array." },
        { "{\"runtimeLaneOrder\": [], \"laneLayout\": [], \"runtimeLaneLayout\": \"x\"}", "metadata.laneLayout must be an array." },
        { "{\"runtimeLaneOrder\": [\"a\"], \"laneLayout\": [{\"laneId\": \"b\"}]}", "metadata.laneLayout is missing laneId from runtimeLaneOrder: a" },
        { "{\"runtimeLaneOrder\": [\"a\", \"a\"], \"laneLayout\": [{\"laneId\": \"a\"}]}", "metadata.laneLayout is missing laneId from runtimeLaneOrder: a" },
    };

    for (const auto& c : cases)
    {
        // Declared anew for each case, so a message left by the one before cannot satisfy the
        // comparison.
        juce::String error;
        EXPECT_FALSE (read (c.text, error).has_value()) << c.text;
        EXPECT_EQ (error, c.error) << c.text;
    }
}

TEST (StyleLabMetadata, ReaderRefusesOversizedAndDeepFiles)
{
    juce::String error;
    // The brackets are balanced, so depth is the one thing wrong with the text.
    const auto deep = juce::String::repeatedString ("[", 65) + juce::String::repeatedString ("]", 65);
    EXPECT_FALSE (read (deep, error).has_value());
    EXPECT_EQ (error, "metadata.json nests deeper than 64 levels.");

    // Brackets inside strings do not count.
    const auto quoted = minimalWith ("\"mood\": \"" + juce::String::repeatedString ("[{", 100) + "\"");
    EXPECT_TRUE (read (quoted, error).has_value()) << error;

    // The mood alone fills the limit, and the members around it push the text over.
    const auto big = minimalWith ("\"mood\": \"" + juce::String::repeatedString ("x", (int) stylelab::maxMetadataBytes) + "\"");
    EXPECT_FALSE (read (big, error).has_value());
    EXPECT_EQ (error, "metadata.json is larger than 8 MiB.");
}

TEST (StyleLabMetadata, LanesFollowOrderIndexAndLaterDuplicatesWin)
{
    juce::String error;
    // The empty id in the order is passed over instead of being looked up, and the layout's number
    // and its entry with an empty id are dropped. That leaves the ids a, b and c.
    const auto record = read ("{\"runtimeLaneOrder\": [\"\", \"b\"], \"laneLayout\": ["
                              "{\"laneId\": \"c\"}, {\"laneId\": \"b\", \"laneName\": \"first\"}, {\"laneId\": \"a\"}, 3, {\"laneId\": \"\"},"
                              "{\"laneId\": \"b\", \"laneName\": \"second\", \"laneParams\": {}, \"laneParamsAvailable\": false}]}",
                              error);
    ASSERT_TRUE (record.has_value()) << error;
    ASSERT_EQ (record->lanes.size(), 3u);
    EXPECT_EQ (record->lanes[0].laneId, "a"); // all orderIndex -1: by lane id
    EXPECT_EQ (record->lanes[1].laneId, "b");
    EXPECT_EQ (record->lanes[1].laneName, "second");
    // An object under laneParams counts for more than the flag, which says false in the file.
    EXPECT_TRUE (record->lanes[1].laneParamsAvailable);
    EXPECT_TRUE (record->lanes[1].params.present);
    EXPECT_EQ (record->lanes[2].laneId, "c");
    EXPECT_EQ (record->lanes[0].defaultMidiNote, 36);

    // Params that are no object give the defaults, with present left false.
    const auto numberParams = parseLaneParams (juce::var (5));
    EXPECT_FALSE (numberParams.present);
    EXPECT_FLOAT_EQ (numberParams.laneVolume, 0.85f);
}

TEST (StyleLabMetadata, EqAndSoundParseCases)
{
    const auto parse = [] (const juce::String& json)
    { return parseSoundSettings (juce::JSON::parse (json)); };

    // There are seven bands, so a selected band of 9 is clamped to 6, and a shape of 5 to 2. The
    // stored eqTone of 0.1 gives way to the gain of the selected band.
    const auto highBand = parse ("{\"eqTone\": 0.1, \"eq\": {\"selectedBand\": 9, \"bands\": [{}, {}, {}, {}, {}, {}, {\"gainDb\": 6, \"shape\": 5}]}}");
    EXPECT_EQ (highBand.eq.selectedBand, 6);
    EXPECT_EQ (highBand.eq.bands[6].shape, 2);
    EXPECT_FLOAT_EQ (highBand.eqTone, 0.5f); // 6 dB / 12
    EXPECT_FLOAT_EQ (highBand.eq.bands[0].freqHz, 45.0f);

    // Without bands the tone becomes a gain on band 2: 0.25 * 12 = 3 dB.
    const auto noBands = parse ("{\"eqTone\": 0.25, \"eq\": {\"selectedBand\": 5}}");
    EXPECT_EQ (noBands.eq.selectedBand, 2); // built from the tone: the selected band is dropped
    EXPECT_FLOAT_EQ (noBands.eq.bands[2].gainDb, 3.0f);
    EXPECT_TRUE (noBands.eq.bands[2].enabled);
    EXPECT_FLOAT_EQ (noBands.eqTone, 0.25f);

    // Entries past the seventh are ignored, so neither gain of 9 reaches band 6. The plain number
    // in second place leaves band 1 at its default frequency.
    const auto nine = parse ("{\"eq\": {\"bands\": [{\"shape\": -1}, 4, {\"q\": 2}, {}, {}, {}, {}, {\"gainDb\": 9}, {\"gainDb\": 9}]}}");
    EXPECT_EQ (nine.eq.bands[0].shape, 0);
    EXPECT_FLOAT_EQ (nine.eq.bands[1].freqHz, 65.0f);
    EXPECT_FLOAT_EQ (nine.eq.bands[2].q, 2.0f);
    EXPECT_FLOAT_EQ (nine.eq.bands[6].gainDb, 0.0f);

    // Numeric text is converted and an infinite width falls back to 1, while a finite gain of 40
    // is kept as it stands.
    const auto values = parse ("{\"pan\": \"-0.5\", \"width\": 1e999, \"drumTransientGainDb\": 40, \"drumTransientLimit\": \"yes\"}");
    EXPECT_FLOAT_EQ (values.pan, -0.5f);
    EXPECT_FLOAT_EQ (values.width, 1.0f);
    EXPECT_FLOAT_EQ (values.drumTransient.gainDb, 40.0f); // ranges are the apply's business
    EXPECT_TRUE (values.drumTransient.limit);
}

TEST (StyleLabMetadata, SampleNamesAreDisplayNames)
{
    // C++ and JSON each halve the backslashes, so the parsed text is ../../etc\boot/kick.wav, of
    // which the part after the last separator stays.
    const auto params = parseLaneParams (juce::JSON::parse ("{\"selectedSampleName\": \"../../etc\\\\boot/kick.wav\"}"));
    EXPECT_EQ (params.selectedSampleName, "kick.wav");
}

TEST (StyleLabMetadata, WrittenSoundAndLaneParamsReadBack)
{
    auto project = makeDefaultPatternProject();
    auto& kick = *project.firstTrackOfType (LaneType::Kick);
    kick.muted = true;
    kick.laneRole = "anchor";
    kick.laneVolume = 1.2f;
    kick.selectedSampleIndex = 3;
    kick.selectedSampleName = "Boom.wav";
    kick.sound.pan = 0.25f;
    kick.sound.eq.selectedBand = 4;
    kick.sound.eq.bands[4].gainDb = -6.0f;
    kick.sound.drumTransient.smooth = true;

    juce::String error;
    const auto record = read (writeReferenceMetadataText (project, stylelabtest::stateFor ("Dust Groove", "Jazzy"), nullptr), error);
    ASSERT_TRUE (record.has_value()) << error;

    // Lanes come back by order index, and Kick is the sixth of the default order; the type check
    // below guards that assumption.
    const auto& lane = record->lanes[5];
    EXPECT_EQ (lane.trackType, "Kick");
    const auto& p = lane.params;
    EXPECT_TRUE (p.present && p.muted && ! p.solo);
    EXPECT_EQ (p.laneRole, "anchor");
    EXPECT_FLOAT_EQ (p.laneVolume, 1.2f);
    EXPECT_EQ (p.selectedSampleIndex, 3);
    EXPECT_EQ (p.selectedSampleName, "Boom.wav");
    EXPECT_FLOAT_EQ (p.sound.pan, 0.25f);
    EXPECT_EQ (p.sound.eq.selectedBand, 4);
    // No tone was set on the track: it follows from the selected band, -6 dB / 12 = -0.5.
    EXPECT_FLOAT_EQ (p.sound.eqTone, -0.5f);
    EXPECT_TRUE (p.sound.drumTransient.smooth);
    EXPECT_EQ (record->substyle, "Jazzy");
    // fromISO8601 gives time zero for text it cannot parse, so a positive value shows a valid
    // date.
    EXPECT_TRUE (juce::Time::fromISO8601 (record->exportedAt).toMilliseconds() > 0);
}
