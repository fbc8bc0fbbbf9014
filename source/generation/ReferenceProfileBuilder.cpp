/*
 * Turns saved references, best first, into a style profile in two stages. The first starts from
 * the substyle's built-in features and takes over one reference's lanes and note inputs; the
 * ranked stage then changes such a profile in place. It reduces each record to a features-only
 * profile, averages those by rank weight, adds the library ratios and replaces the hat and kick
 * inputs. Records and weights are matched by position, so their order has to stay the same
 * throughout. The Drill hat rhythm goes in last, since it overwrites or mixes with features
 * written before it.
 */
#include "generation/ReferenceProfileBuilder.h"

#include "generation/SubstyleCatalogue.h"
#include "library/StyleReferenceLookups.h"

#include <algorithm>
#include <map>

namespace dsg
{
    namespace
    {
        // With three references the weights sum to 2.10, so the best one counts for about 48 %,
        // the second for 31 % and the third for 21 %.
        constexpr float firstRankWeight = 1.0f;
        constexpr float secondRankWeight = 0.65f;
        constexpr float laterRankWeight = 0.45f;
        constexpr float priorityScale = 100.0f;
        constexpr float notesPerBarScale = 24.0f; // a bar of 24 notes counts as full density

        float clamp01 (float v) noexcept { return std::min (std::max (v, 0.0f), 1.0f); }

        void putDouble (juce::NamedValueSet& features, const char* key, double value)
        {
            features.set (key, value);
        }

        void putInt (juce::NamedValueSet& features, const char* key, int value)
        {
            features.set (key, value);
        }

        // A juce::var holding text would also convert to a number, so the type is checked before
        // converting. Booleans take part as 0 or 1.
        bool isNumeric (const juce::var& v) noexcept
        {
            return v.isInt() || v.isInt64() || v.isDouble() || v.isBool();
        }

        juce::String folderNameOf (const StyleLabReferenceRecord& record)
        {
            return record.folder.getFileName();
        }

        // Copies the layout and parameters as the reference holds them; the substyle definition is
        // used just for the lane features of a backed lane.
        StyleProfileLane profileLaneFromReference (const StyleLabReferenceLane& reference, const SubstyleDefinition& definition)
        {
            StyleProfileLane lane;
            lane.laneId = reference.laneId;
            lane.laneName = reference.laneName;
            lane.groupName = reference.groupName;
            lane.dependencyName = reference.dependencyName;
            lane.generationPriority = reference.generationPriority;
            lane.isCore = reference.isCore;
            lane.isVisibleInEditor = reference.isVisibleInEditor;
            lane.enabledByDefault = reference.enabledByDefault;
            lane.supportsDragExport = reference.supportsDragExport;
            lane.isGhostTrack = reference.isGhostTrack;
            lane.isRuntimeRegistryLane = reference.isRuntimeRegistryLane;
            lane.defaultMidiNote = reference.defaultMidiNote;

            const auto& params = reference.params;
            // When this is set, layoutEntryFromProfileLane takes the lane's enabled parameter
            // instead of enabledByDefault.
            lane.laneParamsAvailable = params.present;
            lane.enabled = params.enabled;
            lane.muted = params.muted;
            lane.solo = params.solo;
            lane.locked = params.locked;
            lane.laneRole = params.laneRole;
            lane.laneVolume = params.laneVolume;
            lane.selectedSampleIndex = params.selectedSampleIndex;
            lane.selectedSampleName = params.selectedSampleName;
            lane.sound = params.sound;
            lane.noteCount = params.noteCount;
            lane.taggedNoteCount = params.taggedNoteCount;

            // A lane that is not backed, or whose type name is unknown, keeps its default runtime
            // type and gets no lane features, but it still stays in the profile.
            if (reference.bindingKind == "backed")
            {
                if (const auto type = laneTypeFromName (reference.runtimeTrackType))
                {
                    lane.runtimeTrackType = type;
                    writeLaneFeatures (lane, laneProfileForKind (definition, *type), *type);
                }
            }

            return lane;
        }

