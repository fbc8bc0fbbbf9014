/*
 * Saves small reference folders in a temporary library, loads them as a set and checks the profile
 * and the selection report that come back. The path runs from scanning the folders over matching
 * genre and substyle, ranking and the top-N cut to blending the chosen records by rank. A Ref
 * describes one reference, metadataText turns it into JSON, save puts it in a folder and load runs
 * the whole path. Files and the environment override must be in place before load, which reads
 * both when called.
 */
#include "library/StyleLabTestSupport.h"

#include "generation/ReferenceProfileBuilder.h"
#include "generation/StyleReferenceSet.h"
#include "generation/StyleResolution.h"

using namespace dsg;
using stylelabtest::TemporaryLibrary;

namespace
{
    // The defaults match the genre and substyle that load asks for, so a test sets just the fields
    // it is about. totalNotes and taggedNotes are written as given and need not agree with the
    // notes in tracks.
    struct Ref
    {
        juce::String genre = "Dust Groove";
        juce::String substyle = "Classic";
        int priority = 50;
        int totalNotes = 0;
        int taggedNotes = 0;
        juce::String exportedAt = "2025-01-01T00:00:00.000Z";
        juce::String tracks; // track entries of referenceProject
        int bars = 2;
        int backed = 11;
        int lanes = 11;
    };

    juce::String metadataText (const Ref& r)
    {
        // Of the three lanes just registry:Kick can be typed: odd fails on the capital B of its
        // bindingKind, odd2 on the small s of its runtimeTrackType. An empty tracks string still
        // gives a readable project, with an empty array.
        return "{\"genre\": \"" + r.genre + "\", \"substyle\": \"" + r.substyle + "\", \"bars\": " + juce::String (r.bars)
               + ", \"referencePriority\": " + juce::String (r.priority) + ", \"exportedAt\": \"" + r.exportedAt + "\""
               + ", \"runtimeLaneOrder\": [], \"laneLayout\": [{\"laneId\": \"registry:Kick\", \"bindingKind\": \"backed\", \"runtimeTrackType\": \"Kick\","
                 " \"laneParams\": {\"laneVolume\": 0.7}}, {\"laneId\": \"odd\", \"bindingKind\": \"Backed\", \"runtimeTrackType\": \"Snare\"},"
                 " {\"laneId\": \"odd2\", \"bindingKind\": \"backed\", \"runtimeTrackType\": \"snare\"}]"
               + ", \"referenceProject\": {\"totalNotes\": " + juce::String (r.totalNotes) + ", \"taggedNotes\": " + juce::String (r.taggedNotes)
               + ", \"backedLaneCount\": " + juce::String (r.backed) + ", \"totalRuntimeLaneCount\": " + juce::String (r.lanes)
               + ", \"tracks\": [" + r.tracks + "]}}";
    }

    // The folder names are set apart from the names inside the metadata, so a reference can lie in
    // one substyle's folder and name another. The result is the reference's folder, not its
    // metadata.json.
    juce::File save (const TemporaryLibrary& library, const juce::String& name, const Ref& r, const juce::String& folderGenre = "Dust_Groove", const juce::String& folderSubstyle = "Classic")
    {
        return library.writeMetadata (folderGenre, folderSubstyle, name, metadataText (r));
    }

    juce::String hats (std::initializer_list<int> ticks)
    {
        juce::StringArray notes;

        for (const auto t : ticks)
            notes.add ("{\"startTick\": " + juce::String (t) + ", \"velocity\": " + juce::String (t % 480 == 0 ? 110 : 70) + "}");

        return "{\"trackType\": \"HiHat\", \"laneParams\": {\"notes\": [" + notes.joinIntoString (", ") + "]}}";
    }

    struct Load
    {
        std::optional<StyleLabProfile> profile;
        juce::String message;
        ReferenceSelectionReport report;
    };

    Load load (const TemporaryLibrary& library, const juce::String& genre = "Dust Groove", const juce::String& substyle = "Classic")
    {
        Load l;
        l.report.candidateCount = 99; // every path fills the report
        l.profile = loadStyleLabReferenceSet (genre, substyle, library.root(), &l.message, &l.report);
        return l;
    }

    juce::StringArray namesOf (const std::vector<StyleLabReferenceRecord>& records)
    {
        juce::StringArray names;

        for (const auto& r : records)
            names.add (r.folder.getFileName());

        return names;
    }

