/*
 * Generates, regenerates and mutates Dustgroove patterns, either for the whole project or for one
 * lane. A pass resolves the style, seeds a random source from the project's seed and counters, and
 * plans groove, phrase, bar contexts and lane activation before it writes notes. Core lanes come
 * before the companions built on them, and shaping, finalising and the performance capture close
 * the pass for the lane types collected in `touched`. One random source runs through the stages of
 * a pass by reference, so an added draw or a swapped stage can change the notes for the same seed.
 */
#include "engines/dustgroove/DustgrooveEngine.h"

#include "generation/SubstyleCatalogue.h"

#include <algorithm>

namespace dsg
{
    namespace
    {
        // Everything the preparation sequence plans before any lane is written, in draw order.
        struct DustgroovePreparation
        {
            DustgrooveGrooveDecision groove;
            DustgroovePhrasePlan phrasePlan;
            DustgrooveBarContexts barContexts;
            DustgrooveActivationPlan activation;
        };

        // Each result feeds a later step: the groove's bar energy goes into the phrase plan, the
        // plan and the busy flag into the bar contexts, and the contexts into the activation. The
        // calls can't be reordered without breaking that chain and the draw order.
        DustgroovePreparation prepare (const DustgrooveEngine& engine,
                                       const PatternProject& project,
                                       const DustgrooveSubstyleProfile& profile,
                                       RandomSource& rng)
        {
            DustgroovePreparation p;
            p.groove = engine.chooseGrooveMode (project, profile, rng);
            // A bar count of zero or less still plans one bar.
            p.phrasePlan = buildDustgroovePhrasePlan (std::max (1, project.settings.bars), p.groove.barEnergy, profile.id, project.settings.densityAmount, rng);
            p.barContexts = buildDustgrooveBarContexts (project, profile, p.phrasePlan, p.groove.busy, rng);
            p.activation = buildDustgrooveLaneActivation (project, profile, p.barContexts.contexts, rng);
            return p;
        }

        const DustgrooveSubstyleProfile& profileOf (const PatternProject& project)
        {
            return dustgrooveSubstyleProfile (project.settings.dustgrooveSubstyle);
        }

        // The catalogue lane profile of a lane type for the project's Dustgroove substyle.
        const SubstyleLaneProfile& catalogueLaneProfile (const PatternProject& project, int laneType)
        {
            constexpr int lastDustgrooveSubstyle = 5;
            // Pins the index to the six catalogue entries used here: 9 reads entry 5 and -1 reads
            // entry 0.
            const auto index = std::clamp (project.settings.dustgrooveSubstyle, 0, lastDustgrooveSubstyle);
            return laneProfileForKind (getSubstyle (genreDustgroove, index), laneType);
        }

        // Applies the same one-bar minimum as prepare, so the stored length agrees with the plan
        // behind the summary.
        void writePhrase (PatternProject& project, const DustgroovePhrasePlan& phrasePlan)
        {
            project.phraseLengthBars = std::max (1, project.settings.bars);
            project.phraseRoleSummary = phraseRoleNames (phrasePlan);
        }

        // Marks a fresh take, so the variation count and mutation depth start again from zero.
        void stampLane (LaneTrack& lane, const DustgrooveSubstyleProfile& profile)
        {
            constexpr int templatesPerProfile = 100;
            constexpr int templatesPerLaneType = 7;
            // Profile id 2 with lane type value 3 gives 2 * 100 + 3 * 7 = 221.
            lane.templateId = profile.id * templatesPerProfile + lane.type * templatesPerLaneType;
            lane.variationId = 0;
            lane.mutationDepth = 0.0f;
            lane.subProfile = profile.name;
            lane.laneRole = dustgrooveLaneRoleTag (lane.type);
        }

        // The companion lane type of a core lane, or -1.
        int companionOf (int laneType) noexcept
        {
            switch (laneType)
            {
                case LaneType::Snare:
                    return LaneType::ClapGhost;
                case LaneType::Kick:
                    return LaneType::GhostKick;
                case LaneType::HiHat:
                    return LaneType::OpenHat;
                default:
                    return -1;
            }
        }

        // Expects a companion type from companionOf, which is why the default can stand for the
        // open hat.
        DustgrooveLanePredicate activationFlagOf (int laneType) noexcept
        {
            switch (laneType)
            {
                case LaneType::GhostKick:
                    return activatesGhostKick;
                case LaneType::ClapGhost:
                    return activatesClapGhost;
                default:
                    return activatesOpenHat;
            }
        }

