#include "generation/NotePruning.h"
#include "generation/StyleResolution.h"
#include "platform/AppFolder.h"

#include <benchmark/benchmark.h>

using namespace dsg;

// The style step runs under the project lock at the start of every engine operation.
static void BM_StyleStepFallback (benchmark::State& state)
{
    platform::setAppFolderOverride (juce::File()); // no library: the built-in profile
    const auto genre = static_cast<int> (state.range (0));
    auto project = makeDefaultPatternProject();

    for (auto _ : state)
    {
        auto copy = project;
        benchmark::DoNotOptimize (copy.applyStyleProfile (genre, nullptr));
    }

    platform::setAppFolderOverride (std::nullopt);
}
BENCHMARK (BM_StyleStepFallback)->DenseRange (0, 3);

// The per-bar cap over a busy 16-bar hi-hat lane.
static void BM_PruneNotesPerBar (benchmark::State& state)
{
    LaneTrack lane;
    lane.type = LaneType::HiHat;

    for (int step = 0; step < 16 * stepsPerBar; ++step)
    {
        NoteEvent note;
        note.step = step;
        note.velocity = 40 + (step * 37) % 80;
        lane.notes.push_back (note);
    }

    for (auto _ : state)
    {
        auto copy = lane;
        benchmark::DoNotOptimize (pruneNotesPerBar (copy, 16, 12));
    }
}
BENCHMARK (BM_PruneNotesPerBar);