    // A key that is absent reads as 0.0, so a test for absence has to use contains.
    double feature (const StyleLabProfile& profile, const char* key)
    {
        return (double) profile.features[key];
    }
} // namespace

// The stages share one library and build on each other: the folders left by one stage count in the
// next, so their order fixes the expected numbers.
TEST (StyleLabReferenceSet, FailuresBuildNoProfileAndSayWhy)
{
    TemporaryLibrary library;

    auto l = load (library);
    EXPECT_FALSE (l.profile.has_value());
    EXPECT_EQ (l.message, "No Style Lab reference directory for Dust Groove / Classic.");
    EXPECT_EQ (l.report.candidateCount, 0);
    EXPECT_EQ (l.report.hatStatus.code, 1);
    EXPECT_EQ (l.report.kickStatus.message, l.message);
    EXPECT_EQ (l.report.message, l.message);

    // A neighbouring substyle changes the hat status from 1 to 2, while the overall message stays
    // as it was.
    save (library, "x", {}, "Dust_Groove", "Jazzy");
    l = load (library);
    EXPECT_EQ (l.report.hatStatus.code, 2);
    EXPECT_EQ (l.report.hatStatus.message, "Current genre/substyle has no Style Lab reference folder, but other style folders exist in this genre.");
    EXPECT_EQ (l.message, "No Style Lab reference directory for Dust Groove / Classic.");

    // A folder without metadata.json is no candidate, so the count stays 0 although the substyle
    // folder now exists.
    library.root().getChildFile ("Dust_Groove/Classic/no-metadata").createDirectory();
    l = load (library);
    EXPECT_EQ (l.message, "No valid Style Lab reference metadata found.");
    EXPECT_EQ (l.report.candidateCount, 0);
    EXPECT_EQ (l.report.kickStatus.code, 1);

    const auto broken = library.writeMetadata ("Dust_Groove", "Classic", "broken", "{nope");
    library.writeMetadata ("Dust_Groove", "Classic", "empty", "");
    l = load (library);
    EXPECT_EQ (l.report.candidateCount, 2);
    EXPECT_EQ (l.report.failedCount, 2);
    EXPECT_EQ (l.report.hatStatus.code, 6);
    EXPECT_EQ (l.report.hatStatus.message, "2/2 candidate metadata files failed to parse.");
    EXPECT_EQ (l.message, "Failed to parse Style Lab metadata at " + library.root().getChildFile ("Dust_Groove/Classic/empty").getFullPathName() + ": metadata.json parse failed.");

    Ref otherSubstyle;
    otherSubstyle.substyle = "Jazzy"; // in the Classic folder but naming another substyle: dropped, not failed
    save (library, "jazzy", otherSubstyle);
    l = load (library);
    EXPECT_EQ (l.report.candidateCount, 3);
    EXPECT_EQ (l.report.failedCount, 2);
    EXPECT_EQ (l.report.matchedCount, 0);
    // With 2 of 3 failed, code 6 gives way to 1: one candidate now parses and then drops out on
    // its substyle. The message still tells of the parse failure.
    EXPECT_EQ (l.report.hatStatus.code, 1);
    EXPECT_TRUE (l.message.startsWith ("Failed to parse Style Lab metadata at "));
    juce::ignoreUnused (broken);
}

TEST (StyleLabReferenceSet, MatchesIgnoringCaseAndReportsTheSelection)
{
    TemporaryLibrary library;
    Ref lower;
    lower.genre = "dust groove";
    lower.substyle = "CLASSIC";
    lower.tracks = hats ({ 0, 240, 480, 720 });
    save (library, "a", lower);
    save (library, "b", {});

    const auto l = load (library);
    ASSERT_TRUE (l.profile.has_value()) << l.message;
    EXPECT_EQ (l.message, "");
    EXPECT_EQ (l.report.candidateCount, 2);
    EXPECT_EQ (l.report.matchedCount, 2);
    EXPECT_EQ (l.report.selectedCount, 2);
    // Both references are selected, but just a has hats; one usable reference is enough for code
    // 0. Neither has a kick lane, hence code 3 for kicks.
    EXPECT_EQ (l.report.hatStatus.usableCount, 1);
    EXPECT_EQ (l.report.hatStatus.code, 0);
    EXPECT_EQ (l.report.kickStatus.code, 3);
    EXPECT_EQ (l.profile->selectionReport.matchedCount, 2);
    EXPECT_EQ ((int) l.profile->features["stylelab.reference_candidate_count"], 2);
    EXPECT_TRUE (l.profile->usesReferences);
    EXPECT_EQ (l.profile->mode, "ranked-reference-all");
    EXPECT_EQ (l.profile->referenceCount, 2);
    ASSERT_TRUE (l.profile->hatReferenceSet.has_value());
    EXPECT_EQ (l.profile->hatReferenceSet->inputs[0].referenceName, "a");
}

