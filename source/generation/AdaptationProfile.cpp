/*
 * Turns a genre and substyle into groove-shaping strengths, and rates notes by how much they
 * matter and how freely they may move. makeAdaptationProfile works in layers, later ones
 * overwriting earlier ones: defaults, genre globals, genre lane values, then Rap substyle values.
 * For the ratings, lane and role texts are searched for keywords and boiled down to
 * LaneAdaptationTraits and NoteRoleTraits. Susceptibility comes from these traits and has to be
 * known before importance, which also uses the authored record, the position in the bar and the
 * profile. The overloads at the end build the traits for a single note and apply the same rules.
 */
#include "generation/AdaptationProfile.h"

#include "generation/SubstyleCatalogue.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string_view>

namespace dsg
{
    namespace
    {
        // Changes A to Z only and ignores the locale, so the bytes of multi-byte UTF-8 characters
        // pass through untouched.
        char lowerAscii (char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char> (c - 'A' + 'a') : c; }

        // Whether the lower-cased text holds the (lower-case ASCII) word. Works on the UTF-8 bytes in
        // place: the block processing calls this for every note, so it neither copies nor decodes.
        bool containsLowerCaseWord (std::string_view text, std::string_view word) noexcept
        {
            if (word.size() > text.size())
                return false;

            // The bound is written as a sum because the sizes are unsigned. With 7 bytes of text
            // and a 5-byte word, the starts tried are 0, 1 and 2.
            for (size_t start = 0; start + word.size() <= text.size(); ++start)
            {
                size_t i = 0;

                // Only the text is folded to lower case, so a word holding a capital could never
                // match.
                while (i < word.size() && lowerAscii (text[start + i]) == word[i])
                    ++i;

                if (i == word.size())
                    return true;
            }

            return false;
        }

        bool isHardGenre (int genre) { return genre == genreTrap || genre == genreDrill; }

        bool isCoreLaneType (int type) { return type == LaneType::Snare || type == LaneType::Kick || type == LaneType::Sub808; }

        // In C++ the remainder takes the sign of the step, so a step before the pattern start
        // would give a negative position. Adding a bar and reducing again maps step -1 to
        // stepsPerBar - 1.
        int positionInBar (int step) { return ((step % stepsPerBar) + stepsPerBar) % stepsPerBar; }

        // Default lane factors in lane-type order: swing, microStretch, gridPush, humanize, velocityJitter,
        // velocity, thin, swingGuard, timingGuard, pushBoost, humanizeBoost, swingDepth.
        const std::array<AdaptationLaneFactors, laneTypeCount> defaultLaneFactors { {
            { 1.2f, 1.15f, 1.0f, 1.0f, 0.85f, 0.7f, 1.0f, 0.45f, 0.42f, 1.14f, 1.08f, 1.0f }, // HiHat
            { 0.75f, 0.95f, 0.75f, 0.75f, 0.8f, 0.85f, 0.8f, 0.65f, 0.55f, 1.02f, 1.0f, 0.82f }, // OpenHat
            { 0.14f, 0.7f, 0.4f, 0.4f, 0.6f, 0.95f, 0.85f, 1.0f, 0.96f, 0.82f, 0.82f, 0.24f }, // Snare
            { 0.36f, 0.9f, 0.75f, 0.9f, 0.7f, 0.7f, 1.05f, 0.74f, 0.64f, 1.08f, 1.08f, 0.72f }, // ClapGhost
            { 0.1f, 0.7f, 0.5f, 0.45f, 0.55f, 1.0f, 0.9f, 1.0f, 0.98f, 0.78f, 0.74f, 0.12f }, // Kick
            { 0.22f, 1.0f, 0.9f, 0.95f, 0.8f, 0.75f, 1.1f, 0.8f, 0.72f, 1.04f, 1.1f, 0.46f }, // GhostKick
            { 1.1f, 1.05f, 0.9f, 0.9f, 0.8f, 0.8f, 0.75f, 0.42f, 0.46f, 1.1f, 1.04f, 1.04f }, // Ride
            { 0.08f, 0.7f, 0.65f, 0.55f, 0.65f, 0.75f, 0.6f, 0.86f, 0.74f, 0.86f, 0.82f, 0.18f }, // Cymbal
            { 0.92f, 1.0f, 1.0f, 0.95f, 0.9f, 0.8f, 1.0f, 0.4f, 0.44f, 1.12f, 1.08f, 0.96f }, // Perc
            { 0.82f, 1.05f, 0.95f, 0.95f, 0.85f, 0.75f, 0.95f, 0.54f, 0.52f, 1.08f, 1.06f, 0.9f }, // HatFX
            { 0.05f, 0.6f, 0.45f, 0.45f, 0.45f, 0.9f, 0.85f, 1.0f, 0.94f, 0.78f, 0.76f, 0.1f }, // Sub808
        } };

