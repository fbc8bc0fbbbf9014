#pragma once

#include "generation/GenreEngine.h"
#include "generation/LaneQueries.h"
#include "generation/Random.h"
#include "generation/ReferenceBars.h"
#include "model/PatternProject.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

namespace dsg
{
    //==============================================================================
    // Operations, salts and lane seeds.

    // The lane types one Drill operation rewrites; only membership is asked.
    using DrillLaneSet = std::set<int>;

    // Salts of the engine's own operations; the processor's are drillMutateSalt and drillRegenerateSalt.
    inline constexpr int drillGenerateSalt = 9297;
    inline constexpr int drillRegenerateLaneSalt = 9585;

    // Lane indices of the seed rule: each lane generator gets salt + 273 * index + max (1, seed).
    inline constexpr int drillLaneSeedStride = 273;

    enum DrillLaneIndex : int
    {
        drillHatLaneIndex = 1,
        drillHatFxLaneIndex = 2,
        drillSnareLaneIndex = 3, // with the ClapGhost lane
        drillKickLaneIndex = 4,
        drillSub808LaneIndex = 5
    };

    // The engine of genre code 3. It keeps no state and no counter enters its seeds, so repeating an
    // operation on unchanged settings and lanes writes the same notes again.
    class DrillEngine : public GenreEngine
    {
    public:
        // Every Drill lane, salt 9297.
        void generate (PatternProject& project) override;

        // The lane's group (drillLaneGroup), salt 9585.
        void regenerateLane (PatternProject& project, int laneType) override;

        // The whole pipeline over the lane set: style step, phrase plan, the lane generators, the
        // sample guidance, the backbone repair and the performance base. An empty set changes nothing.
        void generateLanes (PatternProject& project, const DrillLaneSet& laneSet, int salt);
    };

    // The seed of a lane generator, in wrapping unsigned 32-bit arithmetic; seeds below 1 count as 1.
    std::uint32_t drillLaneSeed (const PatternProject& project, int saltPlusLane) noexcept;

    // Re-seeds the generator by drillLaneSeed.
    void seedDrillLaneRng (RandomSource& rng, const PatternProject& project, int saltPlusLane);

    //==============================================================================
    // Role texts the lane generators write into semanticRole and the repair reads back.
    namespace drillRole
    {
        inline constexpr const char* hatReferenceCopy = "drill_hat_reference_copy";
        inline constexpr const char* hatReferencePrefix = "drill_hat_reference";
        inline constexpr const char* hatBackbone = "drill_hat_backbone";
        inline constexpr const char* hatTriplet = "drill_hat_triplet";
        inline constexpr const char* hatBurst = "drill_hat_burst";
        inline constexpr const char* hatTransition = "drill_hat_transition";
        inline constexpr const char* hatSubdivision = "drill_hat_subdivision";
        inline constexpr const char* hatFxTransition = "drill_hat_fx_transition";
        inline constexpr const char* hatFxEdge = "drill_hat_fx_edge";
        inline constexpr const char* hatFxPhraseEdge = "drill_hat_fx_phrase_edge";
        inline constexpr const char* snareBackbone = "drill_snare_backbone";
        inline constexpr const char* clapLayer = "drill_clap_layer";
        inline constexpr const char* snareGhost = "drill_snare_ghost";
        inline constexpr const char* kickAnchor = "drill_kick_anchor";
        inline constexpr const char* kickPickup = "drill_kick_pickup";
        inline constexpr const char* kickSupport = "drill_kick_support";
        inline constexpr const char* subHold = "drill_sub_hold";
        inline constexpr const char* subAnchor = "drill_sub_anchor";
        inline constexpr const char* subMove = "drill_sub_move";
        inline constexpr const char* subRelease = "drill_sub_release";
    } // namespace drillRole

    //==============================================================================
    // Phrase plan: one bar plan per bar, built without random draws.

    enum DrillPhraseRole : int
    {
        drillStatement = 0,
        drillResponse = 1,
        drillLift = 2,
        drillRelease = 3
    };

    enum DrillHatDensity : int
    {
        drillHatSparse = 0,
        drillHatMedium = 1,
        drillHatDense = 2
    };

    enum DrillMicroFeel : int
    {
        drillFeelNone = 0,
        drillFeelLight = 1,
        drillFeelPush = 2,
        drillFeelDrag = 3
    };

