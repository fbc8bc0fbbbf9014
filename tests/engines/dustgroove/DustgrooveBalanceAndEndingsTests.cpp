/*
 * Checks two late passes of the Dustgroove engine: balanceHatAndRide, which thins the hats and
 * rebuilds the ride from them, and addPhraseEndingFigures, which adds fill notes at the close of a
 * phrase. Most tests give the engine a recording generator and keep a twin with the same seed. The
 * test repeats the expected decisions on the twin, then compares both the resulting notes and the
 * raw outputs drawn. The order of draws is therefore part of the contract: a reordered, extra or
 * missing draw fails a test even when the notes happen to match.
 */
#include "DustgrooveTestSupport.h"
#include "engines/dustgroove/DustgrooveCoreLanes.h"
#include "generation/SubstyleCatalogue.h"

#include <gtest/gtest.h>

using namespace dsg;

namespace
{
    // Indices into the substyle profiles. A test passes the same index to projectOf and to
    // dustgrooveSubstyleProfile, so that project and profile describe one substyle.
    constexpr int dustyIndex = 1;
    constexpr int classicIndex = 0;

    PatternProject projectOf (int substyleIndex, int bars, float density = 0.5f)
    {
        auto project = makeDefaultPatternProject();
        project.settings.dustgrooveSubstyle = substyleIndex;
        project.settings.bars = bars;
        project.settings.densityAmount = density;

        // With all tracks enabled, a lane is left out only through what a test sets itself: its
        // enabled or locked flag, or the touched set.
        for (auto& track : project.tracks)
            track.enabled = true;

        return project;
    }

    // The lookup result is dereferenced unchecked, so the project must hold a lane of this type.
    // The reference points into the project, so edits through it reach the engine; it must not be
    // kept across an insertion into tracks.
    LaneTrack& laneOf (PatternProject& project, int type) { return *findLaneTrack (project, type); }

    // Takes the step before the pitch, the reverse of makeLaneNote.
    NoteEvent hit (int step, int pitch, int micro = 0)
    {
        return makeLaneNote (pitch, step, 90, micro, false);
    }

    DustgrooveLaneTypes everyLane()
    {
        DustgrooveLaneTypes all;

        for (int type = 0; type < laneTypeCount; ++type)
            all.insert (type);

        return all;
    }

    DustgrooveGrooveDecision grooveOf (int mode, bool busy = false)
    {
        DustgrooveGrooveDecision groove;
        groove.grooveMode = mode;
        groove.busy = busy;
        return groove;
    }

    // Replays the hat thinning without references: one draw per hat, quarters always stay.
    std::vector<NoteEvent> replayHatThinning (const std::vector<NoteEvent>& hats, float density, float factor, RandomSource& twin)
    {
        std::vector<NoteEvent> kept;
        // The clamp comes before the mode factor, so the result may fall below 0.35. Density 0.5
        // gives 0.175 + 0.55 = 0.725 with factor 1.0, and 0.522 with factor 0.72.
        const auto offBeat = std::min (std::max (density * 0.35f + 0.55f, 0.35f), 0.92f) * factor;

        // A quarter hat spends a draw too, although its limit of 1.0 lets it through. Skipping
        // that draw would shift the outputs for all later hats.
        for (const auto& h : hats)
            if (twin.nextFloat() <= (h.step % 4 == 0 ? 1.0f : offBeat))
                kept.push_back (h);

        // If no hat survives, the full lane comes back, but the draws stay spent.
        return kept.empty() ? hats : kept;
    }
} // namespace

