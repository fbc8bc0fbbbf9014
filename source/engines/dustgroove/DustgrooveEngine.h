#pragma once

#include "generation/DustgrooveSubstyleProfiles.h"
#include "generation/GenreEngine.h"
#include "generation/LaneQueries.h"
#include "generation/Random.h"
#include "model/PatternProject.h"

#include <algorithm>
#include <optional>
#include <set>
#include <vector>

namespace dsg
{
    //==============================================================================
    // Working data of one Dustgroove operation. Everything here is local to one call: built fresh,
    // read by the passes, thrown away at the end.

    // Lane types an operation touched; the later passes and the baseline capture only ask membership.
    using DustgrooveLaneTypes = std::set<int>;

    // Phrase roles of the bars of a pattern.
    enum DustgroovePhraseRole : int
    {
        phraseStatement = 0,
        phraseVariation = 1,
        phraseSupport = 2,
        phraseEnding = 3
    };

    // One phrase role per bar.
    using DustgroovePhrasePlan = std::vector<int>;

    // The groove of the whole generation.
    struct DustgrooveGrooveDecision
    {
        int grooveMode = 0; // 0, 1 or 2
        bool busy = false; // a double-time groove
        float barEnergy = 0.3f; // 0.15..0.75
    };

    // What the Style Lab hat and kick references say about the grid; all zero unless valid.
    struct DustgrooveReferenceSummary
    {
        bool valid = false;
        float onGridShare = 0.0f;
        float offGridShare = 0.0f;
        float emptySlotShare = 0.0f;
        float lateKickShare = 0.0f;
    };

    // The plan of one bar that the lane passes read.
    struct DustgrooveBarContext
    {
        int bar = 0;
        int phraseRole = phraseStatement;
        bool backbeat = false; // the bar must carry its backbeat snares
        bool openHatAllowed = false;
        bool rideAllowed = false;
        bool percAllowed = false;
        bool ghostKickAllowed = false;
        bool clapGhostAllowed = false;
        float energy = 0.0f; // 0.08..0.96
        float hatDensity = 0.0f; // 0.05..0.98
        float percDensity = 0.0f; // 0.04..0.95
        float swingFeel = 0.0f; // 0.35..0.86
        float snarePush = 0.0f; // 0.08..0.95, backbeat delay
        float openHatLift = 0.0f; // 0..1
        float hatDrive = 0.0f; // 0.05..0.96
        float hatAccent = 0.0f; // 0..1
        bool sparse = false; // a thinned bar: every lane allowance is off
    };

    // The bar contexts of one generation, in bar order.
    struct DustgrooveBarContexts
    {
        std::vector<DustgrooveBarContext> contexts;
        int barCount = 1;
        float meanHatDensity = 0.0f;
        bool busy = false;
    };

    // Which companion lanes may play in one bar.
    struct DustgrooveLaneActivation
    {
        bool openHat = false;
        bool ride = false;
        bool perc = false;
        bool ghostKick = false;
        bool clapGhost = false;
        bool cymbal = false;
    };

    using DustgrooveActivationPlan = std::vector<DustgrooveLaneActivation>;

    // Selects one flag of a bar's activation; captureless lambdas convert to it.
    using DustgrooveLanePredicate = bool (*) (const DustgrooveLaneActivation&);

    //==============================================================================
    // The engine of genre code 0 (and of every code other than 1, 2 and 3). Keeps no state: every
    // operation seeds its own generator from the project's seed and counters.
    class DustgrooveEngine : public GenreEngine
    {
    public:
        // A whole new pattern in every unlocked lane.
        void generate (PatternProject& project) override;

        // Style resolution, then regenerateLaneVariation.
        void regenerateLane (PatternProject& project, int laneType) override;

        // "Regenerate Variation": a new take on one lane (and its companion) that keeps part of the old notes.
        void regenerateLaneVariation (PatternProject& project, int laneType);

        // "Mutate Pattern": random edits of a few unlocked, enabled lanes.
        void mutate (PatternProject& project);

        // One lane (and its companion) from scratch through the whole pipeline.
        void generateLane (PatternProject& project, int laneType);

        // Random edits of one lane; an empty lane is generated instead.
        void mutateLane (PatternProject& project, int laneType);

        // Resolves the style profile and blends it into the project's groove settings and style multipliers.
        void resolveStyleParams (PatternProject& project);

        //==============================================================================
        // Passes, in pipeline order.

        DustgrooveGrooveDecision chooseGrooveMode (const PatternProject& project,
                                                   const DustgrooveSubstyleProfile& profile,
                                                   RandomSource& rng) const;

        // Fills one lane with its generator (HiHat, Snare, Kick; other types keep their notes), repairs
        // it per bar and labels it. A disabled lane is cleared and keeps its labels.
        void generateCoreLane (const PatternProject& project,
                               LaneTrack& lane,
                               const DustgrooveSubstyleProfile& profile,
                               const DustgroovePhrasePlan& phrasePlan,
                               const std::vector<DustgrooveBarContext>& barContexts,
                               RandomSource& rng) const;