        struct GenreGlobals
        {
            // The rows of genreGlobals are filled by position and all fields are floats, so a
            // change of order here compiles but silently swaps values. Keep both in step.
            float microStretch, swingTicks, gridPushTicks, humanizeTicks, velocityJitter, velocityRange, swingGuard, timingGuard, jitterBias, velocityGain;
        };

        // Globals of genres 0..3.
        const std::array<GenreGlobals, 4> genreGlobals { {
            { 0.88f, 7.0f, 13.0f, 15.0f, 7.0f, 18.0f, 0.78f, 0.62f, 0.05f, 1.24f },
            { 0.66f, 3.8f, 11.0f, 12.0f, 6.5f, 15.0f, 0.86f, 0.72f, 0.04f, 1.08f },
            { 0.48f, 1.2f, 8.0f, 8.0f, 5.0f, 11.0f, 0.98f, 0.9f, 0.02f, 0.92f },
            { 0.56f, 0.9f, 7.0f, 7.5f, 5.0f, 10.0f, 1.0f, 0.92f, 0.16f, 0.92f },
        } };

        void applyGenreGlobals (AdaptationProfile& profile, const GenreGlobals& g)
        {
            profile.microStretch = g.microStretch;
            profile.swingTicks = g.swingTicks;
            profile.gridPushTicks = g.gridPushTicks;
            profile.humanizeTicks = g.humanizeTicks;
            profile.velocityJitter = g.velocityJitter;
            profile.velocityRange = g.velocityRange;
            profile.swingGuard = g.swingGuard;
            profile.timingGuard = g.timingGuard;
            profile.jitterBias = g.jitterBias;
            profile.velocityGain = g.velocityGain;
        }

        // Relies on the Rap values being in place and replaces only some of them. EastCoast raises
        // swingTicks from 3.8 to 4.4 and hi-hat swing from 0.72 to 0.86, while the street and
        // hardcore group lowers them to 3.0 and 0.54. A substyle not named here keeps the plain
        // Rap values. The names are compared exactly, including case, so renaming a substyle in
        // the catalogue drops its tuning without an error.
        void applyRapSubstyle (AdaptationProfile& profile)
        {
            auto& lanes = profile.lanes;
            const auto& name = profile.substyleName;

            if (name == "EastCoast")
            {
                profile.swingTicks = 4.4f;
                lanes[LaneType::HiHat].swing = 0.86f;
            }
            else if (name == "RnBRap")
            {
                profile.microStretch = 0.72f;
                profile.swingTicks = 4.8f;
                lanes[LaneType::HiHat].swing = 0.94f;
                lanes[LaneType::OpenHat].swing = 0.52f;
            }
            else if (name == "GermanStreetRap" || name == "RussianRap" || name == "HardcoreRap")
            {
                profile.swingTicks = 3.0f;
                lanes[LaneType::HiHat].swing = 0.54f;
            }
        }

