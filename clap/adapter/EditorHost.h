#pragma once

#include "../abi/ClapGui.h"
#include "X11Windows.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <functional>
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
    EditorHost (juce::AudioProcessor& processor, const clap_host& host);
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

    /** Main thread, from the host's callback: passes on the editor's own resize request made
        on another thread. */
    void sendPendingResizeRequest();

    /** Told (main thread) with true once the editor is built and with false once it is gone. */
    void setExistenceListener (std::function<void (bool editorExists)> listener);

private:
    class Holder;

    void askHostToResize (uint32_t width, uint32_t height);
    static uint64_t packSize (uint32_t width, uint32_t height) { return (uint64_t { width } << 32) | height; }

    double physicalScale() const;
    juce::Rectangle<int> constrainedEditorBounds (uint32_t width, uint32_t height) const;
    juce::Point<uint32_t> physicalSizeOf (juce::Rectangle<int> editorBounds) const;
    static uint32_t physicalLength (int editorLength, double scale);
    bool keepsTheEditorsSizeRules (juce::Rectangle<int> editorBounds) const;
    std::optional<juce::Rectangle<int>> editorBoundsShownAs (uint32_t width, uint32_t height) const;
    void detachFromParent();
    void leaveParent();
    void watchedWindowDestroyed (x11::EmbeddedWindows::WindowId window) override;

    juce::AudioProcessor& processor;
    const clap_host& host;
    const clap_host_gui* hostGui = nullptr;
    const juce::Thread::ThreadID mainThread;
    static constexpr uint64_t noPendingResize = ~uint64_t {};
    std::atomic<uint64_t> pendingResize { noPendingResize };
    std::unique_ptr<Holder> holder;
    std::function<void (bool)> existenceListener;
    double hostScale = 0.0;

    // The host's window the editor is in, and the X window JUCE made inside it (0 when none).
    std::uintptr_t attachedParent = 0;
    std::uintptr_t embeddedWindow = 0;
};
} // namespace halvex::clap
