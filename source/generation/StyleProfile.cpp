/*
 * Builds the fallback style profile of a genre and substyle from the built-in tables, and provides
 * the feature writers that reference profiles reuse. An index is first clamped to the genre's
 * substyle list; the substyle then supplies groove features shared by the genres, features of its
 * own genre, and features for each lane of the runtime registry that has a track type. Feature
 * values are scaled and clamped to 0..1, so that features from different tables can be compared
 * and averaged.
 */
#include "generation/StyleProfile.h"

#include "generation/DustgrooveSubstyleProfiles.h"
#include "generation/RapSubstyleProfiles.h"
#include "generation/StyleLaneLayout.h"
#include "generation/TrapSubstyleProfiles.h"
#include "model/LaneTypes.h"
#include "model/RuntimeLaneLayout.h"

#include <algorithm>

namespace dsg
{
    namespace
    {
        constexpr float swingFloor = 50.0f; // straight time, in percent
        constexpr float swingSpan = 14.0f;  // 64 % swing reads as a full 1.0

        float clamp01 (float x) noexcept { return std::min (std::max (x, 0.0f), 1.0f); }

        // 57 % swing gives (57 - 50) / 14 = 0.5; anything at or below 50 % gives 0.
        float swingFeel (float swingPercent) noexcept { return clamp01 ((swingPercent - swingFloor) / swingSpan); }

        void put (juce::NamedValueSet& set, const char* key, float value)
        {
            set.set (juce::Identifier (key), juce::var (static_cast<double> (value)));
        }

        // The lists are built on the first call and live until the program ends, so the returned
        // reference stays valid. An unknown genre gets the Dust Groove list, in line with
        // genreDisplayName.
        const juce::StringArray& substyleNamesOf (int genre)
        {
            static const juce::StringArray dustgroove = dustgrooveSubstyleNames();
            static const juce::StringArray rap = rapSubstyleNames();
            static const juce::StringArray trap = trapSubstyleNames();
            static const juce::StringArray drill = drillSubstyleNames();

            switch (genre)
            {
                case genreRap:   return rap;
                case genreTrap:  return trap;
                case genreDrill: return drill;
                default:         return dustgroove;
            }
        }

        void writeDustgrooveFeatures (juce::NamedValueSet& features, int index)
        {
            const auto& p = dustgrooveSubstyleProfile (index);
            put (features, "dust_groove.groove_looseness", clamp01 (p.busyEnergy * 0.35f + p.baseEnergy));
            // Sparsity is the inverse of density: a percussion density of 0.3 gives 0.7.
            put (features, "dust_groove.perc_sparsity", clamp01 (1.0f - p.percussionDensity));
            put (features, "dust_groove.clap_focus", clamp01 (p.clapGhostActivation));
            put (features, "dust_groove.swing_feel", swingFeel (p.swingPercent));
        }

        void writeRapFeatures (juce::NamedValueSet& features, int index)
        {
            const auto& p = rapSubstyleProfile (index);
            put (features, "rap.groove_looseness", clamp01 (p.grooveLooseness));
            // The three amounts are summed before scaling, so 0.1 each gives 0.54, and the feature
            // is full once they add up to about 0.56.
            put (features, "rap.support_density", clamp01 ((p.percAmount + p.supportAmount + p.rideAmount) * 1.8f));
            put (features, "rap.accent_push", clamp01 (p.accentPush));
            put (features, "rap.swing_feel", swingFeel (p.swingPercent));
        }

        void writeTrapFeatures (juce::NamedValueSet& features, int index)
        {
            const auto& p = trapSubstyleProfile (index);
            // The lane shape is looked up by the profile's id, not by the substyle index.
            const auto s = trapLaneShapeProfile (p.id);
            put (features, "trap.hat_subdivision", clamp01 ((p.hatFxDensity + p.hatDensity + s.hatFxDensityMax) / 3.0f));
            put (features, "trap.bounce", clamp01 ((s.bouncePush * 0.25f + s.bounceBase) * 0.5f));
            put (features, "trap.emphasis_808", clamp01 (p.sub808Emphasis));
            // Doubled before the clamp, so an open hat chance of 0.5 already reads as full.
            put (features, "trap.open_hat_profile", clamp01 (p.openHatChance * 2.0f));
        }

