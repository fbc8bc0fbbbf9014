/*
 * Turns the state of a lane row into the short texts shown for it, without keeping any state of
 * its own. LaneRowKind::of sorts the lane first, and the badge, description and tooltip then test
 * its flags in one shared order, ghost, hat effects, dependency, core, so they agree on a lane
 * that fits several. The row texts put the group name in front of the role text. The remaining
 * functions convert volume and pan to text, and typed pan back to a number.
 */
#include "ui/compact/LaneRowState.h"

#include <cmath>

namespace dsg
{
    namespace
    {
        juce::String joinNonEmpty (std::initializer_list<juce::String> parts)
        {
            juce::StringArray kept;

            for (const auto& part : parts)
                if (part.isNotEmpty())
                    kept.add (part);

            return kept.joinIntoString (" | ");
        }
    } // namespace

    LaneRowKind LaneRowKind::of (const LaneRowState& state)
    {
        LaneRowKind kind;
        // A lane without an instrument track gets -1, which matches none of the types tested
        // below.
        const auto type = state.runtimeTrackType.value_or (-1);
        kind.ghost = type == LaneType::ClapGhost || type == LaneType::GhostKick || state.isGhostTrack;
        kind.hatEffects = type == LaneType::HatFX;
        kind.derived = state.dependencyName.isNotEmpty();
        kind.helper = kind.ghost || kind.hatEffects || kind.derived || ! state.isCore;
        return kind;
    }

    juce::String laneRoleBadgeText (const LaneRowState& state)
    {
        const auto kind = LaneRowKind::of (state);

        if (kind.ghost)
            return "Ghost";
        if (kind.hatEffects)
            return "Hat FX";
        // A dependency outranks the core flag, so a core lane that derives from another still gets
        // the arrow badge. CharPointer_UTF8 is needed because juce::String expects plain ASCII
        // from a bare char pointer.
        if (kind.derived)
            return juce::String (juce::CharPointer_UTF8 ("\xe2\x86\xb3 ")) + state.dependencyName;
        if (state.isCore)
            return {};
        return "Helper";
    }

    juce::String laneRoleDescription (const LaneRowState& state)
    {
        const auto kind = LaneRowKind::of (state);
        const auto& dependency = state.dependencyName;

        if (kind.ghost)
            return dependency.isEmpty() ? "Ghost support lane" : "Ghost support for " + dependency;
        if (kind.hatEffects)
            return dependency.isEmpty() ? "Hat FX helper lane" : "Hat FX support for " + dependency;
        if (dependency.isEmpty())
            return state.isCore ? "Main lane" : "Helper lane";
        return "Derived from " + dependency;
    }

    juce::String laneRowDescription (const LaneRowState& state)
    {
        return joinNonEmpty ({ state.groupName, laneRoleDescription (state) });
    }

    juce::String laneRoleTooltip (const LaneRowState& state)
    {
        const auto kind = LaneRowKind::of (state);
        const auto& dependency = state.dependencyName;

        if (kind.ghost)
            return dependency.isEmpty() ? "Ghost helper lane" : "Ghost support lane for " + dependency;
        if (kind.hatEffects)
            return dependency.isEmpty() ? "Hat FX helper lane" : "Hat FX support layer for " + dependency;
        if (dependency.isEmpty())
            return state.isCore ? "Main rhythmic lane" : "Helper / dependent lane";
        return "Helper lane derived from " + dependency;
    }

    juce::String laneRowTooltip (const LaneRowState& state)
    {
        // A priority of 0 or less gives an empty part, which joinNonEmpty drops together with its
        // separator. A core lane in "Snare" with priority 50 reads "Snare | Main rhythmic lane |
        // Generation order 50".
        const auto order = state.generationPriority > 0 ? "Generation order " + juce::String (state.generationPriority) : juce::String();
        return joinNonEmpty ({ state.groupName, laneRoleTooltip (state), order });
    }

    juce::String volumeReadoutText (double volume)
    {
        return juce::String (volume, 2) + "x";
    }

    juce::String panReadoutText (double pan)
    {
        // Rounding comes before the sign test, so -0.4 shows "C" rather than "L0", and -24.6 shows
        // "L25".
        const auto n = static_cast<int> (std::lround (pan));

        if (n == 0)
            return "C";

        return n < 0 ? "L" + juce::String (-n) : "R" + juce::String (n);
    }

    double parsePanText (const juce::String& text)
    {
        const auto cleaned = text.trim().toUpperCase();

        if (cleaned.isEmpty() || cleaned == "C")
            return 0.0;

        // The letter is stripped for the number and read again for the sign: " l30 " becomes
        // "L30", then 30, then -30. The result is not limited to the knob's range here.
        const auto number = cleaned.retainCharacters ("0123456789.-").getDoubleValue();
        return cleaned.startsWith ("L") ? -number : number;
    }
} // namespace dsg
