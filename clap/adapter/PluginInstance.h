/*
 * Declares the instance that owns a JUCE processor and every helper the adapter builds around it,
 * with one method per host call. The embedded clap_plugin points back to the instance through
 * plugin_data, which from uses to recover it. Most helpers are held by unique_ptr and stay null
 * until init. The active flag and the pending reset are atomics shared between the main and audio
 * threads, while sampleRate and maxFrames are written only by activate.
 */
#pragma once

#include "../abi/ClapAudioExtensions.h"
#include "../abi/ClapGui.h"
#include "../abi/ClapHostServices.h"
#include "../abi/ClapParamsAndState.h"
#include "AudioLayouts.h"
#include "BlockRenderer.h"
#include "EditorHost.h"
#include "HostEventLoop.h"
#include "HostNotifier.h"
#include "HostPlayHead.h"
#include "JuceRuntime.h"
#include "ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

namespace halvex::clap
{
/** One plug-in instance as a host sees it: the clap_plugin object around the processor that
    createPluginFilter builds. Every host call lands here; the extension tables forward to it. */
class PluginInstance final : private EditorHost::Listener
{
public:
    PluginInstance (const clap_host& host, const clap_plugin_descriptor& descriptor);
    ~PluginInstance();

    const clap_plugin* getClapPlugin() const noexcept { return &plugin; }
    // Valid only for a clap_plugin filled by fillPluginObject, whose plugin_data is this instance.
    static PluginInstance& from (const clap_plugin* plugin) { return *static_cast<PluginInstance*> (plugin->plugin_data); }

    // clap_plugin
    bool init();
    bool activate (double sampleRate, uint32_t minFrames, uint32_t maxFrames);
    void deactivate();
    void reset();
    clap_process_status process (const clap_process& process);
    void onMainThread();

    // params
    const ParameterTable& getParameters() const noexcept { return *parameters; }
    // Null before init; findExtension uses this as its sign that init has run.
    const ParameterTable* getParametersIfReady() const noexcept { return parameters.get(); }
    bool describeParameter (uint32_t index, clap_param_info& info) const;
    void flush (const clap_input_events* in, const clap_output_events* out);

    // audio ports and their configurations
    const AudioLayouts& getLayouts() const noexcept { return *layouts; }
    bool selectLayout (clap_id id);
    bool describePort (uint32_t index, bool isInput, clap_audio_port_info& info) const;
    uint32_t countPorts (bool isInput) const;

    // state
    bool saveState (const clap_ostream& stream);
    bool loadState (const clap_istream& stream);

    // latency, tail, render, track info
    uint32_t getLatency();
    uint32_t getTail() const;
    void setRenderMode (clap_plugin_render_mode mode);
    void trackInfoChanged();

    // timer and file descriptors
    void onTimer (clap_id id);
    void onFileDescriptor (int fd);

    // Dereferences without a check; it is reached through the gui table, which findExtension hands
    // out only after init.
    EditorHost& getEditorHost() { return *editorHost; }

private:
    void applyInputEvent (const clap_event_header& header) noexcept;
    void runMainThreadWork();
    void editorExistenceChanged (bool exists) override;
    void editorWithdrawn() override;

    // The C object the host holds lives inside the instance, so it goes away when destroy deletes
    // the instance.
    clap_plugin plugin {};
    const clap_host& host;
    juce::SharedResourcePointer<JuceRuntime> runtime;

    // Borrowed from the host; null when the host offers neither track-info id.
    const clap_host_track_info* hostTrackInfo = nullptr;

    std::unique_ptr<juce::AudioProcessor> processor;
    std::unique_ptr<ParameterTable> parameters;
    std::unique_ptr<AudioLayouts> layouts;
    std::unique_ptr<HostEventLoop> eventLoop;
    std::unique_ptr<HostNotifier> notifier;
    std::unique_ptr<EditorHost> editorHost;
    BlockRenderer renderer;
    HostPlayHead playHead;

    // Set last in activate and cleared first in deactivate; process, reset paths and flush read it
    // from either thread.
    std::atomic<bool> active { false };
    // Set by reset when the callback lock could not be taken in time; the next block that holds
    // the lock performs the reset.
    std::atomic<bool> resetPending { false };
    // getTail reads this default before any activation.
    double sampleRate = 44100.0;
    // Zero until activate, which makes the lock wait budget in reset 0 ms.
    uint32_t maxFrames = 0;
};

/** Fills the C object whose functions and extension tables forward to the instance. */
void fillPluginObject (clap_plugin& plugin, PluginInstance& instance, const clap_plugin_descriptor& descriptor);
} // namespace halvex::clap
