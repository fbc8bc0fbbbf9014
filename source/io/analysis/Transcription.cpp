/*
 * Turns per-step lane scores into notes. Drums are picked by thresholds that relax on favoured
 * beat positions or at local peaks, and a step can yield several lanes. Bass takes another path:
 * its scores are smoothed into a curve, the curve is cut into spans, and each span takes its pitch
 * from the audio under it. Bass notes are therefore made first and handed to the final assembly,
 * which copies them only when the request asks for bass. All hits pass through one builder that
 * sets the ghost flag and limits the strength.
 */
#include "io/analysis/Transcription.h"

#include "io/analysis/AnalysisCurves.h"
#include "model/LaneTypes.h"

#include <cmath>
#include <cstdint>

namespace dsg
{
    using analysis::dotProduct;
    using analysis::isLocalPeak;
    using analysis::neighbourOrSelf;

    namespace
    {
        constexpr int fallbackPitch = 36;
        constexpr int minPitchSamples = 128;
        constexpr double highestBassHz = 220.0, lowestBassHz = 40.0;
        constexpr double minCorrelation = 0.12; // weaker periodicity counts as unpitched
        constexpr double minEnergy = 1.0e-9;

        // Bass note walk: a note starts above the first value, or at a local peak above the second, and
        // is held while the next step stays above the third.
        constexpr float bassStart = 0.54f, bassPeakStart = 0.42f, bassHold = 0.28f;

        int roundedVelocity (float value, int lo, int hi) noexcept
        {
            return (int) std::clamp<long> (std::lround (value), lo, hi);
        }

        // The ghost flag follows from the lane alone, so callers choose a ghost by choosing its
        // lane. Only the strength is limited here; the velocity must arrive in range.
        TranscribedHit makeHit (int laneType, int step, int velocity, int pitch, float score, int length = 1)
        {
            TranscribedHit hit;
            hit.laneType = laneType;
            hit.step = step;
            hit.lengthSteps = length;
            hit.velocity = velocity;
            hit.pitch = pitch;
            hit.strength = analysis::clamp01 (score);
            hit.isGhost = laneType == LaneType::GhostKick || laneType == LaneType::ClapGhost;
            return hit;
        }
    } // namespace

    // Finds the lag at which the span best matches itself and converts that period to a MIDI note
    // between 24 and 60. Both step numbers are inclusive. Unusable input, a span that is too short
    // and weak periodicity all give the fallback pitch 36, so the caller always gets a note.
    int estimateBassPitch (const std::vector<float>& mono, double sampleRate, const StepEnergyAnalysis& analysis, int firstStep, int lastStep)
    {
        const auto n = (std::int64_t) mono.size();

        if (! (analysis.bpm > 0.0) || ! (sampleRate > 0.0))
            return fallbackPitch;

        const auto stepSeconds = 240.0 / (std::max (1, analysis.stepsPerBar) * analysis.bpm);
        // Steps are placed by their exact length, rounded outwards. Clamping the start to the
        // signal and the end to no less than the start keeps the length from going negative when
        // the steps lie beyond the audio.
        const auto first = std::clamp<std::int64_t> ((std::int64_t) std::floor (firstStep * stepSeconds * sampleRate), 0, n);
        const auto end = std::clamp<std::int64_t> ((std::int64_t) std::ceil ((lastStep + 1) * stepSeconds * sampleRate), first, n);
        const auto length = end - first;

        if (length < minPitchSamples)
            return fallbackPitch;

        std::vector<double> x ((size_t) length);
        double mean = 0.0;

        for (std::int64_t i = 0; i < length; ++i)
        {
            x[(size_t) i] = mono[(size_t) (first + i)];
            mean += x[(size_t) i];
        }

        mean /= (double) length;

        // A constant offset would correlate with itself at every lag and hide the real period.
        for (auto& v : x)
            v -= mean;

        const auto minLag = std::max<std::int64_t> (1, (std::int64_t) (sampleRate / highestBassHz));
        // Half the span at most, so at least half of it overlaps at each lag. At 44.1 kHz the lags
        // run from 200 to 1102, and a span under 2204 samples cannot reach the lowest pitch.
        const auto maxLag = std::min<std::int64_t> (length / 2, (std::int64_t) (sampleRate / lowestBassHz));

        if (minLag >= maxLag)
            return fallbackPitch;

        // Energies of the two overlapping parts from running sums of squares: the part from the lag to
        // the end, and the part from the start to the end less the lag.
        std::vector<double> squares ((size_t) length + 1, 0.0);

        for (std::int64_t i = 0; i < length; ++i)
            squares[(size_t) i + 1] = squares[(size_t) i] + x[(size_t) i] * x[(size_t) i];

        std::int64_t bestLag = 0;
        double bestScore = 0.0;

        for (auto lag = minLag; lag <= maxLag; ++lag)
        {
            const auto count = length - lag;
            const auto c = dotProduct (x.data() + lag, x.data(), count);

            // One subtraction replaces a new sum for each lag. Dividing by both energies keeps a
            // loud part from winning by level alone, and the minimum energy avoids dividing by
            // almost nothing in silence.
            const auto e1 = squares[(size_t) length] - squares[(size_t) lag];
            const auto e2 = squares[(size_t) count];

            if (e1 > minEnergy && e2 > minEnergy)
            {
                const auto score = c / std::sqrt (e1 * e2);

                // Starting from 0, a negative correlation never wins, and a lag of 0 afterwards
                // means nothing was found. Equal scores keep the shorter lag, hence the higher
                // pitch.
                if (score > bestScore)
                {
                    bestScore = score;
                    bestLag = lag;
                }
            }
        }

        if (bestLag == 0 || bestScore < minCorrelation)
            return fallbackPitch;

        const auto frequency = sampleRate / (double) bestLag;
        // At 44.1 kHz a lag of 802 is about 55 Hz, three octaves below 440, which gives 69 - 36 =
        // 33.
        return (int) std::clamp<long> (std::lround (69.0 + 12.0 * std::log2 (frequency / 440.0)), 24, 60);
    }