        // Runs a core lane's companion generator into `companion` and filters it by the activation plan.
        void generateCompanion (PatternProject& project,
                                LaneTrack& companion,
                                int coreType,
                                const DustgrooveSubstyleProfile& profile,
                                const DustgroovePreparation& prep,
                                RandomSource& rng)
        {
            // The companion generators read the core lane's notes, so the core must be written
            // first. Without a core lane the companion keeps the notes it has.
            const auto* core = findLaneTrack (project, coreType);

            if (core == nullptr)
                return;

            const auto& controls = project.styleControls;

            // usableCompanion lets through only kick, snare and hat as core types, so the last
            // branch is the hat case.
            if (coreType == LaneType::Kick)
                generateDustgrooveGhostKickLane (companion, *core, profile, controls, project.settings.densityAmount, prep.phrasePlan, rng);
            else if (coreType == LaneType::Snare)
                generateDustgrooveClapGhostLane (companion, *core, profile, controls, prep.phrasePlan, rng);
            else
                generateDustgrooveOpenHatLane (companion, *core, project, profile, controls, prep.phrasePlan, rng);

            // The generators above aren't given the activation plan; it takes effect only in this
            // step.
            filterLaneByActivation (companion, prep.activation, activationFlagOf (companion.type));
        }

        // The companion of a core lane when it exists, is unlocked and enabled; else nullptr.
        LaneTrack* usableCompanion (PatternProject& project, int coreType)
        {
            const auto type = companionOf (coreType);

            if (type < 0)
                return nullptr;

            // A null result tells the caller to leave the companion out of `touched` as well,
            // which keeps a locked lane out of the later stages.
            auto* companion = findLaneTrack (project, type);
            return (companion != nullptr && ! companion->locked && companion->enabled) ? companion : nullptr;
        }

        // Returns positions in the note list, in ascending order. Erasing a note makes them stale,
        // so each mutation step builds its own list. Lane types without anchor steps return every
        // note.
        std::vector<int> nonAnchorIndices (const std::vector<NoteEvent>& notes, int laneType)
        {
            std::vector<int> indices;

            for (size_t i = 0; i < notes.size(); ++i)
                if (! isDustgrooveAnchorStep (laneType, notes[i].step % stepsPerBar))
                    indices.push_back ((int) i);

            return indices;
        }

        // Strength of a lane mutation before the catalogue's mutation scale.
        float mutationStrength (int laneType, int profileId) noexcept
        {
            // Kick and snare get a lower strength than the other lanes in every profile, which
            // keeps the backbone steadier. For the gold profile a snare gets 0.86 * 0.92 = 0.7912
            // and a hat 1.14.
            const auto core = laneType == LaneType::Snare || laneType == LaneType::Kick;
            const auto base = core ? 0.86f : 1.0f;

            switch (profileId)
            {
                case dustgrooveGoldId:
                    return base * (core ? 0.92f : 1.14f);
                case dustgrooveRussianUndergroundId:
                    return base * (core ? 0.74f : 0.82f);
                case dustgrooveLofiRapId:
                    return base * (core ? 0.58f : 0.64f);
                default:
                    return base;
            }
        }

        // Seed sums are done unsigned because unsigned overflow wraps, while signed overflow is
        // undefined. A negative seed converts to a large positive value.
        std::uint32_t u32 (int value) noexcept { return static_cast<std::uint32_t> (value); }
    } // namespace

    //==============================================================================
    void DustgrooveEngine::generate (PatternProject& project)
    {
        // Comes before the profile lookup and the track loop, so both work on the resolved
        // project.
        resolveStyleParams (project);

        const auto& profile = profileOf (project);
        RandomSource rng (u32 (project.settings.seed));
        const auto prep = prepare (*this, project, profile, rng);
        writePhrase (project, prep.phrasePlan);

        DustgrooveLaneTypes touched;

        for (auto& lane : project.tracks)
        {
            // A locked lane stays out of `touched`, which is how the later stages learn which lane
            // types this pass rewrote.
            if (lane.locked)
                continue;

            touched.insert (lane.type);

            // Core lanes draw in track order, so reordering the tracks can change the notes. Other
            // lanes are emptied so that nothing from the previous pattern is left when the later
            // stages add to them.
            if (lane.type == LaneType::HiHat || lane.type == LaneType::Snare || lane.type == LaneType::Kick)
                generateCoreLane (project, lane, profile, prep.phrasePlan, prep.barContexts.contexts, rng);
            else
                lane.notes.clear();

            stampLane (lane, profile);
        }

        // The loop has finished by now, so this stage can read any core lane wherever it stands in
        // the track list.
        generateCompanionLanes (project, profile, prep.phrasePlan, prep.activation, rng, touched);
        balanceHatAndRide (project, profile, prep.phrasePlan, prep.activation, prep.groove, rng, touched);
        addPhraseEndingFigures (project, profile, rng, prep.phrasePlan, touched);
        shapeLanes (project, profile, prep.barContexts.contexts, prep.activation, rng, touched);
        finaliseLanes (project, prep.barContexts.contexts, prep.activation, touched);
        // Comes last so that the captured base holds the shaped and finalised notes.
        project.capturePerformanceBase (touched);
    }

