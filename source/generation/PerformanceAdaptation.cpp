/*
 * Recomputes a lane's played notes from a stored baseline when swing, timing, velocity, humanize
 * or density change, without generating the pattern again. The differences between the current and
 * the stored settings drive two stages: a lower density first thins the notes, then each kept note
 * gets a new micro-offset and velocity. Drum notes are thinned one by one, 808 notes by rank over
 * the whole lane, because the kept ones take over the length of those dropped. Results start from
 * the baseline each time, so repeated changes don't add up. The scratch buffers have to be
 * prepared before the overload that takes them can run without growing them.
 */
#include "generation/PerformanceAdaptation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string_view>

namespace dsg
{
    namespace
    {
        // Salts of the note jitters, one per use.
        constexpr int thinningSalt = 131;
        constexpr int timingPushSalt = 17;
        constexpr int humanizeSalt = 43;
        constexpr int velocityJitterSalt = 71;

        constexpr float survivingImportance = 0.95f; // notes this important are never thinned
        constexpr float protectedSub808Grid = 0.92f; // 808 notes on grid anchors this strong are never thinned
        constexpr float importanceQuantum = 10000.0f; // 808 ranks treat importances within 0.0001 alike

        // std::lround rounds halves away from zero, so moves in either direction stay symmetric:
        // 2.5 gives 3 and -2.5 gives -3.
        int rnd (float x) { return static_cast<int> (std::lround (x)); }

        int positionInBar (int step) { return ((step % stepsPerBar) + stepsPerBar) % stepsPerBar; }

        // Control changes from the stored settings to the current ones.
        struct ControlDeltas
        {
            float swing = 0.0f;
            float timing = 0.0f;
            float velocity = 0.0f;
            float humanize = 0.0f;
            float thin = 0.0f; // only a lower density thins
        };

        // The thinning amount is taken the other way round, stored minus current: density going
        // from 0.8 to 0.5 gives 0.3, and a rise gives 0. Swing is the one difference left
        // unclamped, since it is in percent and not a 0 to 1 amount.
        ControlDeltas deltasBetween (const GenerationSettings& current, const GenerationSettings& base)
        {
            ControlDeltas d;
            d.swing = current.swingPercent - base.swingPercent;
            d.timing = juce::jlimit (-1.0f, 1.0f, current.timingAmount - base.timingAmount);
            d.velocity = juce::jlimit (-1.0f, 1.0f, current.velocityAmount - base.velocityAmount);
            d.humanize = juce::jlimit (-1.0f, 1.0f, current.humanizeAmount - base.humanizeAmount);
            d.thin = juce::jlimit (0.0f, 1.0f, base.densityAmount - current.densityAmount);
            return d;
        }

        // Share of the swing move by lane type and position in the bar.
        float swingShare (int laneType, int p, int genre)
        {
            switch (laneType)
            {
                case LaneType::HiHat:
                case LaneType::Ride:
                case LaneType::Perc:
                case LaneType::HatFX:
                    // Notes on the beat stay put, since swing is heard against them. The odd
                    // sixteenths take the full move and positions 2, 6, 10 and 14 take 0.62 of it.
                    if (p % 4 == 0)
                        return 0.0f;
                    return p % 2 != 0 ? 1.0f : 0.62f;
                case LaneType::OpenHat:
                    return p % 4 >= 2 ? 0.5f : 0.0f;
                case LaneType::ClapGhost:
                    return p % 4 != 0 ? 0.34f : 0.0f;
                case LaneType::GhostKick:
                    return genre == 0 && p % 4 != 0 ? 0.12f : 0.0f;
                default:
                    return 0.0f;
            }
        }

        // The largest distance from the grid, in either direction, that the summed micro-offset of
        // a note may reach.
        int microLimit (int laneType)
        {
            switch (laneType)
            {
                case LaneType::Snare:
                case LaneType::ClapGhost:
                case LaneType::Sub808:
                    return 96;
                case LaneType::Kick:
                case LaneType::GhostKick:
                    return 72;
                default:
                    return 120;
            }
        }