    // Cuts the curve into ordered spans that never overlap. The hold level lies below both start
    // levels, so a note outlasts its attack: 0.1, 0.6, 0.4, 0.3, 0.2 gives one span over steps 1
    // to 3 with peak 0.6. A new rise inside a held span raises its peak but starts no second note.
    std::vector<BassNoteSpan> findBassNoteSpans (const std::vector<float>& curve)
    {
        const auto count = (int) curve.size();
        const auto value = [&] (int i)
        { return curve[(size_t) i]; };

        std::vector<BassNoteSpan> spans;

        for (int i = 0; i < count;)
        {
            const auto v = value (i);

            if (! (v > bassStart || (v > bassPeakStart && isLocalPeak (i, count, value))))
            {
                ++i;
                continue;
            }

            BassNoteSpan span { i, i, v };

            while (span.last + 1 < count && value (span.last + 1) > bassHold)
                span.peak = std::max (span.peak, value (++span.last));

            spans.push_back (span);
            // Resumes after the held steps; going on from i + 1 could start further notes inside
            // the same span.
            i = span.last + 1;
        }

        return spans;
    }

    std::vector<TranscribedHit> transcribeBassNotes (const std::vector<float>& mono, double sampleRate, const StepEnergyAnalysis& analysis, const DetectedHitList& hits)
    {
        const auto count = (int) hits.steps.size();
        std::vector<TranscribedHit> notes;

        if (count == 0)
            return notes;

        const auto score = [&] (int i)
        { return hits.steps[(size_t) i].bassScore; };

        std::vector<float> curve ((size_t) count);

        // The weights add up to 1, so a steady run of scores keeps its level, while a lone score
        // of 1 falls to 0.64 and lends 0.18 to each neighbour. This bridges short gaps before the
        // curve is cut into notes.
        for (int i = 0; i < count; ++i)
            curve[(size_t) i] = analysis::clamp01 (score (i) * 0.64f + neighbourOrSelf (i, -1, count, score) * 0.18f + neighbourOrSelf (i, 1, count, score) * 0.18f);

        analysis::normaliseCurveClamped (curve);

        for (const auto& span : findBassNoteSpans (curve))
        {
            // A peak of 0.6 gives 98 and a full peak 118.
            const auto velocity = roundedVelocity (span.peak * 50.0f + 68.0f, 52, 122);
            const auto pitch = estimateBassPitch (mono, sampleRate, analysis, span.first, span.last);
            notes.push_back (makeHit (LaneType::Sub808, span.first, velocity, pitch, span.peak, std::max (1, span.last - span.first + 1)));
        }

        return notes;
    }