    // Call this before taking a lane pointer, because a rebuilt track list would leave an earlier
    // pointer dangling.
    void DustgrooveEngine::resolveStyleParams (PatternProject& project)
    {
        // A failed lane binding leaves the project's current values in force.
        project.applyStyleProfile (genreDustgroove, nullptr);
    }

    void DustgrooveEngine::regenerateLane (PatternProject& project, int laneType)
    {
        // Resolving here lets regenerateLaneVariation find its lane, and copy the old notes, in
        // the resolved track list.
        resolveStyleParams (project);
        regenerateLaneVariation (project, laneType);
    }

    // Rewrites one lane and, where usable, its companion. A missing or locked lane ends the call
    // before the phrase data or any notes change.
    void DustgrooveEngine::generateLane (PatternProject& project, int laneType)
    {
        resolveStyleParams (project);

        auto* lane = findLaneTrack (project, laneType);

        if (lane == nullptr || lane->locked)
            return;

        const auto& profile = profileOf (project);
        const auto& settings = project.settings;
        // The counter and lane type separate the seeds: counter 2, seed 10 and lane type value 3
        // give 34 + 10 + 393 = 437. The counter is only read here, so a repeat call with the same
        // values starts from the same seed.
        RandomSource rng (u32 (project.generationCounter) * 17u + u32 (settings.seed) + u32 (laneType) * 131u);
        const auto prep = prepare (*this, project, profile, rng);
        writePhrase (project, prep.phrasePlan);

        // An enabled lane that is not hat, snare or kick keeps its notes through this call.
        generateCoreLane (project, *lane, profile, prep.phrasePlan, prep.barContexts.contexts, rng);
        stampLane (*lane, profile);
        DustgrooveLaneTypes touched { laneType };

        if (auto* companion = usableCompanion (project, laneType))
        {
            generateCompanion (project, *companion, laneType, profile, prep, rng);

            // A busy groove moves the ghost kicks by 3, and the clamp holds an offset of 118 at
            // 120.
            if (laneType == LaneType::Kick && prep.groove.busy)
                for (auto& note : companion->notes)
                    note.microOffset = std::clamp (note.microOffset + 3, -120, 120);

            // Adding the companion here makes the stages below treat it together with its core
            // lane.
            touched.insert (companion->type);
        }

        // Phrase endings run before the hat balance here, the other way round from generate. Both
        // take the same random source, so swapping them can change the result.
        addPhraseEndingFigures (project, profile, rng, prep.phrasePlan, touched);
        balanceHatAndRide (project, profile, prep.phrasePlan, prep.activation, prep.groove, rng, touched);
        shapeLanes (project, profile, prep.barContexts.contexts, prep.activation, rng, touched);
        finaliseLanes (project, prep.barContexts.contexts, prep.activation, touched);
        project.capturePerformanceBase (touched);
    }

