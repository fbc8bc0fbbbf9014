/*
 * Turns plain values and the edit model's selection into the strings the 808 roll displays. The
 * name functions pick from fixed tables after bringing their index into range, so an unexpected
 * number still gives a text. The pitch name builds on the key name, and the selection summary
 * builds on the pitch name. Nothing here changes the model.
 */
#include "ui/editors/Sub808RollTexts.h"

namespace dsg::sub808text
{
    juce::String keyName (int keyRoot)
    {
        static const juce::StringArray names { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
        // The second modulo handles negative keys, whose remainder is negative in C++: -1 gives
        // -1, then 11, so "B".
        return names[((keyRoot % 12) + 12) % 12];
    }

    juce::String scaleName (int scale)
    {
        static const juce::StringArray names { "Minor", "Major", "Harm Min", "Phryg" };
        return names[scale >= 0 && scale < names.size() ? scale : 0];
    }

    juce::String snapName (int snapMode)
    {
        static const juce::StringArray names { "Free", "1/16", "1/8", "1/4", "Triplet" };
        return names[snapMode >= 0 && snapMode < names.size() ? snapMode : Sub808EditModel::snapSixteenth];
    }

    juce::String pitchName (int pitch)
    {
        // Integer division rounds towards zero, so negative pitches are shifted by 11 first to
        // round down: 36 gives 3 - 1 = 2, and -1 gives -1 - 1 = -2, in step with the "B" that
        // keyName returns.
        const auto octave = (pitch >= 0 ? pitch / 12 : (pitch - 11) / 12) - 1;
        return keyName (pitch) + juce::String (octave);
    }

    juce::String selectionSummary (const Sub808EditModel& model)
    {
        const auto selected = model.validSelection();
        const auto count = static_cast<int> (selected.size());

        if (count == 0)
            return {};

        const auto& notes = model.getNotes();
        const auto onOff = [] (bool on)
        { return juce::String (on ? "On" : "Off"); };

        auto text = juce::String (count) + (count == 1 ? " note" : " notes");

        if (count == 1)
        {
            const auto& note = notes[static_cast<size_t> (selected.front())];
            return text + "  |  " + pitchName (note.pitch) + "  T:" + juce::String (Sub808EditModel::startTickOf (note))
                   + "  L:" + juce::String (note.length) + "  V:" + juce::String (note.velocity)
                   + "  SL:" + onOff (note.isSlide) + "  LG:" + onOff (note.isLegato) + "  GL:" + onOff (note.glideToNext);
        }

        const auto state = [&] (bool NoteEvent::*flag)
        {
            // The number of selected notes with the flag set decides the word: all of them is
            // "On", none is "Off", anything between is "Mixed".
            const auto on = std::count_if (selected.begin(), selected.end(), [&] (int index)
                                           { return notes[static_cast<size_t> (index)].*flag; });
            return on == count ? juce::String ("On") : (on == 0 ? juce::String ("Off") : juce::String ("Mixed"));
        };

        return text + "  |  SL:" + state (&NoteEvent::isSlide) + "  LG:" + state (&NoteEvent::isLegato) + "  GL:" + state (&NoteEvent::glideToNext);
    }

    juce::String velocityDisplay (bool ramp, int percent, int delta)
    {
        auto text = juce::String (ramp ? "Velocity Wave: " : "Velocity: ") + juce::String (percent) + "%";

        // A negative number brings its own minus sign, so only a positive change needs one added.
        if (delta != 0)
            text << " (" << (delta > 0 ? "+" : "") << juce::String (delta) << ")";

        return text;
    }
} // namespace dsg::sub808text
