/*
 * Resolves a genre and substyle to a style profile and writes it into a project. Saved references
 * are tried first and the built-in defaults serve as fallback. The profile's lanes are copied onto
 * the tracks of a working copy, which replaces the project only when that succeeds. The
 * multipliers are then reset, and the genre's override function blends them and the groove
 * settings towards targets computed from the profile. Multipliers therefore restart at neutral on
 * each application, while the groove settings blend onward from their current values.
 */
#include "generation/StyleResolution.h"

#include "generation/StyleLaneLayout.h"
#include "generation/StyleReferenceSet.h"
#include "library/ReferenceLibrary.h"
#include "model/ProjectNormalisation.h"

#include <algorithm>
#include <set>

namespace dsg
{
    namespace
    {
        // A swing feature of 0..1 maps linearly to a percentage from this floor over the span: 0
        // is 50, 0.5 is 57 and 1 is 64.
        constexpr float swingFloor = 50.0f;
        constexpr float swingSpan = 14.0f;
        constexpr float swingTargetMax = 66.0f;
        constexpr float swingMax = 75.0f;
        constexpr float multiplierMax = 2.0f;

        float clampTo (float v, float lo, float hi) noexcept { return std::min (std::max (v, lo), hi); }
        float clamp01 (float v) noexcept { return clampTo (v, 0.0f, 1.0f); }

        // The project's groove settings as the overrides read them.
        struct GrooveReads
        {
            float swing, timing, humanize, density;
        };

        // A feature in the profile wins; without it the project's own setting is read. Swing is
        // converted from percent to the 0..1 scale of the features first, so 57 reads as (57 - 50)
        // / 14 = 0.5.
        GrooveReads readGroove (const StyleLabProfile& profile, const PatternProject& project)
        {
            const auto& s = project.settings;
            GrooveReads g {};
            g.swing = readStyleFeature (profile, "groove.swing", clamp01 ((s.swingPercent - swingFloor) / swingSpan));
            g.timing = readStyleFeature (profile, "groove.timing", s.timingAmount);
            g.humanize = readStyleFeature (profile, "groove.humanize", s.humanizeAmount);
            g.density = readStyleFeature (profile, "groove.density", s.densityAmount);
            return g;
        }

        // One step of a blend list. The index must lie inside styleMultipliers; target and weight
        // are limited later, by blendLaneMultiplier.
        struct MultiplierBlend
        {
            int index;
            float target;
            float weight;
        };

        // Each step starts from the multiplier's present value, so an index listed twice would be
        // blended twice. The lists below name each index once, which makes their order irrelevant.
        void blendMultipliers (PatternProject& project, std::initializer_list<MultiplierBlend> blends)
        {
            for (const auto& b : blends)
                blendLaneMultiplier (project.styleControls.styleMultipliers[(size_t) b.index], b.target, b.weight);
        }

        // -1 stands for a lane without a type; laneRoleKindName then answers with its general role
        // text.
        int laneTypeOf (const StyleProfileLane& lane) noexcept
        {
            return lane.runtimeTrackType.value_or (-1);
        }

        // The profile's lanes in profile order, followed by the lanes the user added (custom lanes and
        // any other lane whose id the profile does not have) in their previous order, so a generation
        // never drops a lane, its track or its notes.
        void rebuildLayoutFromProfile (const StyleLabProfile& profile, PatternProject& w)
        {
            std::set<juce::String> profileIds;

            for (const auto& lane : profile.lanes)
                profileIds.insert (lane.laneId);

            // The user's lanes and their order must be gathered before the clear() calls below,
            // which empty the lists they come from.
            std::vector<RuntimeLaneLayoutEntry> keptLanes;

            for (const auto& entry : w.runtimeLaneProfile.lanes)
                if (profileIds.count (entry.laneId) == 0)
                    keptLanes.push_back (entry);

            std::vector<juce::String> keptOrder;

            for (const auto& laneId : w.runtimeLaneOrder)
                if (profileIds.count (laneId) == 0)
                    keptOrder.push_back (laneId);

            w.runtimeLaneProfile.genre = profile.genreName;
            w.runtimeLaneProfile.substyle = profile.substyleName;
            w.runtimeLaneProfile.lanes.clear();
            w.runtimeLaneOrder.clear();

            for (const auto& lane : profile.lanes)
            {
                w.runtimeLaneProfile.lanes.push_back (layoutEntryFromProfileLane (lane));
                w.runtimeLaneOrder.push_back (lane.laneId);
            }

            // With profile lanes A, B and a project holding B, X, A, the result is A, B, X: the
            // profile sets the order and X survives at the end.
            w.runtimeLaneProfile.lanes.insert (w.runtimeLaneProfile.lanes.end(), keptLanes.begin(), keptLanes.end());
            w.runtimeLaneOrder.insert (w.runtimeLaneOrder.end(), keptOrder.begin(), keptOrder.end());
            // Runs on the finished layout, before resolveStyleLanes looks up the track of each
            // lane.
            normalisePatternProject (w);
        }

