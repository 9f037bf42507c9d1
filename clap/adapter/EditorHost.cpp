#include "EditorHost.h"

#include "HeldMouseButtons.h"
#include "HostExtensions.h"
#include "MessageThreadAccess.h"
#include "X11OwnConnection.h"
#include "X11Windows.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <vector>

namespace halvex::clap
{
namespace
{
// Where the constrainer may place the editor: anywhere, since only its size matters here.
const juce::Rectangle<int> unlimitedArea (0, 0, 1 << 15, 1 << 15);
} // namespace

/** The desktop component that carries the editor into the host's window and follows its size. */
class EditorHost::Holder final : public juce::Component
{
public:
    Holder (EditorHost& ownerToUse, std::unique_ptr<juce::AudioProcessorEditor> editorToHold)
        : owner (ownerToUse), editor (std::move (editorToHold))
    {
        setOpaque (true);
        addAndMakeVisible (*editor);
        followEditor();
    }

    ~Holder() override
    {
        removeFromDesktop();
        editor.reset();
    }

    juce::AudioProcessorEditor& getEditor() const noexcept { return *editor; }

    void setEditorScale (float scale)
    {
        editor->setScaleFactor (scale);
        followEditor();
    }

    void resizeEditorFromHost (juce::Rectangle<int> editorBounds)
    {
        const juce::ScopedValueSetter<bool> fromHost (resizingForHost, true);
        editor->setBounds (editorBounds);
        followEditor();
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    void childBoundsChanged (juce::Component*) override
    {
        followEditor();

        // A size change the editor makes by itself (its own zoom, say) is asked of the host.
        uint32_t width = 0, height = 0;

        if (! resizingForHost && owner.getSize (width, height))
            owner.askHostToResize (width, height);
    }

private:
    void followEditor()
    {
        const auto area = getLocalArea (editor.get(), editor->getLocalBounds());
        editor->setTopLeftPosition (editor->getPosition() - area.getPosition());
        setSize (area.getWidth(), area.getHeight());
    }

    EditorHost& owner;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    bool resizingForHost = false;
};

EditorHost::EditorHost (juce::AudioProcessor& processorToUse, const clap_host& hostToUse, Listener& listenerToUse)
    : processor (processorToUse), host (hostToUse), listener (listenerToUse),
      mainThread (juce::Thread::getCurrentThreadId())
{
    hostGui = hostExtension<clap_host_gui> (host, CLAP_EXT_GUI);
    hostLog = hostExtension<clap_host_log> (host, CLAP_EXT_LOG);
}

EditorHost::~EditorHost()
{
    destroy();
}

void EditorHost::askHostToResize (uint32_t width, uint32_t height)
{
    if (hostGui == nullptr || hostGui->request_resize == nullptr)
        return;

    if (juce::Thread::getCurrentThreadId() == mainThread)
    {
        hostGui->request_resize (&host, width, height);
        return;
    }

    // Our own message thread runs the editor where the host offers no timer, and the host's main
    // thread waits for it in every gui call: a host that hands request_resize to its main thread
    // and waits would wait forever. The request goes from the main thread's callback instead.
    pendingResize.store (packSize (width, height));

    if (host.request_callback != nullptr)
        host.request_callback (&host);
}

void EditorHost::sendPendingResizeRequest()
{
    const auto packed = pendingResize.exchange (noPendingResize);

    if (packed == noPendingResize || hostGui == nullptr || hostGui->request_resize == nullptr)
        return;

    uint32_t width = 0, height = 0;

    {
        // A request the host has overtaken since (its own set_size, the editor destroyed or built
        // anew) would undo what the host did: only the editor's size as it is now is asked for.
        const MessageThreadAccess access;

        if (! getSize (width, height) || packSize (width, height) != packed)
            return;
    }

    hostGui->request_resize (&host, width, height);
}

bool EditorHost::isApiSupported (const char* api, bool isFloating)
{
    return api != nullptr && std::strcmp (api, CLAP_WINDOW_API_X11) == 0 && ! isFloating;
}

bool EditorHost::create()
{
    if (holder != nullptr || ! processor.hasEditor())
        return false;

    // Before the editor makes its first request of the server.
    x11::OwnConnection::guard();

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());

