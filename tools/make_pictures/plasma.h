#pragma once

#include "colour.h"

namespace pictures {

// The rotozoomer's plasma colours, 64..191: cycled one place per frame once
// the plasma is lit, so they form a closed loop.
inline constexpr Ramp roto_plasma{64, 128};

// The tunnel's mask colour; the wall texture never uses it.
inline constexpr int tunnel_mask_colour = 64;

}  // namespace pictures
