#pragma once

// The one entry both the analysis fuzzer and the corpus replay in the tests run each input through.

#include "io/analysis/AudioAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace dsg::fuzz
{
    inline bool isUnit (float value) noexcept { return std::isfinite (value) && value >= 0.0f && value <= 1.0f; }

    inline bool allUnit (const std::vector<float>& curve, size_t expectedSize) noexcept
    {
        return curve.size() == expectedSize && std::all_of (curve.begin(), curve.end(), [] (float v)
                                                            { return isUnit (v); });
    }

    // What every valid analysis holds: one value per step in every curve, all of them in 0..1, and hits
    // of known lanes inside the analysed steps with MIDI-legal values.
    inline bool isSoundResult (const SampleAnalysisResult& result)
    {
        const auto& a = result.stepAnalysis;
        const auto steps = (size_t) a.stepCount;

        if (! (std::isfinite (a.bpm) && a.bpm > 20.0 && a.bars >= 1 && a.stepCount >= 1))
            return false;

        for (const auto* curve : { &a.energy, &a.onset, &a.flux, &a.lowBand, &a.body, &a.highBand })
            if (! allUnit (*curve, steps))
                return false;

        if (result.stepGrid.cells.size() != steps || result.stepHits.steps.size() != steps)
            return false;

        for (const auto& h : result.stepHits.steps)
            for (const auto v : { h.kickScore, h.snareScore, h.hatScore, h.openHatScore, h.percScore, h.bassScore, h.onset, h.attack, h.sustain, h.tonal, h.transient })
                if (! isUnit (v))
                    return false;

        // Hits start inside the steps; only a two-step open hat on the last step reaches one past them.
        const auto hitIsSound = [&] (const TranscribedHit& hit)
        {
            return hit.laneType >= 0 && hit.laneType <= 10 && hit.step >= 0 && (size_t) hit.step < steps && hit.lengthSteps >= 1
                   && (size_t) hit.step + (size_t) hit.lengthSteps <= steps + 1 && hit.velocity >= 1 && hit.velocity <= 127
                   && hit.pitch >= 0 && hit.pitch <= 127 && isUnit (hit.strength);
        };

        if (! std::all_of (result.drumHits.begin(), result.drumHits.end(), hitIsSound) || ! std::all_of (result.bassHits.begin(), result.bassHits.end(), hitIsSound))
            return false;

        const auto& curves = result.laneEvidence;

        for (const auto* curve : { &curves.kick, &curves.snare, &curves.hats, &curves.openHat, &curves.perc, &curves.sub808 })
            if (! allUnit (*curve, steps))
                return false;

        for (const auto* anchors : { &curves.kickAnchors, &curves.snareAnchors })
            for (const auto step : *anchors)
                if (step < 0 || (size_t) step >= steps)
                    return false;

        return result.hasDrumHits == ! result.drumHits.empty() && result.hasBassHits == ! result.bassHits.empty();
    }

    // Analyses one in-memory audio file with every stage on and the tempo estimated. Whatever the bytes
    // say, the analysis returns: a failure with its message, or a sound result. False when neither holds.
    inline bool runAnalysisInput (const std::uint8_t* data, size_t size)
    {
        SampleAnalysisRequest request;
        request.scanBars = 2;
        request.useTempoHint = false;

        juce::String error;
        const auto result = readAndAnalyseAudioData (data, size, request, 120.0, &error);

        if (! result.stepAnalysis.valid)
            return error.isNotEmpty();

        return error.isEmpty() && isSoundResult (result);
    }
} // namespace dsg::fuzz
