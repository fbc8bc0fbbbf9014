/*
 * Converts notes between the drum and 808 forms, compares them and forces them into a pattern of a
 * given length. Both conversions go through one field copy and both sanitise functions through one
 * template, so the two note types follow the same rules. Nothing here keeps state between calls.
 * Sanitising works on a single note and can change its step, so putting a list back in order is
 * left to the caller.
 */
#include "model/NoteEvent.h"

#include <cstdint>

namespace dsg
{
    namespace
    {
        constexpr int maxPitch = 127;
        constexpr int maxVelocity = 127;
        constexpr int maxLengthSteps = 64;
        constexpr int hardMicroOffsetLimit = 960; // one quarter note either way
        constexpr int halfStepTicks = ticksPerStep / 2;

        // The clamps shared by drum and 808 notes. The start tick is worked out in 64 bits so that
        // corrupt step or offset values cannot overflow.
        template <typename Note>
        void sanitiseNoteFields (Note& note, int bars)
        {
            note.pitch = juce::jlimit (0, maxPitch, note.pitch);
            note.velocity = juce::jlimit (1, maxVelocity, note.velocity);
            note.length = juce::jlimit (1, maxLengthSteps, note.length);

            const auto patternTicks = static_cast<std::int64_t> (bars) * ticksPerBar;
            // With zero bars patternTicks - 1 would be -1, below the lower limit of the clamp that
            // follows, so the last tick is held at 0 or more.
            const auto lastTick = std::max<std::int64_t> (0, patternTicks - 1);
            const auto startTick = juce::jlimit<std::int64_t> (0,
                                                               lastTick,
                                                               static_cast<std::int64_t> (note.step) * ticksPerStep + note.microOffset);

            // The start tick is not negative here, so the division rounds down and the offset
            // begins as 0..239.
            auto step = static_cast<int> (startTick / ticksPerStep);
            auto offset = static_cast<int> (startTick - static_cast<std::int64_t> (step) * ticksPerStep);

            // Past the half step the note belongs to the next step and arrives early.
            if (offset > halfStepTicks)
            {
                // Step 3 with offset 200 starts at tick 920, which becomes step 4 with offset -40,
                // still tick 920. An offset of exactly 120 stays with its own step.
                ++step;
                offset -= ticksPerStep;
            }

            const auto lastStep = static_cast<int> (std::max<std::int64_t> (0, static_cast<std::int64_t> (bars) * stepsPerBar - 1));
            note.step = juce::jlimit (0, lastStep, step);
            note.microOffset = juce::jlimit (-hardMicroOffsetLimit, hardMicroOffsetLimit, offset);
        }

        template <typename From, typename To>
        void copyCommonFields (const From& from, To& to)
        {
            // Only fields that both note types have can stand here, so isGhost is absent. A new
            // shared field has to be added here and to both comparisons, or conversions lose it
            // without a compile error.
            to.pitch = from.pitch;
            to.step = from.step;
            to.length = from.length;
            to.velocity = from.velocity;
            to.microOffset = from.microOffset;
            to.semanticRole = from.semanticRole;
            to.isSlide = from.isSlide;
            to.isLegato = from.isLegato;
            to.glideToNext = from.glideToNext;
        }

        template <typename To, typename From, typename Convert>
        std::vector<To> convertEach (const std::vector<From>& notes, Convert convert)
        {
            std::vector<To> result;
            result.reserve (notes.size());

            for (const auto& note : notes)
                result.push_back (convert (note));

            return result;
        }
    } // namespace

    bool NoteEvent::operator== (const NoteEvent& other) const noexcept
    {
        // The ghost flag counts, so a ghost note differs from its own copy after a trip through
        // the 808 form.
        return pitch == other.pitch && step == other.step && length == other.length && velocity == other.velocity
               && microOffset == other.microOffset && isGhost == other.isGhost && semanticRole == other.semanticRole
               && isSlide == other.isSlide && isLegato == other.isLegato && glideToNext == other.glideToNext;
    }

    bool Sub808NoteEvent::operator== (const Sub808NoteEvent& other) const noexcept
    {
        return pitch == other.pitch && step == other.step && length == other.length && velocity == other.velocity
               && microOffset == other.microOffset && semanticRole == other.semanticRole
               && isSlide == other.isSlide && isLegato == other.isLegato && glideToNext == other.glideToNext;
    }

    Sub808NoteEvent toSub808Note (const NoteEvent& note)
    {
        Sub808NoteEvent result;
        copyCommonFields (note, result);
        return result;
    }

    NoteEvent toNoteEvent (const Sub808NoteEvent& note)
    {
        NoteEvent result;
        copyCommonFields (note, result);
        result.isGhost = false;
        return result;
    }

    std::vector<Sub808NoteEvent> toSub808Notes (const std::vector<NoteEvent>& notes)
    {
        return convertEach<Sub808NoteEvent> (notes, toSub808Note);
    }

    std::vector<NoteEvent> toNoteEvents (const std::vector<Sub808NoteEvent>& notes)
    {
        return convertEach<NoteEvent> (notes, toNoteEvent);
    }

    void sanitiseNote (NoteEvent& note, int bars)
    {
        sanitiseNoteFields (note, bars);
    }

    void sanitiseSub808Note (Sub808NoteEvent& note, int bars)
    {
        sanitiseNoteFields (note, bars);
        // Roles that differ only in outer white space compare equal afterwards; sanitiseNote
        // leaves the role of a drum note as it is.
        note.semanticRole = note.semanticRole.trim();
    }
} // namespace dsg
