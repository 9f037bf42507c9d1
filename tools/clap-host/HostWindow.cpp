/*
 * Drives one top-level X11 window for showing a plug-in's editor. create opens the display,
 * requires the XTest extension and makes a window of fixed size. The Connection it owns destroys
 * that window and closes the display when the HostWindow goes. processEvents keeps the mapped flag
 * current from map notifications. capture reads the window back as 0xffRRGGBB pixels once it is
 * viewable at the size last asked for, and the mouse and key methods send synthetic input through
 * XTest at root coordinates.
 */
#include "HostWindow.h"

#include "XErrorLog.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>

namespace tolvane::host
{
bool Capture::isUniform() const
{
    // An empty capture counts as uniform: all_of is true on an empty range, and front is then
    // never read.
    return std::all_of (pixels.begin(), pixels.end(), [this] (uint32_t pixel) { return pixel == pixels.front(); });
}

struct HostWindow::Connection
{
    ~Connection()
    {
        if (window != 0)
            XDestroyWindow (display, window);

        XErrorLog::closing (display);
        XCloseDisplay (display);
    }

    Display* display = nullptr;
    Window window = 0;
};

std::unique_ptr<HostWindow> HostWindow::create (uint32_t width, uint32_t height, const std::string& title, std::string& error)
{
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
    {
        error = "cannot open the X display (is DISPLAY set?)";
        return nullptr;
    }

    XErrorLog::install (display);
    auto connection = std::make_unique<Connection>();
    connection->display = display;

    int eventBase = 0, errorBase = 0, major = 0, minor = 0;

    if (! XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor))
    {
        error = "the X server offers no XTest extension for mouse clicks";
        // Returning here drops connection, which closes the display; window is still 0, so nothing
        // is destroyed.
        return nullptr;
    }

    const auto screen = DefaultScreen (display);
    // Width and height are raised to at least 1 because X refuses zero-sized windows; currentWidth
    // still keeps the size asked for.
    connection->window = XCreateSimpleWindow (display, RootWindow (display, screen), 0, 0, std::max (width, 1u),
                                              std::max (height, 1u), 0, BlackPixel (display, screen), BlackPixel (display, screen));
    XStoreName (display, connection->window, title.c_str());
    // Structure notifications are the map and unmap events that processEvents reads.
    XSelectInput (display, connection->window, StructureNotifyMask);

    // A fixed size, as a host window for an editor of that size.
    if (auto* hints = XAllocSizeHints())
    {
        // Equal minimum and maximum sizes ask the window manager to keep the window at this size.
        hints->flags = PMinSize | PMaxSize;
        hints->min_width = hints->max_width = (int) width;
        hints->min_height = hints->max_height = (int) height;
        XSetWMNormalHints (display, connection->window, hints);
        XFree (hints);
    }

    // Sync so that the server has created the window before the caller passes its id on.
    XSync (display, False);
    return std::unique_ptr<HostWindow> (new HostWindow (std::move (connection), width, height));
}

HostWindow::HostWindow (std::unique_ptr<Connection> connection, uint32_t width, uint32_t height)
    : x (std::move (connection)), currentWidth (width), currentHeight (height)
{
}

HostWindow::~HostWindow() = default;

unsigned long HostWindow::windowId() const noexcept
{
    return x->window;
}

void HostWindow::map()
{
    XMapRaised (x->display, x->window);
    XFlush (x->display);
}

void HostWindow::unmap()
{
    XUnmapWindow (x->display, x->window);
    XFlush (x->display);
}

void HostWindow::resize (uint32_t width, uint32_t height)
{
    // The hints change first, because while the old fixed sizes stand a window manager may hold
    // the window at its old size.
    if (auto* hints = XAllocSizeHints())
    {
        hints->flags = PMinSize | PMaxSize;
        hints->min_width = hints->max_width = (int) width;
        hints->min_height = hints->max_height = (int) height;
        XSetWMNormalHints (x->display, x->window, hints);
        XFree (hints);
    }

    XResizeWindow (x->display, x->window, std::max (width, 1u), std::max (height, 1u));
    XFlush (x->display);
    // The unclamped size is kept, and capture takes a picture only once the server reports exactly
    // this size.
    currentWidth = width;
    currentHeight = height;
}

void HostWindow::processEvents()
{
    // Drains every queued event without blocking; only this window's map state is tracked, and
    // other events are dropped.
    while (XPending (x->display) > 0)
    {
        XEvent event;
        XNextEvent (x->display, &event);

        if (event.type == MapNotify && event.xmap.window == x->window)
            mapped = true;
        else if (event.type == UnmapNotify && event.xunmap.window == x->window)
            mapped = false;
    }
}

namespace
{
/** A pixel of an image in the server's format as 0xffRRGGBB: each channel's mask gives its
    position and width. */
uint32_t colourOf (XImage& image, uint32_t column, uint32_t row)
{
    // Scales one channel to 0..255 from its mask, e.g. mask 0xF800 gives shift 11 and maximum 31,
    // so a field of 16 becomes 16*255/31 = 131. A zero mask gives 0 and keeps the shift loop from
    // running forever.
    const auto channel = [] (unsigned long pixel, unsigned long mask) -> uint32_t
    {
        if (mask == 0)
            return 0;

        int shift = 0;
        while (((mask >> shift) & 1u) == 0)
            ++shift;

        const auto maximum = mask >> shift;
        return (uint32_t) (((pixel & mask) >> shift) * 255u / maximum);
    };

    const auto pixel = XGetPixel (&image, (int) column, (int) row);
    return 0xff000000u | channel (pixel, image.red_mask) << 16 | channel (pixel, image.green_mask) << 8
           | channel (pixel, image.blue_mask);
}
} // namespace