    enum DrillKickDensity : int
    {
        drillKickSparse = 0,
        drillKickMedium = 1,
        drillKickPush = 2
    };

    enum DrillSub808Move : int
    {
        drillSubHold = 0,
        drillSubAnchor = 1,
        drillSubMove = 2,
        drillSubRelease = 3
    };

    // One bar of the phrase. Step lists hold bar steps 0..15; unused entries are -1.
    struct DrillBarPlan
    {
        int barIndex = 0;
        int phraseRole = drillStatement;
        bool isFirstBar = false;
        bool isLastBar = false;
        bool isEvenBar = false;
        bool isOddBar = false;
        std::array<int, 6> hatAnchorSteps { -1, -1, -1, -1, -1, -1 };
        std::array<int, 4> kickSteps { -1, -1, -1, -1 };
        std::array<int, 2> snareSteps { -1, -1 };
        std::array<int, 4> snareGhostSteps { -1, -1, -1, -1 };
        std::array<int, 4> sub808Steps { -1, -1, -1, -1 };
        int hatDensity = drillHatMedium;
        int microFeel = drillFeelLight;
        int kickDensity = drillKickMedium;
        int sub808Move = drillSubAnchor;
    };

    struct DrillPhrasePlan
    {
        int bars = 1;
        int substyle = 0;
        std::vector<DrillBarPlan> barPlans;
        juce::String summary; // "B1:Statement/Medium/Light/Medium/Anchor | B2:..."
    };

    DrillPhrasePlan buildDrillPhrasePlan (const PatternProject& project);

    // clamp01 ((clamp (laneDensityControl, 0.55, 1.6) - 0.55) / 1.05); 0.428571 for a control of 1.
    float drillControlWeight (const PatternProject& project, int laneType);

    // Kick candidate steps of a bar by role, kick density and 808 move, padded with -1.
    std::array<int, 4> drillPlanStepCandidates (int phraseRole, int kickDensity, int sub808Move);

    juce::String drillPhraseRoleName (int role);
    juce::String drillHatDensityName (int density);
    juce::String drillMicroFeelName (int feel);
    juce::String drillKickDensityName (int density);
    juce::String drillSub808MoveName (int move);

    // Whether the step is one of the entries (entries of -1 never match a step of 0..15).
    template <size_t n>
    bool drillStepListHas (const std::array<int, n>& steps, int step) noexcept
    {
        for (auto s : steps)
            if (s >= 0 && s == step)
                return true;

        return false;
    }

    //==============================================================================
    // Snare and ClapGhost lanes.

    enum DrillGhostMode : int
    {
        drillGhostNothing = 0,
        drillGhostClapLayer = 1,
        drillGhostPush = 2,
        drillGhostDrag = 3
    };

    // Writes the Snare lane and, when given, the ClapGhost lane.
    void generateDrillSnareLane (LaneTrack& snareTrack, LaneTrack* clapTrack, const DrillPhrasePlan& plan, RandomSource& rng);

    // The bar's ghost mode by its micro feel; micro feel None draws nothing.
    int drillSnareGhostMode (const DrillBarPlan& bar, RandomSource& rng);

    // Bar steps of the bar's ghost list 1 or 2 steps from the snare step, nearest first.
    std::vector<int> drillSnareGhostPositions (const DrillBarPlan& bar, int ghostMode, int snareStep);

    //==============================================================================
    // Hi-hat lane. Works on hits in absolute ticks (3840 per bar) on a 32nd grid.

    struct DrillHatHit
    {
        int tick = 0;
        int velocity = 0;
        juce::String role;
        int priority = 0; // the cap keeps higher priorities
        bool isProtected = false; // reference copies and backbone hits; never capped
    };

    // One entry per eighth-note position of a bar.
    using DrillAccentTable = std::array<float, 8>;

    struct DrillHatAccentTables
    {
        DrillAccentTable backbone {}, busy {}, triplet {}, gap {};
    };

