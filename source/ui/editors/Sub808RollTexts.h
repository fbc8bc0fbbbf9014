#pragma once

#include "ui/editors/Sub808EditModel.h"

namespace dsg::sub808text
{
    // The texts the 808 piano roll shows.

    // "C" .. "B"; the index taken modulo 12.
    juce::String keyName (int keyRoot);

    // "Minor", "Major", "Harm Min", "Phryg"; Minor for any other value.
    juce::String scaleName (int scale);

    // "Free", "1/16", "1/8", "1/4", "Triplet"; "1/16" for any other value.
    juce::String snapName (int snapMode);

    // The key name and octave of a pitch: 36 is "C2".
    juce::String pitchName (int pitch);

    // "1 note  |  C2  T:0  L:1  V:100  SL:Off  LG:Off  GL:Off", or for more notes
    // "3 notes  |  SL:On  LG:Mixed  GL:Off"; empty without a selection.
    juce::String selectionSummary (const Sub808EditModel& model);

    // "Velocity: 79%", "Velocity Wave: 85% (+8)".
    juce::String velocityDisplay (bool ramp, int percent, int delta);
} // namespace dsg::sub808text
