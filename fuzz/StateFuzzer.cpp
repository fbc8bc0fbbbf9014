#include "StateFuzzEntry.h"

#include <cstdlib>

// libFuzzer entry: every input goes through the host-state reader; a broken invariant aborts so the
// fuzzer keeps the input.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    if (! dsg::fuzz::runStateInput (data, size))
        std::abort();

    return 0;
}
