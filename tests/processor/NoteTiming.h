#pragma once

// Where a run's note-ons fall against the notes its host timeline reached: which went out late or
// early, twice or not at all.

#include "io/midi/MidiFileExport.h"
#include "model/PatternProject.h"
#include "processor/BlockDriver.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

namespace dsg::test
{
    struct PatternNote
    {
        int tick = 0;
        int pitch = 0;
        int lengthTicks = 0;
    };

    // The notes as the MIDI out sends them (hats shortened, notes of one pitch kept apart).
    inline std::vector<PatternNote> midiNotesOf (const PatternProject& project)
    {
        auto sequence = buildMergedMidiSequence (project, MidiExportOptions {}, true, true);
        sequence.updateMatchedPairs();
        std::vector<PatternNote> notes;

        for (const auto* holder : sequence)
            if (holder->message.isNoteOn() && holder->noteOffObject != nullptr)
            {
                const auto tick = (int) holder->message.getTimeStamp();
                notes.push_back ({ tick, holder->message.getNoteNumber(), (int) holder->noteOffObject->message.getTimeStamp() - tick });
            }

        return notes;
    }

    struct DueNote
    {
        double sample; // in the run, with its fraction
        int pitch;
    };

    // The pattern's note-ons where the plug-in's timeline reaches them, from the run's start up to
    // `until`; the pattern repeats every `patternTicks` from the host's position zero. A start or jump
    // onto a standing transport hears the notes on its position there, and not again when it rolls.
    inline std::vector<DueNote> dueNotes (const std::vector<PatternNote>& notes, double patternTicks, const std::vector<BlockDriver::TimelinePoint>& timeline, double until)
    {
        constexpr double onTick = 1.0e-6; // positions that whole samples leave a hair off their tick
        std::vector<DueNote> due;
        auto heardWhileStanding = std::numeric_limits<double>::quiet_NaN();

        for (size_t i = 0; i < timeline.size(); ++i)
        {
            const auto& point = timeline[i];
            const auto from = point.quarter * ticksPerQuarterNote;
            const auto nextSample = i + 1 < timeline.size() ? (double) timeline[i + 1].sample : until;

            if (! (point.quartersPerSample > 0.0))
            {
                if (point.landing)
                {
                    heardWhileStanding = from;

                    for (const auto& note : notes)
                        if (std::abs (std::remainder (from - note.tick, patternTicks)) < onTick)
                            due.push_back ({ (double) point.sample, note.pitch });
                }

                continue;
            }

            const auto ticksPerSample = point.quartersPerSample * ticksPerQuarterNote;
            const auto to = std::min (from + (nextSample - (double) point.sample) * ticksPerSample, point.endQuarter * ticksPerQuarterNote);
            const auto skipsFrom = heardWhileStanding == from;
            heardWhileStanding = std::numeric_limits<double>::quiet_NaN();

            for (auto base = std::floor (from / patternTicks) * patternTicks; base < to; base += patternTicks)
                for (const auto& note : notes)
                    if (const auto at = base + note.tick; at >= from - onTick && at < to - onTick && ! (skipsFrom && std::abs (at - from) < onTick))
                        due.push_back ({ (double) point.sample + std::max (at - from, 0.0) / ticksPerSample, note.pitch });
        }

        return due;
    }

    // How the sent note-ons meet the notes due: each note-on against the nearest due note of its
    // pitch. A due note met by more than one is doubled, one met by none is missing.
    struct NoteTiming
    {
        double worstOffset = 0.0; // samples, negative: early
        double worstEarly = 0.0; // the most negative offset, or 0
        double worstLate = 0.0; // the most positive offset, or 0
        int doubled = 0;
        int missing = 0;
        int sent = 0;
    };

    // `missingBefore`: due notes from this sample on are not counted missing (the run ended first).
    inline NoteTiming timingOf (const std::vector<SentMidi>& midi, const std::vector<DueNote>& due, double missingBefore)
    {
        std::map<int, std::vector<double>> dueByPitch;
        for (const auto& note : due)
            dueByPitch[note.pitch].push_back (note.sample);

        std::map<int, std::vector<int>> met;
        for (auto& [pitch, samples] : dueByPitch)
        {
            std::sort (samples.begin(), samples.end());
            met[pitch].assign (samples.size(), 0);
        }

        NoteTiming timing;
        auto note = [&timing] (double offset)
        {
            if (std::abs (offset) > std::abs (timing.worstOffset))
                timing.worstOffset = offset;

            timing.worstEarly = std::min (timing.worstEarly, offset);
            timing.worstLate = std::max (timing.worstLate, offset);
        };

        for (const auto& m : midi)
        {
            if (! m.on)
                continue;

            ++timing.sent;
            const auto found = dueByPitch.find (m.note);

            if (found == dueByPitch.end())
            {
                note (std::numeric_limits<double>::infinity());
                continue;
            }

            const auto& samples = found->second;
            const auto next = std::lower_bound (samples.begin(), samples.end(), (double) m.sample);
            auto nearest = next == samples.end() ? next - 1 : next;

            if (next != samples.begin() && next != samples.end() && (double) m.sample - *(next - 1) < *next - (double) m.sample)
                nearest = next - 1;

            note ((double) m.sample - *nearest);
            ++met[m.note][(size_t) (nearest - samples.begin())];
        }

        for (const auto& [pitch, counts] : met)
            for (size_t i = 0; i < counts.size(); ++i)
            {
                timing.doubled += std::max (counts[i] - 1, 0);
                timing.missing += counts[i] == 0 && dueByPitch[pitch][i] < missingBefore ? 1 : 0;
            }

        return timing;
    }
} // namespace dsg::test
