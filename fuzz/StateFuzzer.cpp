#include "StateFuzzEntry.h"

#include "platform/AppFolder.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace
{
    // The processor needs a message manager for its timer, and its sample rescans read the
    // application folder: a temporary one, so the run never reaches the user's Documents folder.
    struct FuzzEnvironment
    {
        FuzzEnvironment()
        {
            appFolder.createDirectory();
            dsg::platform::setAppFolderOverride (appFolder);
        }

        juce::ScopedJuceInitialiser_GUI juce;
        juce::File appFolder = juce::File::createTempFile ("vork-fuzz");
        std::unique_ptr<dsg::fuzz::StateRoundTrip> roundTrip;
    };

    FuzzEnvironment* environment = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size);

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    environment = new FuzzEnvironment(); // lives until the process ends
    environment->roundTrip = std::make_unique<dsg::fuzz::StateRoundTrip>();
    std::atexit ([]
                 { environment->appFolder.deleteRecursively(); });
    return 0;
}

// libFuzzer entry: every input goes through the host-state round trip; a broken invariant aborts so
// the fuzzer keeps the input.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    if (const auto failure = environment->roundTrip->run (data, size); failure.isNotEmpty())
    {
        std::fprintf (stderr, "state round trip: %s\n", failure.toRawUTF8());
        std::abort();
    }

    return 0;
}