    // Keeps at most one hit per lane and step. A stronger hit takes over the place of the old one
    // in the list, and a tie keeps the earlier hit. A ghost lane counts as a lane of its own, so
    // it does not compete with the main one.
    void upsertHit (std::vector<TranscribedHit>& hits, const TranscribedHit& hit)
    {
        for (auto& existing : hits)
        {
            if (existing.laneType == hit.laneType && existing.step == hit.step)
            {
                if (hit.strength > existing.strength)
                    existing = hit;

                return;
            }
        }

        hits.push_back (hit);
    }

    TranscribedHits transcribeHits (const DetectedHitList& hits, const std::vector<TranscribedHit>& bassNotes, const SampleAnalysisRequest& request)
    {
        TranscribedHits result;
        const auto count = (int) hits.steps.size();

        if (request.transcribeDrums)
        {
            // Builds a reader for one score column, so the peak test can look at neighbouring
            // steps of the same lane. The member pointer is captured by value because it is a
            // parameter that ends with the outer call.
            const auto scoreOf = [&] (float StepHitEvidence::*field)
            { return [&hits, field] (int i)
              { return hits.steps[(size_t) i].*field; }; };

            const auto kick = scoreOf (&StepHitEvidence::kickScore);
            const auto snare = scoreOf (&StepHitEvidence::snareScore);
            const auto hat = scoreOf (&StepHitEvidence::hatScore);
            const auto openHat = scoreOf (&StepHitEvidence::openHatScore);
            const auto perc = scoreOf (&StepHitEvidence::percScore);

            for (int g = 0; g < count; ++g)
            {
                const auto& step = hits.steps[(size_t) g];
                // Without a bar length the step number itself is the position, which avoids a
                // modulo by zero; the backbeats are then steps 4 and 12 of the whole list only.
                const auto p = hits.stepsPerBar < 1 ? g : g % hits.stepsPerBar;
                const auto backbeat = p == 4 || p == 12;

                // A strong kick counts anywhere, a weaker one only on a quarter or at a local
                // peak. A peak of 0.5 off the quarter becomes a ghost with velocity 97; the same
                // score on a quarter is a full kick.
                if (const auto k = kick (g); k > 0.7f || (k > 0.46f && (step.onQuarter || isLocalPeak (g, count, kick))))
                {
                    const auto lane = ! step.onQuarter && k < 0.6f ? LaneType::GhostKick : LaneType::Kick;
                    upsertHit (result.drumHits, makeHit (lane, g, roundedVelocity (k * 46.0f + 74.0f, 1, 127), 36, k));
                }

                if (const auto s = snare (g); s > 0.68f || (s > 0.44f && (backbeat || isLocalPeak (g, count, snare))))
                {
                    // Only a weak hit off the backbeat becomes a ghost: a score of 0.5 gives a
                    // snare at position 4, but a ghost clap at position 6 if it is a local peak
                    // there.
                    const auto lane = ! backbeat && s < 0.58f ? LaneType::ClapGhost : LaneType::Snare;
                    upsertHit (result.drumHits, makeHit (lane, g, roundedVelocity (s * 48.0f + 70.0f, 1, 127), 38, s));
                }

                const auto o = openHat (g);
                const auto h = hat (g);

                // A step gets an open or a closed hat, never both. The open hat must lead by more
                // than 0.08 and pass its own threshold; if it fails, the closed hat is still
                // tried. Open 0.5 without a local peak and closed 0.39 on an even position gives a
                // closed hat.
                if (o > h + 0.08f && (o > 0.6f || (o > 0.42f && isLocalPeak (g, count, openHat))))
                    upsertHit (result.drumHits, makeHit (LaneType::OpenHat, g, roundedVelocity (o * 34.0f + 62.0f, 1, 127), 46, o, step.sustain > 0.45f ? 2 : 1));
                else if (h > 0.48f || (h > 0.38f && (p % 2 == 0 || isLocalPeak (g, count, hat))))
                    upsertHit (result.drumHits, makeHit (LaneType::HiHat, g, roundedVelocity (h * 42.0f + 42.0f, 1, 127), 42, h));

                if (const auto q = perc (g); q > 0.58f || (q > 0.42f && isLocalPeak (g, count, perc)))
                    upsertHit (result.drumHits, makeHit (LaneType::Perc, g, roundedVelocity (q * 34.0f + 44.0f, 1, 127), 50, q));
            }
        }

        // Independent of the drum switch, so a request may ask for either part, both or neither.
        if (request.transcribeBass)
            result.bassHits = bassNotes;

        result.hasDrumHits = ! result.drumHits.empty();
        result.hasBassHits = ! result.bassHits.empty();
        return result;
    }
} // namespace dsg