        // Velocity floor by lane type and the signed position q of the step in its bar.
        float velocityFloor (int laneType, int q)
        {
            switch (laneType)
            {
                case LaneType::HiHat:
                case LaneType::Ride:
                case LaneType::HatFX:
                    if (q % 4 == 0)
                        return 0.8f;
                    // Tested against 0 and not 1, because the signed remainder of a negative odd
                    // position is -1.
                    return q % 2 != 0 ? 0.35f : 0.55f;
                case LaneType::OpenHat:
                case LaneType::Cymbal:
                    return q == 0 || q == 8 || q == 12 ? 0.85f : 0.45f;
                case LaneType::Snare:
                case LaneType::ClapGhost:
                    return q == 4 || q == 8 || q == 12 ? 1.0f : 0.3f;
                case LaneType::Kick:
                    if (q == 0 || q == 8)
                        return 1.0f;
                    return q == 4 || q == 12 ? 0.65f : 0.35f;
                case LaneType::GhostKick:
                case LaneType::Perc:
                    return 0.35f;
                case LaneType::Sub808:
                    return q == 0 || q == 8 ? 0.85f : 0.4f;
                default:
                    return 0.5f;
            }
        }

        constexpr int ghostVelocityHeadroom = 4; // a ghost note never gets louder than this

        // The new micro-offset and velocity of one kept note; s is its humanize susceptibility. 808 notes
        // pass isGhost false and get no swing share (their lane type has none).
        template <typename Note>
        void moveNote (Note& note, bool isGhost, const NoteRoleTraits& role, float s, const LaneAdaptationTraits& lane, const ControlDeltas& d, const AdaptationProfile& profile, const AdaptationLaneFactors& f)
        {
            const auto type = lane.type;
            const auto rw = role.weight;
            const auto grid = gridAnchorWeight (type, note.step, profile.genre);
            const auto laneWeight = lane.anchorWeight;

            // The grid weight counts for 55 percent on a lane of weight 0 and in full on a lane of
            // weight 1. With lane weight 1, grid 0.5 and role weight 0.3 the anchor is 0.5; a
            // stronger role would replace it.
            auto anchor = std::max ((laneWeight * 0.45f + 0.55f) * grid, rw);

            // On heavy lanes a note on a grid anchor is lifted to at least 0.72; grid 0.5 gives
            // 0.86. The test for a grid weight above zero keeps off-grid notes from getting the
            // 0.72 as well.
            if (grid > 0.0f && laneWeight > 0.75f)
                anchor = std::max (anchor, grid * 0.28f + 0.72f);

            // This cap has to follow the lift above, or the lift would undo it. It leaves loosely
            // played notes with a weak role free to move even on a strong grid position.
            if (s > 0.6f && rw < 0.8f)
                anchor = std::min (anchor, 0.5f);

            anchor = juce::jlimit (0.0f, 1.0f, anchor);
            // A fully anchored note can lose its whole swing move, but it keeps at least 0.08 of
            // the timing freedom, so it still follows the timing and humanize controls a little.
            const auto swingFree = juce::jlimit (0.0f, 1.0f, 1.0f - anchor * f.swingGuard * profile.swingGuard);
            const auto timingFree = juce::jlimit (0.08f, 1.0f, 1.0f - anchor * f.timingGuard * profile.timingGuard);

            // Micro-offset: each term is rounded on its own, then summed.
            auto micro = rnd (static_cast<float> (note.microOffset) * std::max (d.timing * profile.microStretch * f.microStretch * timingFree + 1.0f, 0.35f));

            auto jT = noteJitter (type, note, timingPushSalt);
            auto jH = noteJitter (type, note, humanizeSalt);

            // The bias leans the jitter to the positive side for susceptible notes. With bias 0.2
            // and s 0.5, a timing jitter of 0.3 becomes 0.4 and a humanize jitter of 0.3 becomes
            // 0.375; the limits keep both within -1 to 1.
            if (s > 0.0f && profile.jitterBias > 0.0f)
            {
                jT = juce::jlimit (-1.0f, 1.0f, profile.jitterBias * s + jT);
                jH = juce::jlimit (-1.0f, 1.0f, profile.jitterBias * s * 0.75f + jH);
            }

            // Stretching hardly moves an offset of -1, 0 or 1, so these notes get a push in ticks
            // instead. It is scaled by the timing difference and vanishes when that is 0.
            if (std::abs (note.microOffset) < 2)
                micro += rnd (d.timing * profile.gridPushTicks * f.gridPush * timingFree * ((f.pushBoost - 1.0f) * s + 1.0f) * jT);

            const auto h = swingShare (type, positionInBar (note.step), profile.genre);

            if (h > 0.0f)
                micro += rnd (d.swing * profile.swingTicks * f.swing * f.swingDepth * h * swingFree);

            // The boost fades in with s: a boost of 1.6 multiplies by 1.0 at s 0, by 1.3 at s 0.5
            // and by 1.6 at s 1.
            micro += rnd (d.humanize * profile.humanizeTicks * f.humanize * timingFree * ((f.humanizeBoost - 1.0f) * s + 1.0f) * jH);

            const auto limit = microLimit (type);
            const auto newMicro = juce::jlimit (-limit, limit, micro);

            // Velocity.
            auto vAnchor = std::max (rw, velocityFloor (type, note.step % stepsPerBar));

            // At 0.2 or less the velocity term below becomes negative for a raised velocity
            // control, so ghosts get softer while accents get louder.
            if (isGhost)
                vAnchor = std::min (vAnchor, 0.2f);

            vAnchor = juce::jlimit (0.0f, 1.0f, vAnchor);
            // A free note takes the full velocity change, a fully anchored one 0.52 of it.
            const auto vScale = juce::jlimit (0.3f, 1.0f, 1.0f - anchor * 0.48f);

            // Mapping the velocity anchor from 0..1 to -1..1 makes the control change contrast
            // instead of overall level. A kick on step 0 has 1.0 and gets +1 times the change; a
            // weak offbeat kick has 0.35 and gets -0.3 times it.
            auto velocity = note.velocity
                            + rnd (d.velocity * profile.velocityRange * f.velocity * profile.velocityGain * vScale * (vAnchor - 0.5f) * 2.0f)
                            + rnd (noteJitter (type, note, velocityJitterSalt) * d.humanize * profile.velocityJitter * f.velocityJitter * vScale);

            if (isGhost)
                velocity = std::min (velocity, note.velocity + ghostVelocityHeadroom);

            // Both fields are written last, so that every jitter above and the ghost ceiling read
            // the baseline values of the note and not half-changed ones.
            note.microOffset = newMicro;
            // The lower limit is 1 because a MIDI note-on with velocity 0 means note-off.
            note.velocity = juce::jlimit (1, 127, velocity);
        }

