/*
 * Checks how a style profile turns into project settings: the blend helpers, the feature reads,
 * the Dustgroove overrides and the lane step that rebuilds or keeps the lane layout. The tests
 * build small profiles and projects in memory, run a resolution call and compare the project
 * afterwards. Expected blends are written as literal numbers, so a changed range or share shows up
 * as a mismatch here. The application folder is shared through the platform functions, so a test
 * that overrides it puts the earlier folder back before it ends.
 */
#include "generation/StyleResolution.h"
#include "model/LaneTypes.h"
#include "platform/AppFolder.h"

#include <gtest/gtest.h>

using namespace dsg;

namespace
{
    // Only the type and the given features are set; the other fields, laneId included, keep their
    // defaults. A test that needs more fills it in on the returned lane.
    StyleProfileLane typedLane (int type, std::initializer_list<std::pair<const char*, juce::var>> features = {})
    {
        StyleProfileLane lane;
        lane.runtimeTrackType = type;

        for (const auto& [key, value] : features)
            lane.laneFeatures.set (key, value);

        return lane;
    }

    PatternProject projectWithSwing (float swing)
    {
        auto project = makeDefaultPatternProject();
        project.settings.swingPercent = swing;
        return project;
    }

    // Points the application folder at a fresh, empty temporary folder for one test.
    struct TemporaryAppFolder
    {
        // Both members are initialised before this body runs, so previousAppFolder already holds
        // the folder that was in force before the override.
        TemporaryAppFolder()
        {
            folder.createDirectory();
            platform::setAppFolderOverride (folder);
        }

        ~TemporaryAppFolder()
        {
            // The override goes back first, so the application folder never points at a directory
            // that is being deleted.
            platform::setAppFolderOverride (previousAppFolder);
            folder.deleteRecursively();
        }

        juce::File previousAppFolder = platform::getAppFolder();
        juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vork_generation_" + juce::Uuid().toString()); // unique: test processes run in parallel
    };
} // namespace

TEST (GenerationStyleResolution, SwingBlendTargetsStayInsideTheirRange)
{
    struct Case
    {
        float start, style, weight, expected;
    };

    // The expected values fit a target of 50 + 14 * style with style held to 0..1, then a move by
    // weight, then a clamp to 50..75. For 75, 0.5 and 0.8 the target is 57, and 75 + (57 - 75) *
    // 0.8 gives 60.6. In the last row a weight of -2 counts as 0; used as given, it would push 60
    // away from the target, up to the cap.
    for (const auto& c : { Case { 60.0f, 1.0f, 1.0f, 64.0f }, // 1.0 targets 64, not 66
                           Case { 60.0f, 3.0f, 1.0f, 64.0f }, // above 1 is read as 1
                           Case { 50.0f, 0.36f, 1.0f, 55.04f }, // the Drill target with gap 1 and swing 1
                           Case { 75.0f, 0.5f, 0.8f, 60.6f },
                           Case { 45.0f, 0.0f, 0.8f, 50.0f }, // 46 is lifted to the floor
                           Case { 80.0f, 1.0f, 0.0f, 75.0f }, // no move, still capped
                           Case { 60.0f, 0.0f, -2.0f, 60.0f } })
    {
        auto swing = c.start;
        blendSwingPercent (swing, c.style, c.weight);
        EXPECT_NEAR (swing, c.expected, 1.0e-4) << c.start << " " << c.style << " " << c.weight;
    }

    // A multiplier ends at 2 at most, even when the target and the weight both lie beyond their
    // ranges.
    auto m = 1.9f;
    blendLaneMultiplier (m, 5.0f, 2.0f);
    EXPECT_EQ (m, 2.0f);

    // The target is limited before the blend: -1 is read as 0, so 0.2 moves halfway to 0.1.
    // Limiting only the result would give 0, since 0.2 + (-1 - 0.2) * 0.5 is -0.4.
    auto a = 0.2f;
    blendUnit (a, -1.0f, 0.5f);
    EXPECT_FLOAT_EQ (a, 0.1f);
}

TEST (GenerationStyleResolution, FeatureReadsTakeNumbersOnly)
{
    juce::NamedValueSet set;
    set.set ("text", "0.9");
    set.set ("flag", true);
    set.set ("big", juce::var (static_cast<juce::int64> (2)));
    set.set ("half", 0.5);

    // A string is not parsed even when it spells a number, so the fallback 0.25 comes back. A bool
    // counts as a number, and "big" shows that a read is not limited to 0..1.
    EXPECT_EQ (readStyleFeature (set, "text", 0.25f), 0.25f);
    EXPECT_EQ (readStyleFeature (set, "flag", 0.25f), 1.0f);
    EXPECT_EQ (readStyleFeature (set, "big", 0.25f), 2.0f);
    EXPECT_EQ (readStyleFeature (set, "half", 0.25f), 0.5f);
    EXPECT_EQ (readStyleFeature (set, "missing", 0.25f), 0.25f);

    // Only the first lane of a type is consulted, even when it lacks the key.
    StyleLabProfile profile;
    // The first Kick lane has no features, so the 0.2 on the second must not be found and the
    // fallback 1.0 is returned. Snare has no lane at all and ends at its fallback too.
    profile.lanes.push_back (typedLane (LaneType::Kick));
    profile.lanes.push_back (typedLane (LaneType::Kick, { { "lane.densityBias", 0.2 } }));
    EXPECT_EQ (readLaneFeature (profile, LaneType::Kick, "lane.densityBias", 1.0f), 1.0f);
    EXPECT_EQ (readLaneFeature (profile, LaneType::Snare, "lane.densityBias", 0.7f), 0.7f);
}

