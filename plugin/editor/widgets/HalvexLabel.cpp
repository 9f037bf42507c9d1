#include "plugin/editor/widgets/HalvexLabel.h"

HalvexLabel::~HalvexLabel() = default;

void HalvexLabel::mouseEnter (const juce::MouseEvent& event)
{
    juce::Label::mouseEnter (event);

    if (onClick)
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void HalvexLabel::mouseDown (const juce::MouseEvent& event)
{
    juce::Label::mouseDown (event);

    // The action may rebuild the panel that owns this label: run a copy, so that nothing of the
    // label is touched once it has started.
    if (auto action = onClick)
        action();
}