        // Patches single factors on top of the default table, so profile.lanes must already be
        // filled. Whatever a genre does not list keeps its default: under Dustgroove the Cymbal
        // swing stays 0.08.
        void applyGenreLaneOverrides (AdaptationProfile& profile)
        {
            auto& l = profile.lanes;

            switch (profile.genre)
            {
                case genreDustgroove:
                    l[LaneType::HiHat].swing = 1.42f;
                    l[LaneType::OpenHat].swing = 0.62f;
                    l[LaneType::Snare].swing = 0.1f;
                    l[LaneType::Kick].swing = 0.12f;
                    l[LaneType::Ride].swing = 1.48f;
                    l[LaneType::Perc].swing = 1.24f;
                    l[LaneType::HatFX].swing = 1.08f;
                    break;

                case genreRap:
                    l[LaneType::HiHat].swing = 0.72f;
                    l[LaneType::OpenHat].swing = 0.4f;
                    l[LaneType::Snare].swing = 0.08f;
                    l[LaneType::Kick].swing = 0.08f;
                    l[LaneType::Perc].swing = 0.44f;
                    // Has to follow the assignments above, since it overwrites some of them. For
                    // RnBRap the open hat swing goes from 0.4 to 0.52.
                    applyRapSubstyle (profile);
                    break;

                case genreTrap:
                    l[LaneType::HiHat].swing = 0.24f;
                    l[LaneType::OpenHat].swing = 0.1f;
                    l[LaneType::Snare].swing = 0.02f;
                    l[LaneType::Kick].swing = 0.02f;
                    l[LaneType::Perc].swing = 0.16f;
                    l[LaneType::HatFX].swing = 0.2f;
                    l[LaneType::Sub808].swing = 0.01f;
                    l[LaneType::HiHat].microStretch = 1.12f;
                    l[LaneType::HiHat].pushBoost = 1.08f;
                    l[LaneType::HatFX].microStretch = 1.08f;
                    break;

                case genreDrill:
                    l[LaneType::HiHat].swing = 0.22f;
                    l[LaneType::Snare].swing = 0.0f;
                    l[LaneType::ClapGhost].swing = 0.16f;
                    l[LaneType::Kick].swing = 0.0f;
                    l[LaneType::Perc].swing = 0.12f;
                    l[LaneType::HatFX].swing = 0.18f;
                    l[LaneType::Sub808].swing = 0.0f;
                    l[LaneType::HiHat].microStretch = 1.18f;
                    l[LaneType::HiHat].swingGuard = 0.85f;
                    l[LaneType::HiHat].pushBoost = 1.16f;
                    l[LaneType::HiHat].humanizeBoost = 1.12f;
                    l[LaneType::ClapGhost].microStretch = 1.05f;
                    l[LaneType::ClapGhost].pushBoost = 1.1f;
                    l[LaneType::HatFX].microStretch = 1.12f;
                    l[LaneType::HatFX].pushBoost = 1.12f;
                    break;

                default:
                    break;
            }
        }

        // The view points into the string's own buffer, so it holds only while that string is
        // alive and unchanged. Do not pass a temporary whose view is used in a later statement.
        std::string_view utf8Of (const juce::String& text) noexcept
        {
            const auto* bytes = text.toRawUTF8();
            return { bytes, std::strlen (bytes) };
        }

        // Matches substrings, not whole words: "hat" is also found in "open_hat_layer". The order
        // of the words does not affect the result, and an empty text matches none of the word
        // lists used here.
        bool containsAny (std::string_view text, std::initializer_list<std::string_view> words) noexcept
        {
            for (auto word : words)
                if (containsLowerCaseWord (text, word))
                    return true;

            return false;
        }

        bool isFoundationRole (std::string_view laneRole) noexcept
        {
            return containsAny (laneRole, { "foundation", "backbeat", "core_pulse", "trap_kick", "trap_sub", "drill_kick", "drill_sub" });
        }