    // One bar's view of the hat references; all zero unless present.
    struct DrillHatBarProfile
    {
        bool present = false;
        float hitWeight = 0.0f;
        float tripletWeight = 0.0f;
        float burstWeight = 0.0f;
        float emptyEighthShare = 0.0f;
        std::array<float, 8> eighthWeights {};
        std::array<float, 32> slotWeights {};
        std::array<float, 32> slotVelocitySums {}; // weight x velocity
        std::array<float, 32> slotCounts {}; // the weights again: divisor of the velocity average
        std::array<float, 32> tripletCoverage {};
        std::array<float, 32> burstCoverage {};
    };

    // Hits of one reference bar: {tick within the bar, velocity}, by tick, one per tick.
    struct DrillReferenceBarHits
    {
        bool valid = false;
        std::vector<ReferenceNote> hits;
    };

    void generateDrillHatLane (LaneTrack& track, const PatternProject& project, const DrillPhrasePlan& plan, RandomSource& rng);

    // The lane generator's first 32 draws: four per eighth position.
    DrillHatAccentTables buildDrillHatAccentTables (RandomSource& rng);

    // The table entry of an eighth position, rotated by the phrase role (Statement: by the bar's parity).
    float drillAccentAt (const DrillAccentTable& table, int eighth, int barIndex, int phraseRole) noexcept;

    // True and the hits when the input holds a stored bar for the pattern bar that yields any hit.
    bool collectDrillReferenceBarHits (const HatReferenceInput& input, int barIndex, DrillReferenceBarHits& out);

    DrillHatBarProfile buildDrillHatBarProfile (const StyleControls& controls, int barIndex, int seed);

    // Appends reference figures (triplets, bursts, transitions, subdivisions) and lowers the budget.
    void insertDrillHatFigures (std::vector<DrillHatHit>& hits,
                                int& budget,
                                const DrillHatBarProfile& profile,
                                const DrillBarPlan& bar,
                                int barTick,
                                const PatternProject& project);

    int drillHatVelocity (const PatternProject& project, bool accented, RandomSource& rng);
    int drillHatMicroOffset (const PatternProject& project, bool transition, RandomSource& rng);

    void appendDrillHatHit (std::vector<DrillHatHit>& hits, int tick, int velocity, const juce::String& role, int priority, bool isProtected);

    // Keeps every protected hit and the best unprotected ones up to the target, in tick order.
    void capDrillHatHits (std::vector<DrillHatHit>& hits, int target);

    // The last bar, a Lift bar, steps from 12, or steps from 3 before the first snare step.
    bool isDrillHatTransitionStep (const DrillBarPlan& bar, int step) noexcept;

    // Step, micro-offset, pitch ascending, then the hat role rank and velocity descending.
    bool noteEventOrderLess (const NoteEvent& a, const NoteEvent& b);

    // Tick ascending, protected first, priority and velocity descending; one hit per tick stays.
    void sortAndDedupeDrillHatHits (std::vector<DrillHatHit>& hits);

    // A hit at an absolute tick as a one-step note: nearest step (a rest of 120 stays on the earlier
    // step), everything clamped into the pattern.
    NoteEvent drillHitToNote (int tick, int velocity, const juce::String& role, int pitch, int bars);

    //==============================================================================
    // Hat-FX lane: a sparse echo of the hi-hat lane.

    void generateDrillHatFxLane (LaneTrack& hatFxTrack, const LaneTrack& hiHatTrack, const DrillPhrasePlan& plan, RandomSource& rng);

    // 1, 2 on Dense hats, plus 1 on a Release bar.
    int drillHatFxCountForBar (const DrillBarPlan& bar) noexcept;

    //==============================================================================
    // Kick lane.

    struct DrillKickHit
    {
        int step = 0;
        int velocity = 0;
        juce::String role;
        int score = 0;
        bool isAnchored = false;
    };

    struct DrillKickBarProfile
    {
        bool present = false;
        std::array<float, 16> stepWeights {}; // hits per step; also the divisor of the velocity average
        std::array<float, 16> stepVelocitySums {};
    };

    // {step, velocity} pairs of one reference bar.
    struct DrillKickReferenceHits
    {
        bool valid = false;
        std::vector<KickStepHit> hits;
    };

    void generateDrillKickLane (LaneTrack& track, const PatternProject& project, const DrillPhrasePlan& plan, RandomSource& rng);

    int drillKickCountForBar (const DrillBarPlan& bar) noexcept;

