#pragma once

namespace halvex
{
/** The height of one item in every popup menu of the maker's editors: the controls' context
    menus, the preset browser and the window's own menus. */
inline constexpr int menuItemHeight = 24;
} // namespace halvex
