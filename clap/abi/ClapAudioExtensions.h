/*
 * Pairs each extension's string id with a table of function pointers. A host passes the id to the
 * plug-in's get_extension and calls the clap_plugin_* table it gets back, while the clap_host_*
 * tables for latency and tail run the other way, so the plug-in can tell the host that a value
 * changed. The plug-in fills the info and config structures through the get calls, for indexes
 * from 0 below count.
 */
#pragma once

// Our declarations of the CLAP extensions about audio and notes: audio ports and their
// configurations, latency, tail, render mode, note ports and note names.

#include "ClapCore.h"

namespace halvex::clap
{
extern "C"
{
inline constexpr char CLAP_PORT_MONO[] = "mono";
inline constexpr char CLAP_PORT_STEREO[] = "stereo";

inline constexpr char CLAP_EXT_AUDIO_PORTS[] = "clap.audio-ports";

// Bits that are combined with OR into clap_audio_port_info::flags.
enum : uint32_t
{
    CLAP_AUDIO_PORT_IS_MAIN = 1u << 0,
    CLAP_AUDIO_PORT_SUPPORTS_64BITS = 1u << 1,
    CLAP_AUDIO_PORT_PREFERS_64BITS = 1u << 2,
    CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE = 1u << 3,
};

struct clap_audio_port_info
{
    clap_id id;
    char name[CLAP_NAME_SIZE];
    uint32_t flags;
    uint32_t channel_count;
    // A pointer to a string such as CLAP_PORT_STEREO, not an inline array, so it takes 8 bytes in
    // the layout below.
    const char* port_type;
    clap_id in_place_pair;
};

struct clap_plugin_audio_ports
{
    uint32_t (*count) (const clap_plugin* plugin, bool is_input);
    bool (*get) (const clap_plugin* plugin, uint32_t index, bool is_input, clap_audio_port_info* info);
};

inline constexpr char CLAP_EXT_AUDIO_PORTS_CONFIG[] = "clap.audio-ports-config";

struct clap_audio_ports_config
{
    clap_id id;
    char name[CLAP_NAME_SIZE];
    uint32_t input_port_count;
    uint32_t output_port_count;
    bool has_main_input;
    uint32_t main_input_channel_count;
    const char* main_input_port_type;
    bool has_main_output;
    uint32_t main_output_channel_count;
    const char* main_output_port_type;
};

struct clap_plugin_audio_ports_config
{
    uint32_t (*count) (const clap_plugin* plugin);
    bool (*get) (const clap_plugin* plugin, uint32_t index, clap_audio_ports_config* config);
    // select takes a configuration's id as get reported it, not its index.
    bool (*select) (const clap_plugin* plugin, clap_id config_id);
};

inline constexpr char CLAP_EXT_LATENCY[] = "clap.latency";

struct clap_plugin_latency
{
    uint32_t (*get) (const clap_plugin* plugin);
};

struct clap_host_latency
{
    void (*changed) (const clap_host* host);
};

// A tail of INT32_MAX samples or more means an infinite tail.
inline constexpr char CLAP_EXT_TAIL[] = "clap.tail";

struct clap_plugin_tail
{
    uint32_t (*get) (const clap_plugin* plugin);
};

struct clap_host_tail
{
    void (*changed) (const clap_host* host);
};

inline constexpr char CLAP_EXT_RENDER[] = "clap.render";

using clap_plugin_render_mode = int32_t;

enum : clap_plugin_render_mode
{
    // Realtime is 0 and offline 1; set returns whether the plug-in accepted the mode.
    CLAP_RENDER_REALTIME = 0,
    CLAP_RENDER_OFFLINE = 1,
};

struct clap_plugin_render
{
    bool (*has_hard_realtime_requirement) (const clap_plugin* plugin);
    bool (*set) (const clap_plugin* plugin, clap_plugin_render_mode mode);
};

inline constexpr char CLAP_EXT_NOTE_PORTS[] = "clap.note-ports";

enum : uint32_t
{
    // Dialect bits combine in supported_dialects, while preferred_dialect holds one of them.
    CLAP_NOTE_DIALECT_CLAP = 1u << 0,
    CLAP_NOTE_DIALECT_MIDI = 1u << 1,
    CLAP_NOTE_DIALECT_MIDI_MPE = 1u << 2,
    CLAP_NOTE_DIALECT_MIDI2 = 1u << 3,
};

struct clap_note_port_info
{
    clap_id id;
    uint32_t supported_dialects;
    uint32_t preferred_dialect;
    char name[CLAP_NAME_SIZE];
};

struct clap_plugin_note_ports
{
    uint32_t (*count) (const clap_plugin* plugin, bool is_input);
    bool (*get) (const clap_plugin* plugin, uint32_t index, bool is_input, clap_note_port_info* info);
};

inline constexpr char CLAP_EXT_NOTE_NAME[] = "clap.note-name";

struct clap_note_name
{
    char name[CLAP_NAME_SIZE];
    int16_t port;
    int16_t key;
    int16_t channel;
};

struct clap_plugin_note_name
{
    uint32_t (*count) (const clap_plugin* plugin);
    bool (*get) (const clap_plugin* plugin, uint32_t index, clap_note_name* note_name);
};
} // extern "C"

// id takes 4 bytes and name 256, so flags lands at 260 and channel_count at 264. The pointer
// port_type is aligned to 8, which moves it from 268 to 272; in_place_pair follows at 280, and the
// size is padded from 284 to 288.
static_assert (sizeof (clap_audio_port_info) == 288 && offsetof (clap_audio_port_info, flags) == 260
               && offsetof (clap_audio_port_info, port_type) == 272 && offsetof (clap_audio_port_info, in_place_pair) == 280);
// has_main_input follows the two counts at 268. The one-byte bool is padded to 272 for the next
// count, and each port-type pointer is aligned to a multiple of 8 (280 and 296), giving 304 in
// all.
static_assert (sizeof (clap_audio_ports_config) == 304 && offsetof (clap_audio_ports_config, has_main_input) == 268
               && offsetof (clap_audio_ports_config, main_input_channel_count) == 272
               && offsetof (clap_audio_ports_config, main_input_port_type) == 280
               && offsetof (clap_audio_ports_config, has_main_output) == 288
               && offsetof (clap_audio_ports_config, main_output_port_type) == 296);
static_assert (sizeof (clap_note_port_info) == 268);
// Only 2-byte fields follow the 256-byte name, so nothing is padded: three int16 from 256 give
// 262.
static_assert (sizeof (clap_note_name) == 262 && offsetof (clap_note_name, channel) == 260);
static_assert (sizeof (clap_plugin_audio_ports_config) == 24 && sizeof (clap_plugin_render) == 16);
} // namespace halvex::clap
