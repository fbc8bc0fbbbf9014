#include "engines/drill/DrillEngine.h"

#include <benchmark/benchmark.h>

namespace
{
    dsg::PatternProject drillProject (int bars)
    {
        auto project = dsg::makeDefaultPatternProject();
        project.settings.genre = 3;
        project.settings.bars = bars;
        return project;
    }
} // namespace

// "Generate Pattern" of the Drill engine for a pattern length (bars), a new seed each time.
static void BM_DrillGenerate (benchmark::State& state)
{
    dsg::DrillEngine engine;
    const auto base = drillProject ((int) state.range (0));
    int call = 0;

    for (auto _ : state)
    {
        auto project = base;
        project.settings.seed = 1 + call % 999999;
        ++call;
        engine.generate (project);
        benchmark::DoNotOptimize (project.tracks.data());
    }
}

// "Mutate Pattern" of a generated Drill pattern: its six lanes again under the mutate salt.
static void BM_DrillMutate (benchmark::State& state)
{
    dsg::DrillEngine engine;
    auto generated = drillProject ((int) state.range (0));
    engine.generate (generated);
    const dsg::DrillLaneSet lanes { dsg::LaneType::HiHat, dsg::LaneType::HatFX, dsg::LaneType::Snare, dsg::LaneType::ClapGhost, dsg::LaneType::Kick, dsg::LaneType::Sub808 };

    for (auto _ : state)
    {
        auto project = generated;
        engine.generateLanes (project, lanes, dsg::drillMutateSalt);
        benchmark::DoNotOptimize (project.tracks.data());
    }
}

BENCHMARK (BM_DrillGenerate)->Arg (1)->Arg (4)->Arg (16)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_DrillMutate)->Arg (1)->Arg (4)->Arg (16)->Unit (benchmark::kMicrosecond);
