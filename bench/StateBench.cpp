#include <benchmark/benchmark.h>

#include "../tests/model/StateTestProjects.h"

#include "model/ProjectTree.h"
#include "processor/DustgrooveGeneratorAudioProcessor.h"
#include "processor/HostState.h"

#include <numeric>

namespace dsg
{
    namespace
    {
        // A dense sixteen-bar project (every lane on every step) inside the plug-in's own parameter state.
        struct DenseState
        {
            PatternProject project = testprojects::makeDenseProject();
            juce::ValueTree parameterState;

            DenseState()
            {
                DustgrooveGeneratorAudioProcessor processor;
                processor.setParameterValue ("bars", 4.0f); // sixteen bars
                parameterState = processor.parameters.copyState();
            }

            juce::MemoryBlock save() const
            {
                auto state = HostState::makeStateTree (parameterState);
                HostState::writeProjectIntoStateTree (state, project);
                juce::MemoryBlock block;
                HostState::writeEnvelope (state, block);
                return block;
            }
        };

        const DenseState& denseState()
        {
            static const DenseState state;
            return state;
        }

        void setSizeCounters (benchmark::State& state, const juce::MemoryBlock& block)
        {
            state.counters["state_bytes"] = static_cast<double> (block.getSize());
            state.counters["notes"] = static_cast<double> (std::accumulate (denseState().project.tracks.begin(),
                                                                            denseState().project.tracks.end(),
                                                                            size_t { 0 },
                                                                            [] (size_t sum, const LaneTrack& t)
                                                                            { return sum + t.notes.size() + t.baseNotes.size(); }));
        }
    } // namespace

    // The whole save: state tree, project tree and envelope.
    void BM_StateSaveDense16Bars (benchmark::State& state)
    {
        const auto& dense = denseState();
        juce::MemoryBlock block;

        for (auto _ : state)
        {
            block = dense.save();
            benchmark::DoNotOptimize (block.getData());
        }

        setSizeCounters (state, block);
    }
    BENCHMARK (BM_StateSaveDense16Bars)->Unit (benchmark::kMillisecond);

    // What the save does while it holds the project lock: it copies the live project and writes the
    // tree from the copy after unlocking. Writing the tree under the lock is shown for comparison.
    void BM_StateSaveLockedCopyDense16Bars (benchmark::State& state)
    {
        const auto& dense = denseState();

        for (auto _ : state)
        {
            auto copy = dense.project;
            benchmark::DoNotOptimize (copy.tracks.data());
        }
    }
    BENCHMARK (BM_StateSaveLockedCopyDense16Bars)->Unit (benchmark::kMillisecond);

    void BM_StateProjectTreeWriteDense16Bars (benchmark::State& state)
    {
        const auto& dense = denseState();
        auto tree = HostState::makeStateTree (dense.parameterState);

        for (auto _ : state)
            HostState::writeProjectIntoStateTree (tree, dense.project);
    }
    BENCHMARK (BM_StateProjectTreeWriteDense16Bars)->Unit (benchmark::kMillisecond);

    // The whole restore: envelope check, XML, tree and the repaired project.
    void BM_StateRestoreDense16Bars (benchmark::State& state)
    {
        const auto& dense = denseState();
        const auto block = dense.save();

        for (auto _ : state)
        {
            const auto tree = HostState::readEnvelope (block.getData(), static_cast<int> (block.getSize()));
            auto project = HostState::loadProjectFromStateTree (tree, dense.project.settings);
            benchmark::DoNotOptimize (project.tracks.data());
        }

        setSizeCounters (state, block);
    }
    BENCHMARK (BM_StateRestoreDense16Bars)->Unit (benchmark::kMillisecond);

    // What the host waits for: the processor's own save and restore of the dense state (the restore
    // includes the lane-sample rescan of an empty sample folder).
    void BM_ProcessorGetStateDense16Bars (benchmark::State& state)
    {
        DustgrooveGeneratorAudioProcessor processor;
        const auto block = denseState().save();
        processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));

        for (auto _ : state)
        {
            juce::MemoryBlock saved;
            processor.getStateInformation (saved);
            benchmark::DoNotOptimize (saved.getData());
        }
    }
    BENCHMARK (BM_ProcessorGetStateDense16Bars)->Unit (benchmark::kMillisecond);

    void BM_ProcessorSetStateDense16Bars (benchmark::State& state)
    {
        DustgrooveGeneratorAudioProcessor processor;
        const auto block = denseState().save();

        for (auto _ : state)
            processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    }
    BENCHMARK (BM_ProcessorSetStateDense16Bars)->Unit (benchmark::kMillisecond);
} // namespace dsg
