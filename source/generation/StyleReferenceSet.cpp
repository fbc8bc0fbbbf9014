#include "generation/StyleReferenceSet.h"

namespace dsg
{
    std::optional<StyleLabProfile> loadStyleLabReferenceSet (const juce::String&,
                                                             const juce::String&,
                                                             const juce::File&,
                                                             juce::String* message,
                                                             ReferenceSelectionReport* report)
    {
        if (message != nullptr)
            message->clear();

        if (report != nullptr)
            *report = {};

        return std::nullopt;
    }
} // namespace dsg
