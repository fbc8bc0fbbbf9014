/*
 * Bends the notes of a pattern's lanes towards the evidence taken from a sample. For each touched
 * lane that is enabled and not locked, the pass drops notes the sample does not support, rescales
 * the velocity and timing of those left, then adds hits the lane lacks. Two kinds of evidence feed
 * these decisions: curves, which wrap around and give a value for a step, and single hits, which
 * count on their exact step. The order matters, because added notes must keep the velocity of
 * their hit and not be rescaled.
 */
#include "generation/SampleGuidancePass.h"

#include "generation/NotePruning.h"
#include "model/PatternProject.h"

#include <algorithm>
#include <cmath>

namespace dsg
{
    namespace
    {
        constexpr float supportingHitStrength = 0.35f; // a hit this strong keeps a note
        constexpr float dropThreshold = 0.08f; // curve value below which an unsupported note goes
        constexpr float copyDropThreshold = 0.1f; // the same when the sample dominates the lane
        constexpr float hintHitStrength = 0.76f; // outside copy mode, hits this strong are added...
        constexpr float hintCurveValue = 0.84f; // ...or hits on steps whose curve is this high
        constexpr float drumTighteningEvidence = 0.74f;
        constexpr float drumTightening = 0.35f;
        constexpr float bassTighteningEvidence = 0.72f;
        constexpr float bassTightening = 0.25f;

        // Several lane types share a curve: the ride reads the hats, the cymbal the open hat, and
        // HatFX the percussion. Null means the type has no curve. The pointer refers into the
        // guidance, so it must not outlive it.
        const std::vector<float>* curveOf (const SampleGuidance& guidance, int laneType)
        {
            const auto& curves = guidance.laneEvidence;

            switch (laneType)
            {
                case LaneType::HiHat:
                case LaneType::Ride:
                    return &curves.hats;
                case LaneType::OpenHat:
                case LaneType::Cymbal:
                    return &curves.openHat;
                case LaneType::Snare:
                case LaneType::ClapGhost:
                    return &curves.snare;
                case LaneType::Kick:
                case LaneType::GhostKick:
                    return &curves.kick;
                case LaneType::Perc:
                case LaneType::HatFX:
                    return &curves.perc;
                case LaneType::Sub808:
                    return &curves.sub808;
                default:
                    return nullptr;
            }
        }

        bool inKickGroup (int type) { return type == LaneType::Kick || type == LaneType::GhostKick; }
        bool inSnareGroup (int type) { return type == LaneType::Snare || type == LaneType::ClapGhost; }

        // A kick hit also counts for the ghost kick lane and a snare hit for the clap ghost lane,
        // and the other way round; other types have to match exactly.
        bool cellMatches (const SampleEvidenceCell& cell, int laneType)
        {
            return cell.laneType == laneType
                   || (inKickGroup (cell.laneType) && inKickGroup (laneType))
                   || (inSnareGroup (cell.laneType) && inSnareGroup (laneType));
        }

        bool isBackbone (int laneType, int step)
        {
            // The second modulo brings negative steps into the bar, since % keeps the sign in C++.
            // With 16 steps to a bar, step 20 becomes 4 and step -4 becomes 12.
            const auto b = ((step % stepsPerBar) + stepsPerBar) % stepsPerBar;

            switch (laneType)
            {
                case LaneType::HiHat:
                    return b % 2 == 0;
                case LaneType::Snare:
                case LaneType::ClapGhost:
                    return b == 4 || b == 12;
                case LaneType::Kick:
                case LaneType::GhostKick:
                case LaneType::Sub808:
                    return b == 0 || b == 8;
                default:
                    return false;
            }
        }

        // Open-hat and percussion curves on their own do not start the pass; without a kick,
        // snare, hat or Sub808 curve or a hit, the notes stay as they are.
        bool hasUsableEvidence (const SampleGuidance& guidance)
        {
            const auto& curves = guidance.laneEvidence;
            const auto& hits = guidance.copyEvidence;

            return guidance.valid
                   && (! curves.kick.empty() || ! curves.snare.empty() || ! curves.hats.empty() || ! curves.sub808.empty()
                       || ! hits.drumHits.empty() || ! hits.bassHits.empty());
        }

        // Halves round away from zero, so early and late offsets are treated alike: 2.5 becomes 3
        // and -2.5 becomes -3.
        int roundHalfAway (float x) { return static_cast<int> (std::lround (x)); }

        void reshapeNote (NoteEvent& note, const SampleGuidance& guidance, int laneType)
        {
            // The stronger of hit and curve decides. No evidence gives a factor of 0.82, 0.5 gives
            // 1.04 and 1.0 gives 1.26, so a velocity of 100 becomes 82, 104 or 126.
            const auto e = std::max (maxCellStrength (guidance, laneType, note.step), laneStepCurveValue (guidance, laneType, note.step));
            const auto factor = juce::jlimit (0.7f, 1.34f, 0.82f + 0.44f * e);
            note.velocity = juce::jlimit (1, 127, roundHalfAway (static_cast<float> (note.velocity) * factor));

            // Scales the offset towards the grid on strong evidence. A Sub808 note can pass both
            // this test and the next: an offset of 20 then goes to 7 and on to 2.
            if (guidance.copyBiasDrums && e > drumTighteningEvidence)
                note.microOffset = roundHalfAway (static_cast<float> (note.microOffset) * drumTightening);

            if (guidance.copyBiasBass && laneType == LaneType::Sub808 && e > bassTighteningEvidence)
                note.microOffset = roundHalfAway (static_cast<float> (note.microOffset) * bassTightening);
        }
    } // namespace

