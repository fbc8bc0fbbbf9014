#pragma once

#include <juce_core/juce_core.h>

namespace dsg
{
    // Substyle names of each genre, one per catalogue entry in catalogue order; a choice index of the
    // matching substyle parameter is an index into this list.
    juce::StringArray dustgrooveSubstyleNames();
    juce::StringArray rapSubstyleNames();
    juce::StringArray trapSubstyleNames();
    juce::StringArray drillSubstyleNames();
} // namespace dsg
