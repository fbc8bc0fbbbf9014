#pragma once

#include "generation/BarRolePlan.h"
#include "generation/GenreEngine.h"
#include "generation/LaneQueries.h"
#include "generation/Random.h"
#include "generation/RapSubstyleProfiles.h"
#include "generation/SubstyleCatalogue.h"
#include "model/PatternProject.h"

#include <array>
#include <cstdint>
#include <set>
#include <vector>

namespace dsg
{
    //==============================================================================
    // Working data of one Rap operation, built fresh for each call.

    // Lane types an operation (re)wrote; the passes after the base pass work only on these.
    using RapLaneTypes = std::set<int>;

    // One bar of the Style Lab kick references; all zero unless valid.
    struct RapReferenceBarProfile
    {
        bool valid = false;
        float density = 0.0f; // mean hits per bar / 4, 0..1
        float downbeatShare = 0.0f; // hits on steps 0 and 8
        float middleShare = 0.0f; // hits on the other steps below 14
        float endShare = 0.0f; // hits on steps 14 and 15
        std::array<float, stepsPerBar> stepRate {}; // mean hits per step and contributing reference
    };

    // One bar of the Style Lab hat reference set; all zero unless valid.
    struct RapHatReferenceSummary
    {
        bool valid = false;
        float notesPerBar = 0.0f;
        float offbeatShare = 0.0f; // hits on odd 16th steps
        float emptyEighthShare = 0.0f; // eighth-note slots without a hit
    };

    // One bar of both hat reference sources (the set and the single input), as the hat lane weighs them.
    struct RapHatReferenceBarProfile
    {
        bool valid = false;
        float notesPerBar = 0.0f;
        float offbeatShare = 0.0f;
        float emptyEighthShare = 0.0f;
        float thirtySecondShare = 0.0f; // hits on odd 32nd positions
        std::array<float, 8> eighthRate {};
    };

    // A candidate kick step of a substyle's table; anchors are the downbeat and beat 3.
    struct RapKickStep
    {
        int step = 0;
        float probability = 0.0f;
        bool anchor = false;
    };

    // An inclusive range of micro-offset ticks.
    struct RapTickWindow
    {
        int lo = 0;
        int hi = 0;
    };

    //==============================================================================
    // The engine of genre code 1. Keeps no state: each operation seeds its own generator from the
    // project's seed and counters, so the same project gives the same notes.
    class RapEngine : public GenreEngine
    {
    public:
        // A whole new pattern in every enabled, unlocked lane.
        void generate (PatternProject& project) override;

        // Style resolution, then regenerateLaneVariation.
        void regenerateLane (PatternProject& project, int laneType) override;

        // "Mutate Pattern": small random edits of a third of the enabled, unlocked lanes.
        void mutate (PatternProject& project);

        // "Regenerate Variation": the lane from scratch, with its first old notes put back over the new.
        void regenerateLaneVariation (PatternProject& project, int laneType);

        // One lane from scratch through the whole pipeline (a disabled lane ends empty).
        void generateLane (PatternProject& project, int laneType);

        // Drop, shift and re-velocity one note each by chance; an empty lane is generated instead.
        void mutateLane (PatternProject& project, int laneType);

        // Resolves the Rap style profile and blends it into the groove settings and style multipliers;
        // a profile that cannot be bound leaves the project as it is.
        void resolveStyleParams (PatternProject& project);

        //==============================================================================
        // Passes, in pipeline order.

        // Writes HiHat, Snare and Kick; clears the support lanes; leaves HatFX, Sub808 and custom
        // types alone; labels the lane. A disabled lane is only cleared.
        void generateBaseLane (PatternProject& project,
                               LaneTrack& track,
                               const RapSubstyleProfile& record,
                               const BarRolePlan& plan,
                               RandomSource& rng) const;

        // Derives ClapGhost, GhostKick, OpenHat, Perc and Sub808 from the main lanes and clears Ride
        // and Cymbal, for the touched, enabled, unlocked lanes.
        void generateSupportLanes (PatternProject& project,
                                   const RapSubstyleProfile& record,
                                   const BarRolePlan& plan,
                                   RandomSource& rng,
                                   const RapLaneTypes& touched) const;

        // New micro-timing and some new velocities for every touched lane, then applySampleEvidence.
        void humaniseLanes (PatternProject& project, const RapSubstyleProfile& record, RandomSource& rng, const RapLaneTypes& touched) const;

        // Bends velocities by the analysed sample and hands over to the shared sample-guidance pass;
        // nothing without a valid, non-empty evidence grid.
        void applySampleEvidence (PatternProject& project, const RapLaneTypes& touched) const;

        // Sorts, de-duplicates, clamps and caps the touched lanes, clears kicks under a backbeat and
        // runs the substyle shaper.
        void finaliseLanes (PatternProject& project, const RapSubstyleProfile& record, const RapLaneTypes& touched) const;

        // Step ascending, then velocity descending (stable); of notes sharing a step only the first
        // (the loudest, the earlier of equals) stays.
        static void sortAndDedupeNotes (std::vector<NoteEvent>& notes);