    DrillKickReferenceHits collectDrillKickReferenceBarHits (const StyleControls& controls, int barIndex, int seed);
    DrillKickBarProfile buildDrillKickBarProfile (const StyleControls& controls, int barIndex, int seed);

    void addDrillKickReferenceCandidates (std::vector<DrillKickHit>& hits,
                                          const DrillKickReferenceHits& reference,
                                          const DrillBarPlan& bar,
                                          int kickCount,
                                          int keyStep);

    void mergeDrillKickHit (std::vector<DrillKickHit>& hits, int step, int velocity, const juce::String& role, int score, bool anchored);

    // "drill_kick_anchor" on step 0, "drill_kick_pickup" on 12..15, else "drill_kick_support".
    juce::String drillKickRoleForStep (int step);

    //==============================================================================
    // Sub808 lane and slides.

    struct DrillSub808BarProfile
    {
        bool present = false;
        float kickShare = 0.0f;
        float midShare = 0.0f; // share of the reference kicks on steps 1..11
        float lateShare = 0.0f; // share on steps 12..15
        std::array<float, 16> stepWeights {};
    };

    // A step and whether one was found.
    struct DrillStepPick
    {
        int step = -1;
        bool found = false;
    };

    // Writes the Sub808 lane from the kick lane; the notes go in through PatternProject::setSub808Notes.
    void generateDrillSub808Lane (LaneTrack& sub808Track, const LaneTrack& kickTrack, PatternProject& project, const DrillPhrasePlan& plan, RandomSource& rng);

    DrillSub808BarProfile buildDrillSub808BarProfile (const StyleControls& controls, int barIndex, int seed);

    std::vector<int> chooseDrillSub808Onsets (const std::vector<int>& kickSteps, const DrillBarPlan& bar, const DrillSub808BarProfile* profile);
    DrillStepPick pickDrillSub808KickOnset (const std::vector<int>& kickSteps, const std::vector<int>& onsets, const DrillBarPlan& bar);
    DrillStepPick pickDrillSub808ReferenceOnset (const std::vector<int>& onsets, const DrillBarPlan& bar, const DrillSub808BarProfile& profile);

    // Root, octave, fifth or third (seventh on a Release bar) by weights; two draws.
    int chooseDrillSub808Pitch (int previousPitch, int keyRoot, int scaleMode, int sub808Move, int phraseRole, RandomSource& rng);

    // Clears the slide flags, then links at most max (1, bars / 4) neighbours of one bar, two or more
    // steps and two to five semitones apart, the first a Release note or a Move note of up to 3 steps.
    void applyDrillSub808Slides (std::vector<Sub808NoteEvent>& notes, int bars);

    int drillSub808NoteScore (const DrillBarPlan& bar, const Sub808NoteEvent& note);

    // Score descending, then step ascending.
    bool drillSub808NoteOrderLess (const DrillBarPlan& bar, const Sub808NoteEvent& a, const Sub808NoteEvent& b);

    // Release 4, Move 3, Anchor 2, Hold 1, any other role 0.
    int drillSub808RoleRank (const juce::String& role);

    juce::String drillSub808RoleForMove (int sub808Move);

    // Semitones above the key root: Minor (also any unknown mode), Major, Harmonic Minor.
    const std::array<int, 7>& drillScaleIntervals (int scaleMode) noexcept;

    //==============================================================================
    // Backbone repair, the last pass of every operation.

    void repairDrillBackbones (PatternProject& project, const DrillPhrasePlan& plan, const DrillLaneSet& laneSet);

    int drillRolePriority (const juce::String& role);

    // By step, micro-offset and pitch, then role priority and velocity descending; of notes with equal
    // step, micro-offset and pitch only the first stays.
    void sortAndDedupeDrillLane (std::vector<NoteEvent>& notes);

    // Keeps the n best notes of the bar (priority, then velocity; the earlier wins a tie) in lane order.
    void capDrillBarNotes (std::vector<NoteEvent>& notes, int barIndex, int n);

    void repairDrillHatBackbone (LaneTrack& hatTrack, const DrillBarPlan& bar);

    // The bar's notes with every unprotected note further than 96 ticks from the protected ones.
    std::vector<NoteEvent> spaceDrillHatBar (const std::vector<NoteEvent>& notes, int barIndex);

