/*
 * Converts a project tree into nested JSON objects by calling itself for each child, depth first,
 * so the tree's nesting becomes the JSON's nesting.
 */
#include "library/PatternJson.h"

namespace dsg
{
    juce::var valueTreeToJson (const juce::ValueTree& tree)
    {
        auto* object = new juce::DynamicObject();
        // The var takes a counted reference at once, so the object is released even if a later
        // step throws.
        juce::var result (object);
        auto* properties = new juce::DynamicObject();
        juce::var propertiesVar (properties);
        juce::Array<juce::var> children;

        if (tree.isValid())
        {
            for (int i = 0; i < tree.getNumProperties(); ++i)
            {
                const auto name = tree.getPropertyName (i);
                properties->setProperty (name, tree.getProperty (name));
            }

            for (const auto& child : tree)
                children.add (valueTreeToJson (child));
        }

        // An invalid tree still yields all three keys, with empty contents.
        object->setProperty ("type", tree.isValid() ? tree.getType().toString() : juce::String());
        object->setProperty ("properties", propertiesVar);
        object->setProperty ("children", children);
        return result;
    }
} // namespace dsg
