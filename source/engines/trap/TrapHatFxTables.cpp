/*
 * Holds the fixed data behind the hi-hat effects: short velocity patterns and, for each substyle,
 * the weights, limits and preferences for choosing among them. A pattern's id is its position in
 * the list built by trapHatFxPatterns, and trapHatFxPatternPreference refers to patterns by those
 * bare numbers, so the order of the list is part of the data. The tier stored in a pattern comes
 * from trapHatFxKindTier, while the tier caps come from trapHatFxProfile. Apart from that list,
 * which is built once and then read, nothing here keeps state.
 */
#include "engines/trap/TrapHatFx.h"

#include <algorithm>

namespace dsg
{
    // Tier 0 and tier 2 are named explicitly and anything else, unknown numbers included, lands in
    // tier 1. A new kind therefore counts against the tier 1 cap until it gets its own case here.
    int trapHatFxKindTier (int kind) noexcept
    {
        switch (kind)
        {
            case trapFxPickup32:
            case trapFxFlam:
            case trapFxAccentDouble:
                return 0;
            case trapFxRoll64:
            case trapFxBurst64:
            case trapFxEndingFill:
                return 2;
            default:
                return 1;
        }
    }

    // Answers whether a kind may sit in a slot type, independently of the allowedSlots list that
    // each pattern carries. The lists hold raw kind numbers, so renumbering the kinds means
    // rewriting them. An unknown slot type allows nothing.
    bool trapHatFxSlotAllows (int slotType, int kind, int substyleId) noexcept
    {
        auto among = [kind] (std::initializer_list<int> kinds)
        { return std::find (kinds.begin(), kinds.end(), kind) != kinds.end(); };

        switch (slotType)
        {
            case trapSlotBarEnd:
                return among ({ 0, 1, 2, 3, 4, 8, 9, 10, 13 });
            case trapSlotMidBar:
                return among ({ 0, 3, 6, 8, 13 });
            case trapSlotBeforeSnare:
                return among ({ 0, 3, 4, 7, 8, 11 });
            case trapSlotAfterKick:
                // Substyle 3 gets one kind more here than its list gives, and likewise at the last
                // step of an ending bar; elsewhere the substyle makes no difference.
                return among ({ 0, 3, 6, 12, 13 }) || (kind == trapFxRoll64 && substyleId == 3);
            case trapSlotEndingBarLastStep:
                return among ({ 1, 2, 4, 8, 9, 10 }) || (kind == trapFxBurst64 && substyleId == 3);
            case trapSlotVariationBarEnd:
                return among ({ 0, 1, 6, 8, 10 });
            default:
                return false;
        }
    }

    // Each case overrides only what differs, so a cap that is not assigned keeps the default of
    // TrapHatFxProfile. Changing a default there shifts every substyle that leaves it alone: case
    // 0, for example, sets the tier 0 cap but takes the other two from the struct.
    TrapHatFxProfile trapHatFxProfile (int substyleId)
    {
        TrapHatFxProfile p;

        switch (substyleId)
        {
            case 0: // ATLClassic
                // The weights are positional: fourteen values, matching kind numbers that run up
                // to 13 in trapHatFxSlotAllows. Inserting a value in the middle would move all
                // later weights to another kind.
                p.kindWeights = { 24, 16, 7, 14, 9, 3, 10, 8, 11, 8, 10, 12, 10, 6 };
                p.maxTier0PerBar = 2;
                p.slotEnabled = { true, true, true, false, true, false };
                break;
            case 1: // DarkTrap
                p.kindWeights = { 18, 8, 2, 7, 3, 0, 6, 10, 5, 9, 16, 8, 6, 10 };
                p.maxTier2PerBarPair = 1;
                p.slotEnabled = { true, false, true, false, true, false };
                break;
            case 2: // CloudTrap
                p.kindWeights = { 16, 12, 3, 8, 4, 1, 16, 10, 12, 10, 9, 7, 6, 3 };
                p.maxTier0PerBar = 2;
                p.slotEnabled = { true, true, true, false, true, true };
                break;
            case 3: // RageTrap
                p.kindWeights = { 18, 16, 14, 10, 14, 11, 7, 5, 15, 6, 14, 12, 13, 8 };
                p.maxTier0PerBar = 2;
                p.maxTier1PerBar = 2;
                p.maxTier2PerBarPair = 3;
                p.slotEnabled = { true, true, true, true, true, true };
                break;
            case 4: // MemphisTrap
                p.kindWeights = { 17, 10, 6, 9, 7, 2, 11, 12, 7, 8, 13, 8, 11, 13 };
                p.maxTier0PerBar = 2;
                p.slotEnabled = { true, true, true, true, true, false };
                break;
            // Also catches ids outside 0 to 5, so the function returns a filled profile for any
            // input. It assigns no tier cap at all.
            default: // LuxuryTrap
                p.kindWeights = { 17, 11, 4, 8, 4, 1, 8, 5, 9, 8, 12, 10, 7, 4 };
                p.slotEnabled = { true, true, true, false, true, true };
                break;
        }

        return p;
    }