        // Drum thinning: a note-local chance, so the same settings always keep the same notes.
        bool survivesThinning (const NoteEvent& note, const NoteRoleTraits& role, float s, const LaneAdaptationTraits& lane, float thin, const AdaptationProfile& profile, const AdaptationLaneFactors& f)
        {
            AuthoredNoteMatch match;
            const auto imp = laneNoteImportance (lane, note, role, s, profile, &match);

            // The match is filled in by the importance call above, so it can be read only after
            // it. Locked anchors and very important notes leave here before chance plays a part.
            if (match.anchorLocked || imp >= survivingImportance)
                return true;

            // Importance makes up 86 percent of the score and the jitter 14 percent. Importance
            // 0.5 with a jitter of 0 gives 0.43 + 0.07 = 0.5.
            const auto k = juce::jlimit (0.0f, 1.0f, imp * 0.86f + (noteJitter (lane.type, note, thinningSalt) + 1.0f) * 0.5f * 0.14f);
            auto t = juce::jlimit (0.0f, 0.95f, f.thin * thin);

            // The threshold shifts with susceptibility: at 0.5 and s 1, genre 0 lowers it to 0.4
            // and keeps more loose notes, while genre 3 raises it to 0.57 and drops more.
            switch (profile.genre)
            {
                case 0:
                    t -= 0.1f * s;
                    break;
                case 1:
                    t += 0.02f * s;
                    break;
                case 2:
                    t += 0.05f * s;
                    break;
                case 3:
                    t += 0.07f * s;
                    break;
                default:
                    break;
            }

            if (note.isGhost && profile.genre != 0)
                t += 0.04f;

            t = juce::jlimit (0.0f, 0.97f, t);
            // A score exactly on the threshold survives. Score 0.5 stays at a threshold of 0.5 and
            // goes at 0.57.
            return ! (k < t);
        }

