/*
 * Flattens one level of a popup menu into plain items, so that a test can list their texts or look
 * one up by its text.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <stdexcept>
#include <vector>

namespace dsg::test
{
    // One item of a popup menu as a test reads it.
    struct MenuItem
    {
        int id = 0;
        juce::String text;
        bool enabled = false;
        bool ticked = false;
        // Null for an item without a submenu. The pointer isn't owned: it refers into the menu
        // that was read, which must outlive the item.
        const juce::PopupMenu* subMenu = nullptr;
    };

    // The items of one menu level, separators left out.
    inline std::vector<MenuItem> itemsOf (const juce::PopupMenu& menu)
    {
        std::vector<MenuItem> items;
        juce::PopupMenu::MenuItemIterator iterator (menu);

        while (iterator.next())
        {
            const auto& item = iterator.getItem();

            if (item.isSeparator)
                continue;

            items.push_back ({ item.itemID, item.text, item.isEnabled, item.isTicked, item.subMenu.get() });
        }

        return items;
    }

    inline juce::StringArray textsOf (const std::vector<MenuItem>& items)
    {
        juce::StringArray texts;
        for (const auto& item : items)
            texts.add (item.text);
        return texts;
    }

    // The first match wins if texts repeat. The reference points into `items`, so that vector must
    // stay alive and unchanged while it is used.
    inline const MenuItem& find (const std::vector<MenuItem>& items, const juce::String& text)
    {
        for (const auto& item : items)
            if (item.text == text)
                return item;

        throw std::logic_error ("no item " + text.toStdString());
    }
} // namespace dsg::test
