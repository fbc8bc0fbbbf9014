/*
 * Scores, thins and adjusts lanes so that a substyle keeps the notes that suit it, and works out
 * how late swung notes fall. The common route adds a position bonus to a note's velocity, lets
 * appendStrongestOfBar pick the best notes of a bar, and sorts the lane again because picking
 * leaves it in rank order. filterFinishCompanions puts a table of filters in front of that route,
 * while the Classic functions use scores and limits of their own. Varied values come from hashes
 * of seed and place, so no generator state is kept and equal input gives equal output.
 */
#include "engines/dustgroove/DustgrooveFinishing.h"

#include "engines/dustgroove/DustgrooveCoreLanes.h"

#include <algorithm>
#include <cmath>

namespace dsg
{
    namespace
    {
        // The xxHash32 primes and one further multiplier.
        constexpr std::uint32_t prime1 = 0x9E3779B1u;
        constexpr std::uint32_t prime2 = 0x85EBCA77u;
        constexpr std::uint32_t prime3 = 0xC2B2AE3Du;
        constexpr std::uint32_t prime4 = 0x27D4EB2Fu;
        constexpr std::uint32_t prime5 = 0x165667B1u;
        constexpr std::uint32_t microMultiplier = 0x4BF19F61u;

        // A float carries 24 significant bits, so a 24-bit integer converts exactly and the scaled
        // value stays below 1.
        constexpr float twoToMinus24 = 1.0f / 16777216.0f;
        constexpr std::uint32_t low24Bits = 0xFFFFFFu;

        // Negative values wrap modulo 2 to the 32nd, which is well defined, so the hashes can
        // multiply without signed overflow.
        std::uint32_t u32 (int value) noexcept { return static_cast<std::uint32_t> (value); }

        float finishClampf (float v, float lo, float hi) noexcept
        {
            return v > hi ? hi : (v < lo ? lo : v);
        }

        // One row of the swing-delay table: the clamps and weights of project and profile swing.
        struct SwingBlend
        {
            // In each row of finishSwingTicks the two weights add up to 1, so the blend is again a
            // swing percentage.
            float projectLo, projectHi, projectWeight;
            float profileLo, profileHi, profileWeight;
            // Limits for the rounded delay, in ticks.
            int lo, hi;
        };

        // The notes of bar b (step / 16 truncating toward zero), ranked best first by score, equal
        // scores by step, equal notes in list order; at most `keep` of them.
        template <typename Score>
        void appendStrongestOfBar (const std::vector<NoteEvent>& notes, int bar, int keep, Score score, std::vector<NoteEvent>& out)
        {
            struct Ranked
            {
                int score;
                // Points into the source list, so the output must be a different vector: appending
                // to the source could move its notes and leave these pointers dangling.
                const NoteEvent* note;
            };

            std::vector<Ranked> ranked;

            for (const auto& note : notes)
                if (note.step / stepsPerBar == bar)
                    ranked.push_back ({ score (note), &note });

            std::stable_sort (ranked.begin(), ranked.end(), [] (const Ranked& a, const Ranked& b)
                              {
                                  if (a.score != b.score)
                                      return a.score > b.score;

                                  return a.note->step < b.note->step; });

            // A negative keep counts as 0, and a bar with fewer notes gives what it has.
            const auto count = std::min ((size_t) std::max (0, keep), ranked.size());

            for (size_t i = 0; i < count; ++i)
                out.push_back (*ranked[i].note);
        }

        int bonusAt (int position, PositionSet positions, int amount) noexcept
        {
            // The tables add several of these calls, so a position that belongs to more than one
            // set collects more than one bonus.
            return inPositionSet (positions, position) ? amount : 0;
        }

        // The snare row of the score table: plain backbeats get the first bonus, every other note the
        // position bonuses.
        int snareBonus (const NoteEvent& note, int position, int backbeatBonus, int otherBonus) noexcept
        {
            // A ghost on position 4 gets the other bonus, which in the Lofi Rap row is 0 because 4
            // is not among 3, 11 and 15. A plain snare of 90 there scores 370.
            return ! note.isGhost && (position == 4 || position == 12) ? backbeatBonus : otherBonus;
        }

