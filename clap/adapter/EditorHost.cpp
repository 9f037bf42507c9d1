#include "EditorHost.h"

#include "HostExtensions.h"
#include "X11Windows.h"

#include <cmath>
#include <cstring>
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

EditorHost::EditorHost (juce::AudioProcessor& processorToUse, const clap_host& hostToUse)
    : processor (processorToUse), host (hostToUse), mainThread (juce::Thread::getCurrentThreadId())
{
    hostGui = hostExtension<clap_host_gui> (host, CLAP_EXT_GUI);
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

    if (packed != noPendingResize && holder != nullptr && hostGui != nullptr && hostGui->request_resize != nullptr)
        hostGui->request_resize (&host, static_cast<uint32_t> (packed >> 32), static_cast<uint32_t> (packed & 0xffffffffu));
}

bool EditorHost::isApiSupported (const char* api, bool isFloating)
{
    return api != nullptr && std::strcmp (api, CLAP_WINDOW_API_X11) == 0 && ! isFloating;
}

bool EditorHost::create()
{
    if (holder != nullptr || ! processor.hasEditor())
        return false;

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());

    if (editor == nullptr)
        return false;

    holder = std::make_unique<Holder> (*this, std::move (editor));

    if (hostScale > 0.0)
        setScale (hostScale);

    if (existenceListener != nullptr)
        existenceListener (true);

    return true;
}

void EditorHost::destroy()
{
    const bool existed = holder != nullptr;
    detachFromParent();
    holder.reset();

    if (existed && existenceListener != nullptr)
        existenceListener (false);
}

void EditorHost::setExistenceListener (std::function<void (bool)> listener)
{
    existenceListener = std::move (listener);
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
    holder->removeFromDesktop();

    // Errors about requests sent before now arrive while the windows are still ours to excuse.
    x11::EmbeddedWindows::synchronise();
    x11::EmbeddedWindows::forget (embeddedWindow);
    x11::EmbeddedWindows::forget (attachedParent);
    embeddedWindow = 0;
    attachedParent = 0;
}

double EditorHost::physicalScale() const
{
    if (hostScale > 0.0)
        return hostScale;

    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return display->scale;

    return 1.0;
}

bool EditorHost::setScale (double scale)
{
    if (! std::isfinite (scale) || scale <= 0.0)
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
    juce::Rectangle<int> bounds (editor.getX(), editor.getY(),
                                 juce::jmax (1, static_cast<int> (std::lround (width / scale))),
                                 juce::jmax (1, static_cast<int> (std::lround (height / scale))));

    if (auto* constrainer = editor.getConstrainer())
        constrainer->checkBounds (bounds, editor.getBounds(), unlimitedArea, false, false, true, true);

    return bounds;
}

juce::Point<uint32_t> EditorHost::physicalSizeOf (juce::Rectangle<int> editorBounds) const
{
    const auto scale = physicalScale();
    return { physicalLength (editorBounds.getWidth(), scale), physicalLength (editorBounds.getHeight(), scale) };
}

uint32_t EditorHost::physicalLength (int editorLength, double scale)
{
    return static_cast<uint32_t> (std::lround (editorLength * scale));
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
    const auto& editor = holder->getEditor();
    const auto scale = physicalScale();

    // Below a scale of 1 several sizes of the editor's are shown alike; each is a candidate.
    const auto editorLengthsShownAs = [scale] (uint32_t physical)
    {
        std::vector<int> lengths;

        for (auto length = static_cast<int> (std::floor ((physical - 0.5) / scale));
             length <= static_cast<int> (std::ceil ((physical + 0.5) / scale)); ++length)
            if (length > 0 && physicalLength (length, scale) == physical)
                lengths.push_back (length);

        return lengths;
    };

    for (const int editorWidth : editorLengthsShownAs (width))
    {
        for (const int editorHeight : editorLengthsShownAs (height))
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

    // Watched before it is looked at, so that a window id that names nothing is refused here
    // without an X error reaching the host; the editor stays where it was.
    x11::EmbeddedWindows::watch (parent);

    if (! x11::EmbeddedWindows::exists (parent))
    {
        x11::EmbeddedWindows::forget (parent);
        return false;
    }

    // Hosts move editors between windows (docking, undocking): JUCE keeps a component in the
    // window it was first given, so the editor leaves that one before it enters the next.
    detachFromParent();

    holder->setVisible (true);
    holder->addToDesktop (0, reinterpret_cast<void*> (window.x11));
    auto* peer = holder->getPeer();

    if (peer == nullptr)
    {
        x11::EmbeddedWindows::forget (parent);
        return false;
    }

    attachedParent = parent;
    embeddedWindow = reinterpret_cast<std::uintptr_t> (peer->getNativeHandle());
    x11::EmbeddedWindows::watch (embeddedWindow, this);
    return true;
}

bool EditorHost::setVisible (bool shouldBeVisible)
{
    if (holder == nullptr)
        return false;

    holder->setVisible (shouldBeVisible);
    return true;
}
} // namespace halvex::clap
