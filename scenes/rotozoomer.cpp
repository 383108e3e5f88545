// The rotozoomer: roto_texture repeated over the whole screen, turned and
// scaled every frame, with overlay masks, flashes, a fade to black and the
// plasma lit and cycling, all on the music's command.
#include <cstring>

#include "data/assets.h"
#include "data/tables.h"
#include "display/frame_clock.h"
#include "display/screen.h"
#include "scenes/scenes.h"
#include "scenes/sync_protocol.h"

namespace {

constexpr int width = display_width;
constexpr int height = display_height;

// Texture steps per pixel, 8.8 fixed point. U and V carry the texel column
// and row offsets (112 and 64) in their integer parts, so only bits 8 to 14
// of each are needed to address the 128x128 texture.
struct Steps {
    int32_t du;
    int32_t dv;
};

inline int texel_index(int32_t u, int32_t v) { return ((v >> 1) & (127 << 7)) | ((u >> 8) & 127); }

void draw_unmasked(Steps s) {
    int32_t row_u = 100 * s.dv + (112 << 8);
    int32_t row_v = 100 * s.du + (64 << 8);
    uint8_t* out = back_buffer;
    for (int y = 0; y < height; ++y, row_u -= s.dv, row_v -= s.du, out += width) {
        int32_t u = row_u;
        int32_t v = row_v;
        for (int x = 0; x < width; ++x, u -= s.du, v += s.dv) out[x] = roto_texture[texel_index(u, v)];
    }
}

void draw_masked(Steps s) {
    int32_t row_u = 100 * s.dv + (112 << 8);
    int32_t row_v = 100 * s.du + (64 << 8);
    uint8_t* out = back_buffer;
    const uint8_t* mask = overlay_mask;
    for (int y = 0; y < height; ++y, row_u -= s.dv, row_v -= s.du, out += width, mask += width) {
        int32_t u = row_u;
        int32_t v = row_v;
        for (int x = 0; x < width; ++x, u -= s.du, v += s.dv) {
            const uint8_t texel = roto_texture[texel_index(u, v)];
            out[x] = mask[x] != 0 ? mask_colour : texel;
        }
    }
}

// Colours 64 to 191 move down one place; colour 191 takes colour 64's.
void cycle_plasma_colours() {
    uint8_t first[3];
    std::memcpy(first, base_palette + 64 * 3, 3);
    std::memmove(base_palette + 64 * 3, base_palette + 65 * 3, 127 * 3);
    std::memcpy(base_palette + 191 * 3, first, 3);
}

}  // namespace

void scene_rotozoomer() {
    std::memcpy(base_palette, roto_palette_dark, sizeof base_palette);
    fill_palette(fade_target, 63);
    fade_level = 256;
    apply_fade();
    write_sync(0);

    int32_t roto_angle = 180;
    int32_t roto_zoom_phase = 540;
    int32_t roto_speed = 2;
    bool black_fade = false;
    bool colour_cycling = false;

    for (;;) {
        poll_escape();
        frames_seen = frame_count.load(std::memory_order_relaxed);
        while (roto_angle >= 360) roto_angle -= 360;
        while (roto_angle < 0) roto_angle += 360;
        roto_zoom_phase %= 720;

        const int32_t value = read_sync();
        if (value != 0) {
            if (value & sync_roto_next_mask) {
                if (++mask_select > 4) mask_select = 1;
            } else {
                mask_select = 0;
            }
            if (mask_select >= 1 && mask_select <= 4) overlay_mask = symbol_masks[mask_select - 1];
            roto_speed = (value & sync_roto_speed_bits) - sync_roto_speed_bias;

            switch (value & sync_roto_command_bits) {
                case sync_roto_end:
                    fade_level = 256;
                    palette_dirty = 1;
                    return;
                case sync_roto_fade_to_black:
                    fill_palette(fade_target, 0);
                    fade_level = 0;
                    black_fade = true;
                    write_sync(0);
                    break;
                case sync_roto_light_plasma:
                    std::memcpy(base_palette, roto_palette, sizeof base_palette);
                    fade_level = 256;
                    colour_cycling = true;
                    write_sync(0);
                    break;
                default:
                    // A flash, unless the fade to black has begun: then the
                    // value stays and is handled again next pass.
                    if (!black_fade) {
                        fade_level = 256;
                        write_sync(0);
                    }
                    break;
            }
        }

        const int32_t z = 320 + sin_fixed[roto_zoom_phase / 2];
        const Steps steps{(z * cos_fixed[roto_angle]) >> 7, (z * sin_fixed[roto_angle]) >> 7};

        if (colour_cycling) {
            palette_dirty = 1;
            cycle_plasma_colours();
        }

        if (mask_select != 0)
            draw_masked(steps);
        else
            draw_unmasked(steps);
        present_frame();

        while (frame_step_due()) {
            if (black_fade) {
                if (fade_level < 256) {
                    palette_dirty = 1;
                    fade_level += 2;
                }
            } else if (fade_level != 0) {
                palette_dirty = 1;
                fade_level -= 4;
            }
            roto_angle += roto_speed;
            roto_zoom_phase += 1;
            ++frames_seen;
        }
    }
}