    // Blends the current lane with a newly generated take instead of replacing it. generateLane
    // writes the full new take first, and mergeLaneVariation then decides which old and new notes
    // survive.
    void DustgrooveEngine::regenerateLaneVariation (PatternProject& project, int laneType)
    {
        const auto* before = findLaneTrack (project, laneType);

        if (before == nullptr || before->locked)
            return;

        // Has to be a copy: generateLane overwrites these notes and may leave `before` pointing at
        // a track that is gone.
        const auto oldNotes = before->notes;
        generateLane (project, laneType);

        // The style resolution inside generateLane may rebuild the track list: look the lane up again.
        auto* lane = findLaneTrack (project, laneType);

        if (lane == nullptr || lane->locked)
            return;

        const auto& profile = profileOf (project);
        const auto& settings = project.settings;
        // The factors differ from generateLane's 17 and 131, so the merge gets its own seed. With
        // counter 1 and lane type value 2 the offset is 29 + 398 = 427, against 279 there.
        RandomSource rng (u32 (settings.seed) + u32 (project.generationCounter) * 29u + u32 (laneType) * 199u);
        const auto prep = prepare (*this, project, profile, rng);

        // variationKeep raises both the chance that old notes stay and the chance that new ones
        // join.
        lane->notes = mergeLaneVariation (laneType, oldNotes, lane->notes, catalogueLaneProfile (project, laneType).variationKeep, rng);
        lane->variationId += 1;
        lane->mutationDepth = std::clamp (lane->mutationDepth + 0.08f, 0.0f, 1.0f);
        lane->laneRole = dustgrooveLaneRoleTag (laneType);
        lane->subProfile = profile.name;

        DustgrooveLaneTypes touched { laneType };

        if (auto* companion = usableCompanion (project, laneType))
        {
            const auto companionOld = companion->notes;
            generateCompanion (project, *companion, laneType, profile, prep, rng);
            companion->notes = mergeLaneVariation (companion->type, companionOld, companion->notes, catalogueLaneProfile (project, companion->type).variationKeep, rng);
            companion->variationId += 1;
            touched.insert (companion->type);
        }

        shapeLanes (project, profile, prep.barContexts.contexts, prep.activation, rng, touched);
        finaliseLanes (project, prep.barContexts.contexts, prep.activation, touched);
        project.capturePerformanceBase (touched);
    }

    void DustgrooveEngine::mutate (PatternProject& project)
    {
        resolveStyleParams (project);

        const auto& profile = profileOf (project);
        RandomSource rng (u32 (project.settings.seed) + u32 (project.mutationCounter) * 911u + 17u);

        // Holds lane types rather than pointers, because each mutateLane call resolves the style
        // again and may rebuild the tracks.
        std::vector<int> candidates;

        for (const auto& lane : project.tracks)
            if (! lane.locked && lane.enabled)
                candidates.push_back (lane.type);

        // With no unlocked, enabled lane, the mutation counter and phrase summary stay as they
        // were.
        if (candidates.empty())
            return;

        rng.shuffle (candidates);

        const auto n = (int) candidates.size();
        // Integer division rounds down: ten lanes give 3 mutations, or 2 for the lofi rap profile.
        // Two lanes would give 0, which is raised to 1, so the count stays within the list.
        const auto count = std::max (1, profile.id == dustgrooveLofiRapId ? n / 4 : n / 3);

        for (int i = 0; i < count; ++i)
            mutateLane (project, candidates[(size_t) i]);

        // This adds to the increments made inside mutateLane: three lanes that already hold notes
        // raise the counter by 4 in total, and the next call gets a new seed.
        project.mutationCounter += 1;

        // Only the phrase summary comes from this plan.
        const auto bars = std::max (1, project.settings.bars);
        project.phraseLengthBars = bars;
        project.phraseRoleSummary = phraseRoleNames (buildDustgroovePhrasePlan (bars, profile.baseEnergy, profile.id, project.settings.densityAmount, rng));
    }

