#include "framework/ui/controls/ControlModifiers.h"

namespace halvex
{
juce::ModifierKeys getControlModifiers (const juce::MouseEvent& event, bool leftHanded)
{
    return leftHanded ? swapMouseButtonsForLeftHand (event.mods) : event.mods;
}

bool isContextMenuPress (juce::ModifierKeys modifiers)
{
    return modifiers.isRightButtonDown() || modifiers.isCtrlDown();
}

juce::ModifierKeys swapMouseButtonsForLeftHand (juce::ModifierKeys modifiers)
{
    int flags = modifiers.getRawFlags();

    if ((flags & juce::ModifierKeys::rightButtonModifier) != 0)
        flags = (flags & ~juce::ModifierKeys::rightButtonModifier) | juce::ModifierKeys::leftButtonModifier;
    else
        flags = (flags & ~juce::ModifierKeys::leftButtonModifier) | juce::ModifierKeys::rightButtonModifier;

    return juce::ModifierKeys (flags);
}

juce::Component& getAncestorOrLast (juce::Component& component, int generations)
{
    auto* current = &component;

    for (int i = 0; i < generations; ++i)
    {
        auto* parent = current->getParentComponent();

        if (parent == nullptr)
            break;

        current = parent;
    }

    return *current;
}
} // namespace halvex
