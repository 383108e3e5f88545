// The spinning zoomer: zoom_texture once, centred on colour 0, pulsing in
// size and, on the music's word, swinging about its upright position, while
// the fade inherited from the rotozoomer runs slowly down.
#include <cmath>
#include <cstring>

#include "data/assets.h"
#include "data/tables.h"
#include "display/frame_clock.h"
#include "display/screen.h"
#include "platform/machine.h"
#include "scenes/scenes.h"
#include "scenes/sync_protocol.h"

namespace {

constexpr int width = display_width;
constexpr int height = display_height;

// Turn of the picture: 180 (upright) swinging 60 degrees either way.
int32_t swing_angle(int32_t wobble_phase) {
    return static_cast<int32_t>(180.0 + 60.0 * std::sin(wobble_phase * 3.14159265 / 180.0));
}

// Draws the picture about the screen centre with texture steps du, dv (8.8
// fixed point). U and V are kept offset by 32768 and 16384, so a pixel is
// drawn while both lie strictly inside (0, 65536) and (0, 32768), and their
// high bytes are then the texel column and row.
void draw_picture(int32_t du, int32_t dv) {
    int32_t row_u = 100 * dv + 160 * du + 32768;
    int32_t row_v = 100 * du - 160 * dv + 16384;
    uint8_t* out = back_buffer;
    for (int y = 0; y < height; ++y, row_u -= dv, row_v -= du, out += width) {
        int32_t u = row_u;
        int32_t v = row_v;
        for (int x = 0; x < width; ++x, u -= du, v += dv) {
            if (static_cast<uint32_t>(u - 1) < 65535u && static_cast<uint32_t>(v - 1) < 32767u)
                out[x] = zoom_texture[(v & 0x7F00) | (u >> 8)];
        }
    }
}

}  // namespace

void scene_spinner() {
    int32_t pulse_phase = 180;
    bool pulse_on = true;
    int32_t wobble_phase = 0;
    bool wobble_on = false;

    machine_fill_display(0);
    std::memcpy(base_palette, zoom_palette, sizeof base_palette);
    write_sync(0);

    for (;;) {
        if (read_sync() == sync_spinner_end) return;
        poll_escape();

        // A 5 or an 8 waits in sync_value until a pass begins at its phase.
        switch (read_sync()) {
            case sync_spinner_freeze_largest:
                if (pulse_phase == 270) {
                    pulse_on = false;
                    write_sync(0);
                }
                break;
            case sync_spinner_swing:
                wobble_on = true;
                write_sync(0);
                break;
            case sync_spinner_run_pulse:
                pulse_on = true;
                write_sync(0);
                break;
            case sync_spinner_freeze_smallest:
                if (pulse_phase == 90) {
                    pulse_on = false;
                    write_sync(0);
                }
                break;
            default: break;
        }

        std::memset(back_buffer, 0, sizeof back_buffer);
        const int32_t z = 320 + sin_fixed[pulse_phase];
        const int32_t spin_angle = swing_angle(wobble_phase);
        draw_picture((z * cos_fixed[spin_angle]) >> 7, (z * sin_fixed[spin_angle]) >> 7);
        present_frame();

        while (frame_step_due()) {
            if (fade_level != 0) {
                palette_dirty = 1;
                fade_level -= 1;
            }
            ++frames_seen;
            if (wobble_on) wobble_phase = (wobble_phase + 4) % 360;
            if (pulse_on) pulse_phase = (pulse_phase + 1) % 360;
        }
    }
}
