#pragma once

#include "generation/StyleProfile.h"
#include "model/PatternProject.h"

#include <juce_core/juce_core.h>

namespace dsg
{
    // What resolveStyleLanes copies from the profile lanes into the project's tracks. The defaults
    // are the values every engine uses.
    struct StyleApplyOptions
    {
        bool rebuildLaneLayout = true;
        bool copyEnabled = true;
        bool copyMuted = false;
        bool copySolo = false;
        bool copyLocked = false;
        bool copyLaneRole = true;
        bool copyLaneVolume = true;
        bool copySampleSelection = true;
        bool copySound = true;
    };

    // The profile of a genre and substyle: from the Style Lab references when any is usable, else the
    // built-in defaults carrying the selection report. `status` (optional) names the source or the
    // reason for the fallback. Without a Documents folder there is no library and no reference.
    StyleLabProfile resolveStyleLabProfile (int genre, int substyleIndex, juce::String* status);

    // Binds the profile's lanes to the project's tracks and stores its reference inputs in the style
    // controls. A built-in profile rebuilds the layout from its lanes, keeps the lanes the user added
    // and leaves every track's sound as it is; a reference profile copies the sound it carries. False,
    // with the project untouched, when a built-in profile lane has no backing track.
    bool resolveStyleLanes (const StyleLabProfile& profile, PatternProject& project, const StyleApplyOptions& options, juce::String* status);

    // The genre overrides: blend the profile's features into the project's groove settings and style
    // multipliers.
    void applyDustgrooveControlOverrides (const StyleLabProfile& profile, PatternProject& project);
    void applyRapControlOverrides (const StyleLabProfile& profile, PatternProject& project);
    void applyTrapControlOverrides (const StyleLabProfile& profile, PatternProject& project);
    void applyDrillControlOverrides (const StyleLabProfile& profile, PatternProject& project);

    // A numeric feature value (int, int64, bool or double) as a float, else the fallback.
    float readStyleFeature (const juce::NamedValueSet& features, const juce::Identifier& key, float fallback);
    float readStyleFeature (const StyleLabProfile& profile, const juce::Identifier& key, float fallback);

    // A lane key of the first profile lane of that lane type; later lanes of the type are ignored.
    float readLaneFeature (const StyleLabProfile& profile, int laneType, const juce::Identifier& key, float fallback);

    // Moves the swing toward 50 + 14 * style (kept in 50..66) by the weight (0..1); result in 50..75.
    void blendSwingPercent (float& swingPercent, float style, float weight);

    // Moves a style multiplier toward the target (0..2) by the weight (0..1); result in 0..2.
    void blendLaneMultiplier (float& multiplier, float target, float weight);

    // Moves a 0..1 amount toward the target (0..1) by the weight (0..1).
    void blendUnit (float& amount, float target, float weight);
} // namespace dsg