        // Drill features are derived from the lane profiles of the substyle definition, mainly the
        // hats and HatFX. The weights of a feature add up to at most 1.0, constants included, so
        // inputs in 0..1 stay in range without the clamp.
        void writeDrillFeatures (juce::NamedValueSet& features, int index)
        {
            const auto& d = getSubstyle (genreDrill, index);
            const auto& hat = laneProfileForKind (d, LaneType::HiHat);
            const auto& fx = laneProfileForKind (d, LaneType::HatFX);
            const auto& clap = laneProfileForKind (d, LaneType::ClapGhost);
            const auto& sub = laneProfileForKind (d, LaneType::Sub808);

            // clang-format off
            put (features, "drill.hat_motion",            clamp01 (hat.density * 0.4f + hat.variationKeep * 0.36f + fx.hatFxIntensity * 0.24f));
            put (features, "drill.hat_roll_length",       clamp01 (hat.variationKeep * 0.58f + fx.hatFxIntensity * 0.26f));
            put (features, "drill.hat_density_variation", clamp01 (hat.phraseEndingProbability * 0.14f + hat.variationKeep * 0.72f));
            put (features, "drill.hat_accent_pattern",    clamp01 (clap.noteProbability * 0.28f + fx.hatFxIntensity * 0.46f + hat.phraseEndingProbability * 0.14f));
            put (features, "drill.hat_burst",             clamp01 (hat.variationKeep * 0.22f + fx.hatFxIntensity * 0.52f + hat.phraseEndingProbability * 0.12f));
            put (features, "drill.hat_triplet",           clamp01 (hat.variationKeep * 0.38f + hat.phraseEndingProbability * 0.34f + hat.density * 0.12f));
            // A thinner substyle leaves more intended gaps: a phrase ending probability of 0.5 and
            // a density of 0.6 give 0.23 + 0.22 + 0.08 = 0.53. The inner clamp keeps a density
            // above 1 from lowering the sum. A reference rhythm is later mixed into this value and
            // does not replace it outright.
            put (features, "drill.gap_intent",            clamp01 (hat.phraseEndingProbability * 0.46f + 0.22f + (1.0f - clamp01 (d.densityAmount)) * 0.2f));
            put (features, "drill.support_accent",        clamp01 (clap.noteProbability * 0.44f + 0.2f + fx.hatFxIntensity * 0.26f));
            put (features, "drill.low_end_coupling",      clamp01 (sub.sub808Activity * 0.62f + 0.22f + sub.density * 0.1f));
            // clang-format on
        }
    } // namespace

    juce::String genreDisplayName (int genre)
    {
        switch (genre)
        {
            case genreRap:   return "Rap";
            case genreTrap:  return "Trap";
            case genreDrill: return "Drill";
            default:         return "Dust Groove";
        }
    }

    // In a list of five, index 9 becomes 4 and -1 becomes 0. An empty list also gives 0, so the
    // result is a position in the list just when the list has names.
    int clampSubstyleIndex (int genre, int index)
    {
        const auto count = substyleNamesOf (genre).size();

        if (count == 0 || index < 0)
            return 0;

        return std::min (index, count - 1);
    }

    juce::String substyleNameForIndex (int genre, int index)
    {
        return substyleNamesOf (genre)[clampSubstyleIndex (genre, index)];
    }

    // The clap ghost, ghost kick and ride share one role, so a role name does not lead back to a
    // single lane type.
    juce::String laneRoleKindName (int laneType)
    {
        switch (laneType)
        {
            case LaneType::HiHat:     return "carrier";
            case LaneType::OpenHat:   return "accent";
            case LaneType::Snare:     return "backbeat";
            case LaneType::ClapGhost:
            case LaneType::GhostKick:
            case LaneType::Ride:      return "support";
            case LaneType::Kick:      return "core_pulse";
            case LaneType::Cymbal:    return "crash";
            case LaneType::Perc:      return "texture";
            case LaneType::HatFX:     return "accent_fx";
            case LaneType::Sub808:    return "bass_anchor";
            default:                  return "lane";
        }
    }

    // These keys are the same for each genre, unlike those of writeGenreStyleFeatures, which carry
    // a genre prefix.
    void writeGrooveFeatures (StyleLabProfile& profile, const SubstyleDefinition& definition)
    {
        put (profile.features, "groove.swing", swingFeel (definition.swingPercent));
        put (profile.features, "groove.timing", clamp01 (definition.timingAmount));
        put (profile.features, "groove.humanize", clamp01 (definition.humanizeAmount));
        put (profile.features, "groove.density", clamp01 (definition.densityAmount));
    }