TEST (StyleLabReferenceSet, RankingOrder)
{
    TemporaryLibrary library;
    // The order goes by priority, then tagged notes, then export time, then name. z-top comes
    // first in spite of its name, and the twins are saved b before a, so neither the alphabet nor
    // the order of saving can give the result by chance.
    Ref top;
    top.priority = 90;
    Ref tagged;
    tagged.priority = 80;
    tagged.totalNotes = 500;
    tagged.taggedNotes = 500;
    Ref older = tagged;
    older.taggedNotes = 10;
    Ref newer = older;
    newer.exportedAt = "2026-01-01T00:00:00.000+02:00";
    Ref unparsable = older;
    // This text is no time, so the sort falls back on the modification time of metadata.json, set
    // below to a time before the other exports. Without that setting the reference would rank by
    // the moment the test ran.
    unparsable.exportedAt = "yesterday";

    save (library, "z-top", top);
    save (library, "tagged", tagged);
    save (library, "older", older);
    save (library, "newer", newer);
    const auto byTime = save (library, "by-time", unparsable);
    byTime.getChildFile ("metadata.json").setLastModificationTime (juce::Time (2024, 0, 1, 0, 0, 0, 0, false));
    save (library, "b-twin", older);
    save (library, "a-twin", older);

    std::vector<StyleLabReferenceRecord> records;
    for (const auto& record : scanStyleLabReferences (library.root()).records)
        records.push_back (record);

    const auto ranked = rankStyleLabReferences (records);
    EXPECT_EQ (namesOf (ranked), juce::StringArray ({ "z-top", "tagged", "newer", "a-twin", "b-twin", "older", "by-time" }));
    EXPECT_EQ (referenceSortTime (ranked.back()), juce::Time (2024, 0, 1, 0, 0, 0, 0, false).toMilliseconds());
}

TEST (StyleLabReferenceSet, TopNFromTheEnvironment)
{
    TemporaryLibrary library;
    save (library, "a", {});
    save (library, "b", {});
    save (library, "c", {});

    // The leading digits count, so 2x gives 2. Text without a number, blanks, 0 and negative
    // values all mean no cut, and 7 is more than the three references there are.
    const std::pair<const char*, int> cases[] = { { "2x", 2 }, { "1", 1 }, { "abc", 3 }, { "0", 3 }, { "-3", 3 }, { "  ", 3 }, { "7", 3 } };

    for (const auto& [value, selected] : cases)
    {
        platform::setEnvironmentOverride ("Vork_STYLELAB_TOP_N", juce::String (value));
        const auto l = load (library);
        ASSERT_TRUE (l.profile.has_value());
        EXPECT_EQ (l.report.selectedCount, selected) << value;
        EXPECT_EQ ((int) l.profile->features["stylelab.reference_selected_count"], selected) << value;
        EXPECT_EQ ((int) l.profile->features["stylelab.reference_candidate_count"], 3) << value;
    }

    platform::setEnvironmentOverride ("Vork_STYLELAB_TOP_N", juce::String ("2"));
    EXPECT_EQ (load (library).profile->mode, "ranked-reference-top-n");
    platform::setEnvironmentOverride ("Vork_STYLELAB_TOP_N", juce::String ("1"));
    EXPECT_EQ (load (library).profile->mode, "single-best-reference");
}