        void copyLaneParameters (const StyleProfileLane& lane, LaneTrack& track, const StyleApplyOptions& options, bool fromReferences)
        {
            // The enabled flag is the one parameter with a layout default, so it is copied even
            // when the lane carries no parameters.
            if (options.copyEnabled)
                track.enabled = lane.laneParamsAvailable ? lane.enabled : lane.enabledByDefault;

            if (! lane.laneParamsAvailable)
            {
                // A lane without parameters leaves volume, mute, sample and the rest as they are.
                // Only a built-in profile supplies a role here, and only where the track has none,
                // so a role already set is kept.
                if (! fromReferences && options.copyLaneRole && track.laneRole.isEmpty())
                    track.laneRole = laneRoleKindName (laneTypeOf (lane));

                return;
            }

            if (options.copyMuted)
                track.muted = lane.muted;

            if (options.copySolo)
                track.solo = lane.solo;

            if (options.copyLocked)
                track.locked = lane.locked;

            if (options.copyLaneVolume)
                track.laneVolume = lane.laneVolume;

            // Index and name describe the same selection and are copied together so they can't
            // disagree.
            if (options.copySampleSelection)
            {
                track.selectedSampleIndex = lane.selectedSampleIndex;
                track.selectedSampleName = lane.selectedSampleName;
            }

            // Built-in profiles carry only the default sound: the user's sound stays. A reference brings
            // the sound it was saved with.
            if (options.copySound && fromReferences)
                track.sound = lane.sound;

            // Unlike the branch above, this replaces an existing role; an empty role in the lane
            // falls back to the default text of its type.
            if (options.copyLaneRole)
                track.laneRole = lane.laneRole.isNotEmpty() ? lane.laneRole : laneRoleKindName (laneTypeOf (lane));
        }

        void storeReferenceInputs (const StyleLabProfile& profile, StyleControls& controls)
        {
            // Absent inputs are written as empty values rather than skipped, so reference data
            // from a previously applied style doesn't remain in the project.
            controls.hatReference = profile.hatReference.value_or (HatReferenceInput {});
            controls.hatReferenceSet = profile.hatReferenceSet.value_or (HatReferenceSet {});
            controls.kickReferenceSet = profile.kickReferenceSet.value_or (KickReferenceSet {});
            controls.controlSnapshot = profile.controlSnapshot.value_or (StyleControlSnapshot {});
            controls.sourceInfo = {};
            controls.selectionReport = profile.selectionReport;
        }
    } // namespace

    //==============================================================================
    float readStyleFeature (const juce::NamedValueSet& features, const juce::Identifier& key, float fallback)
    {
        // Only numbers and booleans count. Text isn't parsed, so a stored "0.5" yields the
        // fallback just like a missing key, and true reads as 1.
        if (const auto* value = features.getVarPointer (key))
            if (value->isInt() || value->isInt64() || value->isBool() || value->isDouble())
                return static_cast<float> (static_cast<double> (*value));

        return fallback;
    }

    float readStyleFeature (const StyleLabProfile& profile, const juce::Identifier& key, float fallback)
    {
        return readStyleFeature (profile.features, key, fallback);
    }

    float readLaneFeature (const StyleLabProfile& profile, int laneType, const juce::Identifier& key, float fallback)
    {
        // The first lane of the type decides. If it lacks the key, the fallback is returned
        // without trying later lanes of the same type.
        for (const auto& lane : profile.lanes)
            if (lane.runtimeTrackType.has_value() && *lane.runtimeTrackType == laneType)
                return readStyleFeature (lane.laneFeatures, key, fallback);

        return fallback;
    }