        // A priority of 65 gives 0.65; negative priorities give 0 and those above 100 give 1.
        float priorityRatio (const StyleLabReferenceRecord& r) { return clamp01 ((float) r.referencePriority / priorityScale); }

        // The guard avoids a division by zero for a reference without notes; 12 tagged notes of 48
        // give 0.25.
        float taggedNoteRatio (const StyleLabReferenceRecord& r)
        {
            return r.totalNotes <= 0 ? 0.0f : clamp01 ((float) r.taggedNotes / (float) r.totalNotes);
        }

        // For example, 48 notes over 4 bars are 12 a bar, which gives 12 / 24 = 0.5.
        float noteDensity (const StyleLabReferenceRecord& r)
        {
            return r.totalNotes < 1 || r.bars < 1 ? 0.0f : clamp01 ((float) r.totalNotes / (float) r.bars / notesPerBarScale);
        }

        float backedLaneRatio (const StyleLabReferenceRecord& r)
        {
            return r.totalRuntimeLaneCount <= 0 ? 0.0f : clamp01 ((float) r.backedLaneCount / (float) r.totalRuntimeLaneCount);
        }

        // What the blend reads of a single-reference profile: its features, which are the built-in
        // features of its substyle and, for Drill, its hi-hat rhythm. Its lanes and note inputs are not
        // built, which keeps a selection of many references fast.
        StyleLabProfile referenceFeatureProfile (int genre, const StyleLabReferenceRecord& record)
        {
            StyleLabProfile profile;
            // The clamp turns a negative index into 0 and one that is too large into the last
            // substyle, so both feature writers get an index within the genre's list.
            const auto index = clampSubstyleIndex (genre, substyleIndexFromName (genre, record.substyle));
            writeGrooveFeatures (profile, getSubstyle (genre, index));
            writeGenreStyleFeatures (profile, genre, index);

            // Comes after the genre features, because the gap intent is mixed with the built-in
            // value already in the profile.
            if (genre == genreDrill)
                writeDrillReferenceFeatures (profile, analyseDrillHatRhythm (record));

            return profile;
        }

        // Collects the values in record order, so that weight i applies to record i.
        template <typename Ratio>
        double weightedRatio (const std::vector<StyleLabReferenceRecord>& records, const std::vector<float>& weights, Ratio ratio)
        {
            std::vector<float> values;

            for (const auto& record : records)
                values.push_back (ratio (record));

            return weightedMean (values, weights);
        }
    } // namespace

    // A count of 0 or less gives an empty list; four references give 1.0, 0.65, 0.45 and 0.45. The
    // weights are not normalised: weightedMean and blendProfileFeatures divide by the weight sum
    // themselves.
    std::vector<float> referenceBlendWeights (int count)
    {
        std::vector<float> weights;

        for (int i = 0; i < count; ++i)
            weights.push_back (i == 0 ? firstRankWeight : i == 1 ? secondRankWeight
                                                                 : laterRankWeight);

        return weights;
    }

    // Entries beyond the shorter list are ignored. Values 0.9 and 0.3 with weights 1.0 and 0.65
    // give (0.9 + 0.195) / 1.65, about 0.66.
    float weightedMean (const std::vector<float>& values, const std::vector<float>& weights)
    {
        double sum = 0.0;
        double weightSum = 0.0;

        for (size_t i = 0; i < values.size() && i < weights.size(); ++i)
        {
            sum += (double) values[i] * (double) weights[i];
            weightSum += (double) weights[i];
        }

        return weightSum <= 0.0 ? 0.0f : (float) (sum / weightSum);
    }

