#pragma once

#include "generation/BarRolePlan.h"
#include "generation/GenreEngine.h"
#include "generation/Random.h"
#include "generation/SubstyleCatalogue.h"
#include "generation/TrapSubstyleProfiles.h"
#include "model/PatternProject.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <vector>

namespace dsg
{
    //==============================================================================
    // Working data of one Trap operation, built fresh for each call.

    // The style multipliers the Trap passes read, by their position in StyleControls.
    enum TrapStyleControl : size_t
    {
        trapHiHatDensityControl = 0,
        trapOpenHatDensityControl = 2,
        trapHatFxDensityControl = 18,
        trapSub808AccentControl = 21,
        trapLowEndCouplingControl = 23,
        trapBounceControl = 25
    };

    // A style multiplier clamped to lo..hi.
    inline float trapStyleControl (const StyleControls& controls, TrapStyleControl control, float lo, float hi) noexcept
    {
        return std::clamp (controls.styleMultipliers[control], lo, hi);
    }

    // Lane types an operation works on. Passes write only the first lane of a type in the set, and
    // only when that lane is enabled and unlocked.
    using TrapLaneTypes = std::set<int>;

    // What a kick hit does in the bar; the order is also the merge order (a lower kind wins).
    enum TrapHitKind : int
    {
        trapAnchor = 0, // bar downbeat and the third-beat hit
        trapAnswer = 1, // second-half hit
        trapSyncopation = 2,
        trapPickup = 3, // step 14
        trapGhost = 4
    };

    // A kick proposal of one step; a candidate list holds at most one per step.
    struct TrapKickCandidate
    {
        NoteEvent note;
        int kind = trapAnchor;
    };

    // One bar of the Style Lab kick references; all zero unless hasReference.
    struct TrapKickReferenceBar
    {
        bool hasReference = false;
        float density = 0.0f; // mean hits per bar / 4, 0..1
        float anchorShare = 0.0f; // hits on steps 0, 8 and 10
        float syncopationShare = 0.0f; // hits on steps 6, 11, 12 and 13
        float lateShare = 0.0f; // hits on steps 14 and 15
        std::array<float, stepsPerBar> stepWeight {}; // mean hits per step and contributing reference
    };

    // Per-eighth factors of the hi-hat lane, drawn once per pass.
    struct TrapHatGrooveCurves
    {
        std::array<float, 8> hitCurve {};
        std::array<float, 8> ratchetCurve {};
        std::array<float, 8> tripletCurve {};
    };

    // One bar of the Style Lab hat references; all zero unless hasReference.
    struct TrapHatReferenceBar
    {
        bool hasReference = false;
        float hitsPerBar = 0.0f;
        float offSixteenthShare = 0.0f; // share of hits between sixteenths
        float tripletWeight = 0.0f;
        float burstWeight = 0.0f;
        float emptyEighthShare = 0.0f;
        std::array<float, 8> eighthWeight {};
    };

    //==============================================================================
    // The engine of genre code 2. Keeps no state: each operation seeds its own generator from the
    // project's seed and generation counter, so the same project gives the same notes. Neither
    // counter is changed here, so repeated mutations of an unchanged project start alike.
    class TrapEngine : public GenreEngine
    {
    public:
        // A whole new pattern in every enabled, unlocked lane.
        void generate (PatternProject& project) override;

        // Style resolution, then regenerateLaneVariation.
        void regenerateLane (PatternProject& project, int laneType) override;

        // "Mutate Pattern": small random edits of a third of the enabled, unlocked lanes, and often of
        // the kick with its 808 line.
        void mutate (PatternProject& project);

        // "Regenerate Variation": the lane from scratch, keeping part of its old notes.
        void regenerateLaneVariation (PatternProject& project, int laneType);

        // One lane from scratch, together with its partner (hats with hat effects, kick with the 808).
        void generateLane (PatternProject& project, int laneType);

        // Small random edits of one lane; an empty lane is generated instead.
        void mutateLane (PatternProject& project, int laneType);

        // Resolves the Trap style profile and blends it into the groove settings and style multipliers;
        // a profile that cannot be bound leaves the project as it is.
        void resolveStyleParams (PatternProject& project);

        //==============================================================================
        // Passes after the kick and hi-hat lanes, in pipeline order.

        // The 808 line from the kick and the lanes around it, all on pitch 36 until the pitch pass; needs
        // a Kick lane and a writable Sub808 lane.
        void generateSub808FromKick (PatternProject& project,
                                     const TrapSubstyleProfile& profile,
                                     const TrapLaneShapeProfile& shape,
                                     const BarRolePlan& plan,
                                     RandomSource& rng,
                                     const TrapLaneTypes& lanes) const;

        // Hat-effect figures around the hi-hats; needs a HiHat lane and a writable HatFX lane.
        void generateHatFxLane (PatternProject& project, const TrapSubstyleProfile& profile, const BarRolePlan& plan, RandomSource& rng, const TrapLaneTypes& lanes) const;

        // Open hat, clap layer, ghost kick, ride, cymbal and percussion from the main lanes.
        void generateSupportLanes (PatternProject& project,
                                   const TrapSubstyleProfile& profile,
                                   const TrapLaneShapeProfile& shape,
                                   const BarRolePlan& plan,
                                   RandomSource& rng,
                                   const TrapLaneTypes& lanes) const;

