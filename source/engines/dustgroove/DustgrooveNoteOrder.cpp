/*
 * Orders, dedupes and thins the notes of one lane. Sorting puts notes in step order with the
 * strongest first inside a step, and the dedupe relies on that order to keep the right note of a
 * repeated pitch. Thinning groups a lane by bar, gets a cap from the bar's context, the profile id
 * and the density, and keeps the highest-ranked notes. The ranking breaks step order, so thinning
 * ends by sorting and deduping again. No random numbers are drawn.
 */
#include "engines/dustgroove/DustgrooveArithmetic.h"

#include <algorithm>
#include <map>

namespace dsg
{
    // Pitch takes no part in the order, so two pitches alike in step, ghost flag and velocity
    // count as equal. Equal notes return false in both directions, which the standard sorts
    // require.
    bool dustgrooveNoteOrderLess (const NoteEvent& a, const NoteEvent& b) noexcept
    {
        if (a.step != b.step)
            return a.step < b.step;

        if (a.isGhost != b.isGhost)
            return ! a.isGhost;

        return a.velocity > b.velocity;
    }

    namespace
    {
        // Which notes of a full bar survive its cap: quarters, then non-ghosts, then the louder.
        bool capPriorityLess (const NoteEvent& a, const NoteEvent& b) noexcept
        {
            // The quarter test comes first, so a ghost of velocity 30 on step 4 outranks a
            // non-ghost of velocity 100 on step 6.
            const auto aQuarter = a.step % 4 == 0;
            const auto bQuarter = b.step % 4 == 0;

            if (aQuarter != bQuarter)
                return aQuarter;

            if (a.isGhost != b.isGhost)
                return ! a.isGhost;

            return a.velocity > b.velocity;
        }
    } // namespace

    void sortAndDedupeLaneNotes (std::vector<NoteEvent>& notes)
    {
        // Stable, so notes equal in step, ghost flag and velocity keep their input order and the same
        // note survives on every standard library.
        std::stable_sort (notes.begin(), notes.end(), dustgrooveNoteOrderLess);

        // Every note of a step is compared, not only neighbours: a repeated pitch on a step would
        // trigger twice even with a note of another pitch between the two. The note kept is the one
        // the sort puts first (the non-ghost one, else the loudest).
        std::vector<NoteEvent> kept;
        kept.reserve (notes.size());
        // Index in kept of the first note of the current step. Sorting has made each step one
        // contiguous run, so the search can start here: pitches 38, 39, 38 on one step leave 38
        // and 39.
        size_t stepStart = 0;

        for (auto& note : notes)
        {
            if (! kept.empty() && kept.back().step != note.step)
                stepStart = kept.size();

            const auto repeated = std::any_of (kept.begin() + (std::ptrdiff_t) stepStart, kept.end(), [&note] (const NoteEvent& k)
                                               { return k.pitch == note.pitch; });

            if (! repeated)
                kept.push_back (std::move (note));
        }

        notes = std::move (kept);
    }