TEST (StyleLabReferenceSet, SingleReferenceProfile)
{
    TemporaryLibrary library;
    Ref only;
    only.priority = 70;
    only.totalNotes = 10;
    only.taggedNotes = 4;
    only.backed = 11;
    only.lanes = 12;
    only.tracks = hats ({ 0, 480 });
    save (library, "only", only);
    // A limit of 5 with one reference: the mode follows the number selected, while reference_top_n
    // keeps the limit.
    platform::setEnvironmentOverride ("Vork_STYLELAB_TOP_N", juce::String ("5"));

    const auto l = load (library);
    ASSERT_TRUE (l.profile.has_value());
    const auto& p = *l.profile;
    EXPECT_EQ (p.mode, "single-best-reference");
    EXPECT_EQ (p.sourceLabel, "only");
    EXPECT_EQ (p.primaryReference, "only");
    EXPECT_EQ ((int) p.features["stylelab.reference_top_n"], 5);
    EXPECT_EQ ((int) p.features["stylelab.reference_selected_count"], 1);
    EXPECT_NEAR (feature (p, "library.reference_priority"), 0.7, 1e-6);
    EXPECT_NEAR (feature (p, "library.tagged_note_ratio"), 0.4, 1e-6);
    EXPECT_NEAR (feature (p, "library.note_density"), 10.0 / 2.0 / 24.0, 1e-6);
    EXPECT_NEAR (feature (p, "library.backed_lane_ratio"), 11.0 / 12.0, 1e-6);
    EXPECT_EQ ((int) p.features["library.reference_count"], 1);
    ASSERT_TRUE (p.hatReference.has_value());
    EXPECT_EQ (p.hatReference->referenceName, "only");
    EXPECT_FALSE (p.kickReferenceSet.has_value());

    // Its lanes, by lane id: only the lane bound exactly as "backed" with a known token gets a type and
    // lane features.
    ASSERT_EQ (p.lanes.size(), 3u);
    // Sorted by id the lanes are odd, odd2 and registry:Kick, so the lane written first in the
    // JSON comes last.
    const auto& kick = p.lanes[2];
    EXPECT_EQ (kick.laneId, "registry:Kick");
    EXPECT_EQ (kick.runtimeTrackType, LaneType::Kick);
    EXPECT_TRUE (kick.laneParamsAvailable);
    EXPECT_FLOAT_EQ (kick.laneVolume, 0.7f);
    EXPECT_TRUE (kick.laneFeatures.contains ("lane.densityBias"));

    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_FALSE (p.lanes[i].runtimeTrackType.has_value()) << p.lanes[i].laneId;
        EXPECT_EQ (p.lanes[i].laneFeatures.size(), 0);
    }
}

TEST (StyleLabReferenceSet, LibraryFeaturesWeighByRank)
{
    EXPECT_EQ (referenceBlendWeights (4), (std::vector<float> { 1.0f, 0.65f, 0.45f, 0.45f }));

    std::vector<StyleLabReferenceRecord> records (3);
    records[0].referencePriority = 90;
    records[1].referencePriority = 60;
    records[2].referencePriority = 30;
    records[0].totalNotes = 10;
    records[0].taggedNotes = 5;

    StyleLabProfile profile;
    writeLibraryFeatures (profile, records, referenceBlendWeights (3));
    // Priorities are taken as hundredths: (0.9 x 1 + 0.6 x 0.65 + 0.3 x 0.45) / 2.1 = 1.425 / 2.1
    // = 0.6786.
    EXPECT_NEAR (feature (profile, "library.reference_priority"), 0.6786, 5e-5);
    EXPECT_NEAR (feature (profile, "library.tagged_note_ratio"), 0.5 / 2.1, 1e-6); // the zero-note references count with their weight
    EXPECT_EQ ((int) profile.features["library.reference_count"], 3);
}

TEST (StyleLabReferenceSet, BlendAveragesNumericFeaturesOnly)
{
    StyleLabProfile a, b, target;
    a.features.set ("x", 1.0);
    a.features.set ("t", "text");
    b.features.set ("x", 0.0);
    b.features.set ("y", true);
    target.features.set ("t", "kept");

    blendProfileFeatures (target, { a }, { 1.0f });
    EXPECT_FALSE (target.features.contains ("x")); // fewer than two profiles: nothing

    blendProfileFeatures (target, { a, b }, { 1.0f, 0.65f });
    EXPECT_NEAR (feature (target, "x"), 1.0 / 1.65, 1e-6);
    // Just b has y, where true counts as 1, and the sum is divided by the weights of the profiles
    // holding the key: 0.65 / 0.65 = 1. Divided by the full 1.65 it would be 0.394.
    EXPECT_DOUBLE_EQ (feature (target, "y"), 1.0);
    EXPECT_EQ (target.features["t"].toString(), "kept");
}