        int lofiRapBonus (int laneType, const NoteEvent& note, int p)
        {
            // Position can outweigh loudness: a kick of 60 on position 0 scores 320, while one of
            // 120 on position 8 scores 275 and one of 120 on position 1 just 120.
            switch (laneType)
            {
                case LaneType::HiHat:
                    return bonusAt (p, eighthPositions, 145) + bonusAt (p, quarterPositions, 35) + bonusAt (p, positionSet ({ 14, 15 }), 20);
                case LaneType::OpenHat:
                    return bonusAt (p, positionSet ({ 14, 15 }), 140);
                case LaneType::Snare:
                    return snareBonus (note, p, 280, bonusAt (p, positionSet ({ 3, 11, 15 }), 90));
                case LaneType::ClapGhost:
                    return bonusAt (p, positionSet ({ 12, 15 }), 120);
                case LaneType::Kick:
                    return bonusAt (p, positionSet ({ 0 }), 260) + bonusAt (p, positionSet ({ 8, 10, 11 }), 155) + bonusAt (p, positionSet ({ 3, 6, 14, 15 }), 90);
                case LaneType::GhostKick:
                case LaneType::Perc:
                    return bonusAt (p, positionSet ({ 3, 7, 11, 14, 15 }), 90);
                default:
                    return 0;
            }
        }

        int russianUndergroundBonus (int laneType, const NoteEvent& note, int p)
        {
            // Close to the Lofi Rap table, but kicks favour 5 and 7 instead of 6, clap ghosts only
            // 12, and open hats have no row, so they rank by velocity alone.
            switch (laneType)
            {
                case LaneType::HiHat:
                    return bonusAt (p, eighthPositions, 150) + bonusAt (p, positionSet ({ 0, 8, 12 }), 45);
                case LaneType::Snare:
                    return snareBonus (note, p, 280, bonusAt (p, positionSet ({ 3, 11, 15 }), 90));
                case LaneType::ClapGhost:
                    return bonusAt (p, positionSet ({ 12 }), 160);
                case LaneType::Kick:
                    return bonusAt (p, positionSet ({ 0 }), 260) + bonusAt (p, positionSet ({ 8, 10, 11 }), 155) + bonusAt (p, positionSet ({ 3, 5, 7, 14, 15 }), 90);
                case LaneType::GhostKick:
                case LaneType::Perc:
                    return bonusAt (p, positionSet ({ 3, 7, 11, 14, 15 }), 85);
                default:
                    return 0;
            }
        }

        int goldBonus (int laneType, const NoteEvent& note, int p)
        {
            // Ghost kicks, percussion and open hats have no row here and rank by velocity, with
            // the earlier step first on a tie.
            switch (laneType)
            {
                case LaneType::HiHat:
                    return bonusAt (p, eighthPositions, 180) + bonusAt (p, positionSet ({ 0, 8 }), 50);
                case LaneType::Snare:
                    return snareBonus (note, p, 260, bonusAt (p, positionSet ({ 3, 10, 11, 14 }), 80));
                case LaneType::ClapGhost:
                    return bonusAt (p, positionSet ({ 4, 12 }), 180);
                // The kick sets do not overlap, so one bonus at most applies. A kick of 80 on
                // position 10 scores 270 and beats one of 110 on position 8 with 260.
                case LaneType::Kick:
                    return bonusAt (p, positionSet ({ 0 }), 260) + bonusAt (p, positionSet ({ 10, 11 }), 190) + bonusAt (p, positionSet ({ 8 }), 150) + bonusAt (p, positionSet ({ 3, 6, 14 }), 100);
                default:
                    return 0;
            }
        }

        int jazzyBonus (int laneType, const NoteEvent& note, int p)
        {
            const auto rideFigure = positionSet ({ 0, 4, 6, 8, 12, 14 });
            // Worked out before the switch because snare, clap ghost and percussion share it. The
            // sets are disjoint, so a note gets 120, 80 or nothing.
            const auto offBeats = bonusAt (p, positionSet ({ 6, 10, 14 }), 120) + bonusAt (p, positionSet ({ 3, 7, 11, 15 }), 80);

            switch (laneType)
            {
                case LaneType::HiHat:
                case LaneType::Ride:
                    // A note of 50 on the figure scores 310, well ahead of one of 120 off it, so a
                    // bar is thinned towards the figure.
                    return bonusAt (p, rideFigure, 260);
                case LaneType::Snare:
                    return snareBonus (note, p, 240, offBeats);
                case LaneType::ClapGhost:
                case LaneType::Perc:
                    return offBeats;
                case LaneType::Kick:
                    return bonusAt (p, quarterPositions, 220) + bonusAt (p, positionSet ({ 7, 10, 11, 14 }), 90);
                case LaneType::Cymbal:
                    return bonusAt (p, positionSet ({ 4, 12 }), 260) + bonusAt (p, positionSet ({ 6, 14 }), 90);
                default:
                    return 0;
            }
        }

