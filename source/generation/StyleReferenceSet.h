#pragma once

#include "generation/StyleProfile.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace dsg
{
    // A style profile built from the Style Lab references saved for a genre and substyle below the
    // library root, or nothing when no reference is usable; `message` then says why. The report is
    // filled in every case.
    //
    // No reference reader is wired in yet: this reads nothing and always answers "none", so every
    // generation takes the built-in profile.
    std::optional<StyleLabProfile> loadStyleLabReferenceSet (const juce::String& genreName,
                                                             const juce::String& substyleName,
                                                             const juce::File& libraryRoot,
                                                             juce::String* message,
                                                             ReferenceSelectionReport* report);
} // namespace dsg