        void generateCompanionLanes (PatternProject& project,
                                     const DustgrooveSubstyleProfile& profile,
                                     const DustgroovePhrasePlan& phrasePlan,
                                     const DustgrooveActivationPlan& activation,
                                     RandomSource& rng,
                                     const DustgrooveLaneTypes& touched) const;

        void balanceHatAndRide (PatternProject& project,
                                const DustgrooveSubstyleProfile& profile,
                                const DustgroovePhrasePlan& phrasePlan,
                                const DustgrooveActivationPlan& activation,
                                const DustgrooveGrooveDecision& groove,
                                RandomSource& rng,
                                const DustgrooveLaneTypes& touched) const;

        void addPhraseEndingFigures (PatternProject& project,
                                     const DustgrooveSubstyleProfile& profile,
                                     RandomSource& rng,
                                     const DustgroovePhrasePlan& phrasePlan,
                                     const DustgrooveLaneTypes& touched) const;

        void shapeLanes (PatternProject& project,
                         const DustgrooveSubstyleProfile& profile,
                         const std::vector<DustgrooveBarContext>& barContexts,
                         const DustgrooveActivationPlan& activation,
                         RandomSource& rng,
                         const DustgrooveLaneTypes& touched) const;

        // Called only at the end of shapeLanes.
        void applyAudioReactiveLayer (PatternProject& project, const DustgrooveLaneTypes& touched) const;

        void finaliseLanes (PatternProject& project,
                            const std::vector<DustgrooveBarContext>& barContexts,
                            const DustgrooveActivationPlan& activation,
                            const DustgrooveLaneTypes& touched) const;
    };

    //==============================================================================
    // Arithmetic shared by the passes.

    // min (max (x, lo), hi), in single precision.
    inline float clampf (float x, float lo, float hi) noexcept
    {
        return std::min (std::max (x, lo), hi);
    }

    //==============================================================================
    // Lane lookups and small predicates.

    // The first track of the type in project order, or nullptr.
    LaneTrack* findLaneTrack (PatternProject& project, int laneType);
    const LaneTrack* findLaneTrack (const PatternProject& project, int laneType);

    // Whether any note of the list has exactly that step.
    bool laneHasStep (const std::vector<NoteEvent>& notes, int step);

    // Backbeat, downbeat and quarter-hat positions of a lane (position = step % 16, signed).
    bool isDustgrooveAnchorStep (int laneType, int position);

    // HiHat, OpenHat, Perc, Ride and Cymbal.
    bool isDustgrooveMetalLane (int laneType);

    // The default MIDI note of the type's lane-table row, or the fallback when the table has none.
    int dustgrooveLaneNote (int laneType, int fallbackNote);

    // "statement|variation|support|ending", one name per bar ("base" for any other value).
    juce::String phraseRoleNames (const DustgroovePhrasePlan& phrasePlan);

    // Old notes survive by chance (anchors always), new notes join by chance (anchors unless the step
    // is taken); the result is sorted and cleaned of repeated step and pitch.
    std::vector<NoteEvent> mergeLaneVariation (int laneType,
                                               const std::vector<NoteEvent>& oldNotes,
                                               const std::vector<NoteEvent>& newNotes,
                                               float keepFactor,
                                               RandomSource& rng);

    //==============================================================================
    // Groove decision, phrase plan and bar contexts.

    // The role of a bar; statement for bars past the end of the plan.
    inline int phraseRoleAt (const DustgroovePhrasePlan& phrasePlan, int bar) noexcept
    {
        return bar >= 0 && bar < (int) phrasePlan.size() ? phrasePlan[(size_t) bar] : (int) phraseStatement;
    }

    // Fill weight of a phrase role: variation 0.35, support 0.6, ending 0.75, anything else 0.
    float phraseRoleWeight (int phraseRole) noexcept;

    // 0 full time, 1 or 2 for faster tempi that the lanes thin by; 0 always under "Original".
    int halfTimeLevel (const PatternProject& project) noexcept;

    // Hat share of a groove mode in the hat/ride balance.
    float grooveModeHatFactor (int grooveMode) noexcept;

    DustgrooveReferenceSummary summarizeDustgrooveReferences (const PatternProject& project);

    DustgroovePhrasePlan buildDustgroovePhrasePlan (int bars, float energy, int profileId, float density, RandomSource& rng);

    DustgrooveBarContexts buildDustgrooveBarContexts (const PatternProject& project,
                                                      const DustgrooveSubstyleProfile& profile,
                                                      const DustgroovePhrasePlan& phrasePlan,
                                                      bool busy,
                                                      RandomSource& rng);

    // The context of the bar, or nullptr when the bar is negative or past the last context.
    const DustgrooveBarContext* barContextAt (const std::vector<DustgrooveBarContext>& barContexts, int bar);

    //==============================================================================
    // Lane activation.

    DustgrooveActivationPlan buildDustgrooveLaneActivation (const PatternProject& project,
                                                            const DustgrooveSubstyleProfile& profile,
                                                            const std::vector<DustgrooveBarContext>& barContexts,
                                                            RandomSource& rng);