        // Takes no note because there is no snare row that would need the ghost flag. Snare and
        // hi-hat get 0 and rank by velocity.
        int dustyBonus (int laneType, int p)
        {
            switch (laneType)
            {
                case LaneType::OpenHat:
                    return bonusAt (p, positionSet ({ 14, 15 }), 120) + bonusAt (p, positionSet ({ 6, 10 }), 60);
                case LaneType::ClapGhost:
                    return bonusAt (p, positionSet ({ 4, 12 }), 180) + bonusAt (p, positionSet ({ 3, 11, 15 }), 70);
                case LaneType::Kick:
                    return bonusAt (p, positionSet ({ 0 }), 260) + bonusAt (p, positionSet ({ 8, 10 }), 150) + bonusAt (p, positionSet ({ 3, 7, 11, 14, 15 }), 80);
                case LaneType::GhostKick:
                    return bonusAt (p, positionSet ({ 3, 7, 11, 15 }), 100);
                case LaneType::Ride:
                    return bonusAt (p, eighthPositions, 120);
                case LaneType::Perc:
                    return bonusAt (p, positionSet ({ 7, 10, 14, 15 }), 90);
                default:
                    return 0;
            }
        }
    } // namespace

    //==============================================================================
    float unitHash (std::uint32_t seed, int bar, int position, std::uint32_t salt) noexcept
    {
        // Bar, position and salt have different multipliers, so swapping two of them changes the
        // sum. The unsigned arithmetic wraps by design of the type.
        auto h = seed * prime1 + u32 (bar) * prime2 + u32 (position) * prime3 + salt * prime4;
        h ^= h >> 15;
        h *= prime2;
        h ^= h >> 13;
        // Gives a value from 0 up to but not including 1: low bits of 8388608 become 0.5. The same
        // four inputs give the same value on every run.
        return static_cast<float> (h & low24Bits) * twoToMinus24;
    }

    int microDraw (std::uint32_t seed, int bar, int position, std::uint32_t laneType, int n) noexcept
    {
        // The multipliers are assigned differently from unitHash and the shifts differ too, so
        // both can use the same seed, bar and position without following each other.
        auto h = seed * prime5 + u32 (bar) * prime4 + u32 (position) * prime2 + laneType * prime3;
        h ^= h >> 13;
        h *= microMultiplier;
        h ^= h >> 16;
        // Gives 0 to n - 1, so n = 5 gives 0 to 4. The test keeps n = 0 from dividing by zero and
        // a negative n from becoming a huge divisor.
        return n > 0 ? static_cast<int> (h % u32 (n)) : 0;
    }

    int finishClamp (int v, int lo, int hi) noexcept
    {
        return v > hi ? hi : (v < lo ? lo : v);
    }

    int finishBar (int step) noexcept
    {
        // Step 37 is in bar 2. Negative steps are counted in bar 0.
        return std::max (0, step / stepsPerBar);
    }

    void setNoteAtStep (LaneTrack& lane, int pitch, int step, int velocity, int microOffset, bool isGhost)
    {
        for (auto& note : lane.notes)
        {
            // The first note on the step is rewritten and keeps its length, raised to 1 if it was
            // shorter. Further notes on the same step stay as they are.
            if (note.step == step)
            {
                note.pitch = pitch;
                note.velocity = velocity;
                note.microOffset = microOffset;
                note.isGhost = isGhost;
                note.length = std::max (1, note.length);
                return;
            }
        }

        // Appended without sorting, so a caller that needs step order has to restore it.
        lane.notes.push_back (makeLaneNote (pitch, step, velocity, microOffset, isGhost));
    }

    int finishPositionScore (int substyleId, int laneType, const NoteEvent& note)
    {
        // The bonus tables expect a position inside the bar, not the step counted from the start
        // of the pattern.
        const auto p = positionInBar (note.step);

        switch (substyleId)
        {
            case dustgrooveLofiRapId:
                return note.velocity + lofiRapBonus (laneType, note, p);
            case dustgrooveRussianUndergroundId:
                return note.velocity + russianUndergroundBonus (laneType, note, p);
            case dustgrooveGoldId:
                return note.velocity + goldBonus (laneType, note, p);
            case dustgrooveJazzyId:
                return note.velocity + jazzyBonus (laneType, note, p);
            case dustgrooveDustyId:
                return note.velocity + dustyBonus (laneType, p);
            default:
                // Substyles without a table, Classic among them, rank by velocity alone.
                return note.velocity;
        }
    }