        float laneAnchorWeightOf (int type, std::string_view laneRole, int genre)
        {
            // The role outranks the lane type, so even a hi-hat lane gets the full weight once its
            // role holds one of the foundation words.
            if (isFoundationRole (laneRole))
                return 1.0f;

            switch (type)
            {
                case LaneType::HiHat:
                    return genre == genreDustgroove ? 0.22f : 0.12f;
                case LaneType::GhostKick:
                    return 0.22f;
                case LaneType::Snare:
                case LaneType::Kick:
                case LaneType::Sub808:
                    return isHardGenre (genre) ? 1.0f : 0.88f;
                case LaneType::ClapGhost:
                    // A clap lane described as a layer or ghost anchors less (0.32) than one with
                    // another role (0.46).
                    return containsAny (laneRole, { "layer", "ghost" }) ? 0.32f : 0.46f;
                case LaneType::OpenHat:
                case LaneType::Ride:
                case LaneType::Cymbal:
                case LaneType::Perc:
                case LaneType::HatFX:
                    return 0.1f;
                default:
                    return 0.15f;
            }
        }

        // The value a note falls back on when neither an authored record nor its own role rates
        // it. The role groups are tested from strongest to weakest and the first hit wins, so
        // "foundation_support" gives 0.9 and not 0.58. The lane type and genre count only when no
        // group matches.
        float laneDefaultImportanceOf (int type, std::string_view laneRole, int genre)
        {
            if (isFoundationRole (laneRole))
                return 0.9f;
            if (containsAny (laneRole, { "support", "carrier", "layer" }))
                return 0.58f;
            if (containsAny (laneRole, { "texture", "accent", "punctuation" }))
                return 0.34f;

            switch (type)
            {
                case LaneType::HiHat:
                case LaneType::Ride:
                    return genre == genreDustgroove ? 0.56f : 0.48f;
                case LaneType::OpenHat:
                    return 0.52f;
                case LaneType::Snare:
                case LaneType::Kick:
                case LaneType::Sub808:
                    return isHardGenre (genre) ? 0.86f : 0.78f;
                case LaneType::Cymbal:
                    return 0.32f;
                case LaneType::ClapGhost:
                case LaneType::GhostKick:
                case LaneType::Perc:
                case LaneType::HatFX:
                    return 0.38f;
                default:
                    return 0.4f;
            }
        }

        // Earlier groups win when a role holds several keywords: "main_fill" gives 0.85, not 0.18.
        // An empty or unknown role ends at the middling 0.35.
        float roleWeightOf (std::string_view role)
        {
            if (containsAny (role, { "reference_copy", "backbone" }))
                return 1.0f;
            if (containsAny (role, { "anchor", "main" }))
                return 0.85f;
            if (containsAny (role, { "accent", "downbeat" }))
                return 0.65f;
            if (containsAny (role, { "ghost", "fill", "support" }))
                return 0.18f;

            return 0.35f;
        }

        // Trimming cannot change a substring test of words without blanks, so only an all-blank role
        // needs the emptiness rule (the caller checks it).
        float roleImportanceOf (std::string_view role)
        {
            // The order of the tests decides mixed roles, so moving a group changes results.
            // "anchor_fill" gives 1.0, "ghost_hold" gives 0.68 because "hold" is tested before
            // "ghost", and "ghost_fill" gives 0.34 because "ghost" is tested before "fill".
            if (containsAny (role, { "reference_copy", "backbone", "anchor" }))
                return 1.0f;
            if (containsAny (role, { "foundation", "core", "main" }))
                return 0.9f;
            if (containsAny (role, { "hold", "support", "open", "layer", "accent", "downbeat" }))
                return 0.68f;
            if (containsAny (role, { "pickup", "move", "release" }))
                return 0.48f;
            if (containsAny (role, { "ghost" }))
                return 0.34f;
            if (containsAny (role, { "transition", "fill", "triplet", "burst", "texture", "fx" }))
                return 0.18f;

            // A negative value cannot be mistaken for a rating, as real ones start at 0.
            // importanceFromMatch tests the sign to see whether the role has a say.
            return -1.0f;
        }