    void blendSwingPercent (float& swingPercent, float style, float weight)
    {
        // At 50 percent, style 0.5 and weight 0.4 give target 57 and result 50 + 7 * 0.4 = 52.8. A
        // percentage above the target is pulled down the same way: 70 towards 64 at weight 0.5
        // becomes 67.
        const auto w = clamp01 (weight);
        const auto target = clampTo (clamp01 (style) * swingSpan + swingFloor, swingFloor, swingTargetMax);
        const auto v = swingPercent + (target - swingPercent) * w;
        // The result has its own wider ceiling, because the starting percentage may lie above any
        // target.
        swingPercent = v < swingFloor ? swingFloor : std::min (v, swingMax);
    }

    void blendLaneMultiplier (float& multiplier, float target, float weight)
    {
        // From 1.0 towards 1.24 at weight 0.8 the result is 1.192. Target and result are both held
        // to 0..2, whatever the starting value.
        const auto w = clamp01 (weight);
        multiplier = clampTo (multiplier + (clampTo (target, 0.0f, multiplierMax) - multiplier) * w, 0.0f, multiplierMax);
    }

    void blendUnit (float& amount, float target, float weight)
    {
        // Callers pass weighted sums that can leave 0..1, so the target is clamped before
        // blending: 1.3 acts as 1. From 0.5 towards 0.9 at weight 0.5 the result is 0.7.
        const auto w = clamp01 (weight);
        amount = clamp01 (amount + (clamp01 (target) - amount) * w);
    }

    //==============================================================================
    StyleLabProfile resolveStyleLabProfile (int genre, int substyleIndex, juce::String* status)
    {
        // References are found by these names and not by the numeric codes, so the folder words
        // and the metadata must agree with them.
        const auto genreName = genreDisplayName (genre);
        const auto substyleName = substyleNameForIndex (genre, substyleIndex);

        juce::String reason;
        ReferenceSelectionReport report;

        // No Documents folder means no library: never read a folder relative to the working directory.
        const auto root = getStyleLabReferenceRoot();
        std::optional<StyleLabProfile> loaded;

        if (root != juce::File())
            loaded = loadStyleLabReferenceSet (genreName, substyleName, root, &reason, &report);

        if (loaded.has_value())
        {
            // The loader worked its genre out from the name, and unknown codes share the name
            // "Dust Groove". Storing the caller's code keeps the one that was asked for.
            loaded->genre = genre;
            loaded->selectionReport = report;

            if (status != nullptr)
                *status = "Style Lab reference";

            return std::move (*loaded);
        }

        // The reason the references failed; it stays empty when no library root exists and nothing
        // was searched.
        if (status != nullptr)
            *status = reason;

        auto fallback = buildStyleDefaultsProfile (genre, substyleIndex);
        // The defaults carry the report of the failed search, so storeReferenceInputs can still
        // put its status into the project.
        fallback.selectionReport = report;
        return fallback;
    }

    bool resolveStyleLanes (const StyleLabProfile& profile, PatternProject& project, const StyleApplyOptions& options, juce::String* status)
    {
        // All changes go to a copy. A missing track can turn up after several lanes were written,
        // and returning then must leave the caller's project as it was.
        auto w = project;
        const auto fromReferences = profile.usesReferences;

        // References only supply parameters for lanes the project already has; the layout is taken
        // from built-in profiles alone.
        if (options.rebuildLaneLayout && ! fromReferences)
            rebuildLayoutFromProfile (profile, w);

        for (const auto& lane : profile.lanes)
        {
            auto* track = w.findTrackByLaneId (lane.laneId);

            // The id is the more exact match and goes first; the type catches a track stored under
            // another id.
            if (track == nullptr && lane.runtimeTrackType.has_value())
                track = w.findTrackForType (*lane.runtimeTrackType);

            if (track == nullptr)
            {
                // A reference may contain lanes this project doesn't have, which are skipped. For
                // a built-in profile the same gap is an error, because its lanes define the
                // layout.
                if (fromReferences)
                    continue;

                if (status != nullptr)
                    *status = "Resolved style lane is missing backing track: " + lane.laneName;

                return false;
            }

            if (! fromReferences)
            {
                // A track found by type takes over the lane's id, so later lookups by id reach it.
                // A reference never renames tracks.
                track->laneId = lane.laneId;
                track->runtimeTrackType = lane.runtimeTrackType;
            }

            copyLaneParameters (lane, *track, options, fromReferences);
        }

        storeReferenceInputs (profile, w.styleControls);
        // Normalised before the move, so the caller's project is replaced by the final state in
        // one step.
        normalisePatternProject (w);
        project = std::move (w);

        if (status != nullptr)
            status->clear();

        return true;
    }

