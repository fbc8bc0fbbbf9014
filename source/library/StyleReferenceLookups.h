#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace dsg
{
    // The C library's integer reading of a text, made safe: leading white space, an optional sign,
    // then digits up to the first other character; 0 when there are none. Values beyond the int
    // range saturate at its ends instead of overflowing.
    int parseLeadingInt (const juce::String& text) noexcept;

    // How many best-ranked Style Lab references a generation uses, from the environment variable
    // Vork_STYLELAB_TOP_N (read anew on every call); 0 means all of them.
    int styleLabTopN();

    // "Rap" 1, "Trap" 2, "Drill" 3, anything else 0, ignoring case.
    int genreIndexFromName (const juce::String& genreName);

    // The lane type 0..10 whose kind name ("HiHat", "Clap/GhostSnare", ...) equals the trimmed name,
    // case-sensitive; nothing for an empty or unknown name.
    std::optional<int> laneTypeFromName (const juce::String& name);

    // Status text of a reference input (kind 0 hat, any other kick); empty when nothing went wrong.
    juce::String referenceInputMessage (int inputKind, int selectedCount, int unreadableCount, int withoutNotesCount);
} // namespace dsg