    // Applies up to four small changes to one lane: a drop, a nudge, a shift and a refill. Each
    // has its own random gate, so a call may change several things or pass all four gates by.
    void DustgrooveEngine::mutateLane (PatternProject& project, int laneType)
    {
        resolveStyleParams (project);

        auto* lane = findLaneTrack (project, laneType);

        if (lane == nullptr || lane->locked || ! lane->enabled)
            return;

        // An empty lane has nothing to alter, so it gets a full take instead. This path leaves the
        // mutation counter alone.
        if (lane->notes.empty())
        {
            generateLane (project, laneType);
            return;
        }

        const auto& profile = profileOf (project);
        const auto& laneProfile = catalogueLaneProfile (project, laneType);
        const auto& settings = project.settings;
        RandomSource rng (u32 (project.mutationCounter) * 101u + u32 (settings.seed) + u32 (laneType) * 43u);
        const auto prep = prepare (*this, project, profile, rng);
        auto& notes = lane->notes;

        // Scales the chance of every change below. A gold hat lane with a catalogue scale of 1 has
        // s = 1.14, so the drop needs a draw below 0.684, the nudge 0.798, the shift 0.57 and the
        // refill 0.627.
        auto s = mutationStrength (laneType, profile.id) * laneProfile.mutationScale;

        // Drop one hit that is not an anchor.
        if (s * 0.6f > rng.nextFloat())
        {
            const auto indices = nonAnchorIndices (notes, laneType);

            // A lane that holds only anchors loses nothing, and the index draw is skipped.
            if (! indices.empty())
                notes.erase (notes.begin() + indices[(size_t) rng.nextIndex ((int) indices.size())]);
        }

        // Nudge one hit's velocity and timing.
        if (s * 0.7f > rng.nextFloat() && ! notes.empty())
        {
            // Anchors can be picked here, unlike in the drop and the shift, since their step
            // doesn't move.
            auto& note = notes[(size_t) rng.nextIndex ((int) notes.size())];
            // The floor is 1 because MIDI treats a note-on with velocity 0 as a note-off.
            note.velocity = std::clamp (note.velocity + rng.nextInt (-12, 12), 1, 127);
            note.microOffset = std::clamp (note.microOffset + rng.nextInt (-10, 10), -120, 120);
        }

        // Shift one hit that is not an anchor by up to two steps, inside the pattern.
        if (s * 0.5f > rng.nextFloat())
        {
            // Built again because the drop may have removed a note and moved the later indices.
            const auto indices = nonAnchorIndices (notes, laneType);

            if (! indices.empty())
            {
                auto& note = notes[(size_t) indices[(size_t) rng.nextIndex ((int) indices.size())]];
                // In four bars of 16 steps the last step is 63, so 62 + 2 lands on 63. The inner
                // max keeps the upper bound at 0 when there are no bars.
                note.step = std::clamp (note.step + rng.nextInt (-2, 2), 0, std::max (0, settings.bars * stepsPerBar - 1));
            }
        }

        // Refill: borrow one new hit from a fresh take on the lane.
        s = s * 0.55f;

        if (s > rng.nextFloat())
        {
            // Works on a copy so that the fresh take can't overwrite the live lane; at most one of
            // its notes is carried over.
            auto copy = *lane;
            const auto& freshProfile = profileOf (project);
            const auto groove = chooseGrooveMode (project, freshProfile, rng);
            const auto plan = buildDustgroovePhrasePlan (std::max (1, settings.bars), groove.barEnergy, freshProfile.id, settings.densityAmount, rng);
            const auto contexts = buildDustgrooveBarContexts (project, freshProfile, plan, groove.busy, rng);
            generateCoreLane (project, copy, freshProfile, plan, contexts.contexts, rng);

            // Takes the first fitting note in list order, with no further draw. For lanes that
            // generateCoreLane doesn't fill, the copy still has the live lane's steps, so nothing
            // is added.
            for (const auto& candidate : copy.notes)
            {
                if (! laneHasStep (notes, candidate.step) && ! isDustgrooveAnchorStep (laneType, candidate.step % stepsPerBar))
                {
                    notes.push_back (candidate);
                    break;
                }
            }
        }

        // The shift can put two notes on one step and the refill appends at the end, so the list
        // is put in order before shaping.
        sortAndDedupeLaneNotes (notes);
        // Repeated mutations add up: eight from zero give 0.96, and the ninth is capped at 1.
        lane->mutationDepth = std::clamp (lane->mutationDepth + 0.12f, 0.0f, 1.0f);
        lane->variationId += 1;
        project.mutationCounter += 1;

        // Only this lane is finalised and captured; its companion is not rewritten to follow the
        // change.
        const DustgrooveLaneTypes touched { laneType };
        shapeLanes (project, profile, prep.barContexts.contexts, prep.activation, rng, touched);
        finaliseLanes (project, prep.barContexts.contexts, prep.activation, touched);
        project.capturePerformanceBase (touched);
    }

    //==============================================================================
    LaneTrack* findLaneTrack (PatternProject& project, int laneType)
    {
        // With several tracks of one type, only the first is reached.
        return project.firstTrackOfType (laneType);
    }

    const LaneTrack* findLaneTrack (const PatternProject& project, int laneType)
    {
        return project.firstTrackOfType (laneType);
    }

    // Compares absolute pattern steps, not positions in a bar, and ignores pitch and velocity. The
    // list needn't be sorted.
    bool laneHasStep (const std::vector<NoteEvent>& notes, int step)
    {
        return std::any_of (notes.begin(), notes.end(), [step] (const NoteEvent& n)
                            { return n.step == step; });
    }

