#include <benchmark/benchmark.h>

#include "generation/PerformanceAdaptation.h"

using namespace dsg;

namespace
{
    constexpr int benchBars = 16;

    // Sixteen bars of all eleven lanes, a note on every step of every lane (the Sub808 lane on every
    // other step), with offsets, ghosts and roles that exercise every branch of the re-shaping.
    PatternProject densePattern()
    {
        PatternProject project;
        project.settings.genre = 3;
        project.settings.bars = benchBars;
        project.settings.densityAmount = 1.0f;
        std::set<int> types;

        for (int type = 0; type < laneTypeCount; ++type)
        {
            LaneTrack lane;
            lane.type = type;
            lane.laneId = "registry:" + laneKindName (type);
            lane.laneRole = type % 3 == 0 ? "support" : "";

            for (int step = 0; step < benchBars * stepsPerBar; step += (type == LaneType::Sub808 ? 2 : 1))
            {
                NoteEvent note;
                note.step = step;
                note.pitch = 36 + type;
                note.velocity = 60 + (step * 7) % 60;
                note.microOffset = (step % 7) - 3;
                note.isGhost = step % 5 == 0;
                note.semanticRole = step % 4 == 0 ? "anchor" : "fill";
                note.length = type == LaneType::Sub808 ? 2 : 1;
                lane.notes.push_back (note);
            }

            if (type == LaneType::Sub808)
                lane.sub808Notes = toSub808Notes (lane.notes);

            project.tracks.push_back (lane);
            types.insert (type);
        }

        project.capturePerformanceBase (types);
        return project;
    }
} // namespace

// One re-shaping of the whole pattern, as the block processing runs it when a groove control moved.
// Compare with the block period: 2.7 ms at 128 samples and 48 kHz.
static void BM_ReapplyPerformanceParams (benchmark::State& state)
{
    auto project = densePattern();
    PerformanceAdaptationScratch scratch;
    scratch.prepare (project);

    auto current = project.settings;
    int move = 0;

    for (auto _ : state)
    {
        // Every call thins and moves: density, swing, timing and humanize all differ from the base.
        current.densityAmount = 0.2f + 0.1f * static_cast<float> (move % 5);
        current.swingPercent = 56.0f + static_cast<float> (move % 7);
        current.timingAmount = 0.1f * static_cast<float> (move % 9);
        current.humanizeAmount = 0.9f - 0.1f * static_cast<float> (move % 8);
        ++move;

        project.reapplyPerformanceParams (current, scratch);
        benchmark::DoNotOptimize (project.tracks.front().notes.data());
    }

    state.counters["notes"] = static_cast<double> (project.tracks.size() * benchBars * stepsPerBar);
}

BENCHMARK (BM_ReapplyPerformanceParams)->Unit (benchmark::kMicrosecond);
