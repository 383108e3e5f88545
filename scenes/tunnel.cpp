// The tunnel: every pixel's precomputed depth and angle, moved by three
// running offsets and bent by a wave, pick a texel of tunnel_texture. The
// music flashes it, chooses masks, swaps palettes, turns it and ends it.
#include <cstring>

#include "data/assets.h"
#include "data/tables.h"
#include "display/frame_clock.h"
#include "display/screen.h"
#include "scenes/scenes.h"
#include "scenes/sync_protocol.h"

namespace {

constexpr int pixels = display_bytes;

// Turn per frame step: 2 to 5 one way, 3 to 5 the other, never still.
int8_t new_turn() {
    const int32_t m = next_random() % 7;
    return static_cast<int8_t>(m < 4 ? m + 2 : m - 9);
}

// The wave's pull on the texture column for each texture row r, with the
// angle offset added: angle_offset + wave_table[(r + wave_phase) mod 256],
// all modulo 256, since only the low byte of a wave entry counts.
struct ColumnShift {
    uint8_t of_row[256];
    ColumnShift(uint8_t angle_offset, uint8_t wave_phase) {
        for (int r = 0; r < 256; ++r)
            of_row[r] = static_cast<uint8_t>(angle_offset + wave_table[static_cast<uint8_t>(r + wave_phase)]);
    }
};

void draw_unmasked(uint8_t depth_offset, const ColumnShift& shift) {
    for (int j = 0; j < pixels; ++j) {
        const uint8_t r = static_cast<uint8_t>(tunnel_depth[j] + depth_offset);
        const uint8_t c = static_cast<uint8_t>(tunnel_angle[j] + shift.of_row[r]);
        back_buffer[j] = tunnel_texture[(r << 8) | c];
    }
}

void draw_masked(uint8_t depth_offset, const ColumnShift& shift) {
    const uint8_t* mask = overlay_mask;
    for (int j = 0; j < pixels; ++j) {
        const uint8_t r = static_cast<uint8_t>(tunnel_depth[j] + depth_offset);
        const uint8_t c = static_cast<uint8_t>(tunnel_angle[j] + shift.of_row[r]);
        const uint8_t texel = tunnel_texture[(r << 8) | c];
        back_buffer[j] = mask[j] != 0 ? mask_colour : texel;
    }
}

}  // namespace

void scene_tunnel() {
    uint8_t depth_offset = 0;
    uint8_t angle_offset = 0;
    uint8_t wave_phase = 0;
    int8_t turn_step = 0;
    bool fading_out = false;
    int palette_toggle = 0;

    write_sync(sync_tunnel_new_turn);
    mask_select = 0;
    std::memcpy(base_palette, tunnel_palette_a, sizeof base_palette);
    apply_fade();
    overlay_mask = symbol_masks[0];

    for (;;) {
        poll_escape();
        const ColumnShift shift(angle_offset, wave_phase);
        if (mask_select != 0)
            draw_masked(depth_offset, shift);
        else
            draw_unmasked(depth_offset, shift);

        const int32_t value = read_sync();
        if (value != 0) {
            // Ends before the frame just drawn is shown.
            if (value == sync_tunnel_end) return;
            mask_select = value >> sync_tunnel_mask_shift;
            if (mask_select >= 1 && mask_select <= 4) overlay_mask = symbol_masks[mask_select - 1];
            switch (value & sync_tunnel_action_bits) {
                case sync_tunnel_swap_palette:
                    turn_step = new_turn();
                    palette_toggle = 1 - palette_toggle;
                    std::memcpy(base_palette, palette_toggle ? tunnel_palette_b : tunnel_palette_a,
                                sizeof base_palette);
                    break;
                case sync_tunnel_cut_to_black:
                    fading_out = true;
                    fill_palette(fade_target, 0);
                    turn_step = new_turn();
                    mask_select = 0;
                    break;
                case sync_tunnel_new_turn: turn_step = new_turn(); break;
                default: break;
            }
            fade_level = 256;
            write_sync(0);
        }

        const bool uploading = palette_dirty != 0;
        present_frame();
        // The cut to black ends the scene once black has been shown.
        if (uploading && fading_out && fade_level > 255) return;

        while (frame_step_due()) {
            if (fading_out) {
                palette_dirty = 1;
            } else if (fade_level != 0) {
                palette_dirty = 1;
                fade_level -= 8;
            }
            angle_offset = static_cast<uint8_t>(angle_offset + turn_step);
            wave_phase = static_cast<uint8_t>(wave_phase + 1);
            depth_offset = static_cast<uint8_t>(depth_offset - 4);
            ++frames_seen;
        }
    }
}
