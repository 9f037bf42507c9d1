#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tolvane::host
{
/** Pixels of a capture, row by row, each 0xffRRGGBB. */
struct Capture
{
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> pixels;

    bool operator== (const Capture& other) const
    {
        return width == other.width && height == other.height && pixels == other.pixels;
    }

    /** True when every pixel has the same colour (or there is none). */
    bool isUniform() const;
};

/** A top-level X11 window of our own, as a host opens one for a plug-in's editor: the editor
    embeds itself into it (its id goes to the gui extension's set_parent). It can capture what
    it shows, the embedded editor included, and click into it through the XTest extension, so
    the pointer really moves and presses as a user's would. */
class HostWindow
{
public:
    /** Opens a connection to the X display and creates the window (not yet mapped). */
    static std::unique_ptr<HostWindow> create (uint32_t width, uint32_t height, const std::string& title, std::string& error);
    ~HostWindow();

    HostWindow (const HostWindow&) = delete;
    HostWindow& operator= (const HostWindow&) = delete;

    unsigned long windowId() const noexcept;
    uint32_t width() const noexcept { return currentWidth; }
    uint32_t height() const noexcept { return currentHeight; }

    void map();
    void unmap();
    void resize (uint32_t width, uint32_t height);

    /** Handles the window's pending X events; call it as often as the plug-in's main thread. */
    void processEvents();
    bool isMapped() const noexcept { return mapped; }

    /** What the window shows now, embedded windows included; nothing when the server refuses.
        Where another window covers it, what it gives is the server's choice. */
    std::optional<Capture> capture();

    /** What the screen shows at a point of the window, whichever window is on top there. */
    std::optional<uint32_t> colourOnScreenAt (int x, int y);

    /** Moves the pointer to a point of the window and presses or releases a mouse button there. */
    void moveMouseTo (int x, int y);
    void setButton (int button, bool pressed);
    /** Moves the pointer to the far corner of the screen, away from every window of ours. */
    void moveMouseAway();
    /** Presses and releases a key (an X keysym name such as "Return"), wherever the focus is. */
    void typeKey (const char* keyName);

    /** Where the window's top-left corner is on the screen. */
    std::pair<int, int> positionOnScreen() const;

    /** How many windows are inside ours: the editor's, once it has embedded itself. */
    unsigned int embeddedWindowCount() const;

    /** Asks on the host's own connection whether a window exists, as a host checks a window id it
        was handed: one that names nothing earns the host an X error of its own. */
    bool windowExists (unsigned long window);

    /** Destroys the window now, as a host in a hurry does before it destroys the editor in it. */
    void destroyWindow();

private:
    struct Connection;

    HostWindow (std::unique_ptr<Connection> connection, uint32_t width, uint32_t height);

    std::unique_ptr<Connection> x;
    uint32_t currentWidth;
    uint32_t currentHeight;
    bool mapped = false;
};
} // namespace tolvane::host
