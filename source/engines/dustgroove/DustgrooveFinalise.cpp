/*
 * Turns the raw notes of a generated pattern into finished lanes, working in place on the project.
 * finaliseLanes sets the order: companion lanes are filtered by the activation plan, touched
 * unlocked lanes are thinned and levelled by cleanLane, clashing notes are removed, missing hats,
 * backbeats and bar-start kicks are added, and a shaper chosen by substyle runs last. The order
 * matters because later stages count and test the notes that earlier ones left. Bar contexts tell
 * the stages which bars are sparse, strong or due a backbeat, while the substyle profile supplies
 * velocity ranges and selects the caps.
 */
#include "engines/dustgroove/DustgrooveEngine.h"

#include "engines/dustgroove/DustgrooveCoreLanes.h"
#include "engines/dustgroove/DustgrooveFinishing.h"

#include <algorithm>

namespace dsg
{
    namespace
    {
        // These lanes lose their notes in sparse bars and get a second cap per bar in cleanLane.
        // Hi-hat, snare and kick are left out, so a sparse bar does not lose its basic beat.
        bool isCompanionType (int laneType) noexcept
        {
            switch (laneType)
            {
                case LaneType::OpenHat:
                case LaneType::ClapGhost:
                case LaneType::GhostKick:
                case LaneType::Ride:
                case LaneType::Cymbal:
                case LaneType::Perc:
                    return true;
                default:
                    return false;
            }
        }

        // The most notes a whole lane may keep (the earliest survive).
        int laneWideCap (int laneType, int profileId, int bars, float density)
        {
            // Rounds up, so a started group of four bars counts in full: 4 bars give 1, 5 bars
            // give 2.
            const auto onePerFourBars = std::max ((bars + 3) / 4, 1);
            const auto twoPerBar = std::max (bars * 2, 1);
            // Twelve notes a bar on average, counted over the whole lane: with 4 bars the 48 notes
            // may bunch up in any of them.
            const auto roomy = bars * 12;

            // Density plays no part for this profile. With 4 bars it allows 4 open hats, 16 kicks,
            // and 8 notes each for clap ghosts, ghost kicks and percussion.
            if (profileId == dustgrooveLofiRapId)
            {
                switch (laneType)
                {
                    case LaneType::OpenHat:
                        return bars;
                    case LaneType::ClapGhost:
                    case LaneType::GhostKick:
                    case LaneType::Perc:
                        return twoPerBar;
                    case LaneType::Kick:
                        return bars * 4;
                    case LaneType::Ride:
                    case LaneType::Cymbal:
                        // A cap of 0 makes cleanLane empty the lane.
                        return 0;
                    default:
                        return roomy;
                }
            }

            const auto classic = profileId == dustgrooveClassicId;

            switch (laneType)
            {
                case LaneType::ClapGhost:
                    return classic ? onePerFourBars : roomy;
                case LaneType::Kick:
                    return classic ? bars * 5 : roomy;
                case LaneType::GhostKick:
                    // Outside Classic, 8 bars allow 16 ghost kicks below density 0.35 and 32 from
                    // there up.
                    return classic ? onePerFourBars : bars * (density < 0.35f ? 2 : 4);
                case LaneType::Perc:
                    if (density < 0.35f)
                        return bars;

                    // Percussion has three levels: 1 a bar below 0.35, 3 up to and including 0.75,
                    // 5 above. For 8 bars that makes 8, 24 or 40.
                    return bars * (density > 0.75f ? 5 : 3);
                default:
                    return roomy;
            }
        }

        // Hi-hat accents by position: quarters up, off-beat sixteenths down.
        int accentHat (int velocity, int pos) noexcept
        {
            // The result may leave the velocity range, as when 122 on position 0 becomes 130, so
            // cleanLane has to clamp after this call.
            switch (pos)
            {
                case 0:
                case 4:
                case 8:
                case 12:
                    return velocity + 8;
                case 14:
                    return velocity + 1;
                case 15:
                    return velocity - 6;
                case 2:
                case 6:
                case 10:
                    return velocity - 3;
                default:
                    return pos % 2 == 1 ? velocity - 10 : velocity;
            }
        }