TEST (DustgrooveBalance, GrooveModeZeroThinsOffBeatHatsOneDrawEachAndEmptiesTheRide)
{
    DustgrooveEngine engine;
    const auto& profile = dustgrooveSubstyleProfile (dustyIndex);

    for (std::uint32_t seed : { 2u, 30u, 444u })
    {
        auto project = projectOf (dustyIndex, 2);
        auto& hat = laneOf (project, LaneType::HiHat);

        for (int step = 0; step < 32; ++step)
            hat.notes.push_back (hit (step, 42));

        // Copied before the call, because the engine rewrites the lane and the replay needs the
        // original 32 hats.
        const auto hats = hat.notes;
        laneOf (project, LaneType::Ride).notes = { hit (2, 51) };

        // Both generators start from one seed: the engine uses the first, the replay the second.
        RecordingRandomSource rng (seed), twin (seed);
        engine.balanceHatAndRide (project, profile, { 0, 3 }, {}, grooveOf (0), rng, everyLane());

        EXPECT_EQ (laneOf (project, LaneType::HiHat).notes, replayHatThinning (hats, 0.5f, 1.0f, twin));
        EXPECT_EQ (rng.drawn(), twin.drawn());
        // One draw per hat and no more, which shows that emptying the ride costs no draw.
        EXPECT_EQ (rng.drawCount(), hats.size());
        EXPECT_TRUE (laneOf (project, LaneType::Ride).notes.empty());
    }
}

TEST (DustgrooveBalance, AHatThatLosesEveryNoteKeepsThemAll)
{
    DustgrooveEngine engine;
    const auto& profile = dustgrooveSubstyleProfile (dustyIndex);
    // Both hats sit off the quarters. A hat on a quarter would survive any seed, and the lane
    // could then not lose everything.
    const std::vector<NoteEvent> hats { hit (1, 42), hit (3, 42) };
    // Density 0 gives 0.55, and the factor 0.72 brings the limit down to 0.396.
    const auto keep = std::min (std::max (0.0f * 0.35f + 0.55f, 0.35f), 0.92f) * 0.72f;

    // A seed whose first two draws both miss.
    std::uint32_t seed = 1;

    for (;; ++seed)
    {
        RandomSource probe (seed);
        const auto a = probe.nextFloat(), b = probe.nextFloat();

        // Strictly greater, the exact opposite of the <= that keeps a hat in the replay.
        if (a > keep && b > keep)
            break;
    }

    auto project = projectOf (dustyIndex, 1, 0.0f);
    laneOf (project, LaneType::HiHat).notes = hats;
    RandomSource rng (seed);
    engine.balanceHatAndRide (project, profile, { 0 }, {}, grooveOf (1), rng, { LaneType::HiHat });
    EXPECT_EQ (laneOf (project, LaneType::HiHat).notes, hats);

    // A locked first hat lane (HiHat touched through a later unlocked one) is not thinned.
    auto lockedHat = projectOf (dustyIndex, 1, 0.0f);
    laneOf (lockedHat, LaneType::HiHat).notes = hats;
    laneOf (lockedHat, LaneType::HiHat).locked = true;
    // Appends an unlocked copy behind the locked lane. The insertion may move the tracks, so the
    // lanes are looked up again afterwards instead of through a kept reference.
    lockedHat.tracks.push_back (laneOf (lockedHat, LaneType::HiHat));
    lockedHat.tracks.back().locked = false;
    RecordingRandomSource lockedRng (seed);
    engine.balanceHatAndRide (lockedHat, profile, { 0 }, {}, grooveOf (1), lockedRng, { LaneType::HiHat });
    EXPECT_EQ (laneOf (lockedHat, LaneType::HiHat).notes, hats);
    // This is the telling check. With this seed a thinned lane would also end up with both hats,
    // through the fallback, so equal notes alone would not prove that the lane was skipped.
    EXPECT_EQ (lockedRng.drawCount(), 0u);

    // Neither lane touched, or no ride lane: nothing happens and nothing is drawn.
    RecordingRandomSource idle (seed);
    engine.balanceHatAndRide (project, profile, { 0 }, {}, grooveOf (1), idle, { LaneType::Snare });
    auto noRide = project;
    noRide.tracks.erase (std::remove_if (noRide.tracks.begin(), noRide.tracks.end(), [] (const LaneTrack& t)
                                         { return t.type == LaneType::Ride; }),
                         noRide.tracks.end());
    // All lanes are touched here, yet a missing ride stops the hat thinning as well.
    engine.balanceHatAndRide (noRide, profile, { 0 }, {}, grooveOf (1), idle, everyLane());
    EXPECT_EQ (idle.drawCount(), 0u);
}

