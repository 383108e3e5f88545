// The intro: the title fades in, the credit pictures ride two sine waves over
// it, and the logo zooms down toward the centre of the screen.
#include <cstring>

#include "data/assets.h"
#include "data/tables.h"
#include "display/frame_clock.h"
#include "display/screen.h"
#include "platform/machine.h"
#include "scenes/scenes.h"
#include "scenes/sync_protocol.h"

// The chosen credit picture after the column wave; kept from pass to pass.
uint8_t credit_layer[display_bytes];

namespace {

constexpr int width = display_width;
constexpr int height = display_height;

// Fills every column of the credit layer from a column of the credit picture
// up to 8 to either side, by a sine of its position; columns whose source
// would fall off the picture keep what an earlier pass left there.
void draw_column_wave(const uint8_t* credit_picture, int32_t column_phase) {
    // Per column, the row of bytes to read from: the displaced source, or the
    // layer itself where the column is not written.
    const uint8_t* column_source[width];
    for (int x = 0; x < width; ++x) {
        const int32_t d = sin_fixed[(2 * (column_phase + x)) % 360] >> 5;
        column_source[x] = (x + d >= 0 && x + d < width) ? credit_picture + x + d : credit_layer + x;
    }
    for (int row = 0; row < width * height; row += width) {
        uint8_t* out = credit_layer + row;
        for (int x = 0; x < width; ++x) out[x] = column_source[x][row];
    }
}

// Lays rows 20 to 179 of the credit layer over back_buffer, each taken from
// a row moved by a sine of its position; colour 0 lets the title through.
void draw_row_overlay(int32_t row_phase) {
    for (int y = 20; y < 180; ++y) {
        const int32_t r = y + (sin_fixed[(4 * (row_phase + y)) % 360] >> 5);
        if (r < 0 || r >= height) continue;
        const uint8_t* in = credit_layer + row_offset[r];
        uint8_t* out = back_buffer + y * width;
        for (int x = 0; x < width; ++x) {
            const uint8_t c = in[x];
            out[x] = c != 0 ? c : out[x];
        }
    }
}

// Draws logo_texture over back_buffer, centred, with texture step s (8.8
// fixed point, never positive): texel (128, 64) sits at screen (160, 100).
void draw_zoom(int32_t s) {
    // The column coordinate u depends on x alone, so its range test picks
    // the same columns on every row: find them once.
    int x_first = width;
    int x_last = -1;
    int32_t u_first = 0;
    int32_t u = 160 * s;
    for (int x = 0; x < width; ++x, u -= s) {
        if (u <= -32768 || u >= 32768) continue;
        if (x_first == width) {
            x_first = x;
            u_first = u;
        }
        x_last = x;
    }

    int32_t v = 100 * s;
    for (int y = 0; y < height; ++y, v -= s) {
        if (v <= -16384 || v >= 16384) continue;
        const uint8_t* texels = logo_texture + ((v + 16384) >> 8) * 256;
        uint8_t* out = back_buffer + y * width;
        int32_t uu = u_first;
        for (int x = x_first; x <= x_last; ++x, uu -= s) {
            const uint8_t t = texels[(uu >> 8) + 128];
            out[x] = t != 0 ? t : out[x];
        }
    }
}

void fade_in_title() {
    std::memcpy(base_palette, title_palette, sizeof base_palette);
    machine_upload_frame(title_image);
    write_sync(0);
    while (fade_level != 0) {
        poll_escape();
        wait_frame();
        fade_level -= 4;
        apply_fade();
    }
}

// A flash's share of a frame step.
void fade_flash_step() {
    if (fade_level != 0) {
        palette_dirty = 1;
        fade_level -= 4;
    }
}

// Returns true when the music asks for the zoom, false when it ends the
// scene here.
bool show_credits() {
    fill_palette(fade_target, 63);
    std::memset(credit_layer, 0, sizeof credit_layer);
    int32_t column_phase = 0;
    int32_t row_phase = 0;
    const uint8_t* credit_picture = nullptr;

    for (;;) {
        if (read_sync() == sync_intro_end) return false;
        poll_escape();
        const int32_t value = read_sync();
        if (value >= sync_intro_credit_code) {
            fade_level = 256;
            write_sync(0);
            if (value == sync_intro_credit_code) credit_picture = credit_code_image;
            if (value == sync_intro_credit_graphics) credit_picture = credit_graphics_image;
            if (value == sync_intro_credit_music) credit_picture = credit_music_image;
            if (value == sync_intro_logo_zoom) return true;
        }

        if (credit_picture != nullptr) draw_column_wave(credit_picture, column_phase);
        std::memcpy(back_buffer, title_image, sizeof back_buffer);
        if (credit_picture != nullptr) draw_row_overlay(row_phase);
        present_frame();

        while (frame_step_due()) {
            fade_flash_step();
            column_phase = (column_phase + 1) % 360;
            row_phase = (row_phase + 2) % 360;
            ++frames_seen;
        }
    }
}

void zoom_logo() {
    int32_t zoom_step = 0;
    for (;;) {
        if (read_sync() == sync_intro_end) return;
        poll_escape();
        if (read_sync() != sync_intro_end) write_sync(0);

        std::memcpy(back_buffer, title_image, sizeof back_buffer);
        draw_zoom(2 * zoom_step);
        present_frame();

        while (frame_step_due()) {
            fade_flash_step();
            zoom_step -= 2;
            ++frames_seen;
        }
    }
}

}  // namespace

void scene_intro() {
    fade_in_title();
    if (show_credits()) zoom_logo();
}
