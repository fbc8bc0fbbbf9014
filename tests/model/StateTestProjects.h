/*
 * Builds whole pattern projects that each fill a different part of the stored state: plain
 * defaults, long note lists, edited lanes and shaped sound. Every project builder starts from
 * makeDefaultPatternProject, changes it in place and ends with normalisePatternProject, so a
 * caller compares against the repaired values, not the ones typed here. roundTripProjects hands
 * the builders out unrun under a label. No state is shared: each call makes its own project, and a
 * test may change the result freely.
 */
#pragma once

// Projects the state tests and benchmarks store and restore: each is repaired already, so writing it,
// reading it back and writing again must give the same tree.

#include "model/CustomLanes.h"
#include "model/ProjectNormalisation.h"

#include <functional>

namespace dsg::testprojects
{
    // Fields not passed in, such as length and isGhost, keep NoteEvent's own defaults until the
    // caller sets them.
    inline NoteEvent makeNote (int pitch, int step, int velocity, int microOffset, const juce::String& role = {})
    {
        NoteEvent note;
        note.pitch = pitch;
        note.step = step;
        note.velocity = velocity;
        note.microOffset = microOffset;
        note.semanticRole = role;
        return note;
    }

    // Every lane holds a note on every step of 16 bars (the 808 lane with slides and glides), with
    // base notes, performance bases, authoring data and a preview loop far past the default length.
    inline PatternProject makeDenseProject()
    {
        constexpr int bars = 16;
        auto project = makeDefaultPatternProject();
        project.settings.bars = bars;
        project.phraseLengthBars = 8;
        project.phraseRoleSummary = "A A B A | fill";
        project.generationCounter = 41;
        project.mutationCounter = 7;
        project.selectedTrackIndex = 3;
        project.soundModuleTrackIndex = 5;
        project.previewPlaybackMode = 1;
        // Starts 9 bars in and ends 12 bars in, so it lies inside the project only while bars is
        // above the default; the last phrase block below ends exactly at bar 16 and depends on it
        // too.
        project.previewLoop = PreviewLoopRange { 9 * ticksPerBar, 12 * ticksPerBar };

        for (auto& track : project.tracks)
        {
            const auto pitch = getLaneTypeInfo (track.type)->defaultMidiNote;
            // Values built from the type differ between lanes of different types, so a restore
            // that swaps two lanes shows up as a changed tree.
            track.templateId = track.type + 3;
            track.variationId = 2;
            track.mutationDepth = 0.375f;
            track.laneRole = "role " + juce::String (track.type);
            track.laneVolume = 0.7f;
            track.selectedSampleIndex = track.type % 4;
            track.selectedSampleName = "kit_" + juce::String (track.type) + ".wav";
            track.hasPerformanceBase = true;
            track.performanceBase.bpm = 93.5f;
            track.performanceBase.bars = bars;
            track.performanceBase.genre = 2;

            for (int step = 0; step < bars * stepsPerBar; ++step)
            {
                // The remainders keep velocity within 1 to 127 and the offset within -60 to 60 on
                // any step: step 0 gives 1 and -60, step 10 gives 117 and -51.
                auto note = makeNote (pitch, step, 1 + (step * 37) % 127, (step * 13) % 121 - 60, step % 16 == 0 ? "anchor" : "");
                note.isGhost = track.type != LaneType::Sub808 && step % 5 == 0;
                note.length = 1 + step % 3;

                if (track.type == LaneType::Sub808)
                {
                    auto n808 = toSub808Note (note);
                    n808.pitch = 30 + step % 12;
                    // Slides fall on steps 1, 5, 9 and glides on 3, 11, 19, so no note carries
                    // both flags.
                    n808.isSlide = step % 4 == 1;
                    n808.glideToNext = step % 8 == 3;
                    track.sub808Notes.push_back (n808);
                }
                else
                {
                    track.notes.push_back (note);
                }
            }

            track.baseNotes = track.notes;
            // Keeps the front half only, so baseNotes and notes differ in length and can't stand
            // in for each other after a restore.
            track.baseNotes.resize (track.baseNotes.size() / 2);
        }

        project.authoring.trackPreferences["registry:Kick"] = { 0.25f, 0.8f, 0.1f, 0.3f, 0.6f, 0.9f };
        // An entry with nothing set: the key itself has to be there, not just values that differ
        // from the defaults.
        project.authoring.trackPreferences["registry:HiHat"] = {};
        project.authoring.noteMetadata["registry:Snare"] = { { 4, -10, 38, 1, false, true, 90 }, { 12, 0, 38, 2, true, false, 20 } };
        project.authoring.phraseBlocks = { { 0, 4 * ticksPerBar, "intro" }, { 12 * ticksPerBar, 16 * ticksPerBar, "fill" } };

        // Has to stay the last change, or the project would be returned with unrepaired values and
        // the first write could already differ from the second.
        normalisePatternProject (project);
        return project;
    }