    void keepStrongestPerBar (LaneTrack& lane, int bars, int perBar, int lastBar, int substyleId)
    {
        const auto barCount = std::max (1, bars);
        const auto laneType = lane.type;
        const auto score = [substyleId, laneType] (const NoteEvent& n)
        { return finishPositionScore (substyleId, laneType, n); };
        std::vector<NoteEvent> kept;
        kept.reserve (lane.notes.size());

        // Only bars 0 to barCount - 1 are visited, so notes past the end of the pattern are
        // dropped too. With 4 bars, 2 notes a bar and 3 in the last, at most 9 survive.
        for (int b = 0; b < barCount; ++b)
            appendStrongestOfBar (lane.notes, b, b == barCount - 1 ? lastBar : perBar, score, kept);

        lane.notes = std::move (kept);
        // The notes were collected by rank within their bar and have to go back into step order.
        sortAndDedupeLaneNotes (lane.notes);
    }

    int finishSwingTicks (const PatternProject& project, const DustgrooveSubstyleProfile& profile)
    {
        SwingBlend blend {};

        switch (profile.id)
        {
            case dustgrooveLofiRapId:
                blend = { 54.5f, 59.5f, 0.4f, 55.0f, 59.5f, 0.6f, 22, 54 };
                break;
            case dustgrooveRussianUndergroundId:
                blend = { 54.0f, 59.0f, 0.35f, 54.0f, 59.0f, 0.65f, 20, 46 };
                break;
            case dustgrooveGoldId:
                blend = { 56.0f, 61.5f, 0.4f, 56.0f, 61.5f, 0.6f, 28, 56 };
                break;
            case dustgrooveDustyId:
                blend = { 56.5f, 62.0f, 0.42f, 57.0f, 61.0f, 0.58f, 28, 48 };
                break;
            default:
                // No delay for the remaining substyles; the Jazzy delay has its own formula in
                // jazzySwingTicks.
                return 0;
        }

        constexpr float ticksPerEighthPair = 480.0f;
        // Both swings are clamped before they are weighted, so an extreme project setting can pull
        // the blend only so far. In the Lofi Rap row a project swing of 50 counts as 54.5 and adds
        // 21.8.
        const auto projectPart = finishClampf (project.settings.swingPercent, blend.projectLo, blend.projectHi) * blend.projectWeight;
        const auto profilePart = finishClampf (profile.swingPercent, blend.profileLo, blend.profileHi) * blend.profileWeight;
        // A swing of 50 percent is even and means no delay. With 21.8 from the project and 34.8
        // from a profile swing of 58, the blend is 56.6 and the delay 31.7, rounded to 32.
        const auto delay = ((projectPart + profilePart) / 100.0f - 0.5f) * ticksPerEighthPair;
        // These limits can bite: in the Dusty row both swings at their top give 61.42 percent, or
        // 55 ticks, which is cut to 48.
        return finishClamp ((int) std::lround (delay), blend.lo, blend.hi);
    }

    int jazzySwingTicks (const PatternProject& project, const DustgrooveSubstyleProfile& profile)
    {
        // A tempo of 0 or less counts as not set and is replaced by the profile's reference.
        const auto tempo = project.settings.bpm > 0.0f ? project.settings.bpm : effectiveTempoReference (profile);
        // Runs from 1 at tempo 72 to 0 at 128 and goes negative above that, which is why it is
        // clamped again below.
        const auto slowness = (128.0f - finishClampf (tempo, 72.0f, 180.0f)) / 56.0f;
        // A blended swing of 62 is neutral, and a point more or less moves the ratio by 0.035.
        // Slow tempos add up to 0.62. With both swings at 62 and tempo 100 the ratio is 0 + 0.31 +
        // 1.55 = 1.86.
        auto ratio = (finishClampf (project.settings.swingPercent, 58.0f, 66.0f) * 0.45f
                      + finishClampf (profile.swingPercent, 59.0f, 66.0f) * 0.55f - 62.0f)
                         * 0.035f
                     + finishClampf (slowness, 0.0f, 1.0f) * 0.62f + 1.55f;
        ratio = finishClampf (ratio, 1.5f, 2.24f);

        // The long note of a swung eighth pair lasts ratio / (ratio + 1) of a quarter (960 ticks);
        // the off-beat is delayed by what it exceeds an even eighth (480 ticks).
        const auto delay = ratio * 960.0f / (ratio + 1.0f) - 480.0f;
        // A ratio of 1.86 gives 144 ticks. The top ratio of 2.24 would give about 184 and is held
        // at 178.
        return finishClamp ((int) std::lround (delay), 88, 178);
    }