    int normaliseLaneType (int laneType) noexcept
    {
        // Types that are not built in share the one index just past the built-in range.
        return isBuiltInLaneType (laneType) ? laneType : laneTypeCount;
    }

    // These groups are independent of the curve and hit matching above: the ride is grouped with
    // the cymbal here, yet reads the hat curve.
    int laneGroupOf (int laneType) noexcept
    {
        switch (laneType)
        {
            case LaneType::HiHat:
            case LaneType::OpenHat:
            case LaneType::Perc:
            case LaneType::HatFX:
                return 0;
            case LaneType::Snare:
            case LaneType::ClapGhost:
                return 1;
            case LaneType::Kick:
            case LaneType::GhostKick:
                return 2;
            case LaneType::Ride:
            case LaneType::Cymbal:
                return 3;
            case LaneType::Sub808:
                return 4;
            default:
                return 5;
        }
    }

    const StepEvidenceCell& evidenceCellAt (const StepEvidenceGrid& grid, int step)
    {
        // The count is the divisor, which is why an empty grid is not allowed. With 16 cells, step
        // 18 reads cell 2 and step -3 reads cell 0.
        const auto count = (int) grid.cells.size();
        return grid.cells[(size_t) (std::max (step, 0) % count)];
    }

    float laneStepCurveValue (const SampleGuidance& guidance, int laneType, int step)
    {
        const auto* curve = curveOf (guidance, laneType);

        // The test for an empty curve also protects the modulo below from a zero divisor.
        if (curve == nullptr || curve->empty())
            return 0.0f;

        return (*curve)[(size_t) std::max (step, 0) % curve->size()];
    }

    float maxCellStrength (const SampleGuidance& guidance, int laneType, int step)
    {
        auto strongest = 0.0f;

        for (const auto* cells : { &guidance.copyEvidence.drumHits, &guidance.copyEvidence.bassHits })
            for (const auto& cell : *cells)
                if (cell.step == step && cellMatches (cell, laneType))
                    strongest = std::max (strongest, cell.strength);

        return strongest;
    }

    bool shouldDropNote (const SampleGuidance& guidance, int laneType, const NoteEvent& note)
    {
        if (isBackbone (laneType, note.step) || maxCellStrength (guidance, laneType, note.step) >= supportingHitStrength)
            return false;

        // A dominating sample demands a little more support: a curve value of 0.09 drops the note
        // here but keeps it otherwise. A lane without a curve reads 0, so a note there needs a hit
        // or a backbone step to stay.
        const bool sampleDominates = guidance.copyBiasDrums || (laneType == LaneType::Sub808 && guidance.copyBiasBass);
        return laneStepCurveValue (guidance, laneType, note.step) < (sampleDominates ? copyDropThreshold : dropThreshold);
    }

    void mergeEvidenceNotes (LaneTrack& track, const SampleGuidance& guidance, const std::vector<SampleEvidenceCell>& cells, bool copyMode)
    {
        for (const auto& cell : cells)
        {
            if (! cellMatches (cell, track.type))
                continue;

            const auto curveValue = laneStepCurveValue (guidance, track.type, cell.step);

            // Outside copy mode either measure is enough: a hit of strength 0.6 is added where the
            // curve reads 0.9, but skipped where it reads 0.5.
            if (! copyMode && cell.strength < hintHitStrength && curveValue < hintCurveValue)
                continue;

            // Notes added earlier in this loop are searched too, so two cells with the same step
            // and pitch give one note. The same step with another pitch still counts as missing.
            const bool present = std::any_of (track.notes.begin(), track.notes.end(), [&] (const NoteEvent& n)
                                              { return n.step == cell.step && n.pitch == cell.pitch; });

            if (present)
                continue;

            NoteEvent note;
            note.pitch = cell.pitch;
            note.step = cell.step;
            note.length = std::max (cell.lengthSteps, 1);
            note.velocity = juce::jlimit (1, 127, cell.velocity);
            note.microOffset = 0;
            note.isGhost = cell.isGhost;
            note.semanticRole = copyMode ? "sample_copy" : "sample_hint";
            track.notes.push_back (note);
        }
    }

    void PatternProject::applySampleGuidance (const std::set<int>& touchedLaneTypes)
    {
        if (! hasUsableEvidence (sampleGuidance))
            return;

        const auto& guidance = sampleGuidance;

        for (auto& track : tracks)
        {
            if (touchedLaneTypes.count (track.type) == 0 || ! track.enabled || track.locked)
                continue;

            const auto type = track.type;
            auto& notes = track.notes;

            // Runs before the merge, so hits are compared with the notes that survive and not with
            // those about to go.
            notes.erase (std::remove_if (notes.begin(), notes.end(), [&] (const NoteEvent& n)
                                         { return shouldDropNote (guidance, type, n); }),
                         notes.end());

            for (auto& note : notes)
                reshapeNote (note, guidance, type);

            mergeEvidenceNotes (track, guidance, guidance.copyEvidence.drumHits, guidance.copyBiasDrums);
            // Bass hits are copied in full on the Sub808 lane alone; on other matching lanes they
            // stay hints that must be strong.
            mergeEvidenceNotes (track, guidance, guidance.copyEvidence.bassHits, guidance.copyBiasBass && type == LaneType::Sub808);
            // Merged notes were appended at the end of the list, so this has to follow both
            // merges.
            sortAndDeduplicate (notes);
        }
    }
} // namespace dsg
