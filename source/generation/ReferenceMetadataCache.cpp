/*
 * Serves parsed metadata.json content from a map shared by all threads, so that files which have
 * not changed need no new parse. A request looks first in the calling thread's innermost read
 * scope, if one is open, then in the shared map, where an entry counts only while the file's stamp
 * still matches, and reads the file last. One mutex guards the map and its note total, while
 * reading and parsing run without it. Results are shared pointers to const values, so emptying the
 * map does not disturb callers that still hold one.
 */
#include "generation/ReferenceMetadataCache.h"

#include "library/ReferenceJson.h"
#include "platform/FileStamp.h"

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
        constexpr std::int64_t unsettledNanos = 2000000000;
        constexpr std::int64_t nanosPerMilli = 1000000;

        struct Entry
        {
            platform::FileStamp stamp;
            std::shared_ptr<const CachedReferenceMetadata> value;
        };

        struct Cache
        {
            std::mutex lock;
            std::unordered_map<juce::String, Entry, ReferencePathHash> entries;
            // Sum of noteCountOf over the entries, kept up to date so that the bound can be tested
            // without walking the map.
            size_t notes = 0;
        };

        Cache& cache()
        {
            static Cache instance;
            return instance;
        }

        thread_local ReferenceReadScope* currentScope = nullptr;

        size_t noteCountOf (const CachedReferenceMetadata& value)
        {
            const auto& n = value.notes;
            return n.hatNotes.size() + n.kickNotes.size() + n.snareNotes.size();
        }

        std::shared_ptr<const CachedReferenceMetadata> missingFile()
        {
            auto missing = std::make_shared<CachedReferenceMetadata>();
            missing->error = stylelab::metadataParseFailed;
            return missing;
        }

        // A file that cannot be read or parsed still gives an entry, with the reason in its error.
        // It is cached like a good one, so it is not tried again until its stamp changes.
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

        std::shared_ptr<const CachedReferenceMetadata> readThroughCache (const juce::File& file, const juce::String& path)
        {
            // Taken before the read: if the file changes during the read, the kept entry carries
            // the older stamp and fails the next comparison.
            const auto stamp = platform::stampOfFile (file);

            if (! stamp.isFile)
                return missingFile();

            auto& c = cache();

            {
                const std::lock_guard<std::mutex> guard (c.lock);
                const auto found = c.entries.find (path);

                if (found != c.entries.end() && found->second.stamp == stamp)
                    return found->second.value;
            }

            // Read and parse outside the lock; a file that changed meanwhile is read again next time.
            auto value = readEntry (file);
            const auto now = juce::Time::currentTimeMillis() * nanosPerMilli;

            if (now - stamp.modifiedNanos < unsettledNanos)
                return value;

            const auto notes = noteCountOf (*value);
            const std::lock_guard<std::mutex> guard (c.lock);

            if (c.entries.size() >= maxEntries || c.notes + notes > maxNotes)
            {
                c.entries.clear();
                c.notes = 0;
            }

            auto& entry = c.entries[path];
            // A new path has no value yet, while a changed file, or another thread that stored
            // first, leaves one whose notes must come off the total. Replacing 300 notes by 500
            // adds 200.
            c.notes -= entry.value != nullptr ? noteCountOf (*entry.value) : 0;
            entry = { stamp, value };
            c.notes += notes;
            return value;
        }
    } // namespace

    // Scopes may nest. The inner one starts with nothing seen, and the destructor puts the outer
    // one back, so they must end in reverse order on the thread that opened them.
    ReferenceReadScope::ReferenceReadScope()
        : outer (currentScope)
    {
        currentScope = this;
    }

    ReferenceReadScope::~ReferenceReadScope()
    {
        currentScope = outer;
    }

    std::shared_ptr<const CachedReferenceMetadata> readCachedReferenceMetadata (const juce::File& metadataFile)
    {
        const auto path = metadataFile.getFullPathName();

        if (path.isEmpty())
            return missingFile();

        if (currentScope == nullptr)
            return readThroughCache (metadataFile, path);

        auto& seen = currentScope->seen[path];

        // The result for a missing file is remembered too, so a file that appears later stays
        // missing for this scope.
        if (seen == nullptr)
            seen = readThroughCache (metadataFile, path);

        return seen;
    }

    void clearReferenceMetadataCache()
    {
        auto& c = cache();
        const std::lock_guard<std::mutex> guard (c.lock);
        c.entries.clear();
        c.notes = 0;
    }
} // namespace dsg
