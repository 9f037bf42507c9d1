/*
 * A host calls the clap_plugin_entry's init, then get_factory with CLAP_PLUGIN_FACTORY_ID. The
 * factory lists clap_plugin_descriptor entries, and create_plugin returns a clap_plugin whose
 * function pointers take the instance through init, activate and start_processing to repeated
 * process calls. Each process call hands over a clap_process holding the audio buffers and the
 * input and output event lists; every event begins with a clap_event_header giving its size and
 * type. clap_host runs the other way, offering the host's extensions and requests to the plug-in.
 */
#pragma once

// Our declarations of the core of the CLAP 1.2 plug-in ABI (C layout, Linux x86-64): the entry,
// the plug-in factory, the plug-in and host objects, events, process data and streams.
// Only what our plug-ins and our command-line host use is declared.

#include <cstddef>
#include <cstdint>

namespace halvex::clap
{
extern "C"
{
using clap_id = uint32_t;
inline constexpr clap_id CLAP_INVALID_ID = UINT32_MAX;
// Names are inline arrays of this many bytes, which is why each struct with a name counts 256
// bytes for it in the offsets below.
inline constexpr size_t CLAP_NAME_SIZE = 256;
inline constexpr size_t CLAP_PATH_SIZE = 1024;

struct clap_version
{
    uint32_t major;
    uint32_t minor;
    uint32_t revision;
};

using clap_version_t = clap_version;

inline constexpr clap_version_t CLAP_VERSION { 1, 2, 7 };

// Only the major number decides: {1, 0, 0} and {1, 9, 3} pass, {0, 9, 0} fails.
inline constexpr bool clap_version_is_compatible (clap_version_t v) { return v.major >= 1; }

struct clap_host
{
    clap_version_t clap_version;
    void* host_data;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    const void* (*get_extension) (const clap_host* host, const char* extension_id);
    void (*request_restart) (const clap_host* host);
    void (*request_process) (const clap_host* host);
    void (*request_callback) (const clap_host* host);
};

// Events -------------------------------------------------------------------------------------

struct clap_event_header
{
    // size is the whole event's byte count, header included, so a reader can step over types it
    // does not know. time is the sample offset within the current block.
    uint32_t size;
    uint32_t time;
    uint16_t space_id;
    uint16_t type;
    uint32_t flags;
};

inline constexpr uint16_t CLAP_CORE_EVENT_SPACE_ID = 0;

enum : uint32_t
{
    CLAP_EVENT_IS_LIVE = 1u << 0,
    CLAP_EVENT_DONT_RECORD = 1u << 1,
};

enum : uint16_t
{
    CLAP_EVENT_NOTE_ON = 0,
    CLAP_EVENT_NOTE_OFF = 1,
    CLAP_EVENT_NOTE_CHOKE = 2,
    CLAP_EVENT_NOTE_END = 3,
    CLAP_EVENT_NOTE_EXPRESSION = 4,
    CLAP_EVENT_PARAM_VALUE = 5,
    CLAP_EVENT_PARAM_MOD = 6,
    CLAP_EVENT_PARAM_GESTURE_BEGIN = 7,
    CLAP_EVENT_PARAM_GESTURE_END = 8,
    CLAP_EVENT_TRANSPORT = 9,
    CLAP_EVENT_MIDI = 10,
    CLAP_EVENT_MIDI_SYSEX = 11,
    CLAP_EVENT_MIDI2 = 12,
};

struct clap_event_param_value
{
    clap_event_header header;
    clap_id param_id;
    void* cookie;
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    double value;
};

struct clap_event_param_gesture
{
    clap_event_header header;
    clap_id param_id;
};

using clap_beattime = int64_t;
using clap_sectime = int64_t;
// Positions are fixed point with 31 fraction bits: beat 1.5 is stored as 1.5 × 2^31 = 3221225472.
inline constexpr int64_t CLAP_BEATTIME_FACTOR = 1LL << 31;
inline constexpr int64_t CLAP_SECTIME_FACTOR = 1LL << 31;

enum : uint32_t
{
    CLAP_TRANSPORT_HAS_TEMPO = 1u << 0,
    CLAP_TRANSPORT_HAS_BEATS_TIMELINE = 1u << 1,
    CLAP_TRANSPORT_HAS_SECONDS_TIMELINE = 1u << 2,
    CLAP_TRANSPORT_HAS_TIME_SIGNATURE = 1u << 3,
    CLAP_TRANSPORT_IS_PLAYING = 1u << 4,
    CLAP_TRANSPORT_IS_RECORDING = 1u << 5,
    CLAP_TRANSPORT_IS_LOOP_ACTIVE = 1u << 6,
    CLAP_TRANSPORT_IS_WITHIN_PRE_ROLL = 1u << 7,
};

struct clap_event_transport
{
    clap_event_header header;
    uint32_t flags;
    clap_beattime song_pos_beats;
    clap_sectime song_pos_seconds;
    double tempo;
    double tempo_inc;
    clap_beattime loop_start_beats;
    clap_beattime loop_end_beats;
    clap_sectime loop_start_seconds;
    clap_sectime loop_end_seconds;
    clap_beattime bar_start;
    int32_t bar_number;
    uint16_t tsig_num;
    uint16_t tsig_denom;
};

struct clap_input_events
{
    void* ctx;
    // size and get receive the list itself, so they reach their own data through ctx.
    uint32_t (*size) (const clap_input_events* list);
    const clap_event_header* (*get) (const clap_input_events* list, uint32_t index);
};

struct clap_output_events
{
    void* ctx;
    bool (*try_push) (const clap_output_events* list, const clap_event_header* event);
};

// Audio and process --------------------------------------------------------------------------

struct clap_audio_buffer
{
    float** data32;
    double** data64;
    uint32_t channel_count;
    uint32_t latency;
    // Bit i set says that channel i holds one value for the whole block.
    uint64_t constant_mask;
};

struct clap_process
{
    int64_t steady_time;
    uint32_t frames_count;
    const clap_event_transport* transport;
    const clap_audio_buffer* audio_inputs;
    clap_audio_buffer* audio_outputs;
    uint32_t audio_inputs_count;
    uint32_t audio_outputs_count;
    const clap_input_events* in_events;
    const clap_output_events* out_events;
};

using clap_process_status = int32_t;

enum : clap_process_status
{
    CLAP_PROCESS_ERROR = 0,
    CLAP_PROCESS_CONTINUE = 1,
    CLAP_PROCESS_CONTINUE_IF_NOT_QUIET = 2,
    CLAP_PROCESS_TAIL = 3,
    CLAP_PROCESS_SLEEP = 4,
};

// Plug-in, factory, entry --------------------------------------------------------------------

struct clap_plugin_descriptor
{
    clap_version_t clap_version;
    const char* id;
    const char* name;
    const char* vendor;
    const char* url;
    const char* manual_url;
    const char* support_url;
    const char* version;
    const char* description;
    const char* const* features;
};

struct clap_plugin
{
    // plugin_data belongs to the plug-in; every function below gets the clap_plugin back and
    // reaches its instance through it.
    const clap_plugin_descriptor* desc;
    void* plugin_data;
    bool (*init) (const clap_plugin* plugin);
    void (*destroy) (const clap_plugin* plugin);
    // The frame range given here bounds frames_count in every later process call.
    bool (*activate) (const clap_plugin* plugin, double sample_rate, uint32_t min_frames_count, uint32_t max_frames_count);
    void (*deactivate) (const clap_plugin* plugin);
    bool (*start_processing) (const clap_plugin* plugin);
    void (*stop_processing) (const clap_plugin* plugin);
    void (*reset) (const clap_plugin* plugin);
    clap_process_status (*process) (const clap_plugin* plugin, const clap_process* process);
    const void* (*get_extension) (const clap_plugin* plugin, const char* id);
    void (*on_main_thread) (const clap_plugin* plugin);
};

inline constexpr char CLAP_PLUGIN_FACTORY_ID[] = "clap.plugin-factory";

struct clap_plugin_factory
{
    uint32_t (*get_plugin_count) (const clap_plugin_factory* factory);
    const clap_plugin_descriptor* (*get_plugin_descriptor) (const clap_plugin_factory* factory, uint32_t index);
    const clap_plugin* (*create_plugin) (const clap_plugin_factory* factory, const clap_host* host, const char* plugin_id);
};

struct clap_plugin_entry
{
    clap_version_t clap_version;
    bool (*init) (const char* plugin_path);
    void (*deinit)();
    const void* (*get_factory) (const char* factory_id);
};

// Streams ------------------------------------------------------------------------------------

struct clap_istream
{
    void* ctx;
    int64_t (*read) (const clap_istream* stream, void* buffer, uint64_t size);
};

struct clap_ostream
{
    void* ctx;
    int64_t (*write) (const clap_ostream* stream, const void* buffer, uint64_t size);
};
} // extern "C"

// The layout must match the C ABI bit for bit: a host built on the official declarations reads
// these structures directly.
static_assert (sizeof (clap_version) == 12);
// clap_version is 12 bytes, so the first pointer, host_data, is aligned up to 16. The four strings
// follow in 8-byte steps, putting get_extension at 56, and request_callback at 80 ends the struct
// at 88.
static_assert (sizeof (clap_host) == 88 && offsetof (clap_host, host_data) == 16
               && offsetof (clap_host, get_extension) == 56 && offsetof (clap_host, request_callback) == 80);
// type sits at 10, after size and time (4 bytes each) and space_id (2); flags brings the header to
// 16.
static_assert (sizeof (clap_event_header) == 16 && offsetof (clap_event_header, type) == 10);
// After the 16-byte header, param_id takes 16 to 19 and cookie is aligned to 24. note_id sits at
// 32, the three int16 at 36, 38 and 40, and value moves from 42 to 48, giving 56.
static_assert (sizeof (clap_event_param_value) == 56 && offsetof (clap_event_param_value, cookie) == 24
               && offsetof (clap_event_param_value, note_id) == 32 && offsetof (clap_event_param_value, key) == 40
               && offsetof (clap_event_param_value, value) == 48);
// No 8-byte field, so no tail padding: header 16 plus param_id 4 is 20.
static_assert (sizeof (clap_event_param_gesture) == 20);
// flags sits at 16, then nine 8-byte fields from 24 (tempo the third, at 40) end at 96. bar_number
// at 96 and the two uint16 at 100 and 102 end at 104.
static_assert (sizeof (clap_event_transport) == 104 && offsetof (clap_event_transport, song_pos_beats) == 24
               && offsetof (clap_event_transport, tempo) == 40 && offsetof (clap_event_transport, bar_number) == 96
               && offsetof (clap_event_transport, tsig_denom) == 102);
static_assert (sizeof (clap_input_events) == 24 && sizeof (clap_output_events) == 16);
static_assert (sizeof (clap_audio_buffer) == 32 && offsetof (clap_audio_buffer, channel_count) == 16
               && offsetof (clap_audio_buffer, constant_mask) == 24);
// steady_time and frames_count take 0 to 11, so transport aligns to 16; the two counts share 40 to
// 47.
static_assert (sizeof (clap_process) == 64 && offsetof (clap_process, transport) == 16
               && offsetof (clap_process, audio_inputs_count) == 40 && offsetof (clap_process, in_events) == 48);
// After the 12-byte version, nine pointers start at 16, with features the ninth at 80.
static_assert (sizeof (clap_plugin_descriptor) == 88 && offsetof (clap_plugin_descriptor, id) == 16
               && offsetof (clap_plugin_descriptor, version) == 64 && offsetof (clap_plugin_descriptor, features) == 80);
// Twelve 8-byte members: process is the tenth, at 72.
static_assert (sizeof (clap_plugin) == 96 && offsetof (clap_plugin, init) == 16 && offsetof (clap_plugin, process) == 72
               && offsetof (clap_plugin, on_main_thread) == 88);
static_assert (sizeof (clap_plugin_factory) == 24);
static_assert (sizeof (clap_plugin_entry) == 40 && offsetof (clap_plugin_entry, init) == 16
               && offsetof (clap_plugin_entry, get_factory) == 32);
static_assert (sizeof (clap_istream) == 16 && sizeof (clap_ostream) == 16);
} // namespace halvex::clap