    // Later adjustments override earlier ones, so the order of the ifs inside a case matters.
    // Sparse bars end at zero for the companion lanes except the hi-hat, which keeps a reduced
    // cap.
    int laneBarCap (int laneType, const DustgrooveBarContext& context, int profileId, float density)
    {
        const auto d = clampf (density, 0.0f, 1.0f);
        const auto ending = context.phraseRole == phraseEnding;
        const auto sparse = context.sparse;
        const auto classic = profileId == dustgrooveClassicId;
        const auto russian = profileId == dustgrooveRussianUndergroundId;
        const auto lofi = profileId == dustgrooveLofiRapId;

        switch (laneType)
        {
            case LaneType::HiHat:
            {
                constexpr int classicHatFloor = 8;
                constexpr int sparseHatCap = 6;
                constexpr int lofiHatCap = 8;
                constexpr int hatCeiling = 16;
                constexpr int classicHatCeiling = 12;
                // Truncates: hat density 0.66 with density 0.5 gives 5.94 + 5 + 1 = 11.94, so 11
                // hats.
                auto c = (int) (context.hatDensity * 9.0f + 5.0f + 2.0f * d);

                if (classic)
                    c = std::max (c, classicHatFloor);

                if (sparse)
                    c = std::min (c, sparseHatCap);

                if (lofi)
                    return clampi (std::min (c, lofiHatCap), 3, hatCeiling);

                // A sparse classic bar has been raised to at least 8 and then cut to 6, so it
                // needs the lower bound of 3; clamping it from 8 would undo the cut.
                if (classic)
                    return sparse ? clampi (c, 3, classicHatCeiling) : clampi (c, classicHatFloor, classicHatCeiling);

                return clampi (c, 3, hatCeiling);
            }

            case LaneType::OpenHat:
            {
                constexpr float classicOpenHatDensity = 0.68f;
                constexpr float liftThreshold = 0.6f;

                if (classic)
                    return (ending || d > classicOpenHatDensity) && ! sparse ? 1 : 0;

                // A gold ending bar with lift above 0.6 reaches 3; a plain bar with low lift gets
                // 1.
                auto base = profileId == dustgrooveGoldId && ending ? 2 : 1;

                if (context.openHatLift > liftThreshold)
                    ++base;

                return sparse ? 0 : base;
            }

            case LaneType::ClapGhost:
            {
                auto c = context.backbeat ? 2 : 1;

                if (classic)
                    c = (context.phraseRole == phraseVariation || ending) ? 1 : 0;

                if (ending)
                    ++c;

                if (classic || russian || lofi)
                    c = std::min (c, 1);

                if (sparse)
                    c = 0;

                return clampi (c, 0, 3);
            }

            case LaneType::GhostKick:
            {
                constexpr float classicGhostKickEnergy = 0.58f;
                // Density 0.5 and energy 0.56 give 1 + 2.24 = 3.24, so 3 before the profile
                // limits.
                auto c = (int) (2.0f * d + context.energy * 4.0f);

                if (classic)
                    c = (context.energy > classicGhostKickEnergy || ending) ? 1 : 0;

                if (lofi)
                    c = std::min (c, 1);

                if (sparse)
                    c = 0;

                return clampi (c, 0, 4);
            }

            case LaneType::Ride:
            {
                auto c = (int) (context.hatDensity * 5.0f + 2.0f);

                if (ending)
                    ++c;

                if (classic || russian || lofi || sparse)
                    c = 0;

                return clampi (c, 0, 8);
            }

            case LaneType::Cymbal:
                return ending && ! sparse ? 1 : 0;

            case LaneType::Perc:
            {
                constexpr float classicPercDensity = 0.62f;
                auto c = (int) (2.0f * d + context.percDensity * 4.0f);

                if (classic)
                    c = (ending || (context.phraseRole == phraseVariation && d > classicPercDensity)) ? 1 : 0;

                if (ending)
                    ++c;

                if (classic || lofi)
                    c = std::min (c, 1);

                if (sparse)
                    c = 0;

                return clampi (c, 0, 5);
            }

            default:
                return stepsPerBar;
        }
    }

    void capLaneNotesPerBar (LaneTrack& lane, const std::vector<DustgrooveBarContext>& barContexts, int profileId, float density)
    {
        if (lane.notes.empty())
            return;

        // The map iterates in ascending bar order, and each group keeps the lane's order, which
        // settles ties in the stable sort below.
        std::map<int, std::vector<NoteEvent>> bars;

        for (const auto& note : lane.notes)
            bars[barOfStep (note.step)].push_back (note);

        std::vector<NoteEvent> kept;
        kept.reserve (lane.notes.size());

        for (auto& [bar, group] : bars)
        {
            const auto* context = barContextAt (barContexts, bar);

            // A note outside the planned bars has no context to derive a cap from, so its whole
            // group passes through.
            if (context == nullptr)
            {
                kept.insert (kept.end(), group.begin(), group.end());
                continue;
            }

            const auto cap = laneBarCap (lane.type, *context, profileId, density);

            // A cap of zero empties the bar, and no note is spared even on a quarter.
            if (cap <= 0)
                continue;

            std::stable_sort (group.begin(), group.end(), capPriorityLess);
            const auto count = std::min ((size_t) cap, group.size());
            kept.insert (kept.end(), group.begin(), group.begin() + (std::ptrdiff_t) count);
        }

        lane.notes = std::move (kept);
        sortAndDedupeLaneNotes (lane.notes);
    }
} // namespace dsg
