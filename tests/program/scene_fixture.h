// Shared set-up for the scene tests: program state as at start, the tables
// built, every prepared buffer cleared, and the frame timer and music sync
// installed on the scripted host. Also small reference pictures worked
// out straight from the formulas, pixel by pixel, to check what the scenes
// draw with their stepped coordinates.
#pragma once

#include <array>
#include <cstring>
#include <vector>

#include "data/tables.h"
#include "platform/sound_kit.h"
#include "program_fixture.h"
#include "scenes/scenes.h"

using Picture = std::vector<uint8_t>;
using Palette = std::array<uint8_t, 768>;

inline void build_tables_once() {
    static bool built = false;
    if (built) return;
    build_tables();
    build_tunnel_tables();
    built = true;
}

// Bytes that vary from index to index in no simple pattern; never 0 when
// non_zero is set.
inline void fill_pattern(uint8_t* bytes, size_t count, uint32_t seed, bool non_zero = false) {
    for (size_t i = 0; i < count; ++i) {
        uint8_t b = static_cast<uint8_t>((static_cast<uint32_t>(i) * 2654435761u + seed * 40503u) >> 13);
        if (non_zero && b == 0) b = 1;
        bytes[i] = b;
    }
}

// A palette whose components run through 0..63 in a mixed order.
inline void fill_palette_pattern(uint8_t* palette, uint32_t seed) {
    for (int i = 0; i < 768; ++i) palette[i] = static_cast<uint8_t>((i * 7 + seed * 13) % 64);
}

// What the DAC holds after apply_fade at this level.
inline Palette faded(const uint8_t* base, const uint8_t* target, int32_t level) {
    Palette out{};
    for (int i = 0; i < 768; ++i) out[i] = static_cast<uint8_t>(base[i] + (((target[i] - base[i]) * level) >> 8));
    return out;
}

inline Palette solid(uint8_t value) {
    Palette out;
    out.fill(value);
    return out;
}

inline Palette palette_of(const uint8_t* bytes) {
    Palette out;
    std::memcpy(out.data(), bytes, 768);
    return out;
}

inline Picture picture_of(const uint8_t* bytes) { return Picture(bytes, bytes + 64000); }

// Number of pixels where two pictures differ, for readable failures.
inline int differing_pixels(const Picture& a, const Picture& b) {
    int count = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) count += a[i] != b[i];
    return count + static_cast<int>(a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

// The last frame uploaded at this frame of the virtual clock; empty if none
// was.
inline Picture frame_presented_at(uint32_t frame) {
    Picture out;
    for (const auto& upload : scripted::frame_uploads())
        if (upload.frame == frame) out = upload.pixels;
    return out;
}

// The last palette uploaded at this frame of the virtual clock; all 0xFF
// (no DAC value) if none was.
inline Palette palette_uploaded_at(uint32_t frame) {
    Palette out = solid(0xFF);
    for (const auto& upload : scripted::palette_uploads())
        if (upload.frame == frame) out = upload.colours;
    return out;
}

inline std::vector<Picture> presented_frames() {
    std::vector<Picture> out;
    for (const auto& upload : scripted::frame_uploads()) out.push_back(upload.pixels);
    return out;
}

inline std::vector<Palette> uploaded_palettes() {
    std::vector<Palette> out;
    for (const auto& upload : scripted::palette_uploads()) out.push_back(upload.colours);
    return out;
}

// The rotozoomer's picture at this turn (0..359) and zoom phase (0..719).
inline Picture rotozoomer_reference(int32_t angle, int32_t zoom_phase, const uint8_t* mask = nullptr) {
    const int32_t z = 320 + sin_fixed[zoom_phase / 2];
    const int32_t du = (z * cos_fixed[angle]) >> 7;
    const int32_t dv = (z * sin_fixed[angle]) >> 7;
    Picture out(64000);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const int32_t u = (100 - y) * dv - x * du;
            const int32_t v = (100 - y) * du + x * dv;
            const int c = ((u >> 8) + 112) & 127;
            const int r = ((v >> 8) + 64) & 127;
            const int j = y * 320 + x;
            out[j] = (mask != nullptr && mask[j] != 0) ? 64 : roto_texture[r * 128 + c];
        }
    return out;
}