    if (editor == nullptr)
        return false;

    holder = std::make_unique<Holder> (*this, std::move (editor));

    if (hostLog != nullptr && hostLog->log != nullptr)
        x11::OwnConnection::addLog (this, [this] (const std::string& message) { hostLog->log (&host, CLAP_LOG_WARNING, message.c_str()); });

    if (hostScale > 0.0)
        setScale (hostScale);

    listener.editorExistenceChanged (true);

    return true;
}

void EditorHost::destroy()
{
    if (holder == nullptr)
        return;

    detachFromParent();
    holder.reset();
    x11::OwnConnection::removeLog (this);
    listener.editorExistenceChanged (false);
}

void EditorHost::detachFromParent()
{
    if (embeddedWindow == 0)
        return;

    // A host may destroy its window before the editor in it: ours went with it, and asking
    // the server to destroy it again would only earn errors.
    if (! x11::EmbeddedWindows::exists (embeddedWindow))
        x11::EmbeddedWindows::forgetJuceWindowWithoutDestroyingIt (embeddedWindow);

    leaveParent();
}

void EditorHost::watchedWindowDestroyed (x11::EmbeddedWindows::WindowId window)
{
    if (window != embeddedWindow || embeddedWindow == 0)
        return;

    // The host destroyed its window, and ours with it, while the editor is open: it leaves at
    // once, before anything paints again into a window that is gone. Until the host gives it
    // another, the editor lives on without one.
    x11::EmbeddedWindows::forgetJuceWindowWithoutDestroyingIt (embeddedWindow);
    leaveParent();
}

void EditorHost::leaveParent()
{
    HeldMouseButtons::releaseDragIn (*holder);
    holder->removeFromDesktop();
    x11::EmbeddedWindows::forget (embeddedWindow);
    embeddedWindow = 0;
    attachedParent = 0;

    // Whatever the user held down in the window will never be let go there.
    listener.editorWithdrawn();
}

namespace
{
// A host's scale beyond these is one no display uses: refusing it keeps the editor usable, and
// the search for the editor's lengths shown at a host's length a few candidates long.
constexpr double smallestScale = 0.25; // a quarter of the standard size, below any display setting
constexpr double largestScale = 8.0;   // twice the densest displays (phones, near 4)

/** The lengths one side of the editor may take, in its own pixels, both ends included. */
struct LengthLimits
{
    int smallest, largest;

