/*
 * Builds the notes, lanes and projects that the finishing tests feed to the code under test, and
 * reads results back in a short, comparable form. A test typically starts from finishProject,
 * fills lanes through laneIn with notes from hit, runs the code and compares stepsOf with a
 * literal list. The functions are inline, so several test sources can include them without
 * duplicate definitions.
 */
#pragma once

#include "engines/dustgroove/DustgrooveCoreLanes.h"
#include "engines/dustgroove/DustgrooveFinishing.h"

#include <gtest/gtest.h>

#include <vector>

namespace dsg::finishtest
{
    // Table indices of the Dustgroove substyles.
    enum SubstyleIndex
    {
        // These are table indices for profileAt and the project settings, not the dustgroove...Id
        // values that finishPositionScore takes.
        classicIndex = 0,
        dustyIndex = 1,
        jazzyIndex = 2,
        goldIndex = 3,
        russianIndex = 4,
        lofiRapIndex = 5
    };

    // The step comes first here, while makeLaneNote wants the pitch first; both are plain ints, so
    // a swap would compile unnoticed.
    inline NoteEvent hit (int step, int velocity = 100, int pitch = 36, bool ghost = false, int microOffset = 0)
    {
        return makeLaneNote (pitch, step, velocity, microOffset, ghost);
    }

    inline LaneTrack laneOf (int laneType, std::vector<NoteEvent> notes = {})
    {
        LaneTrack lane;
        lane.type = laneType;
        lane.notes = std::move (notes);
        return lane;
    }

    inline std::vector<int> stepsOf (const std::vector<NoteEvent>& notes)
    {
        std::vector<int> steps;

        for (const auto& n : notes)
            steps.push_back (n.step);

        return steps;
    }

    // The positions 0..15 of the notes of one bar, in list order.
    inline std::vector<int> positionsInBar (const std::vector<NoteEvent>& notes, int bar)
    {
        std::vector<int> positions;

        for (const auto& n : notes)
            if (n.step / stepsPerBar == bar)
                positions.push_back (n.step % stepsPerBar);

        return positions;
    }

    // The default project with every lane enabled, unlocked and empty.
    inline PatternProject finishProject (int substyleIndex, int bars, int seed = 1, float swing = 56.0f)
    {
        auto project = makeDefaultPatternProject();
        project.settings.dustgrooveSubstyle = substyleIndex;
        project.settings.bars = bars;
        project.settings.seed = seed;
        project.settings.swingPercent = swing;

        // With the lanes emptied, a test can assert whole note lists: what it finds later came
        // from itself or the code it ran.
        for (auto& lane : project.tracks)
        {
            lane.enabled = true;
            lane.locked = false;
            lane.notes.clear();
        }

        return project;
    }

    inline DustgrooveLaneTypes allLaneTypes()
    {
        DustgrooveLaneTypes types;

        for (int t = 0; t < laneTypeCount; ++t)
            types.insert (t);

        return types;
    }

    inline LaneTrack& laneIn (PatternProject& project, int laneType)
    {
        auto* lane = findLaneTrack (project, laneType);
        EXPECT_NE (lane, nullptr);
        return *lane;
    }

    inline const DustgrooveSubstyleProfile& profileAt (int substyleIndex)
    {
        return dustgrooveSubstyleProfile (substyleIndex);
    }

    // No two notes of a lane share step and pitch.
    inline bool hasRepeatedStepAndPitch (const std::vector<NoteEvent>& notes)
    {
        // Each pair is compared once and velocity is ignored, so hit (8, 90) and hit (8, 100)
        // count as a repeat.
        for (size_t i = 0; i < notes.size(); ++i)
            for (size_t j = i + 1; j < notes.size(); ++j)
                if (notes[i].step == notes[j].step && notes[i].pitch == notes[j].pitch)
                    return true;

        return false;
    }
} // namespace dsg::finishtest
