/*
 * Turns a project's notes into one flat list of playback events sorted by start tick, and a MIDI
 * sequence in ticks into one in samples. Both results keep ticks beside the sample times, so after
 * a tempo or sample-rate change the matching retime function recomputes the samples in place,
 * without a rebuild or a new sort. All tick conversions go through ticksToSamples, so the two
 * results round alike. Gain and audibility are settled while building, so a changed volume, mute
 * or solo needs a new build.
 */
#include "processor/PlaybackEvents.h"

#include <algorithm>
#include <cmath>

namespace dsg
{
    namespace
    {
        constexpr float maxLaneVolume = 1.5f;
        constexpr float nonGhostVelocityCurve = 0.95f;
        constexpr float headroom = 0.95f;

        // Scales ghost notes only; playbackGainFor uses 1 for all others.
        float ghostFactorFor (int laneType) noexcept
        {
            switch (laneType)
            {
                case LaneType::Snare:
                case LaneType::ClapGhost:
                    return 0.62f;
                case LaneType::HatFX:
                    return 0.85f;
                default:
                    return 0.45f;
            }
        }

        // Quiet notes on the backbeat lanes and the hat accents stay audible down to a share of the volume.
        float gainFloorFor (int laneType, bool ghost, float volume) noexcept
        {
            // The floor is a share of the lane volume, so a lane turned down to 0 stays silent.
            if (laneType == LaneType::Snare || laneType == LaneType::ClapGhost)
                return (ghost ? 0.08f : 0.16f) * volume;

            if (laneType == LaneType::HatFX)
                return (ghost ? 0.12f : 0.18f) * volume;

            return 0.0f;
        }

        int glideSamplesFor (int glideTimeMs, double sampleRate) noexcept
        {
            // Dividing by 1000.0 keeps the fraction, which an integer division would lose for
            // glides under a second. The result is cut to whole samples: 5 ms at 44100 Hz is 220.5
            // and gives 220.
            return static_cast<int> (glideTimeMs / 1000.0 * sampleRate);
        }

        int patternTickOf (const NoteEvent& note, int bars) noexcept
        {
            // A bar count below 1 is treated as one bar.
            const auto lastTick = std::max (0, std::max (bars, 1) * ticksPerBar - 1);
            // The step is widened to 64 bits before the multiplication, so a huge step cannot
            // overflow ahead of the clamp. A note nudged to before the pattern starts lands on
            // tick 0, one past the end on the last tick.
            const auto tick = static_cast<std::int64_t> (note.step) * ticksPerStep + note.microOffset;
            return static_cast<int> (std::clamp<std::int64_t> (tick, 0, lastTick));
        }
    } // namespace

    double ticksToSampleTime (double ticks, double bpm, double sampleRate) noexcept
    {
        // The lower limit of 1 BPM prevents a division by zero. At 120 BPM a quarter note lasts
        // 500 ms, which is 24000 samples at 48000 Hz.
        const auto msPerTick = 60000.0 / std::max (bpm, 1.0) / ticksPerQuarterNote;
        return msPerTick * ticks / 1000.0 * sampleRate;
    }

    std::int64_t ticksToSamples (double ticks, double bpm, double sampleRate) noexcept
    {
        // The cast drops the fraction, so an event never gets a sample later than its exact time.
        return static_cast<std::int64_t> (ticksToSampleTime (ticks, bpm, sampleRate));
    }

    bool isLaneAudible (const LaneTrack& track, const PatternProject& project) noexcept
    {
        // Being disabled or muted wins over the track's own solo.
        if (! track.enabled || track.muted)
            return false;

        // The search covers all tracks, muted and disabled ones included, so a solo there silences
        // the others too.
        const auto anySolo = std::any_of (project.tracks.begin(), project.tracks.end(), [] (const LaneTrack& t)
                                          { return t.solo; });
        return ! anySolo || track.solo;
    }

    float playbackGainFor (const NoteEvent& note, int laneType, float laneVolume) noexcept
    {
        const auto v = std::clamp (static_cast<float> (note.velocity) / 127.0f, 0.0f, 1.0f);
        // An exponent just below 1 lifts middle velocities a little: 0.5 becomes about 0.518,
        // while 0 and 1 stay put.
        const auto shaped = std::pow (v, note.isGhost ? 1.0f : nonGhostVelocityCurve);
        const auto ghostFactor = note.isGhost ? ghostFactorFor (laneType) : 1.0f;
        const auto volume = std::clamp (laneVolume, 0.0f, maxLaneVolume);
        // The floor takes over for quiet notes: a ghost snare of velocity 10 at volume 1 comes to
        // about 0.046 and is raised to 0.08.
        const auto g = std::max (volume * shaped * ghostFactor * headroom, gainFloorFor (laneType, note.isGhost, volume));
        // A loud lane can exceed full scale, as 1.5 * 0.95 = 1.425 does at full velocity, and is
        // cut to 1 here.
        return std::clamp (g, 0.0f, 1.0f);
    }

