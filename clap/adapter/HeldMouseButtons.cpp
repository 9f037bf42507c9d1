#include "HeldMouseButtons.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace halvex::clap::HeldMouseButtons
{
namespace
{
void release (const juce::MouseInputSource& source)
{
    auto* component = source.getComponentUnderMouse();
    auto* peer = component != nullptr ? component->getPeer() : nullptr;

    if (peer == nullptr)
        return;

    // The keys JUCE's windows read next must not carry the button either.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withoutMouseButtons();
    peer->handleMouseEvent (source.getType(), peer->globalToLocal (source.getScreenPosition()), juce::ModifierKeys::currentModifiers,
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::Time::currentTimeMillis(), {}, source.getIndex());
}

template <typename Wanted>
void releaseDrags (Wanted&& wanted)
{
    // A copy: a control's mouse-up may open or close windows, and with them sources.
    const auto sources = juce::Desktop::getInstance().getMouseSources();

    for (const auto& source : sources)
        if (source.isDragging() && wanted (source.getComponentUnderMouse()))
            release (source);
}
} // namespace

void releaseDragIn (const juce::Component& component)
{
    releaseDrags ([&component] (const juce::Component* dragged)
                  { return dragged != nullptr && (dragged == &component || component.isParentOf (dragged)); });
}

void releaseEveryDrag()
{
    releaseDrags ([] (const juce::Component*) { return true; });
}
} // namespace halvex::clap::HeldMouseButtons
