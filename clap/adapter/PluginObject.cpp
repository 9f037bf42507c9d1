// The C face of a plug-in instance: the clap_plugin functions and every extension table, each
// forwarding to PluginInstance. No exception may cross into the host.

#include "MessageThreadAccess.h"
#include "PluginInstance.h"

#include <cstring>

namespace halvex::clap
{
namespace
{
// Recovers the instance from the clap_plugin the host passes back; every table below assumes p was
// filled by fillPluginObject.
PluginInstance& self (const clap_plugin* plugin) { return PluginInstance::from (plugin); }

// Returns function's result, or fallback if it throws anything. The return type is fallback's
// type, bool throughout this file. Calls that return nothing are wrapped in a lambda that returns
// true, and that result is dropped.
template <typename Function, typename Fallback>
auto guarded (Function&& function, Fallback fallback) noexcept -> decltype (fallback)
{
    try
    {
        return function();
    }
    catch (...)
    {
        return fallback;
    }
}

// audio-ports ---------------------------------------------------------------------------------
const clap_plugin_audio_ports audioPorts {
    [] (const clap_plugin* p, bool isInput) { return self (p).countPorts (isInput); },
    [] (const clap_plugin* p, uint32_t index, bool isInput, clap_audio_port_info* info)
    { return info != nullptr && self (p).describePort (index, isInput, *info); },
};

// Configurations come from AudioLayouts: a count, a description by index, and a selection by id
// that fails while active.
const clap_plugin_audio_ports_config audioPortsConfig {
    [] (const clap_plugin* p) { return self (p).getLayouts().size(); },
    [] (const clap_plugin* p, uint32_t index, clap_audio_ports_config* config)
    {
        const auto* layout = self (p).getLayouts().at (index);

        // An index past the last configuration or a null output gives false.
        if (layout == nullptr || config == nullptr)
            return false;

        self (p).getLayouts().describe (*layout, *config);
        return true;
    },
    [] (const clap_plugin* p, clap_id id) { return guarded ([&] { return self (p).selectLayout (id); }, false); },
};

// params --------------------------------------------------------------------------------------
const clap_plugin_params params {
    [] (const clap_plugin* p) { return self (p).getParameters().size(); },
    [] (const clap_plugin* p, uint32_t index, clap_param_info* info)
    { return info != nullptr && guarded ([&] { return self (p).describeParameter (index, *info); }, false); },
    [] (const clap_plugin* p, clap_id id, double* value)
    {
        // An unknown id or a null output fails; otherwise the value is the table's current
        // host-facing value for the entry.
        const auto* entry = self (p).getParameters().find (id);

        if (entry == nullptr || value == nullptr)
            return false;

        *value = self (p).getParameters().currentHostValue (*entry);
        return true;
    },
    [] (const clap_plugin* p, clap_id id, double value, char* out, uint32_t capacity)
    {
        const auto& table = self (p).getParameters();
        const auto* entry = table.find (id);
        // An unknown id fails before the formatting call is reached.
        return entry != nullptr && guarded ([&] { return table.valueToText (*entry, value, out, capacity); }, false);
    },
    [] (const clap_plugin* p, clap_id id, const char* text, double* value)
    {
        const auto& table = self (p).getParameters();
        const auto* entry = table.find (id);
        // Needs a known id and a non-null output before conversion is attempted.
        return entry != nullptr && value != nullptr && guarded ([&] { return table.textToValue (*entry, text, *value); }, false);
    },
    [] (const clap_plugin* p, const clap_input_events* in, const clap_output_events* out) { self (p).flush (in, out); },
};

// state ---------------------------------------------------------------------------------------
const clap_plugin_state state {
    [] (const clap_plugin* p, const clap_ostream* stream)
    { return stream != nullptr && guarded ([&] { return self (p).saveState (*stream); }, false); },
    [] (const clap_plugin* p, const clap_istream* stream)
    { return stream != nullptr && guarded ([&] { return self (p).loadState (*stream); }, false); },
};

// latency, tail, render -----------------------------------------------------------------------
const clap_plugin_latency latency { [] (const clap_plugin* p) { return self (p).getLatency(); } };
const clap_plugin_tail tail { [] (const clap_plugin* p) { return self (p).getTail(); } };

// The first entry reports no hard real-time requirement. The second accepts only the two defined
// modes, so an unknown value returns false without touching the processor.
const clap_plugin_render render {
    [] (const clap_plugin*) { return false; },
    [] (const clap_plugin* p, clap_plugin_render_mode mode)
    {
        if (mode != CLAP_RENDER_REALTIME && mode != CLAP_RENDER_OFFLINE)
            return false;

        self (p).setRenderMode (mode);
        return true;
    },
};

// note ports and names: an effect without notes ----------------------------------------------
const clap_plugin_note_ports notePorts {
    [] (const clap_plugin*, bool) { return 0u; },
    [] (const clap_plugin*, uint32_t, bool, clap_note_port_info*) { return false; },
};

// Both note tables report zero entries, so a host sees no note ports and no note names.
const clap_plugin_note_name noteName {
    [] (const clap_plugin*) { return 0u; },
    [] (const clap_plugin*, uint32_t, clap_note_name*) { return false; },
};

// track info, timer, file descriptors ---------------------------------------------------------
const clap_plugin_track_info trackInfo { [] (const clap_plugin* p) { guarded ([&] { self (p).trackInfoChanged(); return true; }, false); } };
// Void host callbacks still go through guarded, with a dummy true result, so an exception is
// swallowed here.
const clap_plugin_timer_support timerSupport { [] (const clap_plugin* p, clap_id id) { guarded ([&] { self (p).onTimer (id); return true; }, false); } };

const clap_plugin_posix_fd_support fdSupport {
    [] (const clap_plugin* p, int fd, clap_posix_fd_flags) { guarded ([&] { self (p).onFileDescriptor (fd); return true; }, false); },
};

// gui -----------------------------------------------------------------------------------------
// Every call reaches JUCE components: it runs with our own message thread held off, if any.
template <typename Function>
auto withEditor (const clap_plugin* p, Function&& function)
{
    // The access scope lasts exactly as long as one editor call, and the editor host is fetched
    // inside it.
    const MessageThreadAccess access;
    return function (self (p).getEditorHost());
}

// Entries follow clap_plugin_gui order. Create, destroy, scale, size, resize, parent, show and
// hide go to the editor host. Set_transient always fails and suggest_title is ignored.
const clap_plugin_gui gui {
    [] (const clap_plugin*, const char* api, bool isFloating) { return EditorHost::isApiSupported (api, isFloating); },
    [] (const clap_plugin*, const char** api, bool* isFloating)
    {
        // The preferred API is always embedded X11.
        if (api == nullptr || isFloating == nullptr)
            return false;

        *api = CLAP_WINDOW_API_X11;
        *isFloating = false;
        return true;
    },
    [] (const clap_plugin* p, const char* api, bool isFloating)
    {
        // Creation is refused for any API or floating mode that isApiSupported rejects, before the
        // editor is touched.
        return EditorHost::isApiSupported (api, isFloating)
            && guarded ([&] { return withEditor (p, [] (EditorHost& e) { return e.create(); }); }, false);
    },
    [] (const clap_plugin* p) { guarded ([&] { return withEditor (p, [] (EditorHost& e) { e.destroy(); return true; }); }, false); },
    [] (const clap_plugin* p, double scale)
    { return guarded ([&] { return withEditor (p, [scale] (EditorHost& e) { return e.setScale (scale); }); }, false); },
    [] (const clap_plugin* p, uint32_t* width, uint32_t* height)
    {
        // Null outputs fail before the access scope is taken.
        return width != nullptr && height != nullptr
            && guarded ([&] { return withEditor (p, [&] (EditorHost& e) { return e.getSize (*width, *height); }); }, false);
    },
    [] (const clap_plugin* p) { return guarded ([&] { return withEditor (p, [] (EditorHost& e) { return e.canResize(); }); }, false); },
    [] (const clap_plugin* p, clap_gui_resize_hints* hints)
    {
        return hints != nullptr
            && guarded ([&] { return withEditor (p, [hints] (EditorHost& e) { return e.getResizeHints (*hints); }); }, false);
    },
    [] (const clap_plugin* p, uint32_t* width, uint32_t* height)
    {
        // adjust_size may rewrite both values in place.
        return width != nullptr && height != nullptr
            && guarded ([&] { return withEditor (p, [&] (EditorHost& e) { return e.adjustSize (*width, *height); }); }, false);
    },
    [] (const clap_plugin* p, uint32_t width, uint32_t height)
    { return guarded ([&] { return withEditor (p, [=] (EditorHost& e) { return e.setSize (width, height); }); }, false); },
    [] (const clap_plugin* p, const clap_window* window)
    { return window != nullptr && guarded ([&] { return withEditor (p, [window] (EditorHost& e) { return e.setParent (*window); }); }, false); },
    [] (const clap_plugin*, const clap_window*) { return false; },
    [] (const clap_plugin*, const char*) {},
    [] (const clap_plugin* p) { return guarded ([&] { return withEditor (p, [] (EditorHost& e) { return e.setVisible (true); }); }, false); },
    [] (const clap_plugin* p) { return guarded ([&] { return withEditor (p, [] (EditorHost& e) { return e.setVisible (false); }); }, false); },
};

// Pairs an extension id with its table for findExtension's lookup.
struct Extension
{
    const char* id;
    const void* table;
};

// Track info is registered under both the current and the compatibility id, matching how init
// looks up the host's own interface.
const Extension extensions[] {
    { CLAP_EXT_AUDIO_PORTS, &audioPorts },
    { CLAP_EXT_AUDIO_PORTS_CONFIG, &audioPortsConfig },
    { CLAP_EXT_PARAMS, &params },
    { CLAP_EXT_STATE, &state },
    { CLAP_EXT_LATENCY, &latency },
    { CLAP_EXT_TAIL, &tail },
    { CLAP_EXT_RENDER, &render },
    { CLAP_EXT_NOTE_PORTS, &notePorts },
    { CLAP_EXT_NOTE_NAME, &noteName },
    { CLAP_EXT_TRACK_INFO, &trackInfo },
    { CLAP_EXT_TRACK_INFO_COMPAT, &trackInfo },
    { CLAP_EXT_TIMER_SUPPORT, &timerSupport },
    { CLAP_EXT_POSIX_FD_SUPPORT, &fdSupport },
    { CLAP_EXT_GUI, &gui },
};

const void* findExtension (const clap_plugin* p, const char* id)
{
    // A null id yields no extension.
    if (id == nullptr)
        return nullptr;

    // Everything but the plug-in's identity needs the processor, which init builds.
    const bool initialised = self (p).getParametersIfReady() != nullptr;

    // Ids must match exactly; before init a known id gives null just as an unknown one does.
    for (const auto& extension : extensions)
        if (std::strcmp (extension.id, id) == 0)
            return initialised ? extension.table : nullptr;

    return nullptr;
}
} // namespace

// The descriptor is kept by pointer, so it must outlive the instance.
void fillPluginObject (clap_plugin& plugin, PluginInstance& instance, const clap_plugin_descriptor& descriptor)
{
    plugin.desc = &descriptor;
    plugin.plugin_data = &instance;
    plugin.init = [] (const clap_plugin* p) { return guarded ([&] { return self (p).init(); }, false); };
    // destroy deletes the instance and the clap_plugin inside it, so the host may make no further
    // call on p.
    plugin.destroy = [] (const clap_plugin* p) { guarded ([&] { delete &self (p); return true; }, false); };
    plugin.activate = [] (const clap_plugin* p, double rate, uint32_t minFrames, uint32_t maxFrames)
    { return guarded ([&] { return self (p).activate (rate, minFrames, maxFrames); }, false); };
    plugin.deactivate = [] (const clap_plugin* p) { guarded ([&] { self (p).deactivate(); return true; }, false); };
    // Start and stop processing do nothing; whether blocks render depends only on activate and
    // deactivate.
    plugin.start_processing = [] (const clap_plugin*) { return true; };
    plugin.stop_processing = [] (const clap_plugin*) {};
    plugin.reset = [] (const clap_plugin* p) { self (p).reset(); };
    plugin.process = [] (const clap_plugin* p, const clap_process* data)
    { return data != nullptr ? self (p).process (*data) : CLAP_PROCESS_ERROR; };
    plugin.get_extension = findExtension;
    plugin.on_main_thread = [] (const clap_plugin* p) { guarded ([&] { self (p).onMainThread(); return true; }, false); };
}
} // namespace halvex::clap