    /** The length within the limits nearest to this one, for any double (the smallest for NaN). */
    int nearest (double length) const
    {
        if (! (length > smallest))
            return smallest;

        if (length >= largest)
            return largest;

        return static_cast<int> (std::llround (length));
    }
};

struct SizeLimits
{
    LengthLimits width, height;
};

LengthLimits lengthLimits (int minimum, int maximum, double scale)
{
    // A length whose physical length no uint32_t carries can be neither asked for nor reported.
    const auto largestShown = std::floor (static_cast<double> (std::numeric_limits<uint32_t>::max()) / scale);
    const auto largestInt = std::numeric_limits<int>::max();
    const auto largest = juce::jlimit (1, largestShown < largestInt ? static_cast<int> (largestShown) : largestInt, maximum);
    return { juce::jlimit (1, largest, minimum), largest };
}

/** The editor's own limits, and those its physical size can be carried in, at this scale. */
SizeLimits editorSizeLimits (juce::AudioProcessorEditor& editor, double scale)
{
    if (auto* constrainer = editor.getConstrainer())
        return { lengthLimits (constrainer->getMinimumWidth(), constrainer->getMaximumWidth(), scale),
                 lengthLimits (constrainer->getMinimumHeight(), constrainer->getMaximumHeight(), scale) };

    const auto anyLength = lengthLimits (1, std::numeric_limits<int>::max(), scale);
    return { anyLength, anyLength };
}

/** In 64 bits: at any scale a display uses, no int length overflows it. */
int64_t physicalLength (int64_t editorLength, double scale)
{
    return std::llround (static_cast<double> (editorLength) * scale);
}
} // namespace

double EditorHost::physicalScale() const
{
    if (hostScale > 0.0)
        return hostScale;

    // An odd display setting is held to the scales a host may set (NaN or none counts as 1).
    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        if (display->scale > 0.0)
            return juce::jlimit (smallestScale, largestScale, display->scale);

    return 1.0;
}

bool EditorHost::setScale (double scale)
{
    // Written so that NaN is refused too.
    if (! (scale >= smallestScale && scale <= largestScale))
        return false;

    hostScale = scale;

    if (holder != nullptr)
    {
        // JUCE already scales its windows by the display's factor; the editor makes up the rest.
        double displayScale = 1.0;

        if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
            displayScale = display->scale > 0.0 ? display->scale : 1.0;

        holder->setEditorScale (static_cast<float> (scale / displayScale));
    }

    return true;
}

bool EditorHost::getSize (uint32_t& width, uint32_t& height) const
{
    if (holder == nullptr)
        return false;

    const auto size = physicalSizeOf (holder->getEditor().getBounds());
    width = size.x;
    height = size.y;
    return true;
}

bool EditorHost::canResize() const
{
    return holder != nullptr && holder->getEditor().isResizable();
}

bool EditorHost::getResizeHints (clap_gui_resize_hints& hints) const
{
    if (holder == nullptr)
        return false;

    std::memset (&hints, 0, sizeof (hints));
    const bool resizable = canResize();
    hints.can_resize_horizontally = resizable;
    hints.can_resize_vertically = resizable;

    if (auto* constrainer = holder->getEditor().getConstrainer())
    {
        const auto ratio = constrainer->getFixedAspectRatio();

        if (ratio > 0.0)
        {
            // Keep three decimals of the ratio, reduced to the smallest whole numbers.
            const auto width = static_cast<uint32_t> (std::lround (ratio * 1000.0));
            const auto divisor = std::gcd (width, 1000u);
            hints.preserve_aspect_ratio = true;
            hints.aspect_ratio_width = width / divisor;
            hints.aspect_ratio_height = 1000u / divisor;
        }
    }

    return true;
}

juce::Rectangle<int> EditorHost::constrainedEditorBounds (uint32_t width, uint32_t height) const
{
    auto& editor = holder->getEditor();
    const auto scale = physicalScale();
    const auto limits = editorSizeLimits (editor, scale);
    juce::Rectangle<int> bounds (editor.getX(), editor.getY(), limits.width.nearest (width / scale), limits.height.nearest (height / scale));

    if (auto* constrainer = editor.getConstrainer())
        constrainer->checkBounds (bounds, editor.getBounds(), unlimitedArea, false, false, true, true);

    return bounds;
}

juce::Point<uint32_t> EditorHost::physicalSizeOf (juce::Rectangle<int> editorBounds) const
{
    const auto scale = physicalScale();
    const auto shown = [scale] (int editorLength)
    {
        return static_cast<uint32_t> (juce::jlimit<int64_t> (0, std::numeric_limits<uint32_t>::max(), physicalLength (editorLength, scale)));
    };

    return { shown (editorBounds.getWidth()), shown (editorBounds.getHeight()) };
}

bool EditorHost::keepsTheEditorsSizeRules (juce::Rectangle<int> editorBounds) const
{
    auto* constrainer = holder->getEditor().getConstrainer();

    if (constrainer == nullptr)
        return true;

    // The constrainer rounds the side it derives from the other, so a host's size may be led by
    // either side: it is the editor's own when the constrainer keeps it with one of them leading.
    for (const bool widthLeads : { true, false })
    {
        auto checked = editorBounds;
        constrainer->checkBounds (checked, editorBounds, unlimitedArea, false, false, ! widthLeads, widthLeads);

        if (checked.getWidth() == editorBounds.getWidth() && checked.getHeight() == editorBounds.getHeight())
            return true;
    }

    return false;
}

std::optional<juce::Rectangle<int>> EditorHost::editorBoundsShownAs (uint32_t width, uint32_t height) const
{
    auto& editor = holder->getEditor();
    const auto scale = physicalScale();
    const auto limits = editorSizeLimits (editor, scale);

    // Below a scale of 1 several sizes of the editor's are shown alike; each is a candidate. Only
    // lengths within its limits are tried, so that any request is answered after a few.
    const auto editorLengthsShownAs = [scale] (uint32_t physical, LengthLimits side)
    {
        std::vector<int> lengths;
        const int64_t first = side.nearest (std::floor ((physical - 0.5) / scale));
        const int64_t last = side.nearest (std::ceil ((physical + 0.5) / scale));

        for (auto length = first; length <= last; ++length)
            if (physicalLength (length, scale) == static_cast<int64_t> (physical))
                lengths.push_back (static_cast<int> (length));

        return lengths;
    };

    for (const int editorWidth : editorLengthsShownAs (width, limits.width))
    {
        for (const int editorHeight : editorLengthsShownAs (height, limits.height))
        {
            const juce::Rectangle<int> bounds (editor.getX(), editor.getY(), editorWidth, editorHeight);

            if (keepsTheEditorsSizeRules (bounds))
                return bounds;
        }
    }

    return std::nullopt;
}

bool EditorHost::adjustSize (uint32_t& width, uint32_t& height) const
{
    if (! canResize())
        return false;

    const auto size = physicalSizeOf (constrainedEditorBounds (width, height));
    width = size.x;
    height = size.y;
    return true;
}

bool EditorHost::setSize (uint32_t width, uint32_t height)
{
    if (holder == nullptr)
        return false;

    // A host that trusts a true keeps its window at the size it asked for: a size the editor
    // cannot take exactly is refused and changes nothing (adjust_size offers the nearest, and
    // every size it offers is taken as it is).
    if (canResize())
    {
        const auto bounds = editorBoundsShownAs (width, height);

        if (! bounds.has_value())
            return false;

        holder->resizeEditorFromHost (*bounds);
    }

    uint32_t currentWidth = 0, currentHeight = 0;
    return getSize (currentWidth, currentHeight) && currentWidth == width && currentHeight == height;
}

bool EditorHost::setParent (const clap_window& window)
{
    if (holder == nullptr || window.api == nullptr || std::strcmp (window.api, CLAP_WINDOW_API_X11) != 0 || window.x11 == 0)
        return false;

    const auto parent = static_cast<std::uintptr_t> (window.x11);

    if (parent == attachedParent && holder->isOnDesktop())
        return true;

    // Looked at first, so that a window id that names nothing is refused with the editor still
    // where it was.
    if (! x11::EmbeddedWindows::exists (parent))
        return false;

    // Hosts move editors between windows (docking, undocking): JUCE keeps a component in the
    // window it was first given, so the editor leaves that one before it enters the next.
    detachFromParent();

    holder->setVisible (true);
    holder->addToDesktop (0, reinterpret_cast<void*> (window.x11));
    auto* peer = holder->getPeer();

    if (peer == nullptr)
        return false;

    attachedParent = parent;
    embeddedWindow = reinterpret_cast<std::uintptr_t> (peer->getNativeHandle());
    x11::EmbeddedWindows::watch (embeddedWindow, this);
    return true;
}

bool EditorHost::setVisible (bool shouldBeVisible)
{
    if (holder == nullptr)
        return false;

    if (! shouldBeVisible)
        HeldMouseButtons::releaseDragIn (*holder);

    holder->setVisible (shouldBeVisible);

    if (! shouldBeVisible)
        listener.editorWithdrawn();

    return true;
}
} // namespace halvex::clap
