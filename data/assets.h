// Every picture, texture, palette and mask the scenes show, prepared once
// before the display leaves text mode.
#pragma once

#include <cstdint>

#include "platform/machine.h"

extern uint8_t roto_texture[128 * 128];
extern uint8_t roto_palette[768];
extern uint8_t roto_palette_dark[768];
extern uint8_t title_image[display_bytes];
extern uint8_t title_palette[768];
extern uint8_t credit_code_image[display_bytes];
extern uint8_t credit_graphics_image[display_bytes];
extern uint8_t credit_music_image[display_bytes];
extern uint8_t logo_texture[256 * 128];
extern uint8_t zoom_texture[256 * 128];
extern uint8_t zoom_palette[768];
extern uint8_t still_image[display_bytes];
extern uint8_t still_palette[768];
extern uint8_t tunnel_palette_a[768];
extern uint8_t tunnel_palette_b[768];
extern uint8_t tunnel_texture[256 * 256];
// Masks 1 to 4 live at indices 0 to 3.
extern uint8_t symbol_masks[4][display_bytes];

// The colour the rotozoomer and the tunnel draw where a mask is set.
constexpr uint8_t mask_colour = 64;

// The mask chosen by the rotozoomer and the tunnel: 0 none, 1 to 4 a mask,
// 5 to 15 (left by the tunnel) keep the last one.
extern int32_t mask_select;
extern const uint8_t* overlay_mask;

void prepare_assets();
