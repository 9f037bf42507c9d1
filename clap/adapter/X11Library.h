#pragma once

// For the files of the adapter that see Xlib: they include JUCE's X11 declarations first.

#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>

namespace halvex::clap::x11
{
/** JUCE's connection, or null while none is open: looking must not open one in a host that shows
    no editor. */
inline ::Display* juceDisplayIfOpen()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
}

/** JUCE's connection, opened if need be. */
inline ::Display* juceDisplay()
{
    return juce::XWindowSystem::getInstance()->getDisplay();
}

/** A symbol of the Xlib that JUCE loaded, or null. JUCE loads Xlib at run time and closes it with
    its last user, and may load it again elsewhere for the next: look it up each time it is
    needed, never keep it past the connection it was found for. */
template <typename Symbol>
Symbol* xlibSymbol (const char* name)
{
    void* library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);

    if (library == nullptr)
        return nullptr;

    auto* symbol = dlsym (library, name);
    dlclose (library); // JUCE's own handle keeps it loaded
    return reinterpret_cast<Symbol*> (symbol);
}
} // namespace halvex::clap::x11
