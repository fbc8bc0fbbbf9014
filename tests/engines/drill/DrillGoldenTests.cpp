/*
 * Renders Drill patterns for four fixed takes as text and compares the whole text with one
 * checked-in file. Three takes run generate, then a mutation and two regenerations on the same
 * project, dumping the lanes after each step, so a change early in the chain shows in the later
 * dumps too. The fourth sets reference inputs by hand and calls the hat, kick and 808 generators
 * directly. The order of takes, steps and tracks is part of the expected text.
 */
#include "DrillTestSupport.h"
#include "engines/dustgroove/DustgrooveGoldenFiles.h"

// Checked-in dumps of Drill patterns for fixed seeds; rewrite them with VORK_UPDATE_GOLDEN=1 when a
// change of the notes is meant, and review the diff.

using namespace dsg;
using namespace dsg::goldentest;
using dsg::drilltest::allDrillLanes;

namespace
{
    // One line per note of the six Drill lanes, with its role; 808 notes with their slide flags.
    void dumpLanes (juce::String& text, const PatternProject& project)
    {
        text << "phrase " << project.phraseRoleSummary << "\n";

        for (const auto& lane : project.tracks)
        {
            // Tracks outside the six lanes are left out, so changes to them cannot disturb the
            // dump.
            if (! drilltest::allDrillLanes().count (lane.type))
                continue;

            appendLaneDump (text, lane, true);

            // Flags are printed only when set, so a plain 808 note ends after its role; lanes
            // without 808 notes add no such lines.
            for (const auto& n : lane.sub808Notes)
                text << "  808 " << n.step << " " << n.pitch << " " << n.length << " " << n.semanticRole << (n.isLegato ? " legato" : "") << (n.glideToNext ? " glide" : "")
                     << (n.isSlide ? " slide" : "") << "\n";

            juce::StringArray roles;

            for (const auto& n : lane.notes)
                roles.add (n.semanticRole);

            // Roles follow the order of the lane's notes, so the third role belongs to the third
            // note. The line is written even for a lane without notes.
            text << "  roles " << roles.joinIntoString (",") << "\n";
        }
    }

    // A small reference kit: two hat inputs (one with a burst and a triplet window) and two kick inputs.
    void addReferences (PatternProject& project)
    {
        HatReferenceInput sparse;
        sparse.valid = true;
        sparse.bars.resize (2);
        // The two bars are filled differently on purpose: the first has only a note list, the
        // second only grid steps and off-grid slots, so the dump covers both forms of input.
        sparse.bars[0].notes = { { 0, 100 }, { 840, 80 }, { 1920, 96 } };
        sparse.bars[1].gridSteps = { 0, 4, 8, 12 };
        sparse.bars[1].offGridSlots = { 29, 31 };
        sparse.rolls = { { 0, 26, 31, 5, false } };
        sparse.tripletRolls = { { 1, 20, 24, 3, true } };

        HatReferenceInput busy;
        busy.valid = true;
        busy.bars.resize (1);

        // Nine evenly spaced notes with rising second values, from { 0, 70 } to { 3360, 102 }.
        for (int i = 0; i < 9; ++i)
            busy.bars[0].notes.push_back ({ i * 420, 70 + i * 4 });

        project.styleControls.hatReferenceSet = { true, 2, { sparse, busy } };
        // The single reference is set beside the set and equals the set's first entry.
        project.styleControls.hatReference = sparse;

        KickReferenceInput kicks;
        kicks.valid = true;
        kicks.bars = { { 0, { { 0, 120 }, { 7, 96 }, { 10, 104 } } }, { 1, { { 0, 110 }, { 13, 100 } } } };
        KickReferenceInput late;
        late.valid = true;
        // Declares four bars but stores only one, so the kick generator has to cope with a
        // declared length beyond the stored bars. The first input leaves its bar count at the
        // default.
        late.barCount = 4;
        late.bars = { { 0, { { 3, 90 }, { 14, 118 } } } };
        project.styleControls.kickReferenceSet = { true, 2, { kicks, late } };
    }

    juce::String dumpPatterns()
    {
        DrillEngine engine;
        juce::String text;

        struct Take
        {
            int seed, bars;
            float density;
            int keyRoot, scaleMode;
            bool references;
        };

        // Seeds, lengths, densities, keys and all three scale modes vary together. Only the last
        // take uses references.
        for (const auto& take : { Take { 1, 4, 0.5f, 0, 0, false }, Take { 12345, 2, 0.9f, 5, 1, false }, Take { 999999, 8, 0.3f, 11, 2, false }, Take { 4242, 4, 0.7f, 7, 0, true } })
        {
            auto project = drilltest::makeDrillProject (take.seed, take.bars);
            project.settings.densityAmount = take.density;
            project.settings.keyRoot = take.keyRoot;
            project.settings.scaleMode = take.scaleMode;

            // The style step takes the reference inputs from the Style Lab library, which tests do not
            // have; the reference take sets them after it and runs the lanes that read them.
            if (take.references)
            {
                // Must precede addReferences, as the style step would otherwise replace the inputs
                // set there.
                project.applyStyleProfile (genreDrill, nullptr);
                addReferences (project);
                const auto plan = buildDrillPhrasePlan (project);
                // The 0 is never drawn from: the source is seeded anew before each generator, with
                // the salt generate uses for that lane.
                RandomSource rng (0);
                seedDrillLaneRng (rng, project, drillGenerateSalt + drillLaneSeedStride * drillHatLaneIndex);
                generateDrillHatLane (*project.firstTrackOfType (LaneType::HiHat), project, plan, rng);
                seedDrillLaneRng (rng, project, drillGenerateSalt + drillLaneSeedStride * drillKickLaneIndex);
                // The kick has to be written before the 808, which takes the finished kick lane as
                // input.
                generateDrillKickLane (*project.firstTrackOfType (LaneType::Kick), project, plan, rng);
                auto& sub = *project.firstTrackOfType (LaneType::Sub808);
                sub.enabled = true;
                seedDrillLaneRng (rng, project, drillGenerateSalt + drillLaneSeedStride * drillSub808LaneIndex);
                generateDrillSub808Lane (sub, *project.firstTrackOfType (LaneType::Kick), project, plan, rng);
                text << "# references, seed " << take.seed << " bars " << take.bars << " (lane generators only)\n";
                dumpLanes (text, project);
                // Skips generate and the steps after it, since generate would run the style step
                // again and lose the references. Lanes not generated above are dumped as the style
                // step left them.
                continue;
            }

            engine.generate (project);
            text << "# seed " << take.seed << " bars " << take.bars << " density " << take.density << " key " << take.keyRoot << " scale " << take.scaleMode << "\n";
            dumpLanes (text, project);

            // Works on the generated project in place, as do the two steps below; each dump shows
            // the sum of the steps so far.
            engine.generateLanes (project, allDrillLanes(), drillMutateSalt);
            text << "# mutate\n";
            dumpLanes (text, project);

            // Asking for the 808 rewrites its whole group, so the kick changes in this dump as
            // well.
            engine.generateLanes (project, drillLaneGroup (LaneType::Sub808), drillRegenerateSalt);
            text << "# regenerate variation of the kick and 808\n";
            dumpLanes (text, project);

            engine.regenerateLane (project, LaneType::HatFX);
            text << "# regenerate the hats\n";
            dumpLanes (text, project);
        }

        return text;
    }
} // namespace

TEST (DrillGolden, EveryLaneMatchesItsDump)
{
    expectMatchesGolden (juce::File (VORK_TEST_FIXTURES_DIR).getChildFile ("golden/drill/Main.txt"), dumpPatterns());
}