        // Rebuilds one lane in step order. Duplicates go first so that they use up no place under
        // the caps, then the notes are checked against their bar and levelled, and the caps cut
        // what is left. Nothing is added here.
        void cleanLane (LaneTrack& lane,
                        const std::vector<DustgrooveBarContext>& barContexts,
                        const DustgrooveSubstyleProfile& profile,
                        int bars,
                        float density)
        {
            auto& notes = lane.notes;

            // One note per step, the loudest (the earlier one on equal velocities).
            std::stable_sort (notes.begin(), notes.end(), [] (const NoteEvent& a, const NoteEvent& b)
                              { return a.step != b.step ? a.step < b.step : a.velocity > b.velocity; });
            // std::unique keeps the first note of a run with equal steps, which is the loudest
            // only because of the sort above.
            notes.erase (std::unique (notes.begin(), notes.end(), [] (const NoteEvent& a, const NoteEvent& b)
                                      { return a.step == b.step; }),
                         notes.end());

            std::vector<NoteEvent> kept;
            kept.reserve (notes.size());

            for (auto note : notes)
            {
                note.length = std::max (note.length, 1);
                // The context may be null for a bar; its notes are then handled as in a bar that
                // is not sparse.
                const auto* context = barContextAt (barContexts, note.step / stepsPerBar);

                if (context != nullptr && context->sparse)
                {
                    if (isCompanionType (lane.type))
                        continue;

                    // A bar has an even number of steps, so an odd step is also an odd position.
                    // With a low enough minimum, a hat of 80 on position 1 drops to 68 here, and
                    // the accent below takes it to 58.
                    if (lane.type == LaneType::HiHat && note.step % 2 == 1)
                        note.velocity = std::max (note.velocity - 12, profile.hatVelocity.min);
                }

                if (lane.type == LaneType::HiHat)
                    note.velocity = accentHat (note.velocity, note.step % stepsPerBar);

                // Clamping comes after the sparse drop and the accent, so neither can push a note
                // out of the range for its lane type and ghost flag.
                const auto range = dustgrooveVelocityRange (profile, lane.type, note.isGhost);
                note.velocity = std::min (std::max (note.velocity, range.min), range.max);
                kept.push_back (note);
            }

            // A negative cap would turn into a huge size in the cast and stop limiting anything,
            // hence the floor of 0. The notes are still in step order, so shrinking the list drops
            // the latest ones.
            const auto cap = (size_t) std::max (0, laneWideCap (lane.type, profile.id, bars, density));

            if (kept.size() > cap)
                kept.resize (cap);

            notes = std::move (kept);

            // The lane-wide cap does not stop notes from crowding into one bar, so these types get
            // a limit per bar as well. It works on the lane itself and must follow the move above.
            if (lane.type == LaneType::HiHat || isCompanionType (lane.type))
                capLaneNotesPerBar (lane, barContexts, profile.id, density);

            // The range used above depends on the ghost flag. This ceiling holds for the whole
            // lane, flagged or not.
            if (lane.type == LaneType::GhostKick)
                for (auto& note : notes)
                    note.velocity = std::min (note.velocity, profile.ghostVelocity.max);
        }

        template <typename Predicate>
        bool laneHasStepWhere (const LaneTrack* lane, int step, Predicate predicate)
        {
            // A missing lane counts as empty, so callers can pass a lookup result without testing
            // it.
            return lane != nullptr && std::any_of (lane->notes.begin(), lane->notes.end(), [&] (const NoteEvent& n)
                                                   { return n.step == step && predicate (n); });
        }

        // Open hats yield to any snare or clap; kicks yield to plain snares and claps. A locked lane
        // keeps its notes: a new snare on every Generate would otherwise wear it away.
        void resolveCollisions (PatternProject& project)
        {
            // The const lookup gives read-only lanes: snare and clap decide what is removed but
            // are not changed themselves.
            const auto* snare = findLaneTrack (std::as_const (project), LaneType::Snare);
            const auto* clap = findLaneTrack (std::as_const (project), LaneType::ClapGhost);
            auto any = [] (const NoteEvent&)
            { return true; };
            auto plain = [] (const NoteEvent& n)
            { return ! n.isGhost; };

            auto* openHat = findLaneTrack (project, LaneType::OpenHat);
            if (openHat != nullptr && ! openHat->locked)
            {
                auto& notes = openHat->notes;
                notes.erase (std::remove_if (notes.begin(), notes.end(), [&] (const NoteEvent& n)
                                             { return laneHasStepWhere (snare, n.step, any) || laneHasStepWhere (clap, n.step, any); }),
                             notes.end());
            }

            auto* kick = findLaneTrack (project, LaneType::Kick);
            if (kick != nullptr && ! kick->locked)
            {
                // A ghost snare on step 4 leaves a kick there alone; a plain one removes it.
                auto& notes = kick->notes;
                notes.erase (std::remove_if (notes.begin(), notes.end(), [&] (const NoteEvent& n)
                                             { return laneHasStepWhere (snare, n.step, plain) || laneHasStepWhere (clap, n.step, plain); }),
                             notes.end());
            }
        }