    //==============================================================================
    int classicKickScore (const NoteEvent& note)
    {
        // The sets do not overlap, so a kick gets one bonus or none: 90 on position 0 scores 310,
        // 110 on position 10 scores 230, and 110 on position 5 stays 110.
        const auto p = positionInBar (note.step);
        return note.velocity + bonusAt (p, positionSet ({ 0 }), 220) + bonusAt (p, positionSet ({ 8, 10 }), 120)
               + bonusAt (p, positionSet ({ 7, 11, 14 }), 80) + bonusAt (p, positionSet ({ 3, 6, 13, 15 }), 45);
    }

    void capClassicSnareGhosts (LaneTrack& snareLane, int bars)
    {
        limitClassicSnareGhosts (snareLane, std::max (1, bars));
        sortAndDedupeLaneNotes (snareLane.notes);
    }

    // Keeps a few notes for the whole lane, not for each bar: backbeat positions and steps under a
    // plain snare are ruled out first, then the rest is ranked.
    void capClassicCompanionLane (LaneTrack& lane, int bars, const LaneTrack* snareLane)
    {
        const auto barCount = std::max (1, bars);
        std::vector<NoteEvent> rest;

        for (const auto& note : lane.notes)
        {
            const auto p = positionInBar (note.step);

            if (p == 4 || p == 12)
                continue;

            // A null snare lane switches this test off. Ghost snares do not count, so the note may
            // share a step with one.
            if (snareLane != nullptr && std::any_of (snareLane->notes.begin(), snareLane->notes.end(), [&note] (const NoteEvent& s)
                                                     { return ! s.isGhost && s.step == note.step; }))
                continue;

            rest.push_back (note);
        }

        // Equal scores fall back to the step, so the earlier note wins and the result does not
        // depend on the order of the list.
        std::stable_sort (rest.begin(), rest.end(), [barCount] (const NoteEvent& a, const NoteEvent& b)
                          {
                              const auto sa = classicGhostScore (a, barCount);
                              const auto sb = classicGhostScore (b, barCount);
                              return sa != sb ? sa > sb : a.step < b.step; });

        // One note for each started group of four bars: 4 bars keep 1, 5 bars keep 2. Both may
        // come from the same bar, since only the score decides.
        const auto keep = (size_t) std::max (1, (barCount + 3) / 4);

        if (rest.size() > keep)
            rest.resize (keep);

        lane.notes = std::move (rest);
        sortAndDedupeLaneNotes (lane.notes);
    }

    void capClassicKicks (LaneTrack& kickLane, int bars)
    {
        const auto barCount = std::max (1, bars);
        // Kicks on positions 4 and 12 are taken out before ranking, so they cannot use up one of
        // the bar's places.
        std::vector<NoteEvent> offBackbeats;

        for (const auto& note : kickLane.notes)
            if (positionInBar (note.step) != 4 && positionInBar (note.step) != 12)
                offBackbeats.push_back (note);

        constexpr int kicksPerBar = 4;
        // The last bar has room for one kick more, so 4 bars keep at most 3 * 4 + 5 = 17.
        constexpr int kicksInLastBar = 5;
        std::vector<NoteEvent> kept;

        for (int b = 0; b < barCount; ++b)
            appendStrongestOfBar (offBackbeats, b, b == barCount - 1 ? kicksInLastBar : kicksPerBar, classicKickScore, kept);

        kickLane.notes = std::move (kept);
        sortAndDedupeLaneNotes (kickLane.notes);
    }

    void fillClassicHatEighths (LaneTrack& hatLane, int bars, const DustgrooveSubstyleProfile& profile)
    {
        constexpr int classicHatPitch = 42;
        constexpr int offBeatDelay = 4; // ticks
        const auto& range = profile.hatVelocity;

        for (int b = 0; b < std::max (1, bars); ++b)
        {
            for (int f = 0; f < stepsPerBar; f += 2)
            {
                const auto step = b * stepsPerBar + f;

                // A hat already on the step is left alone with its own velocity and timing, so
                // calling this again adds nothing more.
                if (laneHasStep (hatLane.notes, step))
                    continue;

                const auto quarter = f % 4 == 0;
                // The clamp matters for narrow ranges: with 50 to 70 a quarter would get 72 and is
                // held at 70, while an off-beat eighth gets 64.
                const auto velocity = finishClamp (range.min + (quarter ? 22 : 14), range.min, range.max);
                hatLane.notes.push_back (makeLaneNote (classicHatPitch, step, velocity, quarter ? 0 : offBeatDelay, false));
            }
        }

        sortAndDedupeLaneNotes (hatLane.notes);
    }