        // Protected notes sort to the front, so a cut that leaves room for at least their number
        // can't remove one. The importances are compared as rounded integers, which keeps equality
        // transitive where a float tolerance would not.
        bool rankedBefore (const PerformanceAdaptationScratch::RankedNote& a, const PerformanceAdaptationScratch::RankedNote& b)
        {
            if (a.isProtected != b.isProtected)
                return a.isProtected;
            if (a.importanceKey != b.importanceKey)
                return a.importanceKey > b.importanceKey;
            if (a.step != b.step)
                return a.step < b.step;
            return a.index < b.index;
        }

        // The role traits of the last few distinct role texts. Lanes use a handful of roles, so this spares
        // most notes the word searches; it lives on the stack and refers to texts of notes that outlive it.
        class RoleTraitsCache
        {
        public:
            const NoteRoleTraits& traitsOf (const juce::String& role)
            {
                const auto* bytes = role.toRawUTF8();
                const std::string_view text (bytes, std::strlen (bytes));

                // The search stops at the filled entries; an unused one has an empty text and
                // would answer an empty role with default traits.
                for (size_t i = 0; i < used; ++i)
                    if (entries[i].text == text)
                        return entries[i].traits;

                // Once eight entries are filled, the oldest is overwritten. A returned reference
                // can therefore change its content after later lookups, so callers should use it
                // for the current note only.
                auto& entry = entries[next];
                entry.text = text;
                entry.traits = noteRoleTraits (role);
                next = (next + 1) % entries.size();
                used = std::min (used + 1, entries.size());
                return entry.traits;
            }

        private:
            struct Entry
            {
                std::string_view text;
                NoteRoleTraits traits;
            };

            std::array<Entry, 8> entries {};
            size_t used = 0;
            size_t next = 0;
        };

        // The first step after the note. A length of 0 or less counts as 1, so a note on step 4
        // with length 0 ends at 5.
        int noteEnd (const Sub808NoteEvent& note) { return note.step + std::max (note.length, 1); }

