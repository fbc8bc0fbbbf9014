#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace dsg::platform
{
    // The value of a process environment variable, or nothing when it is not set.
    std::optional<juce::String> getEnvironmentVariable (const juce::String& name);

    // Makes getEnvironmentVariable answer `value` for `name` (nothing = "not set"), for tests.
    void setEnvironmentOverride (const juce::String& name, std::optional<juce::String> value);
    void clearEnvironmentOverrides();
} // namespace dsg::platform