        // Base susceptibility of a lane type before the role rules.
        float laneTypeSusceptibility (int type)
        {
            switch (type)
            {
                case LaneType::HiHat:
                case LaneType::Ride:
                    return 1.0f;
                case LaneType::OpenHat:
                    return 0.68f;
                case LaneType::ClapGhost:
                    return 0.52f;
                case LaneType::GhostKick:
                    return 0.36f;
                case LaneType::Cymbal:
                    return 0.2f;
                case LaneType::Perc:
                case LaneType::HatFX:
                    return 0.92f;
                // Snare, kick, 808 and custom lane types start at 0, so their notes become movable
                // only through a role word or the ghost flag in humanizeSusceptibility.
                default:
                    return 0.0f;
            }
        }

        // The first authored record with the note's step, offset, pitch, length and ghost flag.
        AuthoredNoteMatch findAuthoredMatch (const std::vector<NoteAuthoring>* authored, int step, int microOffset, int pitch, int length, bool isGhost)
        {
            AuthoredNoteMatch match;

            // A lane without authored notes is normal. The result then has found unset, and its
            // default weight of 0.5 must not be read as a rating.
            if (authored == nullptr)
                return match;

            for (const auto& record : *authored)
            {
                // All five values must agree. Velocity is not compared, so changing a note's
                // loudness keeps its record, while shifting it by a single step or offset tick
                // loses it.
                if (record.step == step && record.microOffset == microOffset && record.pitch == pitch && record.length == length && record.isGhost == isGhost)
                {
                    match.found = true;
                    match.anchorLocked = record.anchorLocked;
                    // Turns a percentage into 0..1: 85 becomes 0.85 and 130 becomes 1. The cast
                    // comes before the division to keep the fraction, and the lower clamp keeps a
                    // found weight from looking like the -1 that importanceFromMatch uses for "no
                    // record".
                    match.weight = juce::jlimit (0.0f, 1.0f, static_cast<float> (record.importanceWeight) / 100.0f);
                    // With duplicate records the earliest one in the list decides.
                    break;
                }
            }

            return match;
        }

        constexpr int longSub808Steps = 4; // 808 notes this long never rank below the floor
        constexpr float longSub808Floor = 0.64f;