        // Thins the 808 work list (a copy of the baseline) by rank; kept notes absorb the dropped ones.
        void thinSub808 (PerformanceAdaptationScratch& scratch,
                         const std::vector<Sub808NoteEvent>& baseline,
                         const LaneAdaptationTraits& lane,
                         RoleTraitsCache& roles,
                         float thin,
                         int patternSteps,
                         const AdaptationProfile& profile,
                         const AdaptationLaneFactors& f)
        {
            const auto count = static_cast<int> (baseline.size());
            auto& ranks = scratch.ranks;
            // Resizing stays within the capacity reserved by prepare() when the lane is no larger
            // than at that time.
            ranks.resize ((size_t) count);
            int protectedCount = 0;

            for (int i = 0; i < count; ++i)
            {
                const auto& note = baseline[(size_t) i];
                const auto& role = roles.traitsOf (note.semanticRole);
                AuthoredNoteMatch match;
                const auto imp = sub808NoteImportance (lane, note, role, humanizeSusceptibility (lane, role, false), profile, &match);
                auto& rank = ranks[(size_t) i];
                rank.index = i;
                rank.isProtected = match.anchorLocked || imp >= survivingImportance || gridAnchorWeight (lane.type, note.step, profile.genre) >= protectedSub808Grid;
                rank.importanceKey = static_cast<int> (std::lround (imp * importanceQuantum));
                rank.step = note.step;
                protectedCount += rank.isProtected ? 1 : 0;
            }

            const auto t = juce::jlimit (0.0f, 0.95f, thin * f.thin);
            // With 8 notes and t 0.3 the share is 5.6, rounded up to 6. Seven protected notes
            // would raise that to 7, and at least one note is kept however strong the thinning is.
            const auto byShare = static_cast<int> (std::ceil (static_cast<float> (count) * (1.0f - t)));
            const auto keep = std::min (count, std::max (byShare, std::max (protectedCount, 1)));

            // The order is total (the baseline index breaks every tie), so std::sort is deterministic and,
            // unlike std::stable_sort, needs no buffer.
            std::sort (ranks.begin(), ranks.end(), rankedBefore);
            // Cuts off the lowest ranks; the second sort then restores baseline order, which the
            // walk over neighbouring notes below depends on.
            ranks.resize ((size_t) keep);
            std::sort (ranks.begin(), ranks.end(), [] (const auto& a, const auto& b)
                       { return a.index < b.index; });

            auto& work = scratch.work;
            work.clear();
            bool previousGlides = false;

            for (int k = 0; k < keep; ++k)
            {
                const auto j = ranks[(size_t) k].index;
                const auto next = k + 1 < keep ? ranks[(size_t) k + 1].index : -1;
                const auto& note = baseline[(size_t) j];
                auto end = noteEnd (note);

                // The kept note reaches to the latest end among the dropped notes that follow it,
                // up to the next kept one or the end of the list. Notes dropped before the first
                // kept note are not absorbed by any other.
                for (int dropped = j + 1; dropped < (next >= 0 ? next : count); ++dropped)
                    end = std::max (end, noteEnd (baseline[(size_t) dropped]));

                bool legato = false;

                if (next >= 0)
                {
                    const auto& following = baseline[(size_t) next];
                    // A link survives only between notes that were direct neighbours in the
                    // baseline; with a dropped note in between the two are played separately.
                    legato = next == j + 1 && (note.glideToNext || note.isLegato || following.isSlide);
                    // Without a link the note ends exactly where the next one starts, which closes
                    // gaps and removes overlaps: a note on step 0 with length 2 before one on step
                    // 8 gets length 8. A linked note may overlap the next by one step, so an end
                    // of 10 becomes 9.
                    end = std::min (std::max (end, following.step), following.step + (legato ? 1 : 0));
                }

                end = std::min (end, patternSteps);

                auto kept = note;
                kept.length = std::max (end - note.step, 1);
                // The slide flag is rebuilt from the previous kept note, so a note whose glide
                // source was dropped no longer slides.
                kept.isSlide = k > 0 && previousGlides;
                kept.isLegato = legato;
                kept.glideToNext = legato;
                previousGlides = legato;
                work.push_back (kept);
            }
        }
    } // namespace

    // Reserves room up front, so that refilling the lists and ranking the 808 notes later need not
    // grow a buffer. It has to run again when a lane's lists become larger than they were here.
    void PerformanceAdaptationScratch::prepare (PatternProject& project)
    {
        size_t largestSub808 = 0;

        for (auto& lane : project.tracks)
        {
            // The larger of the two lists counts, because the played notes may be thinned now and
            // return to the full baseline size later.
            const auto drumCount = std::max (lane.notes.size(), lane.baseNotes.size());
            const auto sub808Count = std::max ({ lane.sub808Notes.size(), lane.sub808BaseNotes.size(), drumCount });

            lane.notes.reserve (lane.type == LaneType::Sub808 ? sub808Count : drumCount);
            lane.baseNotes.reserve (lane.type == LaneType::Sub808 ? sub808Count : drumCount);

            if (lane.type == LaneType::Sub808)
            {
                lane.sub808Notes.reserve (sub808Count);
                lane.sub808BaseNotes.reserve (sub808Count);
                largestSub808 = std::max (largestSub808, sub808Count);
            }
        }

        ranks.reserve (largestSub808);
        work.reserve (largestSub808);

        // Builds the substyle catalogue here rather than on the audio thread, should nothing have yet.
        makeAdaptationProfile (project.settings);
    }

