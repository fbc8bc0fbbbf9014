#pragma once

#include "engines/trap/TrapEngine.h"

#include <vector>

namespace dsg
{
    //==============================================================================
    // The 808 line of a Trap pattern: placed from the kick, then pitched and slid.

    // Note caps, pitch-choice shares and slide chance of one substyle's 808 line.
    struct TrapSub808Profile
    {
        int minNotesPerWindow = 3; // a two-bar window is topped up to this many notes
        int maxNotesPerWindow = 6; // most notes the main pass places in a two-bar window
        int maxNotesPerBar = 3; // base of the per-bar note cap
        int maxCutInsPerBar = 3;
        int maxPitchChangesPerWindow = 3;
        int maxSlidesPerWindow = 2;
        float rootWeight = 0.66f;
        float octaveWeight = 0.16f;
        float fifthWeight = 0.14f;
        float colorWeight = 0.04f;
        float slideChance = 0.16f;
    };

    // The record of substyle id 0..5; any other id keeps the defaults above.
    TrapSub808Profile trapSub808Profile (int id);

    // A step the 808 may start on, with the kick role it answers.
    struct TrapSub808Candidate
    {
        int step = 0;
        int kind = trapAnchor;
        float score = 0.0f; // written by the main pass
        bool used = false; // an 808 note was placed on it
    };

    // What surrounds a candidate step when it is scored.
    struct TrapSub808Context
    {
        int kind = trapAnchor;
        bool isBarStart = false; // position 0
        bool isMidBeat = false; // position 8 or 12
        bool isBarTail = false; // position 14 or later
        bool isOddBarTail = false;
        bool isFourthBarTail = false;
        bool isLastTwoSteps = false; // position 14 or 15
        float hatCrowding = 0.0f; // hi-hats within one step, / 6, 0..1
        bool hatFxBusy = false;
        bool openHatHit = false;
        bool snareAccentNear = false;
        float kickCrowding = 0.0f; // kicks within one step, / 3, 0..1
        bool sub808Covers = false; // a placed 808 note still sounds here
        bool longSub808Covers = false; // ... and is 6 steps or longer
        bool follows808 = false; // the previous placed note is on the step before
        bool previousWasCutIn = false;
        bool anchorSlot = false;
        bool anchorFree = false;
        bool substylePreferred = false;
    };

    enum class TrapSub808LengthClass
    {
        shortNote,
        medium,
        longNote,
        tail
    };

    // Merge priority of a candidate kind: Anchor 5, Pickup 4, Syncopation 3, Answer 2, Ghost 1, else 0.
    int trapSub808CandidatePriority (int kind) noexcept;

    // Appends a candidate; on a step that already holds one, only a kind of higher priority replaces it.
    void addTrapSub808Candidate (std::vector<TrapSub808Candidate>& candidates, int step, int kind);

    // The 808's candidate steps from the working kick list (inside the pattern, sorted by step, louder
    // first): each kick with the role it plays, each bar's first and last step, and the middle of gaps
    // of six steps or more; sorted by step, then kind.
    std::vector<TrapSub808Candidate> buildTrapSub808Candidates (const std::vector<NoteEvent>& kicks, int bars, const BarRolePlan& plan);

    bool isTrapSub808PreferredSlot (int substyleId, const TrapSub808Context& context) noexcept;

    // The score threshold base of a substyle.
    float trapSub808BaseFactor (int substyleId) noexcept;

    // The base score of a candidate, -2..3.
    float scoreTrapSub808Candidate (const TrapLaneShapeProfile& shape, const TrapSubstyleProfile& profile, const TrapSub808Context& context) noexcept;

    // The note length in steps; one draw for every class but the tail.
    int chooseTrapSub808Length (TrapSub808LengthClass lengthClass, int step, const TrapLaneShapeProfile& shape, const TrapSubstyleProfile& profile, RandomSource& rng);

    // One note per step (the loudest), each cut short where the next one starts.
    void tidyTrapSub808Notes (std::vector<NoteEvent>& notes);

    // Rewrites the 808 notes from the kick lane and the lanes around it, all on pitch 36. The other
    // tracks may be null (a missing lane counts as empty).
    void coupleTrapLanes (LaneTrack& sub,
                          const LaneTrack& kick,
                          const LaneTrack* hiHat,
                          const LaneTrack* hatFx,
                          const LaneTrack* openHat,
                          const LaneTrack* snare,
                          const PatternProject& project,
                          const TrapSubstyleProfile& profile,
                          const TrapLaneShapeProfile& shape,
                          const StyleControls& controls,
                          float sub808Activity,
                          const BarRolePlan& plan,
                          RandomSource& rng);

    // 3 for the bar tail and the ending bar, 0 for the beats 0, 8 and 12, 2 for positions 1, 2, 7 and
    // 11, else 1.
    int trapStepPositionClass (int step, const BarRolePlan& plan) noexcept;

    // Gives every 808 note the key's root, octave, fifth or a colour tone, close to the substyle's
    // shares in each two-bar window and with few pitch changes.
    void assignTrapSub808Pitches (LaneTrack& sub, const PatternProject& project, const TrapSubstyleProfile& profile, const BarRolePlan& plan, RandomSource& rng);

    // Lengthens some notes into the next one of another pitch, so the voice glides there.
    void addTrapSub808Slides (LaneTrack& sub, const TrapSubstyleProfile& profile, const TrapLaneShapeProfile& shape, const BarRolePlan& plan, RandomSource& rng);
} // namespace dsg