// The spinning zoomer's picture at this pulse phase and turn.
inline Picture spinner_reference(int32_t pulse_phase, int32_t spin_angle) {
    const int32_t z = 320 + sin_fixed[pulse_phase];
    const int32_t du = (z * cos_fixed[spin_angle]) >> 7;
    const int32_t dv = (z * sin_fixed[spin_angle]) >> 7;
    Picture out(64000, 0);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const int32_t u = (100 - y) * dv + (160 - x) * du;
            const int32_t v = (100 - y) * du - (160 - x) * dv;
            if (u > -32768 && u < 32768 && v > -16384 && v < 16384)
                out[y * 320 + x] = zoom_texture[((v >> 8) + 64) * 256 + (u >> 8) + 128];
        }
    return out;
}

// The tunnel's picture at these offsets.
inline Picture tunnel_reference(int depth_offset, int angle_offset, int wave_phase, const uint8_t* mask = nullptr) {
    Picture out(64000);
    for (int j = 0; j < 64000; ++j) {
        const int r = (tunnel_depth[j] + depth_offset) & 255;
        const int c = (tunnel_angle[j] + angle_offset + wave_table[(r + wave_phase) & 255]) & 255;
        out[j] = (mask != nullptr && mask[j] != 0) ? 64 : tunnel_texture[r * 256 + c];
    }
    return out;
}

// Mask k (1 to 4) covers a band of rows of its own: rows 40k to 40k + 9.
inline void fill_banded_masks() {
    std::memset(symbol_masks, 0, sizeof symbol_masks);
    for (int k = 1; k <= 4; ++k)
        for (int y = 40 * k; y < 40 * k + 10; ++y)
            for (int x = 0; x < 320; ++x) symbol_masks[k - 1][y * 320 + x] = static_cast<uint8_t>(k * 50 + x % 7);
}

class SceneTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        build_tables_once();
        clear_prepared_buffers();
        std::memset(credit_layer, 0, sizeof credit_layer);
        // A scene that never ends becomes a ScriptedHang, not a hung test.
        scripted::set_frame_limit(1500);
        start_clock_and_music();
    }

    // Starts the sound kit, the frame timer and the music with its sync
    // callback as start-up does.
    static void start_clock_and_music() {
        ASSERT_TRUE(sound_init());
        ASSERT_TRUE(sound_set_timer_callbacks(vga_refresh_millihz, true, on_retrace, nullptr, nullptr));
        SoundModule* module = sound_load_module("vexalun4.xm");
        ASSERT_NE(module, nullptr);
        const int32_t handle = sound_play_module(module, true);
        ASSERT_NE(handle, 0);
        ASSERT_TRUE(sound_set_music_sync(handle, on_music_sync));
    }

    static void clear_prepared_buffers() {
        for (auto [bytes, size] : std::initializer_list<std::pair<uint8_t*, size_t>>{
                 {roto_texture, sizeof roto_texture},
                 {roto_palette, sizeof roto_palette},
                 {roto_palette_dark, sizeof roto_palette_dark},
                 {title_image, sizeof title_image},
                 {title_palette, sizeof title_palette},
                 {credit_code_image, sizeof credit_code_image},
                 {credit_graphics_image, sizeof credit_graphics_image},
                 {credit_music_image, sizeof credit_music_image},
                 {logo_texture, sizeof logo_texture},
                 {zoom_texture, sizeof zoom_texture},
                 {zoom_palette, sizeof zoom_palette},
                 {still_image, sizeof still_image},
                 {still_palette, sizeof still_palette},
                 {tunnel_palette_a, sizeof tunnel_palette_a},
                 {tunnel_palette_b, sizeof tunnel_palette_b},
                 {tunnel_texture, sizeof tunnel_texture},
                 {&symbol_masks[0][0], sizeof symbol_masks},
             })
            std::memset(bytes, 0, size);
    }

    // Runs a scene, turning a ScriptedHang into a failure with its reason.
    template <typename Scene>
    static void run_scene(Scene scene) {
        try {
            scene();
        } catch (const ScriptedHang& hang) {
            FAIL() << "the scene did not end: " << hang.why;
        }
    }
};