TEST (StyleLabReferenceSet, DrillReferenceShapesTheGapIntent)
{
    TemporaryLibrary library;
    Ref drill;
    drill.genre = "Drill";
    drill.substyle = "Main";
    drill.bars = 4;
    drill.tracks = hats ({ 0, 160, 320, 480, 1920 });
    save (library, "d", drill, "Drill", "Main");

    const auto builtIn = feature (buildStyleDefaultsProfile (genreDrill, 0), "drill.gap_intent");
    const auto l = load (library, "Drill", "Main");
    ASSERT_TRUE (l.profile.has_value());

    const auto g = 1.0; // all hats in one of four bars
    EXPECT_NEAR (feature (*l.profile, "drill.ref_hat_gap_intent"), g, 1e-6);
    // The two shares add up to 1. With g = 1 and a built-in value of about 0.4972 the result is
    // 0.6975 + 0.1504 = 0.8479.
    EXPECT_NEAR (feature (*l.profile, "drill.gap_intent"), 0.6975 * g + 0.3025 * builtIn, 1e-5);
    EXPECT_TRUE (l.profile->features.contains ("drill.hat_motion"));

    // A Drill reference without hats writes no reference features.
    Ref silent = drill;
    silent.tracks = {};
    const auto profile = buildSingleReferenceProfile (genreDrill, *loadReferenceMetadataFile (metadataText (silent), library.folder, nullptr));
    EXPECT_FALSE (profile.features.contains ("drill.ref_hat_burst"));
    // If the missing hats were blended in as 0, gap_intent would drop to 0.3025 x builtIn instead
    // of staying as it is.
    EXPECT_DOUBLE_EQ (feature (profile, "drill.gap_intent"), builtIn);
}

TEST (StyleLabReferenceSet, EmptySubstyleLooksInUnsorted)
{
    TemporaryLibrary library;
    Ref unsorted;
    // The metadata keeps the empty substyle of the request, while the folder is named Unsorted;
    // the lookup has to turn the one into the other.
    unsorted.substyle = "";
    save (library, "u", unsorted, "Dust_Groove", "Unsorted");

    const auto l = load (library, "Dust Groove", "");
    ASSERT_TRUE (l.profile.has_value()) << l.message;
}

TEST (StyleLabReferenceSet, ResolutionTakesTheReferenceProfile)
{
    TemporaryLibrary library;
    Ref ref;
    ref.tracks = hats ({ 0, 240, 480 });
    save (library, "r", ref);

    juce::String status;
    // No library folder is passed here, so the resolver has to find the temporary library by
    // itself, which must still exist during the call. Index 0 stands for Classic, the substyle the
    // reference names.
    const auto profile = resolveStyleLabProfile (genreDustgroove, 0, &status);
    EXPECT_EQ (status, "Style Lab reference");
    EXPECT_TRUE (profile.usesReferences);
    EXPECT_EQ (profile.genre, genreDustgroove);
    EXPECT_EQ (profile.selectionReport.selectedCount, 1);
}

TEST (StyleLabReferenceSet, CachedReadsGiveTheSameProfileAndSeeChangedFiles)
{
    TemporaryLibrary library;
    Ref ref;
    ref.priority = 10;
    ref.tracks = hats ({ 0, 240, 480, 960 });
    const auto metadata = save (library, "r", ref).getChildFile ("metadata.json");
    save (library, "s", {});
    // File times are set by hand, since two writes in quick succession could otherwise carry the
    // same time.
    const auto earlier = juce::Time::getCurrentTime() - juce::RelativeTime::hours (1);
    metadata.setLastModificationTime (earlier);

    const auto cold = load (library);
    const auto warm = load (library); // from the cache
    ASSERT_TRUE (cold.profile.has_value() && warm.profile.has_value());
    EXPECT_TRUE (cold.profile->features == warm.profile->features);
    EXPECT_EQ (cold.profile->hatReferenceSet->inputs.size(), warm.profile->hatReferenceSet->inputs.size());
    // s has priority 50 and ranks first with weight 1, r has 10 and weight 0.65: (0.5 + 0.065) /
    // 1.65 = 0.3424.
    EXPECT_NEAR (feature (*warm.profile, "library.reference_priority"), (0.1 * 0.65 + 0.5) / 1.65, 1e-6);

    // The same file rewritten (same size, another time) is read again.
    ref.priority = 90;
    // 10 and 90 have the same number of digits, so the file size stays and the time is what sets
    // the new file apart. It is set after the write, which would otherwise leave the current time
    // on the file.
    metadata.replaceWithText (metadataText (ref));
    metadata.setLastModificationTime (earlier + juce::RelativeTime::seconds (5));
    // Now r ranks first, so the weights change places: (0.9 + 0.325) / 1.65 = 0.7424.
    EXPECT_NEAR (feature (*load (library).profile, "library.reference_priority"), (0.9 + 0.5 * 0.65) / 1.65, 1e-6);
}