        // Swing push, micro-timing jitter and velocity jitter, then applySampleEvidence.
        void humaniseLanes (PatternProject& project, const TrapSubstyleProfile& profile, RandomSource& rng, const TrapLaneTypes& lanes) const;

        // Bends velocities and timing by the analysed sample and hands over to the shared sample-guidance
        // pass; nothing at all without a valid, non-empty evidence grid.
        void applySampleEvidence (PatternProject& project, const TrapLaneTypes& lanes) const;

        // Clamps and caps the lanes, keeps kicks off the backbeat, moves the 808 off snare and clap and
        // keeps hat effects out of heavy kick-and-808 hits.
        void finaliseLanes (PatternProject& project, const TrapLaneTypes& lanes) const;

        // Sorts by step, micro-offset, pitch and louder first (stable); of notes sharing step,
        // micro-offset and pitch only the first stays, on every lane.
        static void sortAndDedupeNotes (std::vector<NoteEvent>& notes);
    };

    //==============================================================================
    // Seeds, in wrapping unsigned 32-bit arithmetic.
    std::uint32_t trapGenerateSeed (const PatternProject& project) noexcept;
    std::uint32_t trapGenerateLaneSeed (const PatternProject& project, int laneType) noexcept;
    std::uint32_t trapMutateSeed (const PatternProject& project) noexcept;
    std::uint32_t trapMutateLaneSeed (const PatternProject& project, int laneType) noexcept;

    //==============================================================================
    // Small lookups shared by the passes.

    // 0 full time, 1 or 2 for faster tempi by the tempo interpretation.
    int trapHalfTimeLevel (const PatternProject& project) noexcept;

    // The catalogue lane profile of the lane type for the project's Trap substyle.
    const SubstyleLaneProfile& trapCatalogueLaneProfile (const PatternProject& project, int laneType);

    // The most notes the final pass leaves in a lane of `bars` bars: hi-hats 56 a bar, hat effects 88,
    // open hat 4, every other type 10.
    int trapLaneNoteCap (int laneType, int bars) noexcept;

    // Kick and 808 notes on the downbeats (positions 0 and 8), snare and clap notes on the backbeat (4
    // and 12): mutations and humanising leave them in place.
    bool isTrapBackboneStep (int laneType, int step) noexcept;

    // The first lane of the type when a pass may write it: its type in the set, enabled, unlocked.
    LaneTrack* writableTrapLane (PatternProject& project, int laneType, const TrapLaneTypes& lanes);

    // Appends a note given in ticks from the pattern start: the tick is kept inside the pattern of
    // max (bars, 1) bars and split into the nearest step and a micro-offset of -120..120 (a tick more
    // than 120 past a step goes to the next step); length at least 1, velocity 1..127.
    void addNoteAtTick (std::vector<NoteEvent>& notes, int pitch, int tick, int velocity, bool isGhost, int bars, int length);

    //==============================================================================
    // Snare and kick lanes. Each replaces the lane's notes.

    void generateTrapSnareLane (LaneTrack& lane, const PatternProject& project, const TrapSubstyleProfile& profile, const BarRolePlan& plan, RandomSource& rng);

    void generateTrapKickLane (LaneTrack& lane,
                               const PatternProject& project,
                               const TrapSubstyleProfile& profile,
                               const StyleControls& controls,
                               const BarRolePlan& plan,
                               RandomSource& rng);

    // The kick candidates of `bars` bars, sorted by step, at most a substyle's cap per bar.
    std::vector<TrapKickCandidate> chooseTrapKickHits (int bars,
                                                       float kickDensity,
                                                       const TrapSubstyleProfile& profile,
                                                       const StyleControls& controls,
                                                       const BarRolePlan& plan,
                                                       bool halfTime,
                                                       RandomSource& rng);

    // Adds a candidate at the step with a velocity drawn for its kind; on a step that already holds one
    // only the lower kind is kept and nothing is drawn. Steps outside the pattern are ignored.
    void mergeTrapKickCandidate (std::vector<TrapKickCandidate>& candidates, int step, int kind, int bars, const TrapSubstyleProfile& profile, RandomSource& rng);

    // Keeps at most the substyle's number of candidates per bar (3 DarkTrap and LuxuryTrap, 5
    // RageTrap, else 4), the highest priority first (Anchor, Pickup, Answer, Syncopation, Ghost), the
    // earlier step of equals; the list stays in step order.
    void capTrapKickCandidates (std::vector<TrapKickCandidate>& candidates, int bars, int substyleId);

    TrapKickReferenceBar trapKickReferenceBar (const StyleControls& controls, int barIndex);

    //==============================================================================
    // Hi-hat lane.

    void generateTrapHiHatLane (LaneTrack& lane,
                                const PatternProject& project,
                                const TrapSubstyleProfile& profile,
                                const StyleControls& controls,
                                const BarRolePlan& plan,
                                RandomSource& rng);

    // The most hits (main hits, ratchets and pickups) a bar's grid walk may start from: 14, 22 or 32 by
    // the grid mode, scaled by the lane size and the bar's off-sixteenth (E) and burst (D) factors;
    // never below 6.
    int trapHatHitBudget (int hatGridMode, float size, float E, float D) noexcept;

    // 24 draws: three per eighth of the bar.
    TrapHatGrooveCurves trapHatGrooveCurves (int substyleId, RandomSource& rng);

    TrapHatReferenceBar trapHatReferenceBar (const StyleControls& controls, int barIndex);
} // namespace dsg
