#pragma once

namespace juce
{
class Component;
}

namespace halvex::clap
{
/** JUCE learns of a button's release only from its own windows. When the window a drag began in
    goes before the release (the host hides or destroys the editor, destroys or unmaps its own
    window), JUCE holds the button down for good: its next press, in any editor of the process,
    is taken as part of that drag, and the control under it never hears of it. These let the
    button go where the drag is, as a release there would: the control ends its drag itself.
    Message thread. */
namespace HeldMouseButtons
{
/** For a drag that began in this component or inside it, before its window goes. */
void releaseDragIn (const juce::Component& component);

/** For every drag JUCE still holds, once the server holds no button down any more. */
void releaseEveryDrag();
} // namespace HeldMouseButtons
} // namespace halvex::clap
