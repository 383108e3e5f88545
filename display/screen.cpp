// The off-screen frame, the palettes, the fade and the present step.
#include "display/screen.h"

#include <cstring>

#include "display/frame_clock.h"
#include "platform/machine.h"

uint8_t back_buffer[display_bytes];
uint8_t base_palette[768];
uint8_t fade_target[768];
int32_t fade_level = 0;
uint8_t palette_dirty = 0;

void apply_fade() {
    if (fade_level < 1)
        fade_level = 0;
    else if (fade_level > 255)
        fade_level = 256;
    const int32_t level = fade_level;
    const int32_t brightening_level = machine_gentle_flashes() ? level / gentle_flash_divisor : level;

    uint8_t faded[768];
    for (int i = 0; i < 768; ++i) {
        const int32_t base = base_palette[i];
        const int32_t target = fade_target[i];
        const int32_t l = target > base ? brightening_level : level;
        // Arithmetic shift: rounds toward minus infinity, so a falling
        // component moves as soon as the level is above 0.
        faded[i] = static_cast<uint8_t>(base + (((target - base) * l) >> 8));
    }
    machine_port_out(port_dac_write_index, 0);
    for (int i = 0; i < 768; ++i) machine_port_out(port_dac_data, faded[i]);
}

void present_frame() {
    wait_frame();
    machine_upload_frame(back_buffer);
    if (palette_dirty) {
        apply_fade();
        palette_dirty = 0;
    }
}

void fill_palette(uint8_t palette[768], uint8_t value) { std::memset(palette, value, 768); }