    void adaptLane (std::vector<NoteEvent>& out,
                    const std::vector<NoteEvent>& baseline,
                    const AuthoringData& authoring,
                    const LaneTrack& lane,
                    const GenerationSettings& current,
                    const GenerationSettings& base,
                    const AdaptationProfile& profile)
    {
        // The output may be the lane's own note list, so the lane's notes are already empty when
        // its traits are read below. It must not be the baseline, which would be wiped here.
        out.clear();

        if (baseline.empty())
            return;

        const auto d = deltasBetween (current, base);
        const auto& f = profile.laneFactors (lane.type);
        const auto traits = laneAdaptationTraits (authoring, lane, profile.genre);
        RoleTraitsCache roles;

        for (const auto& source : baseline)
        {
            const auto& role = roles.traitsOf (source.semanticRole);
            const auto s = humanizeSusceptibility (traits, role, source.isGhost);

            // Thinning is skipped entirely unless density was lowered. The ghost and genre terms
            // can lift the threshold above 0 by themselves, so without this check notes could
            // vanish at unchanged density.
            if (d.thin > 0.0f && ! survivesThinning (source, role, s, traits, d.thin, profile, f))
                continue;

            // The copy is changed and the baseline stays untouched, which lets the next control
            // change start from the same notes.
            out.push_back (source);
            moveNote (out.back(), source.isGhost, role, s, traits, d, profile, f);
        }
    }

    void adaptSub808Lane (std::vector<Sub808NoteEvent>& out,
                          const std::vector<Sub808NoteEvent>& baseline,
                          const AuthoringData& authoring,
                          const LaneTrack& lane,
                          const GenerationSettings& current,
                          const GenerationSettings& base,
                          const AdaptationProfile& profile,
                          PerformanceAdaptationScratch& scratch)
    {
        out.clear();

        if (baseline.empty())
            return;

        const auto d = deltasBetween (current, base);
        const auto& f = profile.laneFactors (LaneType::Sub808);
        const auto traits = laneAdaptationTraits (authoring, lane, profile.genre);
        RoleTraitsCache roles;

        if (d.thin > 0.0f)
        {
            // The longer of the two patterns sets the limit, so lowering the bar count doesn't
            // shorten notes that lie in the later bars of the baseline.
            const auto patternSteps = stepsPerBar * std::max (current.bars, base.bars);
            thinSub808 (scratch, baseline, traits, roles, d.thin, patternSteps, profile, f);
            // Copied rather than swapped, so the scratch buffer keeps its reserved capacity for
            // the next lane or call.
            out.assign (scratch.work.begin(), scratch.work.end());
        }
        else
        {
            out.assign (baseline.begin(), baseline.end());
        }

        for (auto& note : out)
        {
            const auto& role = roles.traitsOf (note.semanticRole);
            moveNote (note, false, role, humanizeSusceptibility (traits, role, false), traits, d, profile, f);
        }
    }

    void PatternProject::reapplyPerformanceParams (const GenerationSettings& current, PerformanceAdaptationScratch& scratch)
    {
        ensurePerformanceBase (current);

        for (auto& lane : tracks)
        {
            // Locked lanes keep their notes as they are, and a lane without a stored base has
            // nothing to measure the changes against.
            if (lane.locked || ! lane.hasPerformanceBase)
                continue;

            // The profile comes from the settings stored with the lane and not from the current
            // ones, so changing the genre or substyle control alone doesn't alter how existing
            // notes react. Lanes with different bases get different profiles.
            const auto profile = makeAdaptationProfile (lane.performanceBase);

            if (lane.type == LaneType::Sub808)
            {
                adaptSub808Lane (lane.sub808Notes, lane.sub808BaseNotes, authoring, lane, current, lane.performanceBase, profile, scratch);
                // The general note list of an 808 lane mirrors its 808 notes, so it is rebuilt
                // from the adapted ones; otherwise the two lists would disagree.
                lane.notes.clear();

                for (const auto& note : lane.sub808Notes)
                    lane.notes.push_back (toNoteEvent (note));
            }
            else
            {
                adaptLane (lane.notes, lane.baseNotes, authoring, lane, current, lane.performanceBase, profile);
            }
        }
    }

    void PatternProject::reapplyPerformanceParams (const GenerationSettings& current)
    {
        // Convenience form for callers without a buffer of their own. The temporary scratch
        // allocates on each call, so code that must not allocate should hold a prepared one and
        // use the other overload.
        PerformanceAdaptationScratch scratch;
        scratch.prepare (*this);
        reapplyPerformanceParams (current, scratch);
    }
} // namespace dsg
