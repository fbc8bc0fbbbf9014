#include "engines/dustgroove/DustgrooveEngine.h"

#include <benchmark/benchmark.h>

// "Generate Pattern" of the Dustgroove engine for a pattern length (bars) and every substyle in turn.
static void BM_DustgrooveGenerate (benchmark::State& state)
{
    dsg::DustgrooveEngine engine;
    auto base = dsg::makeDefaultPatternProject();
    base.settings.bars = (int) state.range (0);
    int call = 0;

    for (auto _ : state)
    {
        auto project = base;
        project.settings.dustgrooveSubstyle = call % 6;
        project.settings.seed = 1 + call % 999999;
        ++call;
        engine.generate (project);
        benchmark::DoNotOptimize (project.tracks.data());
    }
}

BENCHMARK (BM_DustgrooveGenerate)->Arg (1)->Arg (4)->Arg (16)->Unit (benchmark::kMicrosecond);
