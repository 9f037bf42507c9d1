#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tolvane::test
{
/** The item reached by following sub-menu names down to an entry's text; null when there is none. */
inline const juce::PopupMenu::Item* findMenuItem (const juce::PopupMenu& menu, const juce::StringArray& path)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();

        if (item.isSeparator || item.text != path[0])
            continue;

        if (path.size() == 1)
            return &item;

        if (item.subMenu != nullptr)
        {
            juce::StringArray rest (path);
            rest.remove (0);
            return findMenuItem (*item.subMenu, rest);
        }
    }

    return nullptr;
}

/** One line per entry, sub-menu entries indented under their sub-menu: "text", "text *" when
    ticked, "text >" for a sub-menu, "---" for a separator, "(disabled)" after entries that
    cannot be picked. */
inline juce::StringArray outlineMenu (const juce::PopupMenu& menu, const juce::String& indent = {})
{
    juce::StringArray lines;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();

        if (item.isSeparator)
        {
            lines.add (indent + "---");
            continue;
        }

        auto line = indent + item.text;

        if (item.subMenu != nullptr)
            line << " >";
        if (item.isTicked)
            line << " *";
        if (! item.isEnabled)
            line << " (disabled)";

        lines.add (line);

        if (item.subMenu != nullptr)
            lines.addArray (outlineMenu (*item.subMenu, indent + "  "));
    }

    return lines;
}

/** The paths ("Sub-menu/Entry") of every ticked entry. */
inline juce::StringArray tickedMenuEntries (const juce::PopupMenu& menu, const juce::String& prefix = {})
{
    juce::StringArray ticked;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();

        if (item.isTicked)
            ticked.add (prefix + item.text);

        if (item.subMenu != nullptr)
            ticked.addArray (tickedMenuEntries (*item.subMenu, prefix + item.text + "/"));
    }

    return ticked;
}
} // namespace tolvane::test
