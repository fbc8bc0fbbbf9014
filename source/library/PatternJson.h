#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace dsg
{
    // A tree node as {"type", "properties", "children"}: the type name, every property in order with
    // its own value kind, and the children converted the same way. pattern.json holds the project tree
    // in this form; nothing reads it back.
    juce::var valueTreeToJson (const juce::ValueTree& tree);
} // namespace dsg
