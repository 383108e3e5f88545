// The off-screen frame, the palettes and the fade through which every
// flash and fade of the show runs.
#pragma once

#include <cstdint>

#include "platform/machine.h"

extern uint8_t back_buffer[display_bytes];
extern uint8_t base_palette[768];
extern uint8_t fade_target[768];
// 0 shows base_palette, 256 shows fade_target; clamped by apply_fade.
extern int32_t fade_level;
extern uint8_t palette_dirty;

// With gentler flashes chosen, a component that the fade brightens moves
// only this share of the way (1 / gentle_flash_divisor): a flash to white
// becomes a brief brightening. Fades toward darker colours are untouched,
// and fade_level runs exactly as before, so every timing stays the same.
constexpr int32_t gentle_flash_divisor = 8;

// Clamps fade_level, mixes base_palette toward fade_target and uploads the
// 256 colours to the DAC.
void apply_fade();
// The present step: wait for the next frame, copy back_buffer to display
// memory, and upload the faded palette if it is marked dirty.
void present_frame();
// Sets every byte of a palette to one value (0 black, 63 white).
void fill_palette(uint8_t palette[768], uint8_t value);