    void buildPlaybackEvents (const PatternProject& project, double sampleRate, std::vector<PlaybackEvent>& events)
    {
        // Clearing keeps the vector's capacity, so a caller that reuses it saves allocations.
        events.clear();
        const double bpm = project.settings.bpm;

        for (const auto& track : project.tracks)
        {
            if (! isLaneAudible (track, project))
                continue;

            const auto isSub808 = track.type == LaneType::Sub808;
            // On an 808 lane the 808 notes are the source, and the track's plain notes are not
            // read here.
            const auto notes = isSub808 ? toNoteEvents (sub808NotesOfTrack (track)) : track.notes;
            const auto& voice = track.sub808Settings;

            for (const auto& note : notes)
            {
                PlaybackEvent event;
                event.startTick = patternTickOf (note, project.settings.bars);
                event.startSample = ticksToSamples (event.startTick, bpm, sampleRate);
                event.laneKind = track.type;
                event.note = std::clamp (note.pitch, 0, 127);
                event.mono = voice.mono;
                event.cutItself = voice.cutItself;
                event.glideTimeMs = voice.glideTimeMs;
                event.glideSamples = glideSamplesFor (voice.glideTimeMs, sampleRate);
                // The note's own flags count on every lane, the voice's overlap mode only on the
                // 808 lane.
                event.legato = note.isLegato || (isSub808 && voice.overlapMode == Sub808OverlapMode::Legato);
                event.glide = note.isSlide || note.glideToNext || (isSub808 && voice.overlapMode == Sub808OverlapMode::Glide);

                if (isSub808)
                {
                    // Length counts in steps, and anything below 1 plays as one step. The end is
                    // not clamped to the pattern, so a late note can run past it.
                    event.endTick = event.startTick + std::max (note.length, 1) * ticksPerStep;
                    event.endSample = ticksToSamples (event.endTick, bpm, sampleRate);
                }

                event.gain = playbackGainFor (note, track.type, track.laneVolume);
                events.push_back (event);
            }
        }

        // By tick, which orders the samples too (the conversion never decreases) and keeps the ticks in
        // order where two fall on one sample: playback looks events up by either.
        std::stable_sort (events.begin(), events.end(), [] (const PlaybackEvent& a, const PlaybackEvent& b)
                          { return a.startTick < b.startTick; });
    }

    // Start ticks stay untouched, so the list remains sorted.
    void retimePlaybackEvents (std::vector<PlaybackEvent>& events, double bpm, double sampleRate) noexcept
    {
        for (auto& event : events)
        {
            event.startSample = ticksToSamples (event.startTick, bpm, sampleRate);
            // An end tick of 0 marks an event without an end. An 808 event cannot be mistaken for
            // one, as its end lies at least one step after a start of 0 or more.
            event.endSample = event.endTick > 0 ? ticksToSamples (event.endTick, bpm, sampleRate) : 0;
            event.glideSamples = glideSamplesFor (event.glideTimeMs, sampleRate);
        }
    }

    void buildMidiOutSequence (const juce::MidiMessageSequence& tickSequence,
                               double bpm,
                               double sampleRate,
                               juce::MidiMessageSequence& result,
                               std::vector<int>& eventTicks)
    {
        // Ordered by whole ticks first: the conversion never decreases, so the samples stay in that
        // order and eventTicks[i] always belongs to event i of the result.
        std::vector<std::pair<int, const juce::MidiMessage*>> ordered;
        // These entries point into tickSequence, which must not change until the loop below has
        // copied the messages.
        ordered.reserve (static_cast<size_t> (tickSequence.getNumEvents()));

        for (const auto* holder : tickSequence)
            ordered.emplace_back (static_cast<int> (holder->message.getTimeStamp()), &holder->message);

        std::stable_sort (ordered.begin(), ordered.end(), [] (const auto& a, const auto& b)
                          { return a.first < b.first; });

        // The new sequence is built aside and swapped in at the end, so result keeps its old
        // events until then.
        juce::MidiMessageSequence converted;
        eventTicks.clear();
        eventTicks.reserve (ordered.size());

        for (const auto& [tick, message] : ordered)
        {
            juce::MidiMessage copy (*message);
            copy.setTimeStamp (static_cast<double> (ticksToSamples (tick, bpm, sampleRate)));
            converted.addEvent (std::move (copy));
            eventTicks.push_back (tick);
        }

        // The copied events carry no links between note-ons and their note-offs, so the pairs are
        // matched anew.
        converted.updateMatchedPairs();
        result.swapWith (converted);
    }

    void retimeMidiOutSequence (juce::MidiMessageSequence& sequence, const std::vector<int>& eventTicks, double bpm, double sampleRate) noexcept
    {
        // The smaller count keeps both the sequence and the tick list from being read past their
        // ends.
        const auto count = std::min (sequence.getNumEvents(), static_cast<int> (eventTicks.size()));

        for (int i = 0; i < count; ++i)
            sequence.getEventPointer (i)->message.setTimeStamp (static_cast<double> (ticksToSamples (eventTicks[(size_t) i], bpm, sampleRate)));
    }
} // namespace dsg