    void repairDrillSnareLayers (LaneTrack& clapTrack, const DrillPhrasePlan& plan);

    bool isProtectedDrillHat (const NoteEvent& note);

    //==============================================================================
    // Sub808 repair.

    void repairDrillSub808Lane (LaneTrack& sub808Track, PatternProject& project, const DrillPhrasePlan& plan);

    // The in-scale pitch of 12..72 nearest the clamped pitch; the lower of two equally near.
    int snapDrillSub808Pitch (int pitch, int keyRoot, int scaleMode);

    void selectDrillSub808BarNotes (std::vector<Sub808NoteEvent>& notes, const DrillPhrasePlan& plan);
    void finishDrillSub808Notes (std::vector<Sub808NoteEvent>& notes);

    //==============================================================================
    // Small shared arithmetic.

    inline float drillClamp (float x, float lo, float hi) noexcept { return x < lo ? lo : (x > hi ? hi : x); }
    inline float drillClamp01 (float x) noexcept { return drillClamp (x, 0.0f, 1.0f); }
    inline int drillClampInt (int x, int lo, int hi) noexcept { return x < lo ? lo : (x > hi ? hi : x); }

    // A style control of 0..2 read as 0..1.
    inline float drillHalf (float control) noexcept { return drillClamp (control, 0.0f, 2.0f) * 0.5f; }

    // Half away from zero.
    inline int drillRound (float x) noexcept { return (int) std::lround (x); }

    // Step, micro-offset and pitch ascending, then the rank of the role and the velocity descending.
    template <typename Rank>
    bool drillNoteOrderLess (const NoteEvent& a, const NoteEvent& b, Rank&& rankOfRole)
    {
        if (a.step != b.step)
            return a.step < b.step;

        if (a.microOffset != b.microOffset)
            return a.microOffset < b.microOffset;

        if (a.pitch != b.pitch)
            return a.pitch < b.pitch;

        const auto ra = rankOfRole (a.semanticRole);
        const auto rb = rankOfRole (b.semanticRole);

        if (ra != rb)
            return ra > rb;

        return a.velocity > b.velocity;
    }

    // Removes every note whose step, micro-offset and pitch equal those of the note kept before it.
    void dedupeDrillNotesByTickAndPitch (std::vector<NoteEvent>& notes);

    // A one-step note with the role and every flag off.
    NoteEvent drillNote (int pitch, int step, int velocity, int microOffset, const juce::String& role);

    // A style multiplier by its position (0..32).
    inline float drillControl (const PatternProject& project, int position) noexcept
    {
        return project.styleControls.styleMultipliers[(size_t) position];
    }

    // Positions of the multipliers the Drill passes read.
    enum DrillControlPosition : int
    {
        drillSupportAccentControl = 22,
        drillLowEndCouplingControl = 23,
        drillHatMotionControl = 24,
        drillHatRollLengthControl = 27,
        drillHatDensityVariationControl = 28,
        drillHatAccentControl = 29,
        drillGapIntentControl = 30,
        drillHatBurstControl = 31,
        drillHatTripletControl = 32
    };

    // The first input to try for a pattern bar: (barIndex * 7 + seed) mod n, never negative.
    int drillReferenceStart (int barIndex, int seed, int n) noexcept;

    // Calls visit (input, stored bar position) for the usable inputs of a hat or kick reference set
    // (valid, with bars, the pattern bar's stored bar present), from input (barIndex * 7 + seed) mod n on
    // and wrapping, until visit returns true; returns whether one did. An invalid or empty set visits
    // nothing.
    template <typename ReferenceSet, typename Visit>
    bool visitDrillReferenceInputs (const ReferenceSet& set, int barIndex, int seed, Visit&& visit)
    {
        const auto n = (int) set.inputs.size();

        if (! set.valid || n == 0)
            return false;

        const auto start = drillReferenceStart (barIndex, seed, n);

        for (int k = 0; k < n; ++k)
        {
            const auto& input = set.inputs[(size_t) ((start + k) % n)];

            if (! input.valid || input.bars.empty())
                continue;

            int position = 0;

            if (referenceBarFor (input.bars, input.barCount, barIndex, &position) != nullptr && visit (input, position))
                return true;
        }

        return false;
    }
} // namespace dsg
