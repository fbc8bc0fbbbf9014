#pragma once

// The one entry both the metadata fuzzer and the corpus replay in the tests run each input through.

#include "StateFuzzEntry.h"
#include "generation/ReferenceNoteInputs.h"
#include "generation/StyleReferenceSet.h"
#include "library/ReferenceApply.h"
#include "library/ReferenceJson.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace dsg::fuzz
{
    inline bool isVelocity (int v) noexcept { return v >= 1 && v <= 127; }

    // Every hat and kick input a file gives stays on its grid: steps 0..15, slots 0..31, ticks inside
    // their bar, velocities 1..127, one bar per bar of the reference.
    inline bool inputsStayOnTheirGrid (const ReferenceProjectNotes& notes)
    {
        const auto hat = buildHatReferenceInput (notes);
        const auto kick = buildKickReferenceInput (notes);
        const auto inRange = [] (const std::vector<int>& values, int last)
        { return std::all_of (values.begin(), values.end(), [last] (int v)
                              { return v >= 0 && v <= last; }); };

        if (hat.valid && (hat.barCount < 1 || hat.barCount > maxReferenceBars || (int) hat.bars.size() != hat.barCount))
            return false;

        for (const auto& bar : hat.bars)
        {
            if (! inRange (bar.gridSteps, 15) || ! inRange (bar.offGridSlots, 31) || ! inRange (bar.anchorSlots, 31) || ! inRange (bar.preSnareSlots, 31))
                return false;

            for (const auto& n : bar.notes)
                if (n.tick < 0 || n.tick >= ticksPerBar || ! isVelocity (n.velocity))
                    return false;
        }

        if (kick.valid && (int) kick.bars.size() != kick.barCount)
            return false;

        for (const auto& bar : kick.bars)
            for (const auto& hit : bar.hits)
                if (hit.step < 0 || hit.step > 15 || ! isVelocity (hit.velocity))
                    return false;

        const auto rhythm = analyseDrillHatNotes (notes);
        for (const auto m : { rhythm.rollLength, rhythm.densityVariation, rhythm.accentAlternation, rhythm.gapIntent, rhythm.burst, rhythm.triplet })
            if (! (m >= 0.0f && m <= 1.0f))
                return false;

        return true;
    }

    // Reads one metadata.json text. A rejected file must say why; an accepted one gives lanes in their
    // order, inputs on their grid, and either applies to a default project (leaving it repaired) or
    // is refused with the project unchanged.
    inline bool runReferenceMetadataInput (const std::uint8_t* data, size_t size)
    {
        const auto text = metadataTextFromData (data, size);
        const juce::File folder ("/vork-fuzz/reference"); // named only, never touched
        juce::String error;
        const auto record = loadReferenceMetadataFile (text, folder, &error);

        if (! record.has_value())
            return error.isNotEmpty();

        if (! std::is_sorted (record->lanes.begin(), record->lanes.end(), orderIndexThenLaneIdLess))
            return false;

        juce::var root;
        if (! stylelab::parseMetadataJson (text, root, error))
            return false;

        auto notes = readReferenceNotesFromJson (root);
        fitReferenceBarCount (notes, record->bars);

        if (! inputsStayOnTheirGrid (notes))
            return false;

        juce::ignoreUnused (referenceSortTime (*record));

        auto project = makeDefaultPatternProject();
        const auto before = writePatternProject (project).toXmlString();
        juce::String message;

        if (! applyStyleLabReference (*record, project, &message))
            return message.isNotEmpty() && writePatternProject (project).toXmlString() == before;

        return isRepairedShape (project);
    }
} // namespace dsg::fuzz