TEST (DustgrooveBalance, RideFollowsTheSurvivingHatsInItsBars)
{
    DustgrooveEngine engine;
    const auto& profile = dustgrooveSubstyleProfile (dustyIndex);
    // The plan and the activation cover two bars while the project has three. Bar 2 therefore
    // tests a bar beyond both: its hats still draw for a ride note, but get no ending bonus.
    const DustgroovePhrasePlan plan { phraseStatement, phraseEnding };
    DustgrooveActivationPlan activation (2);
    activation[1].ride = true; // bar 0 has no ride: its hats draw nothing

    for (int mode : { 1, 2 })
    {
        for (std::uint32_t seed : { 4u, 51u, 9000u })
        {
            auto project = projectOf (dustyIndex, 3);
            auto& hat = laneOf (project, LaneType::HiHat);

            // One hat on each of the 48 steps. The offsets at steps 20 and 21 are extreme on
            // purpose: 95 + 2 must be cut to 90 and -100 + 2 to -80 when a ride note takes them
            // over.
            for (int step = 0; step < 48; step += 1)
                hat.notes.push_back (hit (step, 42, step == 20 ? 95 : step == 21 ? -100
                                                                                 : step % 5));

            const auto hats = hat.notes;
            RecordingRandomSource rng (seed), twin (seed);
            engine.balanceHatAndRide (project, profile, plan, activation, grooveOf (mode, true), rng, everyLane());

            // All hat draws come before the first ride draw, so the twin must finish the thinning
            // first.
            const auto kept = replayHatThinning (hats, 0.5f, grooveModeHatFactor (mode), twin);
            std::vector<NoteEvent> ride;

            for (const auto& h : kept)
            {
                const auto bar = h.step / 16, p = h.step % 16;

                if (bar == 0)
                    continue;

                // Chance of a ride note for a surviving hat. At step 28, a quarter in the last
                // four steps of the ending bar, mode 1 gives 0.72 + 0.18 + 0.18 = 1.08, cut to
                // 0.95, and mode 2 gives 0.70.
                auto c = mode == 1 ? 0.72f : 0.34f;
                c = c + (p % 4 == 0 ? 0.18f : 0.0f);
                c = c + (bar == 1 && p >= 12 ? 0.18f : 0.0f);

                if (twin.nextFloat() <= std::min (std::max (c, 0.08f), 0.95f))
                {
                    // The velocity is drawn only after the chance succeeds, so a rejected hat
                    // costs one draw and an accepted one two.
                    const auto velocity = twin.nextInt (profile.hatVelocity.min + 4, std::min (profile.hatVelocity.max + 6, 110));
                    ride.push_back (makeLaneNote (51, h.step, std::min (std::max (velocity, 72), 112), std::min (std::max (h.microOffset + 2, -80), 90), false));
                }
            }

            if (mode == 2)
            {
                // Mode 2 filters the finished ride once more. Even steps stay without a draw,
                // because the || stops early; odd steps draw and stay below 0.22. These draws
                // follow those of the whole ride.
                std::vector<NoteEvent> eighths;

                for (const auto& r : ride)
                    if (r.step % 2 == 0 || twin.nextFloat() < 0.22f)
                        eighths.push_back (r);

                ride = eighths;
            }

            EXPECT_EQ (laneOf (project, LaneType::HiHat).notes, kept);
            EXPECT_EQ (laneOf (project, LaneType::Ride).notes, ride) << mode << " " << seed;
            EXPECT_EQ (rng.drawn(), twin.drawn());
            // Guards against a match between two empty lanes.
            EXPECT_FALSE (ride.empty());
        }
    }

    // A locked, disabled or untouched ride keeps its notes; the hats are still thinned.
    for (int variant = 0; variant < 3; ++variant)
    {
        auto project = projectOf (dustyIndex, 2);
        laneOf (project, LaneType::HiHat).notes = { hit (0, 42), hit (1, 42), hit (2, 42) };
        auto& rideLane = laneOf (project, LaneType::Ride);
        // Bar 0 has no ride in the activation, so the pass would not create a note at step 5
        // itself. If the note is still there, the lane was left alone.
        rideLane.notes = { hit (5, 51) };
        rideLane.locked = variant == 0;
        rideLane.enabled = variant != 1;
        auto touched = everyLane();

        if (variant == 2)
            touched.erase (LaneType::Ride);

        RecordingRandomSource rng (3);
        engine.balanceHatAndRide (project, profile, plan, activation, grooveOf (1), rng, touched);
        EXPECT_EQ (laneOf (project, LaneType::Ride).notes.size(), 1u) << variant;
        EXPECT_EQ (rng.drawCount(), 3u) << variant;
    }
}

