#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace dsg
{
    // The stretch of the pattern that one block plays, and how it lies over the block's samples.
    //
    // While playback follows a playing host, positions are pattern ticks counted from the host's
    // position zero, so that the host's quarter notes and loop points meet the events' ticks exactly.
    // Otherwise positions are samples of the processor's own play position, as the events' times are.
    //
    // Which side of a border an event falls on: at a musical border (the pattern's start, a loop
    // point, the host position a block starts from) the event's position decides, exactly; at the
    // border between two blocks of one window its time in pattern samples decides, so that each block
    // plays the events whose times fall into it, whatever rounding the host's steps added up to.
    struct PatternWindow
    {
        double start = 0.0; // the first position the block plays; what lies before it was played
        double origin = 0.0; // the position at the block's first sample
        double end = 0.0; // the position at the block's end
        bool startsOnPosition = false; // the start is a musical border (a start, jump or wrap)
        bool running = false; // pattern MIDI goes out in this block
        bool followsHost = false; // anchored at the position of a playing host; positions are ticks
        bool restarted = false; // does not continue the previous block's window
        double passLength = 0.0; // the pattern's length in positions
        double samplesPerPosition = 1.0; // pattern samples per position

        // The time in pattern samples of an event at a position of a pass. While following the host
        // it keeps its fraction (the events' whole samples are rounded down): an event due right on a
        // block border plays in the block that begins there, not on the block before's last sample.
        double timeOf (double position) const noexcept { return position * samplesPerPosition; }

        // A loop range: a window that reaches its end goes on from its start, and one that begins
        // with the loop just gone back there wraps at once.
        bool loops = false;
        double loopStart = 0.0;
        double loopEnd = 0.0;
        bool wrapsAtStart = false;
    };

    // One pass of the pattern inside one stretch of a block between loop wraps: which of the pass's
    // events the stretch plays, and where they sound in the block. Positions and pattern samples
    // count from the pass's start.
    struct PatternPass
    {
        // Events with positions in [first, end) may play; `plays` decides.
        double first = 0.0;
        double end = 0.0;

        // Limits at musical borders (positions) and at block borders (pattern samples).
        double positionFirst = 0.0;
        double positionEnd = 0.0;
        double sampleFirst = 0.0;
        double sampleEnd = 0.0;

        double sampleOrigin = 0.0; // the pass's pattern sample at the block's first sample
        double blockSamplesPerPatternSample = 1.0;
        int firstSample = 0; // the stretch's samples of the block: [firstSample, endSample)
        int endSample = 0;

        // Whether the event at this position and pattern sample plays in this stretch.
        bool plays (double position, double patternSample) const noexcept
        {
            return position >= positionFirst && position < positionEnd && patternSample >= sampleFirst && patternSample < sampleEnd;
        }

        // The pass's own start (its note-offs of notes that ran past the pattern's end go there).
        bool atPassStart() const noexcept { return plays (0.0, 0.0); }

        // The block sample at which a pattern sample of the pass falls, kept inside the stretch: a
        // time within a sample of a wrap stays on its side of it.
        int offsetOf (double patternSample) const noexcept;
    };

    // Where the next block's window begins, and whether it begins with a wrap (the window ended right
    // on the loop end, or stood still before a wrap still to come).
    struct WindowWalk
    {
        double next = 0.0;
        bool wrapPending = false;
    };

    namespace patternWindowDetail
    {
        // A loop shorter than a few samples is followed through at most this many wraps per block.
        constexpr int maxWrapsPerBlock = 64;

        // Times within this share of a sample below a whole sample count as on it: positions hours
        // into a song carry rounding errors of a millionth of a sample and more.
        constexpr double roundingError = 1.0e-4;

        struct Border
        {
            double position = 0.0;
            bool musical = false;
        };

        // Calls pass for each pass of the pattern that the stretch [from, to) crosses; `origin` is the
        // position at the block's first sample. Nothing at or past `limit` plays, whatever sample it
        // falls on.
        template <typename PassFn>
        void forEachPass (const PatternWindow& window, Border from, Border to, double origin, double step, int firstSample, int endSample, PassFn& pass, double limit)
        {
            constexpr auto unlimited = std::numeric_limits<double>::infinity();
            const auto length = window.passLength;
            const auto samplesPerPosition = window.samplesPerPosition;

            if (! (to.position > from.position) || ! (length > 0.0) || ! (samplesPerPosition > 0.0))
                return;

            const auto firstPass = (std::int64_t) std::floor (from.position / length);
            const auto lastPass = (std::int64_t) std::ceil (to.position / length) - 1;

            for (auto k = firstPass; k <= lastPass; ++k)
            {
                const auto passStart = (double) k * length;
                const auto relativeFrom = from.position - passStart;
                const auto relativeTo = to.position - passStart;

                if (! (relativeTo > 0.0) || ! (relativeFrom < length))
                    continue;

                PatternPass p;
                p.positionFirst = relativeFrom > 0.0 && from.musical ? relativeFrom : 0.0;
                p.sampleFirst = relativeFrom > 0.0 && ! from.musical ? relativeFrom * samplesPerPosition - roundingError : -unlimited;
                p.positionEnd = std::min (relativeTo < length && to.musical ? relativeTo : length, limit - passStart);
                p.sampleEnd = relativeTo < length && ! to.musical ? relativeTo * samplesPerPosition - roundingError : unlimited;

                p.first = std::max (relativeFrom, 0.0) - roundingError;
                p.end = std::min (relativeTo, p.positionEnd);

                p.sampleOrigin = (origin - passStart) * samplesPerPosition;
                p.blockSamplesPerPatternSample = 1.0 / (step * samplesPerPosition);
                p.firstSample = firstSample;
                p.endSample = endSample;
                pass (p);
            }
        }
    } // namespace patternWindowDetail

    // Walks a block's window in block order: pass (const PatternPass&) for each pass of the pattern in
    // each stretch between loop wraps, and wrap (int block sample) at each wrap, where the first
    // sample at or after the loop end plays the loop start.
    template <typename PassFn, typename WrapFn>
    WindowWalk walkPatternWindow (const PatternWindow& window, int numSamples, PassFn&& pass, WrapFn&& wrap)
    {
        using namespace patternWindowDetail;

        const auto step = numSamples > 0 ? (window.end - window.origin) / numSamples : 0.0;

        // A window that does not move plays nothing; the wrap it begins with is still to come.
        if (! (step > 0.0))
            return { std::max (window.start, window.end), window.wrapsAtStart };

        if (window.wrapsAtStart)
            wrap (0);

        // A window that begins with the wrap begins on the loop start, a musical border.
        Border from { window.start, window.startsOnPosition || window.wrapsAtStart };
        auto origin = window.origin;
        auto to = window.end;
        auto firstSample = 0;

        for (int wraps = 0; window.loops && from.position < window.loopEnd && wraps < maxWrapsPerBlock; ++wraps)
        {
            const auto wrapAt = std::ceil ((window.loopEnd - origin) / step - roundingError);

            if (wrapAt > numSamples)
                break;

            const auto wrapSample = std::max (firstSample, (int) wrapAt);
            forEachPass (window, from, { window.loopEnd, true }, origin, step, firstSample, wrapSample, pass, window.loopEnd);

            // The loop end falls on the block's end: the next block begins with the wrap.
            if (wrapSample >= numSamples)
                return { window.loopStart, true };

            wrap (wrapSample);
            origin += window.loopStart - window.loopEnd;
            to += window.loopStart - window.loopEnd;
            from = { window.loopStart, true };
            firstSample = wrapSample;
        }

        // A block that ends short of the loop end plays nothing at or past it: that belongs after the
        // wrap, even where its sample falls inside this block.
        const auto limit = window.loops && from.position < window.loopEnd ? window.loopEnd : std::numeric_limits<double>::infinity();
        forEachPass (window, from, { to, false }, origin, step, firstSample, numSamples, pass, limit);
        return { std::max (from.position, to), false };
    }
} // namespace dsg
