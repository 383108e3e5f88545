// Lookup tables computed once at start-up so that the scenes' per-pixel
// work is table lookups and integer arithmetic only.
#pragma once

#include <cstdint>

#include "platform/machine.h"

extern int32_t cos_fixed[361];               // cosine of whole degrees times 256, truncated
extern int32_t sin_fixed[361];               // sine of whole degrees times 256, truncated
extern int32_t wave_table[256];              // one sine period in 256 steps, times 64
extern int32_t row_offset[display_height];   // y * display_width
extern uint8_t tunnel_depth[display_bytes];  // coded inverse distance from the centre
extern uint8_t tunnel_angle[display_bytes];  // angle around the centre, 256 to a turn

void build_tables();
void build_tunnel_tables();
