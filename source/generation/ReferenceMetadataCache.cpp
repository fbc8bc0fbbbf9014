#include "generation/ReferenceMetadataCache.h"

#include "stylelab/ReferenceJson.h"

#include <map>
#include <mutex>

namespace dsg
{
    namespace
    {
        // Bounds of what the cache holds; past either it starts again empty.
        constexpr size_t maxEntries = 1024;
        constexpr size_t maxNotes = 4u * 1024u * 1024u;

        // File times may count whole seconds only: a file changed within the second it was read could
        // keep its time and size. Files this young are read every time.
        constexpr double unsettledSeconds = 2.0;

        struct Entry
        {
            juce::int64 size = 0;
            juce::Time modified;
            std::shared_ptr<const CachedReferenceMetadata> value;
        };

        struct Cache
        {
            std::mutex lock;
            std::map<juce::String, Entry> entries; // by full path
            size_t notes = 0;
        };

        Cache& cache()
        {
            static Cache instance;
            return instance;
        }

        size_t noteCountOf (const CachedReferenceMetadata& value)
        {
            const auto& n = value.notes;
            return n.hatNotes.size() + n.kickNotes.size() + n.snareNotes.size();
        }

        std::shared_ptr<const CachedReferenceMetadata> readEntry (const juce::File& file)
        {
            auto value = std::make_shared<CachedReferenceMetadata>();
            juce::String text;
            juce::var root;

            if (readMetadataFileText (file, text, value->error) && stylelab::parseMetadataJson (text, root, value->error))
            {
                value->record = parseStyleLabReference (root, file.getParentDirectory(), &value->error);
                value->notes = readReferenceNotesFromJson (root);
            }

            return value;
        }
    } // namespace

    std::shared_ptr<const CachedReferenceMetadata> readCachedReferenceMetadata (const juce::File& metadataFile)
    {
        if (metadataFile.getFullPathName().isEmpty() || ! metadataFile.existsAsFile())
        {
            auto missing = std::make_shared<CachedReferenceMetadata>();
            missing->error = stylelab::metadataParseFailed;
            return missing;
        }

        const auto path = metadataFile.getFullPathName();
        const auto size = metadataFile.getSize();
        const auto modified = metadataFile.getLastModificationTime();
        auto& c = cache();

        {
            const std::lock_guard<std::mutex> guard (c.lock);
            const auto found = c.entries.find (path);

            if (found != c.entries.end() && found->second.size == size && found->second.modified == modified)
                return found->second.value;
        }

        // Read and parse outside the lock; a file that changed meanwhile is read again next time.
        auto value = readEntry (metadataFile);

        if ((juce::Time::getCurrentTime() - modified).inSeconds() < unsettledSeconds)
            return value;

        const auto notes = noteCountOf (*value);

        const std::lock_guard<std::mutex> guard (c.lock);

        if (c.entries.size() >= maxEntries || c.notes + notes > maxNotes)
        {
            c.entries.clear();
            c.notes = 0;
        }

        auto& entry = c.entries[path];
        c.notes -= entry.value != nullptr ? noteCountOf (*entry.value) : 0;
        entry = { size, modified, value };
        c.notes += notes;
        return value;
    }

    void clearReferenceMetadataCache()
    {
        auto& c = cache();
        const std::lock_guard<std::mutex> guard (c.lock);
        c.entries.clear();
        c.notes = 0;
    }
} // namespace dsg