    // Two custom lanes, a removed built-in lane, a renamed one and a shuffled lane order.
    inline PatternProject makeCustomLaneProject()
    {
        auto project = makeDefaultPatternProject();
        project.addLane (makeCustomLaneEntry (project, "Shaker #2"));
        // Built after the first custom lane was added, so the entry is made against a project that
        // already holds it.
        project.addLane (makeCustomLaneEntry (project, "  Vinyl Crackle "));
        project.removeLane (registryLaneId (LaneType::Ride));
        project.renameLane (registryLaneId (LaneType::Kick), "Boom");
        project.runtimeLaneProfile.genre = " Trap";
        project.runtimeLaneProfile.substyle = "DarkTrap";
        std::reverse (project.runtimeLaneOrder.begin(), project.runtimeLaneOrder.end());
        // Indexes tracks as the lane edits left them; the reversal above touches only
        // runtimeLaneOrder.
        project.tracks[2].notes = { makeNote (38, 4, 110, 0), makeNote (38, 12, 90, -30) };
        normalisePatternProject (project);
        return project;
    }

    // Every stage of the kit's and of one lane's sound shaped away from neutral.
    inline SoundLayerState makeShapedLayer (float amount)
    {
        SoundLayerState layer;
        // The scaled fields tell two layers apart: amount 1 gives pan -0.4 and width 1.6, amount
        // 0.5 gives -0.2 and 1.3.
        layer.pan = -0.4f * amount;
        layer.width = 1.0f + 0.6f * amount;
        layer.stereoFieldOrder = 2;
        layer.stereoFieldFocus = 0.3f;
        layer.stereoFieldEdge = 0.45f * amount;
        layer.stereoFieldMonoSafe = false;
        layer.stereoFieldLowCenterProtect = 0.6f;
        layer.stereoFieldAirSpread = 0.7f;
        layer.eq.selectedBand = 4;

        for (size_t i = 0; i < layer.eq.bands.size(); ++i)
        {
            layer.eq.bands[i].enabled = true;
            // Runs -3, -1.75, -0.5, 0.75 and so on, passing zero between two bands, so no band is
            // left flat.
            layer.eq.bands[i].gainDb = -3.0f + 1.25f * static_cast<float> (i);
            layer.eq.bands[i].q = 0.5f + 0.1f * static_cast<float> (i);
        }

        compressorFromMacro (layer.compressor, 0.8f * amount);
        // Set after the macro call, which fills the same compressor and could otherwise overwrite
        // both fields.
        layer.compressor.inputTrimDb = 2.5f;
        layer.compressor.autoMakeup = false;
        drumReverbFromMacro (layer.drumReverb, 0.4f * amount);
        layer.drumTransient = { 0.6f, 0.45f, 7.5f, false, true };
        // 4000000000 fits an unsigned 32-bit value but not a signed one, so storing it through a
        // plain int would change it.
        layer.monstaFx = { true, 1, 0.8f, 0.35f, 4000000000u, false };
        layer.gate = 0.2f;
        // Takes no arguments and works from the layer itself, so it follows the last stage edit.
        layer.deriveMacros();
        return layer;
    }

    inline PatternProject makeSoundStageProject()
    {
        auto project = makeDefaultPatternProject();
        project.globalSound = makeShapedLayer (1.0f);
        project.tracks[5].sound = makeShapedLayer (0.5f);
        project.tracks[10].sub808Settings = { false, false, 350, 2, 1 };
        normalisePatternProject (project);
        return project;
    }

    inline PatternProject makeRepairedDefaultProject()
    {
        auto project = makeDefaultPatternProject();
        normalisePatternProject (project);
        return project;
    }

    struct NamedProject
    {
        // Not owned: it must point to text that outlives the entry, as the string literals below
        // do.
        const char* name;
        std::function<PatternProject()> make;
    };

    inline std::vector<NamedProject> roundTripProjects()
    {
        return { { "default", makeRepairedDefaultProject },
                 { "dense 16 bars", makeDenseProject },
                 { "custom lanes", makeCustomLaneProject },
                 { "every sound stage", makeSoundStageProject } };
    }
} // namespace dsg::testprojects
