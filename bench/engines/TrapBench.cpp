/*
 * Times pattern generation and mutation in the Trap engine at 1, 4 and 16 bars. Both benchmarks
 * prepare their input before the timed loop, then work on a fresh copy in each iteration, so the
 * copy is part of the measured time.
 */
#include "engines/trap/TrapEngine.h"

#include <benchmark/benchmark.h>

// "Generate Pattern" of the Trap engine for a pattern length (bars), every substyle in turn.
static void BM_TrapGenerate (benchmark::State& state)
{
    dsg::TrapEngine engine;
    auto base = dsg::makeDefaultPatternProject();
    base.settings.genre = dsg::genreTrap;
    base.settings.bars = (int) state.range (0);
    int call = 0;

    for (auto _ : state)
    {
        auto project = base;
        project.settings.trapSubstyle = call % 6;
        // Seeds run from 1 to 999999 and then wrap: call 0 gives 1, call 999998 gives 999999, call
        // 999999 gives 1 again.
        project.settings.seed = 1 + call % 999999;
        ++call;
        engine.generate (project);
        benchmark::DoNotOptimize (project.tracks.data());
    }
}

// "Mutate Pattern" of a generated Trap pattern, every substyle in turn.
static void BM_TrapMutate (benchmark::State& state)
{
    dsg::TrapEngine engine;
    std::vector<dsg::PatternProject> generated;

    for (int index = 0; index < 6; ++index)
    {
        auto project = dsg::makeDefaultPatternProject();
        project.settings.genre = dsg::genreTrap;
        project.settings.trapSubstyle = index;
        project.settings.bars = (int) state.range (0);
        engine.generate (project);
        generated.push_back (project);
    }

    int call = 0;

    for (auto _ : state)
    {
        // Copying keeps the stored pattern unmutated, so call 6 starts from the same pattern as
        // call 0, but with seed 7 instead of 1.
        auto project = generated[(size_t) (call % 6)];
        project.settings.seed = 1 + call % 999999;
        ++call;
        engine.mutate (project);
        benchmark::DoNotOptimize (project.tracks.data());
    }
}

BENCHMARK (BM_TrapGenerate)->Arg (1)->Arg (4)->Arg (16)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_TrapMutate)->Arg (1)->Arg (4)->Arg (16)->Unit (benchmark::kMicrosecond);
