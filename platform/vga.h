// The emulated VGA adapter shared by every host: display memory in mode
// 13h, the DAC with its write-index state, and the current video mode.
#pragma once

#include <cstdint>

#include "platform/machine.h"

struct VgaState {
    int mode = 3;  // text mode until the program switches
    uint8_t memory[display_bytes] = {};
    uint8_t dac[768] = {};            // 6-bit components, entry k at 3k..3k+2
    unsigned dac_write_position = 0;  // byte position the next data write goes to
};

extern VgaState vga;

void vga_set_mode(int mode);
void vga_upload_frame(const uint8_t* pixels);
void vga_fill(uint8_t colour);
// Handles a write to 3C8h or 3C9h; returns false for any other port.
bool vga_port_out(uint16_t port, uint8_t value);
// A DAC component (0..63) scaled to 8 bits, rounded: c * 255 / 63.
uint8_t vga_component_to_8bit(uint8_t component);
// The 256 DAC colours as 8-bit RGB triples.
void vga_palette_rgb(uint8_t out[768]);
