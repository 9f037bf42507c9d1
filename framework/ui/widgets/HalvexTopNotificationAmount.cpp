#include "framework/ui/widgets/HalvexTopNotificationAmount.h"

#include "framework/ui/HalvexFonts.h"

namespace halvex
{
HalvexTopNotificationAmount::HalvexTopNotificationAmount()
{
    setInterceptsMouseClicks (false, false);
}

HalvexTopNotificationAmount::~HalvexTopNotificationAmount() = default;

void HalvexTopNotificationAmount::paint (juce::Graphics& g)
{
    if (count <= 0)
        return;

    const auto b = getLocalBounds();

    g.setColour (badgeColour);
    g.fillRoundedRectangle ((float) b.getX() + 1.0f, (float) b.getY() + 1.0f,
                            (float) juce::jmax (0, b.getWidth() - 2), (float) juce::jmax (0, b.getHeight() - 2),
                            (float) cornerSize);

    g.setFont (HalvexFonts::regular (12.0f));
    g.setColour (textColour);
    g.drawText (juce::String (count), b.getX() + 2, b.getY() + 2,
                juce::jmax (0, b.getWidth() - 4), juce::jmax (0, b.getHeight() - 4),
                juce::Justification::centred, true);
}
} // namespace halvex
