// The programs' icon for desktop menus: the intro's "VX" ring badge, cut
// from the logo, as 8-bit RGBA with a transparent background.
#pragma once

#include <cstdint>
#include <vector>

namespace pictures {

constexpr int icon_size = 128;

// icon_size x icon_size pixels, row by row from the top, four bytes each.
std::vector<std::uint8_t> make_icon_rgba();

}  // namespace pictures