    // The index is passed on unchanged, so callers clamp it first. An unknown genre adds no
    // features here, although its names fall back to Dust Groove.
    void writeGenreStyleFeatures (StyleLabProfile& profile, int genre, int substyleIndex)
    {
        switch (genre)
        {
            case genreDustgroove: writeDustgrooveFeatures (profile.features, substyleIndex); break;
            case genreRap:        writeRapFeatures (profile.features, substyleIndex); break;
            case genreTrap:       writeTrapFeatures (profile.features, substyleIndex); break;
            case genreDrill:      writeDrillFeatures (profile.features, substyleIndex); break;
            default:              break;
        }
    }

    // The nine lane features are written for any type, but a groove weight just for the six types
    // in the switch; a snare or ride lane, for instance, gets none from here.
    void writeLaneFeatures (StyleProfileLane& lane, const SubstyleLaneProfile& p, int laneType)
    {
        auto& f = lane.laneFeatures;
        put (f, "lane.densityBias", clamp01 (p.density));
        put (f, "lane.timingBias", clamp01 (p.timing));
        put (f, "lane.humanizeBias", clamp01 (p.humanize));
        put (f, "lane.noteProbability", clamp01 (p.noteProbability));
        put (f, "lane.phraseEndingProbability", clamp01 (p.phraseEndingProbability));
        put (f, "lane.mutationIntensity", clamp01 (p.mutationScale));
        put (f, "lane.rgVariationIntensity", clamp01 (p.variationKeep));
        put (f, "lane.hatFxIntensity", clamp01 (p.hatFxIntensity));
        put (f, "lane.sub808Activity", clamp01 (p.sub808Activity));

        auto& w = lane.laneGrooveWeights;

        switch (laneType)
        {
            case LaneType::HiHat:     put (w, "groove.motionStrength", clamp01 (p.density)); break;
            case LaneType::OpenHat:   put (w, "groove.openAccent", clamp01 (p.noteProbability)); break;
            case LaneType::ClapGhost: put (w, "groove.backbeatSupport", clamp01 (p.noteProbability)); break;
            case LaneType::Kick:      put (w, "groove.anchorStrength", clamp01 (p.density)); break;
            case LaneType::Perc:      put (w, "groove.textureWeight", clamp01 (p.density)); break;
            // The larger value wins, so a sparse but active bass keeps its weight: a density of
            // 0.3 with an activity of 0.7 gives 0.7.
            case LaneType::Sub808:    put (w, "groove.bassWeight", clamp01 (std::max (p.density, p.sub808Activity))); break;
            default:                  break;
        }
    }

    StyleLabProfile buildStyleDefaultsProfile (int genre, int substyleIndex)
    {
        // Clamped once here, so that the name, the definition and the genre features refer to the
        // same substyle.
        const auto index = clampSubstyleIndex (genre, substyleIndex);

        StyleLabProfile profile;
        profile.genre = genre;
        profile.genreName = genreDisplayName (genre);
        profile.substyleName = substyleNameForIndex (genre, index);
        profile.sourceLabel = "StyleDefaults fallback";
        profile.mode = "fallback";

        const auto& definition = getSubstyle (genre, index);
        writeGrooveFeatures (profile, definition);
        writeGenreStyleFeatures (profile, genre, index);

        // Lanes keep the order of the registry.
        for (const auto& entry : runtimeLaneRegistry().lanes)
        {
            auto lane = profileLaneFromLayout (entry);

            // An entry without a track type has no lane profile to read: it keeps its layout
            // values and default parameters and gets no lane features.
            if (entry.runtimeTrackType.has_value())
            {
                const auto type = *entry.runtimeTrackType;
                const auto& p = laneProfileForKind (definition, type);
                lane.enabledByDefault = p.enabled;
                // Marks the parameters below as real values, so layoutEntryFromProfileLane reads
                // enabled. Both enabled fields come from the same profile value and agree at this
                // point.
                lane.laneParamsAvailable = true;
                lane.enabled = p.enabled;
                lane.laneVolume = p.volume;
                lane.laneRole = laneRoleKindName (type);
                writeLaneFeatures (lane, p, type);
            }

            profile.lanes.push_back (std::move (lane));
        }

        return profile;
    }
} // namespace dsg