        // Picks a base rating, lifts it by the position in the bar, applies the genre's rules and
        // then clamps. Example: an unauthored Trap hi-hat on step 0 with no lane or note role has
        // base 0.48. The grid term is (0.12 * 0.18 + 0.72) * 0.1, about 0.07, so 0.48 stays. Its
        // susceptibility of 1 exceeds 0.55, which takes off 0.08 and leaves 0.40.
        float importanceFromMatch (const AuthoredNoteMatch& match, const LaneAdaptationTraits& lane, int step, int length, const NoteRoleTraits& role, float s, const AdaptationProfile& profile)
        {
            // Returning here keeps a locked note at full importance, out of reach of the Trap and
            // Drill deductions below.
            if (match.anchorLocked)
                return 1.0f;

            const auto a = match.found ? match.weight : -1.0f;
            const auto r = role.importance;
            float base = 0.0f;

            // Without a record the note's role decides, then the lane default. With one, the
            // authored weight can be raised by the role but not lowered: role 1.0 and weight 0.5
            // give 0.94, while weight 0.97 stays 0.97. If the role has no rating, the authored
            // weight stands even when it is below the lane default.
            if (a < 0.0f)
                base = r >= 0.0f ? r : lane.defaultImportance;
            else
                base = r >= 0.0f ? std::max (r * 0.94f, a) : a;

            const auto grid = gridAnchorWeight (lane.type, step, profile.genre);
            // Away from the anchor positions grid is 0, so the base decides alone. On a Dustgroove
            // backbeat, a snare with anchor weight 0.88 gets (0.1584 + 0.72) * 0.9, about 0.79,
            // which just beats its default of 0.78.
            auto imp = std::max ((lane.anchorWeight * 0.18f + 0.72f) * grid, base);
            const auto type = lane.type;

            switch (profile.genre)
            {
                case genreDustgroove:
                    // The two bonuses exclude each other. Ghost and support roles get a flat 0.08,
                    // while other hat, clap and ride notes gain at most 0.04, in proportion to
                    // their susceptibility.
                    if (role.ghostOrSupport)
                        imp += 0.08f;
                    else if (type == LaneType::HiHat || type == LaneType::ClapGhost || type == LaneType::Ride)
                        imp += s * 0.04f;
                    break;

                case genreRap:
                    // This bonus and the support bonus below can add up, giving a supporting
                    // EastCoast hi-hat 0.06.
                    if (profile.substyleName == "EastCoast" && (type == LaneType::HiHat || type == LaneType::Ride))
                        imp += 0.04f;
                    if (role.support)
                        imp += 0.02f;
                    break;

                case genreTrap:
                    // The floor is applied before the deduction, so it does not shield a loose
                    // note. A plain Trap snare on the backbeat is held at 0.96 or more, but the
                    // same snare flagged as a ghost has a susceptibility of at least 0.78 and can
                    // drop to 0.88.
                    if (isCoreLaneType (type))
                        imp = std::max (grid * 0.96f, imp);
                    if (s > 0.55f || role.trapDeduction)
                        imp -= 0.08f;
                    break;

                case genreDrill:
                    if (isCoreLaneType (type))
                        imp = std::max (grid * 0.98f, imp);
                    // The threshold is lower than in Trap, so a plain ClapGhost note with
                    // susceptibility 0.52 is reduced here but not there.
                    if (s > 0.48f || role.drillDeduction)
                        imp -= 0.1f;
                    break;

                default:
                    break;
            }

            // Comes after the deductions so that they cannot undercut it. An unauthored Trap 808
            // with the role "fill", away from the downbeats, is rated 0.18 - 0.08 = 0.10. With a
            // length of 4 steps it is lifted to 0.64, with 3 steps it stays at 0.10.
            if (type == LaneType::Sub808 && length >= longSub808Steps)
                imp = std::max (imp, longSub808Floor);

            // Needed because the bonuses can push a strong note above 1 and the deductions can
            // push a weak one below 0.
            return juce::jlimit (0.0f, 1.0f, imp);
        }
    } // namespace

    const AdaptationLaneFactors& AdaptationProfile::laneFactors (int laneType) const noexcept
    {
        // Static because the function returns a reference, which has to outlive the call. All
        // profiles share this one object, whereas a reference into lanes lasts only as long as its
        // profile.
        static const AdaptationLaneFactors neutral;
        return isBuiltInLaneType (laneType) ? lanes[(size_t) laneType] : neutral;
    }

    AdaptationProfile makeAdaptationProfile (const GenerationSettings& settings)
    {
        AdaptationProfile profile;
        profile.genre = settings.genre;
        profile.substyleIndex = settings.activeSubstyleIndex();
        // Reads the genre and index just stored, so both have to be set first. The name is needed
        // later by applyRapSubstyle and by the EastCoast bonus.
        profile.substyleName = getSubstyle (profile.genre, profile.substyleIndex).name;
        profile.lanes = defaultLaneFactors;

        // Protects the index into the four-row table. A genre outside the range keeps the defaults
        // from the struct and the default lane factors.
        if (profile.genre >= genreDustgroove && profile.genre <= genreDrill)
        {
            applyGenreGlobals (profile, genreGlobals[(size_t) profile.genre]);
            applyGenreLaneOverrides (profile);
        }

        return profile;
    }