    //==============================================================================
    void applyDustgrooveControlOverrides (const StyleLabProfile& profile, PatternProject& project)
    {
        // Reference profiles move everything only part of the way.
        const auto w = profile.usesReferences ? 0.4f : 1.0f;
        // Read before any setting is blended, so the targets below come from the original values
        // and not from ones changed a line earlier.
        const auto g = readGroove (profile, project);
        const auto loose = readStyleFeature (profile, "dust_groove.groove_looseness", g.humanize);
        const auto perc = readStyleFeature (profile, "dust_groove.perc_sparsity", 0.4f);
        const auto clap = readStyleFeature (profile, "dust_groove.clap_focus", 0.7f);
        const auto kick = readLaneFeature (profile, LaneType::Kick, "lane.densityBias", 1.0f);
        const auto hat = readLaneFeature (profile, LaneType::HiHat, "lane.densityBias", 1.0f);
        const auto feel = readStyleFeature (profile, "dust_groove.swing_feel", g.swing);

        auto& s = project.settings;
        // The stronger of the two swings wins. With feel 0.6 and groove swing 0.4 the target is
        // 58.4; from 50 percent a built-in profile at weight 0.8 reaches 56.72, a reference at
        // 0.32 only 52.688.
        blendSwingPercent (s.swingPercent, std::max (feel, g.swing), w * 0.8f);
        blendUnit (s.timingAmount, g.timing * 0.45f + loose * 0.55f, w * 0.75f);
        blendUnit (s.humanizeAmount, g.humanize * 0.35f + loose * 0.65f, w * 0.85f);
        // Sparsity is subtracted: density 0.5, both lane biases at 1 and sparsity 0.4 give 0.35 +
        // 0.08 + 0.06 - 0.072 = 0.418.
        blendUnit (s.densityAmount, g.density * 0.7f + kick * 0.08f + hat * 0.06f - perc * 0.18f, w * 0.7f);

        // Some targets stay below 1 on purpose of their constants: index 16 spans 0.56 to 0.74 for
        // sparsity 1 to 0, so it is thinned throughout that range. Index 7 only rises, to 1.168 at
        // clap 0.7.
        blendMultipliers (project, {
                                       { 8, kick * 0.14f + 0.96f, w * 0.55f },
                                       { 0, hat * 0.1f + 0.92f, w * 0.45f },
                                       { 7, clap * 0.24f + 1.0f, w * 0.8f },
                                       { 16, (1.0f - perc) * 0.18f + 0.56f, w * 0.75f },
                                       { 2, (1.0f - perc) * 0.16f + 0.66f, w * 0.7f },
                                       { 22, clap * 0.18f + 1.0f - perc * 0.08f, w * 0.7f },
                                   });
    }

    void applyRapControlOverrides (const StyleLabProfile& profile, PatternProject& project)
    {
        // The weights below are fixed: unlike the Dust Groove overrides, these don't weaken for
        // reference profiles.
        const auto g = readGroove (profile, project);
        const auto loose = readStyleFeature (profile, "rap.groove_looseness", 0.2f);
        const auto support = readStyleFeature (profile, "rap.support_density", 0.35f);
        const auto accent = readStyleFeature (profile, "rap.accent_push", 0.55f);

        auto& s = project.settings;
        blendSwingPercent (s.swingPercent, g.swing, 0.4f);
        blendUnit (s.timingAmount, g.timing * 0.65f + loose * 0.2f, 0.45f);
        blendUnit (s.humanizeAmount, g.humanize * 0.6f + loose * 0.25f, 0.5f);
        // The factors add up to 0.9, so inputs within 0..1 never ask for full density: support
        // 0.35 and density 0.5 give 0.063 + 0.36 = 0.423.
        blendUnit (s.densityAmount, support * 0.18f + g.density * 0.72f, 0.55f);

        // At the fallback accent of 0.55, index 7 has target 1.077 and moves from 1 to about 1.05
        // at weight 0.65. Index 12 stays below 1 for any support within 0..1.
        blendMultipliers (project, {
                                       { 7, accent * 0.14f + 1.0f, 0.65f },
                                       { 2, support * 0.12f + 0.88f, 0.5f },
                                       { 16, support * 0.12f + 0.82f, 0.55f },
                                       { 12, support * 0.14f + 0.78f, 0.6f },
                                       { 22, accent * 0.1f + 0.94f + support * 0.08f, 0.6f },
                                   });
    }