std::optional<Capture> HostWindow::capture()
{
    // Sync first, so that requests already sent, such as a resize, are applied before the
    // attributes are read.
    XSync (x->display, False);

    // Until the window manager has given the window the size asked for, there is nothing to take.
    XWindowAttributes attributes {};

    if (XGetWindowAttributes (x->display, x->window, &attributes) == 0 || attributes.map_state != IsViewable
        || attributes.width != (int) currentWidth || attributes.height != (int) currentHeight)
        return std::nullopt;

    // ZPixmap with all planes gives whole pixels that colourOf can split by mask.
    auto* image = XGetImage (x->display, x->window, 0, 0, currentWidth, currentHeight, AllPlanes, ZPixmap);

    if (image == nullptr)
        return std::nullopt;

    Capture result;
    result.width = currentWidth;
    result.height = currentHeight;
    result.pixels.reserve ((size_t) currentWidth * currentHeight);

    // Row by row, so pixel (column, row) lands at index row * width + column.
    for (uint32_t row = 0; row < currentHeight; ++row)
    {
        for (uint32_t column = 0; column < currentWidth; ++column)
        {
            result.pixels.push_back (colourOf (*image, column, row));
        }
    }

    XDestroyImage (image);
    return result;
}

// Reads the root window rather than this one, so the result is what the screen shows at that
// point, including anything covering the window; a point off the screen gives nullopt.
std::optional<uint32_t> HostWindow::colourOnScreenAt (int windowX, int windowY)
{
    XSync (x->display, False);

    const auto root = DefaultRootWindow (x->display);
    int rootX = 0, rootY = 0;
    Window child = 0;
    XTranslateCoordinates (x->display, x->window, root, windowX, windowY, &rootX, &rootY, &child);

    const auto screen = DefaultScreen (x->display);

    if (rootX < 0 || rootY < 0 || rootX >= DisplayWidth (x->display, screen) || rootY >= DisplayHeight (x->display, screen))
        return std::nullopt;

    auto* image = XGetImage (x->display, root, rootX, rootY, 1, 1, AllPlanes, ZPixmap);

    if (image == nullptr)
        return std::nullopt;

    const auto colour = colourOf (*image, 0, 0);
    XDestroyImage (image);
    return colour;
}

void HostWindow::moveMouseTo (int windowX, int windowY)
{
    int rootX = 0, rootY = 0;
    Window child = 0;
    // XTest motion takes root coordinates, so the window point is translated first.
    XTranslateCoordinates (x->display, x->window, DefaultRootWindow (x->display), windowX, windowY, &rootX, &rootY, &child);
    XTestFakeMotionEvent (x->display, DefaultScreen (x->display), rootX, rootY, CurrentTime);
    XFlush (x->display);
}

void HostWindow::setButton (int button, bool pressed)
{
    // Button 1 is the left button; a click takes two calls, pressed true then pressed false.
    XTestFakeButtonEvent (x->display, (unsigned int) button, pressed ? True : False, CurrentTime);
    XFlush (x->display);
}

void HostWindow::moveMouseAway()
{
    const auto screen = DefaultScreen (x->display);
    // Moves the pointer to the bottom-right pixel of the screen.
    XTestFakeMotionEvent (x->display, screen, DisplayWidth (x->display, screen) - 1, DisplayHeight (x->display, screen) - 1, CurrentTime);
    XFlush (x->display);
}

void HostWindow::typeKey (const char* keyName)
{
    // keyName is a keysym name such as "Return"; the key is pressed and released at once.
    const auto code = XKeysymToKeycode (x->display, XStringToKeysym (keyName));
    XTestFakeKeyEvent (x->display, code, True, CurrentTime);
    XTestFakeKeyEvent (x->display, code, False, CurrentTime);
    XFlush (x->display);
}

std::pair<int, int> HostWindow::positionOnScreen() const
{
    int rootX = 0, rootY = 0;
    Window child = 0;
    XTranslateCoordinates (x->display, x->window, DefaultRootWindow (x->display), 0, 0, &rootX, &rootY, &child);
    return { rootX, rootY };
}

unsigned int HostWindow::embeddedWindowCount() const
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    XSync (x->display, False);

    // Counts the window's direct children, where an editor given this window as parent embeds; 0
    // if the query fails.
    if (XQueryTree (x->display, x->window, &root, &parent, &children, &count) == 0)
        return 0;

    if (children != nullptr)
        XFree (children);

    return count;
}

bool HostWindow::windowExists (unsigned long window)
{
    XWindowAttributes attributes {};
    // Takes any window id; for a window that no longer exists, the attribute query returns 0.
    const bool exists = XGetWindowAttributes (x->display, window, &attributes) != 0;
    XSync (x->display, False);
    return exists;
}

void HostWindow::destroyWindow()
{
    XDestroyWindow (x->display, x->window);
    XSync (x->display, False);
    // Zeroing the id keeps the Connection's destructor from destroying the window a second time.
    x->window = 0;
    mapped = false;
}
} // namespace tolvane::host