    StyleLabProfile buildSingleReferenceProfile (int genre, const StyleLabReferenceRecord& record)
    {
        const auto index = substyleIndexFromName (genre, record.substyle);
        auto profile = buildStyleDefaultsProfile (genre, index);
        const auto name = folderNameOf (record);

        profile.genreName = record.genre;
        profile.substyleName = record.substyle;
        profile.sourceLabel = name;
        profile.usesReferences = true;
        profile.referenceCount = 1;
        profile.primaryReference = name;
        profile.mode = "single-best-reference";

        const auto& definition = getSubstyle (genre, index);
        // The default lanes go, so the result holds just the reference's lanes in their order; a
        // reference without lanes gives a profile without lanes.
        profile.lanes.clear();

        for (const auto& lane : record.lanes)
            profile.lanes.push_back (profileLaneFromReference (lane, definition));

        // One read of the notes serves the input and both one-reference sets.
        const auto notes = readReferenceProjectTracks (record);
        auto hat = buildHatReferenceInput (notes);

        // An input without bars is treated like an invalid one, and the hat fields keep what the
        // defaults profile left in them. The name is set before the copies, so that the single
        // input and the one in the set both carry it.
        if (hat.valid && ! hat.bars.empty())
        {
            hat.referenceName = name;
            profile.hatReference = hat;
            profile.hatReferenceSet = HatReferenceSet { true, 1, { hat } };
        }

        auto kick = buildKickReferenceInput (notes);

        // Kicks are stored here as a set alone, without a separate single input, so this is the
        // last use of the local value.
        if (kick.valid && ! kick.bars.empty())
            profile.kickReferenceSet = KickReferenceSet { true, 1, { std::move (kick) } };

        if (genre == genreDrill)
            writeDrillReferenceFeatures (profile, analyseDrillHatRhythm (record));

        return profile;
    }

    // Expects the best reference at the front: the primary name, the single hat input and the
    // largest weight all go to that position.
    void buildRankedReferenceProfile (StyleLabProfile& profile, int genre, const std::vector<StyleLabReferenceRecord>& records)
    {
        const auto count = (int) records.size();

        if (count == 0)
            return;

        profile.referenceCount = count;
        profile.primaryReference = folderNameOf (records.front());

        // The limit is recorded and picks the mode name, but the records are not cut here: each
        // one passed in takes part in the blend.
        const auto topN = styleLabTopN();

        if (count >= 2)
            profile.mode = topN > 0 ? "ranked-reference-top-n" : "ranked-reference-all";
        else
            profile.mode = "single-best-reference";

        // These two keys survive the blend below, since the per-reference profiles do not contain
        // them.
        putInt (profile.features, "stylelab.reference_top_n", topN);
        putInt (profile.features, "stylelab.reference_selected_count", count);

        const auto weights = referenceBlendWeights (count);
        std::vector<StyleLabProfile> singles;

        for (const auto& record : records)
            singles.push_back (referenceFeatureProfile (genre, record));

        // With one reference the blend changes nothing, and the profile keeps the features it came
        // with.
        blendProfileFeatures (profile, singles, weights);
        writeLibraryFeatures (profile, records, weights);

        const auto hatSet = buildHatReferenceSet (records);
        // An invalid set clears the field, so a set left by the single-reference stage cannot
        // outlive this step.
        profile.hatReferenceSet = hatSet.valid ? std::optional<HatReferenceSet> (hatSet) : std::nullopt;

        const auto kickSet = buildKickReferenceSet (records);
        profile.kickReferenceSet = kickSet.valid ? std::optional<KickReferenceSet> (kickSet) : std::nullopt;

        auto hat = buildHatReferenceInput (records.front());
        // Reset first, so that a best reference without usable hats does not leave an older input
        // behind.
        profile.hatReference.reset();

        if (hat.valid && ! hat.bars.empty())
        {
            hat.referenceName = profile.primaryReference;
            profile.hatReference = std::move (hat);
        }

        // Has to follow the blend: it replaces the blended hat motion and mixes the gap intent
        // with the blended value. Before the blend, its results would be overwritten.
        if (genre == genreDrill)
            writeDrillReferenceFeatures (profile, analyseDrillReferenceHats (records, weights));
    }