    DustgrooveLaneActivation buildDustgrooveBarActivation (const PatternProject& project,
                                                           const DustgrooveSubstyleProfile& profile,
                                                           const DustgrooveBarContext& context,
                                                           RandomSource& rng);

    // One uniform draw, u < clamp (p, 0.02, 0.98).
    bool activationChance (float p, RandomSource& rng);

    // The record of the bar, or nullptr when the bar is negative or past the last record.
    const DustgrooveLaneActivation* activationForBar (const DustgrooveActivationPlan& activation, int bar);

    // Removes the notes of the bars (0 or more, inside the plan) whose record fails the predicate.
    void filterLaneByActivation (LaneTrack& lane, const DustgrooveActivationPlan& activation, DustgrooveLanePredicate predicate);

    // The six flag selectors.
    bool activatesOpenHat (const DustgrooveLaneActivation& a) noexcept;
    bool activatesRide (const DustgrooveLaneActivation& a) noexcept;
    bool activatesPerc (const DustgrooveLaneActivation& a) noexcept;
    bool activatesGhostKick (const DustgrooveLaneActivation& a) noexcept;
    bool activatesClapGhost (const DustgrooveLaneActivation& a) noexcept;
    bool activatesCymbal (const DustgrooveLaneActivation& a) noexcept;

    //==============================================================================
    // Core lane generators. Each replaces the lane's notes; notes are appended in the order made.

    void generateDustgrooveHatLane (LaneTrack& lane,
                                    const PatternProject& project,
                                    const DustgrooveSubstyleProfile& profile,
                                    const StyleControls& styleControls,
                                    const DustgroovePhrasePlan& phrasePlan,
                                    const std::vector<DustgrooveBarContext>& barContexts,
                                    RandomSource& rng);

    void generateDustgrooveSnareLane (LaneTrack& lane,
                                      const PatternProject& project,
                                      const DustgrooveSubstyleProfile& profile,
                                      const DustgroovePhrasePlan& phrasePlan,
                                      RandomSource& rng);

    void generateDustgrooveKickLane (LaneTrack& lane,
                                     const PatternProject& project,
                                     const DustgrooveSubstyleProfile& profile,
                                     const StyleControls& styleControls,
                                     const DustgroovePhrasePlan& phrasePlan,
                                     RandomSource& rng);

    // Ranking of snare ghost notes: velocity, +120 in the last bar, plus a bonus by position.
    int classicGhostScore (const NoteEvent& note, int bars);

    // Keeps the best-ranked Classic snare ghosts, one per four bars (at least one).
    void limitClassicSnareGhosts (LaneTrack& lane, int bars);

    //==============================================================================
    // Companion lane generators.

    void generateDustgrooveClapGhostLane (LaneTrack& clapLane,
                                          const LaneTrack& snareLane,
                                          const DustgrooveSubstyleProfile& profile,
                                          const StyleControls& styleControls,
                                          const DustgroovePhrasePlan& phrasePlan,
                                          RandomSource& rng);

    void generateDustgrooveGhostKickLane (LaneTrack& ghostKickLane,
                                          const LaneTrack& kickLane,
                                          const DustgrooveSubstyleProfile& profile,
                                          const StyleControls& styleControls,
                                          float amount,
                                          const DustgroovePhrasePlan& phrasePlan,
                                          RandomSource& rng);

    void generateDustgrooveOpenHatLane (LaneTrack& openHatLane,
                                        const LaneTrack& hatLane,
                                        const PatternProject& project,
                                        const DustgrooveSubstyleProfile& profile,
                                        const StyleControls& styleControls,
                                        const DustgroovePhrasePlan& phrasePlan,
                                        RandomSource& rng);

    void generateDustgroovePercLane (LaneTrack& percLane,
                                     const PatternProject& project,
                                     const DustgrooveSubstyleProfile& profile,
                                     const StyleControls& styleControls,
                                     const DustgroovePhrasePlan& phrasePlan,
                                     RandomSource& rng);

    // The velocity range of a note of the lane type: the lane's own range, the ride's derived from
    // the hats', and the snare's (ghost notes: the ghost range) for every other lane.
    VelocityRange dustgrooveVelocityRange (const DustgrooveSubstyleProfile& profile, int laneType, bool isGhost);

    //==============================================================================
    // Note order and per-bar caps.

    // The lane note order: step ascending, non-ghost before ghost, velocity descending (a strict weak
    // ordering; sort with std::stable_sort so notes equal in all three keep their order).
    bool dustgrooveNoteOrderLess (const NoteEvent& a, const NoteEvent& b) noexcept;

    // Step ascending, non-ghost before ghost, velocity descending; then drops every note whose step
    // and pitch repeat those of the note kept before it.
    void sortAndDedupeLaneNotes (std::vector<NoteEvent>& notes);

    // The most notes a lane of the type may keep in the bar.
    int laneBarCap (int laneType, const DustgrooveBarContext& context, int profileId, float density);

    void capLaneNotesPerBar (LaneTrack& lane, const std::vector<DustgrooveBarContext>& barContexts, int profileId, float density);
} // namespace dsg
