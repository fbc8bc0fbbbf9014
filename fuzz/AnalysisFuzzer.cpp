#include "AnalysisFuzzEntry.h"

#include <cstdlib>

// libFuzzer entry: every input is read as an audio file and analysed; a broken invariant aborts so
// the fuzzer keeps the input.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    if (! dsg::fuzz::runAnalysisInput (data, size))
        std::abort();

    return 0;
}
