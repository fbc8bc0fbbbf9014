#pragma once

#include <set>

namespace dsg
{
    struct PatternProject;

    // Common base of the four genre engines. An engine writes the notes of one genre into the
    // project it is given; it keeps no state between calls and locks nothing (the caller holds the
    // project lock). Besides these, each engine offers non-virtual operations that the processor
    // calls on the concrete type.
    class GenreEngine
    {
    public:
        virtual ~GenreEngine() = default;

        // Fills the project's lanes for its genre from scratch.
        virtual void generate (PatternProject& project) = 0;

        // Resolves the engine's style parameters, then regenerates the lane of that type (0..10) as a
        // variation of its current notes.
        virtual void regenerateLane (PatternProject& project, int laneType) = 0;
    };

    // Salts that the processor passes to the Drill engine's lane generation.
    inline constexpr int drillMutateSalt = 10385;
    inline constexpr int drillRegenerateSalt = 10129;

    // The lane types that the Drill engine regenerates together with a lane type: hats with hat
    // effects, snare with clap/ghost snare, kick with the 808; empty for every other type.
    std::set<int> drillLaneGroup (int laneType);
} // namespace dsg