        // A thin hi-hat lane gets a minimum pulse: the Classic eighths, or one bar-start hat per bar.
        void topUpHats (PatternProject& project, const DustgrooveSubstyleProfile& profile, int bars)
        {
            auto* hats = findLaneTrack (project, LaneType::HiHat);

            if (hats == nullptr)
                return;

            // With 4 bars the lane should hold 32 hats for Classic, 16 for Lofi Rap and 24 for the
            // other substyles.
            const auto perBar = profile.id == dustgrooveClassicId ? 8 : profile.id == dustgrooveLofiRapId ? 4
                                                                                                          : 6;
            const auto minimum = (size_t) (perBar * bars);

            if (hats->notes.size() >= minimum)
                return;

            if (profile.id == dustgrooveClassicId)
            {
                fillClassicHatEighths (*hats, bars, profile);
                return;
            }

            constexpr int pulsePitch = 42;

            // The minimum only decides when to stop adding. With a minimum of 24 and 23 hats, one
            // bar start is filled and the loop ends; with 10 hats and 4 bars, at most 4 are added
            // and the lane stays below 24.
            for (int b = 0; b < bars && hats->notes.size() < minimum; ++b)
            {
                const auto step = b * stepsPerBar;

                // A bar that already starts with this hat keeps it; a second one would double it.
                if (laneHasStepWhere (hats, step, [] (const NoteEvent& n)
                                      { return n.pitch == pulsePitch; }))
                    continue;

                // The new hat goes to the end of the list, so the lane is no longer sure to be in
                // step order.
                hats->notes.push_back (makeLaneNote (pulsePitch, step, profile.hatVelocity.min + 6, 0, false));
            }
        }

        void addMissingBackbeats (PatternProject& project, const std::vector<DustgrooveBarContext>& barContexts, const DustgrooveSubstyleProfile& profile)
        {
            auto* snare = findLaneTrack (project, LaneType::Snare);

            if (snare == nullptr)
                return;

            constexpr int backbeatPitch = 38;

            for (const auto& context : barContexts)
            {
                // Bars not marked for a backbeat keep their gaps, so a planned break in the snare
                // is not filled in.
                if (! context.backbeat)
                    continue;

                // Positions 4 and 12 of the bar: at 16 steps a bar, bar 2 gives steps 36 and 44.
                const auto two = context.bar * stepsPerBar + 4, four = context.bar * stepsPerBar + 12;

                if (! laneHasStep (snare->notes, two))
                    snare->notes.push_back (makeLaneNote (backbeatPitch, two, profile.snareVelocity.min + 4, 0, false));

                // The later backbeat is a little stronger: with a snare minimum of 90 the two get
                // 94 and 98.
                if (! laneHasStep (snare->notes, four))
                    snare->notes.push_back (makeLaneNote (backbeatPitch, four, profile.snareVelocity.min + 8, 0, false));
            }
        }

        void addBarStartKicks (PatternProject& project, const std::vector<DustgrooveBarContext>& barContexts, const DustgrooveSubstyleProfile& profile)
        {
            auto* kick = findLaneTrack (project, LaneType::Kick);

            if (kick == nullptr)
                return;

            constexpr int kickPitch = 36;
            constexpr float strongBar = 0.5f;

            for (const auto& context : barContexts)
            {
                // The bar number is read from the context, not from its place in the list, so the
                // list may have gaps or any order.
                const auto step = context.bar * stepsPerBar;

                // An energy of exactly 0.5 is enough. Weaker bars may start without a kick.
                if (context.energy >= strongBar && ! laneHasStep (kick->notes, step))
                    kick->notes.push_back (makeLaneNote (kickPitch, step, profile.kickVelocity.min + 6, 0, false));
            }
        }