    // Takes a position within the bar, so callers reduce the step by stepsPerBar first. Anchors
    // are protected from the drop and shift in mutateLane and favoured in mergeLaneVariation.
    bool isDustgrooveAnchorStep (int laneType, int position)
    {
        switch (laneType)
        {
            case LaneType::Snare:
            case LaneType::ClapGhost:
                return position == 4 || position == 12;
            case LaneType::Kick:
            case LaneType::GhostKick:
                return position == 0 || position == 8;
            // Hat anchors are the quarter positions 0, 4, 8 and 12.
            case LaneType::HiHat:
                return position % 4 == 0;
            default:
                return false;
        }
    }

    bool isDustgrooveMetalLane (int laneType)
    {
        return laneType == LaneType::HiHat || laneType == LaneType::OpenHat || laneType == LaneType::Perc
               || laneType == LaneType::Ride || laneType == LaneType::Cymbal;
    }

    int dustgrooveLaneNote (int laneType, int fallbackNote)
    {
        const auto* row = getLaneTypeInfo (laneType);
        return row != nullptr ? row->defaultMidiNote : fallbackNote;
    }

    // Adds one name per plan entry, in order, so a statement followed by an ending reads
    // "statement|ending". An unlisted role still takes its place, as "base".
    juce::String phraseRoleNames (const DustgroovePhrasePlan& phrasePlan)
    {
        juce::StringArray names;

        for (const auto role : phrasePlan)
        {
            switch (role)
            {
                case phraseStatement:
                    names.add ("statement");
                    break;
                case phraseVariation:
                    names.add ("variation");
                    break;
                case phraseSupport:
                    names.add ("support");
                    break;
                case phraseEnding:
                    names.add ("ending");
                    break;
                default:
                    names.add ("base");
                    break;
            }
        }

        return names.joinIntoString ("|");
    }

    // Old notes are tested first and new ones are then fitted around the survivors. Old anchors
    // stay, while other notes depend on keepFactor and the draws.
    std::vector<NoteEvent> mergeLaneVariation (int laneType,
                                               const std::vector<NoteEvent>& oldNotes,
                                               const std::vector<NoteEvent>& newNotes,
                                               float keepFactor,
                                               RandomSource& rng)
    {
        // With nothing to keep, the new take passes through whole, without draws or sorting.
        if (oldNotes.empty())
            return newNotes;

        constexpr int strongKickVelocity = 108;
        std::vector<NoteEvent> result;
        result.reserve (oldNotes.size() + newNotes.size());

        for (const auto& note : oldNotes)
        {
            const auto p = note.step % stepsPerBar;
            // A keepFactor of 1 gives 0.5, and the limits stop extreme factors from dropping or
            // keeping all ordinary notes for certain.
            auto k = std::clamp (0.5f * keepFactor, 0.2f, 0.95f);

            // Hats skip this branch because the last one sets both their anchor and off-beat
            // chances. A kick at velocity 108 or more stays even off the anchors.
            if (isDustgrooveAnchorStep (laneType, p) && laneType != LaneType::HiHat)
                k = 1.0f;
            else if (laneType == LaneType::Kick && note.velocity >= strongKickVelocity)
                k = 1.0f;
            else if (laneType == LaneType::HiHat)
                k = p % 4 == 0 ? 1.0f : std::clamp (0.58f * keepFactor, 0.2f, 0.95f);

            // One draw per old note, also for the sure keeps.
            if (rng.nextFloat() <= k)
                result.push_back (note);
        }

        const auto g = (laneType == LaneType::GhostKick || laneType == LaneType::Perc) ? 0.38f : 0.58f;
        // A keepFactor of 1 leaves 0.38 for ghost kicks and percussion and 0.58 for other lanes; a
        // factor of 0.1 is lifted to 0.12.
        const auto joinChance = std::clamp (g * keepFactor, 0.12f, 0.95f);

        for (const auto& note : newNotes)
        {
            // A new anchor only fills a gap, so a kept old anchor wins, and this branch takes no
            // draw.
            if (isDustgrooveAnchorStep (laneType, note.step % stepsPerBar))
            {
                if (! laneHasStep (result, note.step))
                    result.push_back (note);
            }
            else if (rng.nextFloat() <= joinChance)
            {
                // The step isn't checked here, so an old and a new note can share it until the
                // final sort and dedupe.
                result.push_back (note);
            }
        }

        sortAndDedupeLaneNotes (result);
        return result;
    }
} // namespace dsg