    //==============================================================================
    void filterFinishCompanions (PatternProject& project,
                                 const std::vector<FinishCompanionFilter>& filters,
                                 int substyleId,
                                 int swingTicks,
                                 const DustgrooveLaneTypes& touched)
    {
        const auto seed = (std::uint32_t) project.settings.seed;
        const auto bars = std::max (1, project.settings.bars);

        for (auto& lane : project.tracks)
        {
            // All lanes of a type are handled, not just the first one, but locked and untouched
            // lanes keep their notes.
            if (lane.locked || touched.count (lane.type) == 0)
                continue;

            // The first filter for the type wins, so a second entry for the same lane type has no
            // effect.
            const auto filter = std::find_if (filters.begin(), filters.end(), [&lane] (const FinishCompanionFilter& f)
                                              { return f.laneType == lane.type; });

            // A lane type missing from the table is left as it is. Emptying a lane takes an entry
            // with removeAll.
            if (filter == filters.end())
                continue;

            std::vector<NoteEvent> kept;

            for (auto note : lane.notes)
            {
                // The offset is computed from the note as it came in, before its velocity and
                // ghost flag are changed below.
                note.microOffset = dustgrooveMicroOffset (substyleId, lane.type, note, swingTicks, seed);
                const auto p = positionInBar (note.step);

                // With 8 bars, lastBarOnly lets through only bar 7, which is steps 112 to 127.
                if (filter->removeAll || ! inPositionSet (filter->keepPositions, p) || (filter->lastBarOnly && finishBar (note.step) != bars - 1))
                    continue;

                // With a drop of 10 and limits of 40 to 70, a note of 45 would fall to 35 and is
                // raised to 40.
                note.velocity = finishClamp (note.velocity - filter->velocityDrop, filter->velocityLo, filter->velocityHi);

                // Under offBackbeat only position 12 is plain, and a note on 4 becomes a ghost.
                // With neither setting the note keeps its flag.
                if (filter->ghost == FinishCompanionFilter::Ghost::offBackbeat)
                    note.isGhost = p != 12;
                else if (filter->ghost == FinishCompanionFilter::Ghost::always)
                    note.isGhost = true;

                kept.push_back (note);
            }

            lane.notes = std::move (kept);

            if (filter->removeAll)
                sortAndDedupeLaneNotes (lane.notes);
            else
                keepStrongestPerBar (lane, bars, filter->perBar, filter->lastBar, substyleId);
        }
    }

    FinishCompanionFilter finishCompanionFilter (int laneType, PositionSet positions, int velocityDrop, int lo, int hi, int perBar, int lastBar)
    {
        // The fields not given as arguments, such as removeAll, lastBarOnly and ghost, keep the
        // defaults of the struct and have to be set on the returned value.
        FinishCompanionFilter filter;
        filter.laneType = laneType;
        filter.keepPositions = positions;
        filter.velocityDrop = velocityDrop;
        filter.velocityLo = lo;
        filter.velocityHi = hi;
        filter.perBar = perBar;
        filter.lastBar = lastBar;
        return filter;
    }

    LaneTrack* finishMainLane (PatternProject& project, int laneType, const DustgrooveLaneTypes& touched)
    {
        auto* lane = findLaneTrack (project, laneType);
        // Callers must expect null, which stands for a lane that is missing, disabled, locked or
        // untouched. The pointer refers to the project's own lane, so edits through it change the
        // pattern.
        return (lane != nullptr && lane->enabled && ! lane->locked && touched.count (laneType) != 0) ? lane : nullptr;
    }

    LaneTrack* finishUnlockedLane (PatternProject& project, int laneType, const DustgrooveLaneTypes& touched)
    {
        auto* lane = findLaneTrack (project, laneType);
        // Does not ask whether the lane is enabled, so a disabled lane is still returned; that is
        // the one difference from finishMainLane.
        return (lane != nullptr && ! lane->locked && touched.count (laneType) != 0) ? lane : nullptr;
    }
} // namespace dsg
