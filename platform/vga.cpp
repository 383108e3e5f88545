// The emulated VGA adapter's state and its ports.
#include "platform/vga.h"

#include <cstring>

#include "platform/machine.h"

VgaState vga;

// Display memory is cleared on every mode change, whatever the mode.
void vga_set_mode(int mode) {
    vga.mode = mode;
    std::memset(vga.memory, 0, sizeof vga.memory);
}

void vga_upload_frame(const uint8_t* pixels) { std::memcpy(vga.memory, pixels, sizeof vga.memory); }

void vga_fill(uint8_t colour) { std::memset(vga.memory, colour, sizeof vga.memory); }

bool vga_port_out(uint16_t port, uint8_t value) {
    if (port == port_dac_write_index) {
        // Index k selects byte 3k. Index 2 gives position 6, so the next three data writes set
        // entry 2's red, green and blue.
        vga.dac_write_position = value * 3u;
        return true;
    }
    if (port == port_dac_data) {
        // The DAC keeps 6 bits per component and wraps after entry 255.
        vga.dac[vga.dac_write_position] = value & 63;
        // After entry 255's blue at byte 767, the position wraps to 0.
        vga.dac_write_position = (vga.dac_write_position + 1) % 768;
        return true;
    }
    return false;
}

// Adding 31 rounds to nearest: 32 gives 8191 / 63 = 130, where 32 * 255 / 63 is 129.5; 63 gives
// 255.
uint8_t vga_component_to_8bit(uint8_t component) { return static_cast<uint8_t>((component * 255 + 31) / 63); }

void vga_palette_rgb(uint8_t out[768]) {
    for (int i = 0; i < 768; ++i) out[i] = vga_component_to_8bit(vga.dac[i]);
}
