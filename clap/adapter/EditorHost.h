#pragma once

#include "../abi/ClapGui.h"
#include "../abi/ClapHostServices.h"
#include "X11Windows.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

namespace halvex::clap
{
/** The processor's editor embedded into the host's X11 window. Sizes towards the host are in
    physical pixels: the editor's own size times the scale the host set (or the display's). All
    calls come on the main thread, where it is built. */
class EditorHost final : private x11::EmbeddedWindows::Listener
{
public:
    /** What the instance hears of its editor, on the main thread. */
    struct Listener
    {
        virtual ~Listener() = default;
        /** True once the editor is built, false once it is gone. */
        virtual void editorExistenceChanged (bool exists) = 0;
        /** The editor went out of the user's reach (hidden, destroyed, or out of the window it was
            in): a button pressed in it will never be released there. */
        virtual void editorWithdrawn() = 0;
    };

    EditorHost (juce::AudioProcessor& processor, const clap_host& host, Listener& listener);
    ~EditorHost() override;

    static bool isApiSupported (const char* api, bool isFloating);

    bool create();
    void destroy();
    bool exists() const noexcept { return holder != nullptr; }
    bool setScale (double scale);
    bool getSize (uint32_t& width, uint32_t& height) const;
    bool canResize() const;
    bool getResizeHints (clap_gui_resize_hints& hints) const;
    bool adjustSize (uint32_t& width, uint32_t& height) const;
    bool setSize (uint32_t width, uint32_t height);
    bool setParent (const clap_window& window);
    bool setVisible (bool shouldBeVisible);

    /** Main thread, from the host's callback, with our message thread not held off: passes on the
        editor's own resize request made on another thread, if it is still the editor's size. */
    void sendPendingResizeRequest();

private:
    class Holder;

    void askHostToResize (uint32_t width, uint32_t height);
    static uint64_t packSize (uint32_t width, uint32_t height) { return (uint64_t { width } << 32) | height; }

    double physicalScale() const;
    juce::Rectangle<int> constrainedEditorBounds (uint32_t width, uint32_t height) const;
    juce::Point<uint32_t> physicalSizeOf (juce::Rectangle<int> editorBounds) const;
    bool keepsTheEditorsSizeRules (juce::Rectangle<int> editorBounds) const;
    std::optional<juce::Rectangle<int>> editorBoundsShownAs (uint32_t width, uint32_t height) const;
    void detachFromParent();
    void leaveParent();
    void watchedWindowDestroyed (x11::EmbeddedWindows::WindowId window) override;

    juce::AudioProcessor& processor;
    const clap_host& host;
    Listener& listener;
    const clap_host_gui* hostGui = nullptr;
    const clap_host_log* hostLog = nullptr;
    const juce::Thread::ThreadID mainThread;
    static constexpr uint64_t noPendingResize = ~uint64_t {};
    std::atomic<uint64_t> pendingResize { noPendingResize };
    std::unique_ptr<Holder> holder;
    double hostScale = 0.0;

    // The host's window the editor is in, and the X window JUCE made inside it (0 when none).
    std::uintptr_t attachedParent = 0;
    std::uintptr_t embeddedWindow = 0;
};
} // namespace halvex::clap
