#include "ReferenceMetadataFuzzEntry.h"

#include <cstdlib>

// libFuzzer entry: every input goes through the Style Lab's metadata.json reader as the text of a
// file, and an accepted one through the note inputs and the apply; a broken invariant aborts so the
// fuzzer keeps the input.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    if (! dsg::fuzz::runReferenceMetadataInput (data, size))
        std::abort();

    return 0;
}