    // The lambda runs on the first call only, and the language makes that initialisation
    // thread-safe. Later calls return a reference to the same constant list, so callers can keep
    // pointers into it while the program runs.
    const std::vector<TrapHatFxPattern>& trapHatFxPatterns()
    {
        static const auto patterns = []
        {
            std::vector<TrapHatFxPattern> list;

            // Hits are written as offset and velocity pairs.
            auto add = [&list] (int kind, std::vector<int> slots, std::initializer_list<std::pair<int, int>> hits, bool replacesHat)
            {
                TrapHatFxPattern pattern;
                // The id is read before the push, so the first pattern gets 0 and the last of the
                // 32 gets 31. Append new patterns at the end: inserting one earlier renumbers all
                // that follow and makes the preference tables point at the wrong entries.
                pattern.id = (int) list.size();
                pattern.kind = kind;
                pattern.tier = trapHatFxKindTier (kind);
                pattern.allowedSlots = std::move (slots);

                // The flag is given once per pattern and copied into every hit, so a pattern
                // replaces the hat with all of its hits or with none.
                for (const auto& [offset, velocity] : hits)
                    pattern.hits.push_back ({ offset, velocity, replacesHat });

                list.push_back (std::move (pattern));
            };

            // Offsets count in ticks from the pattern's start, begin at 0 and rise. The gaps show
            // the speed: 120 here and in the 32 rolls, 60 in the 64 kinds, 80 in the triplet
            // kinds.
            add (trapFxPickup32, { 1, 0, 2 }, { { 0, 62 }, { 120, 74 }, { 240, 88 } }, false);
            add (trapFxPickup32, { 1, 0, 2 }, { { 0, 66 }, { 120, 82 }, { 240, 90 }, { 360, 74 } }, false);
            add (trapFxPickup32, { 1, 0, 2 }, { { 0, 90 }, { 120, 78 }, { 240, 64 } }, false);
            add (trapFxRoll32, { 0, 4, 5 }, { { 0, 58 }, { 120, 66 }, { 240, 74 }, { 360, 84 }, { 480, 94 } }, false);
            add (trapFxRoll32, { 0, 4, 5 }, { { 0, 60 }, { 120, 72 }, { 240, 84 }, { 360, 90 }, { 480, 80 }, { 600, 68 } }, false);
            add (trapFxRoll32, { 0, 4, 5 }, { { 0, 92 }, { 120, 84 }, { 240, 74 }, { 360, 64 }, { 480, 52 } }, false);
            // The replacing flag is true for exactly the three kinds that trapHatFxKindTier puts
            // in tier 2; keep the two in step when adding such a kind.
            add (trapFxRoll64, { 4, 0 }, { { 0, 58 }, { 60, 66 }, { 120, 76 }, { 180, 88 }, { 240, 98 } }, true);
            add (trapFxRoll64, { 4, 0, 3 }, { { 0, 92 }, { 60, 58 }, { 120, 92 }, { 180, 60 }, { 240, 90 }, { 300, 56 } }, true);
            add (trapFxRoll64, { 4, 0 }, { { 0, 96 }, { 60, 84 }, { 120, 72 }, { 180, 60 }, { 240, 48 } }, true);
            add (trapFxFlam, { 1, 2, 3, 0 }, { { 0, 88 }, { 60, 62 } }, false);
            add (trapFxFlam, { 1, 2, 3, 0 }, { { 0, 68 }, { 60, 90 } }, false);
            add (trapFxTriple64, { 2, 4, 0 }, { { 0, 64 }, { 60, 78 }, { 120, 94 } }, false);
            add (trapFxTriple64, { 2, 4, 0 }, { { 0, 90 }, { 60, 60 }, { 120, 86 } }, false);
            add (trapFxBurst64, { 4, 0 }, { { 0, 58 }, { 60, 70 }, { 120, 84 }, { 180, 98 } }, true);
            add (trapFxBurst64, { 4, 0 }, { { 0, 92 }, { 60, 60 }, { 120, 88 }, { 180, 62 } }, true);
            add (trapFxTripletRoll, { 1, 5, 0 }, { { 0, 62 }, { 80, 76 }, { 160, 90 } }, false);
            add (trapFxTripletRoll, { 1, 5, 0 }, { { 0, 60 }, { 80, 80 }, { 160, 88 }, { 240, 70 } }, false);
            add (trapFxTripletAccent, { 2, 4 }, { { 0, 92 }, { 80, 78 }, { 160, 62 } }, false);
            add (trapFxTripletAccent, { 2, 4 }, { { 0, 90 }, { 80, 58 }, { 160, 84 }, { 240, 56 } }, false);
            // The gaps shrink within the pattern, here from 120 to 60 after the third hit, while
            // the velocity climbs.
            add (trapFxSpeedUp, { 0, 5, 2, 4 }, { { 0, 56 }, { 120, 64 }, { 240, 72 }, { 300, 84 }, { 360, 96 } }, false);
            add (trapFxSpeedUp, { 0, 5, 2, 4 }, { { 0, 60 }, { 120, 70 }, { 180, 82 }, { 240, 96 } }, false);
            add (trapFxFade, { 0, 4 }, { { 0, 96 }, { 60, 82 }, { 120, 68 }, { 240, 54 } }, false);
            add (trapFxFade, { 0, 4 }, { { 0, 90 }, { 120, 74 }, { 240, 60 }, { 360, 44 } }, false);
            add (trapFxEndingFill, { 4 }, { { 0, 58 }, { 120, 68 }, { 240, 78 }, { 300, 86 }, { 360, 94 }, { 420, 104 } }, true);
            add (trapFxEndingFill, { 4 }, { { 0, 64 }, { 60, 82 }, { 120, 98 }, { 240, 84 }, { 300, 70 } }, true);
            add (trapFxEndingFill, { 4 }, { { 0, 94 }, { 60, 58 }, { 120, 90 }, { 180, 60 }, { 240, 98 } }, true);
            add (trapFxSnareLeadIn, { 2 }, { { 0, 60 }, { 120, 78 }, { 240, 96 } }, false);
            add (trapFxSnareLeadIn, { 2 }, { { 0, 86 }, { 60, 58 }, { 120, 92 } }, false);
            add (trapFxKickAnswer, { 3 }, { { 0, 62 }, { 60, 78 }, { 180, 92 } }, false);
            add (trapFxKickAnswer, { 3 }, { { 0, 68 }, { 120, 90 }, { 180, 72 } }, false);
            add (trapFxAccentDouble, { 3, 1, 0, 4 }, { { 0, 94 }, { 60, 62 } }, false);
            add (trapFxAccentDouble, { 3, 1, 0, 4 }, { { 0, 88 }, { 120, 58 } }, false);
            return list;
        }();

        return patterns;
    }

