#pragma once

#include "engines/dustgroove/DustgrooveEngine.h"

#include <array>

namespace dsg
{
    // A plain generated note: length 1, no role, no slide, legato or glide.
    NoteEvent makeLaneNote (int pitch, int step, int velocity, int microOffset, bool isGhost);

    // What the Style Lab hat references say about one bar; all zero unless valid.
    struct DustgrooveHatBarProfile
    {
        bool valid = false;
        float hitsPerBar = 0.0f; // counted weight per counted bar
        float onBeatShare = 0.0f; // weight share on quarter positions
        float offBeatShare = 0.0f;
        float emptyEighthShare = 0.0f; // eighth slots without any mark
        float offGridShare = 0.0f; // weight share on odd 32nd slots
        float onBeatVelocity = 0.0f;
        float offBeatVelocity = 0.0f;
        std::array<float, 8> eighthDensity {}; // weight per eighth slot per counted bar
        std::array<float, 8> eighthVelocity {}; // mean reference velocity per eighth slot
        std::array<float, 8> eighthHits {}; // reference notes per eighth slot (not divided)
    };

    // Sums the hat reference set and the single hat reference for pattern bar `bar`; no draws.
    DustgrooveHatBarProfile dustgrooveHatBarProfile (const StyleControls& styleControls, int bar);

    // What the Style Lab kick references say about one bar; all zero unless valid.
    struct KickReferenceBarSummary
    {
        bool valid = false;
        float density = 0.0f;
        float downbeatShare = 0.0f; // steps 0 and 8
        float midShare = 0.0f; // steps 1..7, 9, 10
        float lateShare = 0.0f; // steps 11..15
        float downbeatVelocity = 0.0f;
        float midVelocity = 0.0f;
        float lateVelocity = 0.0f;
        std::array<float, 16> stepFrequency {}; // hits per used input
        std::array<float, 16> stepVelocitySum {};
        std::array<float, 16> stepCount {};
    };

    KickReferenceBarSummary summarizeKickReferenceBar (const StyleControls& styleControls, int bar);

    // Pulls a kick velocity toward the references' velocities of its group and step; unchanged
    // without a valid summary.
    int blendKickVelocity (const KickReferenceBarSummary& summary, int position, int kind, int velocity, const DustgrooveSubstyleProfile& profile);
} // namespace dsg
