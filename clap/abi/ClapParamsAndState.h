/*
 * Declares, in C layout, the params and state extensions: the plugin's tables for listing,
 * reading, converting and flushing parameters and for saving and loading state through streams,
 * and the host's tables for rescanning, clearing, requesting a flush and marking state dirty.
 * Static_asserts at the end fix sizes and offsets to a 64-bit layout.
 */
#pragma once

// Our declarations of the CLAP params and state extensions.

#include "ClapCore.h"

namespace halvex::clap
{
extern "C"
{
inline constexpr char CLAP_EXT_PARAMS[] = "clap.params";

using clap_param_info_flags = uint32_t;

// Single bits of clap_param_info::flags, combined with bitwise or; a stepped, automatable
// parameter carries 1 | 32 = 33.
enum : clap_param_info_flags
{
    CLAP_PARAM_IS_STEPPED = 1u << 0,
    CLAP_PARAM_IS_PERIODIC = 1u << 1,
    CLAP_PARAM_IS_HIDDEN = 1u << 2,
    CLAP_PARAM_IS_READONLY = 1u << 3,
    CLAP_PARAM_IS_BYPASS = 1u << 4,
    CLAP_PARAM_IS_AUTOMATABLE = 1u << 5,
    CLAP_PARAM_IS_AUTOMATABLE_PER_NOTE_ID = 1u << 6,
    CLAP_PARAM_IS_AUTOMATABLE_PER_KEY = 1u << 7,
    CLAP_PARAM_IS_AUTOMATABLE_PER_CHANNEL = 1u << 8,
    CLAP_PARAM_IS_AUTOMATABLE_PER_PORT = 1u << 9,
    CLAP_PARAM_IS_MODULATABLE = 1u << 10,
    CLAP_PARAM_IS_MODULATABLE_PER_NOTE_ID = 1u << 11,
    CLAP_PARAM_IS_MODULATABLE_PER_KEY = 1u << 12,
    CLAP_PARAM_IS_MODULATABLE_PER_CHANNEL = 1u << 13,
    CLAP_PARAM_IS_MODULATABLE_PER_PORT = 1u << 14,
    CLAP_PARAM_REQUIRES_PROCESS = 1u << 15,
    CLAP_PARAM_IS_ENUM = 1u << 16,
};

struct clap_param_info
{
    clap_id id;
    clap_param_info_flags flags;
    void* cookie;
    // Fixed-size buffers; the offsets asserted below make name 256 bytes and module 1024.
    char name[CLAP_NAME_SIZE];
    char module[CLAP_PATH_SIZE];
    double min_value;
    double max_value;
    double default_value;
};

struct clap_plugin_params
{
    uint32_t (*count) (const clap_plugin* plugin);
    bool (*get_info) (const clap_plugin* plugin, uint32_t param_index, clap_param_info* param_info);
    bool (*get_value) (const clap_plugin* plugin, clap_id param_id, double* out_value);
    bool (*value_to_text) (const clap_plugin* plugin, clap_id param_id, double value, char* out_buffer, uint32_t out_buffer_capacity);
    bool (*text_to_value) (const clap_plugin* plugin, clap_id param_id, const char* param_value_text, double* out_value);
    void (*flush) (const clap_plugin* plugin, const clap_input_events* in, const clap_output_events* out);
};

using clap_param_rescan_flags = uint32_t;

// Bits passed to clap_host_params::rescan, which may be combined, as VALUES | TEXT = 3.
enum : clap_param_rescan_flags
{
    CLAP_PARAM_RESCAN_VALUES = 1u << 0,
    CLAP_PARAM_RESCAN_TEXT = 1u << 1,
    CLAP_PARAM_RESCAN_INFO = 1u << 2,
    CLAP_PARAM_RESCAN_ALL = 1u << 3,
};

using clap_param_clear_flags = uint32_t;

struct clap_host_params
{
    void (*rescan) (const clap_host* host, clap_param_rescan_flags flags);
    void (*clear) (const clap_host* host, clap_id param_id, clap_param_clear_flags flags);
    void (*request_flush) (const clap_host* host);
};

inline constexpr char CLAP_EXT_STATE[] = "clap.state";

struct clap_plugin_state
{
    bool (*save) (const clap_plugin* plugin, const clap_ostream* stream);
    bool (*load) (const clap_plugin* plugin, const clap_istream* stream);
};

struct clap_host_state
{
    void (*mark_dirty) (const clap_host* host);
};
} // extern "C"

// id and flags fill bytes 0 to 7 and cookie 8 to 15; name runs 16 to 272 and module 272 to 1296,
// so three doubles from 1296 end at 1320, default_value being the third at 1312.
static_assert (sizeof (clap_param_info) == 1320 && offsetof (clap_param_info, cookie) == 8
               && offsetof (clap_param_info, name) == 16 && offsetof (clap_param_info, module) == 272
               && offsetof (clap_param_info, min_value) == 1296 && offsetof (clap_param_info, default_value) == 1312);
// Six and three 8-byte function pointers.
static_assert (sizeof (clap_plugin_params) == 48 && sizeof (clap_host_params) == 24);
static_assert (sizeof (clap_plugin_state) == 16);
} // namespace halvex::clap