TEST (GenerationStyleResolution, DustgrooveOverrideWorkedExample)
{
    StyleLabProfile profile;
    profile.features.set ("groove.swing", 0.5);
    profile.features.set ("dust_groove.swing_feel", 0.5);
    profile.lanes.push_back (typedLane (LaneType::Kick, { { "lane.densityBias", 1.0 } }));
    profile.lanes.push_back (typedLane (LaneType::HiHat, { { "lane.densityBias", 1.0 } }));

    // A swing feature of 0.5 targets 57, the swing this project already has, so the blend leaves
    // it alone and only the multipliers move.
    auto project = projectWithSwing (57.0f);
    applyDustgrooveControlOverrides (profile, project);
    EXPECT_FLOAT_EQ (project.settings.swingPercent, 57.0f);
    EXPECT_NEAR (project.styleControls.styleMultipliers[8], 1.055f, 1.0e-6);
    EXPECT_NEAR (project.styleControls.styleMultipliers[0], 1.009f, 1.0e-6);

    // The same profile from 75 covers 80 % of the way to 57: 75 - 18 * 0.8 = 60.6.
    auto fast = projectWithSwing (75.0f);
    applyDustgrooveControlOverrides (profile, fast);
    EXPECT_NEAR (fast.settings.swingPercent, 60.6f, 1.0e-4);
}

TEST (GenerationStyleResolution, DustgrooveBlendShareDependsOnTheSource)
{
    struct Case
    {
        bool fromReferences;
        float swing, expected;
    };

    // A profile without keys targets the project's own swing feel, capped at 64.
    for (const auto& c : { Case { false, 60.0f, 60.0f },
                           Case { false, 70.0f, 65.2f },
                           Case { false, 45.0f, 50.0f },
                           Case { true, 70.0f, 68.08f } }) // a reference profile moves 32 %
    {
        StyleLabProfile profile;
        profile.usesReferences = c.fromReferences;
        auto project = projectWithSwing (c.swing);
        applyDustgrooveControlOverrides (profile, project);
        EXPECT_NEAR (project.settings.swingPercent, c.expected, 1.0e-4) << c.swing;
    }
}

TEST (GenerationStyleResolution, StyleStepRebuildsTheBuiltInLanesAndResetsMultipliers)
{
    TemporaryAppFolder appFolder;

    for (int genre = 0; genre < 4; ++genre)
    {
        auto project = makeDefaultPatternProject();
        project.settings.genre = genre;
        // Every multiplier starts away from 1, so one that the step fails to reset shows up in the
        // loop at the end.
        project.styleControls.styleMultipliers.fill (1.7f);
        project.styleControls.sourceInfo.present = true;
        project.tracks[0].selectedSampleIndex = 4;
        project.tracks[0].laneRole = "custom role";
        project.tracks[0].sound.eq.bands[3].enabled = true;
        project.tracks[0].sound.reverb = 0.4f;
        // Runs after the EQ and reverb edits and before the copy, so shapedSound holds the derived
        // values that the step has to preserve.
        project.tracks[0].sound.deriveMacros();
        const auto shapedSound = project.tracks[0].sound;
        ASSERT_TRUE (project.addLane ({})); // a custom lane without a type
        const auto customId = project.runtimeLaneProfile.lanes.back().laneId;

        // Starts non-empty, so the check below proves that a successful step clears the status.
        juce::String status = "untouched";
        ASSERT_TRUE (project.applyStyleProfile (genre, &status));
        EXPECT_TRUE (status.isEmpty());

        // The built-in lanes in profile order, then the user's custom lane; the user's sound stays.
        ASSERT_EQ (project.runtimeLaneProfile.lanes.size(), 12u);
        ASSERT_EQ (project.runtimeLaneOrder.size(), 12u);
        EXPECT_EQ (project.runtimeLaneProfile.lanes.back().laneId, customId);
        EXPECT_EQ (project.runtimeLaneOrder.back(), customId);
        EXPECT_TRUE (project.tracks[0].sound.eq.bands[3].enabled);
        EXPECT_EQ (project.tracks[0].sound.reverb, shapedSound.reverb);
        EXPECT_EQ (project.tracks[0].sound.drumReverb.mix, shapedSound.drumReverb.mix);
        EXPECT_EQ (project.runtimeLaneProfile.genre, genreDisplayName (genre));
        EXPECT_FALSE (project.styleControls.sourceInfo.present);

        // Unlike the sound, the sample choice and the lane role belong to the style: they return
        // to index 0 and the profile's role, and the volume comes from the genre's first substyle.
        const auto* hat = project.findTrackForType (LaneType::HiHat);
        ASSERT_NE (hat, nullptr);
        EXPECT_EQ (hat->selectedSampleIndex, 0);
        EXPECT_EQ (hat->laneRole, "carrier");
        EXPECT_FLOAT_EQ (hat->laneVolume, laneProfileForKind (getSubstyle (genre, 0), LaneType::HiHat).volume);

        // Only the multipliers that the genre writes move away from 1.
        const std::set<int> written[] = { { 0, 2, 7, 8, 16, 22 }, { 2, 7, 12, 16, 22 }, { 0, 2, 18, 21, 23, 25 }, { 22, 23, 24, 27, 28, 29, 30, 31, 32 } };

        for (int i = 0; i < styleMultiplierCount; ++i)
        {
            // Indices in the set are skipped, not checked for a change, because a genre may write
            // a value there. All others must be exactly 1.
            if (written[genre].count (i) == 0)
            {
                EXPECT_EQ (project.styleControls.styleMultipliers[(size_t) i], 1.0f) << genre << ": " << i;
            }
        }
    }
}

