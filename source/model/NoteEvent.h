#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <vector>

namespace dsg
{
    // Time base: 960 ticks per quarter note, 240 per sixteenth-note step, 16 steps per 4/4 bar.
    constexpr int ticksPerQuarterNote = 960;
    constexpr int ticksPerStep = 240;
    constexpr int stepsPerBar = 16;
    constexpr int ticksPerBar = ticksPerStep * stepsPerBar;

    // One drum or 808 note. A note starts at tick step * 240 + microOffset from the pattern start.
    struct NoteEvent
    {
        int pitch = 36;
        int step = 0;
        int length = 1; // in steps
        int velocity = 100;
        int microOffset = 0; // ticks from the step's grid position; positive is late
        bool isGhost = false;
        juce::String semanticRole; // free label a generator attaches (kept through storage and copies)
        bool isSlide = false;
        bool isLegato = false;
        bool glideToNext = false;

        bool operator== (const NoteEvent& other) const noexcept;
        bool operator!= (const NoteEvent& other) const noexcept { return ! (*this == other); }
    };

    // An 808 edit note: the fields of NoteEvent without the ghost flag.
    struct Sub808NoteEvent
    {
        int pitch = 36;
        int step = 0;
        int length = 1;
        int velocity = 100;
        int microOffset = 0;
        juce::String semanticRole;
        bool isSlide = false;
        bool isLegato = false;
        bool glideToNext = false;

        bool operator== (const Sub808NoteEvent& other) const noexcept;
        bool operator!= (const Sub808NoteEvent& other) const noexcept { return ! (*this == other); }
    };

    // Conversions keep order and every field; going to 808 notes drops isGhost, coming back sets it false.
    // Nothing is filtered, clamped or sorted.
    Sub808NoteEvent toSub808Note (const NoteEvent& note);
    NoteEvent toNoteEvent (const Sub808NoteEvent& note);
    std::vector<Sub808NoteEvent> toSub808Notes (const std::vector<NoteEvent>& notes);
    std::vector<NoteEvent> toNoteEvents (const std::vector<Sub808NoteEvent>& notes);

    // Keeps a note inside a pattern of `bars` bars (callers pass at least 1): pitch 0..127, velocity
    // 1..127, length 1..64, start tick clamped into the pattern and split again into the nearest step
    // and an offset of -119..120.
    void sanitiseNote (NoteEvent& note, int bars);

    // As sanitiseNote, then trims white space from both ends of the role.
    void sanitiseSub808Note (Sub808NoteEvent& note, int bars);

    // Note order of every sorted note list: by step, then by pitch; other fields take no part.
    template <typename Note>
    bool noteOrderLess (const Note& a, const Note& b) noexcept
    {
        if (a.step != b.step)
            return a.step < b.step;

        return a.pitch < b.pitch;
    }

    // Sorts by noteOrderLess. Notes equal in step and pitch keep their order, so every standard
    // library and every repeated repair gives the same list.
    template <typename Note>
    void sortNotes (std::vector<Note>& notes)
    {
        std::stable_sort (notes.begin(), notes.end(), noteOrderLess<Note>);
    }
} // namespace dsg