        void runClassicSteps (PatternProject& project, const DustgrooveSubstyleProfile& profile, int bars)
        {
            auto* snare = findLaneTrack (project, LaneType::Snare);

            // The snare lane is settled before the clap lane below is compared with it.
            if (snare != nullptr)
                capClassicSnareGhosts (*snare, bars);

            if (auto* clap = findLaneTrack (project, LaneType::ClapGhost))
                capClassicCompanionLane (*clap, bars, snare);

            // Without a snare lane to compare, ghost kicks lose only positions 4 and 12 and are
            // then cut to the lane's limit.
            if (auto* ghostKick = findLaneTrack (project, LaneType::GhostKick))
                capClassicCompanionLane (*ghostKick, bars, nullptr);

            if (auto* kick = findLaneTrack (project, LaneType::Kick))
                capClassicKicks (*kick, bars);

            // topUpHats stops once there are 8 hats a bar on average, wherever they fall. This
            // call looks at each eighth by itself, so gaps are closed even in a lane that is full
            // by count.
            if (auto* hats = findLaneTrack (project, LaneType::HiHat))
                fillClassicHatEighths (*hats, bars, profile);
        }

        void runFinishingShaper (PatternProject& project, const DustgrooveSubstyleProfile& profile, const DustgrooveLaneTypes& touched)
        {
            switch (profile.id)
            {
                case dustgrooveClassicId:
                    runClassicSteps (project, profile, std::max (project.settings.bars, 1));
                    break;
                case dustgrooveDustyId:
                    shapeDustyLanes (project, profile, touched);
                    break;
                case dustgrooveJazzyId:
                    shapeJazzyLanes (project, profile, touched);
                    break;
                case dustgrooveGoldId:
                    shapeDustgrooveGoldLanes (project, profile, touched);
                    break;
                case dustgrooveRussianUndergroundId:
                    shapeRussianUndergroundLanes (project, profile, touched);
                    break;
                case dustgrooveLofiRapId:
                    shapeLofiRapLanes (project, profile, touched);
                    break;
                // A profile id without a case keeps its lanes as the repairs left them.
                default:
                    break;
            }
        }
    } // namespace

    void DustgrooveEngine::finaliseLanes (PatternProject& project,
                                          const std::vector<DustgrooveBarContext>& barContexts,
                                          const DustgrooveActivationPlan& activation,
                                          const DustgrooveLaneTypes& touched) const
    {
        const auto profile = dustgrooveSubstyleProfile (project.settings.dustgrooveSubstyle);
        // Caps and hat minimums are multiples of this, so a bar count of 0 or less is treated as
        // one bar.
        const auto bars = std::max (project.settings.bars, 1);
        const auto density = project.settings.densityAmount;

        // 1. Companion lanes go quiet in the bars where the plan switches them off. A locked lane
        // keeps its notes: the plan changes with every seed, so filtering it would wear the lane
        // down a little more on every Generate.
        const std::pair<int, DustgrooveLanePredicate> activationFlags[] {
            { LaneType::OpenHat, activatesOpenHat },
            { LaneType::Ride, activatesRide },
            { LaneType::Perc, activatesPerc },
            { LaneType::GhostKick, activatesGhostKick },
            { LaneType::ClapGhost, activatesClapGhost },
            { LaneType::Cymbal, activatesCymbal },
        };

        // Filtering comes before the clean-up so that notes the plan removes take no places under
        // the caps, which favour the earliest notes.
        for (const auto& [laneType, flag] : activationFlags)
            if (auto* lane = findLaneTrack (project, laneType); lane != nullptr && ! lane->locked)
                filterLaneByActivation (*lane, activation, flag);

        // 2. Touched lanes are cleaned. A locked lane that shares its type with an unlocked one is
        // left alone: the clean-up thins by bar contexts that change with every generation.
        for (auto& lane : project.tracks)
            if (! lane.locked && touched.count (lane.type) != 0)
                cleanLane (lane, barContexts, profile, bars, density);

        // 3.-6. Repairs on the first lanes of their types, touched or not.
        resolveCollisions (project);
        // Hats are counted only now because the caps may just have thinned the lane.
        topUpHats (project, profile, bars);
        addMissingBackbeats (project, barContexts, profile);
        // These kicks are placed after the collision pass, so they are not compared with the snare
        // and clap lanes.
        addBarStartKicks (project, barContexts, profile);

        // 7.-8. The substyle's finish.
        runFinishingShaper (project, profile, touched);
    }
} // namespace dsg