    // Returns a multiplier around a neutral 1: above it favours a pattern, below it makes the
    // pattern rarer without forbidding it. Unknown substyles are neutral, unlike in
    // trapHatFxProfile, where they share the last profile.
    float trapHatFxPatternPreference (int substyleId, int patternId) noexcept
    {
        // The id lists are views of temporary arrays that last only until the return expression
        // ends, so a Taste must not be stored.
        struct Taste
        {
            float factor;
            std::initializer_list<int> ids;
        };

        // The first group containing the id wins, so an id listed twice would take the earlier
        // factor. An id in no group gets 1.
        auto lookup = [patternId] (std::initializer_list<Taste> tastes)
        {
            for (const auto& taste : tastes)
                if (std::find (taste.ids.begin(), taste.ids.end(), patternId) != taste.ids.end())
                    return taste.factor;

            return 1.0f;
        };

        switch (substyleId)
        {
            case 0:
                // Pattern 9, the first flam, gets 1.65 here, pattern 14 gets 0.2, and pattern 2 is
                // unlisted and stays at 1.
                return lookup ({ { 1.65f, { 0, 1, 3, 9, 11, 19, 23, 26 } }, { 0.75f, { 6, 15 } }, { 0.2f, { 14 } } });
            case 1:
                return lookup ({ { 1.7f, { 2, 17, 21, 24, 30 } }, { 1.2f, { 25 } }, { 0.6f, { 8, 10 } }, { 0.1f, { 13, 14 } } });
            case 2:
                return lookup ({ { 1.7f, { 1, 4, 15, 16, 20, 22 } }, { 0.72f, { 10, 24 } }, { 0.2f, { 7, 30 } } });
            case 3:
                return lookup ({ { 1.75f, { 3, 5, 6, 7, 12, 13, 19, 25, 27, 28 } }, { 0.6f, { 15, 21 } } });
            case 4:
                return lookup ({ { 1.7f, { 2, 11, 18, 24, 29, 30, 31 } }, { 0.72f, { 8, 15 } } });
            case 5:
                return lookup ({ { 1.72f, { 1, 4, 20, 22, 24, 26 } }, { 0.68f, { 6, 10 } }, { 0.18f, { 13, 14, 30 } } });
            default:
                return 1.0f;
        }
    }
} // namespace dsg