    void applyTrapControlOverrides (const StyleLabProfile& profile, PatternProject& project)
    {
        const auto g = readGroove (profile, project);
        const auto sub = readStyleFeature (profile, "trap.hat_subdivision", 0.55f);
        const auto bounce = readStyleFeature (profile, "trap.bounce", 0.5f);
        const auto e808 = readStyleFeature (profile, "trap.emphasis_808", 0.75f);
        const auto open = readStyleFeature (profile, "trap.open_hat_profile", 0.35f);

        auto& s = project.settings;
        // Bounce adds to the swing, but the sum is at most 0.8 for inputs within 0..1, which is
        // 61.2 percent. Swing 0.5 and bounce 0.5 give 0.4, or 55.6 percent.
        blendSwingPercent (s.swingPercent, g.swing * 0.6f + bounce * 0.2f, 0.3f);
        blendUnit (s.timingAmount, g.timing * 0.7f + bounce * 0.18f, 0.45f);
        blendUnit (s.humanizeAmount, sub * 0.1f + g.humanize * 0.55f, 0.35f);
        blendUnit (s.densityAmount, g.density * 0.58f + sub * 0.18f + e808 * 0.16f, 0.75f);

        // Index 2 changes direction with its input: open-hat values below one third give a target
        // under 1 and larger ones a target above it. The fallback of 0.35 lands at 1.004, almost
        // unchanged.
        blendMultipliers (project, {
                                       { 0, sub * 0.22f + 1.0f, 0.8f },
                                       { 18, bounce * 0.24f + 0.96f, 0.75f },
                                       { 21, e808 * 0.3f + 1.0f, 0.85f },
                                       { 2, open * 0.24f + 0.92f, 0.75f },
                                       { 25, bounce * 0.22f + 1.0f, 0.8f },
                                       { 23, e808 * 0.18f + 1.0f, 0.7f },
                                   });
    }

    void applyDrillControlOverrides (const StyleLabProfile& profile, PatternProject& project)
    {
        const auto g = readGroove (profile, project);
        // These reads feed the fallback formulas below, so a profile without the lanes or the
        // "drill." keys still gets complete values.
        const auto hatDensity = readLaneFeature (profile, LaneType::HiHat, "lane.densityBias", 1.0f);
        const auto hatVar = readLaneFeature (profile, LaneType::HiHat, "lane.rgVariationIntensity", 0.8f);
        const auto fx = readLaneFeature (profile, LaneType::HatFX, "lane.hatFxIntensity", 0.4f);
        const auto clapProb = readLaneFeature (profile, LaneType::ClapGhost, "lane.noteProbability", 0.25f);
        const auto subAct = readLaneFeature (profile, LaneType::Sub808, "lane.sub808Activity", 0.85f);

        // Each key falls back to a value computed from the lane reads; five are read a second time
        // under their reference key, starting from the first read.
        const auto motion = readStyleFeature (profile, "drill.hat_motion", clamp01 (hatVar * 0.3f + hatDensity * 0.52f + fx * 0.18f));
        const auto gap = readStyleFeature (profile, "drill.gap_intent", clamp01 ((1.0f - clamp01 (g.density)) * 0.18f + 0.28f + fx * 0.2f));
        const auto support = readStyleFeature (profile, "drill.support_accent", clamp01 (clapProb * 0.46f + 0.24f + fx * 0.3f));
        const auto lowEnd = readStyleFeature (profile, "drill.low_end_coupling", clamp01 (subAct * 0.6f + 0.28f + g.density * 0.1f));

        auto roll = readStyleFeature (profile, "drill.hat_roll_length", clamp01 (fx * 0.22f + hatVar * 0.62f));
        // A reference key replaces the first value entirely; there is no averaging. Without it the
        // roll from the line above passes through, 0.584 with the lane fallbacks.
        roll = readStyleFeature (profile, "drill.ref_hat_roll_length", roll);

        auto variation = readStyleFeature (profile, "drill.hat_density_variation", clamp01 (gap * 0.12f + hatVar * 0.72f));
        variation = readStyleFeature (profile, "drill.ref_hat_density_variation", variation);

        auto accentPattern = readStyleFeature (profile, "drill.hat_accent_pattern", clamp01 (clapProb * 0.3f + fx * 0.54f + gap * 0.1f));
        accentPattern = readStyleFeature (profile, "drill.ref_hat_accent_alternation", accentPattern);

        // Uses the variation after its reference key was applied, so a reference for variation
        // also shifts burst and triplet when those have no key of their own.
        auto burst = readStyleFeature (profile, "drill.hat_burst", clamp01 (variation * 0.24f + fx * 0.58f + motion * 0.1f));
        burst = readStyleFeature (profile, "drill.ref_hat_burst", burst);

        auto triplet = readStyleFeature (profile, "drill.hat_triplet", clamp01 (variation * 0.34f + roll * 0.28f + motion * 0.18f));
        triplet = readStyleFeature (profile, "drill.ref_hat_triplet", triplet);

        auto& s = project.settings;
        // The target is at most 0.36 for inputs within 0..1, about 55 percent, so a higher swing
        // is eased down. At gap 0.45 and swing 0.5 the target is 52.49, and 60 percent becomes
        // about 58.65.
        blendSwingPercent (s.swingPercent, clamp01 (gap * 0.04f + g.swing * 0.32f), 0.18f);
        blendUnit (s.timingAmount, g.timing * 0.72f + motion * 0.1f + gap * 0.08f, 0.35f);
        blendUnit (s.humanizeAmount, g.humanize * 0.66f + variation * 0.12f + motion * 0.08f, 0.35f);
        blendUnit (s.densityAmount, hatDensity * 0.14f + g.density * 0.58f + fx * 0.08f + subAct * 0.1f, 0.55f);

        // For inputs within 0..1 the targets run from 0.82 to 1.57, clear of the 0..2 limits.
        // Motion 0.832 gives index 24 a target of about 1.379, and a multiplier of 1 ends near
        // 1.322.
        blendMultipliers (project, {
                                       { 24, motion * 0.6f + 0.88f, 0.85f },
                                       { 22, support * 0.45f + 0.9f, 0.8f },
                                       { 23, lowEnd * 0.55f + 0.92f, 0.85f },
                                       { 27, roll * 0.75f + 0.82f, 0.85f },
                                       { 28, variation * 0.7f + 0.86f, 0.8f },
                                       { 29, accentPattern * 0.65f + 0.88f, 0.8f },
                                       { 30, gap * 0.6f + 0.86f, 0.8f },
                                       { 31, burst * 0.7f + 0.82f, 0.8f },
                                       { 32, triplet * 0.72f + 0.82f, 0.8f },
                                   });
    }

