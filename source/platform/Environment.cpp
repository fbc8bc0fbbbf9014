/*
 * Lookups ask a mutex-guarded table of overrides first and turn to the process environment only
 * when the table has no entry for the name.
 */
#include "platform/Environment.h"

#include <cstdlib>
#include <map>
#include <mutex>

namespace dsg::platform
{
    namespace
    {
        std::mutex overrideMutex;
        std::map<juce::String, std::optional<juce::String>> overrides; // guarded by overrideMutex
    } // namespace

    std::optional<juce::String> getEnvironmentVariable (const juce::String& name)
    {
        {
            // The inner block releases the lock before getenv is called, so the mutex guards the
            // table alone.
            const std::lock_guard<std::mutex> lock (overrideMutex);
            const auto found = overrides.find (name);
            // An entry that holds nothing still counts as found, so a variable that is really set
            // can be answered as not set.
            if (found != overrides.end())
                return found->second;
        }

        if (const char* value = std::getenv (name.toRawUTF8()))
            return juce::String::fromUTF8 (value);

        return std::nullopt;
    }

    void setEnvironmentOverride (const juce::String& name, std::optional<juce::String> value)
    {
        const std::lock_guard<std::mutex> lock (overrideMutex);
        overrides[name] = std::move (value);
    }

    void clearEnvironmentOverrides()
    {
        const std::lock_guard<std::mutex> lock (overrideMutex);
        overrides.clear();
    }
} // namespace dsg::platform
