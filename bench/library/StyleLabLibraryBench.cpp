#include "engines/dustgroove/DustgrooveEngine.h"
#include "generation/ReferenceMetadataCache.h"
#include "generation/StyleReferenceSet.h"
#include "library/ReferenceLibrary.h"
#include "library/ReferenceMetadataReader.h"
#include "platform/AppFolder.h"

#include <benchmark/benchmark.h>

#include <map>

using namespace dsg;

namespace
{
    constexpr int referenceBars = 16;

    // Points the application folder elsewhere for one benchmark and back at the run's folder after.
    struct AppFolderScope
    {
        explicit AppFolderScope (const juce::File& folder) { platform::setAppFolderOverride (folder); }
        ~AppFolderScope() { platform::setAppFolderOverride (previous); }

        const juce::File previous = platform::getAppFolder();
    };

    // A library of `count` saved Dust Groove / Classic references, each a generated 16-bar pattern of
    // its own seed, built once per count inside the run's application folder. File times are set an
    // hour back, as for references saved earlier, so the reference cache may keep them.
    juce::File libraryOf (int count)
    {
        static std::map<int, juce::File> libraries;

        if (const auto found = libraries.find (count); found != libraries.end())
            return found->second;

        const auto appFolder = platform::getAppFolder().getChildFile ("library" + juce::String (count));
        appFolder.createDirectory();
        const AppFolderScope restore (appFolder);

        DustgrooveEngine engine;
        StyleLabState state;
        state.genre = "Dust Groove";
        state.substyle = "Classic";
        state.bars = referenceBars;

        for (int i = 0; i < count; ++i)
        {
            platform::setAppFolderOverride (juce::File()); // generate without any library
            auto project = makeDefaultPatternProject();
            project.settings.bars = referenceBars;
            project.settings.seed = 1 + i;
            engine.generate (project);

            platform::setAppFolderOverride (appFolder);
            state.referencePriority = i % 100;
            const auto saved = saveStyleLabReference (project, state);

            if (! saved.ok)
                throw std::runtime_error (saved.error.toStdString());
        }

        const auto earlier = juce::Time::getCurrentTime() - juce::RelativeTime::hours (1);

        for (const auto& file : appFolder.findChildFiles (juce::File::findFiles, true, "metadata.json"))
            file.setLastModificationTime (earlier);

        libraries[count] = appFolder;
        return appFolder;
    }

    juce::File referenceRootOf (int count)
    {
        return libraryOf (count).getChildFile (platform::styleLabFolderName);
    }
} // namespace

// The reference browser's reload: every metadata.json of the library read and parsed again.
static void BM_StyleLabScan (benchmark::State& state)
{
    const auto root = referenceRootOf ((int) state.range (0));

    for (auto _ : state)
        benchmark::DoNotOptimize (scanStyleLabReferences (root).records.size());
}
BENCHMARK (BM_StyleLabScan)->Arg (20)->Arg (200)->Unit (benchmark::kMillisecond);

// The reference selection of one generation, with the parsed files kept from the previous one.
static void BM_StyleLabReferenceSetLoad (benchmark::State& state)
{
    const auto root = referenceRootOf ((int) state.range (0));
    clearReferenceMetadataCache();
    benchmark::DoNotOptimize (loadStyleLabReferenceSet ("Dust Groove", "Classic", root, nullptr, nullptr));

    for (auto _ : state)
        benchmark::DoNotOptimize (loadStyleLabReferenceSet ("Dust Groove", "Classic", root, nullptr, nullptr));
}
BENCHMARK (BM_StyleLabReferenceSetLoad)->Arg (20)->Arg (200)->Unit (benchmark::kMillisecond);

// The first selection after start-up: every file read and parsed.
static void BM_StyleLabReferenceSetLoadCold (benchmark::State& state)
{
    const auto root = referenceRootOf ((int) state.range (0));

    for (auto _ : state)
    {
        clearReferenceMetadataCache();
        benchmark::DoNotOptimize (loadStyleLabReferenceSet ("Dust Groove", "Classic", root, nullptr, nullptr));
    }
}
BENCHMARK (BM_StyleLabReferenceSetLoadCold)->Arg (20)->Arg (200)->Unit (benchmark::kMillisecond);