TEST (GenerationStyleResolution, ReferenceProfileBringsItsSoundAndKeepsTheLayout)
{
    auto project = makeDefaultPatternProject();
    ASSERT_TRUE (project.addLane ({}));
    const auto layoutBefore = project.runtimeLaneProfile.lanes.size();

    // The reference holds a Snare lane only. The layout must still keep all its lanes, and Kick,
    // which the reference does not mention, must keep its centred pan.
    StyleLabProfile reference;
    reference.usesReferences = true;
    auto lane = typedLane (LaneType::Snare);
    lane.laneId = registryLaneId (LaneType::Snare);
    lane.laneParamsAvailable = true;
    lane.sound.pan = -0.6f;
    reference.lanes.push_back (lane);

    ASSERT_TRUE (resolveStyleLanes (reference, project, {}, nullptr));
    EXPECT_EQ (project.runtimeLaneProfile.lanes.size(), layoutBefore);
    EXPECT_EQ (project.findTrackForType (LaneType::Snare)->sound.pan, -0.6f);
    EXPECT_EQ (project.findTrackForType (LaneType::Kick)->sound.pan, 0.0f);
}

TEST (GenerationStyleResolution, MissingDocumentsFolderTakesTheBuiltInProfile)
{
    const auto previousAppFolder = platform::getAppFolder();
    // An empty File stands for a documents folder that cannot be found. The earlier folder is
    // restored right after the call, before the checks.
    platform::setAppFolderOverride (juce::File());
    juce::String status;
    const auto profile = resolveStyleLabProfile (1, 2, &status);
    platform::setAppFolderOverride (previousAppFolder);

    EXPECT_FALSE (profile.usesReferences);
    EXPECT_EQ (profile.sourceLabel, "StyleDefaults fallback");
    EXPECT_EQ (profile.substyleName, "DirtySouthClassic");
    EXPECT_EQ (profile.selectionReport.selectedCount, 0);
}

TEST (GenerationStyleResolution, MissingBackingTrackFailsAndLeavesTheProjectAlone)
{
    auto project = makeDefaultPatternProject();
    // With rebuildLaneLayout off, the step has to work with the tracks that are there, so a
    // profile lane whose track was erased cannot be resolved.
    project.tracks.erase (project.tracks.begin() + 5); // drop one built-in track
    const auto before = project.tracks.size();
    project.settings.swingPercent = 70.0f;

    StyleApplyOptions keepLayout;
    keepLayout.rebuildLaneLayout = false;

    juce::String status;
    EXPECT_FALSE (resolveStyleLanes (buildStyleDefaultsProfile (0, 0), project, keepLayout, &status));
    EXPECT_TRUE (status.startsWith ("Resolved style lane is missing backing track: "));
    EXPECT_EQ (project.tracks.size(), before);
    // 70 lies above 64, the highest swing target, so a swing blend applied before the failure
    // would show here. The step must find the missing track before it changes the project.
    EXPECT_EQ (project.settings.swingPercent, 70.0f);
}

TEST (GenerationStyleResolution, ResetKeepsReferenceInputsAndReport)
{
    PatternProject project;
    // One value is set in each group: the multipliers and the source info are cleared by the
    // reset, while the selection report and the hat reference survive it.
    project.styleControls.styleMultipliers[5] = 0.3f;
    project.styleControls.selectionReport.candidateCount = 3;
    project.styleControls.hatReference.valid = true;
    project.styleControls.sourceInfo.poolSize = 9;

    project.resetStyleControls();

    EXPECT_EQ (project.styleControls.styleMultipliers[5], 1.0f);
    EXPECT_EQ (project.styleControls.selectionReport.candidateCount, 3);
    EXPECT_TRUE (project.styleControls.hatReference.valid);
    EXPECT_EQ (project.styleControls.sourceInfo.poolSize, 0);
}
