#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

#include "platform/AppFolder.h"

// Benchmarks run with a message manager and a throw-away application folder, like the tests.
int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    const auto appFolder = juce::File::createTempFile ("vork-bench");
    appFolder.createDirectory();
    dsg::platform::setAppFolderOverride (appFolder);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    dsg::platform::setAppFolderOverride (std::nullopt);
    appFolder.deleteRecursively();
    return 0;
}
