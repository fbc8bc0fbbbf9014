/*
 * Turns the hits transcribed from a loop into notes per lane and merges them with the notes a
 * project already holds. buildSampleCopyLanes converts and deduplicates the hits,
 * sampleApplyWeights turns a mode into sample and genre weights, and applySampleResult takes both,
 * hands each lane to mergeLaneNotes and writes back only the lanes that changed. mergeLaneNotes
 * picks its strategy by comparing the two weights of the lane. Where a copied and a genre note
 * compete for a step, sampleNoteImportance scores them. The functions share no state: the caller
 * carries lanes and weights from one stage to the next.
 */
#include "io/analysis/SampleApply.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace dsg
{
    namespace
    {
        // Caps the bar count, whether the analysis gives it or it is derived from the last hit.
        // Notes beyond that bar stay in their lanes.
        constexpr int maxCopyBars = 16;
        constexpr int analysisModeExtract = 3;
        constexpr float extractShift = 0.08f, extractFillShift = 0.06f;
        constexpr float dominance = 0.15f; // one weight must lead the other by more than this
        constexpr float secondaryFilter = 1.8f; // copied notes below this importance stay out of a genre-led secondary lane
        const char* const sampleCopyRole = "sample_copy";

        bool isBackboneLane (int type) noexcept
        {
            return type == LaneType::Snare || type == LaneType::Kick || type == LaneType::Sub808;
        }

        // These lanes get a bonus for notes late in the bar (sampleNoteImportance) and a limit on
        // their note count when neither weight leads (mergeLaneNotes).
        bool isSecondaryLane (int type) noexcept
        {
            switch (type)
            {
                case LaneType::OpenHat:
                case LaneType::ClapGhost:
                case LaneType::GhostKick:
                case LaneType::Ride:
                case LaneType::Cymbal:
                case LaneType::Perc:
                case LaneType::HatFX:
                    return true;
                default:
                    return false;
            }
        }

        // The second modulo brings negative steps into the bar: with 16 steps to the bar, step -1
        // gives 15 and not -1.
        int barPosition (int step) noexcept { return ((step % stepsPerBar) + stepsPerBar) % stepsPerBar; }

        // Expects a position already reduced by barPosition. Lanes that are not listed have no
        // strong position, so their notes never earn that bonus.
        bool isStrongPosition (int type, int p) noexcept
        {
            switch (type)
            {
                case LaneType::HiHat:
                case LaneType::Ride:
                    return p % 2 == 0;
                case LaneType::Snare:
                case LaneType::ClapGhost:
                    return p == 4 || p == 12;
                case LaneType::Kick:
                case LaneType::GhostKick:
                case LaneType::Sub808:
                    return p == 0 || p == 8;
                default:
                    return false;
            }
        }

        // On the Sub808 lane notes also collide when their spans overlap.
        bool conflicts (const NoteEvent& a, const NoteEvent& b, int laneType) noexcept
        {
            // Two notes on one step collide whatever their pitches are, on every lane.
            if (a.step == b.step)
                return true;

            if (laneType != LaneType::Sub808)
                return false;

            // The last step a note covers, counting a length below 1 as 1. The sum is 64-bit so
            // that a large step plus a large length cannot overflow. A note at step 4 with length
            // 3 ends on step 6, so it collides with a note at 6 but not with one at 7.
            const auto lastOf = [] (const NoteEvent& n)
            { return (std::int64_t) n.step + std::max (n.length, 1) - 1; };

            return a.step <= lastOf (b) && b.step <= lastOf (a);
        }

        std::vector<NoteEvent>::iterator findConflict (std::vector<NoteEvent>& notes, const NoteEvent& candidate, int laneType)
        {
            return std::find_if (notes.begin(), notes.end(), [&] (const NoteEvent& n)
                                 { return conflicts (n, candidate, laneType); });
        }

        // Adds the copied notes to the genre notes: a free step takes the note, a taken one goes to the
        // more important note. Genre-led secondary lanes skip the weaker copied notes.
        std::vector<NoteEvent> mergeIntoGenre (const std::vector<NoteEvent>& genre, const std::vector<NoteEvent>& copied, int laneType, bool filterWeakCopies)
        {
            auto result = genre;

            for (const auto& note : sortNotesByImportance (copied, laneType, true))
            {
                const auto importance = sampleNoteImportance (laneType, note, true);

                if (filterWeakCopies && ! isBackboneLane (laneType) && importance < secondaryFilter)
                    continue;

                const auto conflict = findConflict (result, note, laneType);

                // A tie goes to the copied note. On the same weak step, a genre note of velocity
                // 127 with a "backbone" role scores 1.0 + 1.7 = 2.7. A "sample_copy" note of
                // velocity 100 scores 0.79 + 0.9 + 1.2 = 2.89 and replaces it, while one of
                // velocity 60 scores 2.57 and is dropped.
                if (conflict == result.end())
                    result.push_back (note);
                else if (importance >= sampleNoteImportance (laneType, *conflict, false))
                    *conflict = note;
            }

            return result;
        }

        juce::String twoDecimals (float value) { return juce::String (value, 2); }
    } // namespace

    bool SampleCopyLanes::empty() const noexcept
    {
        // Only notes count: lanes with a bar count or boundaries but no notes are still empty.
        return std::all_of (lanes.begin(), lanes.end(), [] (const std::vector<NoteEvent>& notes)
                            { return notes.empty(); });
    }

    SampleApplyWeights sampleApplyWeights (int applyMode, int analysisMode)
    {
        SampleApplyWeights w;

        switch (applyMode)
        {
            case SampleApplyMode::GenreFirst:
                w = { 0.32f, 0.88f, 0.40f, 0.82f, 0.42f, false };
                break;
            case SampleApplyMode::SampleFirst:
                w = { 0.84f, 0.28f, 0.90f, 0.22f, 0.18f, false };
                break;
            case SampleApplyMode::ExactCopy:
                // Returns instead of breaking, so the shift for the extract mode below cannot
                // touch the exact weights.
                return { 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, true };
            default:
                w = { 0.58f, 0.62f, 0.66f, 0.56f, 0.30f, false };
                break;
        }

        // The shift can change which strategy mergeLaneNotes picks. Blend moves its drums from
        // 0.58 / 0.62 to 0.66 / 0.54, a lead of 0.12 that stays within `dominance`, but its bass
        // from 0.66 / 0.56 to 0.74 / 0.48, a lead of 0.26 that lets the sample lead.
        if (analysisMode == analysisModeExtract)
        {
            const auto shift = [] (float& value, float by)
            { value = std::clamp (value + by, 0.0f, 1.0f); };

            shift (w.drumsSample, extractShift);
            shift (w.drumsGenre, -extractShift);
            shift (w.bassSample, extractShift);
            shift (w.bassGenre, -extractShift);
            shift (w.fill, -extractFillShift);
        }

        return w;
    }

    juce::String describeApplyWeights (const SampleApplyWeights& weights)
    {
        auto text = "drums sample " + twoDecimals (weights.drumsSample) + " / genre " + twoDecimals (weights.drumsGenre)
                    + " | bass sample " + twoDecimals (weights.bassSample) + " / genre " + twoDecimals (weights.bassGenre)
                    + " | fill " + twoDecimals (weights.fill);

        if (weights.exact)
            text << " | exact";

        return text;
    }

    NoteEvent makeSampleCopyNote (const TranscribedHit& hit, bool /*isBass*/)
    {
        NoteEvent note;
        note.pitch = hit.pitch;
        note.step = hit.step;
        // Length and velocity are forced into range here, while pitch and step are taken over as
        // they come.
        note.length = std::max (hit.lengthSteps, 1);
        note.velocity = std::clamp (hit.velocity, 1, 127);
        note.microOffset = 0;
        note.isGhost = hit.isGhost;
        note.semanticRole = sampleCopyRole;
        return note;
    }

    SampleCopyLanes buildSampleCopyLanes (const SampleAnalysisResult& analysis)
    {
        SampleCopyLanes copy;
        copy.bars = std::clamp (analysis.stepAnalysis.bars, 0, maxCopyBars);
        copy.boundaries = analysis.stepAnalysis.boundaries;
        // std::unique removes only neighbouring duplicates, so the boundaries must be sorted
        // first.
        std::sort (copy.boundaries.begin(), copy.boundaries.end());
        copy.boundaries.erase (std::unique (copy.boundaries.begin(), copy.boundaries.end()), copy.boundaries.end());

        // The last step that any hit covers, its length included; -1 while there are no hits.
        std::int64_t last = -1;

        const auto add = [&] (const TranscribedHit& hit, int laneType, bool isBass)
        {
            copy.lanes[(size_t) laneType].push_back (makeSampleCopyNote (hit, isBass));
            last = std::max (last, (std::int64_t) hit.step + std::max (hit.lengthSteps, 1) - 1);
        };

        // The lane type becomes an array index in `add`, so drum hits with a type outside the
        // built-in lanes are skipped. They do not extend `last` either.
        for (const auto& hit : analysis.drumHits)
            if (isBuiltInLaneType (hit.laneType))
                add (hit, hit.laneType, false);

        for (const auto& hit : analysis.bassHits)
            add (hit, LaneType::Sub808, true);

        for (auto& lane : copy.lanes)
            dedupeByStepAndPitch (lane);

        // Used only when the analysis gives no bar count. With 16 steps to the bar, a last covered
        // step of 15 gives 1 bar and 16 gives 2. Without hits the count stays 0.
        if (copy.bars <= 0 && last >= 0)
            copy.bars = (int) std::min<std::int64_t> (last / stepsPerBar + 1, maxCopyBars);

        return copy;
    }

    // Adds independent bonuses to the loudness, which is at most 1 for velocities up to 127. The
    // bonus for a strong position (2.2) is therefore larger than full loudness and the sample
    // bonus together (1.9). Scores have no fixed range and serve only for comparison within one
    // lane type.
    float sampleNoteImportance (int laneType, const NoteEvent& note, bool fromSample)
    {
        auto importance = (float) note.velocity / 127.0f + (fromSample ? 0.9f : 0.0f);
        const auto p = barPosition (note.step);

        if (isStrongPosition (laneType, p))
            importance += 2.2f;

        if (note.semanticRole.contains ("backbone") || note.semanticRole.contains ("anchor"))
            importance += 1.7f;

        // This bonus follows the role stored in the note, not `fromSample`. A note that already
        // carries the role in the project keeps the 1.2 when it is scored as a genre note, but not
        // the 0.9.
        if (note.semanticRole.contains (sampleCopyRole))
            importance += 1.2f;

        if (isSecondaryLane (laneType) && p >= 12)
            importance += 0.25f;

        if (note.isGhost)
            importance -= 0.2f;

        return importance;
    }

    std::vector<NoteEvent> sortNotesByImportance (const std::vector<NoteEvent>& notes, int laneType, bool fromSample)
    {
        // Importances compare to a thousandth as whole numbers, so the order is a strict weak ordering.
        std::vector<std::pair<long, NoteEvent>> keyed;
        keyed.reserve (notes.size());

        for (const auto& note : notes)
            keyed.emplace_back (std::lround (sampleNoteImportance (laneType, note, fromSample) * 1000.0f), note);

        // Highest importance first. Notes that tie in the rounded score fall back to
        // noteOrderLess, and notes equal in that too keep their input order, so the result is the
        // same on every run.
        std::stable_sort (keyed.begin(), keyed.end(), [] (const auto& a, const auto& b)
                          {
                              if (a.first != b.first)
                                  return a.first > b.first;

                              return noteOrderLess (a.second, b.second); });

        std::vector<NoteEvent> sorted;
        sorted.reserve (keyed.size());

        for (auto& entry : keyed)
            sorted.push_back (std::move (entry.second));

        return sorted;
    }

    void dedupeByStepAndPitch (std::vector<NoteEvent>& notes)
    {
        // Within one step and pitch the loudest note comes first, because the std::unique below
        // keeps the first of each run. Of two notes at step 4 and pitch 38 with velocities 90 and
        // 110, the second survives. Notes on one step with different pitches are both kept.
        std::stable_sort (notes.begin(), notes.end(), [] (const NoteEvent& a, const NoteEvent& b)
                          {
                              if (a.step != b.step || a.pitch != b.pitch)
                                  return noteOrderLess (a, b);

                              return a.velocity > b.velocity; });

        notes.erase (std::unique (notes.begin(), notes.end(), [] (const NoteEvent& kept, const NoteEvent& next)
                                  { return kept.step == next.step && kept.pitch == next.pitch; }),
                     notes.end());
    }

    std::vector<NoteEvent> mergeLaneNotes (const std::vector<NoteEvent>& genreNotes, const std::vector<NoteEvent>& copiedNotes, int laneType, const SampleApplyWeights& weights)
    {
        // An exact copy ignores the genre notes even when nothing was copied, so an empty copy
        // empties the lane.
        if (weights.exact)
            return copiedNotes;

        const auto isBass = laneType == LaneType::Sub808;
        const auto sampleWeight = isBass ? weights.bassSample : weights.drumsSample;
        const auto genreWeight = isBass ? weights.bassGenre : weights.drumsGenre;

        // With one side empty there is nothing to weigh: the other side is kept whole unless its
        // weight is 0. The weights from sampleApplyWeights are above 0 here for every mode but the
        // exact one.
        if (copiedNotes.empty())
            return genreWeight > 0.0f ? genreNotes : std::vector<NoteEvent>();

        if (genreNotes.empty())
            return sampleWeight > 0.0f ? copiedNotes : std::vector<NoteEvent>();

        std::vector<NoteEvent> result;

        if (sampleWeight > genreWeight + dominance)
        {
            // The copy leads; a few of the most important genre notes fill free steps.
            result = copiedNotes;
            const auto genreCount = (long) genreNotes.size();
            // Half the fill weight is the share of genre notes let in. At a fill of 0.18, 20 genre
            // notes give 1.8, rounded to 2, and 5 give 0.45, rounded to 0.
            const auto wanted = std::clamp<long> (std::lround ((float) genreCount * (weights.fill * 0.5f)), 0, genreCount);
            long added = 0;

            for (const auto& note : sortNotesByImportance (genreNotes, laneType, false))
            {
                if (added >= wanted)
                    break;

                // A genre note that collides is skipped without using up the quota, so the next
                // most important one gets its chance. Notes added earlier in this loop also block
                // later ones.
                if (findConflict (result, note, laneType) == result.end())
                {
                    result.push_back (note);
                    ++added;
                }
            }
        }
        else if (genreWeight > sampleWeight + dominance)
        {
            result = mergeIntoGenre (genreNotes, copiedNotes, laneType, true);
        }
        else
        {
            result = mergeIntoGenre (genreNotes, copiedNotes, laneType, false);

            if (isSecondaryLane (laneType))
            {
                const auto copiedCount = (long) copiedNotes.size();
                // The limit is half of both inputs together, but never below the number of copied
                // notes: 4 copied and 10 genre notes allow 7, while 12 copied and 4 genre notes
                // allow 12.
                const auto limit = std::max (copiedCount, std::lround ((float) (copiedCount + (long) genreNotes.size()) * 0.5f));

                if ((long) result.size() > limit)
                {
                    // Sorting by importance makes the resize drop the least important notes; the
                    // dedupe afterwards restores the order by step. The list is mixed by now, so
                    // `fromSample` is false for all and copied notes stand out by their role
                    // alone.
                    result = sortNotesByImportance (result, laneType, false);
                    result.resize ((size_t) limit);
                    dedupeByStepAndPitch (result);
                }
            }
        }

        // Puts the notes back in step and pitch order, whichever branch built them.
        // applySampleResult compares the result with the track's list, and that comparison depends
        // on the order.
        dedupeByStepAndPitch (result);
        return result;
    }

    SampleApplyResult applySampleResult (PatternProject& project, const SampleCopyLanes& lanes, const SampleApplyWeights& weights)
    {
        SampleApplyResult result;
        result.exactCopy = weights.exact;

        // A loop longer than the pattern would otherwise pile its later hits onto the last step.
        const auto patternSteps = (std::int64_t) std::max (1, project.settings.bars) * stepsPerBar;

        for (const auto type : { LaneType::Kick, LaneType::GhostKick, LaneType::Snare, LaneType::ClapGhost, LaneType::HiHat, LaneType::OpenHat, LaneType::Perc, LaneType::Ride, LaneType::Cymbal, LaneType::HatFX, LaneType::Sub808 })
        {
            auto* track = project.firstTrackOfType (type);

            // A missing or locked track leaves its lane out of the counters and the changed lanes.
            if (track == nullptr || track->locked)
                continue;

            // A copy, not a reference: the track's notes are cleared or replaced below, and the
            // counters still need to know whether the lane had notes before.
            const auto genre = track->notes;
            std::vector<NoteEvent> copied;

            // Only the start of a note is tested, so one that begins inside the pattern keeps its
            // full length even if it runs past the end.
            for (const auto& note : lanes.lanes[(size_t) type])
                if (note.step < patternSteps)
                    copied.push_back (note);

            const auto merged = mergeLaneNotes (genre, copied, type, weights);

            if (merged == genre)
                continue;

            // An exact copy also empties the base and 808 lists, so no earlier genre notes stay
            // behind in them.
            if (weights.exact)
            {
                track->notes.clear();
                track->baseNotes.clear();
                track->sub808Notes.clear();
                track->sub808BaseNotes.clear();
            }

            if (merged.empty())
            {
                track->notes.clear();

                if (type == LaneType::Sub808)
                    track->sub808Notes.clear();
            }
            else
            {
                // A lane that receives notes is switched on; a lane that ends up empty keeps its
                // enabled state.
                track->enabled = true;
                project.setLaneNotes (type, merged);
            }

            result.changedLaneTypes.insert (type);

            // The counters count lanes, not notes. In an exact copy a lane that took notes counts
            // as copied even if it had genre notes before.
            if (weights.exact)
            {
                if (! merged.empty())
                    ++result.copied;
                else if (! genre.empty())
                    ++result.cleared;
            }
            else if (! copied.empty())
            {
                // The conditional yields a reference to one of the two counters, which is then
                // incremented: copied if the lane was empty before, blended otherwise.
                ++(genre.empty() ? result.copied : result.blended);
            }
            else if (merged.empty() && ! genre.empty())
            {
                ++result.cleared;
            }
        }

        return result;
    }

    juce::String describeSampleApplyResult (const SampleApplyResult& result)
    {
        auto text = "Sample apply result: copied " + juce::String (result.copied) + " | blended " + juce::String (result.blended)
                    + " | cleared " + juce::String (result.cleared);

        if (result.exactCopy)
            text << " | exact copy";

        return text;
    }
} // namespace dsg
