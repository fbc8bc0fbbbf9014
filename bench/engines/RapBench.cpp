/*
 * Times generating and mutating Rap patterns at three lengths. Both benchmarks work on a fresh
 * copy in each iteration, so changes never pile up, and the copying is part of the measured time.
 */
#include "engines/rap/RapEngine.h"

#include <benchmark/benchmark.h>

// "Generate Pattern" of the Rap engine for a pattern length (bars), every substyle in turn.
static void BM_RapGenerate (benchmark::State& state)
{
    dsg::RapEngine engine;
    auto base = dsg::makeDefaultPatternProject();
    base.settings.genre = 1;
    base.settings.bars = (int) state.range (0);
    int call = 0;

    for (auto _ : state)
    {
        auto project = base;
        project.settings.rapSubstyle = call % 7;
        // Call 7 returns to substyle 0 but with seed 8, so a repeated substyle still gets a new
        // seed.
        project.settings.seed = 1 + call % 999999;
        ++call;
        engine.generate (project);
        benchmark::DoNotOptimize (project.tracks.data());
    }
}

// "Mutate Pattern" of a generated Rap pattern, every substyle in turn.
static void BM_RapMutate (benchmark::State& state)
{
    dsg::RapEngine engine;
    std::vector<dsg::PatternProject> generated;

    // Generation happens before the timed loop, leaving only the copy and the mutation to be
    // measured.
    for (int index = 0; index < 7; ++index)
    {
        auto project = dsg::makeDefaultPatternProject();
        project.settings.genre = 1;
        project.settings.rapSubstyle = index;
        project.settings.bars = (int) state.range (0);
        engine.generate (project);
        generated.push_back (project);
    }

    int call = 0;

    for (auto _ : state)
    {
        auto project = generated[(size_t) (call % 7)];
        // Call 7 reuses the first pattern with counter 7 instead of 0, so its input differs from
        // the earlier round.
        project.mutationCounter = call;
        ++call;
        engine.mutate (project);
        benchmark::DoNotOptimize (project.tracks.data());
    }
}

BENCHMARK (BM_RapGenerate)->Arg (1)->Arg (4)->Arg (16)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_RapMutate)->Arg (1)->Arg (4)->Arg (16)->Unit (benchmark::kMicrosecond);