    //==============================================================================
    LaneAdaptationTraits laneAdaptationTraits (const AuthoringData& authoring, const LaneTrack& lane, int genre)
    {
        const auto laneRole = utf8Of (lane.laneRole);
        LaneAdaptationTraits traits;
        traits.type = lane.type;
        traits.genre = genre;
        traits.anchorWeight = laneAnchorWeightOf (lane.type, laneRole, genre);
        traits.defaultImportance = laneDefaultImportanceOf (lane.type, laneRole, genre);
        // Any of these words lifts the susceptibility of the whole lane to at least 0.66, so a
        // kick lane with the role "support" goes from 0 to 0.66.
        traits.roleRaisesSusceptibility = containsAny (laneRole, { "support", "texture", "carrier", "hat", "ride", "perc", "layer", "ghost", "accent", "punctuation", "open" });

        const auto found = authoring.noteMetadata.find (lane.laneId);
        // Points into the authoring data instead of copying the notes. The traits may be used only
        // while that data is alive and this lane's entry is neither removed nor replaced.
        traits.authored = found != authoring.noteMetadata.end() ? &found->second : nullptr;
        return traits;
    }

    // The word lists overlap, so one word can set several traits. "Ghost_Fill" gives weight 0.18
    // and importance 0.34, raises susceptibility, earns the Dustgroove bonus and triggers both the
    // Trap and the Drill deduction, but leaves support unset.
    NoteRoleTraits noteRoleTraits (const juce::String& role)
    {
        const auto text = utf8Of (role);
        NoteRoleTraits traits;
        traits.weight = roleWeightOf (text);
        traits.importance = role.containsNonWhitespaceChars() ? roleImportanceOf (text) : -1.0f;
        traits.raisesSusceptibility = containsAny (text, { "support", "ghost", "fill", "layer", "transition", "triplet", "burst", "pickup", "move", "release", "drag" });
        traits.ghostOrSupport = containsAny (text, { "ghost", "support" });
        traits.support = containsAny (text, { "support" });
        traits.trapDeduction = containsAny (text, { "transition", "texture", "fill" });
        traits.drillDeduction = containsAny (text, { "transition", "triplet", "burst", "ghost" });
        return traits;
    }

    // The rules set minimums and do not add up, so their order is irrelevant and none can lower
    // the lane type's value. A GhostKick note flagged as a ghost rises from 0.36 to 0.78, while a
    // hi-hat stays at 1.
    float humanizeSusceptibility (const LaneAdaptationTraits& lane, const NoteRoleTraits& role, bool isGhost)
    {
        auto s = laneTypeSusceptibility (lane.type);

        if (role.raisesSusceptibility)
            s = std::max (s, 0.72f);

        if (isGhost)
            s = std::max (s, 0.78f);

        if (lane.roleRaisesSusceptibility)
            s = std::max (s, 0.66f);

        return juce::jlimit (0.0f, 1.0f, s);
    }

    float gridAnchorWeight (int laneType, int step, int genre)
    {
        // Reducing the step to its place in the bar gives the same weight in each bar, for
        // negative steps too.
        const auto p = positionInBar (step);
        const bool backbeat = p == 4 || p == 12;
        const bool downbeat = p == 0 || p == 8;

        switch (laneType)
        {
            case LaneType::HiHat:
                // Covers both downbeats and backbeats (0, 4, 8 and 12), as hats mark the beat
                // evenly. The weights are small, so the position hardly ever decides a hat's
                // importance.
                if (p % 4 == 0)
                    return genre == genreDustgroove ? 0.18f : 0.1f;
                break;
            case LaneType::Snare:
                if (backbeat)
                    return isHardGenre (genre) ? 1.0f : 0.9f;
                // Drill rates a snare on step 8 almost as high as the backbeat, 0.82 against 1.0.
                // The other genres give it 0.54.
                if (p == 8)
                    return genre == genreDrill ? 0.82f : 0.54f;
                break;
            case LaneType::ClapGhost:
                if (backbeat)
                    return genre == genreDrill ? 0.3f : 0.22f;
                break;
            case LaneType::Kick:
                if (downbeat)
                    return isHardGenre (genre) ? 1.0f : 0.84f;
                if (backbeat)
                    return genre == genreDustgroove ? 0.48f : 0.28f;
                break;
            case LaneType::Sub808:
                if (downbeat)
                    return isHardGenre (genre) ? 0.94f : 0.74f;
                break;
            default:
                break;
        }

        // Reached by lane types without a rule and by positions a rule does not name. The position
        // then adds nothing to the importance.
        return 0.0f;
    }

