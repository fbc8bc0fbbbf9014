#include "engines/dustgroove/DustgrooveEngine.h"

#include <benchmark/benchmark.h>

// "Mutate Pattern" of the Dustgroove engine on a generated pattern of a given length (bars), every
// substyle in turn; each call mutates a fresh copy, so the counters and seeds repeat per substyle.
static void BM_DustgrooveMutate (benchmark::State& state)
{
    dsg::DustgrooveEngine engine;
    std::vector<dsg::PatternProject> generated;

    for (int substyle = 0; substyle < 6; ++substyle)
    {
        auto project = dsg::makeDefaultPatternProject();
        project.settings.bars = (int) state.range (0);
        project.settings.dustgrooveSubstyle = substyle;
        project.settings.seed = 1 + substyle;
        engine.generate (project);
        generated.push_back (project);
    }

    int call = 0;

    for (auto _ : state)
    {
        auto project = generated[(size_t) (call++ % 6)];
        engine.mutate (project);
        benchmark::DoNotOptimize (project.tracks.data());
    }
}

BENCHMARK (BM_DustgrooveMutate)->Arg (1)->Arg (4)->Arg (16)->Unit (benchmark::kMicrosecond);
