#pragma once

#include "generation/ReferenceNoteInputs.h"
#include "generation/StyleProfile.h"

#include <vector>

// The style profile built from the ranked Style Lab references of a genre and substyle: the built-in
// profile of the substyle with the best reference's lanes, its note inputs and, for Drill, its hi-hat
// rhythm; then widened to every selected reference by rank-weighted blending.
namespace dsg
{
    // The profile of one reference: the substyle's built-in features, the reference's lanes (backed
    // lanes with a known type get that type's lane features), its hat and kick inputs, and for Drill
    // (genre 3) its hi-hat rhythm features.
    StyleLabProfile buildSingleReferenceProfile (int genre, const StyleLabReferenceRecord& record);

    // Widens the best reference's profile to all selected references, best first (nothing for none).
    void buildRankedReferenceProfile (StyleLabProfile& profile, int genre, const std::vector<StyleLabReferenceRecord>& records);

    // Every numeric feature of the per-reference profiles, averaged with the weights (two or more
    // profiles; keys written in ascending order).
    void blendProfileFeatures (StyleLabProfile& profile, const std::vector<StyleLabProfile>& profiles, const std::vector<float>& weights);

    // The "library." features: weighted means of priority, tagged-note, note-density and backed-lane
    // ratios, and the reference count.
    void writeLibraryFeatures (StyleLabProfile& profile, const std::vector<StyleLabReferenceRecord>& records, const std::vector<float>& weights);

    // The six "drill.ref_hat_" features and the hat motion and gap intent they imply (valid rhythms only).
    void writeDrillReferenceFeatures (StyleLabProfile& profile, const DrillHatRhythm& rhythm);

    // 1.0, 0.65, then 0.45 for every later rank.
    std::vector<float> referenceBlendWeights (int count);

    // Sum of value x weight over the weight sum, in single precision; 0 without weight.
    float weightedMean (const std::vector<float>& values, const std::vector<float>& weights);
} // namespace dsg