    void blendProfileFeatures (StyleLabProfile& profile, const std::vector<StyleLabProfile>& profiles, const std::vector<float>& weights)
    {
        if (profiles.size() < 2)
            return;

        struct Sum
        {
            double total = 0.0;
            double weight = 0.0;
        };

        std::map<juce::String, Sum> sums; // ascending key order

        for (size_t i = 0; i < profiles.size() && i < weights.size(); ++i)
        {
            const auto& features = profiles[i].features;

            for (int k = 0; k < features.size(); ++k)
            {
                const auto& value = *features.getVarPointerAt (k);

                if (! isNumeric (value))
                    continue;

                // The weight is summed per key, so a profile that lacks a feature does not pull
                // its mean towards 0: a key held by the second profile alone, at 0.4, blends to
                // 0.4.
                auto& sum = sums[features.getName (k).toString()];
                sum.total += (double) value * (double) weights[i];
                sum.weight += (double) weights[i];
            }
        }

        // Sums run in double and the result is rounded to single precision. Features of the target
        // that no per-reference profile holds stay as they were.
        for (const auto& [key, sum] : sums)
            if (sum.weight > 0.0)
                profile.features.set (juce::Identifier (key), (double) (float) (sum.total / sum.weight));
    }

    void writeLibraryFeatures (StyleLabProfile& profile, const std::vector<StyleLabReferenceRecord>& records, const std::vector<float>& weights)
    {
        if (records.empty())
            return;

        // Each ratio is clamped to 0..1 per record before averaging, so one extreme record cannot
        // push a mean out of that range.
        auto& f = profile.features;
        putDouble (f, "library.reference_priority", weightedRatio (records, weights, priorityRatio));
        putDouble (f, "library.tagged_note_ratio", weightedRatio (records, weights, taggedNoteRatio));
        putDouble (f, "library.note_density", weightedRatio (records, weights, noteDensity));
        putDouble (f, "library.backed_lane_ratio", weightedRatio (records, weights, backedLaneRatio));
        putInt (f, "library.reference_count", (int) records.size());
    }

    // An invalid rhythm leaves the built-in Drill features untouched instead of writing zeros over
    // them.
    void writeDrillReferenceFeatures (StyleLabProfile& profile, const DrillHatRhythm& rhythm)
    {
        if (! rhythm.valid)
            return;

        auto& f = profile.features;
        putDouble (f, "drill.ref_hat_roll_length", rhythm.rollLength);
        putDouble (f, "drill.ref_hat_density_variation", rhythm.densityVariation);
        putDouble (f, "drill.ref_hat_accent_alternation", rhythm.accentAlternation);
        putDouble (f, "drill.ref_hat_gap_intent", rhythm.gapIntent);
        putDouble (f, "drill.ref_hat_burst", rhythm.burst);
        putDouble (f, "drill.ref_hat_triplet", rhythm.triplet);

        // The base of 0.36 and the five weights add up to 1.0, so a still rhythm gives 0.36 and a
        // full one 1.0. A roll length and burst of 0.5 with the rest at 0 give 0.36 + 0.09 + 0.09
        // = 0.54.
        auto motion = rhythm.rollLength * 0.18f + 0.36f;
        motion += rhythm.burst * 0.18f;
        motion += rhythm.triplet * 0.12f;
        motion += rhythm.accentAlternation * 0.08f;
        motion += rhythm.densityVariation * 0.08f;
        putDouble (f, "drill.hat_motion", clamp01 (motion));

        // Reads the value it then replaces, so each further call moves it closer to the reference:
        // a reference gap of 0.8 over a current 0.4 gives 0.36 + 0.22 = 0.58, and a second call
        // about 0.68. A missing or non-numeric value counts as 0.
        const auto* current = f.getVarPointer ("drill.gap_intent");
        const auto currentGap = current != nullptr && isNumeric (*current) ? (double) *current : 0.0;
        putDouble (f, "drill.gap_intent", clamp01 (rhythm.gapIntent * 0.45f + (float) currentGap * 0.55f));
    }
} // namespace dsg
