/*
 * Declares, in C layout, the gui extension tables a plugin and a host exchange: the plugin's
 * fifteen entry points, the host's five callbacks, the window handle given to set_parent and
 * set_transient, and the resize hints. The static_asserts at the end pin sizes and offsets to a
 * 64-bit layout, so a mismatch stops the build.
 */
#pragma once

// Our declarations of the CLAP gui extension (only the X11 window API is used on Linux).

#include "ClapCore.h"

namespace halvex::clap
{
extern "C"
{
inline constexpr char CLAP_EXT_GUI[] = "clap.gui";
inline constexpr char CLAP_WINDOW_API_X11[] = "x11";

using clap_xwnd = unsigned long;

struct clap_window
{
    // Selects which union member holds the handle; when api equals CLAP_WINDOW_API_X11 the window
    // id is read from x11.
    const char* api;
    // Each member is 8 bytes on a 64-bit target, so the union sits at offset 8 and the struct is
    // 16 bytes.
    union
    {
        void* cocoa;
        clap_xwnd x11;
        void* win32;
        void* ptr;
    };
};

struct clap_gui_resize_hints
{
    bool can_resize_horizontally;
    bool can_resize_vertically;
    bool preserve_aspect_ratio;
    uint32_t aspect_ratio_width;
    uint32_t aspect_ratio_height;
};

struct clap_plugin_gui
{
    bool (*is_api_supported) (const clap_plugin* plugin, const char* api, bool is_floating);
    bool (*get_preferred_api) (const clap_plugin* plugin, const char** api, bool* is_floating);
    bool (*create) (const clap_plugin* plugin, const char* api, bool is_floating);
    void (*destroy) (const clap_plugin* plugin);
    bool (*set_scale) (const clap_plugin* plugin, double scale);
    bool (*get_size) (const clap_plugin* plugin, uint32_t* width, uint32_t* height);
    bool (*can_resize) (const clap_plugin* plugin);
    bool (*get_resize_hints) (const clap_plugin* plugin, clap_gui_resize_hints* hints);
    bool (*adjust_size) (const clap_plugin* plugin, uint32_t* width, uint32_t* height);
    bool (*set_size) (const clap_plugin* plugin, uint32_t width, uint32_t height);
    bool (*set_parent) (const clap_plugin* plugin, const clap_window* window);
    bool (*set_transient) (const clap_plugin* plugin, const clap_window* window);
    void (*suggest_title) (const clap_plugin* plugin, const char* title);
    bool (*show) (const clap_plugin* plugin);
    bool (*hide) (const clap_plugin* plugin);
};

struct clap_host_gui
{
    void (*resize_hints_changed) (const clap_host* host);
    bool (*request_resize) (const clap_host* host, uint32_t width, uint32_t height);
    bool (*request_show) (const clap_host* host);
    bool (*request_hide) (const clap_host* host);
    void (*closed) (const clap_host* host, bool was_destroyed);
};
} // extern "C"

static_assert (sizeof (clap_window) == 16 && offsetof (clap_window, x11) == 8);
// The three bools fill bytes 0 to 2, one padding byte aligns the first uint32_t to 4, and the
// second ends at 12.
static_assert (sizeof (clap_gui_resize_hints) == 12 && offsetof (clap_gui_resize_hints, aspect_ratio_width) == 4);
// Fifteen 8-byte pointers make 120 bytes; set_parent is the eleventh (10 × 8 = 80) and hide the
// last (14 × 8 = 112), so reordering entries breaks the build.
static_assert (sizeof (clap_plugin_gui) == 120 && offsetof (clap_plugin_gui, set_parent) == 80
               && offsetof (clap_plugin_gui, hide) == 112);
static_assert (sizeof (clap_host_gui) == 40);
} // namespace halvex::clap
