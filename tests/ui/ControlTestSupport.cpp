#include "ui/ControlTestSupport.h"

#include "support/MessagePump.h"

namespace tolvane::test
{
juce::String describeMenu (const juce::PopupMenu& menu)
{
    juce::StringArray lines;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();

        if (item.isSeparator)
        {
            lines.add ("---");
            continue;
        }

        if (item.subMenu != nullptr)
        {
            lines.add (item.text + " [ " + describeMenu (*item.subMenu) + " ]");
            continue;
        }

        auto line = juce::String (item.itemID) + " " + item.text;

        if (item.image != nullptr)
            line << " (icon)";

        if (! item.isEnabled)
            line << " (disabled)";

        lines.add (line);
    }

    return lines.joinIntoString (" | ");
}

juce::StringArray MessageRecorder::collect()
{
    pumpMessagesFor (30);
    return messages;
}

juce::MouseEvent makeMouseEvent (juce::Component& component, juce::Point<float> position,
                                 juce::ModifierKeys modifiers, int numberOfClicks)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
             &component, &component, now, position, now, numberOfClicks, false };
}

void setRealtimeModifiers (juce::ModifierKeys modifiers)
{
    juce::ModifierKeys::currentModifiers = modifiers;
}

juce::ModalComponentManager& modal()
{
    return *juce::ModalComponentManager::getInstance();
}

int numberOfOpenMenus()
{
    return modal().getNumModalComponents();
}

void closeOpenMenus()
{
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessagesUntil ([] { return numberOfOpenMenus() == 0; }, generousWaitMs);
}

void closeOpenBoxes()
{
    while (modal().getNumModalComponents() > 0)
        modal().getModalComponent (0)->exitModalState (0);

    // A closed box is deleted, and its answer delivered, by a later message: let it arrive
    // before JUCE shuts down, or the shutdown leaves the timers of later tests dead.
    pumpMessagesFor (50);
}
} // namespace tolvane::test
