#include "MidiImportFuzzEntry.h"

#include <cstdlib>

// libFuzzer entry: every input goes through the MIDI import as the bytes of a file; a broken invariant
// aborts so the fuzzer keeps the input.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    if (! dsg::fuzz::runMidiImportInput (data, size))
        std::abort();

    return 0;
}
