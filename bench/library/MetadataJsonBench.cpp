#include "library/ReferenceJson.h"
#include "library/ReferenceMetadataReader.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace dsg;

namespace
{
    enum TextKind
    {
        plainText,
        nulEscapes, // "\u0000", which the reader rewrites before the framework's parser sees it
        loneSurrogateEscapes, // "\ud83d" without its partner, rewritten likewise
        strayBytes // Windows-1252 "é" in a UTF-8 file, one U+FFFD each
    };

    // The bytes of a metadata.json whose mood is one text of about `bytes` bytes of that kind.
    std::string metadataOf (TextKind kind, size_t bytes)
    {
        const std::string unit = kind == nulEscapes ? "\\u0000" : kind == loneSurrogateEscapes ? "\\ud83d" : kind == strayBytes ? "caf\xe9 " : "abcdef";
        std::string text = "{\"genre\": \"Rap\", \"mood\": \"";

        while (text.size() < bytes)
            text += unit;

        return text + "\", \"runtimeLaneOrder\": [], \"laneLayout\": []}";
    }
} // namespace

// One metadata.json as the reference browser reads it: its bytes made text, then parsed into a record.
// What it costs follows its size, whatever its one text holds.
static void BM_MetadataJsonRead (benchmark::State& state)
{
    const auto bytes = metadataOf ((TextKind) state.range (0), (size_t) state.range (1) << 20);

    for (auto _ : state)
    {
        juce::String error;
        const auto record = loadReferenceMetadataFile (metadataTextFromData (bytes.data(), bytes.size()), {}, &error);

        if (! record.has_value())
            state.SkipWithError (error.toRawUTF8());

        benchmark::DoNotOptimize (record);
    }

    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) bytes.size());
    state.SetLabel (state.range (0) == plainText ? "plain text" : state.range (0) == nulEscapes ? "\\u0000 escapes" : state.range (0) == loneSurrogateEscapes ? "lone \\ud83d escapes" : "stray bytes");
}
BENCHMARK (BM_MetadataJsonRead)
    ->ArgsProduct ({ { plainText, nulEscapes, loneSurrogateEscapes, strayBytes }, { 1, 4 } })
    ->Unit (benchmark::kMillisecond);

// Writing a text of characters beyond the basic plane, which the framework's writer escapes as
// surrogate pairs and the metadata writer turns back into the characters themselves.
static void BM_MetadataJsonWriteEmoji (benchmark::State& state)
{
    // A MiB of four-byte characters.
    const auto drums = juce::String::repeatedString (juce::CharPointer_UTF8 ("\xf0\x9f\xa5\x81"), (int) state.range (0) * 1024 * 256);

    auto root = stylelab::makeObject();
    root.getDynamicObject()->setProperty ("mood", drums);

    for (auto _ : state)
        benchmark::DoNotOptimize (stylelab::toJsonText (root));
}
BENCHMARK (BM_MetadataJsonWriteEmoji)->Arg (1)->Unit (benchmark::kMillisecond);
