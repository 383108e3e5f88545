#pragma once

#include "colour.h"
#include "picture.h"

// The title's palette is shared by the title, the credits and the logo. The
// logo's pixels are shown raised by 48, so its colours live in entries 49 and
// up; the ranges below are laid out so every picture finds its ramps.
namespace pictures::title_colours {

inline constexpr Ramp sky{1, 47};  // backdrop from night to the glow at the horizon
inline constexpr int white = 48;
inline constexpr Ramp chrome{49, 64};  // blue steel, black to white
inline constexpr Ramp shade{113, 32};  // black to dusky violet: outlines and shadows
inline constexpr Ramp moon{145, 64};   // the rising moon, black to pale
inline constexpr Ramp gold{209, 32};   // dark brown to pale yellow
inline constexpr Ramp star{241, 15};   // dim blue to white

// What the logo must store for title palette entry `entry`.
inline constexpr int logo_value(int entry) { return entry - 48; }

Palette make_palette();

}  // namespace pictures::title_colours