    // Takes s ready-made, so a caller that also needs the susceptibility for moving the note
    // computes it once. It should come from the same lane and role traits.
    float laneNoteImportance (const LaneAdaptationTraits& lane, const NoteEvent& note, const NoteRoleTraits& role, float s, const AdaptationProfile& profile, AuthoredNoteMatch* match)
    {
        const auto found = findAuthoredMatch (lane.authored, note.step, note.microOffset, note.pitch, note.length, note.isGhost);

        // Written even when no record was found, so the caller's variable never keeps the result
        // of a previous note.
        if (match != nullptr)
            *match = found;

        return importanceFromMatch (found, lane, note.step, note.length, role, s, profile);
    }

    float sub808NoteImportance (const LaneAdaptationTraits& lane, const Sub808NoteEvent& note, const NoteRoleTraits& role, float s, const AdaptationProfile& profile, AuthoredNoteMatch* match)
    {
        // 808 notes are looked up as non-ghosts, so a record with the ghost flag set does not
        // match them.
        const auto found = findAuthoredMatch (lane.authored, note.step, note.microOffset, note.pitch, note.length, false);

        if (match != nullptr)
            *match = found;

        return importanceFromMatch (found, lane, note.step, note.length, role, s, profile);
    }

    //==============================================================================
    float roleWeight (const juce::String& role) { return roleWeightOf (utf8Of (role)); }

    // Goes through noteRoleTraits instead of calling roleImportanceOf directly, so the rule for
    // all-blank roles applies here too.
    float roleImportance (const juce::String& role) { return noteRoleTraits (role).importance; }

    float laneAnchorWeight (const LaneTrack& lane, int genre) { return laneAnchorWeightOf (lane.type, utf8Of (lane.laneRole), genre); }

    float laneDefaultImportance (const LaneTrack& lane, int genre) { return laneDefaultImportanceOf (lane.type, utf8Of (lane.laneRole), genre); }

    float gridAnchorWeight (const LaneTrack& lane, int step, const AdaptationProfile& profile) { return gridAnchorWeight (lane.type, step, profile.genre); }

    float humanizeSusceptibility (const LaneTrack& lane, const NoteEvent& note)
    {
        // Susceptibility reads only the lane type and the role flag from these traits. The empty
        // authoring data and genre 0 are fillers that do not affect the result.
        return humanizeSusceptibility (laneAdaptationTraits ({}, lane, 0), noteRoleTraits (note.semanticRole), note.isGhost);
    }

    float sub808HumanizeSusceptibility (const LaneTrack& lane, const Sub808NoteEvent& note)
    {
        return humanizeSusceptibility (laneAdaptationTraits ({}, lane, 0), noteRoleTraits (note.semanticRole), false);
    }

    // Searches the lane's texts again on each call, which suits single notes. For loops over a
    // lane, build the traits once and call the other overload.
    float laneNoteImportance (const AuthoringData& authoring, const LaneTrack& lane, const NoteEvent& note, const AdaptationProfile& profile, AuthoredNoteMatch* match)
    {
        const auto traits = laneAdaptationTraits (authoring, lane, profile.genre);
        const auto role = noteRoleTraits (note.semanticRole);
        return laneNoteImportance (traits, note, role, humanizeSusceptibility (traits, role, note.isGhost), profile, match);
    }

    float sub808NoteImportance (const AuthoringData& authoring, const LaneTrack& lane, const Sub808NoteEvent& note, const AdaptationProfile& profile, AuthoredNoteMatch* match)
    {
        const auto traits = laneAdaptationTraits (authoring, lane, profile.genre);
        // The role traits feed both the susceptibility and the importance, so they are built once
        // and shared.
        const auto role = noteRoleTraits (note.semanticRole);
        return sub808NoteImportance (traits, note, role, humanizeSusceptibility (traits, role, false), profile, match);
    }
} // namespace dsg
