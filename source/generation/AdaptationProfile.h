#pragma once

#include "generation/Random.h"
#include "model/AuthoringData.h"
#include "model/GenerationSettings.h"
#include "model/LaneTrack.h"

#include <array>

namespace dsg
{
    // Per-lane-type scales of the adaptation globals. The defaults (all 1) are the neutral values that
    // lanes without a built-in type (custom lane types) take.
    struct AdaptationLaneFactors
    {
        float swing = 1.0f;
        float microStretch = 1.0f;
        float gridPush = 1.0f;
        float humanize = 1.0f;
        float velocityJitter = 1.0f;
        float velocity = 1.0f;
        float thin = 1.0f;
        float swingGuard = 1.0f;
        float timingGuard = 1.0f;
        float pushBoost = 1.0f; // raises the timing push of susceptible notes
        float humanizeBoost = 1.0f; // raises the humanize move of susceptible notes
        float swingDepth = 1.0f;
    };

    // How strongly the groove controls re-shape the lanes of one genre and substyle.
    struct AdaptationProfile
    {
        int genre = 0;
        int substyleIndex = 0;
        juce::String substyleName;
        float microStretch = 0.65f; // how strongly a timing change stretches existing offsets
        float swingTicks = 5.0f; // ticks per swing percent point
        float gridPushTicks = 14.0f; // ticks of push for on-grid notes per unit of timing change
        float humanizeTicks = 16.0f;
        float velocityJitter = 8.0f;
        float velocityRange = 14.0f;
        float swingGuard = 0.9f; // how much anchors resist the swing move
        float timingGuard = 0.82f; // how much anchors resist timing and humanize moves
        float jitterBias = 0.0f;
        float velocityGain = 1.0f;
        std::array<AdaptationLaneFactors, laneTypeCount> lanes; // indexed by lane type 0..10

        // The factors of a lane type; neutral factors for a type outside 0..10.
        const AdaptationLaneFactors& laneFactors (int laneType) const noexcept;
    };

    // What the authoring data says about one note.
    struct AuthoredNoteMatch
    {
        bool found = false;
        bool anchorLocked = false;
        float weight = 0.5f; // importance weight as 0..1
    };

    // The profile of the genre and active substyle of the settings.
    AdaptationProfile makeAdaptationProfile (const GenerationSettings& settings);

    // Role and lane texts are matched ignoring case (and without building lower-cased copies, so that
    // the block processing can call these functions).

    float roleWeight (const juce::String& role);
    float laneAnchorWeight (const LaneTrack& lane, int genre);

    // -1 when the role says nothing about importance.
    float roleImportance (const juce::String& role);
    float laneDefaultImportance (const LaneTrack& lane, int genre);

    // How much a lane type's position in the bar anchors the groove.
    float gridAnchorWeight (const LaneTrack& lane, int step, const AdaptationProfile& profile);

    template <typename Note>
    float gridAnchorWeight (const LaneTrack& lane, const Note& note, const AdaptationProfile& profile)
    {
        return gridAnchorWeight (lane, note.step, profile);
    }

    // How freely a note may be moved by humanising, 0..1.
    float humanizeSusceptibility (const LaneTrack& lane, const NoteEvent& note);
    float sub808HumanizeSusceptibility (const LaneTrack& lane, const Sub808NoteEvent& note);

    // The fixed jitter of a note in -1..1, keyed by lane type; role and flags take no part.
    template <typename Note>
    float noteJitter (int key, const Note& note, int salt)
    {
        return noteJitter (static_cast<std::uint32_t> (key), note.step, note.pitch, note.length, note.velocity, note.microOffset, static_cast<std::uint32_t> (salt));
    }

    // How much a note must survive thinning, 0..1; `match` (may be null) receives the authored record.
    float laneNoteImportance (const AuthoringData& authoring, const LaneTrack& lane, const NoteEvent& note, const AdaptationProfile& profile, AuthoredNoteMatch* match);
    float sub808NoteImportance (const AuthoringData& authoring, const LaneTrack& lane, const Sub808NoteEvent& note, const AdaptationProfile& profile, AuthoredNoteMatch* match);

    //==============================================================================
    // The same rules over precomputed traits: the performance adaptation works a lane's texts out once per
    // lane and a note's role once per note instead of searching them in every rule.

    // What the importance and anchor rules read from a lane.
    struct LaneAdaptationTraits
    {
        int type = 0;
        int genre = 0;
        float anchorWeight = 0.15f; // laneAnchorWeight
        float defaultImportance = 0.4f; // laneDefaultImportance
        bool roleRaisesSusceptibility = false;
        const std::vector<NoteAuthoring>* authored = nullptr; // the lane's authored notes, if any
    };

    // What the rules read from a note's role.
    struct NoteRoleTraits
    {
        float weight = 0.35f; // roleWeight
        float importance = -1.0f; // roleImportance
        bool raisesSusceptibility = false;
        bool ghostOrSupport = false; // Dustgroove importance bonus
        bool support = false; // Rap importance bonus
        bool trapDeduction = false; // "transition", "texture" or "fill"
        bool drillDeduction = false; // "transition", "triplet", "burst" or "ghost"
    };

    LaneAdaptationTraits laneAdaptationTraits (const AuthoringData& authoring, const LaneTrack& lane, int genre);
    NoteRoleTraits noteRoleTraits (const juce::String& role);

    float humanizeSusceptibility (const LaneAdaptationTraits& lane, const NoteRoleTraits& role, bool isGhost);
    float gridAnchorWeight (int laneType, int step, int genre);

    // The importance functions above; s is the note's humanize susceptibility.
    float laneNoteImportance (const LaneAdaptationTraits& lane, const NoteEvent& note, const NoteRoleTraits& role, float s, const AdaptationProfile& profile, AuthoredNoteMatch* match);
    float sub808NoteImportance (const LaneAdaptationTraits& lane, const Sub808NoteEvent& note, const NoteRoleTraits& role, float s, const AdaptationProfile& profile, AuthoredNoteMatch* match);
} // namespace dsg
