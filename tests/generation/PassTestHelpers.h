/*
 * Short builders for notes and lanes, plus a step reader, so that tests can state patterns and
 * expected results in one line.
 */
#pragma once

#include "model/PatternProject.h"

namespace dsg::testing
{
    // A note at a step, with the fields the shared passes read most.
    inline NoteEvent note (int step, int pitch = 36, int velocity = 100, const char* role = "", int microOffset = 0, bool ghost = false)
    {
        // Fields without a parameter, such as the length, keep their model defaults.
        NoteEvent n;
        n.step = step;
        n.pitch = pitch;
        n.velocity = velocity;
        n.semanticRole = role;
        n.microOffset = microOffset;
        n.isGhost = ghost;
        return n;
    }

    inline LaneTrack lane (int type, std::vector<NoteEvent> notes = {}, const char* laneRole = "")
    {
        LaneTrack track;
        track.type = type;
        // The id follows from the type alone, so two lanes of one type share it, and with it any
        // authoring records stored under that id.
        track.laneId = "registry:" + laneKindName (type);
        track.laneRole = laneRole;
        track.notes = std::move (notes);
        return track;
    }

    inline std::vector<int> stepsOf (const std::vector<NoteEvent>& notes)
    {
        std::vector<int> steps;

        for (const auto& n : notes)
            steps.push_back (n.step);

        return steps;
    }
} // namespace dsg::testing