        //==============================================================================
        // Substyle shapers, dispatched by the record's id at the end of finaliseLanes.
        void shapeEastCoast (PatternProject& project, const RapSubstyleProfile& record, const RapLaneTypes& touched) const;
        void shapeWestCoast (PatternProject& project, const RapSubstyleProfile& record, const RapLaneTypes& touched) const;
        void shapeDirtySouthClassic (PatternProject& project, const RapSubstyleProfile& record, const RapLaneTypes& touched) const;
        void shapeGermanStreetRap (PatternProject& project, const RapSubstyleProfile& record, const RapLaneTypes& touched) const;
    };

    //==============================================================================
    // Seeds, in wrapping unsigned 32-bit arithmetic.
    std::uint32_t rapGenerateSeed (const PatternProject& project) noexcept;
    std::uint32_t rapGenerateLaneSeed (const PatternProject& project, int laneType) noexcept;
    std::uint32_t rapMutateSeed (const PatternProject& project) noexcept;
    std::uint32_t rapMutateLaneSeed (const PatternProject& project, int laneType) noexcept;

    //==============================================================================
    // Arithmetic and small lookups shared by the passes.

    // lo below lo, hi above hi, else x (single precision).
    inline float rapClamp (float x, float lo, float hi) noexcept
    {
        return x < lo ? lo : (x > hi ? hi : x);
    }

    inline int rapClampInt (int x, int lo, int hi) noexcept
    {
        return x < lo ? lo : (x > hi ? hi : x);
    }

    // (high - low) * amount + low: a lane-shape range read at the amount.
    inline float rapRangeAt (float low, float high, float amount) noexcept
    {
        return (high - low) * amount + low;
    }

    // The fill bonus of a bar role: 0.42 on a variation bar, 0.55 on an ending bar, else 0.
    inline float rapRoleBonus (int role) noexcept
    {
        return role == variationBar ? 0.42f : (role == endingBar ? 0.55f : 0.0f);
    }

    // 0 full time, 1 or 2 for faster tempi by the tempo interpretation.
    int rapHalfTimeLevel (const PatternProject& project) noexcept;

    // The catalogue lane profile of the lane type for the project's Rap substyle.
    const SubstyleLaneProfile& rapCatalogueLaneProfile (const PatternProject& project, int laneType);

    // Kick notes on steps 0 and 8 of a bar and snare notes on 4 and 12 (remainder with the step's sign).
    bool isRapBackboneNote (int laneType, int step) noexcept;

    //==============================================================================
    // Bar plan and reference summaries.

    // Bar 0 base, the last bar ending, the others a variation with chance density * 0.26 + 0.22.
    BarRolePlan buildRapBarRolePlan (int bars, float density, RandomSource& rng, const RapSubstyleProfile& record);

    RapReferenceBarProfile rapReferenceBarProfile (const PatternProject& project, int barIndex);
    RapHatReferenceSummary rapHatReferenceSummary (const PatternProject& project, int barIndex);
    RapHatReferenceBarProfile rapHatReferenceBarProfile (const StyleControls& controls, int barIndex);

    // The 32nd position of a tick inside a bar, rounded half away from zero and kept in 0..31.
    int rapThirtySecondOfTick (int tick) noexcept;

    //==============================================================================
    // Main lane generators. Each replaces the lane's notes.

    void generateRapHiHatLane (LaneTrack& track,
                               const PatternProject& project,
                               const RapSubstyleProfile& record,
                               const StyleControls& controls,
                               const BarRolePlan& plan,
                               RandomSource& rng);

    void generateRapKickLane (LaneTrack& track,
                              const PatternProject& project,
                              const RapSubstyleProfile& record,
                              const StyleControls& controls,
                              const BarRolePlan& plan,
                              RandomSource& rng);

    void generateRapSnareLane (LaneTrack& track, const PatternProject& project, const RapSubstyleProfile& record, const BarRolePlan& plan, RandomSource& rng);

    const std::vector<RapKickStep>& rapKickStepTable (int id);
    RapTickWindow rapSnareMicroWindow (int id) noexcept;

    //==============================================================================
    // Note counts.

    // How many old notes a lane variation puts back: floor (old * 0.35 * keepFactor) in single
    // precision, never more than the new lane holds.
    int rapVariationKeepCount (int oldCount, int newCount, float keepFactor) noexcept;

    // The most notes the reference-driven percussion keeps: max (1, 4 * (bars / 2) + bars % 2).
    int rapPercCap (int bars) noexcept;

    // The most notes the 808 line keeps: max (1, ceil (bars * f)), f 3 for id 2, 1 for id 7, else 2.
    int rapSub808Cap (int bars, int id) noexcept;

    //==============================================================================
    // Humanise tables.

    RapTickWindow rapHumaniseWindow (int laneType, int id, bool isGhost) noexcept;

    // A fresh velocity for a note of the lane type (not clamped).
    int rapHumaniseVelocity (int laneType, int id, bool isGhost, RandomSource& rng);

    // The late push, in ticks, of off-16th hats and percussion.
    float rapSwingPush (float swingPercent, const RapLaneShapeProfile& shape) noexcept;
} // namespace dsg
