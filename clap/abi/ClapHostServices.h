/*
 * Declares, in C layout, five host-service extensions and the names they are found by. For timers
 * and file descriptors the plugin registers with the host, and the host later calls the plugin's
 * on_timer or on_fd. Track info, thread check and log are tables the plugin calls on the host.
 * Static_asserts at the end fix the larger structs to a 64-bit layout.
 */
#pragma once

// Our declarations of the CLAP extensions through which a host serves its main thread and tells
// about the track: timer support, POSIX file-descriptor support, track info, thread check, log.

#include "ClapCore.h"

namespace halvex::clap
{
extern "C"
{
inline constexpr char CLAP_EXT_TIMER_SUPPORT[] = "clap.timer-support";

struct clap_plugin_timer_support
{
    void (*on_timer) (const clap_plugin* plugin, clap_id timer_id);
};

struct clap_host_timer_support
{
    // On success the host writes the new id through timer_id; on_timer later receives that id, and
    // unregister_timer takes it back.
    bool (*register_timer) (const clap_host* host, uint32_t period_ms, clap_id* timer_id);
    bool (*unregister_timer) (const clap_host* host, clap_id timer_id);
};

inline constexpr char CLAP_EXT_POSIX_FD_SUPPORT[] = "clap.posix-fd-support";

using clap_posix_fd_flags = uint32_t;

// Single bits, combined with bitwise or: READ | WRITE is 3, both kinds of readiness on one
// descriptor.
enum : clap_posix_fd_flags
{
    CLAP_POSIX_FD_READ = 1u << 0,
    CLAP_POSIX_FD_WRITE = 1u << 1,
    CLAP_POSIX_FD_ERROR = 1u << 2,
};

struct clap_plugin_posix_fd_support
{
    void (*on_fd) (const clap_plugin* plugin, int fd, clap_posix_fd_flags flags);
};

struct clap_host_posix_fd_support
{
    bool (*register_fd) (const clap_host* host, int fd, clap_posix_fd_flags flags);
    bool (*modify_fd) (const clap_host* host, int fd, clap_posix_fd_flags flags);
    bool (*unregister_fd) (const clap_host* host, int fd);
};

// Stable since CLAP 1.2; hosts of the 1.1 era know the draft name, whose layout is identical.
inline constexpr char CLAP_EXT_TRACK_INFO[] = "clap.track-info/1";
inline constexpr char CLAP_EXT_TRACK_INFO_COMPAT[] = "clap.track-info.draft/1";

// Bits of clap_track_info::flags saying which fields hold data; the name, say, counts only when
// bit 0 is set.
enum : uint64_t
{
    CLAP_TRACK_INFO_HAS_TRACK_NAME = 1u << 0,
    CLAP_TRACK_INFO_HAS_TRACK_COLOR = 1u << 1,
    CLAP_TRACK_INFO_HAS_AUDIO_CHANNEL = 1u << 2,
    CLAP_TRACK_INFO_IS_FOR_RETURN_TRACK = 1u << 3,
    CLAP_TRACK_INFO_IS_FOR_BUS = 1u << 4,
    CLAP_TRACK_INFO_IS_FOR_MASTER = 1u << 5,
};

struct clap_color
{
    uint8_t alpha;
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

struct clap_track_info
{
    uint64_t flags;
    char name[CLAP_NAME_SIZE];
    clap_color color;
    int32_t audio_channel_count;
    const char* audio_port_type;
};

struct clap_plugin_track_info
{
    void (*changed) (const clap_plugin* plugin);
};

struct clap_host_track_info
{
    bool (*get) (const clap_host* host, clap_track_info* info);
};

inline constexpr char CLAP_EXT_THREAD_CHECK[] = "clap.thread-check";

struct clap_host_thread_check
{
    bool (*is_main_thread) (const clap_host* host);
    bool (*is_audio_thread) (const clap_host* host);
};

inline constexpr char CLAP_EXT_LOG[] = "clap.log";

using clap_log_severity = int32_t;

// Severities 0 to 4 form one rising scale; 5 and 6 stand apart, naming host or plugin misbehaving.
enum : clap_log_severity
{
    CLAP_LOG_DEBUG = 0,
    CLAP_LOG_INFO = 1,
    CLAP_LOG_WARNING = 2,
    CLAP_LOG_ERROR = 3,
    CLAP_LOG_FATAL = 4,
    CLAP_LOG_HOST_MISBEHAVING = 5,
    CLAP_LOG_PLUGIN_MISBEHAVING = 6,
};

struct clap_host_log
{
    void (*log) (const clap_host* host, clap_log_severity severity, const char* msg);
};
} // extern "C"

// Flags fill bytes 0 to 7, so the name starts at 8, and color at 264 makes it 256 bytes; the
// 4-byte color ends at 268, the count at 272, where the 8-byte pointer ends the struct at 280.
static_assert (sizeof (clap_track_info) == 280 && offsetof (clap_track_info, name) == 8
               && offsetof (clap_track_info, color) == 264 && offsetof (clap_track_info, audio_channel_count) == 268
               && offsetof (clap_track_info, audio_port_type) == 272);
// Two and three 8-byte function pointers.
static_assert (sizeof (clap_host_timer_support) == 16 && sizeof (clap_host_posix_fd_support) == 24);
} // namespace halvex::clap
