#pragma once

#include "generation/ReferenceNoteInputs.h"

#include <memory>
#include <optional>
#include <unordered_map>

// What one metadata.json gives the reference selection: its record (or why it has none) and its notes,
// both from one read and one parse of the file. Entries are kept per file and reused while the file's
// path, size and modification time stay the same, so a generation reads only the references that
// changed since the last one. Files modified in the last two seconds are not kept, since a file time
// may count whole seconds only.
namespace dsg
{
    struct CachedReferenceMetadata
    {
        std::optional<StyleLabReferenceRecord> record; // its folder is the file's folder
        juce::String error; // why there is no record
        ReferenceProjectNotes notes; // bar count 0: callers take it from their record
    };

    // The entry of a metadata.json file, read now or reused. A missing file gives an entry without a
    // record or notes. [any thread]
    std::shared_ptr<const CachedReferenceMetadata> readCachedReferenceMetadata (const juce::File& metadataFile);

    struct ReferencePathHash
    {
        size_t operator() (const juce::String& path) const noexcept { return (size_t) path.hashCode64(); }
    };

    // While one lives on a thread, each metadata file is looked at once: the selection that opened it
    // sees every reference as it was when first read, and does not check the same file again for each
    // of the inputs it builds from it.
    class ReferenceReadScope
    {
    public:
        ReferenceReadScope();
        ~ReferenceReadScope();

        ReferenceReadScope (const ReferenceReadScope&) = delete;
        ReferenceReadScope& operator= (const ReferenceReadScope&) = delete;

    private:
        friend std::shared_ptr<const CachedReferenceMetadata> readCachedReferenceMetadata (const juce::File&);

        ReferenceReadScope* outer;
        std::unordered_map<juce::String, std::shared_ptr<const CachedReferenceMetadata>, ReferencePathHash> seen;
    };

    // Forgets every entry (for tests and benchmarks that need a cold read). [any thread]
    void clearReferenceMetadataCache();
} // namespace dsg
