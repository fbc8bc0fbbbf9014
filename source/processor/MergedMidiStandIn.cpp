/*
 * Turns a pattern's tracks into one time-ordered sequence of note pairs. Tracks are filtered by
 * lane, mute and solo, then each note gets an onset clamped into the pattern and an end cut short
 * by the next onset in its group. The onset lists and the emitted notes pass the same filter and
 * step check, so a dropped note never shortens a sounding one.
 */
#include "processor/MergedMidiStandIn.h"

#include <algorithm>

namespace dsg::standin
{
    namespace
    {
        constexpr int hatNoteTicks = 120;

        bool isHatLane (int laneType) noexcept { return laneType == LaneType::HiHat || laneType == LaneType::HatFX; }
    } // namespace

    juce::MidiMessageSequence buildMergedMidiSequence (const PatternProject& project,
                                                       std::optional<int> laneType,
                                                       bool skipMuted,
                                                       bool soloOnly)
    {
        const auto bars = std::max (project.settings.bars, 1);
        const auto patternEnd = bars * ticksPerBar;
        // Looks at every track, so with soloOnly a solo on a disabled track still excludes the
        // rest.
        const auto anySolo = std::any_of (project.tracks.begin(), project.tracks.end(), [] (const LaneTrack& t) { return t.solo; });

        auto included = [&] (const LaneTrack& track)
        {
            return track.enabled
                   && (! laneType.has_value() || track.type == *laneType)
                   && ! (skipMuted && track.muted)
                   && ! (soloOnly && anySolo && ! track.solo);
        };

        // A micro offset can push a note out of the pattern: step 0 with offset -5 lands on tick
        // 0. The upper limit leaves room for a one-tick note.
        auto onsetTick = [patternEnd] (const NoteEvent& note)
        { return std::clamp (note.step * ticksPerStep + note.microOffset, 0, patternEnd - 1); };

        // The hat lanes share one list of onsets, every other lane has its own.
        auto onsetsOf = [&] (const LaneTrack& lane)
        {
            std::vector<int> onsets;

            for (const auto& track : project.tracks)
            {
                const auto sameGroup = isHatLane (lane.type) ? isHatLane (track.type) : &track == &lane;

                if (included (track) && sameGroup)
                    for (const auto& note : track.notes)
                        if (note.step >= 0 && note.step < bars * stepsPerBar)
                            onsets.push_back (onsetTick (note));
            }

            std::sort (onsets.begin(), onsets.end());
            return onsets;
        };

        juce::MidiMessageSequence sequence;

        for (const auto& track : project.tracks)
        {
            if (! included (track))
                continue;

            const auto onsets = onsetsOf (track);

            for (const auto& note : track.notes)
            {
                if (note.step < 0 || note.step >= bars * stepsPerBar)
                    continue;

                const auto pitch = std::clamp (note.pitch, 0, 127);
                const auto on = onsetTick (note);
                auto off = std::min (on + (isHatLane (track.type) ? hatNoteTicks : std::max (note.length, 1) * ticksPerStep), patternEnd);
                // upper_bound skips equal onsets, so notes struck together do not cut each other.
                // A hat at 0 with the next at 100 ends at 99, not 120.
                const auto next = std::upper_bound (onsets.begin(), onsets.end(), on);

                if (next != onsets.end())
                    off = std::min (off, *next - 1);

                // Onsets at 0 and 1 would give an end of 0; this lifts it to 1.
                off = std::max (off, on + 1);

                // The minimum is 1 because MIDI reads a note-on of velocity 0 as a note-off.
                const auto velocity = static_cast<juce::uint8> (std::clamp (note.velocity, 1, 127));
                sequence.addEvent (juce::MidiMessage::noteOn (1, pitch, velocity).withTimeStamp (on));
                sequence.addEvent (juce::MidiMessage::noteOff (1, pitch, (juce::uint8) 0).withTimeStamp (off));
            }
        }

        sequence.sort();
        sequence.updateMatchedPairs();
        return sequence;
    }
} // namespace dsg::standin