TEST (DustgrooveEndings, OnlyAnEndingLastBarGetsFigures)
{
    DustgrooveEngine engine;
    const auto& profile = dustgrooveSubstyleProfile (dustyIndex);

    struct Case
    {
        int bars;
        DustgroovePhrasePlan plan;
    };

    // Four ways to get no figure: a single bar even though it is an ending, a last bar that is no
    // ending, a plan too short to reach the last bar, and a project without bars.
    const Case cases[] { { 1, { phraseEnding } }, { 4, { 0, 1, 2, 2 } }, { 4, { 0, 1, 3 } }, { 0, { phraseEnding } } };

    for (const auto& c : cases)
    {
        auto project = projectOf (dustyIndex, c.bars);
        const auto before = project.tracks;
        RecordingRandomSource rng (1);
        engine.addPhraseEndingFigures (project, profile, rng, c.plan, everyLane());
        EXPECT_EQ (rng.drawCount(), 0u) << c.bars;

        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ (project.tracks[i].notes, before[i].notes);
    }
}

TEST (DustgrooveEndings, FiguresLandInTheLastBarAndTakenStepsSkipTheirChance)
{
    DustgrooveEngine engine;
    const auto& entry = getSubstyle (genreDustgroove, dustyIndex);
    const auto f = [&entry] (int type)
    { return laneProfileForKind (entry, type).phraseEndingProbability; };
    const auto clampf = [] (float v, float lo, float hi)
    { return std::min (std::max (v, lo), hi); };

    for (int bars : { 4, 8 })
    {
        for (std::uint32_t seed = 1; seed <= 40; ++seed)
        {
            const auto& profile = dustgrooveSubstyleProfile (dustyIndex);
            auto project = projectOf (dustyIndex, bars);
            laneOf (project, LaneType::Snare).enabled = false; // still gets the pickups
            DustgroovePhrasePlan plan ((size_t) bars, phraseStatement);
            plan.back() = phraseEnding;

            RecordingRandomSource rng (seed), twin (seed);
            engine.addPhraseEndingFigures (project, profile, rng, plan, everyLane());

            // Replay of the six figures on empty lanes.
            const auto e = 16 * (bars - 1);
            std::map<int, std::vector<NoteEvent>> expected;
            // Spends the chance draw in any case and records the note on success. Positions are
            // drawn before the call, so the order is position, then chance.
            const auto figure = [&] (int type, NoteEvent note, float chance)
            {
                if (twin.nextFloat() < chance)
                    expected[type].push_back (note);
            };

            auto k = twin.nextInt (0, 2);
            auto note = makeLaneNote (46, e + (k == 0 ? 14 : k == 1 ? 15
                                                                    : 13),
                                      profile.openHatVelocity.max - 4,
                                      k == 2 ? -6 : 0,
                                      false);
            note.length = 2;
            figure (LaneType::OpenHat, note, clampf (profile.openHatAccentScale * 0.95f * f (LaneType::OpenHat), 0.1f, 0.95f));
            k = twin.nextInt (0, 2);
            figure (LaneType::Kick, makeLaneNote (36, e + (k == 0 ? 15 : k == 1 ? 14
                                                                                : 11),
                                                  profile.kickVelocity.min + 10,
                                                  k == 2 ? 8 : -4,
                                                  false),
                    clampf (f (LaneType::Kick) * 0.56f, 0.1f, 0.95f));
            auto x = twin.nextFloat() < 0.5f ? 14 : 15;
            figure (LaneType::HiHat, makeLaneNote (42, e + x, profile.hatVelocity.max - 2, 2, false), clampf (f (LaneType::HiHat) * 0.62f, 0.1f, 0.95f));
            // The clap has a fixed position, so it spends a chance draw but no position draw.
            figure (LaneType::ClapGhost, makeLaneNote (39, e + 11, profile.ghostVelocity.max - 3, 10, true), clampf (f (LaneType::ClapGhost) * 0.35f, 0.02f, 0.9f));
            x = twin.nextFloat() < 0.5f ? 13 : 12;
            figure (LaneType::Perc, makeLaneNote (50, e + x, profile.percVelocity.min + 5, 0, false), clampf (f (LaneType::Perc) * 0.35f, 0.08f, 0.9f));
            // The two snare pickups use absolute steps, not offsets from the last bar. With four
            // bars, step 63 ends the last bar; with eight, both pickups fall in the first half.
            figure (LaneType::Snare, makeLaneNote (38, 27, profile.snareVelocity.min + 6, 8, false), clampf (f (LaneType::Snare) * 0.42f, 0.02f, 0.95f));
            figure (LaneType::Snare, makeLaneNote (38, 63, profile.snareVelocity.min + 6, -6, false), clampf (f (LaneType::Snare) * 0.48f, 0.02f, 0.95f));

            // Indexing the map yields an empty list for a lane without a figure, so this also
            // proves that no other lane received a note.
            for (int type = 0; type < laneTypeCount; ++type)
                EXPECT_EQ (laneOf (project, type).notes, expected[type]) << "bars " << bars << " seed " << seed << " type " << type;

            EXPECT_EQ (rng.drawn(), twin.drawn());
        }
    }

    // Taken steps: the clap, snare and kick figures lose their chance draws (the kick keeps its
    // position draw); a disabled open hat and an untouched perc lane draw nothing at all.
    const auto& classic = dustgrooveSubstyleProfile (classicIndex);
    auto project = projectOf (classicIndex, 4);
    // The last bar starts at step 48, so 59 is the clap's position 11. The note there has pitch 40
    // while the figure would use 39: the step alone makes it taken.
    laneOf (project, LaneType::ClapGhost).notes = { hit (59, 40) };
    laneOf (project, LaneType::Snare).notes = { hit (27, 38), hit (63, 38) };
    // Positions 11, 14 and 15 of the last bar are all occupied, so the kick figure is blocked
    // whichever position it draws.
    laneOf (project, LaneType::Kick).notes = { hit (59, 36), hit (62, 36), hit (63, 36) };
    // Unlike the snare, which still gets its pickups when disabled, a disabled open hat drops out
    // before its position draw.
    laneOf (project, LaneType::OpenHat).enabled = false;
    auto touched = everyLane();
    touched.erase (LaneType::Perc);

    RecordingRandomSource rng (12);
    engine.addPhraseEndingFigures (project, classic, rng, { 0, 1, 2, 3 }, touched);
    EXPECT_EQ (rng.drawCount(), 1u + 2u); // kick position; hat position and chance
    EXPECT_EQ (laneOf (project, LaneType::Kick).notes.size(), 3u);
    EXPECT_EQ (laneOf (project, LaneType::Snare).notes.size(), 2u);
    EXPECT_TRUE (laneOf (project, LaneType::OpenHat).notes.empty());
    EXPECT_TRUE (laneOf (project, LaneType::Perc).notes.empty());
}

TEST (DustgrooveEndings, LockedLanesTakeNoFigureAndNoDraw)
{
    DustgrooveEngine engine;
    const auto& profile = dustgrooveSubstyleProfile (dustyIndex);
    auto project = projectOf (dustyIndex, 4);

    // Touched and enabled, but locked: a later unlocked lane of the same type put them in the set.
    for (int type : { LaneType::OpenHat, LaneType::Kick, LaneType::HiHat, LaneType::ClapGhost, LaneType::Perc, LaneType::Snare })
        laneOf (project, type).locked = true;

    RecordingRandomSource rng (5);
    engine.addPhraseEndingFigures (project, profile, rng, { 0, 1, 2, 3 }, everyLane());
    // A lock also saves the position draws, whereas a kick blocked by taken steps still spends
    // one.
    EXPECT_EQ (rng.drawCount(), 0u);

    for (const auto& track : project.tracks)
        EXPECT_TRUE (track.notes.empty()) << laneKindName (track.type);
}