    //==============================================================================
    void PatternProject::resetStyleControls()
    {
        // Only multipliers and source info are reset. The reference inputs must stay, because
        // resolveStyleLanes has just stored them when applyStyleProfile calls this.
        styleControls.styleMultipliers = neutralStyleMultipliers();
        styleControls.sourceInfo = {};
    }

    LaneTrack* PatternProject::findTrackByLaneId (const juce::String& laneId)
    {
        // The first match wins, and the pointer leads into tracks, so it must be used before that
        // list changes.
        for (auto& track : tracks)
            if (track.laneId == laneId)
                return &track;

        return nullptr;
    }

    LaneTrack* PatternProject::findTrackForType (int laneType)
    {
        // Either type field is enough, so a track whose runtime type is missing or different is
        // still found through its own type.
        for (auto& track : tracks)
            if ((track.runtimeTrackType.has_value() && *track.runtimeTrackType == laneType) || track.type == laneType)
                return &track;

        return nullptr;
    }

    bool PatternProject::applyStyleProfile (int genre, juce::String* status)
    {
        // Any text left in status here is provisional: resolveStyleLanes clears it or replaces it
        // with its error.
        const auto profile = resolveStyleLabProfile (genre, substyleIndexOf (settings, genre), status);

        // On failure the project is untouched, including its multipliers, as the reset comes only
        // afterwards.
        if (! resolveStyleLanes (profile, *this, StyleApplyOptions {}, status))
            return false;

        // Must precede the overrides, which blend from the current multipliers; otherwise the
        // previous style would carry over into this one.
        resetStyleControls();

        switch (genre)
        {
            case genreDustgroove:
                applyDustgrooveControlOverrides (profile, *this);
                break;
            case genreRap:
                applyRapControlOverrides (profile, *this);
                break;
            case genreTrap:
                applyTrapControlOverrides (profile, *this);
                break;
            case genreDrill:
                applyDrillControlOverrides (profile, *this);
                break;
            // Any other code gets the lanes and neutral multipliers, with its groove settings
            // unblended.
            default:
                break;
        }

        if (status != nullptr)
            status->clear();

        return true;
    }
} // namespace dsg
